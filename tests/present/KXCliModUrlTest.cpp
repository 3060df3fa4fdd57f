/*
 * Checks how UrlSplit breaks a reference of the form url@@flags@@target into its parts, and what
 * it leaves in the outputs when it fails.
 */
#include <gtest/gtest.h>

#include "client/present/KXCliModUrl.h"
#include "platform/rtx/UtilityErrors.h"

// The flags come from the leading number, so 16384x gives 16384 and x12 gives 0. Halves go to the
// even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
TEST(KXCliModUrlTest, SplitsReferences) {
    const struct {
        const char* item;
        const char* url;
        qint32 flags;
        const char* target;
    } cases[] = {
        {"menu.htm", "menu.htm", 0, "_top"},
        {"a.htm@@@@main", "a.htm", 0, "main"},
        {"@@4", "", 4, "_top"},
        {"a.htm@@8192@@_self@@ignored", "a.htm", 8192, "_self"},
        {"a.htm@@16384x@@", "a.htm", 16384, "_top"},
        {"a.htm@@x12", "a.htm", 0, "_top"},
        {"a.htm@@ 2.5", "a.htm", 2, "_top"},
        {"a.htm@@3.5", "a.htm", 4, "_top"},
        {"a.htm@@-1", "a.htm", -1, "_top"},
        {"/srv/Pages/A.htm@@0@@f", "/srv/Pages/A.htm", 0, "f"},
    };
    for (const auto& c : cases) {
        // The outputs start with stale values, so a part that is not written shows up.
        QString url = QStringLiteral("old"), target;
        qint32 flags = 99;
        ASSERT_FALSE(KXCliMod::UrlSplit(QString::fromLatin1(c.item), url, target, flags)) << c.item;
        EXPECT_EQ(url, QString::fromLatin1(c.url)) << c.item;
        EXPECT_EQ(flags, c.flags) << c.item;
        EXPECT_EQ(target, QString::fromLatin1(c.target)) << c.item;
    }
}

TEST(KXCliModUrlTest, EmptyReferenceAndOverflowFail) {
    QString url, target;
    qint32 flags = 5;
    KxRtxOle::Utility::ErrorClear();
    EXPECT_TRUE(KXCliMod::UrlSplit({}, url, target, flags));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("KXCliMod.UrlSplit"));
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(target, QStringLiteral("_top"));
    // 1e12 is read as a number but exceeds the qint32 maximum of 2147483647.
    EXPECT_TRUE(KXCliMod::UrlSplit(QStringLiteral("a@@1e12"), url, target, flags));
}
