/*
 * Drives a MainFrm through its command entry points (ExecuteCmd, ExecuteCmdTips, the toolbar
 * clicks, GoHome) and checks which opener each keyword reaches in which view. The openers are
 * replaced by a recorder, so a command shows up as a text line in one shared list; message boxes
 * and window closing write to the same list. The fixture logs on against a temporary home, then
 * each test builds a navigation stack and issues a command, since the top frame of that stack
 * decides which table answers. Bool results here mean failure when true, and the qint16 ones use
 * -1 for failure and 0 otherwise. The last tests cover the zoom levels of a page and its reload.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <utility>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// Records what the tables hand on as "Name:argument"; a name in `failing` fails.
class CommandOpeners final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;

    // Returns true for failure, as the overridden openers do. A null detail is logged as the bare
    // name, while an empty one that is not null still adds the colon, so "Name" and "Name:" are
    // different records.
    bool Note(const QString& name, const QString& detail = {}) {
        calls.append(detail.isNull() ? name : name + u':' + detail);
        // The hook runs after the call is logged and before its outcome is decided, so whatever a
        // nested command logs comes after the outer call.
        if (onCall)
            onCall(name);
        if (!failing.contains(name))
            return false;
        // A failing call also leaves error 20000 behind with "Fake." and the name as its source,
        // so callers that look at the error state find one, not just the true result.
        Err::Raise(20000, QStringLiteral("Fake.") + name, QStringLiteral("failed"));
        DvRtxExtra::ErrorRecord(QStringLiteral("Fake.") + name);
        return true;
    }
    // Turns Note's bool into the -1 or 0 of the table procedures. The detail is command, argument
    // and keyboard flag: FIND with no argument from the keyboard gives "ExecuteCmdRecord:FIND::1",
    // the double colon marking the empty argument.
    qint16 Table(const char* name, const QString& cmd, const QString& arg, bool keyboard) {
        return Note(QLatin1String(name),
                    QStringLiteral("%1:%2:%3")
                        .arg(cmd, arg, QString::number(static_cast<int>(keyboard))))
                   ? -1
                   : 0;
    }

    bool OpenMenu(ActionRecord& r, const QString&) override {
        return Note(QStringLiteral("OpenMenu"), r.ActionArg);
    }
    // Page and description share one record, split by a bar, so one comparison covers both the
    // help page chosen and the text that goes with it.
    bool OpenHelp(ActionRecord& r) override {
        return Note(QStringLiteral("OpenHelp"), r.ActionArg + u'|' + r.Desc);
    }
    // The "arg=" prefix keeps the detail from being null, so a call with an empty argument is
    // still visible as "OpenAdmin:arg=".
    bool OpenAdmin(ActionRecord& r) override {
        return Note(QStringLiteral("OpenAdmin"), QStringLiteral("arg=") + r.ActionArg);
    }
    bool QueryExecuteScript(bool saveOnly) override {
        return Note(QStringLiteral("QueryExecuteScript"), QString::number(saveOnly));
    }
    qint16 ExecuteCmdBrowse(const QString& c, const QString& a, bool k) override {
        return Table("ExecuteCmdBrowse", c, a, k);
    }
    qint16 ExecuteCmdRecord(const QString& c, const QString& a, bool k) override {
        return Table("ExecuteCmdRecord", c, a, k);
    }
    qint16 ExecuteCmdImage(const QString& c, const QString& a, bool k) override {
        return Table("ExecuteCmdImage", c, a, k);
    }
    qint16 ExecuteCmdImageList(const QString& c, const QString& a, bool k) override {
        return Table("ExecuteCmdImageList", c, a, k);
    }
    qint16 ExecuteCmdWebClient(const QString& c, const QString& a, bool k) override {
        return Table("ExecuteCmdWebClient", c, a, k);
    }
    bool ExportHtml(BrowserPane*) override { return Note(QStringLiteral("ExportHtml")); }
    bool HtmlSearch(bool fresh) override {
        return Note(QStringLiteral("HtmlSearch"), QString::number(fresh));
    }
    // The pane is told apart by address, not by content: it counts as "tips" only if it is the
    // very object stored in tipsPane.
    bool HtmlSearchIn(BrowserPane& pane, bool fresh) override {
        return Note(QStringLiteral("HtmlSearchIn"),
                    (&pane == tipsPane ? QStringLiteral("tips:") : QStringLiteral("other:")) +
                        QString::number(fresh));
    }
    // Not owned. While it is null every pane is logged as "other", so a test that expects "tips"
    // must set it before the command runs.
    const BrowserPane* tipsPane = nullptr;
    bool OtherDisp() override { return Note(QStringLiteral("OtherDisp")); }
    bool QueryResultScript() override { return Note(QStringLiteral("QueryResultScript")); }
    bool QueryRefresh() override { return Note(QStringLiteral("QueryRefresh")); }
    bool TipsBack() override { return Note(QStringLiteral("TipsBack")); }
    bool TipVisible(bool show) override {
        return Note(QStringLiteral("TipVisible"), QString::number(show));
    }
    bool HelpChmShow(const QString& page) override {
        return Note(QStringLiteral("HelpChmShow"), page);
    }

    // In call order, and never cleared by the class itself; tests clear it between cases.
    QStringList calls;
    // Plain opener names without the argument, such as "ExportHtml"; a name stays failing until
    // the list is replaced.
    QStringList failing;
    // Lets a test act in the middle of an opener call, for example to send a second click while
    // the first command is still running.
    std::function<void(const QString&)> onCall;
};

// Member order matters: the frame is built from globals and window, and the openers from the
// frame. Members are destroyed in reverse, so the openers go first, then the frame, then what the
// frame was built from.
class MainFrmCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The error state lives outside the fixture, so what an earlier test left there must go
        // before any check of the last error.
        Utility::ErrorClear();
        // The lambda edits the configuration used for the logon. It reads helpMode and
        // menuHelpPage, so both must have their values before this SetUp runs.
        ASSERT_FALSE(LogonWithHome(dir, registry, [this](QJsonObject& root, QJsonObject&) {
            // Qt's JSON values are copies: changing dbs or db does not touch root until both are
            // written back at the end of the lambda.
            QJsonArray dbs = root[QStringLiteral("Databases")].toArray();
            QJsonObject db = dbs[0].toObject();
            db[QStringLiteral("HelpMode")] = helpMode;
            // The first view, HOME, names MENUHELP as its help, but a page of that name exists
            // only when menuHelpPage is set. That difference decides whether there is a general
            // help.
            db[QStringLiteral("Menus")] = QJsonArray{
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("HOME")},
                            {QStringLiteral("HtmlFiles"), QStringLiteral("pages/home.htm")},
                            {QStringLiteral("Help"), QStringLiteral("MENUHELP")}}};
            // Each page names a different help, so the OpenHelp record shows whose help was looked
            // up: PAGEHELP for the view, TIPSHELP for the tips pane.
            db[QStringLiteral("Pages")] = QJsonArray{
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("HELP")},
                            {QStringLiteral("HtmlFiles"), QStringLiteral("pages/help_it.htm")},
                            {QStringLiteral("Help"), QStringLiteral("PAGEHELP")}},
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("TIPS")},
                            {QStringLiteral("HtmlFiles"), QStringLiteral("pages/help_it.htm")},
                            {QStringLiteral("Help"), QStringLiteral("TIPSHELP")}},
                // A page with no help of its own.
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("PLAIN")},
                            {QStringLiteral("HtmlFiles"), QStringLiteral("pages/help_it.htm")}}};
            if (menuHelpPage) {
                QJsonArray pages = db[QStringLiteral("Pages")].toArray();
                pages.append(QJsonObject{
                    {QStringLiteral("Name"), QStringLiteral("MENUHELP")},
                    {QStringLiteral("HtmlFiles"), QStringLiteral("pages/help_it.htm")}});
                db[QStringLiteral("Pages")] = pages;
            }
            // Written back from the inside out, the database into the array and then the array
            // into the root; leaving out either step would lose all the edits above.
            dbs[0] = db;
            root[QStringLiteral("Databases")] = dbs;
        })) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        // A box is answered with 1 at once and leaves only "Box" in the list, so its place among
        // the opener calls can be checked. This handler and CloseWin below use openers, so neither
        // may be called before openers exists.
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            openers->calls.append(QStringLiteral("Box"));
            (void)text;
            return 1;
        });
        globals.CloseWin = [this](qint32 mode, const KXRCONNECTION*) {
            openers->calls.append(QStringLiteral("CloseWin:%1").arg(mode));
        };
        // The openers take the frame in their constructor and the frame gets the openers
        // afterwards, so this order cannot be turned round.
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<CommandOpeners>(*frm);
        frm->SetOpeners(openers.get());
    }
    // The message box handler is held outside the fixture and captures it, so it must be removed
    // before the fixture goes away.
    void TearDown() override {
        Utility::SetMessageBoxHandler({});
        Utility::ErrorClear();
    }

    // The base frame, the first view (the menu HOME), then one frame per (action, argument).
    void Frames(std::initializer_list<std::pair<qint32, QString>> views) {
        // The stack is rebuilt from nothing, so a test can call this repeatedly. Afterwards the
        // level is 2 plus the number of views: Frames({}) gives 2, one view gives 3, three views
        // give 5.
        qlcModule::NavStack& stack = frm->Stack();
        ASSERT_FALSE(qlcModule::StackClear(stack));
        // A fatal failure in a helper only leaves that helper, so it is checked here; otherwise
        // the loop would push views onto an incomplete stack.
        ASSERT_NO_FATAL_FAILURE(HomeFramesPush(stack));
        for (const auto& [action, arg] : views) {
            // The push comes first because StackTopSet fills whichever frame is on top; without it
            // each view would overwrite the one before.
            ASSERT_FALSE(qlcModule::StackPush(stack));
            ActionRecord rec;
            rec.Action = action;
            rec.ActionArg = arg;
            ASSERT_FALSE(qlcModule::StackTopSet(stack, rec));
        }
    }
    // What happened besides the openers' calls: a copy, a zoom step.
    QStringList Effects() {
        // Copy, zoom and refresh are added after the opener calls in a fixed order, so the list
        // does not tell when they happened relative to those calls. Only the main pane is looked
        // at, not the tips pane.
        QStringList all = openers->calls;
        if (window.pane.copies > 0)
            all.append(QStringLiteral("Copy"));
        qint32 level = 0, low = 0, high = 0;
        // Level 2 counts as unchanged, which holds only if the pane was at 2 before the command. A
        // pane that cannot give its zoom range adds nothing.
        if (!window.pane.ZoomRange(level, low, high) && level != 2)
            all.append(QStringLiteral("Zoom:%1").arg(level));
        if (window.pane.refreshes > 0)
            all.append(QStringLiteral("Refresh:%1").arg(window.pane.refreshes));
        return all;
    }

    qint32 helpMode = 0;
    bool menuHelpPage = false;
    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<CommandOpeners> openers;
};

// One command in one view: action and arg make the top frame, cmd is the keyword sent, and
// expected is compared with the whole of Effects, so an additional call fails the case too.
struct KeywordCase {
    qint32 action;
    const char* arg;
    const char* cmd;
    QStringList expected;
    qint16 result;
};

// The page comes before the bar and the description after it; the two quotes at the end have
// nothing between them.
const QString kMenuHelp =
    QStringLiteral("OpenHelp:MENUHELP|Richiesta aiuto da '") + QStringLiteral("'");
const QString kPageHelp =
    QStringLiteral("OpenHelp:PAGEHELP|Richiesta aiuto da '") + QStringLiteral("'");
// The record left by going back to the first step, whichever command led there.
const QString kReplayHome = QStringLiteral("OpenMenu:HOME");
const QString kTipsHelp =
    QStringLiteral("OpenHelp:TIPSHELP|Richiesta aiuto da '") + QStringLiteral("'");

}  // namespace

// Keywords are matched exactly: "back" and " BACK" do nothing. A keyword that a view's table
// lacks, or a view with no table, is no failure either: the result is 0 and no error is left.
TEST_F(MainFrmCommandsTest, EveryKeywordOfThePageTablesReachesItsProcedure) {
    const QStringList none;
    // Take the row 1, HOME, FONT: the pane starts at level 2, the command steps it to 3 and
    // reloads the page once, so Effects gives "Zoom:3" and "Refresh:1" with no opener call.
    const KeywordCase cases[] = {
        // Menu view.
        {1, "HOME", "BACK", {kReplayHome}, 0},  // no older page: the first step
        {1, "HOME", "CLOSE", {kReplayHome}, 0},
        {1, "HOME", "CLOSEALL", {kReplayHome}, 0},
        {1, "HOME", "COPY", {QStringLiteral("Copy")}, 0},
        {1, "HOME", "EXPORT", {QStringLiteral("ExportHtml")}, 0},
        {1, "HOME", "FIND", {QStringLiteral("HtmlSearch:1")}, 0},
        {1, "HOME", "FINDNEXT", {QStringLiteral("HtmlSearch:0")}, 0},
        {1, "HOME", "FONT", {QStringLiteral("Zoom:3"), QStringLiteral("Refresh:1")}, 0},
        {1, "HOME", "HELP", {kMenuHelp}, 0},
        {1, "HOME", "INFO", none, 0},
        {1, "HOME", "MAIL", none, 0},
        {1, "HOME", "OTHER", {QStringLiteral("OtherDisp")}, 0},
        {1, "HOME", "POPUP", none, 0},
        {1, "HOME", "QUIT", {QStringLiteral("CloseWin:1")}, 0},
        {1, "HOME", "PASSWORD", none, 0},
        {1, "HOME", "QUERY", none, 0},
        {1, "HOME", "back", none, 0},
        {1, "HOME", " BACK", none, 0},
        {48, "HOME", "FIND", {QStringLiteral("HtmlSearch:1")}, 0},
        // Help view.
        {3, "HELP", "BACK", none, 0},  // one page: nothing to go back to
        {3, "HELP", "CLOSE", {kReplayHome}, 0},
        {3, "HELP", "CLOSEALL", {kReplayHome}, 0},
        {3, "HELP", "COPY", {QStringLiteral("Copy")}, 0},
        {3, "HELP", "EXPORT", {QStringLiteral("ExportHtml")}, 0},
        {3, "HELP", "FIND", {QStringLiteral("HtmlSearch:1")}, 0},
        {3, "HELP", "FINDNEXT", {QStringLiteral("HtmlSearch:0")}, 0},
        {3, "HELP", "FONT", {QStringLiteral("Zoom:3"), QStringLiteral("Refresh:1")}, 0},
        {3, "HELP", "HELP", {kPageHelp}, 0},
        {3, "HELP", "INFO", none, 0},
        {3, "HELP", "MAIL", none, 0},
        {3, "HELP", "OTHER", {QStringLiteral("OtherDisp")}, 0},
        {3, "HELP", "POPUP", none, 0},
        {3, "HELP", "QUIT", {QStringLiteral("CloseWin:1")}, 0},
        {3, "HELP", "PASSWORD", none, 0},
        // Query view.
        {5, "Q", "BACK", none, 0},
        {5, "Q", "CLOSE", {kReplayHome}, 0},
        {5, "Q", "CLOSEALL", {kReplayHome}, 0},
        {5, "Q", "COPY", {QStringLiteral("Copy")}, 0},
        {5, "Q", "EXPORT", {QStringLiteral("ExportHtml")}, 0},
        {5, "Q", "FIND", {QStringLiteral("HtmlSearch:1")}, 0},
        {5, "Q", "FINDNEXT", {QStringLiteral("HtmlSearch:0")}, 0},
        {5, "Q", "FONT", {QStringLiteral("Zoom:3"), QStringLiteral("Refresh:1")}, 0},
        {5, "Q", "HISTORY", none, 0},
        {5, "Q", "INFO", none, 0},
        {5, "Q", "OPEN", {QStringLiteral("QueryResultScript")}, 0},
        {5, "Q", "OTHER", {QStringLiteral("OtherDisp")}, 0},
        {5, "Q", "POPUP", none, 0},
        {5, "Q", "QUERY", {QStringLiteral("QueryExecuteScript:0")}, 0},
        {5, "Q", "QUIT", {QStringLiteral("CloseWin:1")}, 0},
        {5, "Q", "UNDO", {QStringLiteral("QueryRefresh")}, 0},
        {5, "Q", "MAIL", none, 0},
        // Views whose tables live elsewhere get the command as it came.
        {2, "TITLES", "FIND", {QStringLiteral("ExecuteCmdBrowse:FIND::0")}, 0},
        {8, "TITLES", "OPEN", {QStringLiteral("ExecuteCmdBrowse:OPEN::0")}, 0},
        {4, "RECORDS", "FIND", {QStringLiteral("ExecuteCmdRecord:FIND::0")}, 0},
        {37, "I", "FONT", {QStringLiteral("ExecuteCmdImage:FONT::0")}, 0},
        {49, "I", "FONT", {QStringLiteral("ExecuteCmdImage:FONT::0")}, 0},
        {50, "I", "FONT", {QStringLiteral("ExecuteCmdImage:FONT::0")}, 0},
        {44, "I", "FONT", {QStringLiteral("ExecuteCmdImageList:FONT::0")}, 0},
        {26, "W", "BACK", {QStringLiteral("ExecuteCmdWebClient:BACK::0")}, 0},
        // A view without a table.
        {16, "X", "CLOSE", none, 0},
    };
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.action).arg(QLatin1String(c.cmd)).toStdString());
        // All cases share one frame and one window, so every trace that Effects reads is reset
        // first.
        openers->calls.clear();
        window.pane.copies = 0;
        window.pane.refreshes = 0;
        // Without this the first FONT case would leave level 3, and every later case would report
        // "Zoom:3".
        ASSERT_FALSE(window.pane.SetZoomLevel(2));
        // 10 points is the size that belongs to level 2, so the frame and the pane start in step.
        frm->PageFontSize = 10;
        Frames({{c.action, QLatin1String(c.arg)}});
        EXPECT_EQ(frm->ExecuteCmd(QLatin1String(c.cmd), {}, false), c.result);
        EXPECT_EQ(Effects(), c.expected);
        // Also catches a command that returns 0 but leaves an error behind.
        EXPECT_EQ(Utility::LastErrorNumber(), 0) << Utility::LastErrorText().toStdString();
    }
}

TEST_F(MainFrmCommandsTest, TheTipsTableByItsButtonKeys) {
    const QStringList none;
    const std::pair<const char*, QStringList> cases[] = {
        {"BACK", {QStringLiteral("TipsBack")}},
        {"CLOSE", {QStringLiteral("TipVisible:0")}},
        {"QUIT", {QStringLiteral("TipVisible:0")}},  // the session goes on
        {"EXPORT", {QStringLiteral("ExportHtml")}},
        // The tips pane's own page is searched.
        {"FIND", {QStringLiteral("HtmlSearchIn:tips:1")}},
        {"FINDNEXT", {QStringLiteral("HtmlSearchIn:tips:0")}},
        {"HELP", {kTipsHelp}},  // the help of the tips page shown
        {"INFO", none},
        {"FONT", none},
        {"CLOSEALL", none},
        {"POPUP", none},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key);
        openers->calls.clear();
        // Makes the recorder log a search in this pane as "tips"; a search of the main pane would
        // come out as "other".
        openers->tipsPane = window.TipsWeb();
        Frames({{ActionNo::Help, QStringLiteral("HELP")}});
        // Set after Frames, which replaces the frame. The view beside the tips is HELP, whose own
        // help is PAGEHELP, so a result of TIPSHELP proves that the tips page was used.
        qlcModule::StackTop(frm->Stack())->TipsName = QStringLiteral("TIPS");
        // The tips toolbar passes the bare keyword, unlike the main toolbar, whose tag has a
        // number and an equals sign around it.
        frm->tlbrTips_ButtonClick(QLatin1String(key));
        EXPECT_EQ(Effects(), expected);
    }
    // COPY copies the tips pane's selection, not the main pane's.
    window.pane.copies = 0;
    window.tips.copies = 0;
    frm->tlbrTips_ButtonClick(QStringLiteral("COPY"));
    EXPECT_EQ(window.tips.copies, 1);
    EXPECT_EQ(window.pane.copies, 0);
}

// Some commands return their opener's failure and others drop it: with all four openers failing,
// EXPORT and OTHER give -1, while FIND in a menu view gives 0.
TEST_F(MainFrmCommandsTest, UsedResultsFailAndIgnoredOnesDoNot) {
    openers->failing = QStringList{QStringLiteral("ExportHtml"), QStringLiteral("HtmlSearch"),
                                   QStringLiteral("OtherDisp"), QStringLiteral("ExecuteCmdRecord")};
    Frames({{ActionNo::Menu, QStringLiteral("HOME")}});
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("EXPORT"), {}, false), -1);
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("OTHER"), {}, false), -1);
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("FIND"), {}, false), 0);
    EXPECT_EQ(frm->ExecuteCmdTips(QStringLiteral("EXPORT"), {}, false), -1);
    // In a record view the same FIND goes to that view's own table procedure, whose -1 comes back
    // unchanged. The keyboard flag is passed on too, seen as the final 1.
    Frames({{ActionNo::Record, QStringLiteral("RECORDS")}});
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("FIND"), {}, true), -1);
    EXPECT_EQ(openers->calls.back(), QStringLiteral("ExecuteCmdRecord:FIND::1"));
}

// With no frame there is no view to choose a table by, which is an error raised by ExecuteCmd
// itself. A lone base frame is a valid state with nothing to do.
TEST_F(MainFrmCommandsTest, AnEmptyStackFailsAndOnlyTheBaseFrameDoesNothing) {
    ASSERT_FALSE(qlcModule::StackClear(frm->Stack()));
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("BACK"), {}, false), -1);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.ExecuteCmd"));
    Utility::ErrorClear();
    ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("BACK"), {}, false), 0);
    EXPECT_TRUE(openers->calls.isEmpty());
}

TEST_F(MainFrmCommandsTest, GoHomeReplaysTheFirstViewOnlyWhenDeeper) {
    // Level 2 is already the first view, so GoHome has nothing to drop and must not replay it.
    Frames({});
    EXPECT_EQ(frm->GoHome(), 0);
    EXPECT_TRUE(openers->calls.isEmpty());
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 2);

    // Three views on top of the two home frames make level 5; CLOSEALL takes the stack down to 2
    // in one go and replays HOME once, not once for each dropped frame.
    Frames({{ActionNo::Help, QStringLiteral("HELP")},
            {ActionNo::Query, QStringLiteral("Q")},
            {ActionNo::Help, QStringLiteral("HELP")}});
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("CLOSEALL"), {}, false), 0);
    EXPECT_EQ(openers->calls, QStringList{kReplayHome});
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 2) << "the replay pushed no frame";
}

TEST_F(MainFrmCommandsTest, QueryCloseDeletesTheFramesQueryFileFirst) {
    Frames({{ActionNo::Query, QStringLiteral("Q")}});
    QFile file(dir.filePath(QStringLiteral("query.tmp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Closed before the command, because an open file cannot be deleted on every platform. The
    // name stays available from the object after the file is gone.
    file.close();
    qlcModule::StackTop(frm->Stack())->QueryBackFile = file.fileName();
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("CLOSE"), {}, false), 0);
    EXPECT_FALSE(QFile::exists(file.fileName()));
    EXPECT_EQ(openers->calls, QStringList{kReplayHome});
}

TEST_F(MainFrmCommandsTest, MainToolbarClicksParseTheTagAndDropAClickWhileBusy) {
    Frames({{ActionNo::Menu, QStringLiteral("HOME")}});
    // The second click arrives while OtherDisp is still running, so the frame is busy with the
    // first. Had it been accepted, "ExportHtml" would follow "OtherDisp" in the list.
    openers->onCall = [this](const QString& name) {
        if (name == u"OtherDisp")
            frm->tlbrMain_ButtonClick(QStringLiteral("0,EXPORT="));
    };
    // Only the keyword between the comma and the equals sign counts: "1,OTHER=ignored" runs OTHER.
    frm->tlbrMain_ButtonClick(QStringLiteral("1,OTHER=ignored"));
    EXPECT_EQ(openers->calls, QStringList{QStringLiteral("OtherDisp")});
    // The same click works once the first has ended, so being busy does not outlast the command.
    frm->tlbrMain_ButtonClick(QStringLiteral("0,EXPORT="));
    EXPECT_EQ(openers->calls.back(), QStringLiteral("ExportHtml"));

    // A failure shows the error and goes back to the first step.
    openers->calls.clear();
    openers->failing = QStringList{QStringLiteral("ExportHtml")};
    frm->tlbrMain_ButtonClick(QStringLiteral("0,EXPORT="));
    // The order is part of the check: the failed export, then the box, and only then the return to
    // HOME.
    EXPECT_EQ(openers->calls,
              (QStringList{QStringLiteral("ExportHtml"), QStringLiteral("Box"), kReplayHome}));
}

// The shift state must be exactly 3, the bits 1 and 2 together. Either bit alone is not enough,
// and 7, which adds the bit 4, is refused as well.
TEST_F(MainFrmCommandsTest, CtrlShiftOnTheMainToolbarOpensTheAdministration) {
    frm->tlbrMain_MouseDown(3);
    EXPECT_EQ(openers->calls, QStringList{QStringLiteral("OpenAdmin:arg=")});
    openers->calls.clear();
    for (qint32 shift : {0, 1, 2, 7})
        frm->tlbrMain_MouseDown(shift);
    EXPECT_TRUE(openers->calls.isEmpty());
}

TEST_F(MainFrmCommandsTest, ViewPopupRunsTheChosenEntryThroughItsTable) {
    Frames({{ActionNo::Help, QStringLiteral("HELP")}});
    // No menu built: nothing shown.
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("POPUP"), {}, false), 0);
    EXPECT_EQ(window.popups, 0);

    // From here on the window answers each popup with popupChoice, a tag of the same form as on
    // the main toolbar. An empty choice runs nothing and returns 0.
    frm->PopupBuilt = true;
    const std::pair<const char*, QStringList> cases[] = {
        {"0,FIND=", {QStringLiteral("HtmlSearch:1")}},
        {"0,CLOSEWIN=", {}},
        {"", {}},
        {"0,EXPORT=x", {QStringLiteral("ExportHtml")}},
    };
    for (const auto& [choice, expected] : cases) {
        SCOPED_TRACE(choice);
        openers->calls.clear();
        window.popupChoice = QLatin1String(choice);
        EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("POPUP"), {}, false), 0);
        EXPECT_EQ(openers->calls, expected);
    }
    // popupChoice still holds the last case, "0,EXPORT=x", so the failing export comes back
    // through POPUP as -1.
    openers->failing = QStringList{QStringLiteral("ExportHtml")};
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("POPUP"), {}, false), -1);
}

TEST_F(MainFrmCommandsTest, HelpWithTheHelpFileOrAHiddenTipsPane) {
    Frames({{ActionNo::Menu, QStringLiteral("HOME")}});
    qcliStack* top = qlcModule::StackTop(frm->Stack());
    // With these two fields and TipsPaneFlag set, HELP in the menu view brings up the tips pane
    // instead of opening MENUHELP.
    top->TipsButtons = 2;
    top->TipsName = QStringLiteral("TIPS");
    frm->TipsPaneFlag = true;
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("HELP"), {}, false), 0);
    EXPECT_EQ(openers->calls, QStringList{QStringLiteral("TipVisible:1")});
    // The tips pane's own HELP always opens a help view: the help of the tips page shown,
    // whatever view the tips are beside.
    for (const auto& [action, arg] : {std::pair{ActionNo::Help, QStringLiteral("HELP")},
                                      std::pair{ActionNo::Menu, QStringLiteral("HOME")}}) {
        openers->calls.clear();
        Frames({{action, arg}});
        // Frames has rebuilt the stack, so the top frame must be fetched again and its tips fields
        // set anew.
        top = qlcModule::StackTop(frm->Stack());
        top->TipsButtons = 2;
        top->TipsName = QStringLiteral("TIPS");
        EXPECT_EQ(frm->ExecuteCmdTips(QStringLiteral("HELP"), {}, false), 0)
            << Utility::LastErrorText().toStdString();
        EXPECT_EQ(openers->calls, QStringList{kTipsHelp});
    }
}

TEST_F(MainFrmCommandsTest, MenuHelpShowsTheHourglassOnTheWayAndPutsItBack) {
    QList<qint32> pointers;
    qint32 current = 0;
    // Hands back the previous pointer, as the caller needs it to restore the old state: the first
    // call sets 11 and returns 0, the second sets 0 again, hence the list 11, 0.
    globals.ScreenPointer = [&](qint32 pointer) {
        pointers.append(pointer);
        return std::exchange(current, pointer);
    };
    Frames({{ActionNo::Menu, QStringLiteral("HOME")}});
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("HELP"), {}, false), 0);
    EXPECT_EQ(pointers, (QList<qint32>{11, 0}));
    pointers.clear();
    // From a help view the command must leave the pointer alone altogether, not just restore it.
    Frames({{ActionNo::Help, QStringLiteral("HELP")}});
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("HELP"), {}, false), 0);
    EXPECT_TRUE(pointers.isEmpty());
}

// A view whose definition names no help page: without a general help (the first page's help
// has no page to show) the reader is told so and stays where they were.
TEST_F(MainFrmCommandsTest, HelpOfAViewWithoutItsOwnSaysThereIsNoneAndStays) {
    QStringList boxes;
    // Collects the text of the dialog in boxes, so the wording shown to the reader can be
    // compared.
    globals.NewMessageDialog = [&boxes] { return std::make_unique<NotingDialog>(boxes); };
    Frames({{ActionNo::Help, QStringLiteral("PLAIN")}});
    // Taken before the command, so the later comparison shows that no frame was pushed or dropped.
    const qint32 level = qlcModule::StackLevel(frm->Stack());
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("HELP"), {}, false), 0);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Per questa pagina non c'è un aiuto.")});
    EXPECT_TRUE(openers->calls.isEmpty()) << openers->calls.join(u' ').toStdString();
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level);
    EXPECT_EQ(Utility::LastErrorNumber(), 0) << Utility::LastErrorText().toStdString();
}

class MainFrmGeneralHelpTest : public MainFrmCommandsTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which writes the configuration and logs on; set later,
        // it would have no effect.
        menuHelpPage = true;
        MainFrmCommandsTest::SetUp();
    }
};

// With a general help, a view without a help page of its own opens it; on that help page
// itself, HELP leaves the reader where they are.
TEST_F(MainFrmGeneralHelpTest, HelpOfAViewWithoutItsOwnOpensTheFirstPagesHelp) {
    // PLAIN names no help, so the search falls back to the help of the first view, HOME, which is
    // MENUHELP and now has a page.
    Frames({{ActionNo::Help, QStringLiteral("PLAIN")}});
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("HELP"), {}, false), 0)
        << Utility::LastErrorText().toStdString();
    EXPECT_EQ(openers->calls, QStringList{QStringLiteral("OpenHelp:MENUHELP|Richiesta aiuto da '") +
                                          QStringLiteral("'")});
    openers->calls.clear();
    // Here the fallback would be the page already on top, and opening it would only stack the same
    // page twice.
    Frames({{ActionNo::Help, QStringLiteral("MENUHELP")}});
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("HELP"), {}, false), 0);
    EXPECT_TRUE(openers->calls.isEmpty()) << openers->calls.join(u' ').toStdString();
}

class MainFrmHelpFileTest : public MainFrmCommandsTest {
protected:
    void SetUp() override {
        // Read while the base SetUp writes the configuration, so it has to be set first.
        helpMode = 1;
        MainFrmCommandsTest::SetUp();
    }
};

// In this mode the help file takes precedence even with the tips pane flag set. Its failure is
// dropped, so HELP returns 0, and the level stays at 3 because no help view is pushed.
TEST_F(MainFrmHelpFileTest, HelpModeOneOpensTheHelpFileOnly) {
    Frames({{ActionNo::Menu, QStringLiteral("HOME")}});
    frm->TipsPaneFlag = true;
    openers->failing = QStringList{QStringLiteral("HelpChmShow")};
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("HELP"), {}, false), 0);
    EXPECT_EQ(openers->calls, QStringList{QStringLiteral("HelpChmShow:MENUHELP")});
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 3);
}

TEST(PageZoomTest, LevelsAndPointSizes) {
    // Levels 0 to 4 have a size each; a level outside them, such as -1 or 5, gets the smallest
    // size, 8.
    const std::pair<qint32, float> table[] = {{0, 8},  {1, 9}, {2, 10}, {3, 12},
                                              {4, 14}, {5, 8}, {-1, 8}};
    for (const auto& [level, size] : table)
        EXPECT_EQ(HtmlZoom::HtmlRangeToFontSize(level), size) << level;
    // The way back picks the largest table size that is not above the given one: 11 gives level 2
    // and 13.9 gives 3. Below 8 the result is 0, above 14 it is 4.
    const std::pair<float, qint32> back[] = {{7.9f, 0}, {8, 0},  {9, 1},     {9.9f, 1}, {10, 2},
                                             {11, 2},   {12, 3}, {13.9f, 3}, {14, 4},   {40, 4}};
    for (const auto& [size, level] : back)
        EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(size), level) << size;
}

// Size and level go in as a request and come out as what was applied. A step starts from the
// pane's present level and ignores the size; otherwise a level of -1 means that the size decides.
TEST_F(MainFrmCommandsTest, FontChangeStepsSetsAndSnaps) {
    struct Case {
        qint32 start;
        bool step;
        float size;
        qint32 level;
        qint32 wantLevel;
        float wantSize;
    };
    // In the row 0, false, 11, -1 the size 11 falls to level 2, and the size handed back is that
    // level's 10. In the last row level 7 is cut to 4, so its 14 replaces the requested 10.
    const Case cases[] = {
        {4, true, 14, -1, 0, 8},    // after the largest the smallest
        {2, true, 10, -1, 3, 12},   //
        {0, false, 10, -1, 2, 10},  // set-up by size
        {0, false, 11, -1, 2, 10},  // sizes snap to the table
        {0, false, 10, 7, 4, 14},   // a level beyond the range is kept inside it
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(window.pane.SetZoomLevel(c.start));
        float size = c.size;
        qint32 level = c.level;
        EXPECT_EQ(frm->FontChange(window.pane, c.step, size, level), 0);
        EXPECT_EQ(level, c.wantLevel);
        EXPECT_EQ(size, c.wantSize);
        qint32 now = 0;
        float nowSize = 0;
        // Reads the pane again, so the new level is shown to be in the pane and not only in the
        // returned values. This method takes level before size, the reverse of FontChange.
        EXPECT_EQ(frm->GetHTMLFont(window.pane, now, nowSize), 0);
        EXPECT_EQ(now, c.wantLevel);
        EXPECT_EQ(nowSize, c.wantSize);
    }
    EXPECT_EQ(Utility::LastErrorNumber(), 0);

    // A pane without a document: nothing changes, the error is recorded, still 0.
    window.pane.noDocument = true;
    float size = 12;
    qint32 level = -1;
    EXPECT_EQ(frm->FontChange(window.pane, true, size, level), 0);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(level, -1);
    // The source names the inner routine where the error arose, while the trail also lists the
    // frame method it passed through.
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("KXCliMod.HtmlFontCurrent"));
    EXPECT_TRUE(Utility::LastErrorTrail().contains(QStringLiteral("MainFrm.FontChange")));
    // GetHTMLFont fails with the same source, so without clearing, the next check would pass on
    // the old error.
    Utility::ErrorClear();
    EXPECT_EQ(frm->GetHTMLFont(window.pane, level, size), 0);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("KXCliMod.HtmlFontCurrent"));
    EXPECT_TRUE(Utility::LastErrorTrail().contains(QStringLiteral("MainFrm.GetHTMLFont")));
}

TEST_F(MainFrmCommandsTest, RefreshHtmlKeepsTheReloadedPageOutOfTheHistory) {
    Frames({{ActionNo::Menu, QStringLiteral("HOME")}});
    // Both flags start cleared, so the checks show that a reload sets the flag of its own pane and
    // leaves the other alone.
    frm->Stack().UrlAlreadyStored = false;
    frm->Stack().TipsUrlAlreadyStored = false;
    EXPECT_FALSE(frm->RefreshHtml(window.pane));
    EXPECT_EQ(window.pane.refreshes, 1);
    EXPECT_TRUE(frm->Stack().UrlAlreadyStored);
    EXPECT_FALSE(frm->Stack().TipsUrlAlreadyStored);

    // The first reload left this flag set, so it is cleared again to see whether reloading the
    // tips pane touches it.
    frm->Stack().UrlAlreadyStored = false;
    EXPECT_FALSE(frm->RefreshHtml(window.tips));
    EXPECT_TRUE(frm->Stack().TipsUrlAlreadyStored);
    EXPECT_FALSE(frm->Stack().UrlAlreadyStored);
    EXPECT_EQ(Utility::LastErrorNumber(), 0);

    // A pane that cannot reload: recorded, and the next page is not skipped.
    window.pane.refreshFails = true;
    EXPECT_TRUE(frm->RefreshHtml(window.pane));
    // A flag left set after a failed reload would keep the next page, a genuinely new one, out of
    // the history.
    EXPECT_FALSE(frm->Stack().UrlAlreadyStored);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("KXCliMod.HtmlRefresh"));
    EXPECT_TRUE(Utility::LastErrorTrail().contains(QStringLiteral("MainFrm.RefreshHtml")));
    Utility::ErrorClear();
}
