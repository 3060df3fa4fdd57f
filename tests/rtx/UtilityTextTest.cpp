/*
 * Checks the text helpers: sort forms, message filling, cutting into index words, tokens,
 * wrapping, trimming, field search and the finishing of text for display. Most tests run a table
 * of cases through one function. For IndexWords the file also carries a slow reference, built from
 * readText, partWordsBefore and writtenWordsBefore, and requires equal results on fixed, long and
 * random texts. SortTable is used on both sides, since its default table also decides where the
 * reference ends a word. Functions that report failure return true and set the shared pending
 * error.
 */
#include "platform/rtx/UtilityText.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <random>
#include <vector>

#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"

namespace U = KxRtxOle::Utility;
using KxRtxOle::SortTable;
using KxRtxOle::SortTables;

namespace {

// SortKey rewrites its argument, so the text is taken by value and the caller's copy stays as it
// was. EXPECT does not end the function, so a failure is recorded and a text still comes back.
QString sortForm(QString text) {
    EXPECT_FALSE(U::SortKey(text));
    return text;
}

QJsonObject json(const char* text) {
    // Text that is not valid JSON becomes an empty object here without any failure, so a slip in a
    // literal would test an empty configuration.
    return QJsonDocument::fromJson(text).object();
}

SortTables tablesOf(std::initializer_list<SortTable> tables) {
    // The collection holds shared pointers, so each table is copied into one of its own and the
    // caller's tables stay independent.
    SortTables out;
    for (const SortTable& t : tables)
        EXPECT_FALSE(out.Add(std::make_shared<SortTable>(t)));
    return out;
}

// --- SortKey with the default table ---------------------------------------------------------

struct SortCase {
    const char16_t* input;
    const char16_t* expected;
};

class DefaultSortKey : public ::testing::TestWithParam<SortCase> {};

TEST_P(DefaultSortKey, GivesTheSortForm) {
    const SortCase& c = GetParam();
    // fromUtf16 without a length stops at the first zero unit, so a case in this table cannot
    // contain a NUL.
    EXPECT_EQ(sortForm(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected));
}

// Punctuation turns into blanks, runs of blanks shrink to one and the ends are trimmed: the comma
// and blank of "Rossi, Mario" leave a single blank. A soft hyphen disappears without a blank, so
// its word stays whole. Latin letters lose their accents or expand, as Æ does to AE, while Greek
// and Cyrillic are only put in capitals and keep their accents. The ligature ﬁ stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultSortKey,
    ::testing::Values(
        SortCase{u"", u""}, SortCase{u"   ", u""}, SortCase{u"!?;.,", u""},
        SortCase{u"Rossi, Mario", u"ROSSI MARIO"},
        SortCase{u"  L'école   des  femmes ", u"L ECOLE DES FEMMES"},
        SortCase{u"Città di Castello", u"CITTA DI CASTELLO"},
        SortCase{u"Dvořák, Antonín", u"DVORAK ANTONIN"}, SortCase{u"Ægidius", u"AEGIDIUS"},
        SortCase{u"Œuvres", u"OEUVRES"}, SortCase{u"Straße", u"STRASSE"},
        SortCase{u"Łódź", u"LODZ"}, SortCase{u"Ørsted", u"ORSTED"}, SortCase{u"Þór", u"THOR"},
        SortCase{u"ÿ İ ı ſ", u"Y I I S"}, SortCase{u"e\u0301te\u0301", u"ETE"},
        SortCase{u"Buch\u00ADhandlung", u"BUCHHANDLUNG"}, SortCase{u"a\u00A0b\tc\r\nd", u"A B C D"},
        SortCase{u"\t\x01\x02Verdi\x01\x02\r\n", u"VERDI"},
        SortCase{u"Jean-Paul Sartre", u"JEAN PAUL SARTRE"},
        SortCase{u"“Quoted” — text…", u"QUOTED TEXT"}, SortCase{u"€ 10 ™", u"10"},
        SortCase{u"1984", u"1984"}, SortCase{u"x² ½", u"X2"}, SortCase{u"Ελληνικά", u"ΕΛΛΗΝΙΚΆ"},
        SortCase{u"Москва", u"МОСКВА"}, SortCase{u"ﬁne", u"ﬁNE"}));

TEST(SortKey, SortFormIsAFixedPoint) {
    // The search may pass a text already in sort form: a second pass must change nothing.
    for (char32_t c = 1; c < 0x10000; ++c) {
        // Half of a surrogate pair is no character by itself.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // The x leaves something to compare when the code itself becomes a blank or nothing: a
        // comma followed by x gives "X". ASSERT stops at the first code that changes on the second
        // pass.
        const QString once = sortForm(QString(QChar(static_cast<char16_t>(c))) + u'x');
        ASSERT_EQ(sortForm(once), once) << "code " << static_cast<unsigned>(c);
    }
}

TEST(SortKey, OrdersKeysByCodeValues) {
    QStringList keys = {QStringLiteral("Fo, Dario"), QStringLiteral("Éluard, Paul"),
                        QStringLiteral("Eco, Umberto"), QStringLiteral("d'Annunzio, Gabriele"),
                        QStringLiteral("Dante")};
    for (QString& k : keys)
        k = sortForm(k);
    // QString compares by code unit, so a blank (0x20) comes before any letter. "D ANNUNZIO"
    // therefore stands before "DANTE".
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QStringList{QStringLiteral("D ANNUNZIO GABRIELE"), QStringLiteral("DANTE"),
                                 QStringLiteral("ECO UMBERTO"), QStringLiteral("ELUARD PAUL"),
                                 QStringLiteral("FO DARIO")}));
}

// An empty collection means the default table and not the absence of any mapping, which would
// leave the text in small letters.
TEST(SortKey, EmptyCollectionTakesTheDefaultTable) {
    QString text = QStringLiteral("à la carte");
    EXPECT_FALSE(U::SortKey(text, SortTables{}));
    EXPECT_EQ(text, QStringLiteral("A LA CARTE"));
}

// Each character of a map name is mapped on its own, so "abc" sends a, b and c to X. The text
// first becomes "  XX  AND X d "; then the runs of blanks shrink and the ends are trimmed. The d
// has no entry and stays small.
TEST(SortKey, CustomTableMapsDropsAndExpands) {
    SortTable table;
    ASSERT_FALSE(SortTable::FromJson(
        json(R"({"map": {"abc": "X", "-": "", "&": "AND"}, "blanks": "collapse-trim"})"), table));
    EXPECT_EQ(table.Entries(), 256);
    QString text = QStringLiteral("  a-b  & c d ");
    EXPECT_FALSE(U::SortKey(text, table));
    EXPECT_EQ(text, QStringLiteral("XX AND X d"));
}

// Each table works on the result of the one before it: "ab" becomes "bb" and then "cc". Applied
// side by side to the first text, they would give "bc".
TEST(SortKey, CustomTablesApplyInOrder) {
    SortTable first;
    first.SetCode(u'a', u'b');
    SortTable second;
    second.SetCode(u'b', u'c');
    QString text = QStringLiteral("ab");
    EXPECT_FALSE(U::SortKey(text, tablesOf({first, second})));
    EXPECT_EQ(text, QStringLiteral("cc"));
}

TEST(SortKey, TableGrowsForCodesAbove255) {
    SortTable table;
    table.SetCode(u'ł', u'l');
    // ł is code 0x142, past the 256 entries a table starts with, so the table grows to one entry
    // for each 16-bit code. The ó and ź without entries still pass unchanged.
    EXPECT_EQ(table.Entries(), 65536);
    QString text = QStringLiteral("łódź");
    EXPECT_FALSE(U::SortKey(text, table));
    EXPECT_EQ(text, QStringLiteral("lódź"));
}

