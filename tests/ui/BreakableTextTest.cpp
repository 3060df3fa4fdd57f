// A long word in a wrapped label gets places to break: a path and a setting's name after their
// separators, any long run between its characters; the text reads the same.
#include <gtest/gtest.h>

#include "platform/ui/BreakableText.h"

TEST(BreakableTextTest, ALongWordGetsPlacesToBreak) {
    // U+200B, the zero-width space: it draws nothing but allows a line break. The table spells it
    // as z because it could not be seen inside a literal.
    const QString z(QChar(0x200B));
    const struct {
        const char* name;
        QString text;
        // Thirty letters without a separator are cut after 24, leaving 6. A combining mark does
        // not count as a character of its own: after 23 letters, "e" with two accents is the 24th,
        // and the break comes behind both accents.
        QString shown;
    } cases[] = {
        {"words", QStringLiteral("Il catalogo non risponde."),
         QStringLiteral("Il catalogo non risponde.")},
        {"a setting's name", QStringLiteral("registry.Databases[DEMO].Browses[WHOLETITLES]: x"),
         QStringLiteral("registry.") + z + QStringLiteral("Databases[") + z +
             QStringLiteral("DEMO].") + z + QStringLiteral("Browses[") + z +
             QStringLiteral("WHOLETITLES]: x")},
        {"a short word", QStringLiteral("SORBELA.INI /tmp/a.txt"),
         QStringLiteral("SORBELA.INI /tmp/a.txt")},
        {"a long path", QStringLiteral("/home/lettore/.config\\sorbela"),
         QStringLiteral("/") + z + QStringLiteral("home/") + z + QStringLiteral("lettore/") + z +
             QStringLiteral(".") + z + QStringLiteral("config\\") + z + QStringLiteral("sorbela")},
        {"a run too long", QString(30, u'A') + QStringLiteral(" b"),
         QString(24, u'A') + z + QString(6, u'A') + QStringLiteral(" b")},
        {"marks stay with their letter", QString(24, u'a') + QStringLiteral("e\u0301x"),
         QString(24, u'a') + z + QStringLiteral("e\u0301x")},
        {"a mark right at the limit", QString(23, u'a') + QStringLiteral("e\u0301\u0301x"),
         QString(23, u'a') + QStringLiteral("e\u0301\u0301") + z + QStringLiteral("x")},
    };
    // The name goes into the failure message, since all cases run inside one test.
    for (const auto& c : cases) {
        EXPECT_EQ(BreakableText::ForLabel(c.text), c.shown) << c.name;
        // Taking the zero-width spaces out again must give the input, so nothing else may be
        // added, lost or replaced.
        EXPECT_EQ(BreakableText::ForLabel(c.text).remove(QChar(0x200B)), c.text) << c.name;
    }
}
