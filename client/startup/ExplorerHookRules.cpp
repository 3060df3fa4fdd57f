#include "client/startup/ExplorerHookRules.h"

#include <algorithm>
#include <array>

#include "client/startup/WinKeyMap.h"

namespace ExplorerHookRules {

namespace {

using namespace WinKeyMap;

// Keys that keep working with Ctrl: Break, Enter, moving, Insert, Delete, and the editing
// shortcuts select all, copy, find, paste and cut.
constexpr std::array kCtrlAllowed{Vk::Cancel,  Vk::Return, Vk::Prior,   Vk::Next,    Vk::End,
                                  Vk::Home,    Vk::Left,   Vk::Up,      Vk::Right,   Vk::Down,
                                  Vk::Insert,  Vk::Delete, qint32{'A'}, qint32{'C'}, qint32{'F'},
                                  qint32{'V'}, qint32{'X'}};
// AltGr is Ctrl and Alt together: Alt itself and the punctuation keys that carry AltGr
// characters on the Italian keyboard ("@", "#", "[", "]") keep working with both down.
constexpr std::array kCtrlAltAllowed{Vk::Menu, Vk::Oem1, Vk::OemPlus, Vk::Oem3, Vk::Oem7};

template <typename List>
bool Contains(const List& list, qint32 vk) {
    return std::find(list.begin(), list.end(), vk) != list.end();
}

bool IsKeyboard(qint32 number) {
    return (number >= Msg::KeyDown && number <= Msg::KeyLast) || number == Msg::HotKey;
}

}  // namespace

Verdict Decide(const Message& message, const Flags& flags) {
    const Verdict pass;
    if (flags.PassAll || message.ToMainWindow)
        return pass;
    if (message.Number == Msg::RButtonDown || message.Number == Msg::RButtonUp) {
        if (flags.FreeRightButton)
            return pass;
        return {true, true};
    }
    if (!IsKeyboard(message.Number))
        return pass;

    // The copy goes before the filters, so the main window sees even the keys they swallow.
    Verdict verdict;
    verdict.CopyToMain = message.Removing && message.Number != Msg::Char;
    if (message.Number == Msg::Char)
        return verdict;

    const qint32 vk = message.VirtualKey;
    bool altAllowed = false;
    if (message.CtrlDown) {
        altAllowed = Contains(kCtrlAltAllowed, vk);
        if (!altAllowed && !Contains(kCtrlAllowed, vk)) {
            verdict.Swallow = true;
            return verdict;
        }
    }
    if (message.AltDown && !altAllowed) {
        verdict.Swallow = true;
        return verdict;
    }
    // Escape leaves nothing from a dialog that a page brought up: it only closes it.
    if ((vk >= Vk::F1 && vk <= Vk::F16) || (vk == Vk::Escape && !message.ToDialog))
        verdict.Swallow = true;
    return verdict;
}

Message FromKeyEvent(QEvent::Type type, qint32 qtKey, Qt::KeyboardModifiers modifiers) {
    Message message;
    const bool press = type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
    if (!press && type != QEvent::KeyRelease)
        return message;
    message.Number = press ? Msg::KeyDown : Msg::KeyUp;
    message.VirtualKey = WinKeyMap::QtToVk(qtKey, modifiers);
    // ShortcutOverride only asks whether the focus widget wants the key: a look, not a removal.
    message.Removing = type != QEvent::ShortcutOverride;
    // The key state as Windows reports it while the message is handled: a modifier's own press
    // already has it down, its release already up, whatever the window system's flags say.
    message.CtrlDown = modifiers.testFlag(Qt::ControlModifier);
    message.AltDown = modifiers.testFlag(Qt::AltModifier);
    if (qtKey == Qt::Key_Control)
        message.CtrlDown = press;
    else if (qtKey == Qt::Key_Alt)
        message.AltDown = press;
    return message;
}

Message FromMouseEvent(QEvent::Type type, Qt::MouseButton button) {
    Message message;
    if (button != Qt::RightButton)
        return message;
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            message.Number = Msg::RButtonDown;
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
            message.Number = Msg::RButtonUp;
            break;
        default:
            break;
    }
    return message;
}

}  // namespace ExplorerHookRules