// The two settings are independent: collapsing alone leaves one blank at each end, trimming alone
// leaves the three blanks in the middle.
TEST(SortKey, BlankHandlingOfATable) {
    SortTable table;
    table.SetCollapseBlanks(true);
    QString text = QStringLiteral("  a   b  ");
    table.Apply(text);
    EXPECT_EQ(text, QStringLiteral(" a b "));
    table.SetTrimBlanks(true);
    text = QStringLiteral("  a   b  ");
    table.Apply(text);
    EXPECT_EQ(text, QStringLiteral("a b"));
    table.SetCollapseBlanks(false);
    text = QStringLiteral("  a   b  ");
    table.Apply(text);
    EXPECT_EQ(text, QStringLiteral("a   b"));
}

TEST(SortKey, MissingTableFailsAndLeavesTheText) {
    U::ErrorClear();
    SortTables tables;
    // Adding a null table is accepted. The failure comes only from SortKey, which must report it
    // and leave the text alone.
    ASSERT_FALSE(tables.Add(nullptr));
    QString text = QStringLiteral("abc");
    EXPECT_TRUE(U::SortKey(text, tables));
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(U::LastErrorNumber(), 20016);
}

TEST(SortTable, CopiesShareUntilChanged) {
    SortTable a;
    a.SetCode(u'x', u'y');
    SortTable b = a;
    EXPECT_TRUE(a == b);
    // Changing the copy must not reach the table it was copied from, even though the two compared
    // equal a moment before.
    b.SetCode(u'x', u'z');
    EXPECT_EQ(a.Codes(u'x'), QStringLiteral("y"));
    EXPECT_EQ(b.Codes(u'x'), QStringLiteral("z"));
}

// The codes below 256 that a table keeps agree with what it does to each of them.
TEST(SortTable, UnchangedCodesAreThoseMappedToThemselves) {
    SortTable custom;
    custom.SetCode(u'a', u'A');
    custom.SetDropped(u'-');
    custom.SetCodes(0xC6, QStringLiteral("AE"));
    // Mapping a code to itself, by SetCode or by a one-letter SetCodes, must count as unchanged,
    // just like a code that was never set.
    custom.SetCode(u'B', u'B');
    custom.SetCodes(u'c', QStringLiteral("c"));
    // The cast gives both list entries the same pointer type. Without it the compiler could not
    // work out the type of the list, as custom is not const.
    for (const SortTable* table : {&SortTable::Default(), static_cast<const SortTable*>(&custom)}) {
        for (char16_t c = 0; c < 256; ++c)
            EXPECT_EQ(table->Unchanged()[c], table->Codes(c) == QString(QChar(c))) << int(c);
    }
    EXPECT_TRUE(SortTable().Unchanged().all());
    EXPECT_FALSE(SortTable::Default().Unchanged()[u'a']);
    EXPECT_TRUE(SortTable::Default().Unchanged()[u'A']);
    EXPECT_TRUE(SortTable::Default().Unchanged()[u' ']);
}

TEST(SortTable, DefaultBaseWithOverrides) {
    SortTable table;
    // The base is copied before the map is laid over it, so & becomes E while the other codes keep
    // their default mapping.
    ASSERT_FALSE(SortTable::FromJson(json(R"({"base": "default", "map": {"&": "E"}})"), table));
    QString text = QStringLiteral("Rossi & Figli");
    table.Apply(text);
    EXPECT_EQ(text, QStringLiteral("ROSSI E FIGLI"));
    // The shared default table must not have taken on the override.
    EXPECT_EQ(SortTable::Default().Codes(u'&'), QStringLiteral(" "));
}

TEST(SortTable, MalformedConfigurationFails) {
    // In order: an unknown member name, an unknown base, a map that is no object, a mapping that
    // is no text, and an unknown word for blanks. A misspelt name has to fail, or the setting
    // would be lost unnoticed.
    const char* bad[] = {
        R"({"bsae": "default"})", R"({"base": "latin"})",     R"({"map": ["a", "b"]})",
        R"({"map": {"a": 1}})",   R"({"blanks": "squeeze"})",
    };
    for (const char* text : bad) {
        U::ErrorClear();
        SortTable table;
        // This mapping is there to be found again: a failed FromJson must not leave a table half
        // replaced.
        table.SetCode(u'q', u'Q');
        EXPECT_TRUE(SortTable::FromJson(json(text), table)) << text;
        EXPECT_EQ(table.Codes(u'q'), QStringLiteral("Q")) << "left as it was: " << text;
        EXPECT_FALSE(U::LastErrorDescription().isEmpty()) << text;
    }
}

// --- FormatMessage --------------------------------------------------------------------------

struct FormatCase {
    const char* text;
    const char* arguments;
    const char* expected;
};

class FormatMessageCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatMessageCases, FillsPlaceholdersInOrder) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(U::FormatMessage(QString::fromUtf8(c.text), QString::fromUtf8(c.arguments)),
              QString::fromUtf8(c.expected));
}

// The values arrive in one text, parted by the same %% that marks a place in the message. Places
// without a value become empty and values without a place are ignored. "%%%%" is two places side
// by side, so "a%%b" fills it as "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMessageCases,
    ::testing::Values(FormatCase{"Trovati %% record su %%", "5%%100", "Trovati 5 record su 100"},
                      FormatCase{"Lingua: %%", "IT", "Lingua: IT"},
                      FormatCase{"%% e %%", "a", "a e "},
                      FormatCase{"Solo %%", "a%%b%%c", "Solo a"},
                      FormatCase{"Nessun segnaposto", "a", "Nessun segnaposto"},
                      FormatCase{"%%%%", "a%%b", "ab"}, FormatCase{"Vuoto %%.", "", "Vuoto ."},
                      FormatCase{"", "a", ""}));

// The first value is itself "%%". Filling goes on after the inserted text, so x lands in the
// second place; a new search from the start would have put it into the first.
TEST(FormatMessage, ValuesAreNotSearchedAgain) {
    EXPECT_EQ(U::FormatMessage(QStringLiteral("a %% b %%"), QStringList{"%%", "x"}),
              QStringLiteral("a %% b x"));
}

// --- IndexWords --------------------------------------------------------------------------------

TEST(IndexWords, CutsAtBlanksAndPunctuation) {
    // Unlike the sort form, these words keep their case and their accents. A text of nothing but
    // blanks and punctuation gives an empty list, not a list with an empty word.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("Etats-Unis"), {QStringLiteral("Etats"), QStringLiteral("Unis")}},
        {QStringLiteral("l'Etat"), {QStringLiteral("l"), QStringLiteral("Etat")}},
        {QStringLiteral("dell\u2019arte"), {QStringLiteral("dell"), QStringLiteral("arte")}},
        {QStringLiteral("input/output"), {QStringLiteral("input"), QStringLiteral("output")}},
        {QStringLiteral("ver.2"), {QStringLiteral("ver"), QStringLiteral("2")}},
        {QStringLiteral("  Les   \u0153uvres\tcompl\u00E8tes. "),
         {QStringLiteral("Les"), QStringLiteral("\u0153uvres"), QStringLiteral("compl\u00E8tes")}},
        {QStringLiteral(" -- "), {}},
        {QString(), {}},
    };
    for (const auto& [text, words] : cases)
        EXPECT_EQ(U::IndexWords(text), words) << text.toStdString();
}

