/*
 * Translates keys between Qt and Windows in both directions, without any state. Letters, digits
 * and function keys are computed as ranges; the rest are looked up from the top in two constant
 * tables, one of them for the keypad's operators. The order of entries is therefore part of the
 * result, and a new entry placed above an existing one can change either direction. The way back
 * loses detail, because several Qt keys share a code: Key_Egrave gives 186, and 186 gives
 * Key_Semicolon.
 */
#include "client/startup/WinKeyMap.h"

#include <array>

namespace WinKeyMap {

namespace {

// The Qt key is held as a plain number, to compare directly with the qtKey argument; VkToQt casts
// it back.
struct Entry {
    qint32 vk;
    qint32 key;
};

// Letters, digits and function keys follow as ranges below. Where a Qt key sits on different
// keys of the US and the Italian keyboard the first entry wins, so the US key comes first; the
// first entry of a code is also the key VkToQt gives.
constexpr std::array kTable{
    Entry{Vk::Cancel, Qt::Key_Cancel},
    Entry{Vk::Back, Qt::Key_Backspace},
    Entry{Vk::Tab, Qt::Key_Tab},
    Entry{Vk::Tab, Qt::Key_Backtab},
    Entry{12, Qt::Key_Clear},
    Entry{Vk::Return, Qt::Key_Return},
    Entry{Vk::Return, Qt::Key_Enter},
    Entry{Vk::Shift, Qt::Key_Shift},
    Entry{Vk::Control, Qt::Key_Control},
    Entry{Vk::Menu, Qt::Key_Alt},
    Entry{Vk::Pause, Qt::Key_Pause},
    Entry{20, Qt::Key_CapsLock},
    Entry{Vk::Escape, Qt::Key_Escape},
    Entry{Vk::Space, Qt::Key_Space},
    Entry{Vk::Prior, Qt::Key_PageUp},
    Entry{Vk::Next, Qt::Key_PageDown},
    Entry{Vk::End, Qt::Key_End},
    Entry{Vk::Home, Qt::Key_Home},
    Entry{Vk::Left, Qt::Key_Left},
    Entry{Vk::Up, Qt::Key_Up},
    Entry{Vk::Right, Qt::Key_Right},
    Entry{Vk::Down, Qt::Key_Down},
    Entry{41, Qt::Key_Select},
    Entry{42, Qt::Key_Printer},
    Entry{43, Qt::Key_Execute},
    Entry{44, Qt::Key_Print},
    Entry{Vk::Insert, Qt::Key_Insert},
    Entry{Vk::Delete, Qt::Key_Delete},
    Entry{47, Qt::Key_Help},
    Entry{91, Qt::Key_Meta},
    Entry{91, Qt::Key_Super_L},
    Entry{92, Qt::Key_Super_R},
    Entry{Vk::Apps, Qt::Key_Menu},
    Entry{95, Qt::Key_Sleep},
    Entry{144, Qt::Key_NumLock},
    Entry{145, Qt::Key_ScrollLock},
    Entry{166, Qt::Key_Back},
    Entry{167, Qt::Key_Forward},
    Entry{168, Qt::Key_Refresh},
    Entry{169, Qt::Key_Stop},
    Entry{170, Qt::Key_Search},
    Entry{171, Qt::Key_Favorites},
    Entry{172, Qt::Key_HomePage},
    Entry{173, Qt::Key_VolumeMute},
    Entry{174, Qt::Key_VolumeDown},
    Entry{175, Qt::Key_VolumeUp},
    Entry{176, Qt::Key_MediaNext},
    Entry{177, Qt::Key_MediaPrevious},
    Entry{178, Qt::Key_MediaStop},
    Entry{179, Qt::Key_MediaTogglePlayPause},
    Entry{179, Qt::Key_MediaPlay},
    Entry{180, Qt::Key_LaunchMail},
    Entry{181, Qt::Key_LaunchMedia},
    Entry{Vk::Oem1, Qt::Key_Semicolon},
    Entry{Vk::Oem1, Qt::Key_Colon},
    Entry{Vk::Oem1, Qt::Key_Egrave},
    Entry{Vk::Oem1, Qt::Key_Eacute},
    Entry{Vk::OemPlus, Qt::Key_Equal},
    Entry{Vk::OemPlus, Qt::Key_Plus},
    Entry{Vk::OemPlus, Qt::Key_Asterisk},
    Entry{188, Qt::Key_Comma},
    Entry{188, Qt::Key_Less},
    Entry{189, Qt::Key_Minus},
    Entry{189, Qt::Key_Underscore},
    Entry{190, Qt::Key_Period},
    Entry{190, Qt::Key_Greater},
    Entry{191, Qt::Key_Slash},
    Entry{191, Qt::Key_Question},
    Entry{191, Qt::Key_Ugrave},
    Entry{191, Qt::Key_section},
    Entry{Vk::Oem3, Qt::Key_QuoteLeft},
    Entry{Vk::Oem3, Qt::Key_AsciiTilde},
    Entry{Vk::Oem3, Qt::Key_Ograve},
    Entry{Vk::Oem3, Qt::Key_Ccedilla},
    Entry{219, Qt::Key_BracketLeft},
    Entry{219, Qt::Key_BraceLeft},
    Entry{220, Qt::Key_Backslash},
    Entry{220, Qt::Key_Bar},
    Entry{221, Qt::Key_BracketRight},
    Entry{221, Qt::Key_BraceRight},
    Entry{221, Qt::Key_Igrave},
    Entry{221, Qt::Key_AsciiCircum},
    Entry{Vk::Oem7, Qt::Key_Apostrophe},
    Entry{Vk::Oem7, Qt::Key_QuoteDbl},
    Entry{Vk::Oem7, Qt::Key_Agrave},
    Entry{Vk::Oem7, Qt::Key_degree},
};

// The keypad's operators: the Qt key is the character, the keypad modifier tells them apart.
constexpr std::array kKeypad{
    Entry{106, Qt::Key_Asterisk}, Entry{107, Qt::Key_Plus},  Entry{109, Qt::Key_Minus},
    Entry{110, Qt::Key_Period},   Entry{110, Qt::Key_Comma}, Entry{111, Qt::Key_Slash},
};

// Both ends count: 0x87 - 0x70 + 1 = 24 keys.
constexpr qint32 kFunctionKeys = Vk::F24 - Vk::F1 + 1;

}  // namespace

// The keypad has to be tested first, or its digits would be taken by the range of the main row:
// Key_5 gives 101 with the keypad modifier and 53 without. A keypad key that is neither a digit
// nor an operator falls through to the common rules, so Key_Enter still gives 13.
qint32 QtToVk(qint32 qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return Vk::Numpad0 + (qtKey - Qt::Key_0);
        for (const Entry& e : kKeypad) {
            if (e.key == qtKey)
                return e.vk;
        }
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // both number them by their ASCII character
    // Relies on both sides numbering these keys in sequence: F5 gives 0x70 + 4 = 116. Qt's keys
    // from F25 on lie outside the range, have no table entry and end at 0.
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        return Vk::F1 + (qtKey - Qt::Key_F1);
    // Plus and minus without the keypad modifier are found here as 187 and 189, not as the
    // keypad's 107 and 109.
    for (const Entry& e : kTable) {
        if (e.key == qtKey)
            return e.vk;
    }
    return 0;
}

// The keypad modifier is not given back: 101 returns Key_5, which QtToVk without that modifier
// turns into 53. A caller that needs the round trip has to keep the modifier itself.
Qt::Key VkToQt(qint32 vk) {
    // Only capitals are letter codes. The character 'a' is 97, which is the keypad's 1 here, and
    // 'p' is 112, which is F1.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return static_cast<Qt::Key>(vk);
    if (vk >= Vk::F1 && vk <= Vk::F24)
        return static_cast<Qt::Key>(Qt::Key_F1 + (vk - Vk::F1));
    if (vk >= Vk::Numpad0 && vk <= Vk::Numpad0 + 9)
        return static_cast<Qt::Key>(Qt::Key_0 + (vk - Vk::Numpad0));
    // The first entry decides for shared codes: 13 gives Key_Return, not Key_Enter, and 9 gives
    // Key_Tab, not Key_Backtab.
    for (const Entry& e : kTable) {
        if (e.vk == vk)
            return static_cast<Qt::Key>(e.key);
    }
    // The two tables have no code in common, so searching this one last hides nothing. Code 110
    // gives Key_Period, which is listed before Key_Comma.
    for (const Entry& e : kKeypad) {
        if (e.vk == vk)
            return static_cast<Qt::Key>(e.key);
    }
    return Qt::Key_unknown;
}

}  // namespace WinKeyMap
