// A reader's key presses on the X server's keyboard for the keys the walks name as Qt keys, and
// the wait for a window of the program to have the keyboard: with no window manager only the
// program gives it, and a key pressed before it has it goes to whatever window had it.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "WalkHarness.h"
#include "XServerInput.h"

// How long a reader waits for a window to take the keyboard before the walk counts it lost.
inline constexpr int kReaderKeyboardWaitMs = 60000;

// The X key name of `key`, and whether the keyboard gives it only with Shift ("+"); empty when
// the walks have no name for it.
inline QByteArray ReaderXKeyName(Qt::Key key, bool& shifted) {
    shifted = false;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QByteArray(1, static_cast<char>('a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QByteArray(1, static_cast<char>('0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return "F" + QByteArray::number(key - Qt::Key_F1 + 1);
    switch (key) {
        case Qt::Key_Escape:
            return "Escape";
        case Qt::Key_Return:
            return "Return";
        case Qt::Key_Backspace:
            return "BackSpace";
        case Qt::Key_Tab:
            return "Tab";
        case Qt::Key_Up:
            return "Up";
        case Qt::Key_Down:
            return "Down";
        case Qt::Key_Left:
            return "Left";
        case Qt::Key_Right:
            return "Right";
        case Qt::Key_Home:
            return "Home";
        case Qt::Key_End:
            return "End";
        case Qt::Key_PageUp:
            return "Prior";
        case Qt::Key_PageDown:
            return "Next";
        case Qt::Key_Space:
            return "space";
        case Qt::Key_Plus:
            shifted = true;
            return "plus";
        default:
            return {};
    }
}

// Presses `key` with `modifiers` held on the X server's keyboard; false when it has no such key.
inline bool ReaderPress(XServerInput& x, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    bool shifted = false;
    const QByteArray name = ReaderXKeyName(key, shifted);
    if (name.isEmpty())
        return false;
    if (shifted)
        modifiers |= Qt::ShiftModifier;
    QList<const char*> held;
    if ((modifiers & Qt::ShiftModifier) != 0)
        held.append("Shift_L");
    if ((modifiers & Qt::ControlModifier) != 0)
        held.append("Control_L");
    if ((modifiers & Qt::AltModifier) != 0)
        held.append("Alt_L");
    switch (held.size()) {
        case 0:
            return x.Key(name.constData());
        case 1:
            return x.KeyWith(held[0], name.constData());
        case 2:
            return x.Chord({held[0], held[1], name.constData()});
        default:
            return x.Chord({held[0], held[1], held[2], name.constData()});
    }
}

// The window `window` is on the screen and has the keyboard.
inline bool HasKeyboard(const QWidget& window) {
    return window.isVisible() && window.windowHandle() != nullptr &&
           window.windowHandle()->isExposed() && QApplication::activeWindow() == &window;
}

// Waits until `window` has the keyboard, as a reader waits before typing into a window that has
// just come.
inline bool KeyboardComes(const QWidget& window, int ms = kReaderKeyboardWaitMs) {
    return Until([&] { return HasKeyboard(window); }, ms);
}

// The window that has the keyboard, for a failure's message.
inline std::string KeyboardHolder() {
    const QWidget* active = QApplication::activeWindow();
    if (active == nullptr)
        return "no window";
    return active->metaObject()->className() + std::string(" ") +
           active->objectName().toStdString();
}

// Presses `key` on `window` once it has the keyboard. A window that never gets it is closed (a
// dialog cancelled), and the walk fails.
inline void PressWhenItHasKeyboard(XServerInput& x, QWidget& window, Qt::Key key) {
    const QPointer<QWidget> guard(&window);
    const std::string name = window.objectName().toStdString();
    const bool came =
        Until([&] { return guard == nullptr || HasKeyboard(*guard); }, kReaderKeyboardWaitMs);
    if (guard == nullptr) {
        ADD_FAILURE() << name << " went before it got the keyboard";
        return;
    }
    if (came) {
        EXPECT_TRUE(ReaderPress(x, key)) << name << ": no such key";
        return;
    }
    ADD_FAILURE() << name << " never got the keyboard; it is with " << KeyboardHolder();
    if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
        dialog->reject();
    else
        guard->close();
}
