/*
 * Checks the steps that turn a DVQ link into something to carry out. IsCommandLink recognises the
 * scheme, Commands strips the prefix and cuts the rest at double ampersands, GetDvqFlags takes
 * flag words out of a command, and SplitCommand parts the keyword from its argument. GetDvqFlags
 * works in place: it shortens the caller's text and adds bits to the caller's flags.
 */
#include <gtest/gtest.h>

#include "client/mainwindow/DvqLink.h"
#include "client/navigation/ActionRecord.h"

// The colon belongs to the scheme, and the scheme must stand at the very start of the text.
// Nothing has to follow it: "Dvq:" is a command link that holds no commands.
TEST(DvqLinkTest, SchemeInAnyCase) {
    EXPECT_TRUE(DvqLink::IsCommandLink(QStringLiteral("DVQ:MENU=A")));
    EXPECT_TRUE(DvqLink::IsCommandLink(QStringLiteral("dvq:MENU=A")));
    EXPECT_TRUE(DvqLink::IsCommandLink(QStringLiteral("Dvq:")));
    EXPECT_FALSE(DvqLink::IsCommandLink(QStringLiteral("DVQ")));
    EXPECT_FALSE(DvqLink::IsCommandLink(QStringLiteral("XDVQ:MENU")));
    EXPECT_FALSE(DvqLink::IsCommandLink(QStringLiteral("file:///DVQ:x")));
    EXPECT_FALSE(DvqLink::IsCommandLink(QString()));
}

TEST(DvqLinkTest, CommandsOfALink) {
    // Slashes are stripped first and question marks after them, so "DVQ:?/MENU=MAIN" keeps the
    // slash behind its question mark. A double ampersand ends a command rather than parting two: a
    // trailing one adds nothing, yet "DVQ:&&" gives one empty command. A single ampersand is plain
    // text, and as the cut goes from left to right, "QUERY=X&&&" leaves "&" as the second command.
    const struct {
        const char* link;
        QStringList commands;
    } cases[] = {
        {"DVQ:MENU=MAIN", {"MENU=MAIN"}},
        {"DVQ://?MENU=MAIN", {"MENU=MAIN"}},
        {"DVQ://??MENU=MAIN", {"MENU=MAIN"}},
        {"DVQ://MENU=MAIN", {"MENU=MAIN"}},
        {"DVQ:?/MENU=MAIN", {"/MENU=MAIN"}},
        {"DVQ:", {}},
        {"DVQ://?", {}},
        {"DVQ:MENU=A&&HELP=B", {"MENU=A", "HELP=B"}},
        {"DVQ:MENU=A&&", {"MENU=A"}},
        {"DVQ:MENU=A&&&&HELP=B", {"MENU=A", "", "HELP=B"}},
        {"DVQ:&&", {""}},
        {"DVQ:&&&&", {"", ""}},
        {"DVQ:NAVIGATE=a=b&c", {"NAVIGATE=a=b&c"}},
        {"DVQ:MENU=$$Site$$|LOG", {"MENU=$$Site$$|LOG"}},
        {"DVQ:QUERY=X&&&", {"QUERY=X", "&"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DvqLink::Commands(QString::fromLatin1(c.link)), c.commands) << c.link;
}

TEST(DvqLinkTest, FlagWords) {
    // The text is cut at "|" and each piece is compared whole, in any case; flag words go and the
    // rest stays in order. "LOGX" and "MENU=Log" are therefore no flags, and empty pieces survive,
    // as in "MENU=A||B". In the row with four flag words only three bits come back, so not each
    // word has a bit of its own.
    const struct {
        const char* in;
        const char* out;
        qint32 flags;
    } cases[] = {
        {"SHELL=prog|MAXIMIZE", "SHELL=prog", ActionFlag::Maximize},
        {"LOG|MENU=A", "MENU=A", ActionFlag::Log},
        {"MENU=A|x|LOG", "MENU=A|x", ActionFlag::Log},
        {"log|Minimize|runonce|normal|HELP=h", "HELP=h", 1 | 4 | 8},
        {"MENU=A||B", "MENU=A||B", 0},
        {"", "", 0},
        {"|", "|", 0},
        {"LOGX|MENU=Log", "LOGX|MENU=Log", 0},
    };
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.in);
        qint32 flags = 0;
        ASSERT_FALSE(DvqLink::GetDvqFlags(text, flags));
        EXPECT_EQ(text, QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(flags, c.flags) << c.in;
    }
    // Bits add to what the record already holds.
    QString text = QStringLiteral("HELP=B");
    qint32 flags = ActionFlag::Log;
    ASSERT_FALSE(DvqLink::GetDvqFlags(text, flags));
    EXPECT_EQ(flags, ActionFlag::Log);
}

TEST(DvqLinkTest, KeywordAndArgument) {
    // The first equals sign parts the two, so the argument may hold more of them. Both outputs are
    // written on each call: "BACK" must clear the "a=b" that the call before it left behind.
    QString keyword, argument = QStringLiteral("old");
    DvqLink::SplitCommand(QStringLiteral("NAVIGATE=a=b"), keyword, argument);
    EXPECT_EQ(keyword, QStringLiteral("NAVIGATE"));
    EXPECT_EQ(argument, QStringLiteral("a=b"));
    DvqLink::SplitCommand(QStringLiteral("BACK"), keyword, argument);
    EXPECT_EQ(keyword, QStringLiteral("BACK"));
    EXPECT_EQ(argument, QString());
    DvqLink::SplitCommand(QStringLiteral("=x"), keyword, argument);
    EXPECT_EQ(keyword, QString());
    EXPECT_EQ(argument, QStringLiteral("x"));
}
