/*
 * Drives the two ways of changing session, qlcModule::UserAccess with a "user,password,database"
 * argument and qlcModule::KxrAccess with a command line, against a real frame. Neither call
 * switches at once: an accepted request is left pending in the frame, and the switch happens when
 * the test calls AsyncMsg_Timer itself. So the tests look first at the pending request and the
 * flags, then run the timer and look at the user, the database and the connection stack. The login
 * window, the message dialog and the frame's exit and selection steps are replaced by scripted
 * ones, so no test waits for a person.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <deque>

#include "StartupFixture.h"
#include "client/startup/KXRCONNECTION.h"
#include "client/startup/MDIFrm.h"
#include "client/startup/qlcModuleSwitch.h"
#include "platform/session/LoginFormPort.h"
#include "platform/ui/MessageDialog.h"

using StartupFixture::Environment;
using StartupFixture::TwoUsers;

namespace {

// The session library's login window, answering what the test scripted.
class FakeLoginForm final : public KxRegSvr::LoginFormPort {
public:
    // Keeps the flags in hexadecimal, so 0x80040 with the text "Logon" is stored as "80040 Logon".
    // The result follows the usual convention here: true means failure.
    bool Prepare(qint32 flags, const QString& text) override {
        prepared.append(QStringLiteral("%1 %2").arg(flags, 0, 16).arg(text));
        return failPrepare;
    }
    void SetDatabases(const QStringList& names, qint32 listIndex) override {
        databases = names;
        index = listIndex;
    }
    // With no answer left it gives an empty string, which the caller takes as a cancelled window.
    // A test that scripts nothing therefore ends after one show instead of looping.
    QString ShowModal() override {
        ++shows;
        if (answers.empty())
            return {};
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ClearEntries() override {}
    void Close() override { ++closes; }

    bool failPrepare = false;
    QStringList prepared;
    QStringList databases;
    // Starts at a value the tests do not expect, so the -1 they look for can only come from a
    // SetDatabases call.
    qint32 index = 99;
    int shows = 0;
    int closes = 0;
    std::deque<QString> answers;
};

// The factory makes a new dialog for each message, so the texts go into a list owned by the
// fixture, which outlives the dialogs.
class CountingDialog final : public MessageDialog {
public:
    explicit CountingDialog(QStringList& shown) : shown_(shown) {}

protected:
    qint32 Exec(Kind) override {
        shown_.append(Message);
        return 1;
    }

private:
    QStringList& shown_;
};

// Loads the frame as the first user and routes what a switch asks for into counters and scripted
// answers.
class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<Environment>(TwoUsers());
        frame = env->NewFrame(env->CommandLine());
        // The steps are replaced before MDIForm_Load so the frame never runs with its own ones.
        // Returning false lets the exit go on; the list keeps what ExitWithoutPassword was at that
        // moment, which cannot be read afterwards because the new session brings its own
        // configuration.
        frame->RunSteps().ExitGuard = [this](qlcGlobals& g) {
            guardSawNoPassword.append(g.Registry->Config().ExitWithoutPassword);
            return false;
        };
        frame->RunSteps().SelectKxr = [this](qlcGlobals&, const auto&) { return selectAnswer; };
        frame->MDIForm_Load();
        ASSERT_FALSE(frame->InitFailed()) << env->boxes.join(u'\n').toStdString();
        env->registry.SetLoginFormPort(&login);
        env->globals.NewMessageDialog = [this] {
            return std::make_unique<CountingDialog>(messages);
        };
        target.DisableMainFrm = [this] { ++disabled; };
        // Passes the request to the real frame, so AsyncPending and AsyncMode show what the switch
        // asked for. DisableMainFrm is only counted.
        target.CloseWinAsync = [this](qint32 mode, const KXRCONNECTION& conn) {
            frame->CloseWinAsync(mode, &conn);
        };
    }

    // The login member is declared after env and so is destroyed before it. The registry must let
    // go of the pointer first.
    void TearDown() override { env->registry.SetLoginFormPort(nullptr); }

    // True means a run-time error only. A started switch, a refusal and a cancelled login all give
    // false, so tests must also look at AsyncPending.
    bool User(const QString& arg, bool trusted = true) {
        return qlcModule::UserAccess(env->globals, arg, trusted, target);
    }
    QString UserName() { return env->registry.User().UserName; }
    int Sessions() const { return static_cast<int>(env->port.children.size()); }

    std::unique_ptr<Environment> env;
    std::unique_ptr<MDIFrm> frame;
    FakeLoginForm login;
    QStringList messages;
    qlcModule::SwitchTarget target;
    int disabled = 0;
    // What the replaced SelectKxr step answers; a test sets it before closing a window to choose
    // the session to go back to.
    qint32 selectAnswer = -1;
    QList<bool> guardSawNoPassword;
};

}  // namespace

TEST_F(SwitchTest, UserSwitchRestartsAsTheNewUser) {
    // A "*" keeps the value of the current session, and blanks around the parts are dropped, so
    // this changes the user alone.
    EXPECT_FALSE(User(QStringLiteral(" guest , * , * ")));
    EXPECT_EQ(disabled, 1);
    EXPECT_TRUE(frame->AsyncPending());
    EXPECT_EQ(frame->AsyncMode(), 3);
    // Set on the session being left, before the timer runs, so that the exit guard already finds
    // it.
    EXPECT_TRUE(env->registry.Config().ExitWithoutPassword);
    EXPECT_EQ(login.shows, 0);
    // The login window is closed even though it was never shown.
    EXPECT_GE(login.closes, 1);

    // Plays the timer tick. The guard must have been asked exactly once, with the flag still set.
    frame->AsyncMsg_Timer();
    EXPECT_EQ(guardSawNoPassword, QList<bool>{true});
    EXPECT_EQ(UserName(), QStringLiteral("guest"));
    EXPECT_EQ(Sessions(), 2);
    EXPECT_FALSE(env->registry.Config().ExitWithoutPassword);  // the new profile's own
}

// The same user to the other database: the restart opens that database as that user, and
// going back to the first session opens the first database again.
TEST_F(SwitchTest, DatabaseSwitchRestartsOnTheOtherDatabase) {
    ASSERT_EQ(env->registry.CurrentDatabaseName(), QStringLiteral("DB"));
    EXPECT_FALSE(User(QStringLiteral("*, *, OTHER")));
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(frame->AsyncPending());
    frame->AsyncMsg_Timer();
    EXPECT_EQ(env->registry.CurrentDatabaseName(), QStringLiteral("OTHER"));
    EXPECT_EQ(UserName(), QStringLiteral("reader"));
    EXPECT_EQ(Sessions(), 2);
    ASSERT_EQ(env->globals.ConnectionStack.Count(), 2);
    // Stack positions count from 1, so Item(2) is the session just opened. The first star opens
    // the item, the second the connection it holds.
    EXPECT_EQ((*env->globals.ConnectionStack.Item(2))->Logon.Database, QStringLiteral("OTHER"));
    // Now connected there: the same values are the connection itself.
    EXPECT_FALSE(User(QStringLiteral("*,*,OTHER")));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(frame->AsyncPending());

    // The scripted selection answers 1, the first session. Closing then drops the second one, and
    // the stack goes from 2 to 1.
    selectAnswer = 1;
    frame->CloseWin(1, nullptr);
    EXPECT_EQ(env->registry.CurrentDatabaseName(), QStringLiteral("DB"));
    EXPECT_EQ(env->globals.ConnectionStack.Count(), 1);
}

// Going back to the first session logs on as its own user, not as the one switched to.
TEST_F(SwitchTest, StackedConnectionKeepsItsOwnLogon) {
    ASSERT_FALSE(User(QStringLiteral("guest,*,*")));
    frame->AsyncMsg_Timer();
    ASSERT_EQ(UserName(), QStringLiteral("guest"));
    ASSERT_EQ(env->globals.ConnectionStack.Count(), 2);
    // Looked at before CloseWin changes the stack. The entry must still hold "reader", since the
    // way back logs on from it.
    const KXRCONNECTION& first = **env->globals.ConnectionStack.Item(1);
    EXPECT_EQ(first.Logon.User, QStringLiteral("reader"));
    EXPECT_EQ(first.Flags, 0);

    selectAnswer = 1;
    frame->CloseWin(1, nullptr);
    EXPECT_EQ(UserName(), QStringLiteral("reader"));
    EXPECT_EQ(env->globals.ConnectionStack.Count(), 1);
}

// Asking for the current session gives a message and no request, whether the values are stars or
// written out.
TEST_F(SwitchTest, SameValuesShowAlreadyConnected) {
    EXPECT_FALSE(User(QStringLiteral("*,*,*")));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(frame->AsyncPending());
    EXPECT_EQ(disabled, 0);

    // Spelled-out values are compared after trimming, and a fourth part does not count.
    EXPECT_FALSE(User(QStringLiteral("reader, secret , * ,ignored")));
    EXPECT_EQ(messages.size(), 2);
    EXPECT_FALSE(frame->AsyncPending());
    EXPECT_FALSE(env->registry.Config().ExitWithoutPassword);
}

// Fewer than three parts, or a "?" for one of them, brings up the login window. An empty argument
// has no parts at all and does the same.
TEST_F(SwitchTest, MissingValuesOpenTheLoginWindow) {
    for (const QString& arg : {QString(), QStringLiteral("guest"), QStringLiteral("guest,secret"),
                               QStringLiteral("?,secret,DB")}) {
        // The fake lives through the whole loop, so its records are cleared for each argument.
        login.shows = 0;
        login.prepared.clear();
        EXPECT_FALSE(User(arg)) << arg.toStdString();  // cancelled
        EXPECT_EQ(login.shows, 1) << arg.toStdString();
        EXPECT_EQ(login.prepared, QStringList{QStringLiteral("80040 Logon")});
        EXPECT_EQ(login.databases, (QStringList{QStringLiteral("DB"), QStringLiteral("OTHER")}));
        // The list opens with no database chosen, even for the argument that names DB.
        EXPECT_EQ(login.index, -1);
        EXPECT_FALSE(frame->AsyncPending());
    }
}

// The window comes back until its answer has three usable parts: "guest" has one, "guest,?,DB"
// still asks for the password, and the third is complete because "*" is accepted for the database.
// That makes three shows.
TEST_F(SwitchTest, LoginWindowAsksUntilTheAnswerIsComplete) {
    login.answers = {QStringLiteral("guest"), QStringLiteral("guest,?,DB"),
                     QStringLiteral("guest,secret,*")};
    EXPECT_FALSE(User(QStringLiteral("?,*,*")));
    EXPECT_EQ(login.shows, 3);
    ASSERT_TRUE(frame->AsyncPending());
    frame->AsyncMsg_Timer();
    EXPECT_EQ(UserName(), QStringLiteral("guest"));
}

// When Prepare fails the window is not shown and the request ends there, still with false.
TEST_F(SwitchTest, LoginWindowThatCannotBePreparedShowsTheError) {
    login.failPrepare = true;
    EXPECT_FALSE(User({}));
    EXPECT_EQ(login.shows, 0);
    EXPECT_FALSE(frame->AsyncPending());
}

// With the trusted argument false both calls stop before they touch the frame or the
// configuration, even when the values are complete.
TEST_F(SwitchTest, UntrustedPagesAreRefused) {
    EXPECT_FALSE(User(QStringLiteral("guest,secret,*"), false));
    EXPECT_FALSE(qlcModule::KxrAccess(env->globals, env->CommandLine(), false, target));
    EXPECT_FALSE(frame->AsyncPending());
    EXPECT_EQ(disabled, 0);
    EXPECT_FALSE(env->registry.Config().ExitWithoutPassword);
    // The password was part of the refused argument and must not be repeated in a box.
    for (const QString& box : env->boxes)
        EXPECT_FALSE(box.contains(QStringLiteral("secret")));
}

TEST_F(SwitchTest, KxrSelectRestartsOnTheCommandLine) {
    // Only the user differs from the line the session was started with. Had the replacement found
    // nothing, the user check at the end would fail.
    const QString line =
        env->CommandLine().replace(QStringLiteral("/LOG=reader"), QStringLiteral("/LOG=guest"));
    EXPECT_FALSE(qlcModule::KxrAccess(env->globals, line, true, target));
    EXPECT_EQ(disabled, 1);
    ASSERT_TRUE(frame->AsyncPending());
    frame->AsyncMsg_Timer();
    EXPECT_EQ(UserName(), QStringLiteral("guest"));
    EXPECT_EQ(env->globals.ConnectionStack.Count(), 2);
}

// UserAccess needs a connection on the stack and KxrAccess needs a registry; without them the
// result is true. The registry pointer is cleared last because the first check still runs with it.
TEST_F(SwitchTest, NoSessionIsARunTimeError) {
    env->globals.ConnectionStack.Clear();
    EXPECT_TRUE(User(QStringLiteral("guest,*,*")));
    env->globals.Registry = nullptr;
    EXPECT_TRUE(qlcModule::KxrAccess(env->globals, QStringLiteral("/x"), true, target));
}

// Both callbacks of the target are empty here. The switch must not call them and goes to the
// frame's own asynchronous request instead.
TEST_F(SwitchTest, WithoutATargetTheFramesOwnRequestIsUsed) {
    qlcModule::SwitchTarget none;
    EXPECT_FALSE(qlcModule::UserAccess(env->globals, QStringLiteral("guest,*,*"), true, none));
    ASSERT_TRUE(frame->AsyncPending());
    frame->AsyncMsg_Timer();
    EXPECT_EQ(UserName(), QStringLiteral("guest"));
}
