/*
 * Exercises the idle lock screen through its login form: which answers release it, how the form
 * returns until one does, and what happens when it cannot be shown. A scripted form takes its
 * answers from a list and counts shows, clears, closes and moves. Form_Activate runs the whole
 * lock loop and returns true once an answer unlocks.
 */
#include <gtest/gtest.h>

#include <QPoint>
#include <QTemporaryDir>

#include "client/mainwindow/SaveScreenFrm.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/LoginFormPort.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// The session's login form with scripted answers; once they run out it can no longer be
// prepared, which ends a lock loop that would otherwise go on.
class ScriptedLoginForm final : public KxRegSvr::LoginFormPort {
public:
    // True means failure. With three answers the calls at shows 0, 1 and 2 pass and the one at 3
    // fails; ShowModal does the counting.
    bool Prepare(qint32 flags, const QString&) override {
        lastFlags = flags;
        return shows >= answers.size();
    }
    void SetDatabases(const QStringList&, qint32) override {}
    QString ShowModal() override { return answers.value(shows++); }
    void ClearEntries() override { ++clears; }
    void Close() override { ++closes; }
    QSize FormSize() const override { return {200, 100}; }
    void Move(qint32 left, qint32 top) override { moves.append(QPoint(left, top)); }

    QStringList answers;
    qint32 shows = 0;
    qint32 clears = 0;
    qint32 closes = 0;
    qint32 lastFlags = 0;
    QList<QPoint> moves;
};

class SaveScreenFrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry)) << Utility::LastErrorText().toStdString();
        // The registry gets a bare pointer to a member that is destroyed before the registry
        // itself, so TearDown takes it back first.
        registry.SetLoginFormPort(&form);
        registry.Config().ExitPassword = SessionFixture::hashOf(QStringLiteral("exit"));
        globals.Registry = &registry;
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            boxes.append(text);
            return 1;
        });
    }
    void TearDown() override {
        registry.SetLoginFormPort(nullptr);
        // The handler captures the fixture, so it must not outlive it.
        Utility::SetMessageBoxHandler({});
    }
    void Actions(qint32 actions) { registry.Config().IdleActions = actions; }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    ScriptedLoginForm form;
    SaveScreenFrm lock{globals};
    QStringList boxes;
};

// Without bit 8, any text unlocks, even a lone comma. With it, the part before the comma must be
// the exit password, and the rest is then ignored, or the two parts must be the user's name and
// password. Both ways are case-sensitive, and a name without a comma fails.
TEST_F(SaveScreenFrmTest, WhatUnlocks) {
    const struct {
        qint32 actions;
        const char* tag;
        bool unlocks;
    } cases[] = {
        {4, "", false},  // the form's own timer closed it
        {4, "anything", true},
        {4, ",", true},
        {4 | 8, "", false},
        {4 | 8, ",", false},
        {4 | 8, "exit", true},
        {4 | 8, "exit,whatever", true},
        {4 | 8, "EXIT", false},
        {4 | 8, "reader,secret", true},
        {4 | 8, "reader,wrong", false},
        {4 | 8, "reader", false},
        {4 | 8, "Reader,secret", false},
        {4 | 8, "other,secret", false},
    };
    for (const auto& c : cases) {
        Actions(c.actions);
        EXPECT_EQ(lock.Unlocks(QString::fromUtf8(c.tag)), c.unlocks) << c.actions << " " << c.tag;
    }
}

// With no exit password stored, an empty first part must not count as equal to it.
TEST_F(SaveScreenFrmTest, AnEmptyExitPasswordMatchesNothing) {
    Actions(4 | 8);
    registry.Config().ExitPassword.clear();
    for (const char* tag : {"", ",", ",secret"})
        EXPECT_FALSE(lock.Unlocks(QString::fromLatin1(tag))) << tag;
    EXPECT_TRUE(lock.Unlocks(QStringLiteral("reader,secret")));
}

TEST_F(SaveScreenFrmTest, TheFormComesBackElsewhereUntilRightCredentials) {
    Actions(4 | 8);
    form.answers = QStringList{"", "reader,wrong", "exit"};
    // The form's position is the free space times the random number: (1000 - 200) * 0.5 = 400 and
    // (800 - 100) * 0.5 = 350. It is moved for each of the three shows.
    lock.ScreenSize = QSize(1000, 800);
    lock.Random = [] { return 0.5; };
    EXPECT_TRUE(lock.Form_Activate());
    EXPECT_EQ(form.shows, 3);
    EXPECT_EQ(form.clears, 2);
    EXPECT_EQ(form.closes, 1);
    EXPECT_EQ(form.lastFlags, SaveScreenFrm::kLockMode);
    EXPECT_EQ(form.moves, QList<QPoint>({{400, 350}, {400, 350}, {400, 350}}));
    EXPECT_FALSE(lock.Active);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(SaveScreenFrmTest, WithoutTheCredentialsBitAnyAnswerUnlocks) {
    Actions(4);
    form.answers = QStringList{"", "", "x,"};
    EXPECT_TRUE(lock.Form_Activate());
    EXPECT_EQ(form.shows, 3);
}

// One wrong answer uses up the script, so the second Prepare fails and ends the loop. The form is
// still closed and Active is reset.
TEST_F(SaveScreenFrmTest, AnErrorKeepsTheScreenLockedAndIsLogged) {
    Actions(4 | 8);
    form.answers = QStringList{"reader,wrong"};
    EXPECT_FALSE(lock.Form_Activate());
    EXPECT_EQ(form.shows, 1);
    EXPECT_EQ(form.closes, 1);
    EXPECT_EQ(Utility::LastErrorSource(), "qcli.SaveScreen");
    // Nothing is shown over the locked screen.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(lock.Active);
}

TEST_F(SaveScreenFrmTest, NoLoginFormKeepsTheScreenLocked) {
    Actions(4);
    registry.SetLoginFormPort(nullptr);
    EXPECT_FALSE(lock.Form_Activate());
    EXPECT_EQ(Utility::LastErrorSource(), "qcli.SaveScreen");
}

// Active marks a running lock. While it is set, activation returns false before the form is shown;
// Form_Load clears it, after which the same call goes ahead and x unlocks.
TEST_F(SaveScreenFrmTest, ASecondLockWhileOneRunsDoesNothing) {
    Actions(4);
    form.answers = QStringList{"x"};
    lock.Active = true;
    EXPECT_FALSE(lock.Form_Activate());
    EXPECT_EQ(form.shows, 0);
    lock.Form_Load();
    EXPECT_TRUE(lock.Form_Activate());
}

}  // namespace
