/*
 * Runs the message box and the input box of qlcModule against a scripted dialog, so no window
 * opens. The fixture points globals at its own registry and installs a dialog factory through
 * Answer. Each box the code under test makes is a FakeDialog, which copies its set-up into the
 * shared shown list and returns the scripted answer. A test therefore sets the registry or the
 * globals first, calls the box, then checks the result, the entry in shown and the state left in
 * globals. A null factory stands for a dialog that cannot be made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

// What a box was set up with, kept after the box has gone.
struct BoxShown {
    MessageDialog::Kind kind = MessageDialog::Kind::Message;
    QString message;
    qint32 style = 0;
    QString title;
    // Starts at -1 because 0 is a real result, the one expected when there is no idle limit; an
    // unrecorded value cannot pass for it.
    qint32 timeOut = -1;
    qint32 options = 0;
    QString text;
    QString passwordChar;
    MessageDialog::FontSpec font;
    bool hookBusy = false;
    bool hookPassAll = false;
    qint32 pointer = -1;  // the screen's pointer while the box was up
};

// A dialog that answers what the test scripted: a button, a time-out, or a failure.
class FakeDialog final : public MessageDialog {
public:
    // Keeps references to the fixture's globals and list, not copies, so the dialog sees the hook
    // flags as they are when it is shown, and its record outlives it. It must not outlive the
    // fixture.
    FakeDialog(const qlcGlobals& globals, std::vector<BoxShown>& shown, qint32 answer,
               QString typed)
        : globals_(globals), shown_(shown), answer_(answer), typed_(std::move(typed)) {}

protected:
    qint32 Exec(Kind kind) override {
        // Asking with -1 reads the pointer: the function the pointer test installs changes nothing
        // for a negative value and returns the current one. Without a ScreenPointer the record
        // keeps -1.
        const qint32 pointer = globals_.ScreenPointer ? globals_.ScreenPointer(-1) : -1;
        // Hands back what was just read, so that looking at the pointer leaves it unchanged even
        // if the function reacts to -1.
        if (globals_.ScreenPointer)
            (void)globals_.ScreenPointer(pointer);
        // The values follow the declaration order of BoxShown, so a field added there needs its
        // value at the same place here. The record is taken before the typed text replaces Text,
        // which is why text holds what the caller offered.
        shown_.push_back({kind, Message, Style, Title, TimeOut, Options, Text, PasswordChar, Font,
                          globals_.HookBusy, globals_.HookPassAll, pointer});
        // A null string means nothing was typed and leaves Text alone; an empty string that is not
        // null would clear it. The answer plays no part, so a cancelled or timed-out input carries
        // typed text too.
        if (kind == Kind::Input && !typed_.isNull())
            Text = typed_;
        return answer_;
    }

private:
    const qlcGlobals& globals_;
    std::vector<BoxShown>& shown_;
    qint32 answer_;
    QString typed_;
};

class qlcModuleBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        globals.Registry = &registry;
        Answer(1);
        // Clears the recorded error, so that an error source or trail checked later comes from the
        // test itself.
        KxRtxOle::Utility::ErrorClear();
    }

    void Answer(qint32 answer, const QString& typed = {}) {
        // The factory copies the answer and the text but reaches globals and shown through this.
        // It builds a new dialog per call, so one Answer serves several boxes in a test. Calling
        // Answer again replaces it.
        globals.NewMessageDialog = [this, answer, typed] {
            return std::make_unique<FakeDialog>(globals, shown, answer, typed);
        };
    }

    KxRegSvr::Registry registry;
    qlcGlobals globals;
    std::vector<BoxShown> shown;
};

TEST_F(qlcModuleBoxesTest, MessageWithoutIdleLimit) {
    registry.Config().IdleLimit = 0;
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("Hello"), 48), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageDialog::Kind::Message);
    EXPECT_EQ(shown[0].message, QStringLiteral("Hello"));
    EXPECT_EQ(shown[0].style, 48);
    // An idle limit of 0 gives a time-out of 0, and the options stay at 2 + 64 = 66.
    EXPECT_EQ(shown[0].timeOut, 0);
    EXPECT_EQ(shown[0].options, 2 + 64);
}

TEST_F(qlcModuleBoxesTest, MessageWithIdleLimitAndFont) {
    registry.Config().IdleLimit = 120000;
    registry.Config().DialogFont.Name = QStringLiteral("DejaVu Sans");
    registry.Config().DialogFont.Size = 12;
    registry.Config().DialogFont.Bold = true;
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("x"), 36, QStringLiteral("T")), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].timeOut, 120000);
    // With an idle limit the options grow by 8, from 66 to 74, and the limit reaches the box
    // unchanged as its time-out.
    EXPECT_EQ(shown[0].options, 74);
    EXPECT_EQ(shown[0].title, QStringLiteral("T"));
    EXPECT_EQ(shown[0].font.Name, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(shown[0].font.Size, 12);
    EXPECT_TRUE(shown[0].font.Bold);
}

TEST_F(qlcModuleBoxesTest, TimedOutYesNoAnswersNo) {
    registry.Config().IdleLimit = 1000;
    Answer(MessageDialog::kTimedOut);
    // The time-out is turned into a button the box has: style 36 is 32 + 4, where 4 asks for Yes
    // and No, so the answer is 7 (No). Style 3 has a Cancel button and gives 2; style 48 has just
    // OK and gives 1.
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("Open anyway?"), 36), 7);
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("Save?"), 3), 2);
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("Note"), 48), 1);
}

TEST_F(qlcModuleBoxesTest, HookFlagsAreThreeWhileShownAndRestoredAfter) {
    // Bit 1 is HookBusy and bit 2 is HookPassAll, so 2 starts with busy off and pass-all on. The
    // four values cover the combinations a box may find and must put back.
    for (const qint32 before : {0, 1, 2, 3}) {
        globals.HookBusy = (before & 1) != 0;
        globals.HookPassAll = (before & 2) != 0;
        // The list grows across calls; emptying it makes the count of 2 below hold for this
        // round's message and input alone.
        shown.clear();
        (void)qlcModule::DispMessage(globals, QStringLiteral("x"), 0);
        QString value;
        (void)qlcModule::InputString(globals, QStringLiteral("y"), value, 1, false);
        ASSERT_EQ(shown.size(), 2u);
        for (const BoxShown& s : shown)
            EXPECT_TRUE(s.hookBusy && s.hookPassAll);
        EXPECT_EQ(globals.HookBusy, (before & 1) != 0);
        EXPECT_EQ(globals.HookPassAll, (before & 2) != 0);
    }
}

TEST_F(qlcModuleBoxesTest, NoDialogFailsAndRestoresTheFlags) {
    // With no factory both calls return -1 and record their own name as the error source. HookBusy
    // is set beforehand to show that the failure path restores the flags rather than just clearing
    // them.
    globals.NewMessageDialog = nullptr;
    globals.HookBusy = true;
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("x"), 0), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("qlcModule.DispMessage"));
    EXPECT_TRUE(globals.HookBusy);
    EXPECT_FALSE(globals.HookPassAll);
    QString value = QStringLiteral("kept");
    EXPECT_EQ(qlcModule::InputString(globals, QStringLiteral("x"), value, 1, false), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("qlcModule.InputString"));
    // The caller's variable is left as it was when no box could be made.
    EXPECT_EQ(value, QStringLiteral("kept"));
}

TEST_F(qlcModuleBoxesTest, DialogThatCannotShowGivesMinusOne) {
    // Here the box is made but its Exec reports -1, a different path from the missing factory with
    // the same result for the caller.
    Answer(-1);
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("x"), 0), -1);
    EXPECT_TRUE(
        KxRtxOle::Utility::LastErrorTrail().contains(QStringLiteral("qlcModule.DispMessage")));
}

TEST_F(qlcModuleBoxesTest, PasswordInputMasksAndReturnsTheText) {
    registry.Config().IdleLimit = 120000;
    Answer(1, QStringLiteral("segreto"));
    QString value = QStringLiteral("start");
    EXPECT_EQ(qlcModule::InputString(globals, QStringLiteral("Password"), value, 1, true), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageDialog::Kind::Input);
    EXPECT_EQ(shown[0].message, QStringLiteral("Password"));
    // The caller's variable goes both ways: its value is offered in the box, then overwritten with
    // what was typed.
    EXPECT_EQ(shown[0].text, QStringLiteral("start"));
    EXPECT_EQ(shown[0].passwordChar, QStringLiteral("*"));
    EXPECT_EQ(shown[0].options, 74);
    EXPECT_EQ(value, QStringLiteral("segreto"));
}

TEST_F(qlcModuleBoxesTest, PlainInputAndCancelKeepTheTypedText) {
    Answer(2, QStringLiteral("half"));
    QString value;
    // Answer 2 is Cancel, and the text is still copied back, so a caller must look at the result
    // before using the value.
    EXPECT_EQ(qlcModule::InputString(globals, QStringLiteral("Name"), value, 1, false), 2);
    EXPECT_TRUE(shown[0].passwordChar.isEmpty());
    EXPECT_EQ(value, QStringLiteral("half"));
}

TEST_F(qlcModuleBoxesTest, TimedOutInputAnswersCancel) {
    registry.Config().IdleLimit = 5000;
    Answer(MessageDialog::kTimedOut, QStringLiteral("typed by someone who left"));
    QString value;
    // Exec returns kTimedOut, and the caller sees 2, the same as a cancel.
    EXPECT_EQ(qlcModule::InputString(globals, QStringLiteral("Password"), value, 0, true), 2);
}

TEST_F(qlcModuleBoxesTest, WithoutSessionNoTimeOutAndNoFont) {
    // The idle limit and the font come from the registry, so without one the box falls back to no
    // time-out, options 66 and an empty font name.
    globals.Registry = nullptr;
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("x"), 0), 1);
    EXPECT_EQ(shown[0].timeOut, 0);
    EXPECT_EQ(shown[0].options, 66);
    EXPECT_TRUE(shown[0].font.Name.isEmpty());
}

}  // namespace

// Both boxes show the arrow while they are up, over an hourglass too, and put the pointer back
// on every path: an answer, and a box that could not be made.
TEST_F(qlcModuleBoxesTest, BoxesShowTheArrowAndPutThePointerBack) {
    qint32 screen = 11;
    std::vector<qint32> set;
    // Sets the pointer for a value of 0 or more, merely reads it for a negative one, and returns
    // the previous pointer in both cases. From 11, a call with 1 returns 11, and passing that 11
    // back restores it.
    globals.ScreenPointer = [&screen, &set](qint32 pointer) {
        const qint32 previous = screen;
        if (pointer >= 0) {
            screen = pointer;
            set.push_back(pointer);
        }
        return previous;
    };
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("Hello"), 0), 1);
    QString value;
    EXPECT_EQ(qlcModule::InputString(globals, QStringLiteral("Name?"), value, 1, false), 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].pointer, 1);
    EXPECT_EQ(shown[1].pointer, 1);
    EXPECT_EQ(screen, 11);

    // Second round, with no box to show: both calls fail, and the pointer must be back at 11 all
    // the same.
    globals.NewMessageDialog = nullptr;
    EXPECT_EQ(qlcModule::DispMessage(globals, QStringLiteral("Hello"), 0), -1);
    EXPECT_EQ(qlcModule::InputString(globals, QStringLiteral("Name?"), value, 1, false), -1);
    EXPECT_EQ(screen, 11);
    EXPECT_TRUE(std::find(set.begin(), set.end(), 1) != set.end());
}
