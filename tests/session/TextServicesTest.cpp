/*
 * Checks the text services of a logged-on registry: filling in variables, choosing texts and files
 * by language, escaping HTML and handling parameter strings. The tests share one registry, logged
 * on once for the suite, and before each test the last error is cleared and the language set back
 * to IT. Other changes, such as reserved variables or entities, stay unless a test undoes them.
 * Calls that report an outcome return true for failure.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "SessionFixture.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

using KxRegSvr::Registry;
namespace Utility = KxRtxOle::Utility;

namespace {

// One logged-on session on the fixture registry, shared by the tests of this file.
class TextServicesTest : public ::testing::Test {
protected:
    // Runs once before the first test, when no fixture object exists yet, which is why the folder
    // and the registry are static.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        registry_ = new Registry;
        const QString file = SessionFixture::write(*dir_, SessionFixture::minimal());
        ASSERT_FALSE(
            registry_->LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret")));
    }
    static void TearDownTestSuite() {
        // The registry goes before the folder, because deleting the QTemporaryDir also removes the
        // files the registry was loaded from.
        delete registry_;
        delete dir_;
    }
    // Several tests switch to EN; without this reset the expected Italian texts would depend on
    // the order in which tests run.
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_FALSE(registry_->User().SetLanguage(QStringLiteral("IT")));
    }

    static QTemporaryDir* dir_;
    static Registry* registry_;
};

QTemporaryDir* TextServicesTest::dir_ = nullptr;
Registry* TextServicesTest::registry_ = nullptr;

}  // namespace

TEST_F(TextServicesTest, SubstituteVars) {
    struct Case {
        const char* text;
        const char* expected;
        bool replaced;
    };
    const Case cases[] = {
        {"$$PATCHES$$", "464=IDN", true},
        {"$$NOPE$$", "??NOPE??", true},
        {"a $$PATCHES$$ b $$NOPE$$ c", "a 464=IDN b ??NOPE?? c", true},
        {"no variables", "no variables", false},
        {"price $$ and more", "price $$ and more", false},
        {"$$DVQ@RESULT$$ kept", "$$DVQ@RESULT$$ kept", false},
        {"$$GREETING$$", "Ciao", true},
        {"$$$$", "$$$$", false},
    };
    for (const Case& c : cases) {
        bool replaced = false;
        EXPECT_EQ(registry_->SubstituteVars(QString::fromUtf8(c.text), registry_->Variables().Items,
                                            &replaced),
                  QString::fromUtf8(c.expected))
            << c.text;
        EXPECT_EQ(replaced, c.replaced) << c.text;
    }
    // The same variable list now yields the English text: the choice follows the user's language
    // at the time of the call, and the code is accepted in lower case.
    ASSERT_FALSE(registry_->User().SetLanguage(QStringLiteral("en")));
    EXPECT_EQ(
        registry_->SubstituteVars(QStringLiteral("$$GREETING$$"), registry_->Variables().Items),
        QStringLiteral("Hello"));
}

TEST_F(TextServicesTest, SubstitutedValuesAreNotScannedAgain) {
    // The value contains its own marker, so scanning the result again would find $$LOOP$$ without
    // end. One pass puts the value in and moves on.
    ASSERT_FALSE(registry_->SetReservedVar(QStringLiteral("LOOP"), QStringLiteral("$$LOOP$$")));
    EXPECT_EQ(registry_->SubstituteVars(QStringLiteral("$$LOOP$$"), registry_->Variables().Items),
              QStringLiteral("$$LOOP$$"));
    ASSERT_FALSE(registry_->SetReservedVar(QStringLiteral("RSV_PRODUCTNAME"),
                                           QStringLiteral("Sorbela Rove")));
    EXPECT_EQ(registry_->SubstituteVars(QStringLiteral("$$RSV_PRODUCTNAME$$"),
                                        registry_->Variables().Items),
              QStringLiteral("Sorbela Rove"));
    // A reserved variable without a name is refused.
    EXPECT_TRUE(registry_->SetReservedVar(QString(), QStringLiteral("x")));
}

// The argument takes the place of %% in the text. A text lacking the current language falls back
// to the default one, and a number without any text still gives a readable line.
TEST_F(TextServicesTest, MessageTextInBothLanguagesWithFallback) {
    EXPECT_EQ(registry_->MessageText(20016, QStringLiteral("TITLES")),
              QStringLiteral("Definizione non trovata: TITLES"));
    ASSERT_FALSE(registry_->User().SetLanguage(QStringLiteral("EN")));
    EXPECT_EQ(registry_->MessageText(20016, QStringLiteral("TITLES")),
              QStringLiteral("Definition not found: TITLES"));
    // No English text: the default language's.
    EXPECT_EQ(registry_->MessageText(20024), QStringLiteral("Operazione non possibile."));
    // This text has no %%, so the argument is appended after a colon instead of being lost.
    EXPECT_EQ(registry_->MessageText(20024, QStringLiteral("x")),
              QStringLiteral("Operazione non possibile.: x"));
    EXPECT_EQ(registry_->MessageText(29999), QStringLiteral("Errore 29999"));

    // The table is asked directly here, with the language passed in: keys match without regard to
    // case, and a missing key gives an empty string.
    const KxRegSvr::TextTable& messages = registry_->Config().Messages;
    EXPECT_EQ(messages.Text(QStringLiteral("CLI SHUTDOWN"), QStringLiteral("EN")),
              QStringLiteral("Close?"));
    EXPECT_EQ(messages.Text(QStringLiteral("cli shutdown"), QStringLiteral("IT")),
              QStringLiteral("Chiudere?"));
    EXPECT_EQ(messages.Text(QStringLiteral("ONLY ITALIAN"), QStringLiteral("EN")),
              QStringLiteral("Solo italiano"));
    EXPECT_EQ(messages.Text(QStringLiteral("MISSING"), QStringLiteral("IT")), QString());
    // DE is not among the fixture's languages, so the call fails and the EN set above stays in
    // force.
    EXPECT_TRUE(registry_->User().SetLanguage(QStringLiteral("DE")));
    EXPECT_EQ(registry_->User().LanguageCode, QStringLiteral("EN"));
}

TEST_F(TextServicesTest, LocalizedText) {
    KxRegSvr::Captions captions;
    EXPECT_EQ(registry_->LocalizedText(captions, QStringLiteral("IT")), QString());
    auto add = [&](const QString& language, const QString& text) {
        auto item = std::make_shared<KxRegSvr::TextItem>();
        item->Key = language;
        item->Desc = text;
        (void)captions.Items.Add(item, language);
    };
    add(QStringLiteral("EN"), QStringLiteral("Title"));
    // The only text present is used even though it is in another language.
    EXPECT_EQ(registry_->LocalizedText(captions, QStringLiteral("IT")), QStringLiteral("Title"));
    add(QStringLiteral("IT"), QStringLiteral("Titolo"));
    EXPECT_EQ(registry_->LocalizedText(captions, QStringLiteral("IT")), QStringLiteral("Titolo"));
    EXPECT_EQ(registry_->LocalizedText(captions, QStringLiteral("EN")), QStringLiteral("Title"));
    // With both texts present, an unknown language gets the Italian one although the English was
    // added first, so the order of adding does not decide.
    EXPECT_EQ(registry_->LocalizedText(captions, QStringLiteral("DE")), QStringLiteral("Titolo"));
}

// The result is a position counted from 1, matching Item(), and 0 means that the list is empty.
// "DE" has no file of its own and gets position 1, the Italian page.
TEST_F(TextServicesTest, PickLanguageFile) {
    const KxRegSvr::Database& db = *registry_->CurrentDatabase();
    const auto& help = (*db.Pages.Item(QStringLiteral("HELP")))->HtmlFiles;
    EXPECT_EQ(registry_->PickLanguageFile(help, QStringLiteral("IT")), 1);
    EXPECT_EQ(registry_->PickLanguageFile(help, QStringLiteral("en")), 2);
    EXPECT_EQ(registry_->PickLanguageFile(help, QStringLiteral("DE")), 1);
    EXPECT_TRUE((*help.Item(2))->FileName.endsWith(QStringLiteral("pages/help_en.htm")));
    const auto& home = (*db.Menus.Item(QStringLiteral("HOME")))->HtmlFiles;
    EXPECT_EQ(registry_->PickLanguageFile(home, QStringLiteral("EN")), 1);
    EXPECT_EQ(registry_->PickLanguageFile(KxRegSvr::LanguageFiles(), QStringLiteral("IT")), 0);

    // A list holding just an English file still yields that file for IT, so 0 is not the answer
    // for a mere language mismatch.
    KxRegSvr::LanguageFiles english;
    auto file = std::make_shared<KxRegSvr::LanguageFile>();
    file->Language = QStringLiteral("EN");
    (void)english.Add(file, QStringLiteral("EN"));
    EXPECT_EQ(registry_->PickLanguageFile(english, QStringLiteral("IT")), 1);
}

TEST_F(TextServicesTest, HtmlEscape) {
    EXPECT_EQ(registry_->HtmlEscape(QStringLiteral("a<b>&\"c'")),
              QStringLiteral("a&lt;b&gt;&amp;&quot;c&#39;"));
    // The first check ran without added entities and gave &lt; for "<"; the entries added from
    // here on decide the output, giving &#60; instead.
    registry_->EntityTableClear();
    ASSERT_FALSE(registry_->EntityAdd(QStringLiteral("&"), QStringLiteral("&amp;")));
    ASSERT_FALSE(registry_->EntityAdd(QStringLiteral("<"), QStringLiteral("&#60;")));
    ASSERT_FALSE(registry_->EntityAdd(QStringLiteral(">"), QStringLiteral("&#62;")));
    ASSERT_FALSE(registry_->EntityAdd(QStringLiteral("\""), QStringLiteral("&#34;")));
    ASSERT_FALSE(registry_->EntityAdd(QStringLiteral("@"), QStringLiteral("&#64;")));
    // Each source character is replaced once: "<" becomes &#60;, and the ampersand this brings in
    // is not escaped again, despite the entry for "&".
    EXPECT_EQ(registry_->HtmlEscape(QStringLiteral("<a href=\"x@y\">&</a>")),
              QStringLiteral("&#60;a href=&#34;x&#64;y&#34;&#62;&amp;&#60;/a&#62;"));
    // A character without an entry passes through unchanged, accented letters included.
    EXPECT_EQ(registry_->HtmlEscape(QStringLiteral("città")), QStringLiteral("città"));
    // The key has to be a single character, so two are refused.
    EXPECT_TRUE(registry_->EntityAdd(QStringLiteral("ab"), QStringLiteral("x")));
    // Clears the table again because the registry is shared and the entries would reach later
    // tests.
    registry_->EntityTableClear();
}

// Only the marker characters 0x88 and 0x89 are dropped; the text between them keeps its trailing
// space. ConvertText returns the result, while PostProcessText changes its argument in place.
TEST_F(TextServicesTest, ConvertAndPostProcessDropNonSortMarkers) {
    const QString marked =
        QString(QChar(0x88)) + QStringLiteral("Il ") + QChar(0x89) + QStringLiteral("nome");
    EXPECT_EQ(registry_->ConvertText(marked), QStringLiteral("Il nome"));
    QString text = marked;
    registry_->PostProcessText(text, 0);
    EXPECT_EQ(text, QStringLiteral("Il nome"));
}

TEST_F(TextServicesTest, ExpandActionArg) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only %25 and %26 are decoded, in a single pass. "%2526" gives "%26": replacing %25 first and
    // %26 afterwards would go on to "&". Other sequences such as %41, or a cut-off %2, stay as
    // they are.
    const Case cases[] = {
        {"a%25b%26c", "a%b&c"}, {"%2526", "%26"},   {"100%25", "100%"},
        {"%41%2", "%41%2"},     {"plain", "plain"}, {"", ""},
    };
    for (const Case& c : cases) {
        QString arg = QString::fromUtf8(c.in);
        registry_->ExpandActionArg(arg);
        EXPECT_EQ(arg, QString::fromUtf8(c.out)) << c.in;
    }
}

TEST_F(TextServicesTest, ParamParseAndCompose) {
    QString progId;
    QStringList items;
    const QString spec = QStringLiteral(
        "PELRUN.PelRunDll,VERSION=4.71;INSTALLPATH=/FILE=%%Setup\\Microsoft\\ie\\it");
    // The part before the comma becomes the ProgId and the rest is split at semicolons; the %% and
    // the backslashes in a value are kept.
    ASSERT_FALSE(registry_->ParamParse(spec, progId, items));
    EXPECT_EQ(progId, QStringLiteral("PELRUN.PelRunDll"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1], QStringLiteral("INSTALLPATH=/FILE=%%Setup\\Microsoft\\ie\\it"));
    // ParamFind counts from 1 and ignores case, so items[1] is reported as 2, and 0 means not
    // found.
    EXPECT_EQ(registry_->ParamFind(items, QStringLiteral("installpath")), 2);
    EXPECT_EQ(registry_->ParamFind(items, QStringLiteral("MISSING")), 0);

    // The name may be given with or without its "=". An item not yet present is appended, while
    // VERSION below is rewritten where it stands.
    ASSERT_FALSE(
        registry_->ParamSet(items, QStringLiteral("INIFILE="), QStringLiteral("/etc/a;b.ini")));
    ASSERT_FALSE(registry_->ParamSet(items, QStringLiteral("VERSION"), QStringLiteral("5")));
    EXPECT_EQ(items[0], QStringLiteral("VERSION=5"));
    EXPECT_EQ(items[2], QStringLiteral("INIFILE=/etc/a;b.ini"));

    QString again;
    QStringList reparsed;
    // The INIFILE value contains a semicolon. Composing must protect it, or parsing would split
    // the three items into four and the lists would differ.
    ASSERT_FALSE(registry_->ParamParse(registry_->ParamCompose(progId, items), again, reparsed));
    EXPECT_EQ(again, progId);
    EXPECT_EQ(reparsed, items);

    // An entry that names the item twice cannot keep a value of its own behind the one set.
    QStringList twice{QStringLiteral("LOCALPATH="), QStringLiteral("TITLE=a"),
                      QStringLiteral(" localpath = elsewhere")};
    // Both entries are rewritten, the second despite its lower case and the spaces around its
    // name, and the list keeps its length and order.
    ASSERT_FALSE(
        registry_->ParamSet(twice, QStringLiteral("LOCALPATH="), QStringLiteral("/base/")));
    EXPECT_EQ(twice, (QStringList{QStringLiteral("LOCALPATH=/base/"), QStringLiteral("TITLE=a"),
                                  QStringLiteral("LOCALPATH=/base/")}));

    ASSERT_FALSE(registry_->ParamRemove(reparsed, QStringLiteral("VERSION")));
    EXPECT_EQ(reparsed.size(), 2);
    // Without its "=" nothing is left of this name, so it is refused.
    EXPECT_TRUE(registry_->ParamSet(reparsed, QStringLiteral("="), QStringLiteral("x")));

    // A lone word without "=" is taken as the ProgId, and the items left from the earlier parse
    // are cleared.
    ASSERT_FALSE(registry_->ParamParse(QStringLiteral("THIS"), progId, items));
    EXPECT_EQ(progId, QStringLiteral("THIS"));
    EXPECT_TRUE(items.isEmpty());
    // The reverse case: with no leading ProgId the whole string is items, and the old "THIS" is
    // emptied.
    ASSERT_FALSE(registry_->ParamParse(QStringLiteral("A=1;B=2"), progId, items));
    EXPECT_TRUE(progId.isEmpty());
    EXPECT_EQ(items, (QStringList{QStringLiteral("A=1"), QStringLiteral("B=2")}));
}

// Parameters after the comma are cut off before the lookup, which ignores case. "this" comes back
// in capitals, and a name the registry does not map is returned as written.
TEST_F(TextServicesTest, ResolveProgId) {
    EXPECT_EQ(registry_->ResolveProgId(QStringLiteral("unimarc,STYLE=1")),
              QStringLiteral("KXFMT.Unimarc"));
    EXPECT_EQ(registry_->ResolveProgId(QStringLiteral("this")), QStringLiteral("THIS"));
    EXPECT_EQ(registry_->ResolveProgId(QStringLiteral("Other.Server,X=1")),
              QStringLiteral("Other.Server"));
}
