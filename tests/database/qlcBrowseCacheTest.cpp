/*
 * Tests the row cache of a list, which files each row under its key number and refuses a second
 * row for the same number. A row can later be overwritten in place by a reply, and the last test
 * fixes what a lookup then gives.
 */
#include <gtest/gtest.h>

#include "client/database/qlcBrowseCache.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

using KxRtxOle::Utility::LastErrorSource;

namespace {

class qlcBrowseCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
    }
    qlcBrowseCache cache;
};

TEST_F(qlcBrowseCacheTest, SecondRowForAKeyNumberIsRefusedAndTheFirstKept) {
    EXPECT_FALSE(cache.RowAdd("first", 5, 2));
    EXPECT_TRUE(cache.RowAdd("second", 5, 9));
    EXPECT_EQ(LastErrorSource(), "qlcBrowseCache.RowAdd");
    qint32 keyNo = 5;
    QByteArray value;
    qint32 occs = 0;
    ASSERT_FALSE(cache.RowGet(keyNo, value, occs));
    EXPECT_EQ(value, "first");
    EXPECT_EQ(occs, 2);
    EXPECT_EQ(cache.Rows.Count(), 1);
}

TEST_F(qlcBrowseCacheTest, MissingRowFailsAndLeavesTheArguments) {
    qint32 keyNo = 3;
    QByteArray value = "kept";
    qint32 occs = 7;
    EXPECT_TRUE(cache.RowGet(keyNo, value, occs));
    EXPECT_EQ(LastErrorSource(), "qlcBrowseCache.RowGet");
    EXPECT_FALSE(cache.RowAdd("x", 4));
    // A row for key 4 does not answer for key 3, and a failed lookup must not touch the caller's
    // three variables.
    EXPECT_TRUE(cache.RowGet(keyNo, value, occs));
    EXPECT_EQ(keyNo, 3);
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(occs, 7);
}

TEST_F(qlcBrowseCacheTest, RowWithoutCountHoldsZero) {
    // The count is left out and reads back as 0. The collection key is the number as decimal text,
    // sign included.
    ASSERT_FALSE(cache.RowAdd("x", -12));
    qint32 keyNo = -12;
    QByteArray value;
    qint32 occs = 99;
    ASSERT_FALSE(cache.RowGet(keyNo, value, occs));
    EXPECT_EQ(occs, 0);
    EXPECT_TRUE(cache.Rows.Exists("-12"));
}

TEST_F(qlcBrowseCacheTest, RowAnsweredByPositionKeepsItsKeyButGivesTheReply) {
    // Position 2 was added under key 11 and keeps that key when its content is replaced. Asking
    // for 11 therefore changes keyNo to 40, while asking for 40 finds nothing.
    ASSERT_FALSE(cache.RowAdd({}, 10));
    ASSERT_FALSE(cache.RowAdd({}, 11));
    // A reply writes its rows by position.
    *cache.Rows.Item(2) = qlcBrowseCacheItem{"answered", 40, 3};
    cache.Filled = true;
    qint32 keyNo = 11;
    QByteArray value;
    qint32 occs = 0;
    ASSERT_FALSE(cache.RowGet(keyNo, value));
    EXPECT_EQ(keyNo, 40);
    EXPECT_EQ(value, "answered");
    keyNo = 40;
    EXPECT_TRUE(cache.RowGet(keyNo, value, occs));
}

}  // namespace
