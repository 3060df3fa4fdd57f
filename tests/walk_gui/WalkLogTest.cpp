// What a walk prints of its times: the median of each measure and every time taken, for a reader
// to look at. No bound stands beside them: a walk checks none (a loaded machine's clock is no
// measure), and a bound printed beside a time past it, with the walk passing, reads as a check
// that passed.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "WalkHarness.h"

TEST(WalkLogTest, PrintsEachMeasuresMedianWithoutABound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WalkLog log(dir.filePath(QStringLiteral("walk")));
    for (const qint64 ms : {460, 420, 510})
        log.Time("query", ms);
    log.Time("browse page", 12);
    ::testing::internal::CaptureStdout();
    log.Print({"query", "record", "browse page"});
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("query: median 460 ms of 3: 460 420 510\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("browse page: median 12 ms of 1: 12\n"), std::string::npos) << printed;
    // A measure without a time is left out.
    EXPECT_EQ(printed.find("record"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("bound"), std::string::npos) << printed;
}
