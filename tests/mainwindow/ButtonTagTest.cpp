/*
 * Pins down the tag text of a button, a number, a comma, a command, an equals sign and an
 * argument: SetTagData builds it and GetTagData takes it apart. Both return true on failure, so a
 * call that should work is wrapped in a FALSE check. A failure is also recorded in Utility's
 * shared error state, and the tests that provoke one clear it before and after. Results come back
 * through reference arguments, filled with marker values first so that an untouched one differs
 * from an emptied one.
 */
#include <gtest/gtest.h>

#include "client/mainwindow/ButtonTag.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// One tag with what GetTagData must leave in its outputs. A row has no field for the return value,
// because the call succeeds in each of them.
struct TagCase {
    const char* tag;
    // When set, a tag whose number is 0 gives an empty command and an empty argument: compare the
    // two "0,BACK=" rows.
    bool keyboardOnly;
    const char* cmd;
    const char* arg;  // what Arg holds afterwards; it starts as "keep"
    bool keyFlag;     // starts false
};

}  // namespace

TEST(ButtonTagTest, SetTagDataWritesTheFlagsMagnitude) {
    QString tag;
    // The sign is dropped, so -1 is written as 1. The equals sign is written even when the
    // argument is empty.
    ASSERT_FALSE(ButtonTag::SetTagData(tag, QStringLiteral("BACK"), {}, -1));
    EXPECT_EQ(tag, QStringLiteral("1,BACK="));
    ASSERT_FALSE(ButtonTag::SetTagData(tag, QStringLiteral("QUERY"), QStringLiteral("FORM1"), 0));
    EXPECT_EQ(tag, QStringLiteral("0,QUERY=FORM1"));
    ASSERT_FALSE(ButtonTag::SetTagData(tag, QStringLiteral("X"), {}, -32767));
    EXPECT_EQ(tag, QStringLiteral("32767,X="));
}

TEST(ButtonTagTest, SetTagDataRefusesAFlagBeyondSixteenBits) {
    KxRtxOle::Utility::ErrorClear();
    QString tag = QStringLiteral("before");
    // The magnitude 32768 is one more than a signed 16-bit number holds, while -32767 in the test
    // above still passes. On refusal the caller's tag keeps its old text.
    EXPECT_TRUE(ButtonTag::SetTagData(tag, QStringLiteral("BACK"), {}, -32768));
    EXPECT_EQ(tag, QStringLiteral("before"));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("MainFrm.SetTagData"));
    KxRtxOle::Utility::ErrorClear();
}

TEST(ButtonTagTest, GetTagDataGrammar) {
    // The first comma ends the number and the next equals sign ends the command, so "1,OPEN=a=b"
    // has the argument "a=b". Without an equals sign the argument is not written at all and stays
    // "keep". The number is read from the leading digits after blanks: "  7abc" counts as set,
    // while "x1" and an empty number count as 0.
    const TagCase cases[] = {
        {"1,OPEN=a=b", false, "OPEN", "a=b", true},
        {"1,OPEN=x,y", false, "OPEN", "x,y", true},
        {"0,BACK=", true, "", "", false},
        {"0,BACK=", false, "BACK", "", false},
        {"1,BACK", false, "BACK", "keep", true},
        {",X=Y", false, "X", "Y", false},
        {"1,", false, "", "keep", true},
        {"", false, "", "keep", false},
        {"  7abc,K=", true, "K", "", true},
        {"x1,K=", true, "", "", false},
    };
    for (const TagCase& c : cases) {
        QString cmd = QStringLiteral("junk");
        QString arg = QStringLiteral("keep");
        bool keyFlag = false;
        EXPECT_FALSE(
            ButtonTag::GetTagData(QString::fromUtf8(c.tag), cmd, arg, c.keyboardOnly, keyFlag))
            << c.tag;
        EXPECT_EQ(cmd, QString::fromUtf8(c.cmd)) << c.tag;
        EXPECT_EQ(arg, QString::fromUtf8(c.arg)) << c.tag;
        EXPECT_EQ(keyFlag, c.keyFlag) << c.tag;
    }
}

TEST(ButtonTagTest, ATagWithoutCommaIsMalformed) {
    KxRtxOle::Utility::ErrorClear();
    QString cmd;
    QString arg = QStringLiteral("keep");
    bool keyFlag = true;
    // A text that is not empty but has no comma fails, unlike the empty tag above. The whole text
    // still comes back as the command, while argument and flag are left alone; the flag starts as
    // true so that a reset would show.
    EXPECT_TRUE(ButtonTag::GetTagData(QStringLiteral("BACK=1"), cmd, arg, false, keyFlag));
    EXPECT_EQ(cmd, QStringLiteral("BACK=1"));
    EXPECT_EQ(arg, QStringLiteral("keep"));
    EXPECT_TRUE(keyFlag);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("MainFrm.GetTagData"));
    KxRtxOle::Utility::ErrorClear();
}
