/*
 * Checks how a MainFrm lays out its panes, handles completed pages and keeps the separate
 * histories of the main and tips panes, all over a fake window. Every test begins with Start,
 * which logs on with an edited menu and profile, sets the window's sizes and attaches counting
 * openers; a test that needs a view then runs FirstStep. Completions are fed in by hand through
 * DocumentComplete, which sets its byProgram argument to false once the page as a whole is done.
 * Unless a test says otherwise, a true result means failure.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;
using namespace qlcModule;
using namespace MainFrmLayout;

namespace {

// Openers that count what the window's events ask of the views built elsewhere.
class CountingOpeners final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;
    // Neither override calls the base class, so a test sees the request alone and no view is
    // changed by it.
    bool RecordSelect(qint32 mode) override {
        selects.append(mode);
        return false;
    }
    bool DocumentReplace(BrowserPane&, const QString& frame, bool mainPane) override {
        // The prefix M: stands for the main pane. For a page without frames the frame name is
        // empty, so the entry is just "M:"; for a frame it is "M:" followed by the frame's
        // address.
        replaced.append((mainPane ? QStringLiteral("M:") : QStringLiteral("-:")) + frame);
        return failReplace;
    }
    QList<qint32> selects;
    QStringList replaced;
    bool failReplace = false;
};

// SetUp only clears the error state, because a test must choose its menu and profile edits before
// the logon. Until Start has run, frm and openers are null.
class MainFrmPanesTest : public ::testing::Test {
protected:
    void SetUp() override { Utility::ErrorClear(); }
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    // Logs on with the menu HOME first; `menu` and `profile` edit the menu's and the profile's
    // definitions.
    void Start(const std::function<void(QJsonObject&)>& menu = {},
               const std::function<void(QJsonObject&)>& profile = {}) {
        ASSERT_FALSE(LogonWithHome(dir, registry, [&](QJsonObject& root, QJsonObject& prof) {
            // Qt's toArray and toObject return copies, so an edit reaches root only if each level
            // is written back in turn: home into db, db into databases, databases into root.
            // Leaving out one step would silently drop the edit.
            QJsonArray databases = root[QStringLiteral("Databases")].toArray();
            QJsonObject db = databases[0].toObject();
            QJsonObject home = db[QStringLiteral("Menus")].toArray()[0].toObject();
            // The menu's toolbar shows the button BACK.
            db[QStringLiteral("Buttons")] =
                QJsonArray{QJsonObject{{QStringLiteral("Key"), QStringLiteral("BACK")}}};
            home[QStringLiteral("Buttons")] = QJsonArray{QStringLiteral("BACK")};
            // Runs after BACK has been put on the toolbar, so a test's edit can take the button
            // away again.
            if (menu)
                menu(home);
            db[QStringLiteral("Menus")] = QJsonArray{home};
            databases[0] = db;
            root[QStringLiteral("Databases")] = databases;
            if (profile)
                profile(prof);
        })) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        Utility::SetMessageBoxHandler([](const QString&, qint32, const QString&) { return 1; });
        // The rectangles expected in the tests are worked out from these three sizes: 600 less 20
        // for the status bar and 60 for the toolbar leaves a height of 520 for the panes.
        window.metrics.Client = QSize(800, 600);
        window.metrics.StatusBarHeight = 20;
        window.metrics.MainToolbarHeight = 60;
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<CountingOpeners>(*frm);
        frm->SetOpeners(openers.get());
    }
    QString Shown() const { return window.pane.Url().toLocalFile(); }
    bool Complete(const QString& pane, const QString& url, const QStringList& frames,
                  bool& byProgram) {
        return frm->DocumentComplete(window.pane, pane, url, frames, byProgram);
    }
    // A page without frames completed in the tips pane.
    bool CompleteTips(const QString& url) {
        // The flag is local and dropped after the call; the tests that use this helper look at the
        // tips history only.
        bool byProgram = true;
        return frm->DocumentComplete(window.tips, QStringLiteral("T"), url, QStringList(),
                                     byProgram);
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<CountingOpeners> openers;
};

}  // namespace

TEST_F(MainFrmPanesTest, MenuViewShowsToolbarAndMainPaneOnly) {
    Start();
    // Flags that do not belong to a menu are set first, so the exact comparison after FirstStep
    // shows that the set-up replaces the flags instead of adding to them.
    frm->FormFlags = Rows | BrowserStatus | WebClientPane | AddressBar;
    ASSERT_FALSE(frm->FirstStep());
    EXPECT_EQ(frm->FormFlags, MainToolbar | MainPane);
    EXPECT_TRUE(window.applied.MainPane.Visible);
    // The menu leaves ToolAlign 0: the toolbar sits above the status bar.
    EXPECT_EQ(window.applied.MainToolbar.Geometry, QRect(0, 520, 800, 60));
    EXPECT_EQ(window.applied.MainPane.Geometry, QRect(0, 0, 800, 520));
    EXPECT_EQ(frm->FreeArea(), QRect(0, 0, 800, 520));
    EXPECT_FALSE(window.applied.Rows.Visible);
    EXPECT_EQ(window.panels.value(1), QString());
    // The default of true makes the check fail if panel 3 was never touched, so it takes an
    // explicit hide to pass.
    EXPECT_FALSE(window.panelsVisible.value(3, true));
}

TEST_F(MainFrmPanesTest, TipsPageOfTheMenuOpensTheTipsPaneOnItsSide) {
    Start([](QJsonObject& home) {
        home[QStringLiteral("Tips")] = QStringLiteral("HELP");
        home[QStringLiteral("TipsAlign")] = 3;
        home[QStringLiteral("TipsWidth")] = 25;
        home[QStringLiteral("TipsFlags")] = 2;
        home[QStringLiteral("ToolAlign")] = 1;
    });
    ASSERT_FALSE(frm->FirstStep());
    EXPECT_NE(frm->FormFlags & TipsPane, 0);
    const qcliStack* top = StackTop(frm->Stack());
    EXPECT_EQ(top->TipsAlign, 3);
    EXPECT_EQ(top->TipsWidth, 25);
    EXPECT_EQ(top->TipsName, QStringLiteral("HELP"));
    // TipsWidth is a percentage: 25 % of 800 gives 200, on the left, and the main pane takes the
    // other 600. ToolAlign 1 puts the toolbar on top, so both panes start at y 60 and end at 580,
    // above the status bar.
    EXPECT_EQ(window.applied.TipsPane.Geometry, QRect(0, 60, 200, 520));
    EXPECT_EQ(window.applied.MainPane.Geometry, QRect(200, 60, 600, 520));

    // The reader closed the pane and the menu keeps it closed (tips flag 2).
    frm->TipsPaneFlag = true;
    ASSERT_FALSE(frm->ConfigureMenu(QStringLiteral("HOME")));
    EXPECT_EQ(frm->FormFlags & TipsPane, 0);
    // A menu that is not defined is a failure, not an empty view.
    EXPECT_TRUE(frm->ConfigureMenu(QStringLiteral("NOWHERE")));
}

TEST_F(MainFrmPanesTest, FirstActivationLaysOutOnceResizeEveryTime) {
    Start();
    frm->Form_Activate();
    frm->Form_Activate();
    // Only the first of the two activations may lay out; the second finds the window already
    // activated.
    EXPECT_EQ(window.layouts, 1);
    EXPECT_TRUE(frm->Activated());
    ASSERT_FALSE(frm->FirstStep());
    // Taken after FirstStep, so that the comparison below counts the resize alone.
    const int before = window.layouts;
    window.metrics.Client = QSize(400, 300);
    frm->Form_Resize();
    EXPECT_EQ(window.layouts, before + 1);
    // The new height of 300 less 20 and 60 leaves 220.
    EXPECT_EQ(window.applied.MainPane.Geometry, QRect(0, 0, 400, 220));
    // The mark goes to every frame on the stack, the base frame included, and not just to the one
    // on view.
    for (const auto& frame : frm->Stack().StackFrames)
        EXPECT_TRUE(frame->Resized);
}

TEST_F(MainFrmPanesTest, MinimisedWindowKeepsItsPanes) {
    Start();
    ASSERT_FALSE(frm->FirstStep());
    const QRect free = frm->FreeArea();
    window.metrics.Minimised = true;
    ASSERT_FALSE(frm->ResizeForm(true));
    // A minimised window is no error: the call succeeds, the layout handed to the window is marked
    // as not laid out, and the free area worked out earlier stays valid.
    EXPECT_FALSE(window.applied.LaidOut);
    EXPECT_EQ(frm->FreeArea(), free);
}

TEST_F(MainFrmPanesTest, PageWithoutFramesCompletesOnceAndAddsToTheHistory) {
    Start();
    ASSERT_FALSE(frm->FirstStep());
    bool byProgram = true;
    ASSERT_FALSE(Complete(QStringLiteral("M"), Shown(), {}, byProgram));
    EXPECT_FALSE(byProgram);
    EXPECT_TRUE(frm->DocumentLoaded);
    EXPECT_EQ(openers->replaced, QStringList{QStringLiteral("M:")});
    qcliStack* top = StackTop(frm->Stack());
    // The opener had stored this page already, so its completion leaves the position at 1.
    EXPECT_EQ(top->UrlPos(), 1);

    // A page reached inside the frame is added; with flag 0x2 it replaces the entry, once.
    byProgram = true;
    ASSERT_FALSE(Complete(QStringLiteral("M"), QStringLiteral("/srv/a.htm"), {}, byProgram));
    EXPECT_EQ(top->UrlPos(), 2);
    // Flag 0x2 makes b.htm take the place of a.htm, so the history goes from home, a to home, b.
    // The completion then clears flag and target, or the next page would replace an entry as well.
    frm->Stack().NavigateFlags = 0x2;
    frm->Stack().NavigateTarget = QStringLiteral("_top");
    ASSERT_FALSE(Complete(QStringLiteral("M"), QStringLiteral("/srv/b.htm"), {}, byProgram));
    EXPECT_EQ(frm->Stack().NavigateFlags, 0);
    EXPECT_TRUE(frm->Stack().NavigateTarget.isEmpty());
    QString url, target, chain;
    qint32 flags = 0;
    // StackReadUrl counts back from the newest entry: 1 is the current page and 2 the one before
    // it.
    ASSERT_FALSE(top->StackReadUrl(url, target, flags, 1, chain));
    EXPECT_EQ(url, QStringLiteral("/srv/b.htm"));
    ASSERT_FALSE(top->StackReadUrl(url, target, flags, 2, chain));
    EXPECT_FALSE(url.endsWith(QLatin1String("a.htm")));
    // With the flag used up, c.htm is added: the history is now home, b, c, and b.htm is found at
    // 2.
    ASSERT_FALSE(Complete(QStringLiteral("M"), QStringLiteral("/srv/c.htm"), {}, byProgram));
    ASSERT_FALSE(top->StackReadUrl(url, target, flags, 2, chain));
    EXPECT_EQ(url, QStringLiteral("/srv/b.htm"));
}

// Back in a menu passes over one blank page; a second one in a row is shown, as a blank page,
// never as a file of that name.
TEST_F(MainFrmPanesTest, MenuBackOverBlankPagesShowsABlankPage) {
    Start();
    ASSERT_FALSE(frm->FirstStep());
    struct Case {
        QStringList history;  // oldest first, the current page last
        QUrl shown;
    };
    const QUrl blank(QStringLiteral("about:blank"));
    // Back starts from c.htm. In the first case it steps over the blank page and lands on a.htm;
    // in the other two the page below the skipped one is blank again and is shown. The third case
    // repeats the second with other letter case, which must make no difference.
    const Case cases[] = {
        {{"/srv/a.htm", "about:blank", "/srv/c.htm"}, QUrl::fromLocalFile("/srv/a.htm")},
        {{"/srv/a.htm", "about:blank", "about:blank", "/srv/c.htm"}, blank},
        {{"/srv/a.htm", "ABOUT:BLANK", "About:Blank", "/srv/c.htm"}, blank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.history.join(u' ').toStdString());
        qcliStack* top = StackTop(frm->Stack());
        // The cases share one frame, so its history is emptied entry by entry before the case's
        // own pages go in.
        while (top->UrlPos() > 0)
            ASSERT_FALSE(top->StackDeletUrl());
        for (const QString& url : c.history)
            ASSERT_FALSE(top->AddToUrl(url, {}, 0, {}));
        window.pane.navigated.clear();
        ASSERT_FALSE(frm->MenuBack()) << Utility::LastErrorText().toStdString();
        ASSERT_EQ(window.pane.navigated.size(), 1);
        // The scheme is what tells a real blank page from a file path that merely reads
        // about:blank. The path is compared in lower case because the history may hold the address
        // in capitals.
        EXPECT_EQ(window.pane.navigated.front().scheme(), c.shown.scheme());
        EXPECT_EQ(window.pane.navigated.front().path().toLower(), c.shown.path().toLower());
    }
}

TEST_F(MainFrmPanesTest, FramesetCompletesWithItsDocumentNotItsFrames) {
    Start();
    ASSERT_FALSE(frm->FirstStep());
    bool byProgram = true;
    ASSERT_FALSE(Complete(QStringLiteral("M"), Shown(), {}, byProgram));
    const qcliStack* top = StackTop(frm->Stack());
    const QStringList frames{QStringLiteral("file:///srv/Set/Left.htm"),
                             QStringLiteral("file:///srv/set/right.htm")};
    byProgram = true;
    frm->DocumentLoaded = false;
    // A target is set beforehand to show that the completion of a mere frame is enough to empty
    // it.
    frm->Stack().NavigateTarget = QStringLiteral("main");
    // Case and slashes do not matter; a frame that ends with the URL is the one completed.
    ASSERT_FALSE(
        Complete(QStringLiteral("M"), QStringLiteral("\\SET\\LEFT.HTM"), frames, byProgram));
    ASSERT_FALSE(Complete(QStringLiteral("M"), QStringLiteral("set/right.htm"), frames, byProgram));
    // Both frames are done but the frameset's own document is not, so the page still counts as
    // loading and nothing enters the history.
    EXPECT_TRUE(byProgram);
    EXPECT_FALSE(frm->DocumentLoaded);
    EXPECT_TRUE(frm->Stack().NavigateTarget.isEmpty());
    EXPECT_EQ(top->UrlPos(), 1);
    // mid(1) skips the entry that the menu's page left. The frames are recorded as spelled in the
    // frame list, not as spelled in the completed address, which came in capitals and with
    // backslashes.
    EXPECT_EQ(openers->replaced.mid(1), frames.mid(0, 2).replaceInStrings(
                                            QStringLiteral("file:"), QStringLiteral("M:file:")));

    // This address matches none of the frames, so it is taken for the frameset itself; only now is
    // the page complete and added as the second entry.
    ASSERT_FALSE(Complete(QStringLiteral("M"), QStringLiteral("/srv/set.htm"), frames, byProgram));
    EXPECT_FALSE(byProgram);
    EXPECT_TRUE(frm->DocumentLoaded);
    EXPECT_EQ(top->UrlPos(), 2);
}

TEST_F(MainFrmPanesTest, FramesetWithFlag4000CompletesAtItsFirstFrame) {
    Start();
    ASSERT_FALSE(frm->FirstStep());
    bool byProgram = true;
    ASSERT_FALSE(Complete(QStringLiteral("M"), Shown(), {}, byProgram));
    frm->Stack().NavigateFlags = 0x4000;
    byProgram = true;
    ASSERT_FALSE(Complete(QStringLiteral("M"), QStringLiteral("/srv/left.htm"),
                          {QStringLiteral("/srv/left.htm")}, byProgram));
    // With 0x4000 set, the completion of a frame ends the whole load without waiting for the
    // frameset. The page is added to the history and the flag is cleared, so it serves one load
    // only.
    EXPECT_FALSE(byProgram);
    EXPECT_EQ(frm->Stack().NavigateFlags, 0);
    EXPECT_EQ(StackTop(frm->Stack())->UrlPos(), 2);
}

TEST_F(MainFrmPanesTest, NoDocumentSucceedsAndEmptiesTheTarget) {
    Start();
    bool byProgram = true;
    frm->Stack().NavigateTarget = QStringLiteral("main");
    // std::nullopt stands for a pane without a document. An empty list means something else, a
    // page without frames, and would complete the load.
    ASSERT_FALSE(
        frm->DocumentComplete(window.pane, QStringLiteral("M"), {}, std::nullopt, byProgram));
    EXPECT_TRUE(byProgram);
    EXPECT_TRUE(frm->Stack().NavigateTarget.isEmpty());
}

TEST_F(MainFrmPanesTest, FailedFillLeavesTheLoadUnderWay) {
    Start();
    ASSERT_FALSE(frm->FirstStep());
    openers->failReplace = true;
    bool byProgram = true;
    // The opener's fill comes before the load is marked as done. When it fails, the failure is
    // passed on and byProgram and DocumentLoaded keep their values, so the page does not pass for
    // a finished one.
    EXPECT_TRUE(Complete(QStringLiteral("M"), Shown(), {}, byProgram));
    EXPECT_TRUE(byProgram);
    EXPECT_FALSE(frm->DocumentLoaded);
}

TEST_F(MainFrmPanesTest, PrintAndStrayWebClientPagesStayOutOfTheHistories) {
    Start();
    ASSERT_FALSE(frm->FirstStep());
    bool byProgram = true;
    ASSERT_FALSE(Complete(QStringLiteral("M"), Shown(), {}, byProgram));
    const qcliStack* top = StackTop(frm->Stack());
    for (const char* pane : {"P", "W"}) {
        // Both flags are put back on each pass, since the completion in the pass before may have
        // changed them.
        byProgram = true;
        frm->DocumentLoaded = false;
        ASSERT_FALSE(
            Complete(QLatin1String(pane), QStringLiteral("/tmp/#QTF1.htm"), {}, byProgram));
        EXPECT_FALSE(byProgram) << pane;
        // The print pane's page is the one the print routine waits for; a web-client page
        // outside its view marks nothing of the main pane's.
        EXPECT_EQ(frm->DocumentLoaded, pane[0] == 'P') << pane;
        EXPECT_EQ(top->UrlPos(), 1) << pane;
        EXPECT_EQ(top->StackSizeTipsUrl(), 0) << pane;
    }
}

TEST_F(MainFrmPanesTest, ProgressAndStatusTextOnlyWhileTheViewShowsThem) {
    Start();
    // No view has been set up, so BrowserStatus is off and both events must be dropped without
    // touching a panel.
    frm->HtmlWeb_ProgressChange(50, 200);
    frm->HtmlWeb_StatusTextChange(QStringLiteral("file:///x.htm"));
    EXPECT_TRUE(window.panels.isEmpty());

    frm->FormFlags = BrowserStatus;
    frm->HtmlWeb_ProgressChange(50, 200);
    // 50 of 200 is 50 * 100 / 200 = 25. Progress goes to panel 2 and the status text to panel 1.
    EXPECT_EQ(window.panels.value(2), QStringLiteral("25%"));
    // The end of progress, no maximum and a product beyond 32 bits leave the panel.
    for (const auto& [progress, max] :
         {std::pair{0, 100}, std::pair{-1, 100}, std::pair{5, 0}, std::pair{30000000, 100000000}}) {
        // For the last pair, 30000000 * 100 is 3000000000, above the 2147483647 that a signed
        // 32-bit integer can hold. The panel keeps the 25% written before.
        frm->HtmlWeb_ProgressChange(progress, max);
        EXPECT_EQ(window.panels.value(2), QStringLiteral("25%")) << progress;
    }
    frm->HtmlWeb_StatusTextChange(QStringLiteral("file:///x.htm"));
    EXPECT_EQ(window.panels.value(1), QStringLiteral("file:///x.htm"));
    EXPECT_EQ(frm->ProgressClear(), 0);
    EXPECT_EQ(window.panels.value(2), QString());
}

TEST_F(MainFrmPanesTest, NewWindowsRefusedUnlessTheProfileAllowsThem) {
    Start();
    // Here a true result means that the new window is refused, not that the call failed. The
    // argument is true for the main panes and false for the web client, and each has its own way
    // of being let through.
    EXPECT_TRUE(frm->WebBrowserFilterNewWindow(true));
    EXPECT_TRUE(frm->WebBrowserFilterNewWindow(false));
    // This flag opens the way for the web client alone; the main panes are still refused.
    frm->WebClientFlags = 1;
    EXPECT_FALSE(frm->WebBrowserFilterNewWindow(false));
    EXPECT_TRUE(frm->WebBrowserFilterNewWindow(true));
}

TEST_F(MainFrmPanesTest, FreeBrowsingAllowsNewWindows) {
    Start({}, [](QJsonObject& profile) { profile[QStringLiteral("FreeRightButton")] = true; });
    // FreeRightButton in the profile lifts the refusal for both kinds of pane, with no other flag
    // needed.
    EXPECT_FALSE(frm->WebBrowserFilterNewWindow(true));
    EXPECT_FALSE(frm->WebBrowserFilterNewWindow(false));
}

TEST_F(MainFrmPanesTest, ScriptErrorsShownAllowNewWindowsOfTheMainPanes) {
    Start({}, [](QJsonObject& profile) { profile[QStringLiteral("BrowserFlags")] = 1; });
    // BrowserFlags 1 is the counterpart of WebClientFlags 1: it lets the main panes through and
    // leaves the web client refused.
    EXPECT_FALSE(frm->WebBrowserFilterNewWindow(true));
    EXPECT_TRUE(frm->WebBrowserFilterNewWindow(false));
}

TEST_F(MainFrmPanesTest, ClosingStopsEveryPaneWithABoundedWait) {
    Start();
    frm->Form_QueryUnload();
    // Each pane is waited for exactly once and with the same limit, so a page that never stops
    // cannot hold up the closing for ever.
    EXPECT_EQ(window.pane.waits, QList<qint32>{KXCliMod::kStopWaitMs});
    EXPECT_EQ(window.tips.waits, QList<qint32>{KXCliMod::kStopWaitMs});
}

TEST_F(MainFrmPanesTest, RightButtonRunsTheViewsPopupLeftDoesNothing) {
    Start();
    ASSERT_FALSE(frm->FirstStep());
    // Set by hand, so that the popup counts as built without going through its construction. The
    // left button is tried first, while the count is still 0.
    frm->PopupBuilt = true;
    frm->Form_MouseUp(Qt::LeftButton);
    EXPECT_EQ(window.popups, 0);
    frm->Form_MouseUp(Qt::RightButton);
    EXPECT_EQ(window.popups, 1);
}

TEST_F(MainFrmPanesTest, OnlyTheRecordSelectionPanelActs) {
    Start();
    // The panel's key alone decides. RECSEL is passed on to the openers' RecordSelect with mode 0;
    // another key is ignored.
    frm->StatusBar_PanelClick(QStringLiteral("Panel1"));
    EXPECT_TRUE(openers->selects.isEmpty());
    frm->StatusBar_PanelClick(QStringLiteral("RECSEL"));
    EXPECT_EQ(openers->selects, QList<qint32>{0});
}

namespace {

// A menu edit shared by the tips tests. TipsAlign 2 puts the pane below the main pane, so the 30 %
// of TipsWidth are taken from the height.
void TipsOnTheMenu(QJsonObject& home) {
    home[QStringLiteral("Tips")] = QStringLiteral("HELP");
    home[QStringLiteral("TipsAlign")] = 2;
    home[QStringLiteral("TipsWidth")] = 30;
}

}  // namespace

TEST_F(MainFrmPanesTest, TipsPageLoadsBesideTheMainPageAndEntersItsHistoryOnce) {
    Start(TipsOnTheMenu);
    ASSERT_FALSE(frm->FirstStep());
    // Opening the menu sends the tips pane to its page once and stores that page in the tips
    // history right away, before any completion arrives.
    ASSERT_EQ(window.tips.navigated.size(), 1);
    EXPECT_TRUE(window.tips.Url().toLocalFile().endsWith(QLatin1String("pages/help_it.htm")));
    qcliStack* top = StackTop(frm->Stack());
    EXPECT_GT(top->StackSizeTipsUrl(), 0);
    EXPECT_EQ(top->TipsUrlPos(), 1);

    // The main page completes first; the tips page then must not be recorded again.
    bool byProgram = true;
    ASSERT_FALSE(Complete(QStringLiteral("M"), Shown(), {}, byProgram));
    bool tipsByProgram = true;
    ASSERT_FALSE(frm->DocumentComplete(window.tips, QStringLiteral("T"),
                                       window.tips.Url().toLocalFile(), QStringList(),
                                       tipsByProgram));
    EXPECT_EQ(top->TipsUrlPos(), 1);
    EXPECT_EQ(top->UrlPos(), 1);
    // The tips history has its own mark, apart from the main pane's. It must survive the main
    // page's completion and be used up by the tips page's, or the same page would be recorded
    // twice.
    EXPECT_FALSE(frm->Stack().TipsUrlAlreadyStored);
}

TEST_F(MainFrmPanesTest, TipsBackGoesBackInsideTheTipsHistory) {
    Start(TipsOnTheMenu);
    ASSERT_FALSE(frm->FirstStep());
    const QString first = window.tips.Url().toLocalFile();
    // This completion only uses up the mark set by the opener. The next one, for tip2.htm, finds
    // no mark and is recorded as the second entry.
    ASSERT_FALSE(CompleteTips(first));
    ASSERT_FALSE(CompleteTips(QStringLiteral("/srv/tip2.htm")));
    qcliStack* top = StackTop(frm->Stack());
    EXPECT_EQ(top->TipsUrlPos(), 2);
    ASSERT_FALSE(frm->TipsBack());
    EXPECT_EQ(window.tips.Url().toLocalFile(), first);
    EXPECT_EQ(top->TipsUrlPos(), 1);
    // Going back stores the page it returns to and sets the mark again, so the completion that
    // follows will not add a further entry.
    EXPECT_TRUE(frm->Stack().TipsUrlAlreadyStored);

    // One page: nothing to go back to.
    const qsizetype shown = window.tips.navigated.size();
    ASSERT_FALSE(frm->TipsBack());
    // With a single entry the call succeeds and leaves the pane alone; the number of navigations
    // must not have grown.
    EXPECT_EQ(window.tips.navigated.size(), shown);
}

TEST_F(MainFrmPanesTest, TipVisibleHidesAndShowsThePaneWithANewLayout) {
    Start(TipsOnTheMenu);
    ASSERT_FALSE(frm->FirstStep());
    EXPECT_TRUE(window.applied.TipsPane.Visible);
    ASSERT_FALSE(frm->TipVisible(false));
    // The two flags run in opposite directions: TipsPaneFlag is true while the pane is closed,
    // whereas the TipsPane bit in FormFlags is set while it is shown.
    EXPECT_TRUE(frm->TipsPaneFlag);
    EXPECT_EQ(frm->FormFlags & TipsPane, 0);
    EXPECT_FALSE(window.applied.TipsPane.Visible);
    EXPECT_EQ(window.applied.MainPane.Geometry, QRect(0, 0, 800, 520));
    ASSERT_FALSE(frm->TipVisible(true));
    EXPECT_FALSE(frm->TipsPaneFlag);
    EXPECT_TRUE(window.applied.TipsPane.Visible);
    // 30 % of 520 below the main pane.
    EXPECT_EQ(window.applied.TipsPane.Geometry, QRect(0, 364, 800, 156));
    for (const auto& frame : frm->Stack().StackFrames)
        EXPECT_TRUE(frame->Resized);
}

TEST_F(MainFrmPanesTest, ReplayShowsTheFramesTipsPageAgain) {
    Start(TipsOnTheMenu);
    ASSERT_FALSE(frm->FirstStep());
    ASSERT_FALSE(CompleteTips(window.tips.Url().toLocalFile()));
    ASSERT_FALSE(CompleteTips(QStringLiteral("/srv/tip2.htm")));
    ASSERT_FALSE(frm->TipShow(true));
    // The frame's latest tips page comes back, not the one its menu defines. The position stays at
    // 2, so showing it again adds no entry.
    EXPECT_EQ(window.tips.Url().toLocalFile(), QStringLiteral("/srv/tip2.htm"));
    EXPECT_EQ(StackTop(frm->Stack())->TipsUrlPos(), 2);
}

// The query, menu and help views empty the main pane while they are set up, so the page of the
// view before cannot show or answer until the new page has loaded.
TEST_F(MainFrmPanesTest, PageViewsEmptyTheMainPaneWhileTheyAreSetUp) {
    Start();
    // An empty form is enough, as the set-up only needs a definition under that name; without one
    // ConfigureQuery would fail.
    ASSERT_FALSE(registry.CurrentDatabase()->QueryForms.Add(std::make_shared<KxRegSvr::QueryForm>(),
                                                            QStringLiteral("FIND")));
    ASSERT_FALSE(frm->FirstStep());
    const QUrl blank(QStringLiteral("about:blank"));
    // The set-ups are called directly and not through Configure, so the blank page is the one
    // navigation to be seen; the view's own page would only follow when the action is run.
    const std::vector<std::pair<const char*, std::function<bool()>>> setups{
        {"menu", [&] { return frm->ConfigureMenu(QStringLiteral("HOME")); }},
        {"help", [&] { return frm->ConfigureHelp(QStringLiteral("HELP")); }},
        {"query", [&] { return frm->ConfigureQuery(QStringLiteral("FIND")); }},
    };
    for (const auto& [name, setup] : setups) {
        SCOPED_TRACE(name);
        window.pane.navigated.clear();
        // Cleared on each pass, so that the true value checked below can only come from the set-up
        // itself.
        frm->HtmlWebByProgram = false;
        ASSERT_FALSE(setup()) << Utility::LastErrorText().toStdString();
        EXPECT_EQ(window.pane.navigated, QList<QUrl>{blank});
        // The blank page stays out of the view's page history.
        EXPECT_TRUE(frm->HtmlWebByProgram);
    }
    // A view that is not defined fails before it touches the pane.
    window.pane.navigated.clear();
    EXPECT_TRUE(frm->ConfigureHelp(QStringLiteral("NOWHERE")));
    EXPECT_TRUE(window.pane.navigated.isEmpty());
}

// The blank page of a view's set-up, and the cancelled load of the command link that opened the
// view, complete after the view has stored its own page: they take neither that page's place in
// the history nor its marks.
TEST_F(MainFrmPanesTest, TheSetUpsBlankPageLeavesTheHistoryToTheViewsPage) {
    Start();
    ASSERT_FALSE(frm->FirstStep());
    // Passes the frame's own flag where other tests use a local variable, so its state carries
    // over from one completion to the next.
    ASSERT_FALSE(Complete(QStringLiteral("M"), Shown(), {}, frm->HtmlWebByProgram));
    ActionRecord rec;
    rec.Action = ActionNo::Help;
    rec.ActionArg = QStringLiteral("HELP");
    bool stop = false;
    window.pane.navigated.clear();
    ASSERT_FALSE(frm->Configure(rec, false, 0, stop)) << Utility::LastErrorText().toStdString();
    // Configure navigates twice: first to the set-up's blank page, then to the help page, which is
    // already stored in the history by now.
    ASSERT_EQ(window.pane.navigated.size(), 2);
    EXPECT_EQ(window.pane.navigated[0], QUrl(QStringLiteral("about:blank")));
    const QString help = Shown();
    openers->replaced.clear();
    window.buttons.clear();
    // The command link that opened the view ends its cancelled load, then the blank page.
    ASSERT_FALSE(Complete(QStringLiteral("M"), QStringLiteral("dvq:qrove-raw:0f:66:4456"), {},
                          frm->HtmlWebByProgram));
    ASSERT_FALSE(
        Complete(QStringLiteral("M"), QStringLiteral("about:blank"), {}, frm->HtmlWebByProgram));
    // Neither late completion was for the page just stored, so no fill is asked for, no button is
    // switched and the load still counts as under way.
    EXPECT_TRUE(openers->replaced.isEmpty());
    EXPECT_TRUE(window.buttons.isEmpty()) << window.buttons.join(u' ').toStdString();
    EXPECT_TRUE(frm->HtmlWebByProgram);
    ASSERT_FALSE(Complete(QStringLiteral("M"), help, {}, frm->HtmlWebByProgram));
    // The help page's own completion finds the mark still in place and is not added again; a mark
    // used up by the blank page would have led to 2 here.
    EXPECT_EQ(StackTop(frm->Stack())->UrlPos(), 1);
    EXPECT_FALSE(frm->HtmlWebByProgram);
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:BACK:0")))
        << window.buttons.join(u' ').toStdString();
    // A page the reader opens inside the view is its second.
    ASSERT_FALSE(
        Complete(QStringLiteral("M"), QStringLiteral("/srv/info.htm"), {}, frm->HtmlWebByProgram));
    // By now the mark is gone, so an ordinary page is recorded.
    EXPECT_EQ(StackTop(frm->Stack())->UrlPos(), 2);
}

// A page view whose definition has no buttons still ends its set-up with the main toolbar in
// the layout, as a browse view without buttons does not.
TEST_F(MainFrmPanesTest, PageViewWithoutButtonsKeepsTheToolbarInTheLayout) {
    Start([](QJsonObject& home) { home[QStringLiteral("Buttons")] = QJsonArray{}; });
    // Rows and StemBox belong to other views and must be gone after the first step, although this
    // menu has no buttons to show.
    frm->FormFlags = Rows | StemBox;
    ASSERT_FALSE(frm->FirstStep()) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(frm->FormFlags, MainToolbar | MainPane);
    EXPECT_TRUE(window.applied.MainToolbar.Visible);
    ASSERT_FALSE(registry.CurrentDatabase()->QueryForms.Add(std::make_shared<KxRegSvr::QueryForm>(),
                                                            QStringLiteral("FIND")));
    ActionRecord record;
    // ConfigureRecord takes the whole action record, where the other set-ups take just the name.
    record.ActionArg = QStringLiteral("RECORDS");
    const std::vector<std::pair<const char*, std::function<bool()>>> setups{
        {"help", [&] { return frm->ConfigureHelp(QStringLiteral("HELP")); }},
        {"query", [&] { return frm->ConfigureQuery(QStringLiteral("FIND")); }},
        {"record", [&] { return frm->ConfigureRecord(record); }},
    };
    for (const auto& [name, setup] : setups) {
        SCOPED_TRACE(name);
        // Starts each pass from no flags, so that the toolbar bit cannot be left over from the
        // view before.
        frm->FormFlags = 0;
        ASSERT_FALSE(setup()) << Utility::LastErrorText().toStdString();
        EXPECT_EQ(frm->FormFlags, MainToolbar | MainPane);
    }
}
