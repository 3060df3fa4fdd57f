/*
 * Drives a MainFrm over a fake window and checks which page the pane shows, what the navigation
 * stack records and which buttons are switched. FirstStep and Configure put a frame on the stack
 * and store its page; MoveHtml, called through Complete, then plays the end of the load and brings
 * history and buttons up to date. Back goes down the same stack, and NavigateExecute splits a page
 * reference into address, flags and target. A true result means failure, with the details in
 * Utility's error state.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qlcModulePages.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "platform/session/User.h"
#include "session/SessionFixture.h"

namespace Utility = KxRtxOle::Utility;
using namespace qlcModule;

namespace {

// SetUp stops short of FirstStep, so a test can still change the configuration that decides the
// first action. Members are destroyed in reverse order, which takes the frame down before the
// window, globals and registry it was built on.
class MainFrmPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry)) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        // Only notes the mode of each request and closes nothing, so the stack can still be
        // examined afterwards.
        globals.CloseWin = [this](qint32 mode, const KXRCONNECTION*) { closes.append(mode); };
        Utility::SetMessageBoxHandler([](const QString&, qint32, const QString&) { return 1; });
        frm = std::make_unique<MainFrm>(globals, window);
    }
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    QString Shown() const { return window.pane.Url().toLocalFile(); }
    QString PagePath(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The completion of the page the pane went to last.
    void Complete(bool add = true) {
        ASSERT_FALSE(frm->MoveHtml(QStringLiteral("M"), Shown(), 0, QStringLiteral("_top"), add));
    }
    ActionRecord Help(const char* page) {
        ActionRecord rec;
        rec.Action = ActionNo::Help;
        rec.ActionArg = QLatin1String(page);
        return rec;
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    QList<qint32> closes;
};

}  // namespace

TEST_F(MainFrmPagesTest, FirstStepRunsTheFirstActionAboveTheBaseFrame) {
    ASSERT_FALSE(frm->FirstStep());
    NavStack& stack = frm->Stack();
    ASSERT_EQ(StackLevel(stack), 2);
    qint32 level = 1;
    EXPECT_TRUE(StackGet(stack, level)->LargeButtons);
    EXPECT_EQ(StackGet(stack, level)->Action, 0);
    const qcliStack* top = StackTop(stack);
    EXPECT_EQ(top->Action, ActionNo::Menu);
    EXPECT_EQ(top->ActionArg, QStringLiteral("HOME"));
    EXPECT_EQ(top->Desc, QStringLiteral("Accesso"));
    // The menu's set-up gives its frame the definition's large-buttons flag.
    EXPECT_FALSE(top->LargeButtons);
    EXPECT_EQ(Shown(), PagePath("pages/home.htm"));
    EXPECT_EQ(top->UrlPos(), 1);
    // The opener has already put the page into the history at position 1; this mark tells the
    // completion not to add it a second time.
    EXPECT_TRUE(stack.UrlAlreadyStored);

    // The completion adds nothing the opener stored, clears the mark and sets BACK off.
    Complete();
    EXPECT_EQ(top->UrlPos(), 1);
    EXPECT_FALSE(stack.UrlAlreadyStored);
    // An entry reads window:button:state. Window 0 is asked first, and as the fake has no answer
    // set for BACK, window 1 is asked too.
    EXPECT_EQ(window.buttons,
              (QStringList{QStringLiteral("0:BACK:0"), QStringLiteral("1:BACK:0")}));

    // A page reached inside the frame is added, and BACK comes on.
    window.buttons.clear();
    window.pane.Navigate(QUrl::fromLocalFile(PagePath("pages/help_it.htm")));
    Complete();
    EXPECT_EQ(top->UrlPos(), 2);
    EXPECT_EQ(window.buttons.first(), QStringLiteral("0:BACK:1"));
}

TEST_F(MainFrmPagesTest, FirstStepRunsAnyFirstAction) {
    registry.Config().FirstAction = ActionNo::Help;
    registry.Config().FirstActionArg = QStringLiteral("HELP");
    ASSERT_FALSE(frm->FirstStep());
    EXPECT_EQ(StackTop(frm->Stack())->Action, ActionNo::Help);
    EXPECT_EQ(Shown(), PagePath("pages/help_it.htm"));

    // A query form the database lacks.
    registry.Config().FirstAction = ActionNo::Query;
    // Wipes the error state so that the source and number checked below can only come from this
    // second FirstStep.
    Utility::ErrorClear();
    EXPECT_TRUE(frm->FirstStep());
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("qInterface.QueryOpen"));
    EXPECT_EQ(Utility::LastErrorNumber(), 20016);
}

TEST_F(MainFrmPagesTest, HelpPagesByLanguage) {
    ASSERT_FALSE(frm->FirstStep());
    for (const auto& [language, page] :
         {std::pair{"IT", "pages/help_it.htm"}, std::pair{"EN", "pages/help_en.htm"},
          std::pair{"DE", "pages/help_it.htm"}}) {
        // The language is read at each opening, so changing it between two openings is enough. DE,
        // which has no page of its own here, gets the same page as IT.
        registry.User().LanguageCode = QLatin1String(language);
        ActionRecord rec = Help("HELP");
        bool stop = false;
        ASSERT_FALSE(frm->Configure(rec, false, 0, stop)) << language;
        EXPECT_EQ(Shown(), PagePath(page)) << language;
        EXPECT_EQ(StackTop(frm->Stack())->Desc, QStringLiteral("Guida: "));
    }
    // Each opening gets its own frame, even for the same action and argument: level 2 after the
    // first step plus three help pages makes 5.
    EXPECT_EQ(StackLevel(frm->Stack()), 5);
}

TEST_F(MainFrmPagesTest, UnknownPagesFailAndLeaveTheirFrame) {
    ASSERT_FALSE(frm->FirstStep());
    ActionRecord rec = Help("NOSUCH");
    bool stop = false;
    EXPECT_TRUE(frm->Configure(rec, false, 0, stop));
    EXPECT_TRUE(Utility::LastErrorText().contains(QStringLiteral("NOSUCH")));
    // The frame is pushed before the page is looked up and is not taken off when that fails, so
    // the level goes from 2 to 3.
    EXPECT_EQ(StackLevel(frm->Stack()), 3);
    rec.Action = ActionNo::Menu;
    EXPECT_TRUE(frm->Configure(rec, false, 0, stop));
}

TEST_F(MainFrmPagesTest, BackThroughMixedFramesReplaysTheFrameBelow) {
    ASSERT_FALSE(frm->FirstStep());
    Complete();
    window.pane.Navigate(QUrl::fromLocalFile(PagePath("pages/help_en.htm")));
    Complete();  // a second page inside the menu frame: it is the frame's current page
    ActionRecord rec = Help("HELP");
    bool stop = false;
    ASSERT_FALSE(frm->Configure(rec, false, 0, stop));
    Complete();
    ASSERT_EQ(StackLevel(frm->Stack()), 3);

    // The menu frame comes back as it was left, without a new frame or history entry.
    ASSERT_FALSE(frm->Back());
    EXPECT_EQ(StackLevel(frm->Stack()), 2);
    EXPECT_EQ(Shown(), PagePath("pages/help_en.htm"));
    EXPECT_EQ(StackTop(frm->Stack())->UrlPos(), 2);
    EXPECT_TRUE(StackTop(frm->Stack())->Replay);
    EXPECT_TRUE(closes.isEmpty());

    // Back from the first page ends the session.
    ASSERT_FALSE(frm->Back());
    EXPECT_EQ(closes, QList<qint32>{1});
    // Back works by frames, not by pages: the menu frame holds two pages, yet Back does not step
    // to the first of them. With only the base frame below, it asks for a close with mode 1 and
    // leaves the stack as it is.
    EXPECT_EQ(StackLevel(frm->Stack()), 2);
}

TEST_F(MainFrmPagesTest, NavigatePageReferences) {
    ASSERT_FALSE(frm->FirstStep());
    NavStack& stack = frm->Stack();
    // The page goes into the frame "main" of the page shown, not in place of the whole page;
    // when the page has no such frame, it takes the whole pane.
    for (const bool hasFrame : {true, false}) {
        window.pane.navigated.clear();
        window.pane.scripts.clear();
        ASSERT_FALSE(NavigateExecute(stack, frm->Idle(), window.pane,
                                     QStringLiteral("/srv/Pages/X.htm@@16386@@main")));
        // A reference reads address@@flags@@target. Here 16386 is 0x4000 plus 0x2, and both bits
        // are still set after the call, for the completion to act on.
        EXPECT_EQ(stack.NavigateFlags, 16386);
        EXPECT_EQ(stack.NavigateTarget, QStringLiteral("main"));
        ASSERT_EQ(window.pane.scripts.size(), 1);
        EXPECT_TRUE(window.pane.scripts[0].first.contains(QStringLiteral("[\"main\",")));
        EXPECT_TRUE(window.pane.navigated.isEmpty());
        // The fake keeps the callback passed along with the script. Calling it by hand plays the
        // page's answer to whether it has the frame; until that answer comes, nothing may be
        // navigated.
        window.pane.scripts[0].second(hasFrame);
        if (hasFrame) {
            EXPECT_TRUE(window.pane.navigated.isEmpty());
        } else {
            EXPECT_EQ(Shown(), QStringLiteral("/srv/Pages/X.htm"));
        }
    }
    ASSERT_FALSE(
        NavigateExecute(stack, frm->Idle(), window.pane, QStringLiteral("y.htm@@2"), QString(), 0));
    // Flags passed as an argument win over those in the reference: the 2 in "y.htm@@2" is dropped
    // for the 0 given in the call.
    EXPECT_EQ(stack.NavigateFlags, 0);
    EXPECT_EQ(stack.NavigateTarget, QString());

    // 0x2000 goes home to the base frame first and never reaches the pane.
    ASSERT_EQ(StackLevel(stack), 2);
    ASSERT_FALSE(
        NavigateExecute(stack, frm->Idle(), window.pane, QStringLiteral("http://h/z.htm@@24576")));
    EXPECT_EQ(StackLevel(stack), 1);
    // 24576 is 0x6000, that is 0x4000 plus 0x2000. The 0x2000 part is used up by the return to
    // level 1, which leaves 0x4000.
    EXPECT_EQ(stack.NavigateFlags, 0x4000);
    EXPECT_EQ(window.pane.Url(), QUrl(QStringLiteral("http://h/z.htm")));

    EXPECT_TRUE(NavigateExecute(stack, frm->Idle(), window.pane, QString()));
}

TEST_F(MainFrmPagesTest, QueryViewButtons) {
    ASSERT_FALSE(frm->FirstStep());
    // Rewrites the action of the menu's frame in place, since the completion picks the buttons to
    // set by the action of the top frame.
    StackTop(frm->Stack())->Action = ActionNo::Query;
    window.buttons.clear();
    // An answer of 0 ends the search in window 0, so each button shows up once in the list below
    // instead of once per window.
    window.answers[QStringLiteral("0:QUERY")] = 0;
    window.answers[QStringLiteral("0:UNDO")] = 0;
    window.answers[QStringLiteral("0:BACK")] = 0;
    Complete();
    EXPECT_EQ(window.buttons, (QStringList{QStringLiteral("0:QUERY:1"), QStringLiteral("0:UNDO:1"),
                                           QStringLiteral("0:BACK:0")}));
    // A list view records nothing and leaves the buttons alone.
    window.buttons.clear();
    StackTop(frm->Stack())->Action = ActionNo::Browse;
    window.pane.Navigate(QUrl::fromLocalFile(PagePath("pages/help_it.htm")));
    Complete();
    EXPECT_TRUE(window.buttons.isEmpty());
    EXPECT_EQ(StackTop(frm->Stack())->UrlPos(), 1);
}

TEST_F(MainFrmPagesTest, EnableButtonLooksInTheToolsWindowToo) {
    EXPECT_FALSE(frm->EnableButton(QStringLiteral("PRINT"), true));
    EXPECT_EQ(window.buttons,
              (QStringList{QStringLiteral("0:PRINT:1"), QStringLiteral("1:PRINT:1")}));
    window.buttons.clear();
    window.answers[QStringLiteral("0:PRINT")] = 0;
    EXPECT_FALSE(frm->EnableButton(QStringLiteral("PRINT"), false));
    EXPECT_EQ(window.buttons, QStringList{QStringLiteral("0:PRINT:0")});
    // The answers steer the search: 0 from window 0 ends it with success, 1 sends it on to window
    // 1, and -1 makes the call fail. With no answer set, as at the start of the test, both windows
    // are asked and the call succeeds.
    window.answers[QStringLiteral("0:PRINT")] = 1;
    window.answers[QStringLiteral("1:PRINT")] = -1;
    EXPECT_TRUE(frm->EnableButton(QStringLiteral("PRINT"), false));
    window.answers[QStringLiteral("0:PRINT")] = -1;
    EXPECT_TRUE(frm->EnableButton(QStringLiteral("PRINT"), false));
}

TEST_F(MainFrmPagesTest, HelpPrepareFillsTheRecord) {
    ActionRecord rec;
    rec.KeyNo = 4;
    ASSERT_FALSE(HelpPrepare(rec, QStringLiteral("HELP"), QString()));
    EXPECT_EQ(rec.Action, ActionNo::Help);
    EXPECT_EQ(rec.ActionArg, QStringLiteral("HELP"));
    EXPECT_FALSE(rec.Replay);
    EXPECT_EQ(rec.Desc, QStringLiteral("Richiesta aiuto da ''"));
    // HelpPrepare writes into the record it is given without resetting it, so a key number set
    // beforehand survives.
    EXPECT_EQ(rec.KeyNo, 4);
}
