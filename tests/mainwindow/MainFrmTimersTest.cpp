#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleExitGuard.h"
#include "common/DvRtxExtra.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WaitScope.h"
#include "platform/session/Registry.h"
#include "platform/ui/MessageDialog.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// Records Back and the browse view's commands as "Name:detail"; names in `failing` fail.
class QueueOpeners final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;

    bool Note(const QString& call) {
        calls.append(call);
        if (!failing.contains(call))
            return false;
        Err::Raise(20000, QStringLiteral("Fake"), QStringLiteral("failed"));
        DvRtxExtra::ErrorRecord(QStringLiteral("Fake"));
        return true;
    }
    bool Back(qint32 steps) override { return Note(QStringLiteral("Back:%1").arg(steps)); }
    qint16 ExecuteCmdBrowse(const QString& cmd, const QString& arg, bool keyboard) override {
        return Note(QStringLiteral("Browse:%1:%2:%3")
                        .arg(cmd, arg, QString::number(static_cast<int>(keyboard))))
                   ? -1
                   : 0;
    }

    QStringList calls;
    QStringList failing;
};

class MainFrmTimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry, [this](QJsonObject& root, QJsonObject& profile) {
            if (closingText != nullptr)
                profile[QStringLiteral("ClosingTime")] = QString::fromUtf8(closingText);
            QJsonArray dbs = root[QStringLiteral("Databases")].toArray();
            QJsonObject db = dbs[0].toObject();
            db[QStringLiteral("Menus")] = QJsonArray{
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("HOME")},
                            {QStringLiteral("HtmlFiles"), QStringLiteral("pages/home.htm")}}};
            dbs[0] = db;
            root[QStringLiteral("Databases")] = dbs;
        })) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            boxes.append(text);
            return 1;
        });
        globals.CloseWin = [this](qint32 mode, const KXRCONNECTION*) { closes.append(mode); };
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<QueueOpeners>(*frm);
        frm->SetOpeners(openers.get());
        frm->Idle().Tick = [this] { return now; };
        frm->Idle().Time = [this] { return time; };
        qlcModule::IdleTimerReset(frm->Idle());
    }
    void TearDown() override {
        Utility::SetMessageBoxHandler({});
        Utility::ErrorClear();
    }

    void Idle(qint32 actions, qint32 limit = 1000, qint32 closing = 0) {
        registry.Config().IdleActions = actions;
        registry.Config().IdleLimit = limit;
        registry.Config().ClosingTime = closing;
    }

    // The profile's ClosingTime as the registry file gives it; none when null.
    const char* closingText = nullptr;
    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<QueueOpeners> openers;
    QStringList boxes;
    QList<qint32> closes;
    qint32 now = 100000;
    QTime time{12, 0};
};

