/*
 * Turns a Qt key event into a virtual-key code with shift bits, or into a one-byte character code.
 */
#include "client/mainwindow/views/MainWindowKeys.h"

#include <QKeyEvent>

#include "client/startup/WinKeyMap.h"
#include "platform/rtx/UtilityCodec.h"

namespace MainWindowKeys {

bool KeyDown(const QKeyEvent& event, qint32& code, qint32& shift) {
    code = WinKeyMap::QtToVk(event.key(), event.modifiers());
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl+Shift gives 2 + 1 = 3.
    shift = ((modifiers & Qt::ShiftModifier) ? kShift : 0) |
            ((modifiers & Qt::ControlModifier) ? kCtrl : 0) |
            ((modifiers & Qt::AltModifier) ? kAlt : 0);
    return code != 0;
}

bool KeyPress(const QKeyEvent& event, qint32& character) {
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QByteArray bytes = KxRtxOle::Utility::ToCp1252(text.left(1));
    if (bytes.isEmpty())
        return false;
    // Through quint8 a byte above 127 stays positive: "è" is 0xE8 and gives 232, not -24.
    character = static_cast<quint8>(bytes.at(0));
    return true;
}

}  // namespace MainWindowKeys