// The text's words as written are `written`, each the one stored word it stands for.
void expectWrittenWords(const QString& text, const QStringList& written) {
    QStringList asWritten;
    const QStringList stored = U::IndexWords(text, &asWritten);
    EXPECT_EQ(asWritten, written) << text.toStdString();
    // ASSERT leaves only this helper, but it has to come before the loop, which reads both lists
    // by the same index.
    ASSERT_EQ(asWritten.size(), stored.size()) << text.toStdString();
    // Each written word, indexed alone, must give exactly its own stored word. That ties the two
    // lists together entry by entry and not just by their length.
    for (qsizetype i = 0; i < stored.size(); ++i)
        EXPECT_EQ(U::IndexWords(asWritten.at(i)), QStringList{stored.at(i)}) << text.toStdString();
}

// The words as written: in the text's own script, each the part that gives one stored word.
TEST(IndexWords, HandsBackTheWordsAsWritten) {
    // Only the written words are listed; the helper works out the stored ones. One word may mix
    // scripts, as "serця" does, while 東京 gives two stored words and so two written ones.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("l'Etat"), {QStringLiteral("l"), QStringLiteral("Etat")}},
        {QStringLiteral("Філософія, "
                        "серця."),
         {QStringLiteral("Філософія"), QStringLiteral("серця")}},
        {QStringLiteral("Dvořák-Smetana"), {QStringLiteral("Dvořák"), QStringLiteral("Smetana")}},
        {QStringLiteral("serця"), {QStringLiteral("serця")}},
        {QStringLiteral("東京"), {QStringLiteral("東"), QStringLiteral("京")}},
        // A capital with breathings is romanised "HÎ" alone and "Hî" before a small letter that
        // gives no word: the part keeps that letter.
        {QStringLiteral("\u1F3F\u03FC"), {QStringLiteral("\u1F3F\u03FC")}},
        {QStringLiteral(" -- "), {}},
    };
    for (const auto& [text, written] : cases)
        expectWrittenWords(text, written);
}

// A word as written keeps the marks written apart after its letters, at its end, beside
// punctuation and in every script, composed with its letters where they compose (by Qt's tables
// here); a mark after a blank or punctuation goes with no word.
TEST(IndexWords, WordsAsWrittenKeepTheirMarks) {
    // The words are given as code units, so that a mark can be written apart from its letter
    // exactly as typed.
    const std::pair<const char16_t*, std::vector<const char16_t*>> cases[] = {
        {u"a\u0308", {u"a\u0308"}},
        {u"citta\u0300", {u"citta\u0300"}},
        {u"citta\u0300, vita\u0300.", {u"citta\u0300", u"vita\u0300"}},
        {u"(citta\u0300)", {u"citta\u0300"}},
        {u"\u00ABcitta\u0300\u00BB", {u"citta\u0300"}},
        {u"l'\u0301Etat\u0301", {u"l", u"Etat\u0301"}},
        {u"\u0301citta", {u"citta"}},
        {u"Etats-\u0301Unis", {u"Etats", u"Unis"}},
        {u"x\u0327\u0301 y\u0308\u0304", {u"x\u0327\u0301", u"y\u0308\u0304"}},
        {u"\u0441\u0435\u0440\u0446\u044F\u0301.", {u"\u0441\u0435\u0440\u0446\u044F\u0301"}},
        {u"\u0416\u0301 \u0416\u0308", {u"\u0416\u0301", u"\u0416\u0308"}},
        {u"\u03BB\u03CC\u03B3\u03BF\u03C2\u0308", {u"\u03BB\u03CC\u03B3\u03BF\u03C2\u0308"}},
        {u"\u6771\u4EAC\u0301", {u"\u6771", u"\u4EAC\u0301"}},
        {u"Roma\u0300-\u0436\u0301", {u"Roma\u0300", u"\u0436\u0301"}},
    };
    for (const auto& [text, written] : cases) {
        QStringList expected;
        // Words come back composed where a single letter exists, so the expected ones are composed
        // too: c, i, t, t, a and U+0300 are compared as "città" in five letters.
        for (const char16_t* word : written)
            expected.append(QString::fromUtf16(word).normalized(QString::NormalizationForm_C));
        expectWrittenWords(QString::fromUtf16(text), expected);
    }
}

// A letter followed by thousands of marks, or a run of rough-breathing Greek vowels whose
// romanisation moves every breathing to the run's front, costs what a word of a few dozen
// letters does: the marks past the cap are cut, and a word that no part gives alone in the
// letters tried comes back stored.
TEST(IndexWords, WordsNoRealTextHasComeBackCutOrStored) {
    QStringList asWritten;
    // One letter and 3999 marks make 4000 units. The written word keeps the letter and the first
    // MostMarksInARun marks, while the stored word has no trace of them.
    const QString zhe = QStringLiteral("\u0436") + QString(3999, QChar(u'\u0301'));
    EXPECT_EQ(U::IndexWords(zhe, &asWritten), QStringList{QStringLiteral("\u017E")});
    EXPECT_EQ(asWritten, QStringList{zhe.left(1 + U::MostMarksInARun)});
    const QString rough = QString(4000, QChar(u'\u1F01'));
    const QStringList stored = U::IndexWords(rough, &asWritten);
    ASSERT_EQ(stored.size(), 1);
    // Getting the stored word back is the agreed answer when no written part is found, so the two
    // lists still have equal length.
    EXPECT_EQ(asWritten, stored);
    // Beside such a word, the real words before it are found as written.
    const QString beside = QStringLiteral("\u0441\u0435\u0440\u0446\u044F ") + rough;
    EXPECT_EQ(U::IndexWords(beside, &asWritten).size(), 2);
    EXPECT_EQ(asWritten.front(), QStringLiteral("\u0441\u0435\u0440\u0446\u044F"));
}

// The text whose parts the words as written are: read as stored text, its runs of marks cut and
// composed.
QString readText(const QString& typed) {
    // The innermost call runs first, so the runs of marks are cut before the text is composed. The
    // comparisons give IndexWords the typed text and the reference this one; both sides agree only
    // if IndexWords reads its text by the same steps.
    return U::Composed(U::CappedMarks(U::ReadAsStored(typed)));
}

// The words as written as they were found before: for each stored word, every end of the text
// tried in turn, the stored form of each part taken whole.
QStringList partWordsBefore(const QString& written, qsizetype from, qsizetype to) {
    // The part is converted by itself, without its neighbours. The searches below rely on that,
    // since they ask what a slice would give if it stood alone.
    const QString text = U::StoredForm(written.mid(from, to - from));
    QStringList words;
    qsizetype start = -1;
    // The loop goes one past the end so that the last word is closed by the same code as the
    // others. For "ab c", i = 2 closes "ab" and i = 4, the size, closes "c".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // Only a code mapped to a single blank ends a word. A code that the table drops maps to
        // nothing, so it stays inside the word.
        if (i < text.size() && SortTable::Default().Codes(text.at(i).unicode()) != u" ") {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0)
            words.push_back(text.mid(start, i - start));
        start = -1;
    }
    return words;
}

