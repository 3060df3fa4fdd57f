#pragma once

#include <QEvent>
#include <QtGlobal>

// What the kiosk's input filter does with one message that a window other than the main window
// takes from its queue: let it through, swallow it, and whether the main window gets a copy. The
// rules speak in Windows message numbers and virtual-key codes; the From* functions translate Qt
// events into them, so the rules are tested without windows.
namespace ExplorerHookRules {

// Windows message numbers the rules look at.
namespace Msg {
constexpr qint32 KeyDown = 0x0100;
constexpr qint32 KeyUp = 0x0101;
constexpr qint32 Char = 0x0102;
constexpr qint32 KeyLast = 0x0108;
constexpr qint32 HotKey = 0x0312;
constexpr qint32 RButtonDown = 0x0204;
constexpr qint32 RButtonUp = 0x0205;
}  // namespace Msg

// What the filter reads of one message.
struct Message {
    qint32 Number = 0;      // Windows message number; 0 for what the rules never touch
    qint32 VirtualKey = 0;  // a keyboard message's key code
    bool CtrlDown = false;
    bool AltDown = false;
    bool Removing = true;       // being taken from the queue, not only looked at
    bool ToMainWindow = false;  // addressed to the main window itself
    bool ToDialog = false;      // addressed to a dialog that a page opened (a colour chooser)
};

struct Flags {
    bool PassAll = false;          // HookPassAll: a box or dialog is up
    bool FreeRightButton = false;  // the profile leaves the right button to the pages
};

struct Verdict {
    bool CopyToMain = false;  // the main window receives the message too
    bool Swallow = false;     // the addressed window does not
    friend bool operator==(const Verdict&, const Verdict&) = default;
};

// Keystrokes reach the main window as copies; Ctrl with anything but the editing, moving and
// AltGr keys, Alt, Escape (but to a page's dialog, which it closes) and F1-F16 never reach the
// addressed window; the right button goes to
// the main window instead unless the profile frees it. Everything passes while PassAll is set.
[[nodiscard]] Verdict Decide(const Message& message, const Flags& flags);

// The message of a Qt key event (KeyPress, KeyRelease, or ShortcutOverride, which only looks at
// the key before it is delivered). A modifier key's own press counts as that modifier down, its
// release as up. Other event types give a message the rules pass.
[[nodiscard]] Message FromKeyEvent(QEvent::Type type, qint32 qtKey,
                                   Qt::KeyboardModifiers modifiers);

// The message of a Qt mouse event. A right-button double click counts as a press, and a context
// menu that the mouse asked for (QEvent::ContextMenu, with Qt::RightButton) as the release that
// caused it: Chromium opens its menu on either.
[[nodiscard]] Message FromMouseEvent(QEvent::Type type, Qt::MouseButton button);

}  // namespace ExplorerHookRules
