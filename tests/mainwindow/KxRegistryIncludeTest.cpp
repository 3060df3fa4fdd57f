/*
 * Checks the table of command keywords and numbers in both directions: CommandName gives the
 * keyword for a number, CommandCode the number for a keyword. The two are not exact inverses,
 * since some numbers have no keyword to write and some keywords are understood but never written.
 */
#include <gtest/gtest.h>

#include "client/mainwindow/KxRegistryInclude.h"

using KxRegistryInclude::CommandCode;
using KxRegistryInclude::CommandName;

namespace {

// Every number with its keyword out ("" where pages never write one).
const char* const kOut[] = {
    "NONE",        "",           "MENU",     "BROWSE",
    "HELP",        "RECORD",     "QUERY",    "BACK",
    "QUIT",        "",           "LINK",     "SHELL",
    "SPAWN",       "",           "LOANIC",   "",
    "QUERYRESULT", "ADMIN",      "LANG",     "HTMLMOVE",
    "LOGIN",       "HBACK",      "SPAWN16",  "SPAWNDOC",
    "SPAWNDOC16",  "SHELLDOC",   "",         "WEBCLIENT",
    "DBSELECT",    "SETOPS",     "NAVIGATE", "PASSWORD",
    "CLIENTSETUP", "LOANSTART",  "LOANQUIT", "SHELLWIN",
    "INFO",        "KXRSELECT",  "IMAGE",    "SEEK",
    "OPEN",        "CLOSEALL",   "QUERYGET", "BOOLSTEM",
    "SHELF",       "IMAGELIST",  "ZOOMIN",   "ZOOMOUT",
    "MAP",         "LOANACTION", "IMAGEUM",  "IMAGETAG",
};

}  // namespace

TEST(KxRegistryIncludeTest, EveryNumberBothWays) {
    // Guards the index below. The table starts with number -1, so number n sits at place n + 1 and
    // the numbers -1 to 50 need 52 places; MENU, number 1, is at place 2.
    ASSERT_EQ(std::size(kOut), 52u);
    for (qint32 n = -1; n <= 50; ++n) {
        const QString name = QString::fromLatin1(kOut[n + 1]);
        EXPECT_EQ(CommandName(n), name) << n;
        // Numbers without a keyword cannot be read back: CommandCode answers 0 for an empty text,
        // whichever number it came from.
        if (!name.isEmpty()) {
            EXPECT_EQ(CommandCode(name), n) << n;
        }
    }
}

TEST(KxRegistryIncludeTest, KeywordsInOnly) {
    // 0 means not a keyword, while "none" is one and gives -1. Letter case is ignored, but blanks
    // are not trimmed, an argument is not cut off and digits are not read as a number.
    const struct {
        const char* in;
        qint32 number;
    } cases[] = {
        {"LOANOOC", 12}, {"QRYEXE", 14},    {"LOANSHOW", 25}, {"QRYRES", 15}, {"menu", 1},
        {"Menu", 1},     {"kxrselect", 36}, {"none", -1},     {" MENU", 0},   {"MENU ", 0},
        {"", 0},         {"MENU=A", 0},     {"8", 0},         {"UNKNOWN", 0}, {"queryresult", 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandCode(QString::fromLatin1(c.in)), c.number) << c.in;
}

TEST(KxRegistryIncludeTest, NumbersOutOfRangeHaveNoName) {
    // -2 and 51 lie just outside the table. The largest value would overflow if 1 were added to
    // form an index before the range was checked.
    for (qint32 n : {-1000, -2, 51, 52, 32767, std::numeric_limits<qint32>::min(),
                     std::numeric_limits<qint32>::max()})
        EXPECT_EQ(CommandName(n), QString()) << n;
}
