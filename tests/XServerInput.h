// The X server's own input, as a reader's mouse and keyboard make it: the server's test
// extension moves the pointer, presses buttons and keys, and the server sends the events to the
// window under the pointer or with the keyboard focus, as it would a real device's. Loaded at run
// time so that the build needs no X headers; none (not Available) when the program does not run
// on an X server.
#pragma once

#include <dlfcn.h>
#include <QGuiApplication>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <initializer_list>
#include <vector>

class XServerInput final {
public:
    XServerInput() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11_ == nullptr || xtst_ == nullptr)
            return;
        auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
        flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFlush"));
        close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
        keysym_ = reinterpret_cast<unsigned long (*)(const char*)>(dlsym(x11_, "XStringToKeysym"));
        keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(
            dlsym(x11_, "XKeysymToKeycode"));
        motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(
            dlsym(xtst_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
            dlsym(xtst_, "XTestFakeButtonEvent"));
        key_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
            dlsym(xtst_, "XTestFakeKeyEvent"));
        atom_ = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(
            dlsym(x11_, "XInternAtom"));
        send_ = reinterpret_cast<int (*)(void*, unsigned long, int, long, void*)>(
            dlsym(x11_, "XSendEvent"));
        keyboard_ =
            reinterpret_cast<int (*)(void*, KeyboardState*)>(dlsym(x11_, "XGetKeyboardControl"));
        repeatOff_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XAutoRepeatOff"));
        repeatOn_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XAutoRepeatOn"));
        focus_ =
            reinterpret_cast<int (*)(void*, unsigned long*, int*)>(dlsym(x11_, "XGetInputFocus"));
        attributes_ = reinterpret_cast<int (*)(void*, unsigned long, WindowState*)>(
            dlsym(x11_, "XGetWindowAttributes"));
        root_ = reinterpret_cast<unsigned long (*)(void*)>(dlsym(x11_, "XDefaultRootWindow"));
        tree_ = reinterpret_cast<int (*)(void*, unsigned long, unsigned long*, unsigned long*,
                                         unsigned long**, unsigned*)>(dlsym(x11_, "XQueryTree"));
        property_ = reinterpret_cast<int (*)(void*, unsigned long, unsigned long, long, long, int,
                                             unsigned long, unsigned long*, int*, unsigned long*,
                                             unsigned long*, unsigned char**)>(
            dlsym(x11_, "XGetWindowProperty"));
        free_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFree"));
        if (open != nullptr && flush_ != nullptr && close_ != nullptr && keysym_ != nullptr &&
            keycode_ != nullptr && motion_ != nullptr && button_ != nullptr && key_ != nullptr &&
            atom_ != nullptr && send_ != nullptr && keyboard_ != nullptr && repeatOff_ != nullptr &&
            repeatOn_ != nullptr && focus_ != nullptr && attributes_ != nullptr &&
            root_ != nullptr && tree_ != nullptr && property_ != nullptr && free_ != nullptr)
            display_ = open(nullptr);
        // A key is pressed once: a loaded machine that keeps the server from the release past
        // the repeat delay would otherwise have it repeat. Back on when the test is done.
        KeyboardState state{};
        if (display_ != nullptr && keyboard_(display_, &state) != 0 &&
            state.globalAutoRepeat != 0) {
            repeatWasOn_ = true;
            repeatOff_(display_);
            flush_(display_);
        }
    }
    ~XServerInput() {
        if (display_ != nullptr && repeatWasOn_) {
            repeatOn_(display_);
            flush_(display_);
        }
        if (display_ != nullptr)
            close_(display_);
        if (xtst_ != nullptr)
            dlclose(xtst_);
        if (x11_ != nullptr)
            dlclose(x11_);
    }
    XServerInput(const XServerInput&) = delete;
    XServerInput& operator=(const XServerInput&) = delete;

    bool Available() const { return display_ != nullptr; }
    // The pointer to `global` (screen pixels).
    void MoveTo(QPoint global) {
        motion_(display_, -1, global.x(), global.y(), 0);
        flush_(display_);
    }
    // A click of the left button where the pointer is.
    void Click() {
        button_(display_, 1, 1, 0);
        button_(display_, 1, 0, 0);
        flush_(display_);
    }
    // One notch of the wheel down (X button 5) or up (X button 4).
    void WheelDown() {
        button_(display_, 5, 1, 0);
        button_(display_, 5, 0, 0);
        flush_(display_);
    }
    void WheelUp() {
        button_(display_, 4, 1, 0);
        button_(display_, 4, 0, 0);
        flush_(display_);
    }
    // The left button held down, or let go, where the pointer is: with MoveTo between, a drag.
    void LeftDown() {
        button_(display_, 1, 1, 0);
        flush_(display_);
    }
    void LeftUp() {
        button_(display_, 1, 0, 0);
        flush_(display_);
    }
    // The pointer from `from` to `to` through `steps` points on the way, each a motion of its
    // own as a hand makes them (what is under the pointer sees each); with the left button held
    // between LeftDown and LeftUp, a drag.
    void MoveAlong(QPoint from, QPoint to, int steps) {
        for (int step = 1; step <= steps; ++step)
            MoveTo(from + (to - from) * step / steps);
    }
    // A drag with the left button: pressed at `from`, moved along to `to`, let go there.
    void Drag(QPoint from, QPoint to, int steps = 8) {
        MoveTo(from);
        LeftDown();
        MoveAlong(from, to, steps);
        LeftUp();
    }
    // Presses and releases the key of the X key name `name` ("Return", "c"); false when the
    // server's keyboard has no such key.
    bool Key(const char* name) {
        const unsigned char code = keycode_(display_, keysym_(name));
        if (code == 0)
            return false;
        key_(display_, code, 1, 0);
        key_(display_, code, 0, 0);
        flush_(display_);
        return true;
    }
    // The same with Shift held ("Tab": Shift+Tab).
    bool ShiftKey(const char* name) { return Chord({"Shift_L", name}); }
    // The same with the modifier key `modifier` held ("Alt_L" and "Left": Alt+Left).
    bool KeyWith(const char* modifier, const char* name) { return Chord({modifier, name}); }
    // Presses the keys `names` in turn and lets them go in the reverse order, as a hand holds
    // Control and Shift for "v"; false when the keyboard lacks one of them.
    bool Chord(std::initializer_list<const char*> names) {
        std::vector<unsigned char> codes;
        for (const char* name : names) {
            codes.push_back(keycode_(display_, keysym_(name)));
            if (codes.back() == 0)
                return false;
        }
        for (const unsigned char code : codes)
            key_(display_, code, 1, 0);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            key_(display_, *code, 0, 0);
        flush_(display_);
        return true;
    }
    // A click of the right button where the pointer is.
    void RightClick() {
        button_(display_, 3, 1, 0);
        button_(display_, 3, 0, 0);
        flush_(display_);
    }
    // A click of the middle button where the pointer is.
    void MiddleClick() {
        button_(display_, 2, 1, 0);
        button_(display_, 2, 0, 0);
        flush_(display_);
    }
    // Types `text` key by key, as on the server's own (US) keyboard: letters of either case,
    // digits, and the few signs of words and paths; false at a character it has no key for.
    bool Type(const QString& text) {
        // The signs by their X key names, with the Shift they need.
        static const struct {
            char sign;
            const char* name;
            bool shift;
        } kSigns[] = {{' ', "space", false},    {'/', "slash", false},       {'.', "period", false},
                      {'-', "minus", false},    {'_', "minus", true},        {',', "comma", false},
                      {':', "semicolon", true}, {'\'', "apostrophe", false}, {'*', "8", true}};
        for (const QChar c : text) {
            const char latin = c.toLatin1();
            if (c.unicode() > 127 || latin == '\0')
                return false;
            const char lower[2] = {static_cast<char>(QChar::toLower(c.unicode())), '\0'};
            bool typed = false;
            if (c.isDigit() || (c.isLetter() && c.isLower()))
                typed = Key(lower);
            else if (c.isLetter())
                typed = ShiftKey(lower);
            for (const auto& sign : kSigns) {
                if (sign.sign == latin)
                    typed = sign.shift ? ShiftKey(sign.name) : Key(sign.name);
            }
            if (!typed)
                return false;
        }
        return true;
    }
    // The pointer to `global` and a click of the left button there, as a reader clicks a
    // control at its place on the screen.
    void ClickAt(QPoint global) {
        MoveTo(global);
        Click();
    }

    // The X id of the window the server sends the keys to now (0: none, 1: the one under the
    // pointer), for a failure's message.
    unsigned long KeyboardWindow() {
        unsigned long window = 0;
        int revert = 0;
        focus_(display_, &window, &revert);
        return window;
    }

    // Whether the window `window` (its X id) is on the screen, as the reader sees it: the server
    // shows it from the moment it is mapped, whether or not the program has heard so yet.
    bool OnScreen(unsigned long window) {
        WindowState state{};
        return window != 0 && attributes_(display_, window, &state) != 0 &&
               state.mapState == 2;  // IsViewable
    }

    // A window of another program as the server shows it.
    struct Shown {
        unsigned long id = 0;
        QString title;
        QRect rect;          // on the screen
        bool popup = false;  // a menu or a tip, over every window
    };
    // The windows of the program whose process is `pid` (0: of any program) that are on the
    // screen now, the lowest first: with no window manager they are the screen's own children, in
    // the order they stand, whether or not the program has heard yet that they are shown.
    QList<Shown> ShownWindowsOf(qint64 pid) {
        QList<Shown> shown;
        unsigned long rootOut = 0;
        unsigned long parent = 0;
        unsigned long* children = nullptr;
        unsigned count = 0;
        if (tree_(display_, root_(display_), &rootOut, &parent, &children, &count) == 0)
            return shown;
        const unsigned long pidAtom = atom_(display_, "_NET_WM_PID", 0);
        for (unsigned i = 0; i < count; ++i) {
            WindowState state{};
            if (attributes_(display_, children[i], &state) == 0 || state.mapState != 2)
                continue;
            const qint64 owner = Cardinal(children[i], pidAtom);
            if (owner < 0 || (pid != 0 && owner != pid))
                continue;
            shown.append({children[i], Title(children[i]),
                          QRect(state.x, state.y, state.width, state.height),
                          state.overrideRedirect != 0});
        }
        if (children != nullptr)
            free_(children);
        return shown;
    }

    // Asks the window `window` (its X id) to close, as a window manager does when the reader
    // clicks its close box: the delete message of the window protocols, through the server.
    bool Close(unsigned long window) {
        const unsigned long protocols = atom_(display_, "WM_PROTOCOLS", 0);
        const unsigned long remove = atom_(display_, "WM_DELETE_WINDOW", 0);
        if (protocols == 0 || remove == 0)
            return false;
        // The client message event as the X library lays it out, in its event's 24 longs.
        union {
            struct {
                int type;
                unsigned long serial;
                int sendEvent;
                void* display;
                unsigned long window;
                unsigned long messageType;
                int format;
                long data[5];
            } message;
            long pad[24];
        } event{};
        event.message.type = 33;  // ClientMessage
        event.message.display = display_;
        event.message.window = window;
        event.message.messageType = protocols;
        event.message.format = 32;
        event.message.data[0] = static_cast<long>(remove);
        event.message.data[1] = 0;  // the current time
        const int sent = send_(display_, window, 0, 0, &event);
        flush_(display_);
        return sent != 0;
    }

