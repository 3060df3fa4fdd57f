#pragma once

#include <Qt>
#include <QtGlobal>

// The one table between Windows virtual-key codes, in which the kiosk rules and the
// configurations speak, and the keys Qt reports.
namespace WinKeyMap {

// Windows virtual-key codes the program names.
namespace Vk {
constexpr qint32 Cancel = 3;  // Break
constexpr qint32 Back = 8;
constexpr qint32 Tab = 9;
constexpr qint32 Return = 13;
constexpr qint32 Shift = 16;
constexpr qint32 Control = 17;
constexpr qint32 Menu = 18;  // Alt
constexpr qint32 Pause = 19;
constexpr qint32 Escape = 27;
constexpr qint32 Space = 32;
constexpr qint32 Prior = 33;  // Page Up
constexpr qint32 Next = 34;   // Page Down
constexpr qint32 End = 35;
constexpr qint32 Home = 36;
constexpr qint32 Left = 37;
constexpr qint32 Up = 38;
constexpr qint32 Right = 39;
constexpr qint32 Down = 40;
constexpr qint32 Insert = 45;
constexpr qint32 Delete = 46;
constexpr qint32 Apps = 93;  // the context-menu key
constexpr qint32 Numpad0 = 96;
constexpr qint32 F1 = 0x70;
constexpr qint32 F16 = 0x7F;
constexpr qint32 F24 = 0x87;
constexpr qint32 Oem1 = 186;     // ";" (US), "è" (IT)
constexpr qint32 OemPlus = 187;  // "=" (US), "+" (IT)
constexpr qint32 Oem3 = 192;     // "`" (US), "ò" (IT)
constexpr qint32 Oem7 = 222;     // "'" (US), "à" (IT)
}  // namespace Vk

// The virtual-key code of a Qt key; 0 when it has none. Keys of the numeric keypad (with
// Qt::KeypadModifier) give the keypad codes. Punctuation keys give the code of the key that
// carries them on a US or an Italian keyboard.
[[nodiscard]] qint32 QtToVk(qint32 qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The Qt key of a virtual-key code; Qt::Key_unknown when it has none. A code that several Qt
// keys share gives the key of its unshifted US character.
[[nodiscard]] Qt::Key VkToQt(qint32 vk);

}  // namespace WinKeyMap
