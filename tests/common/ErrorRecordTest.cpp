/*
 * Checks how ErrorRecord carries the error being handled, held by Err, into the utility library's
 * last-error record. Tests raise an error, record it with some flags, source or description, and
 * then read both sides. Both records outlive a single test, so the fixture clears them before each
 * one.
 */
#include <gtest/gtest.h>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"

using namespace KxRtxOle::Utility;

namespace {

class ErrorRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        Err::Clear();
        ErrorClear();
    }
};

TEST_F(ErrorRecordTest, FlagsZeroRecordsTheHandledErrorAndClearsIt) {
    // An edge case: 65535 is recorded as number 0, while its description and source come over
    // unchanged.
    Err::Raise(65535, "runtime", "overflow");
    DvRtxExtra::ErrorRecord(DvRtxExtra::RecordArgs{}, 0);
    EXPECT_EQ(LastErrorNumber(), 0);
    EXPECT_EQ(LastErrorDescription(), "overflow");
    EXPECT_EQ(LastErrorSource(), "runtime");
    EXPECT_EQ(Err::Number(), 0);
}

TEST_F(ErrorRecordTest, SourceReplacesTheErrorsOwn) {
    Err::Raise(53, "runtime", "File not found");
    DvRtxExtra::ErrorRecord("qlcModule.ClientLog");
    EXPECT_EQ(LastErrorNumber(), 53);
    EXPECT_EQ(LastErrorSource(), "qlcModule.ClientLog");
}

TEST_F(ErrorRecordTest, PassThroughLeavesTheHandledErrorAndKeepsThePendingOne) {
    Err::Raise(20018, "inner", "Field missing");
    // This first call makes 20018 the pending error that the second one must not overwrite.
    DvRtxExtra::ErrorRecord("qlcModule.RecordFieldLoad");
    Err::Raise(5, "", "still handled");
    // With flag 4 the new source only joins the trail; error 5 stays in Err and is not recorded.
    DvRtxExtra::ErrorRecord("qlcModule.Caller", 4);
    EXPECT_EQ(Err::Number(), 5);
    EXPECT_EQ(LastErrorNumber(), 20018);
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordFieldLoad");
    EXPECT_EQ(LastErrorTrail(), QStringList{"qlcModule.Caller"});
}

TEST_F(ErrorRecordTest, DescriptionJoinsTheErrorsOwn) {
    struct Case {
        QString own;
        QString given;
        QString expected;
    };
    // The given text leads and the error's own follows in brackets, which are left out when it is
    // empty.
    const Case cases[] = {
        {"", "Given", "Given"},
        {"Own", "Given", "Given (Own)"},
    };
    for (const Case& c : cases) {
        Err::Raise(20001, "", c.own);
        DvRtxExtra::RecordArgs args;
        args.description = c.given;
        DvRtxExtra::ErrorRecord(args);
        EXPECT_EQ(LastErrorDescription(), c.expected) << c.own.toStdString();
    }
}

TEST_F(ErrorRecordTest, FlagTwoAppendsTheSystemTextOnANewLine) {
    Err::Raise(70, "", "");
    Err::SetDllError(13);
    DvRtxExtra::ErrorRecord(DvRtxExtra::RecordArgs{}, 2);
    // The error's own description is empty, so the line break comes first; the system's wording
    // varies, so only its presence is checked.
    EXPECT_TRUE(LastErrorDescription().startsWith("\r\n"));
    EXPECT_GT(LastErrorDescription().size(), 2);
}

TEST_F(ErrorRecordTest, ExitBlockDropsWhatTheCleanUpRecorded) {
    Err::Raise(20008, "", "first");
    DvRtxExtra::ErrorRecord("A.First");
    {
        // When this object leaves its scope, the record from before it, 20008, is back and error
        // 99 is gone.
        ExitBlock bracket;
        Err::Raise(99, "", "clean-up failure");
        DvRtxExtra::ErrorRecord("A.CleanUp");
    }
    EXPECT_EQ(LastErrorNumber(), 20008);
    EXPECT_EQ(LastErrorSource(), "A.First");
}

}  // namespace
