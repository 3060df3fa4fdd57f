#include "platform/ui/widgets/KeyboardOnShow.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

KeyboardOnShow::KeyboardOnShow(QObject* parent) : QObject(parent) {}

KeyboardOnShow* KeyboardOnShow::Instance() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return nullptr;
    if (auto* found = app->findChild<KeyboardOnShow*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    auto* filter = new KeyboardOnShow(app);  // owned by the application
    app->installEventFilter(filter);
    app->installNativeEventFilter(filter);
    return filter;
}

void KeyboardOnShow::Install() {
    (void)Instance();
}

void KeyboardOnShow::InstallFromStart() {
    if (KeyboardOnShow* filter = Instance())
        filter->fromStart_ = true;
}

void KeyboardOnShow::TakeNow(QWidget& window) {
    KeyboardOnShow* filter = Instance();
    if (filter == nullptr)
        return;
    // A program started from another's window: that one has the keyboard and takes what the
    // reader types until this one has it, so the window shown just now (the display has its
    // map) takes it at once, in the same run of requests.
    if (filter->fromStart_ && window.isVisible() && window.internalWinId() != 0) {
        filter->pending_ = &window;
        filter->giveNow(&window);
        return;
    }
    filter->give(window);
}

void KeyboardOnShow::give(QWidget& window) {
    // A dialog gives itself the focus just after the call that maps its window (the display has
    // that request by then): the keyboard goes then, in the same run of requests, before the
    // program reads anything else. Any other window once the call that shows it has returned.
    pending_ = &window;
    QMetaObject::invokeMethod(
        this, [this, window = QPointer<QWidget>(&window)] { giveNow(window); },
        Qt::QueuedConnection);
}

void KeyboardOnShow::giveNow(QWidget* window) {
    if (window == nullptr || pending_ != window)
        return;
    pending_ = nullptr;
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || !window->isVisible() || window->windowHandle() == nullptr ||
        QApplication::activeWindow() == window)
        return;
    // Before the program has read any time from the display (its first window, at its start),
    // the display's own time: the toolkit reads a later one with the next change to a window of
    // the program, before it moves the keyboard itself.
    xcb_connection_t* display = x11->connection();
    xcb_set_input_focus(display, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                        lastSeen_ != 0 ? static_cast<xcb_timestamp_t>(lastSeen_)
                                       : static_cast<xcb_timestamp_t>(XCB_CURRENT_TIME));
    xcb_flush(display);
}

void KeyboardOnShow::mapWithKeyboard(QWidget& window) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || window.internalWinId() == 0)
        return;
    xcb_connection_t* display = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(display)).data->root;
    // A window manager maps the window itself, later, and hands the keyboard as it does.
    xcb_get_window_attributes_reply_t* rootAttributes =
        xcb_get_window_attributes_reply(display, xcb_get_window_attributes(display, root), nullptr);
    const bool managed = rootAttributes == nullptr || (rootAttributes->all_event_masks &
                                                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    std::free(rootAttributes);
    if (managed)
        return;
    // The toolkit's own map that follows changes nothing; it waits for the display's answer
    // before the program goes on, and the keyboard would follow only then.
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    xcb_map_window(display, id);
    const xcb_void_cookie_t focus = xcb_set_input_focus_checked(
        display, XCB_INPUT_FOCUS_PARENT, id,
        lastSeen_ != 0 ? static_cast<xcb_timestamp_t>(lastSeen_)
                       : static_cast<xcb_timestamp_t>(XCB_CURRENT_TIME));
    // Refused only for a window that is not on the screen after all: the toolkit's hand-off
    // then gives it.
    xcb_discard_reply(display, focus.sequence);
    xcb_flush(display);
}

bool KeyboardOnShow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (event->spontaneous())
                seen(static_cast<QInputEvent*>(event)->timestamp());
            break;
        case QEvent::Show:
            if (watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                if (widget->isWindow() && widget->isModal()) {
                    modal_ = widget;
                    modalSince_ = 0;
                    give(*widget);
                }
            } else if (fromStart_ && modal_ != nullptr && watched == modal_->windowHandle()) {
                // The window's own show comes once the box has taken its place, just before
                // the toolkit maps it.
                mapWithKeyboard(*modal_);
            }
            break;
        case QEvent::FocusIn:
            if (pending_ != nullptr && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->window() == pending_)
                giveNow(pending_);
            break;
        default:
            break;
    }
    return false;
}

