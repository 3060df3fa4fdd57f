/*
 * Checks which index keys a record gives and how the keys of many records become one sorted index.
 * The extraction tests go through keysOf, which flattens a few MARC fields with BuildFieldArray
 * and runs ExtractKeys on the result; each index then has its own list of keys in the order found,
 * repeats included. Merging comes later, in IndexBuilder: keys with an equal ComparisonForm become
 * one key with several record numbers. The tests on RecordListKey and WholeTitleKey cover the
 * control bytes that separate what is shown from what is sorted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "MarcFixture.h"
#include "client/marclayout/FieldLayout.h"
#include "tools/mkcatalog/IndexKeys.h"

namespace {

using namespace MkCatalog;
using Keys = std::vector<QByteArray>;

RecordKeys keysOf(std::vector<MarcField> fields) {
    MarcRecord r;
    r.Leader = "00000nam0 2200000 i 450 ";
    r.Fields = std::move(fields);
    RecordKeys keys;
    // ExtractKeys reads the flattened fields and not the MARC record, so these tests also depend
    // on the codes that BuildFieldArray writes.
    ExtractKeys(BuildFieldArray(r), keys);
    return keys;
}

// The eight digits of the entry date and one letter come first, so the year starts at offset 9:
// 1985.
const MarcField kGeneral =
    MarcFixture::ParsedField("100", "  ", {{'a', "20240115d1985    m  y0itay50      ba"}});

TEST(IndexKeysTest, TitleWordsComeFromTheTitleAndVariantTitles) {
    const RecordKeys keys = keysOf({
        kGeneral,
        MarcFixture::ParsedField(
            "200", "1 ",
            {{'a', "Il fu Mattia Pascal"}, {'e', "romanzo"}, {'f', "Luigi Pirandello"}}),
        MarcFixture::ParsedField("517", "1 ", {{'a', "Fu Mattia"}}),
        MarcFixture::ParsedField("300", "  ", {{'a', "Nota"}}),
    });
    // FU and MATTIA appear twice, once from the 200 and once from the 517, since extraction does
    // not merge. The f of the title and the note in 300 give no words.
    EXPECT_EQ(keys[Titles], (Keys{"IL", "FU", "MATTIA", "PASCAL", "ROMANZO", "FU", "MATTIA"}));
    // Title proper and year only: no heading field is present, and the name in the title's f is
    // not used in its place.
    EXPECT_EQ(keys[RecordList], Keys{"Il fu Mattia Pascal (1985)"});
}

TEST(IndexKeysTest, TitleWordsAreCutAtPunctuation) {
    const RecordKeys keys = keysOf({
        kGeneral,
        MarcFixture::ParsedField(
            "200", "1 ", {{'a', "Etats-Unis et l'Etat"}, {'e', "dell'arte, input/output ver.2"}}),
    });
    // Hyphen, apostrophe, slash and full stop each end a word, and what remains is kept however
    // short, as "L" and "2" show.
    EXPECT_EQ(keys[Titles], (Keys{"ETATS", "UNIS", "ET", "L", "ETAT", "DELL", "ARTE", "INPUT",
                                  "OUTPUT", "VER", "2"}));
}

TEST(IndexKeysTest, HeadingsSubjectsAndIdentifiers) {
    const RecordKeys keys = keysOf({
        MarcField{"001", {}, " ID7 ", {}},
        kGeneral,
        MarcFixture::ParsedField("200", "1 ", {{'a', "Canti"}}),
        MarcFixture::ParsedField("606", "  ", {{'a', "Poesia italiana"}, {'z', "Sec. 19."}}),
        MarcFixture::ParsedField("700", " 1", {{'a', "Leopardi,"}, {'b', "Giacomo"}}),
        MarcFixture::ParsedField("702", " 1", {{'a', "Gavazzeni,"}, {'b', "Franco"}, {'4', "340"}}),
    });
    // Both names are indexed, but the record list below takes just the first. The relator code 340
    // is not part of the key.
    EXPECT_EQ(keys[Authors], (Keys{"Leopardi, Giacomo", "Gavazzeni, Franco"}));
    // The byte 0x1F goes before the separator, so the text still reads "Poesia italiana - Sec.
    // 19.".
    EXPECT_EQ(keys[Subjects], Keys{"Poesia italiana\x1f - Sec. 19."});
    EXPECT_EQ(keys[Identifiers], Keys{"ID7"});
    EXPECT_EQ(keys[RecordList], Keys{"Canti / Leopardi, Giacomo (1985)"});
}

// The subject keys mark where the heading ends and each subdivision begins, names and topics
// alike; a heading without subdivisions, however many words, carries no mark.
TEST(IndexKeysTest, SubjectKeysMarkTheirSubdivisions) {
    const RecordKeys keys = keysOf({
        kGeneral,
        MarcFixture::ParsedField("200", "1 ", {{'a', "Storia"}}),
        MarcFixture::ParsedField("606", "  ", {{'a', "Italia meridionale"}}),
        MarcFixture::ParsedField("606", "  ",
                                 {{'a', "Italia"}, {'x', "Societa"}, {'z', "1960-1975"}}),
        MarcFixture::ParsedField(
            "600", " 1", {{'a', "Verga,"}, {'b', "Giovanni"}, {'x', "Critica e interpretazione"}}),
    });
    // The mark tells a real subdivision from a hyphen within one: "1960-1975" is a single part,
    // and "Italia meridionale" has none.
    EXPECT_EQ(keys[Subjects], (Keys{"Italia meridionale", "Italia\x1f - Societa\x1f - 1960-1975",
                                    "Verga, Giovanni\x1f - Critica e interpretazione"}));
}

TEST(IndexKeysTest, StandardNumbersAreNormalised) {
    const RecordKeys keys = keysOf({
        MarcFixture::ParsedField("010", "  ", {{'a', "88-04-12345-x"}, {'b', "broch."}}),
        MarcFixture::ParsedField("010", "  ", {{'a', "978-88-06-12345-7"}}),
        MarcFixture::ParsedField("010", "  ", {{'a', "not an ISBN"}}),
        MarcFixture::ParsedField("011", " 1", {{'a', "0955 2359"}, {'y', "1234-5679"}}),
    });
    // ISBNs lose their hyphens and get a capital X, and "0955 2359" takes the hyphen of an ISSN.
    // Text that is not a number is kept unchanged instead of dropped; b of 010 and y of 011 give
    // no key.
    EXPECT_EQ(keys[StandardNumbers],
              (Keys{"880412345X", "9788806123457", "not an ISBN", "0955-2359"}));
}

TEST(IndexKeysTest, TheYearComesFromGeneralProcessingDataElseThePublication) {
    // Field 100 has the year 1985, so the 1990 of the publication area is not used.
    EXPECT_EQ(keysOf({kGeneral, MarcFixture::ParsedField("210", "  ", {{'d', "1990"}})})[Years],
              Keys{"1985"});
    // The same field with blanks in the year's place, which makes the extraction turn to field
    // 210.
    const MarcField undated =
        MarcFixture::ParsedField("100", "  ", {{'a', "20240115d        m  y0itay50      ba"}});
    EXPECT_EQ(
        keysOf({undated, MarcFixture::ParsedField("210", "  ", {{'d', "[ca. 1890-1900]"}})})[Years],
        Keys{"1890"});
    // With no year in either field there is no key at all, not an empty one.
    EXPECT_TRUE(
        keysOf({undated, MarcFixture::ParsedField("210", "  ", {{'d', "s.d."}})})[Years].empty());
}

TEST(IndexKeysTest, SeriesComeFromTheSeriesAreaAndSeriesLinks) {
    const RecordKeys keys = keysOf({
        MarcFixture::ParsedField("225", "2 ", {{'a', "Oscar classici"}, {'v', "12"}}),
        MarcFixture::ParsedField("410", " 1", {{'t', "Oscar classici"}, {'v', "12"}}),
        MarcFixture::ParsedField("461", " 1", {{'0', "ID1"}, {'t', "Tutti i romanzi"}}),
        MarcFixture::ParsedField("454", " 1", {{'t', "Vojna i mir"}}),
    });
    // The same series given in 225 and in 410 yields two equal keys. The 461 link counts as a
    // series here and the 454 link does not.
    EXPECT_EQ(keys[Series], (Keys{"Oscar classici", "Oscar classici", "Tutti i romanzi"}));
}

// The number and the identifier are sort-only parts (between 0x1C and 0x1D): a reader sees the
// text alone.
TEST(IndexKeysTest, RecordListKeyStartsWithTheRecordNumberAndEndsWithTheIdentifier) {
    // The number is padded to seven digits, so 4 becomes 0000004. The literal is cut after \x1C
    // and \x1D because the "0" and the "C" that follow would otherwise be read as part of the hex
    // escape.
    EXPECT_EQ(RecordListKey("Canti", "ID7", 4),
              "\x1C"
              "0000004 \x1D"
              "Canti\x1C\tID7\x1D");
    // Without an identifier the closing sort-only part is left out completely.
    EXPECT_EQ(RecordListKey("Canti", "", 4),
              "\x1C"
              "0000004 \x1D"
              "Canti");
    // kMaxRecords is the largest number that fits the seven digits; one more digit would break the
    // sort order of the list.
    EXPECT_EQ(RecordListKey("", "ID7", kMaxRecords),
              "\x1C"
              "9999999 \x1D\x1C\tID7\x1D");
}

// The title index holds the title proper with its number and name of part; a marked article is
// shown and not filed; the record keeps its title area readable and comes back whole.
TEST(IndexKeysTest, WholeTitlesWithTheirPartsAndArticles) {
    MarcField title = MarcFixture::ParsedField(
        "200", "1 ",
        {{'a', "I promessi sposi"}, {'h', "Vol. 2"}, {'i', "Tomo primo"}, {'f', "Manzoni"}});
    title.Subfields[0].NonFiling = "I ";
    MarcRecord r;
    r.Leader = "00000nam0 2200000 i 450 ";
    r.Fields = {kGeneral, title,
                MarcFixture::ParsedField("700", " 1", {{'a', "Manzoni,"}, {'b', "Alessandro"}})};
    const FieldArray fields = BuildFieldArray(r);
    RecordKeys keys;
    ExtractKeys(fields, keys);
    EXPECT_EQ(keys[WholeTitles], (Keys{"\x0EI \x0Fpromessi sposi. Vol. 2, Tomo primo"}));
    // The number and name of the part belong to the whole-title key but not to the record list.
    EXPECT_EQ(keys[RecordList], (Keys{"\x0EI \x0Fpromessi sposi / Manzoni, Alessandro (1985)"}));
    EXPECT_EQ(keys[AuthorWords], (Keys{"MANZONI", "ALESSANDRO"}));
    MarcRecord back;
    ASSERT_TRUE(RecordFromFields(fields, back));
    // Equality includes NonFiling, so the article has to survive the way through the array.
    EXPECT_EQ(back, r);
    // The non-filing part stands before the title's group, which the ISBD walk reads whole.
    const auto start = std::find_if(fields.begin(), fields.end(),
                                    [](const FieldEntry& e) { return e.Tag == 107; });
    // Fatal, because the next lines look at the entries on both sides of `start`.
    ASSERT_NE(start, fields.end());
    EXPECT_EQ((start - 1)->Tag, 106);
    EXPECT_EQ((start + 1)->Tag, 110);
}

TEST(IndexKeysTest, WholeTitleKeyMarksTheNonFilingArticle) {
    EXPECT_EQ(WholeTitleKey("I promessi sposi", "I "), "\x0EI \x0Fpromessi sposi");
    EXPECT_EQ(WholeTitleKey("L'isola di Arturo", "L'"), "\x0EL'\x0Fisola di Arturo");
    EXPECT_EQ(WholeTitleKey("Canti", ""), "Canti");
    // A part that the title does not open with, or the whole title, is no article.
    EXPECT_EQ(WholeTitleKey("Canti", "Il "), "Canti");
    // Marking the whole title would leave nothing to file it under.
    EXPECT_EQ(WholeTitleKey("Il ", "Il "), "Il ");
    // The text between 0x0E and 0x0F drops out of the comparison form, so the title files under P.
    EXPECT_EQ(ComparisonForm(WholeTitleKey("I promessi sposi", "I ")), "PROMESSI SPOSI");
}

TEST(IndexKeysTest, RecordListKeysAscendInRecordOrder) {
    // Whatever the texts, key n of the record list must be record n.
    const std::vector<std::pair<QByteArray, qint32>> records = {
        {"Zibaldone", 1}, {"Adelchi", 2},    {"Zibaldone", 9},         {"", 10},
        {"Canti", 189},   {"Adelchi", 1000}, {"Zibaldone", 9'999'998}, {"Adelchi", kMaxRecords},
    };
    QString previous;
    for (const auto& [text, recNo] : records) {
        // Compared in the form that the index sorts by, not as raw bytes.
        const QString form = ComparisonForm(RecordListKey(text, "ID", recNo));
        EXPECT_LT(previous, form) << recNo;
        previous = form;
    }
}

TEST(IndexBuilderTest, KeysOfOneFormAreOneKeyInOrder) {
    IndexBuilder builder;
    EXPECT_TRUE(builder.Add("Manzoni, Alessandro", 1));
    EXPECT_TRUE(builder.Add("Calvino, Italo", 2));
    // Case and the comma vanish in the comparison form, so this is the key of record 1 again.
    EXPECT_TRUE(builder.Add("MANZONI ALESSANDRO", 3));
    // Record 3 already has this key through the other spelling and must be listed once: the count
    // below is 2, for records 1 and 3.
    EXPECT_TRUE(builder.Add("Manzoni, Alessandro", 3));
    EXPECT_TRUE(
        builder.Add("\xC9"
                    "co",
                    4));
    // Only punctuation leaves an empty comparison form, so Add refuses the key and the count stays
    // at 3.
    EXPECT_FALSE(builder.Add("***", 5));
    EXPECT_EQ(builder.Keys(), 3);
    const std::vector<CatalogWriter::IndexKey> keys = builder.Finish();
    ASSERT_EQ(keys.size(), 3U);
    // Finish returns the keys by comparison form, in which the accented \xC9 sorts as E, between C
    // and M.
    EXPECT_EQ(keys[0].Text, "Calvino, Italo");
    EXPECT_EQ(keys[1].Text,
              "\xC9"
              "co");
    EXPECT_EQ(keys[2].Text, "Manzoni, Alessandro");  // the first spelling met
    EXPECT_EQ(keys[2].Count, 2);
    EXPECT_EQ(keys[2].Block, CatalogWriter::IndexKey::WithRecords({}, {1, 3}).Block);
    // Finish leaves the builder empty.
    EXPECT_EQ(builder.Keys(), 0);
}

TEST(IndexBuilderTest, AUniqueKeyGetsTheRecordNumberWhenTaken) {
    IndexBuilder builder;
    builder.AddUnique("Canti\tID", 1);
    // Equal in comparison form to the key of record 1, so it gets " #2", its record number,
    // instead of being merged.
    builder.AddUnique("CANTI ID", 2);
    // Add would refuse this text; AddUnique keeps it with the record number added, so each record
    // still has its own key.
    builder.AddUnique("***", 3);
    const std::vector<CatalogWriter::IndexKey> keys = builder.Finish();
    ASSERT_EQ(keys.size(), 3U);
    std::vector<QByteArray> texts;
    for (const auto& k : keys)
        texts.push_back(k.Text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "CANTI ID #2"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "*** #3"), texts.end());
}

TEST(IndexKeysTest, ComparisonFormIsTheDefaultSortForm) {
    // Blanks at the ends go, the apostrophe becomes a blank, the comma with its blank becomes one
    // blank, accents are dropped and the single byte 0x9C turns into the two letters OE.
    EXPECT_EQ(ComparisonForm("  L'\xE9t\xE9, \x9C"
                             "uvre "),
              QStringLiteral("L ETE OEUVRE"));
    EXPECT_EQ(ComparisonForm("IT\\ICCU\\DEM\\0000001"), QStringLiteral("IT ICCU DEM 0000001"));
}

}  // namespace