TEST(ClosingTimeTest, HourThenMinuteWithoutWrap) {
    const struct {
        qint32 closing;
        QTime now;
        bool passed;
    } cases[] = {
        {1830, {18, 29, 59}, false}, {1830, {18, 30}, true},  {1830, {18, 59}, true},
        {1830, {19, 5}, true},       {1830, {17, 50}, false}, {0, {23, 59}, false},
        {2330, {0, 10}, false},      {900, {9, 0}, true},     {1830, QTime(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFrm::ClosingTimePassed(c.closing, c.now), c.passed)
            << c.closing << " at " << c.now.toString().toStdString();
}

TEST_F(MainFrmTimersTest, EachIdleActionOnceTheLimitIsReached) {
    const struct {
        const char* name;
        qint32 actions;
        qint32 closing;
        QList<qint32> closes;
        qint32 pages, locks;
    } cases[] = {
        {"end the session", 1, 0, {1}, 0, 0},
        {"first page", 2, 0, {}, 1, 0},
        {"screen lock", 4, 0, {}, 0, 1},
        {"end the session wins over the lock", 1 | 4, 0, {1}, 0, 0},
        {"first page wins over the lock", 2 | 4 | 8, 0, {}, 1, 0},
        {"credentials bit alone", 8, 0, {}, 0, 0},
        {"closing time passed", 2, 1130, {2}, 0, 0},
        {"closing time to come", 2, 1300, {}, 1, 0},
    };
    for (const auto& c : cases) {
        Idle(c.actions, 1000, c.closing);
        closes.clear();
        window.pane.navigated.clear();
        window.screenLocks = 0;
        window.secondaryShutDowns = 0;
        qlcModule::IdleTimerReset(frm->Idle());

        now += 999;
        frm->IdleTimerTick();
        EXPECT_EQ(window.secondaryShutDowns, 0) << c.name;
        EXPECT_TRUE(closes.isEmpty()) << c.name;

        now += 1;
        frm->IdleTimerTick();
        EXPECT_EQ(window.secondaryShutDowns, 1) << c.name;
        EXPECT_EQ(closes, c.closes) << c.name;
        EXPECT_EQ(window.pane.Pages().size(), c.pages) << c.name;
        EXPECT_EQ(window.screenLocks, c.locks) << c.name;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// After an idle return the next reader's idle time counts from the first page's coming: a page
// that took most of the limit to come does not come again under the reader's first keys; the
// page's later loads restart nothing.
TEST_F(MainFrmTimersTest, TheNextReadersIdleTimeCountsFromTheFirstPage) {
    Idle(2, 1000);
    qlcModule::IdleTimerReset(frm->Idle());
    now += 1000;
    frm->IdleTimerTick();
    ASSERT_EQ(window.pane.Pages().size(), 1);
    const QString home = window.pane.Pages().back().toString();
    // The page takes 800 ms to come; the reader has had it 500 ms.
    now += 800;
    bool byProgram = true;
    ASSERT_FALSE(
        frm->DocumentComplete(window.pane, QStringLiteral("M"), home, QStringList(), byProgram))
        << Utility::LastErrorText().toStdString();
    now += 500;
    frm->IdleTimerTick();
    EXPECT_EQ(window.pane.Pages().size(), 1) << "the first page came again";
    // The page completing again is no reader's action.
    ASSERT_FALSE(
        frm->DocumentComplete(window.pane, QStringLiteral("M"), home, QStringList(), byProgram));
    now += 500;
    frm->IdleTimerTick();
    EXPECT_EQ(window.pane.Pages().size(), 2) << "the limit from the page's coming";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// The next reader's idle time counts from the coming of the main pane's first page, not from a
// tips page that came before it.
TEST_F(MainFrmTimersTest, TheNextReadersIdleTimeWaitsForTheMainPage) {
    Idle(2, 1000);
    qlcModule::IdleTimerReset(frm->Idle());
    now += 1000;
    frm->IdleTimerTick();
    ASSERT_EQ(window.pane.Pages().size(), 1);
    const QString home = window.pane.Pages().back().toString();
    now += 100;
    bool tipsByProgram = true;
    ASSERT_FALSE(
        frm->DocumentComplete(window.tips, QStringLiteral("T"), home, QStringList(), tipsByProgram))
        << Utility::LastErrorText().toStdString();
    now += 700;
    bool byProgram = true;
    ASSERT_FALSE(
        frm->DocumentComplete(window.pane, QStringLiteral("M"), home, QStringList(), byProgram))
        << Utility::LastErrorText().toStdString();
    now += 500;
    frm->IdleTimerTick();
    EXPECT_EQ(window.pane.Pages().size(), 1) << "the first page came again";
    now += 500;
    frm->IdleTimerTick();
    EXPECT_EQ(window.pane.Pages().size(), 2) << "the limit from the main page's coming";
}

// A registry whose profile closes at "00:00" (read as no closing time): the idle reader's
// session goes back to the first page at every hour of the night, midnight too, and is never
// ended as at closing time.
class MidnightClosingTest : public MainFrmTimersTest {
protected:
    MidnightClosingTest() { closingText = "00:00"; }
};

TEST_F(MidnightClosingTest, TheSessionIsNotClosedAtMidnight) {
    ASSERT_EQ(registry.Warnings().size(), 1);
    registry.Config().IdleActions = 2;
    registry.Config().IdleLimit = 1000;
    for (const QTime at :
         {QTime(0, 0), QTime(0, 0, 30), QTime(0, 1), QTime(12, 0), QTime(23, 59)}) {
        SCOPED_TRACE(at.toString().toStdString());
        time = at;
        window.pane.navigated.clear();
        qlcModule::IdleTimerReset(frm->Idle());
        now += 1000;
        frm->IdleTimerTick();
        EXPECT_TRUE(closes.isEmpty());
        EXPECT_EQ(window.pane.Pages().size(), 1);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(MainFrmTimersTest, ClosingTimeWaitsForTheIdleLimit) {
    Idle(2, 60000, 1100);
    now += 30000;
    frm->IdleTimerTick();
    EXPECT_TRUE(closes.isEmpty());
    now += 30000;
    frm->IdleTimerTick();
    EXPECT_EQ(closes, QList<qint32>{2});
}

TEST_F(MainFrmTimersTest, BusyFlagRestartsTheClock) {
    Idle(1);
    now += 5000;
    globals.HookBusy = true;
    frm->IdleTimerTick();
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_EQ(window.secondaryShutDowns, 0);
    globals.HookBusy = false;
    now += 999;
    frm->IdleTimerTick();
    EXPECT_TRUE(closes.isEmpty());
    now += 1;
    frm->IdleTimerTick();
    EXPECT_EQ(closes, QList<qint32>{1});
}

TEST_F(MainFrmTimersTest, TheTickDoesNotRestartTheClock) {
    Idle(8);
    now += 1000;
    frm->IdleTimerTick();
    now += 60000;
    frm->IdleTimerTick();
    frm->IdleTimerTick();
    EXPECT_EQ(window.secondaryShutDowns, 3);
}

TEST_F(MainFrmTimersTest, ALimitOfZeroIsReachedAtEveryTick) {
    Idle(2, 0);
    frm->IdleTimerTick();
    frm->IdleTimerTick();
    EXPECT_EQ(window.secondaryShutDowns, 2);
    EXPECT_EQ(window.pane.Pages().size(), 2);
    // Still only when nobody is busy.
    globals.HookBusy = true;
    frm->IdleTimerTick();
    EXPECT_EQ(window.secondaryShutDowns, 2);
    globals.HookBusy = false;
    // And closing time comes first.
    Idle(2, 0, 1100);
    frm->IdleTimerTick();
    EXPECT_EQ(closes, QList<qint32>{2});
}

// A box nobody answers: it closes by its time-out.
class UnansweredBox final : public MessageDialog {
public:
    explicit UnansweredBox(QStringList& shown) : shown_(shown) {}

protected:
    qint32 Exec(Kind) override {
        shown_.append(Message);
        return kTimedOut;
    }

private:
    QStringList& shown_;
};

// The program ends the session by itself, at closing time or at the idle limit with the idle
// action that ends the session: whatever the profile asks of a reader who leaves (the exit
// password, a confirmation), nobody is asked anything and the frame's exit guard lets the
// session end; the next end asked by a reader is guarded again.
TEST_F(MainFrmTimersTest, TheIdleEndsPassTheExitGuardWithNobodyThere) {
    const struct {
        const char* name;
        qint32 actions;
        qint32 closing;
        qint32 mode;
    } cases[] = {
        {"end the session", 1, 0, 1},
        {"end the session before the lock", 1 | 4 | 8, 0, 1},
        {"closing time", 2, 1130, 2},
        {"closing time with the end of the session", 1, 1130, 2},
    };
    QStringList asked;
    globals.NewMessageDialog = [&asked] { return std::make_unique<UnansweredBox>(asked); };
    QList<bool> left;
    globals.CloseWin = [&](qint32 mode, const KXRCONNECTION*) {
        closes.append(mode);
        left.append(!qlcModule::ExitGuard(globals, {}, false));
    };
    registry.Config().ExitPassword = QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$x$y");
    for (const auto& c : cases) {
        Idle(c.actions, 1000, c.closing);
        registry.Config().ExitWithoutPassword = false;
        registry.Config().WindowFlags = 0x10;
        closes.clear();
        left.clear();
        asked.clear();
        qlcModule::IdleTimerReset(frm->Idle());
        now += 1000;
        frm->IdleTimerTick();
        EXPECT_EQ(closes, QList<qint32>{c.mode}) << c.name;
        EXPECT_EQ(left, QList<bool>{true}) << c.name;
        EXPECT_TRUE(asked.isEmpty()) << c.name << ": " << asked.join(u'|').toStdString();
        // The session's own options are as they were: a reader's QUIT still asks.
        EXPECT_FALSE(registry.Config().ExitWithoutPassword) << c.name;
        EXPECT_FALSE(globals.ExitUnattended) << c.name;
        EXPECT_TRUE(qlcModule::ExitGuard(globals, {}, false)) << c.name;
        EXPECT_EQ(asked.size(), 1) << c.name;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// A box or dialog left open is no reader at work: the idle return happens at the limit.
TEST_F(MainFrmTimersTest, ABoxLeftOpenDoesNotHoldTheIdleReturn) {
    Idle(2);
    globals.HookBusy = true;
    globals.HookPassAll = true;
    now += 1000;
    frm->IdleTimerTick();
    EXPECT_EQ(window.secondaryShutDowns, 1);
    EXPECT_EQ(window.pane.Pages().size(), 1);
}

// The text a reader typed into a query field before opening a list for it waits for that
// field's page: the reader's end empties it, whoever comes next.
TEST_F(MainFrmTimersTest, TheIdleReturnForgetsTheTextKeptForAQueryField) {
    Idle(2);
    globals.CaptureFieldName = QStringLiteral("FV01");
    globals.CaptureValue = QStringLiteral("SEGRETOA");
    now += 1000;
    frm->IdleTimerTick();
    ASSERT_EQ(window.pane.Pages().size(), 1);
    EXPECT_EQ(globals.CaptureFieldName.toStdString(), "");
    EXPECT_EQ(globals.CaptureValue.toStdString(), "");
}

// The values the query page last pushed are the reader's: the reader's end empties them.
TEST_F(MainFrmTimersTest, TheIdleReturnForgetsTheQueryPagesValues) {
    Idle(2);
    frm->QueryFormPushed(QStringLiteral(
        R"({"url":"file:///pagine/query.htm","elements":[{"name":"FV01","value":"SEGRETOA"}]})"));
    ASSERT_NE(frm->QueryPagePushed(), nullptr);
    now += 1000;
    frm->IdleTimerTick();
    ASSERT_EQ(window.pane.Pages().size(), 1);
    EXPECT_EQ(frm->QueryPagePushed(), nullptr);
}

// The next reader gets the first page in the language the session started in.
TEST_F(MainFrmTimersTest, TheIdleReturnPutsTheSessionsLanguageBack) {
    Idle(2);
    ASSERT_EQ(frm->StartSession(), 0) << Utility::LastErrorText().toStdString();
    const QString language = registry.User().LanguageCode;
    const QString other =
        registry.User().Languages.value(registry.User().Languages.value(0) == language ? 1 : 0);
    ASSERT_FALSE(other.isEmpty());
    ASSERT_FALSE(registry.User().SetLanguage(other));
    qlcModule::IdleTimerReset(frm->Idle());
    now += 1000;
    frm->IdleTimerTick();
    EXPECT_EQ(registry.User().LanguageCode, language);
    // The started window unloads with its openers still there.
    frm.reset();
}

// While a procedure waits in the event loop with frames in hand, the idle return closes the
// windows at once and takes its action once the waits are over.
TEST_F(MainFrmTimersTest, TheIdleActionWaitsForTheWaitsToEnd) {
    Idle(1);
    now += 1000;
    {
        const KxRtxOle::WaitScope waiting;
        frm->IdleTimerTick();
        EXPECT_EQ(window.secondaryShutDowns, 1);
        EXPECT_TRUE(closes.isEmpty());
    }
    EXPECT_EQ(closes, QList<qint32>{1});
}

// A wait longer than a tick (a long print): the ticks meanwhile close what opened again, and the
// first page comes back once, not once a tick.
TEST_F(MainFrmTimersTest, TicksDuringAWaitTakeTheIdleActionOnce) {
    Idle(2);
    {
        const KxRtxOle::WaitScope waiting;
        for (int tick = 0; tick < 3; ++tick) {
            now += 1000;
            frm->IdleTimerTick();
        }
        EXPECT_EQ(window.secondaryShutDowns, 3);
        EXPECT_EQ(window.pane.Pages().size(), 0);
    }
    EXPECT_EQ(window.pane.Pages().size(), 1);
    // The next reader's limit takes the action again.
    now += 1000;
    frm->IdleTimerTick();
    EXPECT_EQ(window.pane.Pages().size(), 2);
}

// --- Deferred actions ---------------------------------------------------------------------------

class ActionQueueTest : public MainFrmTimersTest {
protected:
    void SetUp() override {
        MainFrmTimersTest::SetUp();
        // The base frame, the first view and a browse view on top.
        qlcModule::NavStack& stack = frm->Stack();
        ASSERT_FALSE(qlcModule::StackClear(stack));
        for (const qint32 action : {0, ActionNo::Menu, ActionNo::Browse}) {
            ASSERT_FALSE(qlcModule::StackPush(stack));
            ActionRecord rec;
            rec.Action = action;
            rec.ActionArg = QStringLiteral("TITLES");
            if (action != 0) {
                ASSERT_FALSE(qlcModule::StackTopSet(stack, rec));
            }
        }
    }
};

TEST_F(ActionQueueTest, EntriesRunOnePerTickInOrder) {
    ASSERT_FALSE(frm->TimerActionAdd(ActionNo::Back, {}, {}, false, 0));
    ASSERT_FALSE(frm->TimerActionAdd(0, QStringLiteral("OWNED"), {}, false, 0));
    EXPECT_TRUE(window.actionTimer);
    EXPECT_EQ(frm->ActionsQueued(), 2);
    EXPECT_TRUE(openers->calls.isEmpty());

    frm->tmrAction_Timer();
    EXPECT_EQ(openers->calls, QStringList{"Back:1"});
    EXPECT_TRUE(window.actionTimer);
    frm->tmrAction_Timer();
    EXPECT_EQ(openers->calls, QStringList({"Back:1", "Browse:OWNED::0"}));
    EXPECT_FALSE(window.actionTimer);
    EXPECT_EQ(frm->ActionsQueued(), 0);
    frm->tmrAction_Timer();
    EXPECT_EQ(openers->calls.size(), 2);
}

TEST_F(ActionQueueTest, AFailedEntryTakesTheCriticalPathAndTheRestStillRuns) {
    openers->failing = QStringList{"Browse:OWNED:x:0"};
    ASSERT_FALSE(frm->TimerActionAdd(0, QStringLiteral("OWNED"), QStringLiteral("x"), false, 0));
    ASSERT_FALSE(frm->TimerActionAdd(ActionNo::Back, {}, {}, false, 0));
    EXPECT_TRUE(frm->TimerActionExecute());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("QRove.MainFrm.TimerActionExecute")) << boxes[0].toStdString();
    EXPECT_TRUE(window.actionTimer);
    EXPECT_FALSE(frm->TimerActionExecute());
    EXPECT_EQ(openers->calls, QStringList({"Browse:OWNED:x:0", "Back:1"}));
    EXPECT_FALSE(window.actionTimer);
}

TEST(qcliTmrStackTest, TheEntryKeepsItsOwnRecord) {
    ActionRecord rec;
    rec.Action = ActionNo::Back;
    rec.ActionArg = QStringLiteral("arg");
    qcliTmrStack entry;
    entry.SetRecord(rec);
    rec.ActionArg = QStringLiteral("changed");
    ActionRecord copy = entry.GetRecord();
    EXPECT_EQ(copy.ActionArg, "arg");
    copy.ActionArg = QStringLiteral("again");
    EXPECT_EQ(entry.GetRecord().ActionArg, "arg");
    EXPECT_EQ(entry.Flags, 0);
}

}  // namespace
