/*
 * Feeds key events, mouse buttons and raw Windows messages to the explorer hook's rules and
 * compares the verdicts. FromKeyEvent and FromMouseEvent turn a Qt event into a Message, the test
 * marks its target where that matters, and Decide judges it together with the Flags. A verdict has
 * two independent halves: a copy for the main window, and whether the addressed window is kept
 * from the message. The tables work on plain values, so no hook is installed and no window is
 * opened.
 */
#include <gtest/gtest.h>

#include "client/startup/ExplorerHookRules.h"

namespace ExplorerHookRules {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of Verdict; in the tests' own namespace a failure would not print the two halves by name.
void PrintTo(const Verdict& v, std::ostream* os) {
    *os << "{copy " << v.CopyToMain << ", swallow " << v.Swallow << "}";
}
}  // namespace ExplorerHookRules

namespace {

using ExplorerHookRules::Decide;
using ExplorerHookRules::Flags;
using ExplorerHookRules::Message;
using ExplorerHookRules::Verdict;
namespace Msg = ExplorerHookRules::Msg;

// Neither half is set: the addressed window gets the message and the main window hears nothing.
constexpr Verdict kPass{false, false};
constexpr Verdict kCopy{true, false};        // reaches the window and the main window
constexpr Verdict kCopySwallow{true, true};  // reaches the main window only
constexpr Verdict kSwallow{false, true};     // reaches neither

constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kAlt = Qt::AltModifier;
constexpr auto kNone = Qt::NoModifier;

// For Ctrl and Alt themselves the tables give `modifiers` without the key on its press and with it
// on its release.
struct KeyCase {
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    Verdict expected;
};

// Keys in a browser pane with the hook active.
TEST(ExplorerHookRulesTest, KeysInAPane) {
    // The main window gets a copy of a delivered key press or release in these rows; what varies
    // is whether the pane gets it too. Ctrl+C stays with the pane while Ctrl+P is swallowed. Ctrl
    // with Alt is how Windows reports AltGr, so Ctrl+Alt with ò is text and passes, while
    // Ctrl+Alt+Q is swallowed. F16 is swallowed and F17 passes, which marks the end of that range.
    // A release follows its press, except that Ctrl and Alt are swallowed going down and passed
    // going up.
    const KeyCase cases[] = {
        {"a", QEvent::KeyPress, Qt::Key_A, kNone, kCopy},
        {"a up", QEvent::KeyRelease, Qt::Key_A, kNone, kCopy},
        {"Enter", QEvent::KeyPress, Qt::Key_Return, kNone, kCopy},
        {"Ctrl+C", QEvent::KeyPress, Qt::Key_C, kCtrl, kCopy},
        {"Ctrl+V", QEvent::KeyPress, Qt::Key_V, kCtrl, kCopy},
        {"Ctrl+X", QEvent::KeyPress, Qt::Key_X, kCtrl, kCopy},
        {"Ctrl+A", QEvent::KeyPress, Qt::Key_A, kCtrl, kCopy},
        {"Ctrl+F", QEvent::KeyPress, Qt::Key_F, kCtrl, kCopy},
        {"Ctrl+Enter", QEvent::KeyPress, Qt::Key_Return, kCtrl, kCopy},
        {"Ctrl+Break", QEvent::KeyPress, Qt::Key_Cancel, kCtrl, kCopy},
        {"Ctrl+Home", QEvent::KeyPress, Qt::Key_Home, kCtrl, kCopy},
        {"Ctrl+PageDown", QEvent::KeyPress, Qt::Key_PageDown, kCtrl, kCopy},
        {"Ctrl+Left", QEvent::KeyPress, Qt::Key_Left, kCtrl, kCopy},
        {"Ctrl+Insert", QEvent::KeyPress, Qt::Key_Insert, kCtrl, kCopy},
        {"Ctrl+Delete", QEvent::KeyPress, Qt::Key_Delete, kCtrl, kCopy},
        {"Ctrl+P", QEvent::KeyPress, Qt::Key_P, kCtrl, kCopySwallow},
        {"Ctrl+N", QEvent::KeyPress, Qt::Key_N, kCtrl, kCopySwallow},
        {"Ctrl+O", QEvent::KeyPress, Qt::Key_O, kCtrl, kCopySwallow},
        {"Ctrl+S", QEvent::KeyPress, Qt::Key_S, kCtrl, kCopySwallow},
        {"Ctrl+Tab", QEvent::KeyPress, Qt::Key_Tab, kCtrl, kCopySwallow},
        {"Ctrl+P up", QEvent::KeyRelease, Qt::Key_P, kCtrl, kCopySwallow},
        {"Ctrl down", QEvent::KeyPress, Qt::Key_Control, kNone, kCopySwallow},
        {"Ctrl up", QEvent::KeyRelease, Qt::Key_Control, kCtrl, kCopy},
        {"AltGr+ò", QEvent::KeyPress, Qt::Key_Ograve, kCtrl | kAlt, kCopy},
        {"AltGr+à", QEvent::KeyPress, Qt::Key_Agrave, kCtrl | kAlt, kCopy},
        {"AltGr+è", QEvent::KeyPress, Qt::Key_Egrave, kCtrl | kAlt, kCopy},
        {"AltGr++", QEvent::KeyPress, Qt::Key_Plus, kCtrl | kAlt, kCopy},
        {"Ctrl+Alt", QEvent::KeyPress, Qt::Key_Alt, kCtrl, kCopy},
        {"Ctrl+Alt+Q", QEvent::KeyPress, Qt::Key_Q, kCtrl | kAlt, kCopySwallow},
        {"Ctrl+Alt+Left", QEvent::KeyPress, Qt::Key_Left, kCtrl | kAlt, kCopySwallow},
        {"Alt down", QEvent::KeyPress, Qt::Key_Alt, kNone, kCopySwallow},
        {"Alt up", QEvent::KeyRelease, Qt::Key_Alt, kAlt, kCopy},
        {"Alt+F4", QEvent::KeyPress, Qt::Key_F4, kAlt, kCopySwallow},
        {"Alt+Left", QEvent::KeyPress, Qt::Key_Left, kAlt, kCopySwallow},
        {"Alt+ò", QEvent::KeyPress, Qt::Key_Ograve, kAlt, kCopySwallow},
        {"F1", QEvent::KeyPress, Qt::Key_F1, kNone, kCopySwallow},
        {"F5", QEvent::KeyPress, Qt::Key_F5, kNone, kCopySwallow},
        {"F16", QEvent::KeyPress, Qt::Key_F16, kNone, kCopySwallow},
        {"F17", QEvent::KeyPress, Qt::Key_F17, kNone, kCopy},
        {"Escape", QEvent::KeyPress, Qt::Key_Escape, kNone, kCopySwallow},
        {"Escape up", QEvent::KeyRelease, Qt::Key_Escape, kNone, kCopySwallow},
        {"AltGr key", QEvent::KeyPress, Qt::Key_AltGr, kNone, kCopy},
        {"@ typed with AltGr", QEvent::KeyPress, Qt::Key_At, kNone, kCopy},
        {"Menu key", QEvent::KeyPress, Qt::Key_Menu, kNone, kCopy},
        // A look before delivery: filtered, but nothing copied.
        {"Ctrl+P looked at", QEvent::ShortcutOverride, Qt::Key_P, kCtrl, kSwallow},
        {"Ctrl+C looked at", QEvent::ShortcutOverride, Qt::Key_C, kCtrl, kPass},
        {"F5 looked at", QEvent::ShortcutOverride, Qt::Key_F5, kNone, kSwallow},
        {"not a key", QEvent::FocusIn, Qt::Key_F5, kNone, kPass},
    };
    for (const KeyCase& c : cases) {
        const Message message = ExplorerHookRules::FromKeyEvent(c.type, c.key, c.modifiers);
        EXPECT_EQ(Decide(message, {}), c.expected) << c.name;
        // The main window itself and a box that is up get every key, without copies.
        Message toMain = message;
        // A copy to the main window of its own message would deliver the key twice.
        toMain.ToMainWindow = true;
        EXPECT_EQ(Decide(toMain, {}), kPass) << c.name << " to the main window";
        // PassAll outranks the key rules, with the right button freed or not.
        EXPECT_EQ(Decide(message, {true, false}), kPass) << c.name << " with PassAll";
        EXPECT_EQ(Decide(message, {true, true}), kPass) << c.name << " with PassAll";
    }
}

// A dialog that a page brought up through the engine (a colour chooser): Escape closes it; the
// other keys keep the pane's rules.
TEST(ExplorerHookRulesTest, KeysInAPagesDialog) {
    // Against the pane's table Escape alone changes, from swallowed to passed on, so that the
    // dialog receives it; F5, Alt+F4, Ctrl+P and Enter keep their verdicts.
    const KeyCase cases[] = {
        {"Escape", QEvent::KeyPress, Qt::Key_Escape, kNone, kCopy},
        {"Escape up", QEvent::KeyRelease, Qt::Key_Escape, kNone, kCopy},
        {"Escape looked at", QEvent::ShortcutOverride, Qt::Key_Escape, kNone, kPass},
        {"F5", QEvent::KeyPress, Qt::Key_F5, kNone, kCopySwallow},
        {"Alt+F4", QEvent::KeyPress, Qt::Key_F4, kAlt, kCopySwallow},
        {"Ctrl+P", QEvent::KeyPress, Qt::Key_P, kCtrl, kCopySwallow},
        {"Enter", QEvent::KeyPress, Qt::Key_Return, kNone, kCopy},
    };
    for (const KeyCase& c : cases) {
        Message message = ExplorerHookRules::FromKeyEvent(c.type, c.key, c.modifiers);
        // The event does not tell where it is going, so the target is marked after the conversion.
        message.ToDialog = true;
        EXPECT_EQ(Decide(message, {}), c.expected) << c.name;
    }
}

// One event with two expected verdicts, one for each value of the second flag.
struct MouseCase {
    const char* name;
    QEvent::Type type;
    Qt::MouseButton button;
    Verdict kept;   // the right button kept from the pages
    Verdict freed;  // the profile frees it
};

TEST(ExplorerHookRulesTest, MouseButtonsInAPane) {
    // The context menu event counts as the right button. A move with the right button named
    // passes, so the button alone does not decide; the event type must match too.
    const MouseCase cases[] = {
        {"right press", QEvent::MouseButtonPress, Qt::RightButton, kCopySwallow, kPass},
        {"right release", QEvent::MouseButtonRelease, Qt::RightButton, kCopySwallow, kPass},
        {"right double click", QEvent::MouseButtonDblClick, Qt::RightButton, kCopySwallow, kPass},
        {"context menu", QEvent::ContextMenu, Qt::RightButton, kCopySwallow, kPass},
        {"left press", QEvent::MouseButtonPress, Qt::LeftButton, kPass, kPass},
        {"left release", QEvent::MouseButtonRelease, Qt::LeftButton, kPass, kPass},
        {"middle press", QEvent::MouseButtonPress, Qt::MiddleButton, kPass, kPass},
        {"move", QEvent::MouseMove, Qt::RightButton, kPass, kPass},
    };
    for (const MouseCase& c : cases) {
        Message message = ExplorerHookRules::FromMouseEvent(c.type, c.button);
        EXPECT_EQ(Decide(message, {false, false}), c.kept) << c.name;
        // Freeing the right button also ends the copy to the main window, so the expected verdict
        // is kPass and not kCopy.
        EXPECT_EQ(Decide(message, {false, true}), c.freed) << c.name;
        EXPECT_EQ(Decide(message, {true, false}), kPass) << c.name << " with PassAll";
        message.ToMainWindow = true;
        EXPECT_EQ(Decide(message, {false, false}), kPass) << c.name << " to the main window";
    }
}

// The rules on Windows messages as such, for what no Qt event produces.
TEST(ExplorerHookRulesTest, WindowsMessages) {
    struct Case {
        const char* name;
        Message message;
        Verdict expected;
    };
    // The rows fill Message by position: message number, key code, then five flags. The third flag
    // is off in the peeked F5 alone, which drops the copy and leaves the swallow. The last two
    // rows carry the same key code on either side of the range's end: KeyLast itself is still
    // judged as a key, KeyLast + 1 passes.
    const Case cases[] = {
        {"character", {Msg::Char, 'P', true, false, true, false, false}, kPass},
        {"F5 peeked", {Msg::KeyDown, 0x74, false, false, false, false, false}, kSwallow},
        {"system key F10", {0x0104, 0x79, false, true, true, false, false}, kCopySwallow},
        {"system character", {0x0106, 'F', false, true, true, false, false}, kCopySwallow},
        {"hot key", {Msg::HotKey, 1, false, false, true, false, false}, kCopy},
        {"mouse move", {0x0200, 0, false, false, true, false, false}, kPass},
        {"paint", {0x000F, 0, true, true, true, false, false}, kPass},
        {"last keyboard message",
         {Msg::KeyLast, 27, false, false, true, false, false},
         kCopySwallow},
        {"past the keyboard range",
         {Msg::KeyLast + 1, 27, false, false, true, false, false},
         kPass},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decide(c.message, {}), c.expected) << c.name;
}

}  // namespace
