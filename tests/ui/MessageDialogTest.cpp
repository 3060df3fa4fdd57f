/*
 * Checks the answers of the message dialog without opening a window. FakeDialog overrides Exec,
 * the step that would show the box, and returns a result fixed by the test. Show() and ShowInput()
 * call it with their kind and turn kTimedOut into a button's number; a button that was pressed
 * comes back from Show() unchanged.
 */
#include <gtest/gtest.h>

#include "platform/rtx/UtilityErrors.h"
#include "platform/ui/MessageDialog.h"

namespace {

// A dialog that answers what the test tells it to, and keeps what it was shown.
class FakeDialog final : public MessageDialog {
public:
    explicit FakeDialog(qint32 answer, QString typed = {})
        : answer_(answer), typed_(std::move(typed)) {}
    Kind shownAs = Kind::Message;

protected:
    qint32 Exec(Kind kind) override {
        shownAs = kind;
        // A null string means that nothing was typed and leaves Text alone; an empty string that
        // is not null would clear it.
        if (kind == Kind::Input && !typed_.isNull())
            Text = typed_;
        return answer_;
    }

private:
    qint32 answer_;
    QString typed_;
};

// The style is a sum: the button set, an icon such as 48, and 256 or 512 to make the second or
// third button the default. So 2 + 512 is Abort, Retry, Ignore with Ignore as default, answered by
// 5.
struct TimeOutCase {
    qint32 style;
    qint32 answer;
};

class TimeOutAnswerTest : public ::testing::TestWithParam<TimeOutCase> {};

// The free function and the dialog are both asked, so the two cannot drift apart. OK is the answer
// only where it is the sole button.
TEST_P(TimeOutAnswerTest, NeverAgrees) {
    const TimeOutCase& c = GetParam();
    EXPECT_EQ(KxRtxOle::Utility::TimeOutAnswer(c.style), c.answer) << "style " << c.style;
    FakeDialog box(MessageDialog::kTimedOut);
    box.Style = c.style;
    EXPECT_EQ(box.Show(), c.answer) << "style " << c.style;
}

INSTANTIATE_TEST_SUITE_P(Styles, TimeOutAnswerTest,
                         ::testing::Values(TimeOutCase{0, 1},        // OK
                                           TimeOutCase{48, 1},       // OK, warning icon
                                           TimeOutCase{1, 2},        // OK, Cancel
                                           TimeOutCase{1 + 256, 2},  // Cancel named default
                                           TimeOutCase{2, 3},        // Abort, Retry, Ignore
                                           TimeOutCase{2 + 256, 4},  // Retry named default
                                           TimeOutCase{2 + 512, 5},  // Ignore named default
                                           TimeOutCase{3, 2},        // Yes, No, Cancel
                                           TimeOutCase{3 + 256, 7},  // No named default
                                           TimeOutCase{3 + 512, 2},  // Cancel named default
                                           TimeOutCase{36, 7},       // Yes, No, question
                                           TimeOutCase{4 + 512, 7},  // no third button
                                           TimeOutCase{5, 2},        // Retry, Cancel
                                           TimeOutCase{5 + 256, 2},  // Cancel named default
                                           TimeOutCase{6, 2}));      // unknown set

TEST(MessageDialogTest, PressedButtonPassesThrough) {
    FakeDialog box(6);
    box.Style = 36;
    EXPECT_EQ(box.Show(), 6);
    EXPECT_EQ(box.shownAs, MessageDialog::Kind::Message);
}

TEST(MessageDialogTest, ShowFailureIsMinusOne) {
    FakeDialog box(-1);
    EXPECT_EQ(box.Show(), -1);
}

TEST(MessageDialogTest, TimedOutInputAnswersCancelAndKeepsTheText) {
    FakeDialog box(MessageDialog::kTimedOut, QStringLiteral("half typed"));
    box.Style = 0;
    box.Text = QStringLiteral("default");
    // Style 0 has only OK, and a message box that times out answers 1 for it; an input box must
    // answer 2, so that unfinished text is not taken as confirmed.
    EXPECT_EQ(box.ShowInput(), 2);
    EXPECT_EQ(box.shownAs, MessageDialog::Kind::Input);
    EXPECT_EQ(box.Text, QStringLiteral("half typed"));
}

// The option without a time, or a time without the option, leaves the limit off.
TEST(MessageDialogTest, TimeOutActiveNeedsOptionAndTime) {
    FakeDialog box(1);
    box.TimeOut = 120000;
    EXPECT_FALSE(box.TimeOutActive());
    box.Options = MessageDialog::kOptionTimeOut;
    EXPECT_TRUE(box.TimeOutActive());
    box.TimeOut = 0;
    EXPECT_FALSE(box.TimeOutActive());
}

}  // namespace