// The slow reference for words as written. For each stored word it looks for the stretch of text
// that yields exactly that word, cuts off what adds nothing at either end, and starts the next
// search behind it. When a word has no such stretch, it and all words after it come back in stored
// form, so the result has as many entries as there are stored words.
QStringList writtenWordsBefore(const QString& written) {
    const QStringList words = partWordsBefore(written, 0, written.size());
    // Text that storing does not change needs no search: its words are already as written.
    if (U::StoredForm(written) == written)
        return words;
    // Parts end between graphemes: a mark stays with its letter.
    std::vector<bool> graphemes(static_cast<size_t>(written.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, written);
    // toNextBoundary gives -1 after the end, which stops the loop. A place in front of a low
    // surrogate is never marked, so no part can begin or end inside a pair.
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        graphemes[static_cast<size_t>(at)] =
            at >= written.size() || !written.at(at).isLowSurrogate();
    // The end of the text always counts as a boundary. The scans below that step forward to the
    // next boundary rely on it to stop inside the vector.
    graphemes.back() = true;
    const auto boundary = [&graphemes](qsizetype at) { return graphemes[static_cast<size_t>(at)]; };
    const auto empty = [&written](qsizetype from, qsizetype to) {
        return partWordsBefore(written, from, to).isEmpty();
    };
    QStringList out;
    qsizetype from = 0;
    for (qsizetype k = 0; k < words.size(); ++k) {
        qsizetype to = -1;
        // The end moves outward and the last one that still gives the word alone is kept. For
        // "Ж-Ж", ends 1 and 2 both give one word and end 3 gives two, so to is 2. Before the first
        // match a part with another single word is just a beginning, and the search goes on.
        for (qsizetype end = from + 1; end <= written.size(); ++end) {
            if (!boundary(end))
                continue;
            const QStringList part = partWordsBefore(written, from, end);
            if (part.size() == 1 && part.front() == words.at(k))
                to = end;
            else if (to >= 0 || part.size() > 1)
                break;
        }
        // Without an end for this word there is no place from which to look for the next, so the
        // rest is given in stored form.
        if (to < 0) {
            out += words.mid(k);
            return out;
        }
        qsizetype first = from;
        // Drops, grapheme by grapheme, what gives no word in front, such as the punctuation left
        // between this word and the one before.
        while (first < to) {
            qsizetype next = first + 1;
            while (!boundary(next))
                ++next;
            if (!empty(first, next))
                break;
            first = next;
        }
        qsizetype last = to;
        // The same from the back. For "Ж-Ж" the hyphen between 1 and 2 gives nothing, so last goes
        // from 2 to 1.
        while (last > first) {
            qsizetype previous = last - 1;
            while (previous > first && !boundary(previous))
                --previous;
            if (!empty(previous, last))
                break;
            last = previous;
        }
        // The part given back gives the word alone: its ends go back out until it does (a
        // kana repeat mark gives nothing alone).
        const auto gives = [&](qsizetype a, qsizetype b) {
            return partWordsBefore(written, a, b) == QStringList{words.at(k)};
        };
        // The end is widened first and the front only if that was not enough. Neither passes from
        // or to, the limits of the part that was found, so the word cannot grow into its
        // neighbours.
        while (last < to && !gives(first, last)) {
            ++last;
            while (!boundary(last))
                ++last;
        }
        while (first > from && !gives(first, last)) {
            --first;
            while (first > from && !boundary(first))
                --first;
        }
        if (!gives(first, last)) {
            out += words.mid(k);
            return out;
        }
        out.push_back(written.mid(first, last - first));
        // The next search starts at the end of the untrimmed part, so punctuation already passed
        // over is not looked at again.
        from = to;
    }
    return out;
}

// The stored words and the words as written, as they were cut before cutting kept to one pass
// over the text: accents written apart, letters without a byte, other scripts and their mixes.
TEST(IndexWords, CutsEveryScriptAsBefore) {
    struct Case {
        const char16_t* text;
        std::vector<const char16_t*> stored;
        std::vector<const char16_t*> written;
    };
    // Stored and written words differ wherever storing loses something: a mark on x is gone from
    // the stored word but stays in the written one. Each Han character is a word by itself. A
    // letter that gives nothing, such as the Hebrew one before "bryt", is left out of the written
    // word when it stands at its edge, and inside a text it can part two words, as in the Arabic
    // case.
    const Case cases[] = {
        {u"a\u0301", {u"\u00E1"}, {u"a\u0301"}},
        {u"a\u0301\u0301b", {u"\u00E1b"}, {u"a\u0301\u0301b"}},
        {u"e\u0301 x\u0308y", {u"\u00E9", u"xy"}, {u"e\u0301", u"x\u0308y"}},
        {u"\u0301abc", {u"abc"}, {u"abc"}},
        {u"ab \u0301 cd", {u"ab", u"cd"}, {u"ab", u"cd"}},
        {u"\u01C4uro", {u"DZuro"}, {u"\u01C4uro"}},
        {u"\U0001D504bc d", {u"Abc", u"d"}, {u"\U0001D504bc", u"d"}},
        {u"Dvo\u0159\u00E1k-\u0160tefan",
         {u"Dvor\u00E1k", u"\u0160tefan"},
         {u"Dvo\u0159\u00E1k", u"\u0160tefan"}},
        {u"na\u0303o \u2014 sim", {u"n\u00E3o", u"sim"}, {u"na\u0303o", u"sim"}},
        {u"x\u0327\u0301 \u0142\u00F3d\u017A",
         {u"x", u"l\u00F3dz"},
         {u"x\u0327\u0301", u"\u0142\u00F3d\u017A"}},
        // Composed first, as the builder composes a record's text: o with diaeresis and macron is
        // a letter Windows-1252 lacks, stored without its accents.
        {u"caf\u00E9\u0301 o\u0308\u0304",
         {u"caf\u00E9", u"o"},
         {u"caf\u00E9\u0301", u"o\u0308\u0304"}},
        {u"\u2460\u2461 \u00BD", {u"12"}, {u"\u2460\u2461"}},
        {u"\u0131\u0130 \u1E9E", {u"iI"}, {u"\u0131\u0130"}},
        // An invisible space is left out, as the builder leaves it out of a record's text.
        {u"ab\u200Bcd", {u"abcd"}, {u"abcd"}},
        {u"\uFB01n \uFB02y", {u"fin", u"fly"}, {u"\uFB01n", u"\uFB02y"}},
        {u"\u0424\u0438\u043B\u043E\u0441\u043E\u0444\u0456\u044F \u0441\u0435\u0440\u0446\u044F",
         {u"Filosof\u00ED\u00E2", u"serc\u00E2"},
         {u"\u0424\u0438\u043B\u043E\u0441\u043E\u0444\u0456\u044F",
          u"\u0441\u0435\u0440\u0446\u044F"}},
        {u"\u03BB\u03CC\u03B3\u03BF\u03C2 \u1F01\u03B3\u03B9\u03BF\u03C2",
         {u"l\u00F3gos", u"hagios"},
         {u"\u03BB\u03CC\u03B3\u03BF\u03C2", u"\u1F01\u03B3\u03B9\u03BF\u03C2"}},
        {u"\uD55C\uAD6D\uC5B4 \uC0AC\uC804",
         {u"hangug", u"eo", u"sajeon"},
         {u"\uD55C\uAD6D", u"\uC5B4", u"\uC0AC\uC804"}},
        {u"\u0939\u093F\u0928\u094D\u0926\u0940 \u092D\u093E\u0937\u093E",
         {u"hindi", u"bhasa"},
         {u"\u0939\u093F\u0928\u094D\u0926\u0940", u"\u092D\u093E\u0937\u093E"}},
        {u"\u4E2D\u6587\u5B57",
         {u"zhong", u"w\u00E9n", u"z\u00EC"},
         {u"\u4E2D", u"\u6587", u"\u5B57"}},
        {u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629",
         {u"al", u"rbyt"},
         {u"\u0627\u0644", u"\u0631\u0628\u064A\u0629"}},
        {u"\u05E2\u05D1\u05E8\u05D9\u05EA", {u"bryt"}, {u"\u05D1\u05E8\u05D9\u05EA"}},
        {u"\u10E5\u10D0\u10E0\u10D7\u10E3\u10DA\u10D8",
         {u"kartuli"},
         {u"\u10E5\u10D0\u10E0\u10D7\u10E3\u10DA\u10D8"}},
        {u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22",
         {u"phas", u"a", u"thiy"},
         {u"\u0E20\u0E32\u0E29", u"\u0E32", u"\u0E44\u0E17\u0E22"}},
        {u"Rom\u0430 \u043C\u0456x", {u"Roma", u"m\u00EDx"}, {u"Rom\u0430", u"\u043C\u0456x"}},
        {u"\u0416-\u0416 \u0416'\u0416",
         {u"\u017D", u"\u017D", u"\u017D", u"\u017D"},
         {u"\u0416", u"\u0416", u"\u0416", u"\u0416"}},
        {u"\u3042\u3044 \u30AB\u30BF", {u"ai", u"kata"}, {u"\u3042\u3044", u"\u30AB\u30BF"}},
        {u"a\u0301\u0416 \u0301\u0416",
         {u"\u00E1\u017D", u"\u017D"},
         {u"a\u0301\u0416", u"\u0416"}},
        {u"\u0416\u0301\u0308 b", {u"\u017D", u"b"}, {u"\u0416\u0301\u0308", u"b"}},
        {u"  \u00AB\u041C\u0438\u0440\u00BB, 1869 ",
         {u"Mir", u"1869"},
         {u"\u041C\u0438\u0440", u"1869"}},
    };
    const auto list = [](const std::vector<const char16_t*>& words) {
        QStringList out;
        for (const char16_t* word : words)
            out.append(QString::fromUtf16(word));
        return out;
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        QStringList written;
        EXPECT_EQ(U::IndexWords(text, &written), list(c.stored)) << text.toStdString();
        QStringList composed;
        // The table spells marks apart for reading, but written words come back composed, so a
        // followed by U+0301 is expected as á.
        for (const QString& word : list(c.written))
            composed.append(word.normalized(QString::NormalizationForm_C));
        EXPECT_EQ(written, composed) << text.toStdString();
    }
}

// Texts drawn from many scripts at once, accents written apart among them, cut as before.
TEST(IndexWords, CutsRandomTextsOfManyScriptsAsBefore) {
    // The order matters: the first four pools are the Latin letters, the separators, the special
    // letters and the marks, and the draw below picks them by their index.
    const std::vector<std::u16string> pools = {
        u"abcdeiouxyzDEOSZ",
        u"   --.,'/",
        u"\u00E0\u00E9\u00EE\u00F5\u00FC\u00E7\u00DF\u0153\u0160\u017E\u0142\u0111\u0131\u01C4"
        u"\uFB01"
        u"\u200B\u2014\u2019",
        u"\u0300\u0301\u0302\u0303\u0308\u0327\u0304\u0345\u0314\u0313",
        u"\u0416\u0436\u0447\u0427\u0449\u044F\u0456\u0454\u0410\u043E",
        u"\u03B1\u03B5\u03BF\u03C5\u03B9\u03C3\u03C2\u03A3\u0391\u1F01\u03AC\u03BB",
        u"\uD55C\uAD6D\uC5B4\uC0AC\u1100\u1161",
        u"\u0915\u093F\u094D\u0928\u0926\u0940\u0902",
        u"\u4E2D\u6587\u5B57\u6771\u4EAC",
        u"\u0627\u0644\u0639\u0631\u05D0\u05E2\u0E20\u0E32\u0E44\u3042\u30AB",
    };
    // Letters outside the basic plane, each two code units.
    const std::vector<std::u16string> pairs = {u"\U0001D504", u"\U0001D4B3", u"\U00020000"};
    // The seed is fixed, so a text that fails turns up again on the next run and can be studied.
    std::mt19937 random(20261216);
    for (int n = 0; n < 3000; ++n) {
        std::vector<size_t> chosen;
        // Every other text is of Latin letters, accents and punctuation alone: nothing to
        // romanise, which is cut in one pass.
        const size_t range = n % 2 == 0 ? pools.size() : 4;
        // One to three pools are mixed in a text. The same pool may be drawn twice, which only
        // makes its letters more frequent.
        const size_t kinds = 1 + random() % 3;
        for (size_t k = 0; k < kinds; ++k)
            chosen.push_back(random() % range);
        chosen.push_back(1);  // blanks and punctuation between the words
        std::u16string text;
        const size_t length = 1 + random() % 32;
        while (text.size() < length) {
            if (random() % 23 == 0) {
                // A pair is added whole, so no lone half arises here and the text may end one unit
                // longer than the length drawn.
                text += pairs[random() % pairs.size()];
                continue;
            }
            const std::u16string& pool = pools[chosen[random() % chosen.size()]];
            text += pool[random() % pool.size()];
        }
        const QString typed = QString::fromStdU16String(text);
        const QString written = readText(typed);
        QStringList asWritten;
        const QStringList stored = U::IndexWords(typed, &asWritten);
        // The text is part of the message because it is the only way to see which of the 3000 went
        // wrong; ASSERT stops at that one.
        ASSERT_EQ(stored, partWordsBefore(written, 0, written.size())) << written.toStdString();
        ASSERT_EQ(asWritten, writtenWordsBefore(written)) << written.toStdString();
    }
}

// Long words of every script, alone, side by side and beside Latin, cut as before: a word's part is
// found end after end, and the stored form of each part must be the one the whole romanisation
// of that part gives, whatever the letters around the places where it is put together.
TEST(IndexWords, CutsLongWordsOfEveryScriptAsBefore) {
    // The runs are chosen for letters whose romanised form depends on their neighbours, such as
    // Greek nasals and breathings, Hangul and Jamo, or marks in long rows. Repeating them puts
    // every such meeting of letters at many places in a long word.
    struct Script {
        const char* name;
        const char16_t* run;  // repeated up to the length
    };
    const Script scripts[] = {
        {"Ukrainian", u"\u0424\u0456\u043B\u043E\u0441\u043E\u0444\u0456\u044F\u0457\u0491\u0454"},
        {"Cyrillic zhe", u"\u0436\u0436\u0436\u0416"},
        {"Russian", u"\u043E\u0431\u044A\u0435\u043A\u0442\u044C\u044F\u0449\u0438\u043A\u042D"},
        {"Greek", u"\u03BB\u03CC\u03B3\u03BF\u03C2\u03BB\u03CC\u03B3\u03BF\u03C3"},
        {"Greek nasals",
         u"\u03AC\u03B3\u03B3\u03B5\u03BB\u03BF\u03C2\u03BC\u03C0\u03B1\u03B3\u03BA"},
        {"Greek breathings", u"\u1F01\u03B3\u03B9\u03BF\u03C2\u1FE5\u03CC\u03B4\u03BF\u03BD\u1FB3"},
        {"Greek rough breathings", u"\u1F01\u1F01\u1F01\u1F05\u03B1\u0314"},
        {"Greek capitals", u"\u1F09\u0398\u0397\u039D\u0391\u03A8\u03A7\u03A6\u03A1\u0314\u03B1"},
        {"Greek marks", u"\u03C3\u0301\u0342\u0345\u03B1\u0314\u0301\u03C2\u0308\u03BF"},
        {"Greek apostrophes", u"\u03C3''\u03B1\u03C2'\u03BB\u03B7'''\u03C3\u03C4"},
        {"Arabic", u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629\u064B\u0651\u0649"},
        {"Hebrew", u"\u05E2\u05B4\u05D1\u05B0\u05E8\u05B4\u05D9\u05EA\u05E9\u05C1\u05BC"},
        {"Hangul", u"\uD55C\uAD6D\uC5B4\uC0AC\uC804\uC548\uB155\uC751\uC6D0"},
        {"Jamo", u"\u1100\u1161\u11A8\u110B\u1175\u1102\u1165\u11AB\u110B\u1169"},
        {"Devanagari", u"\u0939\u093F\u0928\u094D\u0926\u0940\u092D\u093E\u0937\u093E\u0902\u0915"},
        {"Bengali", u"\u09AC\u09BE\u0982\u09B2\u09BE\u0995\u09CD\u09B7"},
        {"Han", u"\u4E2D\u6587\u5B57\u85CF\u6587\u91CD\u5E86\u6C88\u9633\u6771\u4EAC"},
        {"Georgian", u"\u10E5\u10D0\u10E0\u10D7\u10E3\u10DA\u10D8"},
        {"Armenian", u"\u0540\u0561\u0575\u0565\u0580\u0565\u0576\u0578\u0582\u0587"},
        {"Thai", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E01\u0E23\u0E38\u0E07"},
        {"Kana and Thai after marks",
         u"\u30AB\u0327\u0308\u0342\u0314\u0313\u0302\u0302\u0313\u0313\u30FD\u0E32\u3042"
         u"\u10E0\u0E20"},
        {"Kana", u"\u3042\u3044\u30AB\u30BF\u30B7\u30E3\u30FD\u30FE\u3063\u30FC"},
        {"Ethiopic", u"\u12A0\u121B\u122D\u129B\u1218\u1295"},
        {"Tamil", u"\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD"},
        {"Cyrillic and accents", u"\u0436\u0301\u0308\u0436\u0303\u0327\u0301\u0416"},
        {"Cyrillic and long accents",
         u"\u0436\u0301\u0308\u0303\u0327\u0301\u0308\u0303\u0327\u0301\u0308\u0301"},
        {"Latin and Cyrillic", u"Rom\u0430\u043C\u0456x\u00E9\u0161\u043E"},
        {"Latin and Greek", u"\u00C5ngstr\u00F6m\u03C3\u03BF\u03C6\u03AF\u03B1"},
        {"Pairs", u"\U0001D504\u0436\U00020000\u03C3\U0001D4B3\u4E2D"},
    };
    for (const Script& script : scripts) {
        const QString run = QString::fromUtf16(script.run);
        // Words of several lengths, so that the same letters fall at different distances from the
        // start and end of a word.
        for (const qsizetype length : {17, 40, 75, 110}) {
            QString word;
            while (word.size() < length)
                word += run.at(word.size() % run.size());
            // The length counts code units and may cut the last pair in two. The half left over is
            // no character, so it is removed.
            if (word.back().isHighSurrogate())
                word.chop(1);
            // The word alone, followed by a shorter copy of itself, joined to Latin words, and in
            // quotation marks before a second copy. Repeating the word tests that the search takes
            // the right occurrence each time.
            const QString texts[] = {word, word + u' ' + word.left(length / 2),
                                     QStringLiteral("Roma ") + word + QStringLiteral("-x"),
                                     u'\u00AB' + word + QStringLiteral("\u00BB, ") + word};
            for (const QString& typed : texts) {
                const QString text = readText(typed);
                QStringList asWritten;
                const QStringList stored = U::IndexWords(typed, &asWritten);
                ASSERT_EQ(stored, partWordsBefore(text, 0, text.size()))
                    << script.name << ": " << text.toStdString();
                ASSERT_EQ(asWritten, writtenWordsBefore(text))
                    << script.name << ": " << text.toStdString();
            }
        }
    }
}

// Longer texts drawn from many scripts, words of up to some dozens of letters among few blanks,
// marks and apostrophes among the letters, cut as before.
TEST(IndexWords, CutsLongRandomTextsAsBefore) {
    const std::vector<std::u16string> pools = {
        u"abcdeiouxyzDEOSZ",
        u"\u0416\u0436\u0447\u0427\u0449\u044F\u0456\u0454\u0410\u043E\u044A\u044C",
        u"\u03B1\u03B5\u03BF\u03C5\u03B9\u03C3\u03C2\u03A3\u0391\u1F01\u03AC\u03BB\u03B3\u03BA"
        u"\u03BC\u03C0\u1FE5\u1FB3",
        u"\uD55C\uAD6D\uC5B4\uC0AC\u1100\u1161\u11A8\uC544",
        u"\u0915\u093F\u094D\u0928\u0926\u0940\u0902\u0939\u093E",
        u"\u4E2D\u6587\u5B57\u6771\u4EAC\u85CF\u91CD\u5E86",
        u"\u0627\u0644\u0639\u0631\u064A\u0629\u05D0\u05E2\u05D1\u05B4",
        u"\u10E5\u10D0\u10E0\u0540\u0561\u0575\u0E20\u0E32\u0E44\u3042\u30AB\u30FD",
    };
    // The last one is an apostrophe and not a combining mark, so places where a word may be cut
    // also turn up among the letters.
    const std::u16string marks = u"\u0300\u0301\u0302\u0308\u0327\u0314\u0313\u0345\u0342'";
    std::mt19937 random(20261217);
    for (int n = 0; n < 160; ++n) {
        std::u16string text;
        // Between 8 and 71 units are asked for. The text can become longer, since a run that has
        // been started is always finished.
        const size_t length = 8 + random() % 64;
        while (text.size() < length) {
            const std::u16string& pool = pools[random() % pools.size()];
            // Each run takes 1 to 24 letters from a single pool, giving stretches of one script
            // long enough to test how its letters act on each other.
            const size_t letters = 1 + random() % 24;
            for (size_t i = 0; i < letters; ++i) {
                text += pool[random() % pool.size()];
                if (random() % 7 == 0) {
                    // Mostly one or two marks, but in one case of three up to twelve, so that long
                    // rows of marks occur as well.
                    const size_t many = 1 + random() % (random() % 3 == 0 ? 12 : 2);
                    for (size_t k = 0; k < many; ++k)
                        text += marks[random() % marks.size()];
                }
            }
            // Only about one run in three is followed by a blank or a hyphen, so runs of different
            // scripts often meet inside one word.
            if (random() % 3 == 0)
                text += random() % 2 == 0 ? u" " : u"-";
        }
        const QString typed = QString::fromStdU16String(text);
        const QString written = readText(typed);
        QStringList asWritten;
        const QStringList stored = U::IndexWords(typed, &asWritten);
        ASSERT_EQ(stored, partWordsBefore(written, 0, written.size())) << written.toStdString();
        ASSERT_EQ(asWritten, writtenWordsBefore(written)) << written.toStdString();
    }
}

// --- Token and NextWord -----------------------------------------------------------------------

struct TokenCase {
    const char16_t* text;
    // Entries are counted from 1.
    qint32 position;
    const char16_t* separator;
    const char16_t* expected;
};

class TokenCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenCases, GivesTheEntry) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(U::Token(QString::fromUtf16(c.text), c.position, QString::fromUtf16(c.separator)),
              QString::fromUtf16(c.expected));
}

// Position 0 and positions past the last entry give an empty text and no error. Two separators in
// a row enclose an empty entry that still counts, so "a,,c" has c at 3. With an empty separator
// the whole text is entry 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenCases,
    ::testing::Values(TokenCase{u"Sì%%No%%Annulla", 2, u"%%", u"No"},
                      TokenCase{u"Sì%%No%%Annulla", 3, u"%%", u"Annulla"},
                      TokenCase{u"Sì%%No%%Annulla", 4, u"%%", u""},
                      TokenCase{u"Sì%%No", 0, u"%%", u""}, TokenCase{u"a\tb\tc", 1, u"\t", u"a"},
                      TokenCase{u"a,,c", 2, u",", u""}, TokenCase{u"a,,c", 3, u",", u"c"},
                      TokenCase{u"", 1, u",", u""}, TokenCase{u"rossi::BIB", 2, u"::", u"BIB"},
                      TokenCase{u"whole", 1, u"", u"whole"}, TokenCase{u"whole", 2, u"", u""}));

