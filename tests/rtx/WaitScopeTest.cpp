#include <gtest/gtest.h>

#include <QStringList>

#include "platform/rtx/WaitScope.h"

using KxRtxOle::WaitScope;

// Work asked for while a procedure waits runs only once the last wait has ended, in the order
// asked; with nothing waiting it runs at once. (This program has no event loop: the work runs as
// the last scope ends.)
TEST(WaitScopeTest, WorkWaitsForTheLastWaitAndKeepsItsOrder) {
    QStringList done;
    WaitScope::AfterWaits([&] { done.append(QStringLiteral("now")); });
    EXPECT_EQ(done, QStringList{QStringLiteral("now")});
    EXPECT_FALSE(WaitScope::Held());
    {
        const WaitScope outer;
        EXPECT_TRUE(WaitScope::Held());
        WaitScope::AfterWaits([&] { done.append(QStringLiteral("first")); });
        {
            const WaitScope inner;
            WaitScope::AfterWaits([&] { done.append(QStringLiteral("second")); });
        }
        EXPECT_TRUE(WaitScope::Held());
        EXPECT_EQ(done.size(), 1);
        EXPECT_EQ(WaitScope::Pending(), 2);
    }
    EXPECT_FALSE(WaitScope::Held());
    EXPECT_EQ(done, (QStringList{QStringLiteral("now"), QStringLiteral("first"),
                                 QStringLiteral("second")}));
    EXPECT_EQ(WaitScope::Pending(), 0);
}

// Work that waits itself leaves what was asked meanwhile for the end of its own wait.
TEST(WaitScopeTest, WorkThatWaitsDefersTheRest) {
    QStringList done;
    {
        const WaitScope waiting;
        WaitScope::AfterWaits([&] {
            const WaitScope again;
            WaitScope::AfterWaits([&] { done.append(QStringLiteral("later")); });
            done.append(QStringLiteral("first"));
        });
    }
    EXPECT_EQ(done, (QStringList{QStringLiteral("first"), QStringLiteral("later")}));
}
