/*
 * Checks the reading of a command line into a collection of named switches and the writing of such
 * a collection back into a line. A table of lines runs twice: once against the expected rows, and
 * once through composing and parsing again, which must give the same rows. rows() turns a
 * collection into plain strings, so one comparison covers order, keys, names and values. The other
 * tests cover key case, an unclosed quote, and collections edited or filled in code before they
 * are composed.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include "platform/rtx/UtilityCommandLine.h"
#include "platform/rtx/UtilityErrors.h"

using KxRtxOle::Collection;
using KxRtxOle::Utility::SwitchItem;
namespace Utility = KxRtxOle::Utility;

namespace {

// The collection as (key, name, value) rows, key "-" for an item without a key.
QList<QStringList> rows(const Collection<SwitchItem>& switches) {
    QList<QStringList> out;
    // Positions start at 1, so the loop runs up to and including Count().
    for (qint32 i = 1; i <= switches.Count(); ++i) {
        const std::optional<QString> key = switches.KeyOf(i);
        out.append(
            {key.value_or(QStringLiteral("-")), switches.Item(i)->Name, switches.Item(i)->Desc});
    }
    Utility::ErrorClear();  // KeyOf records keyless items
    return out;
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits. The expected rows stand in the order in which the switches first appear.
struct ParseCase {
    const char* name;
    const char* line;
    QList<QStringList> expected;
};

class CommandLineParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParseTest, Reads) {
    const ParseCase& c = GetParam();
    Collection<SwitchItem> switches;
    ASSERT_FALSE(Utility::ParseCommandLine(QString::fromUtf8(c.line), switches));
    EXPECT_EQ(rows(switches), c.expected);
}

// The parse of what ComposeCommandLine writes is the collection it was given.
TEST_P(CommandLineParseTest, ComposedLineReadsBackTheSame) {
    const ParseCase& c = GetParam();
    Collection<SwitchItem> first;
    ASSERT_FALSE(Utility::ParseCommandLine(QString::fromUtf8(c.line), first));
    // The composed line may differ from the one read, for instance by writing / where the input
    // had -, so the test compares rows and not text.
    const QString composed = Utility::ComposeCommandLine(first);
    Collection<SwitchItem> second;
    ASSERT_FALSE(Utility::ParseCommandLine(composed, second)) << composed.toStdString();
    EXPECT_EQ(rows(second), rows(first)) << composed.toStdString();
}

// The rows fix the reading rules. A marker starts a switch after a blank, but not inside a value
// (/opt/kit) nor when it stands alone (1 - 2). Unquoted values keep inner blanks, and the first =
// ends the name. Inside quotes a doubled quote stands for one, while a backslash escapes nothing,
// so "C:\KIT\" ends at its last quote. Text before the first switch, or a switch quoted whole,
// becomes an item without key or name. A repeated switch keeps its first place and spelling but
// takes the last value.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineParseTest,
    ::testing::Values(
        ParseCase{"empty", "", {}}, ParseCase{"blanksOnly", "  \t ", {}},
        ParseCase{"bareSwitch", "/DEBUG", {{"DEBUG", "DEBUG", ""}}},
        ParseCase{"dashSwitch", "-DEBUG", {{"DEBUG", "DEBUG", ""}}},
        ParseCase{"value", "/DB=CATALOGO", {{"DB", "DB", "CATALOGO"}}},
        ParseCase{"dashValue", "-LOG=mario", {{"LOG", "LOG", "mario"}}},
        ParseCase{"emptyValue", "/APP=", {{"APP", "APP", ""}}},
        ParseCase{
            "several", "/CMD=BOOT /WAIT=3000", {{"CMD", "CMD", "BOOT"}, {"WAIT", "WAIT", "3000"}}},
        ParseCase{"quotedValue", "/DB=\"a b\" /X", {{"DB", "DB", "a b"}, {"X", "X", ""}}},
        ParseCase{"quotedWholeSwitch", "\"/DB=a b\"", {{"-", "", "/DB=a b"}}},
        ParseCase{"doubledQuote", "/PWD=\"a\"\"b\"", {{"PWD", "PWD", "a\"b"}}},
        ParseCase{"emptyQuotes", "/X=\"\" /Y", {{"X", "X", ""}, {"Y", "Y", ""}}},
        ParseCase{"unquotedPathWithBlanks",
                  "/OEM=C:\\Program Files\\KIT\\BRAND.DAT /DEBUG",
                  {{"OEM", "OEM", "C:\\Program Files\\KIT\\BRAND.DAT"}, {"DEBUG", "DEBUG", ""}}},
        ParseCase{"quotedPathEndingInBackslash",
                  "/OEM=\"C:\\KIT\\\" /LOG=x",
                  {{"OEM", "OEM", "C:\\KIT\\"}, {"LOG", "LOG", "x"}}},
        ParseCase{"unixPath", "/OEM=/opt/kit/brand.dat", {{"OEM", "OEM", "/opt/kit/brand.dat"}}},
        ParseCase{"blanksInsideValueKept", "/A=x  y", {{"A", "A", "x  y"}}},
        ParseCase{"productName",
                  "/DB=CAT /APP=Sorbela Rove",
                  {{"DB", "DB", "CAT"}, {"APP", "APP", "Sorbela Rove"}}},
        ParseCase{"valueAfterBareSwitch", "/OEM kit.dat", {{"OEM", "OEM", "kit.dat"}}},
        ParseCase{"equalsInValue", "/Q=a=b", {{"Q", "Q", "a=b"}}},
        ParseCase{"quotedName", "/\"A B\"=1", {{"A B", "A B", "1"}}},
        ParseCase{
            "repeatedSwitchKeepsLastValue", "/db=1 /X /DB=2", {{"db", "db", "2"}, {"X", "X", ""}}},
        ParseCase{"textBeforeSwitches",
                  "QRove.exe now /DEBUG",
                  {{"-", "", "QRove.exe now"}, {"DEBUG", "DEBUG", ""}}},
        ParseCase{"loneMarkerIsText", "/A=1 - 2", {{"A", "A", "1 - 2"}}},
        ParseCase{"tabsAreBlanks", "/A=1\t/B=2", {{"A", "A", "1"}, {"B", "B", "2"}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(CommandLineTest, KeysIgnoreCase) {
    Collection<SwitchItem> switches;
    ASSERT_FALSE(Utility::ParseCommandLine(QStringLiteral("/Debug /oem=x"), switches));
    EXPECT_TRUE(Utility::HasKey(switches, "DEBUG"));
    EXPECT_EQ(switches.Item(QStringLiteral("OEM"))->Desc, QStringLiteral("x"));
}

TEST(CommandLineTest, OpenQuoteFailsWithoutRepeatingTheLine) {
    Utility::ErrorClear();
    Collection<SwitchItem> switches;
    // An item from before the parse: the count of 0 below shows that a failed parse drops both
    // this one and /LOG=u, which was read before the open quote.
    ASSERT_FALSE(switches.Add(SwitchItem{QStringLiteral("OLD"), {}}, QStringLiteral("OLD")));
    EXPECT_TRUE(Utility::ParseCommandLine(QStringLiteral("/LOG=u /PWD=\"secret"), switches));
    EXPECT_EQ(switches.Count(), 0);
    EXPECT_EQ(Utility::LastErrorNumber(), 5);
    // A command line can carry a password, so the error text must not quote the part that failed.
    EXPECT_FALSE(Utility::LastErrorText().contains(QStringLiteral("secret")));
}

// The restart sets the logon switches of the stored connection and drops CFG, then hands the
// command line on.
TEST(CommandLineTest, RestartRewritesSwitches) {
    Collection<SwitchItem> switches;
    ASSERT_FALSE(Utility::ParseCommandLine(
        QStringLiteral("/DB=OLD /CFG=x.cfg /KXR=\"C:\\conn files\\a.kxr\""), switches));
    // Changed in place, so DB keeps its position at the head of the composed line.
    switches.Item(QStringLiteral("DB"))->Desc = QStringLiteral("Catalogo generale");
    // Add refuses a key that is present; it works here because the line read above has neither LOG
    // nor PWD, and both land at the end.
    ASSERT_FALSE(switches.Add(SwitchItem{QStringLiteral("LOG"), QStringLiteral("mario")},
                              QStringLiteral("LOG")));
    ASSERT_FALSE(switches.Add(SwitchItem{QStringLiteral("PWD"), QStringLiteral("p \"w\"")},
                              QStringLiteral("PWD")));
    ASSERT_FALSE(switches.Remove(QStringLiteral("CFG")));

    const QString line = Utility::ComposeCommandLine(switches);
    // Values with blanks are quoted and mario stays bare. Each quote inside a value is doubled, so
    // p "w" is written as "p ""w""".
    EXPECT_EQ(line, QStringLiteral("/DB=\"Catalogo generale\" /KXR=\"C:\\conn files\\a.kxr\" "
                                   "/LOG=mario /PWD=\"p \"\"w\"\"\""));
    Collection<SwitchItem> again;
    ASSERT_FALSE(Utility::ParseCommandLine(line, again));
    EXPECT_EQ(rows(again), rows(switches));
}

TEST(CommandLineTest, ComposeQuotesWhatWouldReadOtherwise) {
    Collection<SwitchItem> switches;
    // Written plainly, some of these would come back changed: /C=D=1, for one, would read as
    // switch C with the value D=1.
    const QList<QPair<QString, QString>> items{
        {QStringLiteral("A"), QStringLiteral("  blanks  ")},
        {QStringLiteral("B"), QStringLiteral("\"")},
        {QStringLiteral("C=D"), QStringLiteral("1")},
        {QStringLiteral("E F"), QStringLiteral("-x")},
        {QStringLiteral("G"), QStringLiteral("/y")},
    };
    // The name serves as the key too, as it does for parsed switches; otherwise the rows could not
    // match after reading back.
    for (const auto& [name, value] : items)
        ASSERT_FALSE(switches.Add(SwitchItem{name, value}, name));
    Collection<SwitchItem> again;
    ASSERT_FALSE(Utility::ParseCommandLine(Utility::ComposeCommandLine(switches), again));
    EXPECT_EQ(rows(again), rows(switches));
}

}  // namespace