private:
    // The first number of the property `name` of `window`; -1 when it has none.
    qint64 Cardinal(unsigned long window, unsigned long name) {
        unsigned long type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        qint64 value = -1;
        if (property_(display_, window, name, 0, 1, 0, 0 /* any type */, &type, &format, &items,
                      &after, &data) == 0 &&
            data != nullptr && format == 32 && items == 1)
            value = static_cast<qint64>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr)
            free_(data);
        return value;
    }
    // The window's title, as the toolkit writes it (UTF-8), else its plain name.
    QString Title(unsigned long window) {
        for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
            unsigned long type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            QString title;
            if (property_(display_, window, atom_(display_, name, 0), 0, 1024, 0, 0, &type, &format,
                          &items, &after, &data) == 0 &&
                data != nullptr && format == 8)
                title = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                          static_cast<qsizetype>(items));
            if (data != nullptr)
                free_(data);
            if (!title.isEmpty())
                return title;
        }
        return {};
    }

    // A window's attributes as the X library lays them out.
    struct WindowState {
        int x, y, width, height, borderWidth, depth;
        void* visual;
        unsigned long root;
        int windowClass, bitGravity, winGravity, backingStore;
        unsigned long backingPlanes, backingPixel;
        int saveUnder;
        unsigned long colormap;
        int mapInstalled, mapState;
        long allEventMasks, yourEventMask, doNotPropagateMask;
        int overrideRedirect;
        void* screen;
    };
    // The keyboard's settings as the X library lays them out.
    struct KeyboardState {
        int keyClickPercent;
        int bellPercent;
        unsigned int bellPitch;
        unsigned int bellDuration;
        unsigned long ledMask;
        int globalAutoRepeat;
        char autoRepeats[32];
    };

    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    int (*flush_)(void*) = nullptr;
    int (*close_)(void*) = nullptr;
    unsigned long (*keysym_)(const char*) = nullptr;
    unsigned char (*keycode_)(void*, unsigned long) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
    int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
    int (*key_)(void*, unsigned, int, unsigned long) = nullptr;
    unsigned long (*atom_)(void*, const char*, int) = nullptr;
    int (*send_)(void*, unsigned long, int, long, void*) = nullptr;
    int (*keyboard_)(void*, KeyboardState*) = nullptr;
    int (*repeatOff_)(void*) = nullptr;
    int (*repeatOn_)(void*) = nullptr;
    int (*focus_)(void*, unsigned long*, int*) = nullptr;
    int (*attributes_)(void*, unsigned long, WindowState*) = nullptr;
    unsigned long (*root_)(void*) = nullptr;
    int (*tree_)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**,
                 unsigned*) = nullptr;
    int (*property_)(void*, unsigned long, unsigned long, long, long, int, unsigned long,
                     unsigned long*, int*, unsigned long*, unsigned long*,
                     unsigned char**) = nullptr;
    int (*free_)(void*) = nullptr;
    bool repeatWasOn_ = false;
};
