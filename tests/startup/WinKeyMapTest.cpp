/*
 * Checks the translation between Qt keys and Windows virtual key codes in both directions. Several
 * Qt keys share one code, so the way back gives one chosen key, and the last test proves that this
 * key leads to the same code again.
 */
#include <gtest/gtest.h>

#include "client/startup/WinKeyMap.h"

namespace {

// The modifiers are part of a case because the keypad changes the code: a plain 7 would be 48 + 7
// = 55, the keypad's is 96 + 7 = 103.
struct Case {
    qint32 qtKey;
    Qt::KeyboardModifiers modifiers;
    qint32 vk;
};

TEST(WinKeyMapTest, QtKeysGiveTheirCodes) {
    // Function keys run on from 0x70, so F24 is 0x70 + 23 = 0x87. Return and Enter share 13, and a
    // key without a code gives 0.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 65},
        {Qt::Key_Z, Qt::NoModifier, 90},
        {Qt::Key_0, Qt::NoModifier, 48},
        {Qt::Key_7, Qt::KeypadModifier, 103},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Asterisk, Qt::NoModifier, 187},  // Shift and "+" on the Italian keyboard
        {Qt::Key_F1, Qt::NoModifier, 0x70},
        {Qt::Key_F16, Qt::NoModifier, 0x7F},
        {Qt::Key_F24, Qt::NoModifier, 0x87},
        {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Control, Qt::ControlModifier, 17},
        {Qt::Key_Alt, Qt::AltModifier, 18},
        {Qt::Key_PageUp, Qt::NoModifier, 33},
        {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Insert, Qt::NoModifier, 45},
        {Qt::Key_Delete, Qt::NoModifier, 46},
        {Qt::Key_Cancel, Qt::NoModifier, 3},
        {Qt::Key_Menu, Qt::NoModifier, 93},
        {Qt::Key_QuoteLeft, Qt::NoModifier, 192},
        {Qt::Key_Ograve, Qt::NoModifier, 192},
        {Qt::Key_Agrave, Qt::NoModifier, 222},
        {Qt::Key_Apostrophe, Qt::NoModifier, 222},
        {Qt::Key_Egrave, Qt::NoModifier, 186},
        {Qt::Key_Plus, Qt::NoModifier, 187},
        {Qt::Key_Back, Qt::NoModifier, 166},
        {Qt::Key_AltGr, Qt::NoModifier, 0},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinKeyMap::QtToVk(c.qtKey, c.modifiers), c.vk)
            << "Qt key 0x" << std::hex << c.qtKey;
}

TEST(WinKeyMapTest, CodesGiveTheirFirstKey) {
    EXPECT_EQ(WinKeyMap::VkToQt(65), Qt::Key_A);
    EXPECT_EQ(WinKeyMap::VkToQt(0x70), Qt::Key_F1);
    EXPECT_EQ(WinKeyMap::VkToQt(0x87), Qt::Key_F24);
    // Code 96 is the keypad's zero. The result is a bare key, so the keypad part is lost.
    EXPECT_EQ(WinKeyMap::VkToQt(96), Qt::Key_0);
    EXPECT_EQ(WinKeyMap::VkToQt(13), Qt::Key_Return);
    EXPECT_EQ(WinKeyMap::VkToQt(192), Qt::Key_QuoteLeft);
    EXPECT_EQ(WinKeyMap::VkToQt(106), Qt::Key_Asterisk);
    EXPECT_EQ(WinKeyMap::VkToQt(0), Qt::Key_unknown);
    EXPECT_EQ(WinKeyMap::VkToQt(255), Qt::Key_unknown);
}

TEST(WinKeyMapTest, EveryCodeComesBackFromItsKey) {
    // Starts at 1 because 0 stands for no key; codes without a key are skipped.
    for (qint32 vk = 1; vk < 256; ++vk) {
        const Qt::Key key = WinKeyMap::VkToQt(vk);
        if (key == Qt::Key_unknown)
            continue;
        // Codes 96 to 111 need the keypad modifier to come back: Key_0 without it would give 48,
        // not 96.
        const Qt::KeyboardModifiers keypad =
            (vk >= 96 && vk <= 111) ? Qt::KeypadModifier : Qt::NoModifier;
        EXPECT_EQ(WinKeyMap::QtToVk(key, keypad), vk) << "code " << vk;
    }
}

}  // namespace
