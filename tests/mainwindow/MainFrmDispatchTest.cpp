/*
 * Feeds the frame's dispatcher with links clicked in a fake pane and with action records given
 * straight to Configure, and checks what reaches the openers. The fake openers write their calls
 * into a list of strings, the fake dialogs and the message box handler write down what they show,
 * and the close callback its mode. SetUp logs on, attaches the openers, runs the first step and
 * empties the call list, so a test sees just its own calls. A true result means failure from
 * Configure and the bool openers, but a cancelled navigation from Click. The last tests write
 * activity records to a temporary folder and read them back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "session/SessionFixture.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// Records every call as "Name:argument:flags"; each fails when its name is in `failing`. The
// profile's first menu ("HOME") opens for real, so the first step works as in the program.
class FakeOpeners final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;

    // The entry is added before the failure is decided, so a failing call still appears in the
    // list. MENU=A with flag 1 gives "OpenMenu:A:1".
    bool Call(const QString& name, const ActionRecord& rec) {
        calls.append(
            QStringLiteral("%1:%2:%3").arg(name, rec.ActionArg, QString::number(rec.Flags)));
        return Result(name);
    }
    // True means failure. A listed name also raises and records an error with the source "Fake."
    // plus that name, so the frame finds a pending error to show when it takes the critical path.
    bool Result(const QString& name) {
        if (!failing.contains(name))
            return false;
        Err::Raise(20000, QStringLiteral("Fake.") + name, QStringLiteral("failed"));
        DvRtxExtra::ErrorRecord(QStringLiteral("Fake.") + name);
        return true;
    }

    bool OpenMenu(ActionRecord& r, const QString& page) override {
        // HOME goes to the base class without an entry and without a look at `failing`. This lets
        // the first step succeed again during recovery while "OpenMenu" is still set to fail.
        if (r.ActionArg == QLatin1String("HOME"))
            return MainFrmOpeners::OpenMenu(r, page);
        // The hook runs before this call's own entry is added, so the calls it makes itself come
        // first in the list.
        if (onMenu)
            onMenu();
        return Call(QStringLiteral("OpenMenu"), r);
    }
    bool OpenBrowse(ActionRecord& r, qint32) override {
        return Call(QStringLiteral("OpenBrowse"), r);
    }
    bool OpenHelp(ActionRecord& r) override { return Call(QStringLiteral("OpenHelp"), r); }
    qint32 OpenRecord(ActionRecord& r) override {
        // This opener reports by number: nonzero, here 5, is the failure and 0 the success, the
        // reverse of what an id as a result would suggest.
        return Call(QStringLiteral("OpenRecord"), r) ? 5 : 0;
    }
    bool OpenQuery(ActionRecord& r, const QString&) override {
        return Call(QStringLiteral("OpenQuery"), r);
    }
    bool OpenAdmin(ActionRecord& r) override { return Call(QStringLiteral("OpenAdmin"), r); }
    bool OpenImage(ActionRecord& r) override { return Call(QStringLiteral("OpenImage"), r); }
    bool QueryExecuteScript(bool saveOnly) override {
        // The flag is written as a number, so a call that only saves reads "QueryExecuteScript:1".
        calls.append(QStringLiteral("QueryExecuteScript:%1").arg(saveOnly));
        return Result(QStringLiteral("QueryExecuteScript"));
    }
    bool ExecuteCmd(const QString& cmd, const QString& arg, bool keyboard) override {
        calls.append(QStringLiteral("ExecuteCmd:%1:%2:%3")
                         .arg(cmd, arg, QString::number(static_cast<int>(keyboard))));
        return Result(QStringLiteral("ExecuteCmd"));
    }
    bool Back(qint32 steps) override {
        calls.append(QStringLiteral("Back:%1").arg(steps));
        return Result(QStringLiteral("Back"));
    }
    bool NavigateExecute(const QString& ref) override {
        calls.append(QStringLiteral("NavigateExecute:") + ref);
        return Result(QStringLiteral("NavigateExecute"));
    }
    qint32 LoanServerAdd() override {
        calls.append(QStringLiteral("LoanServerAdd"));
        return Result(QStringLiteral("LoanServerAdd")) ? -1 : 0;
    }
    void RowPicFocus() override { calls.append(QStringLiteral("RowPicFocus")); }
    bool QueryExecute(ActionRecord& r, qint32 mode) override {
        // The mode becomes part of the name, so mode 0 with the argument a%26b reads
        // "QueryExecute:0:a%26b:0". To make it fail, `failing` must hold the name with its mode,
        // "QueryExecute:0".
        return Call(QStringLiteral("QueryExecute:%1").arg(mode), r);
    }
    bool QueryResult(ActionRecord& r) override { return Call(QStringLiteral("QueryResult"), r); }
    bool BrowseSetOps() override {
        calls.append(QStringLiteral("BrowseSetOps"));
        return Result(QStringLiteral("BrowseSetOps"));
    }
    bool BrowseFind(const QString& key, qint32 mode, const QString& text) override {
        calls.append(QStringLiteral("BrowseFind:%1:%2:%3").arg(key).arg(mode).arg(text));
        return Result(QStringLiteral("BrowseFind"));
    }
    bool BrowseNavigate(qint32 move, qint32 flags, const QString& text) override {
        calls.append(QStringLiteral("BrowseNavigate:%1:%2:%3").arg(move).arg(flags).arg(text));
        return Result(QStringLiteral("BrowseNavigate"));
    }

    QStringList calls;
    QStringList failing;
    // Empty unless a test sets it, hence the check in OpenMenu: calling an empty std::function
    // throws.
    std::function<void()> onMenu;
};

// A box that answers as scripted and remembers its message.
class FakeDialog final : public MessageDialog {
public:
    // The list is held by reference because each dialog is a separate object while the messages
    // have to stay in the fixture; the list must outlive the dialog.
    FakeDialog(QStringList& shown, qint32 answer, QString typed)
        : shown_(shown), answer_(answer), typed_(std::move(typed)) {}

protected:
    // The prefix tells a prompt from a plain box. A prompt gets its text whatever the answer is,
    // so a test can type the right password and still cancel with 2.
    qint32 Exec(Kind kind) override {
        shown_.append((kind == Kind::Input ? QStringLiteral("input:") : QStringLiteral("box:")) +
                      Message);
        if (kind == Kind::Input)
            Text = typed_;
        return answer_;
    }

private:
    QStringList& shown_;
    qint32 answer_;
    QString typed_;
};

class MainFrmDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The error state lives outside the fixture, so an error left by an earlier test would
        // otherwise be read as one of this test.
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry, [](QJsonObject& root, QJsonObject& p) {
            p[QStringLiteral("AdminPassword")] = SessionFixture::readerHash();
            // The names links use between double dollar signs: $$SITE$$ becomes Biblioteca and
            // $$PAGE$$ becomes Help_it.htm.
            root[QStringLiteral("Variables")] =
                QJsonObject{{QStringLiteral("SITE"), QStringLiteral("Biblioteca")},
                            {QStringLiteral("PAGE"), QStringLiteral("Help_it.htm")}};
        })) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            errors.append(text);
            return 1;
        });
        Answer(1);
        // Notes the mode and closes nothing. The mode tells the two ways out apart: 1 comes from
        // the quit action, 2 from a critical error whose recovery fails.
        globals.CloseWin = [this](qint32 mode, const KXRCONNECTION*) { closes.append(mode); };
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<FakeOpeners>(*frm);
        // The openers must be in place before FirstStep, since the home menu is opened through
        // them.
        frm->SetOpeners(openers.get());
        ASSERT_FALSE(frm->FirstStep());
        // The first menu gives the focus back to the window: not part of what a test clicks.
        openers->calls.clear();
        // A command link runs only from a page the frame accepts, so the home page has to stand in
        // the pane before the first click.
        window.pane.Show(Page());
        window.pane.navigated.clear();
        window.pane.Show(Page());
    }
    // The handler holds this fixture's address and is registered outside it, so it has to be taken
    // away before the fixture is destroyed.
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    // Replaces the factory, not an open dialog: dialogs made from now on get this answer and text,
    // both captured by copy. A test can therefore call it again for each case.
    void Answer(qint32 answer, const QString& typed = {}) {
        globals.NewMessageDialog = [this, answer, typed] {
            return std::make_unique<FakeDialog>(boxes, answer, typed);
        };
    }
    QUrl Page() const {
        return QUrl::fromLocalFile(dir.filePath(QStringLiteral("pages/home.htm")));
    }

    // Clicks a link in the pane; true when the navigation was cancelled.
    bool Click(const QString& link) {
        bool cancel = false;
        // Starts as false, so a true in lastPaneFlag can only have been set by the frame.
        bool paneFlag = false;
        frm->BeforeNavigate(window.pane, link, cancel, paneFlag);
        lastPaneFlag = paneFlag;
        return cancel;
    }
    // Counts plain boxes alone: prompts carry the "input:" prefix, and errors shown by the message
    // box handler go to `errors`.
    qint32 UnknownMessages() const {
        return static_cast<qint32>(boxes.filter(QStringLiteral("box:")).size());
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<FakeOpeners> openers;
    std::unique_ptr<MainFrm> frm;
    QStringList boxes;
    QStringList errors;
    QList<qint32> closes;
    // Starts as true, so a test that expects false fails unless Click has really stored a value.
    bool lastPaneFlag = true;
};

}  // namespace

TEST_F(MainFrmDispatchTest, LinkForms) {
    // The scheme is matched in any case, and slashes followed by question marks may stand before
    // the keyword. The order counts: "?/" is an unknown command in a later test. The option
    // "normal" adds no flag, so the last form also ends with 0.
    for (const char* link : {"DVQ:MENU=MAIN", "dvq:MENU=MAIN", "DVQ://MENU=MAIN",
                             "DVQ://?MENU=MAIN", "Dvq:??MENU=MAIN|normal"}) {
        openers->calls.clear();
        // The stop count grows over the whole loop, so each link is measured against the value
        // just before its click.
        const int stops = window.pane.stops;
        EXPECT_TRUE(Click(QString::fromLatin1(link)));
        EXPECT_EQ(openers->calls, QStringList{QStringLiteral("OpenMenu:MAIN:0")}) << link;
        EXPECT_EQ(window.pane.stops, stops + 1);
        EXPECT_FALSE(lastPaneFlag);
    }
    EXPECT_EQ(UnknownMessages(), 0);
}

TEST_F(MainFrmDispatchTest, ChainsCarryFlagsForward) {
    // LOG sets flag 1 on the first step and the flag stays for the next: HELP=B names no option,
    // yet it is called with 1.
    EXPECT_TRUE(Click(QStringLiteral("DVQ:MENU=A|LOG&&HELP=B")));
    EXPECT_EQ(openers->calls,
              (QStringList{QStringLiteral("OpenMenu:A:1"), QStringLiteral("OpenHelp:B:1")}));
    openers->calls.clear();
    // An option may also stand before its keyword: MAXIMIZE gives flag 2 and IMAGETAG=12 opens the
    // image "#12". The && at the end makes no empty step, so no message appears.
    EXPECT_TRUE(Click(QStringLiteral("DVQ:MAXIMIZE|IMAGETAG=12&&")));
    EXPECT_EQ(openers->calls, QStringList{QStringLiteral("OpenImage:#12:2")});
    EXPECT_EQ(UnknownMessages(), 0);
}

TEST_F(MainFrmDispatchTest, VariablesAreReplacedInKeywordAndArgument) {
    // Only the first equals sign parts keyword from argument, so the help step keeps "x=" and gets
    // "x=Biblioteca".
    EXPECT_TRUE(Click(QStringLiteral("DVQ:MENU=$$SITE$$&&HELP=x=$$SITE$$")));
    EXPECT_EQ(openers->calls, (QStringList{QStringLiteral("OpenMenu:Biblioteca:0"),
                                           QStringLiteral("OpenHelp:x=Biblioteca:0")}));
}

TEST_F(MainFrmDispatchTest, UnknownOrEmptyCommandsShowOneMessageAndStop) {
    // A link with nothing after the scheme ends silently, while an empty step before or between
    // others counts as an unknown command. Steps run from left to right up to the first unknown
    // one: MENU=A&&&&HELP=B opens the menu, meets the empty step, shows one message and never
    // reaches HELP. For the same reason "&&&&" shows one message and not several. A space before
    // the keyword makes it unknown too.
    const struct {
        const char* link;
        QStringList calls;
        qint32 messages;
    } cases[] = {
        {"DVQ:", {}, 0},
        {"DVQ://?", {}, 0},
        {"DVQ:&&&&", {}, 1},
        {"DVQ:&&", {}, 1},
        {"DVQ:NONE", {}, 1},
        {"DVQ:?/MENU=A", {}, 1},
        {"DVQ:FOO=1&&MENU=A", {}, 1},
        {"DVQ: MENU=A", {}, 1},
        {"DVQ:MENU=A&&&&HELP=B", {QStringLiteral("OpenMenu:A:0")}, 1},
        // A keyword the dispatcher does nothing with is no unknown keyword: the link goes on.
        {"DVQ:MENU=A&&INFO&&HELP=B",
         {QStringLiteral("OpenMenu:A:0"), QStringLiteral("OpenHelp:B:0")},
         1},
        {"DVQ:LOG", {}, 1},
    };
    for (const auto& c : cases) {
        openers->calls.clear();
        boxes.clear();
        EXPECT_TRUE(Click(QString::fromLatin1(c.link))) << c.link;
        EXPECT_EQ(openers->calls, c.calls) << c.link;
        EXPECT_EQ(UnknownMessages(), c.messages) << c.link;
    }
}

TEST_F(MainFrmDispatchTest, FailingActionTakesTheCriticalPathAndEndsTheLink) {
    // The failing menu ends the link before HELP, its error is shown once, and the frame goes back
    // to its first step. That step succeeds although "OpenMenu" still fails, because the fake
    // passes HOME on to the real opener.
    openers->failing << QStringLiteral("OpenMenu");
    window.pane.navigated.clear();
    window.pane.Show(Page());
    EXPECT_TRUE(Click(QStringLiteral("DVQ:MENU=A&&HELP=B")));
    // The first menu shown again gives the focus back to the window.
    EXPECT_EQ(openers->calls,
              (QStringList{QStringLiteral("OpenMenu:A:0"), QStringLiteral("RowPicFocus")}));
    ASSERT_EQ(errors.size(), 1) << "the pending error is shown";
    // Back to the first step: the first page again, levels 1 and 2.
    EXPECT_TRUE(window.pane.Url().toLocalFile().endsWith(QStringLiteral("pages/home.htm")));
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 2);
    EXPECT_TRUE(closes.isEmpty());
}

TEST_F(MainFrmDispatchTest, CriticalErrorQuitsWhenTheFirstStepFails) {
    // SetUp has already run the first step, so this change counts only for the recovery. The
    // clicked help fails and shows one error, then the recovery opens help too and fails with a
    // second; with no step left to go back to, the frame closes with mode 2.
    registry.Config().FirstAction = ActionNo::Help;
    registry.Config().FirstActionArg = QStringLiteral("NOSUCH");
    openers->failing << QStringLiteral("OpenHelp");
    EXPECT_TRUE(Click(QStringLiteral("DVQ:HELP=B")));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(closes, QList<qint32>{2});
}

TEST_F(MainFrmDispatchTest, UntrustedPagesRunNothing) {
    // Another host, a local file outside the home's pages, and no address at all. The home page
    // lies in a temporary folder as well, so being a local or temporary file is not what lets a
    // page run commands.
    for (const QUrl& page :
         {QUrl(QStringLiteral("https://example.org/a.htm")),
          QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/x.htm")), QUrl()}) {
        window.pane.Show(page);
        // Cleared for each page, so that the source read below comes from this click and not from
        // the page before.
        Utility::ErrorClear();
        EXPECT_TRUE(Click(QStringLiteral("DVQ:MENU=A&&SHELL=rm")));
        EXPECT_TRUE(openers->calls.isEmpty()) << page.toString().toStdString();
        EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.BeforeNavigate"));
    }
    EXPECT_EQ(UnknownMessages(), 0);
}

TEST_F(MainFrmDispatchTest, PasswordPrompt) {
    // The typed text must match in case: "abc" passes and "ABC" brings the second box. Answer 2
    // ends the link without that box, even with the right text. The word _tpapt_, in either case,
    // is not compared as written: "secret" passes for it, while typing the word itself is refused.
    // An empty password is met by empty text, but the prompt still appears.
    const struct {
        const char* link;
        qint32 answer;
        const char* typed;
        bool adminOpens;
        bool wrongShown;
    } cases[] = {
        {"DVQ:PASSWORD=abc&&ADMIN=x", 1, "abc", true, false},
        {"DVQ:PASSWORD=abc&&ADMIN=x", 1, "ABC", false, true},
        {"DVQ:PASSWORD=abc&&ADMIN=x", 2, "abc", false, false},
        {"DVQ:PASSWORD=_tpapt_&&ADMIN=x", 1, "secret", true, false},
        {"DVQ:PASSWORD=_TPAPT_&&ADMIN=x", 1, "_TPAPT_", false, true},
        {"DVQ:PASSWORD=&&ADMIN=x", 1, "", true, false},
    };
    for (const auto& c : cases) {
        openers->calls.clear();
        boxes.clear();
        Answer(c.answer, QString::fromLatin1(c.typed));
        EXPECT_TRUE(Click(QString::fromLatin1(c.link)));
        EXPECT_EQ(openers->calls.contains(QStringLiteral("OpenAdmin:x:0")), c.adminOpens)
            << c.link << " " << c.typed;
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("input:")));
        // The prompt is always the first box; a second one is the message for a wrong password.
        EXPECT_EQ(boxes.size(), c.wrongShown ? 2 : 1) << c.link << " " << c.typed;
        EXPECT_TRUE(errors.isEmpty()) << "a refused password is no critical error";
    }
}

TEST_F(MainFrmDispatchTest, ActionsByNumber) {
    // The origin of an action changes its course. From a page, Back becomes the command BACK,
    // while from code it goes back one step. A menu argument from a page is percent-decoded, so
    // a%26b%25 arrives as a&b%, but from code it stays as it is. A query keeps a%26b even from a
    // page.
    const struct {
        qint32 action;
        const char* arg;
        bool fromHtml;
        QStringList calls;
    } cases[] = {
        {ActionNo::Back, "", true, {QStringLiteral("ExecuteCmd:BACK::0")}},
        {ActionNo::Back, "", false, {QStringLiteral("Back:1")}},
        {ActionNo::CloseAll, "", false, {QStringLiteral("ExecuteCmd:BACK::0")}},
        {ActionNo::HBack, "", true, {QStringLiteral("ExecuteCmd:HBACK::0")}},
        {ActionNo::ImageTag, "12", true, {QStringLiteral("OpenImage:#12:0")}},
        {ActionNo::Record, "7", true, {QStringLiteral("OpenRecord:7:0")}},
        {ActionNo::Navigate, "/srv/x.htm", true, {QStringLiteral("NavigateExecute:/srv/x.htm")}},
        {ActionNo::Navigate,
         "http://h/x.htm",
         true,
         {QStringLiteral("NavigateExecute:http://h/x.htm")}},
        {ActionNo::Menu, "a%26b%25", true, {QStringLiteral("OpenMenu:a&b%:0")}},
        {ActionNo::Query, "a%26b", true, {QStringLiteral("OpenQuery:a%26b:0")}},
        {ActionNo::Menu, "a%26b", false, {QStringLiteral("OpenMenu:a%26b:0")}},
        // The search of a query page and its result, as written: their arguments are not
        // expanded.
        {ActionNo::QryExe, "a%26b", true, {QStringLiteral("QueryExecute:0:a%26b:0")}},
        {ActionNo::QueryResult, "a%26b", true, {QStringLiteral("QueryResult:a%26b:0")}},
        // The list's own actions: the set operations and the list's opening take no argument,
        // the key search takes its key, expanded from a page.
        {ActionNo::SetOps, "x", true, {QStringLiteral("BrowseSetOps")}},
        {ActionNo::Seek, "a%26b", true, {QStringLiteral("BrowseFind:a&b:0:")}},
        {ActionNo::Seek, "a%26b", false, {QStringLiteral("BrowseFind:a%26b:0:")}},
        {ActionNo::Open, "x", true, {QStringLiteral("BrowseNavigate:0:0:")}},
    };
    for (const auto& c : cases) {
        openers->calls.clear();
        ActionRecord rec;
        rec.Action = c.action;
        rec.ActionArg = QString::fromLatin1(c.arg);
        bool stop = false;
        EXPECT_FALSE(frm->Configure(rec, c.fromHtml, 0, stop)) << c.action;
        EXPECT_EQ(openers->calls, c.calls) << c.action;
        EXPECT_FALSE(stop);
    }
}

TEST_F(MainFrmDispatchTest, NavigateRelativeTakesThePageFolder) {
    ActionRecord rec;
    rec.Action = ActionNo::Navigate;
    // A relative name is completed with the folder of the page in the pane, and the "@@4" after it
    // is carried along unchanged. The full path and the web address in the table above go through
    // as they are.
    rec.ActionArg = QStringLiteral("Other.htm@@4");
    bool stop = false;
    ASSERT_FALSE(frm->Configure(rec, true, 0, stop));
    EXPECT_EQ(openers->calls, QStringList{QStringLiteral("NavigateExecute:") +
                                          dir.filePath(QStringLiteral("pages/Other.htm@@4"))});
}

TEST_F(MainFrmDispatchTest, QuitAndUnknownNumbers) {
    bool stop = false;
    ActionRecord quit;
    quit.Action = ActionNo::Quit;
    // A page may not close the program: the window beeps and nothing closes, yet Configure returns
    // false, so the refusal does not count as a failure. The same record from code closes with
    // mode 1.
    EXPECT_FALSE(frm->Configure(quit, true, 0, stop));
    EXPECT_EQ(window.beeps, 1);
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_FALSE(frm->Configure(quit, false, 0, stop));
    EXPECT_EQ(closes, QList<qint32>{1});
    // Zero and negative numbers end like the unassigned ones: one message, no opener called and no
    // failure, so the critical path is not taken.
    for (qint32 n : {0, 18, 35, 41, 42, 43, 45, 46, 51, -1, -7}) {
        boxes.clear();
        ActionRecord rec;
        rec.Action = n;
        EXPECT_FALSE(frm->Configure(rec, true, 0, stop)) << n;
        EXPECT_EQ(UnknownMessages(), 1) << n;
    }
    EXPECT_TRUE(openers->calls.isEmpty());
}

TEST_F(MainFrmDispatchTest, WithoutItsViewsTheWindowFailsABrowseUnderItsName) {
    // Null takes the fake openers away. The frame then answers a browse with an error under its
    // own name instead of calling through the null pointer.
    frm->SetOpeners(nullptr);
    ActionRecord rec;
    rec.Action = ActionNo::Browse;
    bool stop = false;
    Utility::ErrorClear();
    EXPECT_TRUE(frm->Configure(rec, true, 0, stop));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.OpenBrowse"));
    EXPECT_TRUE(
        Utility::LastErrorText().contains(QStringLiteral("richiede le viste del programma")));
}

TEST_F(MainFrmDispatchTest, NestedConfigureKeepsTheFrameDisabled) {
    bool passAllInside = false;
    // The hook runs in the middle of the outer Configure and makes a complete inner call.
    // HookPassAll is read after the inner call has ended and must still be true; it may fall back
    // to false only when the outer call ends.
    openers->onMenu = [&] {
        ActionRecord inner;
        inner.Action = ActionNo::Help;
        bool stop = false;
        EXPECT_FALSE(frm->Configure(inner, false, 0, stop));
        passAllInside = globals.HookPassAll;
    };
    ActionRecord rec;
    rec.Action = ActionNo::Menu;
    bool stop = false;
    ASSERT_FALSE(frm->Configure(rec, false, 0, stop));
    EXPECT_TRUE(passAllInside) << "the inner call enabled the frame while the outer one ran";
    EXPECT_FALSE(globals.HookPassAll);
}

TEST_F(MainFrmDispatchTest, UnrunQueryFormIsSavedFirst) {
    // Puts a level with the Query action on top of the stack, which is how the frame recognises an
    // open query form that has not been run.
    ASSERT_FALSE(qlcModule::StackPush(frm->Stack()));
    qlcModule::StackTop(frm->Stack())->Action = ActionNo::Query;
    EXPECT_TRUE(Click(QStringLiteral("DVQ:HELP=B")));
    EXPECT_EQ(openers->calls, (QStringList{QStringLiteral("QueryExecuteScript:1"),
                                           QStringLiteral("OpenHelp:B:0")}));
    openers->calls.clear();
    // The fake help opener leaves the stack alone, so the query is still on top. An ordinary
    // address saves it as well, and the navigation then goes ahead uncancelled.
    EXPECT_FALSE(Click(Page().toString()));
    EXPECT_EQ(openers->calls,
              (QStringList{QStringLiteral("QueryExecuteScript:1"), QStringLiteral("RowPicFocus")}));
    // A failed save runs nothing.
    openers->calls.clear();
    openers->failing << QStringLiteral("QueryExecuteScript");
    EXPECT_TRUE(Click(QStringLiteral("DVQ:HELP=B")));
    // Only the first menu, shown again on the failure, gives the focus back.
    EXPECT_EQ(openers->calls,
              (QStringList{QStringLiteral("QueryExecuteScript:1"), QStringLiteral("RowPicFocus")}));
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(MainFrmDispatchTest, OrdinaryNavigationWithVariables) {
    const QString plain =
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("pages/help_it.htm"))).toString();
    // Without a variable the pane loads the address itself: no cancel, and the pane flag is set.
    // With one, the click is cancelled and the frame sends the pane to the expanded address.
    EXPECT_FALSE(Click(plain));
    EXPECT_TRUE(lastPaneFlag);
    const QString withVar = QUrl::fromLocalFile(dir.filePath(QStringLiteral("pages"))).toString() +
                            QStringLiteral("/$$PAGE$$");
    EXPECT_TRUE(Click(withVar));
    EXPECT_FALSE(lastPaneFlag);
    EXPECT_EQ(window.pane.Url().toLocalFile(), dir.filePath(QStringLiteral("pages/Help_it.htm")))
        << "the address keeps its case";
}

TEST_F(MainFrmDispatchTest, LoginAndKxrSelectCarryThePageTrust) {
    // From a trusted page's link the switch is tried (and fails here: no connection is open);
    // from code that claims a page origin without one it is refused.
    Utility::ErrorClear();
    EXPECT_TRUE(Click(QStringLiteral("DVQ:LOGIN=reader,pw,DB")));
    EXPECT_EQ(errors.size(), 1);
    ActionRecord rec;
    rec.Action = ActionNo::Login;
    rec.ActionArg = QStringLiteral("reader,pw,DB");
    bool stop = false;
    errors.clear();
    // The refusal returns false, like a success, so only the last error tells that the login did
    // not run.
    EXPECT_FALSE(frm->Configure(rec, true, 0, stop));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.UserAccess"));
    rec.Action = ActionNo::KxrSelect;
    // The record keeps its login argument, but the error must now carry another source, so the one
    // left by the login cannot satisfy this check.
    EXPECT_FALSE(frm->Configure(rec, true, 0, stop));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.KxrAccess"));
}

namespace {

// The records of the activity log, each with its continuation lines.
QStringList LogRecords(const QString& folder) {
    QStringList records;
    // The iterator sorts nothing, so the order of records is certain only within one file.
    QDirIterator it(folder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            // The leading tab is dropped and the rest joined with a line break: "CFG=READER"
            // followed by a tab and "USR=reader" becomes one record of two lines. A tabbed line
            // before the first record has nothing to join and is kept as a record of its own.
            // Empty lines and those starting with # are left out.
            if (line.startsWith(u'\t') && !records.isEmpty())
                records.back() += u'\n' + line.mid(1);
            else if (!line.isEmpty() && !line.startsWith(u'#'))
                records.append(line);
        }
    }
    return records;
}

}  // namespace

TEST_F(MainFrmDispatchTest, ActivityRecordLines) {
    QTemporaryDir logs;
    globals.Log = modLogSvr(LogWriter(logs.path()));
    ActionRecord rec;
    rec.Action = 1;
    rec.ActionArg = QStringLiteral("MAIN");
    ASSERT_FALSE(frm->LogWrite(rec));
    // The first call leaves out the last three arguments and gets UL-DB, 1 and an empty PRM; this
    // one must show its own values in the same places.
    ASSERT_FALSE(frm->LogWrite(rec, QStringLiteral("p"), QStringLiteral("SRC"), 7));
    const QStringList records = LogRecords(logs.path());
    ASSERT_EQ(records.size(), 2);
    // Ten fields, the last being the text of several lines. The split gives ten only because
    // LogRecords has already removed the tabs that start the continuation lines.
    const QStringList first = records[0].split(u'\t');
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(first[1], QStringLiteral("QROVE"));
    EXPECT_EQ(first[2], QStringLiteral("I"));
    EXPECT_EQ(first[3], QStringLiteral("4"));
    EXPECT_EQ(first[4], QStringLiteral("UL-DB"));
    EXPECT_EQ(first[5], QStringLiteral("1"));
    EXPECT_EQ(first[9], QStringLiteral("CFG=READER\nUSR=reader\nDB=DB\nACT=1\nARG=MAIN\nPRM="));
    const QStringList second = records[1].split(u'\t');
    EXPECT_EQ(second[4], QStringLiteral("SRC"));
    EXPECT_EQ(second[5], QStringLiteral("7"));
    EXPECT_TRUE(second[9].endsWith(QStringLiteral("ACT=1\nARG=MAIN\nPRM=p")));
}

TEST_F(MainFrmDispatchTest, PasswordsAreMaskedInTheActivityRecord) {
    // What is hidden depends on the action. A login loses only the part after its first comma, so
    // a name alone stays whole. Password and admin arguments are replaced entirely. For KxrSelect
    // the value after /PWD= is dropped without asterisks, and a menu argument is logged as it is.
    const struct {
        qint32 action;
        const char* arg;
        const char* logged;
    } cases[] = {
        {ActionNo::Login, "anna,Segreto1,DB", "ARG=anna,****,DB"},
        {ActionNo::Login, "anna", "ARG=anna"},
        {ActionNo::Password, "Segreto1", "ARG=****"},
        {ActionNo::Admin, "Segreto1", "ARG=****"},
        {ActionNo::KxrSelect, "/DB=x /PWD=Segreto1", "ARG=/DB=x /PWD="},
        {ActionNo::Menu, "MAIN", "ARG=MAIN"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that exactly one record is found and it belongs to this
        // case.
        QTemporaryDir logs;
        globals.Log = modLogSvr(LogWriter(logs.path()));
        ActionRecord rec;
        rec.Action = c.action;
        rec.ActionArg = QString::fromLatin1(c.arg);
        ASSERT_FALSE(frm->LogWrite(rec));
        const QStringList records = LogRecords(logs.path());
        ASSERT_EQ(records.size(), 1);
        EXPECT_TRUE(records[0].contains(QString::fromLatin1(c.logged))) << records[0].toStdString();
        // Needed besides the check above: "ARG=/DB=x /PWD=" would also be found in a record that
        // went on with the password.
        EXPECT_FALSE(records[0].contains(QStringLiteral("Segreto1"))) << c.arg;
    }
}
