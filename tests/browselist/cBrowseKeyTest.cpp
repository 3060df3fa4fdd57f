/*
 * Checks that a browse key grows by writing to the row just past its last, and that rows outside
 * it are refused. The key's calls return true on failure and leave the number in LastErrorNumber,
 * so ASSERT_FALSE here means that the call worked.
 */
#include <gtest/gtest.h>

#include "client/browselist/cBrowseKey.h"
#include "platform/rtx/UtilityErrors.h"

using KxRtxOle::Utility::ErrorClear;
using KxRtxOle::Utility::LastErrorNumber;

TEST(cBrowseKeyTest, RowsAreAppendedOneAfterTheOther) {
    cBrowseKey key;
    EXPECT_EQ(key.Rows, 0);
    EXPECT_EQ(key.KeyNo, 0);
    EXPECT_EQ(key.TopRow, 0);
    // Row 1 of an empty key is Rows + 1, so this adds it. SetWidth(1) then changes that same row
    // and SetText(2) adds another: three calls, two rows.
    ASSERT_FALSE(key.SetText(1, QStringLiteral("ab")));
    ASSERT_FALSE(key.SetWidth(1, 52));
    ASSERT_FALSE(key.SetText(2, QStringLiteral("cd")));
    EXPECT_EQ(key.Rows, 2);
    QString text;
    qint16 width = 0;
    ASSERT_FALSE(key.Text(2, text));
    EXPECT_EQ(text, u"cd");
    ASSERT_FALSE(key.Width(1, width));
    EXPECT_EQ(width, 52);
    key.Clear();
    EXPECT_EQ(key.Rows, 0);
}

TEST(cBrowseKeyTest, RowsOutsideTheKeyFailWithSubscriptError) {
    cBrowseKey key;
    ASSERT_FALSE(key.SetText(1, QStringLiteral("a")));
    ASSERT_FALSE(key.SetWidth(1, 10));
    QString text = QStringLiteral("unchanged");
    qint16 width = 7;
    const struct {
        const char* what;
        std::function<bool()> call;
    } cases[] = {
        {"Text(0)", [&] { return key.Text(0, text); }},
        {"Width(0)", [&] { return key.Width(0, width); }},
        {"Text(Rows + 1) read", [&] { return key.Text(2, text); }},
        {"SetText(Rows + 2)", [&] { return key.SetText(3, QStringLiteral("x")); }},
        {"SetWidth(Rows + 2)", [&] { return key.SetWidth(3, 1); }},
        {"SetWidth(0)", [&] { return key.SetWidth(0, 1); }},
    };
    for (const auto& c : cases) {
        // Cleared before each call, so that a 9 left by the case before cannot pass for this
        // one's.
        ErrorClear();
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(LastErrorNumber(), 9) << c.what;
    }
    EXPECT_EQ(key.Rows, 1);
    EXPECT_EQ(text, u"unchanged");
    EXPECT_EQ(width, 7);
}
