/*
 * Drives the idle timer with a tick that the tests set by hand, so minutes pass without waiting.
 * IdleTimerReset notes the tick as the start, IdleTimerCheck and IdleTimeLeft measure from there
 * against a limit in milliseconds, and IdleTimerDue also looks at the busy flags in the globals.
 */
#include <gtest/gtest.h>

#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleIdle.h"

namespace {

class IdleTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads `now` at the moment of the call, so assigning to it moves the time at
        // once.
        clock.Tick = [this] { return now; };
    }

    qint32 now = 1000;
    qlcModule::IdleClock clock;
};

TEST_F(IdleTimerTest, StartsAtZeroUntilTheFirstReset) {
    EXPECT_EQ(clock.IdleStart, 0);
    now = 5000;
    // The start is still 0, so the elapsed time is the tick itself: 5000 reaches 5000 but not
    // 5001.
    EXPECT_TRUE(qlcModule::IdleTimerCheck(clock, 5000));
    EXPECT_FALSE(qlcModule::IdleTimerCheck(clock, 5001));
}

TEST_F(IdleTimerTest, LimitIsReachedAfterExactlyItsTime) {
    qlcModule::IdleTimerReset(clock);
    EXPECT_EQ(clock.IdleStart, 1000);
    struct Case {
        qint32 elapsed;
        qint32 limit;
        bool due;
    };
    // Equality is enough to be due, and a limit of zero or below is due at once.
    const Case cases[] = {
        {0, 1, false},        {0, 0, true},         {0, -5, true},          {59999, 60000, false},
        {60000, 60000, true}, {60001, 60000, true}, {1, 2147483647, false},
    };
    for (const Case& c : cases) {
        now = 1000 + c.elapsed;
        EXPECT_EQ(qlcModule::IdleTimerCheck(clock, c.limit), c.due)
            << c.elapsed << " ms against " << c.limit;
    }
}

// What is left until the limit: the check then says due, a millisecond earlier not yet.
TEST_F(IdleTimerTest, TimeLeftIsWhatTheCheckWaitsFor) {
    qlcModule::IdleTimerReset(clock);
    struct Case {
        qint32 elapsed;
        qint32 limit;
        qint32 left;
    };
    // Left is the limit less the elapsed time and stops at 0: 60000 - 5 gives 59995, 20000 - 90000
    // gives 0.
    const Case cases[] = {
        {0, 20000, 20000}, {19999, 20000, 1}, {20000, 20000, 0}, {90000, 20000, 0},
        {0, 0, 0},         {0, -5, 0},        {5, 60000, 59995}, {1, 2147483647, 2147483646},
    };
    for (const Case& c : cases) {
        now = 1000 + c.elapsed;
        EXPECT_EQ(qlcModule::IdleTimeLeft(clock, c.limit), c.left)
            << c.elapsed << " ms against " << c.limit;
        now += c.left;
        EXPECT_TRUE(qlcModule::IdleTimerCheck(clock, c.limit));
    }
}

TEST_F(IdleTimerTest, ResetRestartsTheClock) {
    qlcModule::IdleTimerReset(clock);
    now += 90000;
    EXPECT_TRUE(qlcModule::IdleTimerCheck(clock, 60000));
    qlcModule::IdleTimerReset(clock);
    EXPECT_FALSE(qlcModule::IdleTimerCheck(clock, 60000));
}

TEST_F(IdleTimerTest, MeasuresAcrossTheWrapOfTheTick) {
    now = 2147483000;  // near the top of the signed range
    qlcModule::IdleTimerReset(clock);
    // Read as unsigned, this tick is 2147484296, and 2147484296 - 2147483000 gives the 1296.
    now = -2147483000;  // 1296 ms later, after the wrap
    EXPECT_FALSE(qlcModule::IdleTimerCheck(clock, 1297));
    EXPECT_TRUE(qlcModule::IdleTimerCheck(clock, 1296));

    now = -10;  // the unsigned tick's wrap from 0xFFFFFFF6 to 10
    qlcModule::IdleTimerReset(clock);
    now = 10;
    EXPECT_TRUE(qlcModule::IdleTimerCheck(clock, 20));
    EXPECT_FALSE(qlcModule::IdleTimerCheck(clock, 21));
}

TEST_F(IdleTimerTest, RealClockRunsForward) {
    qlcModule::IdleClock real;
    qlcModule::IdleTimerReset(real);
    // An hour leaves room for a slow machine between the two calls.
    EXPECT_FALSE(qlcModule::IdleTimerCheck(real, 3600000));
    EXPECT_TRUE(qlcModule::IdleTimerCheck(real, 0));
}

TEST_F(IdleTimerTest, BusyHoldsTheClock) {
    qlcGlobals globals;
    qlcModule::IdleTimerReset(clock);
    now += 120000;
    globals.HookBusy = true;
    // Asking while busy moves the start to the present, so the 120000 ms before it are forgotten
    // and a full 60000 must pass again.
    EXPECT_FALSE(qlcModule::IdleTimerDue(globals, clock, 60000));
    EXPECT_EQ(clock.IdleStart, now);

    globals.HookBusy = false;
    now += 59999;
    EXPECT_FALSE(qlcModule::IdleTimerDue(globals, clock, 60000));
    now += 1;
    EXPECT_TRUE(qlcModule::IdleTimerDue(globals, clock, 60000));
}

// A box or dialog left open (busy with every message passed) holds nothing: the reader walked
// away from it as from a page.
TEST_F(IdleTimerTest, BoxLeftOpenDoesNotHoldTheClock) {
    qlcGlobals globals;
    qlcModule::IdleTimerReset(clock);
    now += 60000;
    globals.HookBusy = true;
    // With HookPassAll set as well, the busy flag no longer restarts the clock.
    globals.HookPassAll = true;
    EXPECT_TRUE(qlcModule::IdleTimerDue(globals, clock, 60000));
}

}  // namespace
