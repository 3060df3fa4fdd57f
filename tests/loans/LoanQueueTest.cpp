#include <gtest/gtest.h>

#include <functional>

#include "client/loans/qlcModuleLoanQueue.h"
#include "platform/rtx/UtilityErrors.h"

namespace Utility = KxRtxOle::Utility;
using qlcModule::LoanQueueTokens;
using qlcModule::LoanSemaphoreGet;
using qlcModule::LoanSemaphoreSet;

namespace {

// A clock that moves on by `step` milliseconds at each event pump, and runs `onPump` (once)
// inside the pump, as a reader's click would.
class LoanQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        qlcModule::LoanQueueClear();
        qlcModule::LoanQueueSetClock([this] { return now_; },
                                     [this] {
                                         ++pumps_;
                                         now_ += step_;
                                         if (onPump) {
                                             auto run = std::move(onPump);
                                             onPump = nullptr;
                                             run();
                                         }
                                     });
    }
    void TearDown() override {
        qlcModule::LoanQueueSetClock({}, {});
        qlcModule::LoanQueueClear();
    }

    // Set, then Get with removal, as the availability page does.
    qint32 turn() {
        const qint32 token = LoanSemaphoreSet();
        return token == 0 ? 0 : LoanSemaphoreGet(token, true);
    }

    qint32 now_ = 5000;
    qint32 step_ = 1;
    qint32 pumps_ = 0;
    std::function<void()> onPump;
};

TEST_F(LoanQueueTest, EmptyQueueFailsAtOnce) {
    EXPECT_EQ(LoanSemaphoreGet(5000, true), 0);
    EXPECT_EQ(pumps_, 0);
    EXPECT_EQ(Utility::LastErrorSource(), "qlcModule.LoanSemaphoreGet");
    EXPECT_TRUE(Utility::LastErrorText().contains("Errore nello stack della disponibilità."));
}

TEST_F(LoanQueueTest, SingleRequestFindsItselfOnTheFirstPass) {
    const qint32 token = LoanSemaphoreSet();
    EXPECT_EQ(token, 5000);
    EXPECT_EQ(LoanQueueTokens(), QList<qint32>{5000});
    EXPECT_EQ(LoanSemaphoreGet(token, true), 5000);
    EXPECT_EQ(pumps_, 1);
    EXPECT_TRUE(LoanQueueTokens().isEmpty());
}

TEST_F(LoanQueueTest, RequestsAreTakenInTheirOrderAndEqualTokensOneByOne) {
    const qint32 a = LoanSemaphoreSet();
    now_ = 6000;
    const qint32 b = LoanSemaphoreSet();
    const qint32 c = LoanSemaphoreSet();  // the same millisecond as b
    EXPECT_EQ(LoanQueueTokens(), (QList<qint32>{5000, 6000, 6000}));
    EXPECT_EQ(LoanSemaphoreGet(a, true), a);
    EXPECT_EQ(LoanSemaphoreGet(b, true), b);
    EXPECT_EQ(LoanQueueTokens(), QList<qint32>{6000});
    EXPECT_EQ(LoanSemaphoreGet(c, true), c);
    EXPECT_TRUE(LoanQueueTokens().isEmpty());
}

TEST_F(LoanQueueTest, PeekReturnsTheHeadWithoutTakingIt) {
    ASSERT_NE(LoanSemaphoreSet(), 0);
    EXPECT_EQ(LoanSemaphoreGet(1234, false), 5000);
    EXPECT_EQ(LoanQueueTokens(), QList<qint32>{5000});
}

TEST_F(LoanQueueTest, TokenBehindAStuckOneTimesOutAndLeavesNothingBehind) {
    const qint32 stuck = LoanSemaphoreSet();  // a request that never takes its turn
    now_ = 7000;
    step_ = 100;
    const qint32 mine = LoanSemaphoreSet();
    EXPECT_EQ(LoanSemaphoreGet(mine, true), 0);
    EXPECT_GT(now_, 7000 + 10000);
    EXPECT_LE(now_, 7000 + 10000 + 2 * step_);
    EXPECT_TRUE(Utility::LastErrorText().contains("Timeout sulla richiesta disponibilità"));
    // Its own token is gone; the stuck one is not this request's to take.
    EXPECT_EQ(LoanQueueTokens(), QList<qint32>{stuck});
}

TEST_F(LoanQueueTest, TimeOutAcrossTheTicksWrap) {
    now_ = INT32_MAX - 60;
    step_ = 1000;
    ASSERT_NE(LoanSemaphoreSet(), 0);  // stuck
    now_ = INT32_MAX - 50;
    const qint32 mine = LoanSemaphoreSet();
    EXPECT_EQ(LoanSemaphoreGet(mine, true), 0);
    EXPECT_EQ(pumps_, 11);
}

TEST_F(LoanQueueTest, LaterRequestIsNotBlockedByAnEarlierTimeOut) {
    const qint32 stuck = LoanSemaphoreSet();
    now_ = 6000;
    const qint32 first = LoanSemaphoreSet();
    step_ = 1000;
    ASSERT_EQ(LoanSemaphoreGet(first, true), 0);
    // The stuck request ends at last; the next request goes through at once.
    ASSERT_EQ(LoanSemaphoreGet(stuck, true), stuck);
    step_ = 1;
    pumps_ = 0;
    EXPECT_NE(turn(), 0);
    EXPECT_EQ(pumps_, 1);
    EXPECT_TRUE(LoanQueueTokens().isEmpty());
}

TEST_F(LoanQueueTest, NestedRequestDoesNotWaitOnItsCaller) {
    // A click handled inside A's wait starts B. A cannot go on before B returns, so B must not
    // wait for A's token ahead of it.
    const qint32 a = LoanSemaphoreSet();
    qint32 nested = -1;
    qint32 pumpsOfB = 0;
    onPump = [&] {
        now_ = 5200;
        const qint32 before = pumps_;
        nested = turn();
        pumpsOfB = pumps_ - before;
        EXPECT_EQ(LoanQueueTokens(), QList<qint32>{a});
    };
    EXPECT_EQ(LoanSemaphoreGet(a, true), a);
    EXPECT_EQ(nested, 5200);
    EXPECT_EQ(pumpsOfB, 1);
    EXPECT_TRUE(LoanQueueTokens().isEmpty());
}

TEST_F(LoanQueueTest, NestedRequestStillWaitsForOthersAhead) {
    // X is ahead of A and of the nested B, and is no wait of B's callers: B waits for it.
    const qint32 x = LoanSemaphoreSet();
    now_ = 5100;
    const qint32 a = LoanSemaphoreSet();
    step_ = 1000;
    qint32 nested = -1;
    onPump = [&] { nested = turn(); };
    EXPECT_EQ(LoanSemaphoreGet(a, true), 0);  // X never went: both time out
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(LoanQueueTokens(), QList<qint32>{x});
}

}  // namespace