TEST(Token, NulSeparatedList) {
    const QString list = QStringLiteral("one") + QChar(u'\0') + QStringLiteral("two");
    // A separator of one NUL has length 1 and is not an empty one. Taken as empty, it would leave
    // the list whole and entry 2 without text.
    EXPECT_EQ(U::Token(list, 2, QString(QChar(u'\0'))), QStringLiteral("two"));
}

// The word is taken off the front of the text together with the blanks on both sides, so the next
// call starts at a letter. The comma is no blank and stays with its word.
TEST(NextWord, TakesWordsOneByOne) {
    QString text = QStringLiteral("  Rossi,  Mario\tverdi* \r\n");
    EXPECT_EQ(U::NextWord(text), QStringLiteral("Rossi,"));
    EXPECT_EQ(text, QStringLiteral("Mario\tverdi* \r\n"));
    EXPECT_EQ(U::NextWord(text), QStringLiteral("Mario"));
    EXPECT_EQ(U::NextWord(text), QStringLiteral("verdi*"));
    // The blanks after the last word went with it, so a caller can loop until the text is empty
    // without getting an empty word at the end.
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(U::NextWord(text), QString());
}

TEST(NextWord, OneWordLeavesNothing) {
    QString text = QStringLiteral(" parola ");
    EXPECT_EQ(U::NextWord(text), QStringLiteral("parola"));
    EXPECT_TRUE(text.isEmpty());
}

