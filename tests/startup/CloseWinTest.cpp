/*
 * Drives the frame's ways of ending a session against a real load with a scripted exit guard and
 * connection dialog. In these tests CloseWin takes mode 1 to end the current connection, 2 to quit
 * and 3 to restart into a given record; CloseWinAsync keeps such a request until the timer ticks.
 * The connection stack in the globals ties the steps together: its last item is the running
 * connection, and those below can be gone back to. Each test calls Start first, then stacks
 * records, sets the answers and checks the sessions, the stack and the unload.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "StartupFixture.h"
#include "client/startup/KXRCONNECTION.h"
#include "client/startup/MDIFrm.h"
#include "platform/rtx/WaitScope.h"

using StartupFixture::Environment;
using StartupFixture::TwoUsers;

namespace {

using ConnectionStack = KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>>;

// A started frame whose exit guard and connection dialog answer what the test says.
class CloseWinTest : public ::testing::Test {
protected:
    void Start(const QJsonObject& registry = TwoUsers()) {
        env = std::make_unique<Environment>(registry);
        frame = env->NewFrame(env->CommandLine());
        // A true answer refuses the exit. The steps are replaced before the load, so the frame
        // never runs with the real ones.
        frame->RunSteps().ExitGuard = [this](qlcGlobals& globals) {
            ++guards;
            unattendedAtGuard.append(globals.ExitUnattended);
            return guardRefuses;
        };
        frame->RunSteps().SelectKxr = [this](qlcGlobals&, const ConnectionStack& stack) {
            // Cleared on each call, so the list holds what the latest dialog was offered; stack
            // items count from 1.
            offered.clear();
            for (qint32 i = 1; i <= stack.Count(); ++i)
                offered.append((*stack.Item(i))->Caption);
            ++dialogs;
            return selectAnswer;
        };
        frame->MDIForm_Load();
        ASSERT_FALSE(frame->InitFailed()) << env->boxes.join(u'\n').toStdString();
        Top().Caption = QStringLiteral("A");
    }

    // Needs a stack with at least one record, so it is called after Start. Item gives a pointer to
    // the shared pointer, hence the double dereference.
    KXRCONNECTION& Top() {
        return **env->globals.ConnectionStack.Item(env->globals.ConnectionStack.Count());
    }

    // Pushes a stacked record that opens the fixture as `user`.
    void Push(const QString& caption, const QString& user) {
        // This only stacks a record and opens no session: after Start and one Push, Sessions() is
        // still 1 and the user is still the first one.
        auto conn = std::make_shared<KXRCONNECTION>();
        conn->Caption = caption;
        conn->CmdLine = env->CommandLine().replace(QStringLiteral("/LOG=reader"),
                                                   QStringLiteral("/LOG=") + user);
        ASSERT_FALSE(env->globals.ConnectionStack.Add(conn));
    }

    QString User() { return env->registry.User().UserName; }
    // Unloaded children stay in the list, so this counts sessions ever opened: 1 after Start, and
    // one more for each restart that succeeds.
    int Sessions() const { return static_cast<int>(env->port.children.size()); }

    // Declared before the frame so that it is destroyed after it: the frame's destructor still
    // clears its callbacks in these globals.
    std::unique_ptr<Environment> env;
    std::unique_ptr<MDIFrm> frame;
    int guards = 0;
    // One entry per guard call, so comparing it with a one-item list also proves that the guard
    // ran once.
    QList<bool> unattendedAtGuard;
    bool guardRefuses = false;
    int dialogs = 0;
    qint32 selectAnswer = -1;
    QStringList offered;
};

}  // namespace

TEST_F(CloseWinTest, QuitModeAsksTheGuardAndUnloads) {
    Start();
    frame->CloseWin(2, nullptr);
    EXPECT_EQ(guards, 1);
    EXPECT_TRUE(env->port.unloaded);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(CloseWinTest, QuitRefusedByTheGuardKeepsTheSession) {
    Start();
    guardRefuses = true;
    frame->CloseWin(2, nullptr);
    EXPECT_FALSE(env->port.unloaded);
    EXPECT_TRUE(env->registry.LoggedOn());
}

TEST_F(CloseWinTest, EndWithOneConnectionQuitsWithoutTheDialog) {
    Start();
    frame->CloseWin(1, nullptr);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(guards, 1);
    EXPECT_TRUE(env->port.unloaded);
}

TEST_F(CloseWinTest, EndWithOneConnectionAndWrongPasswordKeepsRunning) {
    Start();
    guardRefuses = true;
    frame->CloseWin(1, nullptr);
    EXPECT_FALSE(env->port.unloaded);
    EXPECT_EQ(Sessions(), 1);
}

// The program ends the session by itself with connections stacked: nobody is there to choose
// one to go back to, and everything closes as "Chiudi tutto" does.
TEST_F(CloseWinTest, AnUnattendedEndClosesEverythingWithoutTheDialog) {
    Start();
    Push(QStringLiteral("B"), QStringLiteral("guest"));
    Push(QStringLiteral("C"), QStringLiteral("reader"));
    env->globals.ExitUnattended = true;
    frame->CloseWin(1, nullptr);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(unattendedAtGuard, QList<bool>{true});
    EXPECT_TRUE(env->port.unloaded);
    EXPECT_EQ(Sessions(), 1);
    EXPECT_TRUE(env->boxes.isEmpty()) << env->boxes.join(u'\n').toStdString();
}

// An end asked while a procedure waits in the event loop runs once the wait is over: unattended
// still when it was asked so.
TEST_F(CloseWinTest, AnUnattendedEndAskedDuringAWaitStaysUnattended) {
    Start();
    Push(QStringLiteral("B"), QStringLiteral("guest"));
    {
        // While this scope lives, CloseWin puts its work off, which is why no guard has run by the
        // closing brace.
        const KxRtxOle::WaitScope waiting;
        env->globals.ExitUnattended = true;
        frame->CloseWin(1, nullptr);
        // Lowered before the wait ends, so a true seen by the guard can only come from the state
        // kept with the request.
        env->globals.ExitUnattended = false;
        EXPECT_EQ(guards, 0);
    }
    // With an application the work comes from its event loop.
    for (int i = 0; i < 100 && guards == 0 && QCoreApplication::instance() != nullptr; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(unattendedAtGuard, QList<bool>{true});
    EXPECT_TRUE(env->port.unloaded);
    // The kept state holds just for the delayed end; afterwards the flag is back at the false set
    // above.
    EXPECT_FALSE(env->globals.ExitUnattended);
}

TEST_F(CloseWinTest, OtherModesDoNothing) {
    Start();
    for (const qint32 mode : {0, 4, -1}) {
        frame->CloseWin(mode, nullptr);
        EXPECT_EQ(guards, 0);
        EXPECT_FALSE(env->port.unloaded);
    }
}

TEST_F(CloseWinTest, EndGoesBackToTheChosenConnection) {
    Start();
    Push(QStringLiteral("B"), QStringLiteral("guest"));
    Push(QStringLiteral("C"), QStringLiteral("reader"));
    // Choosing 2 out of A, B, C drops C and restarts B: two records remain, A below and one that
    // logs on as guest on top. Sessions() becomes 2, one from Start and one from the restart.
    selectAnswer = 2;
    frame->CloseWin(1, nullptr);

    EXPECT_EQ(offered, (QStringList{"A", "B", "C"}));  // the whole stack goes to the dialog
    EXPECT_EQ(guards, 1);
    EXPECT_FALSE(env->port.unloaded) << env->boxes.join(u'\n').toStdString();
    EXPECT_EQ(Sessions(), 2);
    EXPECT_EQ(User(), QStringLiteral("guest"));
    ASSERT_EQ(env->globals.ConnectionStack.Count(), 2);
    EXPECT_EQ((*env->globals.ConnectionStack.Item(1))->Caption, QStringLiteral("A"));
    EXPECT_TRUE(Top().CmdLine.contains(QStringLiteral("/LOG=guest")));
}

// The guard can hold back a quit but not a return to a chosen connection. Record A logs on as
// reader, who is already the user, so it is the session count going from 1 to 2 that shows the
// restart took place.
TEST_F(CloseWinTest, RestartHappensAlsoWhenTheGuardRefuses) {
    Start();
    Push(QStringLiteral("B"), QStringLiteral("guest"));
    guardRefuses = true;
    selectAnswer = 1;
    frame->CloseWin(1, nullptr);
    EXPECT_EQ(Sessions(), 2);
    EXPECT_FALSE(env->port.unloaded);
    EXPECT_EQ(User(), QStringLiteral("reader"));
    ASSERT_EQ(env->globals.ConnectionStack.Count(), 1);
}

TEST_F(CloseWinTest, CloseAllQuitsThroughTheGuard) {
    Start();
    Push(QStringLiteral("B"), QStringLiteral("guest"));
    // 0 is the dialog's answer for closing all; it leads to a single guard call and no message.
    selectAnswer = 0;
    frame->CloseWin(1, nullptr);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(guards, 1);
    EXPECT_TRUE(env->port.unloaded);
    EXPECT_TRUE(env->boxes.isEmpty());
}

TEST_F(CloseWinTest, DialogClosedWithoutAnswerShowsTheEndMessageThenTheGuard) {
    Start();
    Push(QStringLiteral("B"), QStringLiteral("guest"));
    selectAnswer = -1;
    guardRefuses = true;
    frame->CloseWin(1, nullptr);
    ASSERT_EQ(env->boxes.size(), 1);
    EXPECT_TRUE(env->boxes[0].contains(QStringLiteral("Questa procedura dev'essere terminata.")));
    // The mask keeps bits 4 to 7 of the box style, where 48 is 0x30, and ignores the low four
    // bits.
    EXPECT_EQ(env->styles[0] & 0xF0, 48);
    EXPECT_EQ(guards, 1);
    EXPECT_FALSE(env->port.unloaded);
    EXPECT_EQ(env->globals.ConnectionStack.Count(), 2);
}

TEST_F(CloseWinTest, RestartIntoAnotherConnectionAndBack) {
    Start();
    KXRCONNECTION other;
    other.CmdLine =
        env->CommandLine().replace(QStringLiteral("/LOG=reader"), QStringLiteral("/LOG=guest"));
    // Mode 3 leaves the current record stacked and adds the new one, so the count goes from 1 to
    // 2; going back to item 1 later brings it down to 1 again.
    frame->CloseWin(3, &other);
    ASSERT_FALSE(env->port.unloaded) << env->boxes.join(u'\n').toStdString();
    EXPECT_EQ(User(), QStringLiteral("guest"));
    EXPECT_EQ(env->globals.ConnectionStack.Count(), 2);
    EXPECT_EQ(guards, 1);

    selectAnswer = 1;
    frame->CloseWin(1, nullptr);
    ASSERT_FALSE(env->port.unloaded) << env->boxes.join(u'\n').toStdString();
    EXPECT_EQ(User(), QStringLiteral("reader"));
    EXPECT_EQ(env->globals.ConnectionStack.Count(), 1);
    // Start, the move to guest and the way back each opened a child; the first is still listed,
    // but unloaded.
    EXPECT_EQ(Sessions(), 3);
    EXPECT_TRUE(env->port.Child()->shown);
    EXPECT_TRUE(env->port.children[0]->unloaded);
}

// The record's command line names a configuration while its Logon holds a user. With these flags
// the restarted record's line is built from the Logon: it gains /LOG=guest and loses the CFG
// switch.
TEST_F(CloseWinTest, RestartWithSwitchesFromTheRecordsLogon) {
    Start();
    KXRCONNECTION other;
    other.CmdLine = env->CommandLine(QStringLiteral("/CFG=READER"));
    other.Logon.User = QStringLiteral("guest");
    other.Logon.Password = QStringLiteral("secret");
    other.Logon.Database = QStringLiteral("DB");
    other.Flags = 0x1C;
    frame->CloseWin(3, &other);
    ASSERT_FALSE(env->port.unloaded) << env->boxes.join(u'\n').toStdString();
    EXPECT_EQ(User(), QStringLiteral("guest"));
    EXPECT_TRUE(Top().CmdLine.contains(QStringLiteral("/LOG=guest")));
    EXPECT_FALSE(Top().CmdLine.contains(QStringLiteral("CFG")));
}

// The wrong password makes the new load fail, and the frame does not fall back to the earlier
// session: it shows the end message and unloads.
TEST_F(CloseWinTest, FailedRestartEndsTheProgram) {
    Start();
    KXRCONNECTION bad;
    bad.CmdLine =
        env->CommandLine().replace(QStringLiteral("/PWD=secret"), QStringLiteral("/PWD=wrong"));
    frame->CloseWin(3, &bad);
    EXPECT_TRUE(env->port.unloaded);
    EXPECT_TRUE(env->ShownEndMessage());
}

TEST_F(CloseWinTest, AsyncRequestWaitsForTheTick) {
    Start();
    KXRCONNECTION other;
    other.CmdLine =
        env->CommandLine().replace(QStringLiteral("/LOG=reader"), QStringLiteral("/LOG=guest"));
    KXRCONNECTION first;
    first.CmdLine = QStringLiteral("/never");
    // There is one pending slot, and nothing restarts before the tick: the count of sessions stays
    // at 1.
    frame->CloseWinAsync(3, &first);
    frame->CloseWinAsync(3, &other);  // the second request replaces the first
    EXPECT_TRUE(frame->AsyncPending());
    EXPECT_EQ(Sessions(), 1);
    other.CmdLine.clear();  // the frame holds its own copy

    frame->AsyncMsg_Timer();
    EXPECT_FALSE(frame->AsyncPending());
    EXPECT_EQ(Sessions(), 2);
    EXPECT_EQ(User(), QStringLiteral("guest"));

    frame->AsyncMsg_Timer();  // the timer fires once
    EXPECT_EQ(Sessions(), 2);
}

TEST(WindowMessageTest, LockDropsFrameCommandsAndPassesTheRest) {
    struct Case {
        qint32 message;
        qint64 wParam;
        bool handled;
        qint64 result;
    };
    const Case cases[] = {
        {256, 0x41, true, 0},    {257, 0x41, true, 0},    {274, 0xF000, true, 0},
        {274, 0xF012, true, 0},  {274, 0xF020, true, 0},  {274, 0xF030, true, 0},
        {274, 0xF060, true, 0},  {274, 0xF110, true, 0},  {274, 0xF120, true, 0},
        {274, 0xF140, false, 0}, {274, 0xF100, false, 0}, {532, 0, true, 1},
        {15, 0, false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a result of 0 for an unhandled message proves that
        // the function wrote it.
        qint64 result = -5;
        EXPECT_EQ(MDIFrm::WindowMessage(c.message, c.wParam, result), c.handled)
            << c.message << " " << c.wParam;
        EXPECT_EQ(result, c.result) << c.message << " " << c.wParam;
    }
}

TEST_F(CloseWinTest, FrameOffersItsSessionEndThroughTheGlobals) {
    Start();
    ASSERT_TRUE(env->globals.CloseWin);
    ASSERT_TRUE(env->globals.CloseWinAsync);
    // The asynchronous call only stores the mode, while the direct one below unloads before it
    // returns.
    env->globals.CloseWinAsync(2, nullptr);
    EXPECT_TRUE(frame->AsyncPending());
    EXPECT_EQ(frame->AsyncMode(), 2);
    env->globals.CloseWin(2, nullptr);
    EXPECT_TRUE(env->port.unloaded);
    // Destroying the frame must empty both callbacks, since they lead into it and the globals
    // outlive it.
    frame.reset();
    EXPECT_FALSE(env->globals.CloseWin);
    EXPECT_FALSE(env->globals.CloseWinAsync);
}
