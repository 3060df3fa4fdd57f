/*
 * Checks the Italian headings put above a list: the words that retell a search, and the title with
 * its count of records or entries. One helper builds a form with captions in two languages,
 * another fills a query record, and the table of cases hands both to QueryWords and compares the
 * sentence that comes back. A second test goes through the whole headings for a search, an index
 * and a plain list, where singular, plural and number grouping matter.
 */
#include "client/browselist/ListHeading.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace {

// The order here fixes the field numbers used in the cases: 1 is Titolo, 2 Autore, 3 Anno and 4
// ISBN/ISSN. Inserting a caption shifts them.
KxRegSvr::QueryForm headingForm() {
    KxRegSvr::QueryForm form;
    for (const auto& [it, en] :
         std::vector<std::pair<QString, QString>>{{"Titolo", "Title"},
                                                  {"Autore", "Author"},
                                                  {"Anno", "Year"},
                                                  {"ISBN/ISSN", "ISBN/ISSN"}}) {
        auto field = std::make_shared<KxRegSvr::QueryField>();
        field->Captions.Set(QStringLiteral("IT"), it);
        field->Captions.Set(QStringLiteral("EN"), en);
        (void)form.Fields.Add(field);
    }
    return form;
}

QueryArgRecord asked(qint32 conj, qint32 fieldNo, qint32 cmp, const QString& value,
                     qint32 trunc = 0, qint16 chained = 0, qint16 hidden = 0) {
    QueryArgRecord r;
    r.Conj = conj;
    r.FieldNo = fieldNo;
    r.Cmp = cmp;
    // The value carries a closing null character, so an "empty" row still holds one character. The
    // expected words contain no trace of it.
    r.Value = value + QChar(0);
    r.Trunc = trunc;
    r.Chained = chained;
    r.Hidden = hidden;
    return r;
}

struct WordsCase {
    const char* name;
    QueryArgs records;
    const char* words;
};

class ListHeadingWordsTest : public ::testing::TestWithParam<WordsCase> {};

}  // namespace

TEST_P(ListHeadingWordsTest, SaysTheSearchAsTheReaderAskedIt) {
    static KxRegSvr::Registry registry;
    const WordsCase& c = GetParam();
    EXPECT_EQ(ListHeading::QueryWords(c.records, headingForm(), registry, QStringLiteral("IT")),
              QString::fromUtf8(c.words));
}

// Each record list starts with a default record that fills slot 0, so the rows asked begin at 1.
// In AndOr, conjunction 1 gives "e" and 2 gives "oppure"; the first row's conjunction is not
// spoken.
INSTANTIATE_TEST_SUITE_P(
    Rows, ListHeadingWordsTest,
    ::testing::Values(
        WordsCase{"OneWord", {QueryArgRecord{}, asked(1, 1, 2, "storia")}, "titolo storia"},
        WordsCase{
            "Begins", {QueryArgRecord{}, asked(1, 2, 2, "calv", 1)}, "autore inizia con calv"},
        WordsCase{"WordsOfOneRow",
                  {QueryArgRecord{}, asked(1, 1, 2, "storia"), asked(1, 1, 2, "romana", 0, 1)},
                  "titolo storia romana"},
        WordsCase{"AndOr",
                  {QueryArgRecord{}, asked(1, 1, 2, "storia"), asked(1, 2, 2, "eco"),
                   asked(2, 4, 2, "88-04")},
                  "titolo storia e autore eco oppure ISBN/ISSN 88-04"},
        WordsCase{"Comparisons",
                  {QueryArgRecord{}, asked(1, 3, 4, "1950"), asked(1, 3, 5, "1960")},
                  "anno maggiore di 1950 e anno diverso da 1960"},
        WordsCase{"Range",
                  {QueryArgRecord{}, asked(3, 3, 3, "1950"), asked(5, 3, 1, "1960")},
                  "anno da 1950 a 1960"},
        // Rows the form adds for its hidden fields, and empty ones, are not the reader's.
        WordsCase{"HiddenAndEmpty",
                  {QueryArgRecord{}, asked(1, 1, 2, ""), asked(1, 2, 2, "eco"),
                   asked(1, 1, 2, "x", 0, 0, -1)},
                  "autore eco"}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

TEST(ListHeadingTest, CountsInTheReadersLanguage) {
    static KxRegSvr::Registry registry;
    const QueryArgs records{QueryArgRecord{}, asked(1, 1, 2, "storia")};
    EXPECT_EQ(ListHeading::OfQuery(records, headingForm(), registry, QStringLiteral("IT"), 12),
              QStringLiteral("Ricerca: titolo storia — 12 notizie"));
    EXPECT_EQ(ListHeading::OfQuery(records, headingForm(), registry, QStringLiteral("IT"), 1),
              QStringLiteral("Ricerca: titolo storia — 1 notizia"));
    // 1234 is written "1.234", with the Italian thousands point.
    EXPECT_EQ(ListHeading::OfIndex(QStringLiteral("Autori"), 1234, QStringLiteral("IT")),
              QStringLiteral("Indice: Autori — 1.234 voci"));
    EXPECT_EQ(ListHeading::OfList(QStringLiteral("Notizie"), 1, QStringLiteral("IT")),
              QStringLiteral("Elenco: Notizie — 1 voce"));
}
