/*
 * Tests the history list of MainFrm with a fake window. A test on the fixture builds up navigation
 * levels, stores the reader's choice with Choose, calls History() and then compares the navigation
 * stack. The stored callback runs while the list is up, so it has to be set before History(). The
 * data of a line is a stack level, which History() returns to. The last test works the form by
 * itself, without a frame.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;
using namespace qlcModule;

namespace {

class MainFrmHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes are answered with 1 so that no test waits for a reader, and TearDown takes
        // that handler out again. FirstStep leaves the start page at level 2, from which the tests
        // count.
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry)) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        Utility::SetMessageBoxHandler([](const QString&, qint32, const QString&) { return 1; });
        frm = std::make_unique<MainFrm>(globals, window);
        ASSERT_FALSE(frm->FirstStep());
    }
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    // Opens the help page once more: one level up.
    void OpenHelp(const char* desc) {
        ActionRecord rec;
        rec.Action = ActionNo::Help;
        rec.ActionArg = QStringLiteral("HELP");
        rec.Desc = QLatin1String(desc);
        bool stop = false;
        ASSERT_FALSE(frm->Configure(rec, false, 0, stop));
    }
    // The reader picks line `line` and presses the button `button`.
    void Choose(qint32 line, qint32 button = HistoryFrm::kButtonBack) {
        // The arguments are captured by value because the callback runs later, inside History().
        // The two flags are checked here since they hold only while the list is up.
        window.history.onShow = [this, line, button](HistoryFrm& form) {
            EXPECT_TRUE(frm->HistoryShown);
            EXPECT_TRUE(globals.HookPassAll);
            form.List().SetListIndex(line);
            form.Command1_Click(button);
        };
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
};

}  // namespace

TEST_F(MainFrmHistoryTest, FirstPageAloneChangesNothing) {
    Choose(0);
    ASSERT_FALSE(frm->History());
    // Level 1 gets no line, so the first line already carries level 2.
    EXPECT_EQ(window.history.lines, QStringList{QStringLiteral("Accesso")});
    EXPECT_EQ(window.history.data, QList<qint32>{2});
    EXPECT_EQ(StackLevel(frm->Stack()), 2);
    EXPECT_FALSE(frm->HistoryShown);
    EXPECT_FALSE(globals.HookPassAll);
    EXPECT_EQ(window.historyUnloads, 1);
}

TEST_F(MainFrmHistoryTest, ChosenLevelIsShownAgain) {
    OpenHelp("uno");
    OpenHelp("due");
    ASSERT_EQ(StackLevel(frm->Stack()), 4);
    Choose(0);
    ASSERT_FALSE(frm->History());
    EXPECT_EQ(window.history.lines, (QStringList{QStringLiteral("Accesso"), QStringLiteral("uno"),
                                                 QStringLiteral("due")}));
    EXPECT_EQ(StackLevel(frm->Stack()), 2);
    EXPECT_EQ(StackTop(frm->Stack())->Action, ActionNo::Menu);
    EXPECT_TRUE(window.pane.Url().toLocalFile().endsWith(QLatin1String("pages/home.htm")));
}

TEST_F(MainFrmHistoryTest, BackFramesAreNotListedAndLinesKeepTheirLevels) {
    OpenHelp("uno");
    OpenHelp("due");
    qint32 level = 3;
    StackGet(frm->Stack(), level)->Action = ActionNo::Back;
    Choose(1);
    ASSERT_FALSE(frm->History());
    EXPECT_EQ(window.history.data, (QList<qint32>{2, 4}));
    // The last line is the current view: nothing happens.
    EXPECT_EQ(StackLevel(frm->Stack()), 4);
}

TEST_F(MainFrmHistoryTest, CancelChangesNothing) {
    OpenHelp("uno");
    Choose(0, HistoryFrm::kButtonCancel);
    ASSERT_FALSE(frm->History());
    EXPECT_EQ(StackLevel(frm->Stack()), 3);
    // A chosen level travels in Tag, so a cancel must leave none behind.
    EXPECT_TRUE(window.history.form.Tag.isEmpty());
}

TEST(HistoryFrmTest, EnterWithoutALineBeepsAndStaysOpen) {
    FakeHistory list;
    list.form.Tag = QStringLiteral("x");
    list.form.Command1_Click(HistoryFrm::kButtonBack);
    EXPECT_EQ(list.beeps, 1);
    EXPECT_EQ(list.hides, 0);
    // Tag receives the data 7, not the line number 0.
    list.AddItem(QStringLiteral("Accesso"), 7);
    list.SetListIndex(0);
    list.form.List1_DblClick();
    EXPECT_EQ(list.form.Tag, QStringLiteral("7"));
    EXPECT_EQ(list.hides, 1);
    list.form.ShutDown();
    EXPECT_TRUE(list.form.Tag.isEmpty());
}