void KeyboardOnShow::seen(unsigned long time) {
    // The display's clock counts milliseconds in 32 bits and wraps: later is less than half a
    // turn ahead.
    const auto ahead =
        static_cast<qint32>(static_cast<quint32>(time) - static_cast<quint32>(lastSeen_));
    if (lastSeen_ == 0 || ahead > 0)
        lastSeen_ = static_cast<quint32>(time);
}

bool KeyboardOnShow::toModal(const xcb_key_press_event_t& key, bool sent) {
    // The display puts a modal window on the screen a moment before the program can give it the
    // keyboard (the toolkit waits for the display's answer in between, long on a loaded
    // machine), and sends what the reader types as soon as they see it to the window behind,
    // which the modal window blocks and the toolkit drops. Such a key goes to the modal window
    // through the display, after the keyboard, and so do the keys after it until it is back,
    // so that they keep their order. Keys typed before the window came stay where they went.
    if (sent) {
        if (resent_ > 0)
            --resent_;
        return false;
    }
    QWidget* modal = modal_;
    if (modal == nullptr || !modal->isVisible() || QApplication::activeModalWidget() != modal ||
        modal->internalWinId() == 0) {
        resent_ = 0;
        return false;
    }
    if (resent_ == 0) {
        if (modalSince_ == 0 || static_cast<qint32>(static_cast<quint32>(key.time) -
                                                    static_cast<quint32>(modalSince_)) < 0)
            return false;
        QWidget* target = QWidget::find(static_cast<WId>(key.event));
        target = target != nullptr ? target->window() : nullptr;
        if (target == nullptr || target == modal || modal->isAncestorOf(target))
            return false;
        // Blocked: every other window by an application-modal window, the windows it stands
        // over by one modal to its window.
        bool blocked = modal->windowModality() == Qt::ApplicationModal;
        for (QWidget* under = modal->parentWidget(); under != nullptr && !blocked;
             under = under->parentWidget())
            blocked = under->window() == target;
        if (!blocked)
            return false;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return false;
    xcb_key_press_event_t copy = key;
    copy.event = static_cast<xcb_window_t>(modal->internalWinId());
    copy.child = XCB_NONE;
    // The display's event is 32 bytes, a key event fewer.
    char bytes[32] = {};
    std::memcpy(bytes, &copy, sizeof copy);
    xcb_send_event(x11->connection(), 0, copy.event,
                   XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE, bytes);
    xcb_flush(x11->connection());
    ++resent_;
    return true;
}

bool KeyboardOnShow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            const auto* key = static_cast<const xcb_key_press_event_t*>(message);
            seen(key->time);
            return toModal(*key, (event->response_type & 0x80) != 0);
        }
        case XCB_PROPERTY_NOTIFY: {
            // The toolkit reads the time of a change to its own windows only.
            const auto* changed = static_cast<const xcb_property_notify_event_t*>(message);
            if (QWidget::find(static_cast<WId>(changed->window)) != nullptr)
                seen(changed->time);
            // The modal window's first change read since it showed: made as it was put on the
            // screen, before any key typed once it was.
            if (modal_ != nullptr && modalSince_ == 0 && changed->window == modal_->internalWinId())
                modalSince_ = changed->time != 0 ? changed->time : 1;
            break;
        }
        case XCB_GE_GENERIC: {
            // The pointer's events of the input extension (press, release, motion, entering and
            // leaving a window): their time follows the event's type.
            const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
            const auto* bytes = static_cast<const unsigned char*>(message);
            if (generic->event_type >= 4 && generic->event_type <= 8) {
                quint32 time = 0;
                std::memcpy(&time, bytes + 12, sizeof time);
                seen(time);
            }
            break;
        }
        default:
            break;
    }
    return false;
}