// --- WordWrap ---------------------------------------------------------------------------------

QStringList wrapAll(QString text, qint16 width, qint32 flags = 0, qint32 indent = 0) {
    QStringList rows;
    // WordWrap takes each row off the front of the text, and an empty text ends the loop. The
    // guard ends it after 1000 rows, should a call ever take nothing off.
    for (int guard = 0; !text.isEmpty() && guard < 1000; ++guard)
        rows << U::WordWrap(text, flags, indent, width);
    return rows;
}

struct WrapCase {
    const char16_t* text;
    qint16 width;
    qint32 flags;
    qint32 indent;
    QStringList rows;
};

class WordWrapCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WordWrapCases, CutsRows) {
    const WrapCase& c = GetParam();
    // The helper takes the width first, while WordWrap takes it last, after the flags and the
    // indent.
    EXPECT_EQ(wrapAll(QString::fromUtf16(c.text), c.width, c.flags, c.indent), c.rows);
}

// A row ends at the last blank that fits, and the blanks there are dropped, even two in a row. A
// word longer than the width is cut: ten letters at width 4 give 4, 4 and 2. WrapHardCut cuts at
// the width without regard to words, and width 0 does not wrap. In the last case the fourth place
// would hold only half of a style code, so the row stops after "abc"; the code then counts as two
// of the next row's four.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordWrapCases,
    ::testing::Values(WrapCase{u"alpha beta gamma", 10, 0, 0, {"alpha beta", "gamma"}},
                      WrapCase{u"alpha beta gamma", 5, 0, 0, {"alpha", "beta", "gamma"}},
                      WrapCase{u"alpha beta gamma", 100, 0, 0, {"alpha beta gamma"}},
                      WrapCase{u"uno  due", 4, 0, 0, {"uno", "due"}},
                      WrapCase{u"abcdefghij", 4, 0, 0, {"abcd", "efgh", "ij"}},
                      WrapCase{u" ", 10, 0, 0, {" "}},
                      WrapCase{u"ab cdef", 4, U::WrapHardCut, 0, {"ab c", "def"}},
                      WrapCase{u"alpha beta", 8, 0, 2, {"alpha", "beta"}},
                      WrapCase{u"anything at all", 0, 0, 0, {"anything at all"}},
                      // A style code (character 1 and its code) is never split across rows.
                      WrapCase{u"abc\x01\x02"
                               u"def",
                               4,
                               0,
                               0,
                               {"abc", QStringLiteral("\x01\x02") + "de", "f"}}));

