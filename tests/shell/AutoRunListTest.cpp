/*
 * Checks how one text line of the autorun list is split into an entry, and how the values under a
 * registry key become such lines. Parsing is tested on literal lines alone, while listing needs
 * the shell fixture, whose registry starts without the key. Both sides meet at the " ==> " between
 * a value's name and its data.
 */
#include "ShellTestSupport.h"
#include "shell/AutoRunList.h"

namespace {

using Entry = AutoRunList::Entry;

TEST(AutoRunListParseTest, TypeCodeAndCommand) {
    struct Case {
        const char* line;
        Entry::Kind type;
        const char* program;
        const char* parameters;
        const char* folder;
    };
    // An opening quote without its partner takes the whole rest as the program, less the trailing
    // spaces. The folder ends before the last slash or backslash, and stays empty for a bare name.
    const Case cases[] = {
        {"Uno ==> KXW=/usr/bin/touch /tmp/a", Entry::Wait, "/usr/bin/touch", "/tmp/a", "/usr/bin"},
        {"Due ==> KXM=xclock", Entry::NoWait, "xclock", "", ""},
        {"Tre ==> KXW=\"/opt/My Tools/run\"   -a \"b c\"", Entry::Wait, "/opt/My Tools/run",
         "-a \"b c\"", "/opt/My Tools"},
        {"Quattro ==> KXW=\"C:\\Program Files\\Tool\\tool.exe  ", Entry::Wait,
         "C:\\Program Files\\Tool\\tool.exe", "", "C:\\Program Files\\Tool"},
        {"Cinque ==> KXM=prog    x  y", Entry::NoWait, "prog", "x  y", ""},
        // Not entries of the list: ticked and skipped by the runner.
        {"lower ==> kxw=/bin/true", Entry::Skip, "", "", ""},
        {"number ==> 42", Entry::Skip, "", "", ""},
        {"late ==> KXWX=/bin/true", Entry::Skip, "", "", ""},
        {"windows ==> EXM=/bin/true", Entry::Skip, "", "", ""},
        {"no separator KXW=/bin/true", Entry::Skip, "", "", ""},
        {"a ==> b ==> KXW=/bin/true", Entry::Skip, "", "", ""},
        {"empty ==> ", Entry::Skip, "", "", ""},
    };
    for (const Case& c : cases) {
        const Entry e = AutoRunList::Parse(QString::fromUtf8(c.line));
        EXPECT_EQ(e.Type, c.type) << c.line;
        EXPECT_EQ(e.Program, QString::fromUtf8(c.program)) << c.line;
        EXPECT_EQ(e.Parameters, QString::fromUtf8(c.parameters)) << c.line;
        EXPECT_EQ(e.Folder, QString::fromUtf8(c.folder)) << c.line;
    }
    // Command keeps the text after the code whole, before the split into program and parameters.
    EXPECT_EQ(AutoRunList::Parse(QStringLiteral("x ==> KXM=a b")).Command, QStringLiteral("a b"));
}

class AutoRunListTest : public ShellTest::ShellFixture {};

// The list as the autorun list editor writes it: "KXW=" or "KXM=" and the command, one string
// value per entry under the maker key's KXRun.
TEST_F(AutoRunListTest, LinesInRegistryOrder) {
    EXPECT_TRUE(AutoRunList::Lines().isEmpty());  // no key, no list
    const QString key = QStringLiteral("Software\\Kolvern\\KXRun");
    RegistryWrite(key, QString(), QString());
    RegistryWrite(key, QStringLiteral("Pulizia"), QStringLiteral("KXW=/usr/local/bin/clean -q"));
    RegistryWrite(key, QStringLiteral("Orologio"), QStringLiteral("KXM=xclock"));
    // Written last and expected last: sorting by name would exactly reverse these three. The
    // number is listed as plain text, which the parser skips for want of a code.
    RegistryWrite(key, QStringLiteral("Numero"), 5, WinReg::REG_DWORD);
    EXPECT_EQ(
        AutoRunList::Lines(),
        (QStringList{QStringLiteral(" ==> "),
                     QStringLiteral("Pulizia ==> KXW=/usr/local/bin/clean -q"),
                     QStringLiteral("Orologio ==> KXM=xclock"), QStringLiteral("Numero ==> 5")}));
}

}  // namespace
