/*
 * Checks the OutsideNumber functions at the edges of their ranges, where plain arithmetic would
 * overflow or an index would fall outside its items. Those with a result return true and write it
 * to their last argument, or return false and leave that argument alone. The tests therefore
 * preset the output to a value that no accepted case yields and check it after refusals too.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/rtx/OutsideNumber.h"

namespace {

constexpr qint32 kMax32 = std::numeric_limits<qint32>::max();
constexpr qint32 kMin32 = std::numeric_limits<qint32>::min();
constexpr qint64 kMax64 = std::numeric_limits<qint64>::max();

// An accepted index from 0 to count - 1 becomes a position from 1 to count. So 2 of 3 gives 3, and
// 3 of 3 is refused. With the largest count, kMax32 - 1 still gives kMax32, while index kMax32 is
// refused before adding 1 could overflow. A negative count accepts nothing.
TEST(OutsideNumberTest, PositionTakesOnlyAnIndexInsideTheItems) {
    struct Case {
        qint32 index;
        qint32 count;
        bool taken;
        qint32 position;
    };
    const Case cases[] = {
        {0, 1, true, 1},
        {2, 3, true, 3},
        {3, 3, false, -7},
        {-1, 3, false, -7},
        {0, 0, false, -7},
        {kMax32, 3, false, -7},
        {kMax32, kMax32, false, -7},
        {kMax32 - 1, kMax32, true, kMax32},
        {kMin32, 3, false, -7},
        {0, kMin32, false, -7},
    };
    for (const Case& c : cases) {
        qint32 position = -7;
        EXPECT_EQ(OutsideNumber::Position(c.index, c.count, position), c.taken)
            << c.index << " of " << c.count;
        EXPECT_EQ(position, c.position) << c.index << " of " << c.count;
    }
}

TEST(OutsideNumberTest, SumAndProductRefuseWhatTheTypeCannotHold) {
    qint32 out = 5;
    EXPECT_TRUE(OutsideNumber::Sum(kMax32 - 1, 1, out));
    EXPECT_EQ(out, kMax32);
    out = 5;
    EXPECT_FALSE(OutsideNumber::Sum(kMax32, 1, out));
    EXPECT_FALSE(OutsideNumber::Sum(kMin32, -1, out));
    EXPECT_EQ(out, 5);
    // 46340 is the largest number whose square fits: 2147395600 against a maximum of 2147483647.
    // The square of 46341 is 2147488281, just beyond it.
    EXPECT_TRUE(OutsideNumber::Product(46340, 46340, out));
    EXPECT_EQ(out, 46340 * 46340);
    EXPECT_FALSE(OutsideNumber::Product(46341, 46341, out));
    EXPECT_EQ(out, 46340 * 46340);
    quint32 unsignedOut = 0;
    EXPECT_FALSE(OutsideNumber::Sum(std::numeric_limits<quint32>::max(), 1u, unsignedOut));
}

TEST(OutsideNumberTest, BytesRefusesANegativeAnOverflowingOrAnOverLargeCount) {
    struct Case {
        qint64 count;
        qint64 size;
        qint64 limit;
        bool taken;
        qint64 bytes;
    };
    // The limit is inclusive: 10 x 8 fits in 80 but not in 79. For kMax64 x 2 the overflow itself
    // must be detected, since a wrapped product would be -2 and pass a plain comparison with the
    // limit. The last row multiplies without overflow and is refused for its limit alone.
    const Case cases[] = {
        {10, 8, 80, true, 80},
        {10, 8, 79, false, -1},
        {-1, 8, 1000, false, -1},
        {8, -1, 1000, false, -1},
        {kMax64, 2, kMax64, false, -1},
        {0, 8, 0, true, 0},
        {1397641772, 1, 1 << 20, false, -1},
    };
    for (const Case& c : cases) {
        qint64 bytes = -1;
        EXPECT_EQ(OutsideNumber::Bytes(c.count, c.size, c.limit, bytes), c.taken)
            << c.count << " x " << c.size;
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(OutsideNumberTest, WithinIncludesBothEnds) {
    EXPECT_TRUE(OutsideNumber::Within(1, 1, 3));
    EXPECT_TRUE(OutsideNumber::Within(3, 1, 3));
    EXPECT_FALSE(OutsideNumber::Within(0, 1, 3));
    EXPECT_FALSE(OutsideNumber::Within(kMax32, 1, 3));
}

}  // namespace