// --- small helpers ----------------------------------------------------------------------------

TEST(ZeroPad, PadsToTheWidth) {
    EXPECT_EQ(U::ZeroPad(7, 2), QStringLiteral("07"));
    EXPECT_EQ(U::ZeroPad(12, 2), QStringLiteral("12"));
    EXPECT_EQ(U::ZeroPad(123, 2), QStringLiteral("123"));
    // The sign counts towards the width, and the zeros go between it and the digits: -5 at width 3
    // has room for one zero.
    EXPECT_EQ(U::ZeroPad(-5, 3), QStringLiteral("-05"));
    EXPECT_EQ(U::ZeroPad(0, 0), QStringLiteral("0"));
    // The smallest qint64 has no positive counterpart of the same type, so turning the sign round
    // before writing the digits would overflow. A number longer than the width is never shortened.
    EXPECT_EQ(U::ZeroPad(std::numeric_limits<qint64>::min(), 1),
              QStringLiteral("-9223372036854775808"));
}

// At most one suffix goes, so "a" with two tabs keeps one. The suffix has to match as a whole,
// blanks included: "x || y || " loses the four characters " || " and nothing more. An empty suffix
// changes nothing.
TEST(TrimTrailing, DropsOneSuffix) {
    EXPECT_EQ(U::TrimTrailing(QStringLiteral("a|b|"), QStringLiteral("|")), QStringLiteral("a|b"));
    EXPECT_EQ(U::TrimTrailing(QStringLiteral("a\t\t"), QStringLiteral("\t")),
              QStringLiteral("a\t"));
    EXPECT_EQ(U::TrimTrailing(QStringLiteral("x || y || "), QStringLiteral(" || ")),
              QStringLiteral("x || y"));
    EXPECT_EQ(U::TrimTrailing(QStringLiteral("abc"), QStringLiteral("d")), QStringLiteral("abc"));
    EXPECT_EQ(U::TrimTrailing(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
    EXPECT_EQ(U::TrimTrailing(QString(), QStringLiteral(";")), QString());
}

TEST(TrimBlanks, SpacesOnlyAtTheEndsAsked) {
    struct Case {
        const char* text;
        const char* both;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"  a b  ", "a b", "a b  ", "  a b"},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
        {"   ", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(U::TrimBlanks(text), QLatin1String(c.both)) << c.text;
        EXPECT_EQ(U::TrimBlanksLeft(text), QLatin1String(c.left)) << c.text;
        EXPECT_EQ(U::TrimBlanksRight(text), QLatin1String(c.right)) << c.text;
    }
}

TEST(SplitPairs, PairsAndAListWithoutTheirForm) {
    // The list alternates between the text shown and its value. A text without any separator
    // serves as both. The final separator is optional after a full pair, but after a lone "A" it
    // gives A an empty value. The two results stay equally long, so one index finds both halves of
    // a pair.
    const struct {
        const char* list;
        QStringList shown;
        QStringList values;
    } cases[] = {
        {"", {}, {}},
        {"DEFAULT", {"DEFAULT"}, {"DEFAULT"}},
        {"A|a|B|b|", {"A", "B"}, {"a", "b"}},
        {"A|a|B|b", {"A", "B"}, {"a", "b"}},
        {"A|", {"A"}, {""}},
    };
    for (const auto& c : cases) {
        QStringList shown;
        QStringList values;
        U::SplitPairs(QString::fromUtf8(c.list), shown, values);
        EXPECT_EQ(shown, c.shown) << c.list;
        EXPECT_EQ(values, c.values) << c.list;
    }
}

TEST(TextToNul, CutsAtTheFirstNul) {
    EXPECT_EQ(U::TextToNul(QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd")),
              QStringLiteral("ab"));
    EXPECT_EQ(U::TextToNul(QStringLiteral("abc")), QStringLiteral("abc"));
    // The length is passed because a QByteArray made from a bare literal would itself stop at the
    // NUL and leave nothing to cut.
    EXPECT_EQ(U::TextToNul(QByteArray("ab\0cd", 5)), QByteArray("ab"));
}

// Takes off the whole run at the end, where TrimTrailing removes one. Tabs at the front and
// between the letters stay.
TEST(DropLastChar, RemovesEveryTrailingOne) {
    QString text = QStringLiteral("\tA\tB\t\t");
    U::DropLastChar(text, u'\t');
    EXPECT_EQ(text, QStringLiteral("\tA\tB"));
}

// Positions count from 1 and 0 means not found, so the plain minimum would be wrong: for 3 and 0
// the answer is 3.
TEST(FirstPosition, PicksTheSmallerFoundPosition) {
    EXPECT_EQ(U::FirstPosition(0, 0), 0);
    EXPECT_EQ(U::FirstPosition(3, 0), 3);
    EXPECT_EQ(U::FirstPosition(0, 5), 5);
    EXPECT_EQ(U::FirstPosition(4, 2), 2);
}

// Each code takes two bytes, the low one first: 300 is 0x012C and becomes 2C 01.
QByteArray codeIndex(std::initializer_list<qint16> codes) {
    QByteArray out;
    for (qint16 c : codes) {
        out.append(static_cast<char>(c & 0xFF));
        out.append(static_cast<char>((c >> 8) & 0xFF));
    }
    return out;
}

TEST(FindField, VisitsEveryOccurrenceOnce) {
    const QByteArray index = codeIndex({10, 20, 10, 300, 10});
    const QByteArray ten = codeIndex({10});
    qint32 position = 1;
    QList<qint32> found;
    // The result is the number of the entry, while position carries the search on from call to
    // call. It turns 0 together with the last hit and not one call later, so the loop collects no
    // extra 0.
    do {
        found << U::FindField(index, ten, position);
    } while (position != 0);
    EXPECT_EQ(found, (QList<qint32>{1, 3, 5}));

    position = 1;
    EXPECT_EQ(U::FindField(index, codeIndex({300}), position), 4);
    // A fifth entry follows, yet position is already 0: it says that no further match is left, not
    // that the index has ended.
    EXPECT_EQ(position, 0);
    position = 1;
    EXPECT_EQ(U::FindField(index, codeIndex({99}), position), 0);
    EXPECT_EQ(position, 0);
    // A start of 0 means the search is over, so a call with it finds nothing even though the code
    // is in the index.
    position = 0;
    EXPECT_EQ(U::FindField(index, ten, position), 0);
    position = 2;  // inside the first entry: the search starts at the second
    EXPECT_EQ(U::FindField(index, ten, position), 3);
}

TEST(FindField, CodeOfWrongLengthFails) {
    U::ErrorClear();
    qint32 position = 1;
    // Three bytes cannot be a two-byte code. -1 sets this error apart from 0, which only means
    // that the code is not there.
    EXPECT_EQ(U::FindField(codeIndex({10}), QByteArray("abc"), position), -1);
    EXPECT_EQ(U::LastErrorNumber(), 5);
}

// Style codes and other control characters vanish, the tab and the blank after it become one
// blank, and the ends are trimmed, line end included.
TEST(TextClean, PlainOneLineText) {
    EXPECT_EQ(U::TextClean(QStringLiteral("\x01\x02Rossi\t Mario \r\n\x07")),
              QStringLiteral("Rossi Mario"));
    EXPECT_EQ(U::TextClean(QString()), QString());
}

TEST(DisplayText, LineEndsBecomeRowsAndCodesStay) {
    // The literal is split before D because D is a hexadecimal digit: written together, \x02D
    // would be one character. A style code, character 1 and its code, stays for display, while the
    // single control character 3 goes.
    QString text = QStringLiteral("A\r\nB\nC\x01\x02") + QStringLiteral("D\x03");
    U::DisplayText(text);
    // CR LF gives one tab and not two, so a line end of either kind starts exactly one row.
    EXPECT_EQ(text, QStringLiteral("A\tB\tC\x01\x02") + QStringLiteral("D"));
}

// A stored key "\x0EI \x0Fpromessi sposi" reads "I promessi sposi" and files under P; the
// record list's "\x1C0000012 \x1DTitle" reads "Title" and files by its number.
TEST(KeyMarks, NonFilingPartsAreShownAndNotSortedSortOnlyPartsTheReverse) {
    struct Case {
        QString stored;
        QString shown;
        QString sorted;
    };
    const QChar nfOpen(U::NonFilingOpen);
    const QChar nfClose(U::NonFilingClose);
    const QChar soOpen(U::SortOnlyOpen);
    const QChar soClose(U::SortOnlyClose);
    // The number keeps its leading zeros in the sort form, so that comparing texts puts the
    // records in numerical order. With the closing mark missing, the non-filing part runs to the
    // end, and the blank left after "Open" is trimmed from the sort form.
    const std::vector<Case> cases = {
        {nfOpen + QStringLiteral("I ") + nfClose + QStringLiteral("promessi sposi"),
         QStringLiteral("I promessi sposi"), QStringLiteral("PROMESSI SPOSI")},
        {nfOpen + QStringLiteral("L'") + nfClose + QStringLiteral("isola di Arturo"),
         QStringLiteral("L'isola di Arturo"), QStringLiteral("ISOLA DI ARTURO")},
        {soOpen + QStringLiteral("0000012 ") + soClose + QStringLiteral("Canti / Leopardi"),
         QStringLiteral("Canti / Leopardi"), QStringLiteral("0000012 CANTI LEOPARDI")},
        {QStringLiteral("Plain key"), QStringLiteral("Plain key"), QStringLiteral("PLAIN KEY")},
        // An opening mark without its closing one runs to the end.
        {QStringLiteral("Open ") + nfOpen + QStringLiteral("rest"), QStringLiteral("Open rest"),
         QStringLiteral("OPEN")},
    };
    for (const Case& c : cases) {
        // Both functions change their text in place, so each works on its own copy of the stored
        // key.
        QString shown = c.stored;
        U::DisplayText(shown);
        EXPECT_EQ(shown, c.shown);
        QString sorted = c.stored;
        ASSERT_FALSE(U::SortKey(sorted));
        EXPECT_EQ(sorted, c.sorted);
    }
}

TEST(HtmlTextFinish, LineBreaksAndNoCodes) {
    // The literal is split because c is a hexadecimal digit and would be read into \x02. The line
    // end becomes one break, both halves of the style code and the control character 7 go, and the
    // tab stays.
    QString text = QStringLiteral("a\r\nb\x01\x02") + QStringLiteral("c\x07\td");
    U::HtmlTextFinish(text);
    EXPECT_EQ(text, QStringLiteral("a<br>bc\td"));
}

// The e and its accent become one letter. The NUL is taken out without ending the text, so the x
// behind it is kept.
TEST(NormalizeText, ComposesAndDropsNul) {
    QString text = QStringLiteral("e\u0301") + QChar(u'\0') + QStringLiteral("x");
    U::NormalizeText(text);
    EXPECT_EQ(text, QStringLiteral("\u00E9x"));
}

TEST(SafeFolderName, NeverLeavesItsFolder) {
    // Separators, the colon and control characters each become an underscore, so the result is one
    // path element. Names made of dots alone would mean this folder or its parent, and an empty
    // name the folder itself; all three become "_". Blanks at the ends and a final dot are
    // removed, while blanks inside a name stay.
    const std::pair<const char*, const char*> cases[] = {
        {"Server:1/A", "Server_1_A"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"  name. ", "name"},
        {"a\\b", "a_b"},
        {"con\x01", "con_"},
        {"Biblioteca Civica", "Biblioteca Civica"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(U::SafeFolderName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

}  // namespace
