/*
 * Runs the exit guard against scripted boxes and checks what it returns, what it shows, how often
 * it unloads and what it leaves in the ini entry Logged. A test logs a session on with a profile,
 * queues answers in `replies` and calls Guard; a dialog the guard asks for then records itself in
 * `shown` and takes the next answer. True from the guard means the exit is refused, false that the
 * program may leave.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <deque>

#include "StartupFixture.h"
#include "client/startup/qlcModuleExitGuard.h"
#include "platform/ui/MessageDialog.h"

using StartupFixture::Environment;

namespace {

// One box the guard showed, and the answers the test scripted, in order.
struct GuardBox {
    MessageDialog::Kind kind;
    QString message;
    qint32 style;
    bool masked;
};
struct Reply {
    qint32 answer;
    QString typed;
};

class ScriptedDialog final : public MessageDialog {
public:
    ScriptedDialog(std::vector<GuardBox>& shown, std::deque<Reply>& replies)
        : shown_(shown), replies_(replies) {}

protected:
    qint32 Exec(Kind kind) override {
        shown_.push_back({kind, Message, Style, !PasswordChar.isEmpty()});
        // A box with no answer left returns 2, the answer that refuses in
        // PasswordCancelRefusesQuietly; calling front() on the empty queue would be undefined.
        if (replies_.empty())
            return 2;
        const Reply reply = replies_.front();
        replies_.pop_front();
        // The typed text comes back whatever the answer is, so a test can cancel a box that holds
        // the right password.
        if (kind == Kind::Input)
            Text = reply.typed;
        return reply.answer;
    }

private:
    std::vector<GuardBox>& shown_;
    std::deque<Reply>& replies_;
};

struct Profile {
    bool withoutPassword;
    qint32 windowFlags;
    bool withExitPassword;  // the exit password is "secret"
};

class ExitGuardTest : public ::testing::Test {
protected:
    // Builds a new Environment and so puts Logged back to True, but leaves `shown`, `replies` and
    // `unloads` as they were; a test that calls it in a loop clears what it counts.
    void LogOn(const Profile& profile) {
        QJsonObject p{{QStringLiteral("ExitWithoutPassword"), profile.withoutPassword},
                      {QStringLiteral("WindowFlags"), profile.windowFlags}};
        if (profile.withExitPassword)
            p[QStringLiteral("ExitPassword")] = SessionFixture::readerHash();
        env = std::make_unique<Environment>(StartupFixture::RegistryWith(p));
        ASSERT_FALSE(env->registry.LogonFile(env->registryFile, QStringLiteral("reader"),
                                             QStringLiteral("secret")));
        env->Ini(QStringLiteral("QROVE"), QStringLiteral("Logged"), QStringLiteral("True"));
        env->settings.SetFileName(env->iniFile);
        // The dialogs write into the fixture's own lists, so the record outlives the dialog that
        // made it.
        env->globals.NewMessageDialog = [this] {
            return std::make_unique<ScriptedDialog>(shown, replies);
        };
    }

    bool Guard(bool unloadIt) {
        return qlcModule::ExitGuard(
            env->globals, [this] { ++unloads; }, unloadIt);
    }

    QString Logged() const {
        return env->IniValue(QStringLiteral("QROVE"), QStringLiteral("Logged"));
    }

    std::unique_ptr<Environment> env;
    std::vector<GuardBox> shown;
    std::deque<Reply> replies;
    int unloads = 0;
};

}  // namespace

TEST_F(ExitGuardTest, WithoutPasswordOrConfirmationLeavesAtOnce) {
    LogOn({true, 0, true});
    EXPECT_FALSE(Guard(true));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(Logged(), QStringLiteral("True"));
}

TEST_F(ExitGuardTest, ConfirmationFlagAsksAndNoRefuses) {
    LogOn({true, 0x10, false});
    replies = {{7, {}}};
    EXPECT_TRUE(Guard(true));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].style, 292);
    EXPECT_EQ(shown[0].message, QStringLiteral("Chiudere?"));
    EXPECT_EQ(unloads, 0);

    // The same session is asked again: 7 refused above, 6 lets the program go, and Logged stays
    // True on this path without a password.
    replies = {{6, {}}};
    EXPECT_FALSE(Guard(true));
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(Logged(), QStringLiteral("True"));
}

TEST_F(ExitGuardTest, PasswordCancelRefusesQuietly) {
    LogOn({false, 0x10, true});
    // The right password is typed but the box is cancelled, so the answer must count before the
    // text; no second box may follow.
    replies = {{2, QStringLiteral("secret")}};
    EXPECT_TRUE(Guard(true));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageDialog::Kind::Input);
    EXPECT_EQ(shown[0].message, QStringLiteral("Introdurre la password di uscita:"));
    EXPECT_EQ(shown[0].style, 33);
    EXPECT_TRUE(shown[0].masked);
    EXPECT_EQ(unloads, 0);
    EXPECT_EQ(Logged(), QStringLiteral("True"));
}

TEST_F(ExitGuardTest, WrongPasswordShowsMessage20023AndRefuses) {
    // The second entry differs from the password in case alone.
    for (const QString& typed : {QStringLiteral("wrong"), QStringLiteral("SECRET")}) {
        LogOn({false, 0, true});
        // The second answer closes the message box that follows the wrong entry.
        replies = {{1, typed}, {1, {}}};
        EXPECT_TRUE(Guard(true)) << typed.toStdString();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].kind, MessageDialog::Kind::Message);
        EXPECT_EQ(shown[1].style, 48);
        EXPECT_EQ(shown[1].message, env->registry.MessageText(20023, {}));
        EXPECT_FALSE(shown[1].message.contains(typed));
        EXPECT_EQ(unloads, 0);
        EXPECT_EQ(Logged(), QStringLiteral("True"));
        shown.clear();
    }
}

TEST_F(ExitGuardTest, RightPasswordClearsLoggedAndLeaves) {
    LogOn({false, 0x10, true});
    replies = {{1, QStringLiteral("secret")}};
    EXPECT_FALSE(Guard(true));
    EXPECT_EQ(shown.size(), 1u);  // no confirmation after the password
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(Logged(), QStringLiteral("False"));
}

TEST_F(ExitGuardTest, RightPasswordWithoutUnloadLeavesTheFormAlone) {
    LogOn({false, 0, true});
    replies = {{1, QStringLiteral("secret")}};
    EXPECT_FALSE(Guard(false));
    EXPECT_EQ(unloads, 0);
    EXPECT_EQ(Logged(), QStringLiteral("False"));
}

TEST_F(ExitGuardTest, NoExitPasswordConfiguredLetsAnEmptyEntryThrough) {
    LogOn({false, 0, false});
    // With no password set, an empty entry matches; the later entry "x" does not and is refused.
    replies = {{1, {}}};
    EXPECT_FALSE(Guard(true));
    EXPECT_EQ(unloads, 1);

    replies = {{1, QStringLiteral("x")}, {1, {}}};
    EXPECT_TRUE(Guard(true));
}

// The program closes by itself (the closing time, the idle end of a session): whatever the
// profile asks of a reader who leaves, nobody is asked anything and the program leaves.
TEST_F(ExitGuardTest, AnUnattendedEndAsksNothingAndLeaves) {
    const Profile profiles[] = {
        {false, 0, true},
        {false, 0x10, true},
        {false, 0, false},
        {true, 0x10, false},
    };
    for (const Profile& profile : profiles) {
        LogOn(profile);
        env->globals.ExitUnattended = true;
        // Both answers would refuse if the guard asked, 2 by cancelling and 7 by saying no.
        replies = {{2, {}}, {7, {}}};
        EXPECT_FALSE(Guard(true)) << profile.windowFlags << " " << profile.withExitPassword;
        // The streamed text is evaluated on failure alone, when `shown` has an element for
        // front().
        EXPECT_TRUE(shown.empty()) << shown.front().message.toStdString();
        EXPECT_EQ(unloads, 1);
        EXPECT_EQ(Logged(), QStringLiteral("True"));
        shown.clear();
        unloads = 0;
    }
}

TEST_F(ExitGuardTest, InputBoxThatCannotBeShownRefuses) {
    LogOn({false, 0, true});
    env->globals.NewMessageDialog = {};
    EXPECT_TRUE(Guard(true));
    EXPECT_EQ(unloads, 0);
}

TEST_F(ExitGuardTest, NoSessionAsksThePasswordAndRefuses) {
    LogOn({true, 0, false});
    // The profile would let the reader leave unasked, but without a registry the guard falls back
    // to asking, and even "secret" is refused with a second box.
    env->globals.Registry = nullptr;
    replies = {{1, QStringLiteral("secret")}, {1, {}}};
    EXPECT_TRUE(Guard(true));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(unloads, 0);
}
