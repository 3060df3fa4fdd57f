#pragma once

#include <QtGlobal>

class QKeyEvent;

// A Qt key press as the windows' key handlers read it: the key-down's virtual-key code with the
// shift state, and the key press's character.
namespace MainWindowKeys {

// The shift state of the key-down events: Shift, Ctrl and Alt added together.
constexpr qint32 kShift = 1;
constexpr qint32 kCtrl = 2;
constexpr qint32 kAlt = 4;

// The virtual-key code (WinKeyMap) and shift state of the key; false when the key has no code.
[[nodiscard]] bool KeyDown(const QKeyEvent& event, qint32& code, qint32& shift);
// The Windows-1252 code of the character the key types; false when it types none.
[[nodiscard]] bool KeyPress(const QKeyEvent& event, qint32& character);

}  // namespace MainWindowKeys
