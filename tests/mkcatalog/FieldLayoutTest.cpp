/*
 * Checks the conversion of a MARC record into a flat array of code and value entries, and back.
 * One sample record is flattened by BuildFieldArray; group() then cuts out the run of entries that
 * came from one MARC field, and a table of cases compares it with the expected run. Other tests
 * cover the texts derived on the way (areas, headings, subjects, links), the set of codes allowed,
 * and RecordFromFields, which must rebuild an equal record and refuse a damaged array. The sample
 * and the case table belong together: a changed subfield in one changes the expected entries in
 * the other.
 */
#include <gtest/gtest.h>

#include "MarcFixture.h"
#include "client/marclayout/FieldCodes.h"
#include "client/marclayout/FieldLayout.h"

namespace {

using namespace MkCatalog;
namespace C = MkCatalog::FieldCodes;

// A control field holds its value directly, so the members around the data stay empty.
MarcField control(const QByteArray& tag, const QByteArray& data) {
    return MarcField{tag, {}, data, {}};
}

using Entries = std::vector<std::pair<qint32, QByteArray>>;

// The entries of `fields` from the first one of code `start` up to the next start of a group, or
// the derived fields written before it (101-106), or the end.
Entries group(const FieldArray& fields, qint32 start, const QByteArray& startValue) {
    Entries out;
    bool inside = false;
    // Starts at 1 because slot 0 is an empty entry and belongs to no group.
    for (size_t i = 1; i < fields.size(); ++i) {
        const FieldEntry& e = fields[i];
        // A group opens with a five-byte value, the tag and two indicators, under the start code
        // of that tag. Length alone would not do: "853.7" in the Dewey group and "Opere" in the
        // link group are five bytes too, but their codes are not the start code that GroupFor
        // gives for their first three characters. `inside` is tested first so that the opening
        // entry doesn't end its own group.
        if (inside && e.Value.size() == 5 && GroupFor(e.Value.left(3).toInt()).Start == e.Tag)
            break;
        // The derived title entries stand before the title's own start code. Without this stop
        // they would be counted to the field in front of the title, here the 100, whose case
        // expects three entries.
        if (inside && e.Tag >= C::TitleArea && e.Tag <= C::TitleNonFiling)
            break;
        // The value is compared as well as the code because tags can share a start code: 950 and
        // 995 both open with 191, and only "950  " or "995  " tells them apart.
        if (!inside && e.Tag == start && e.Value == startValue)
            inside = true;
        if (inside)
            out.push_back({e.Tag, e.Value});
    }
    // Empty when no entry has both the code and the value, so a mistyped case fails instead of
    // passing.
    return out;
}

// One record with a field for each group case. Besides ordinary fields it has the awkward ones: a
// 300 whose subfield is empty, a 950 that holds two copies through a repeated e, a 995 that gives
// a copy with other letters, and a 999 with indicators but no subfields.
MarcRecord sample() {
    MarcRecord r;
    // Four characters of the leader get entries of their own: counted from 0, position 5 is "n", 6
    // is "a", 7 is "m" and 8 is "2", the values that the record-level test expects as status,
    // type, nature and level.
    r.Leader = "01044nam2 2200277 i 450 ";
    r.Fields = {
        control("001", "IT\\ICCU\\DEM\\0000002"),
        control("005", "20240115103000.0"),
        MarcFixture::ParsedField("010", "  ", {{'a', "88-04-12345-6"}, {'b', "broch."}}),
        MarcFixture::ParsedField("100", "  ", {{'a', "20240115d1985    m  y0itay50      ba"}}),
        MarcFixture::ParsedField(
            "200", "1 ",
            {{'a', "I promessi sposi"}, {'e', "storia milanese"}, {'f', "Alessandro Manzoni"}}),
        MarcFixture::ParsedField("210", "  ", {{'a', "Milano"}, {'c', "Mondadori"}, {'d', "1985"}}),
        MarcFixture::ParsedField("215", "  ", {{'a', "685 p."}, {'e', "1 CD-ROM"}}),
        MarcFixture::ParsedField("300", "  ", {{'a', ""}}),
        MarcFixture::ParsedField("461", " 1",
                                 {{'0', "IT\\ICCU\\DEM\\0000001"}, {'t', "Opere"}, {'v', "2"}}),
        MarcFixture::ParsedField("606", "  ",
                                 {{'a', "Romanzo italiano"}, {'x', "Sec. 19."}, {'2', "FIR"}}),
        MarcFixture::ParsedField("676", "  ", {{'a', "853.7"}, {'v', "22"}}),
        MarcFixture::ParsedField(
            "700", " 1",
            {{'a', "Manzoni,"}, {'b', "Alessandro"}, {'f', "1785-1873"}, {'4', "070"}}),
        MarcFixture::ParsedField("801", " 3", {{'a', "IT"}, {'b', "DEMO"}}),
        MarcFixture::ParsedField("856", "4 ", {{'u', "https://example.org/ps"}, {'z', "Testo"}}),
        MarcFixture::ParsedField("950", "  ",
                                 {{'a', "DEMO"},
                                  {'d', "853 MAN"},
                                  {'e', "0000001"},
                                  {'f', "Prestabile"},
                                  {'h', "DMO1"},
                                  {'e', "0000002"},
                                  {'g', "Buono"}}),
        // Holdings as university catalogues give them: one 995 per copy.
        MarcFixture::ParsedField("995", "  ",
                                 {{'b', "BULET"},
                                  {'c', "SCD"},
                                  {'k', "840 BAL"},
                                  {'f', "1234567890"},
                                  {'u', "Consultation sur place"}}),
        MarcFixture::ParsedField("999", "ab", {}),
    };
    return r;
}

TEST(FieldLayoutTest, RecordLevelFieldsComeFirst) {
    const FieldArray f = BuildFieldArray(sample());
    // The loop below reads up to f[8], so at least nine slots are needed; the ASSERT stops the
    // test before it reads beyond a shorter array.
    ASSERT_GT(f.size(), 8U);
    EXPECT_EQ(f[0], FieldEntry{});
    // The head is fixed in content and order. A control field without a code of its own gets 1000
    // plus its tag, so 005 becomes 1005, while 001 becomes the identifier.
    const Entries head = {{C::Version, "300"},
                          {C::Leader, "01044nam2 2200277 i 450 "},
                          {C::RecordStatus, "n"},
                          {C::RecordType, "a"},
                          {C::Nature, "m"},
                          {C::HierarchicalLevel, "2"},
                          {C::Identifier, "IT\\ICCU\\DEM\\0000002"},
                          {1005, "20240115103000.0"}};
    // The list starts at 0 and the array at 1, so head[i] is compared with f[i + 1]; Ordinal must
    // repeat that position in the array.
    for (size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(f[i + 1].Tag, head[i].first) << i;
        EXPECT_EQ(f[i + 1].Value, head[i].second) << i;
        EXPECT_EQ(f[i + 1].Ordinal, static_cast<qint32>(i + 1));
    }
}

// One expected group. A tag without codes of its own uses three computed or fixed ones: 1000 plus
// the tag opens it, 2000 holds a subfield letter and 3000 plus the tag holds the value. Field 010
// thus gives 1010, 2000 and 3010, and field 300 gives 1300, 2000 and 3300.
struct GroupCase {
    // Becomes the last part of the gtest name, so it has to be unique in its table and made of
    // letters, digits or underscores.
    const char* name;
    qint32 start;
    // Tag and both indicators, blanks included: "2001 " is tag 200 with indicators "1" and blank.
    QByteArray startValue;
    // The whole run in order, beginning with the opening entry itself, so a missing, extra or
    // moved entry fails.
    Entries entries;
};

// In the copy group the derived entries come first, copy by copy, and the plain letter and value
// pairs follow. For 950 the subfields f, g and h appear there as "e5", "e6" and "e7", the number
// being the letter's distance from a. The second e, 0000002, opens the second copy, so "Buono"
// after it belongs to that copy. The 995 takes library, shelf mark and inventory number from b, k
// and f; its c and u appear only in the pairs.
class GroupLayoutTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupLayoutTest, WritesTheGroup) {
    const GroupCase& c = GetParam();
    // The sample is flattened afresh for each case, so the cases don't depend on each other or on
    // their order.
    EXPECT_EQ(group(BuildFieldArray(sample()), c.start, c.startValue), c.entries);
}

// A letter is written before its value, and an empty value still gets its entry, as in EmptyValue.
// Some values have a code of their own by letter: title a is 108 and the other title subfields
// 109, publication c is 124 and the others 125, and subfield a of field 100 is 38. Links, subjects
// and headings put derived entries before the pairs: the tag, then the joined text or the
// identifier and title. A heading also puts its $4 first, as 206. A field without subfields is its
// opening entry alone.
INSTANTIATE_TEST_SUITE_P(
    Groups, GroupLayoutTest,
    ::testing::Values(
        GroupCase{
            "Generic",
            1010,
            "010  ",
            {{1010, "010  "}, {2000, "a"}, {3010, "88-04-12345-6"}, {2000, "b"}, {3010, "broch."}}},
        GroupCase{"GeneralProcessing",
                  1100,
                  "100  ",
                  {{1100, "100  "}, {2000, "a"}, {38, "20240115d1985    m  y0itay50      ba"}}},
        GroupCase{"Title",
                  107,
                  "2001 ",
                  {{107, "2001 "},
                   {110, "a"},
                   {108, "I promessi sposi"},
                   {110, "e"},
                   {109, "storia milanese"},
                   {110, "f"},
                   {109, "Alessandro Manzoni"}}},
        GroupCase{"Publication",
                  123,
                  "210  ",
                  {{123, "210  "},
                   {126, "a"},
                   {125, "Milano"},
                   {126, "c"},
                   {124, "Mondadori"},
                   {126, "d"},
                   {125, "1985"}}},
        GroupCase{"Physical",
                  130,
                  "215  ",
                  {{130, "215  "}, {132, "a"}, {131, "685 p."}, {132, "e"}, {131, "1 CD-ROM"}}},
        GroupCase{"EmptyValue", 1300, "300  ", {{1300, "300  "}, {2000, "a"}, {3300, ""}}},
        GroupCase{"Link",
                  143,
                  "461 1",
                  {{143, "461 1"},
                   {144, "461"},
                   {147, "IT\\ICCU\\DEM\\0000001"},
                   {145, "461"},
                   {146, "Opere"},
                   {148, "0"},
                   {149, "IT\\ICCU\\DEM\\0000001"},
                   {148, "t"},
                   {149, "Opere"},
                   {148, "v"},
                   {149, "2"}}},
        GroupCase{"Subject",
                  151,
                  "606  ",
                  {{151, "606  "},
                   {152, "606"},
                   {153, "Romanzo italiano - Sec. 19."},
                   {154, "a"},
                   {155, "Romanzo italiano"},
                   {154, "x"},
                   {155, "Sec. 19."},
                   {154, "2"},
                   {155, "FIR"}}},
        GroupCase{"Dewey",
                  165,
                  "676  ",
                  {{165, "676  "}, {168, "a"}, {166, "853.7"}, {168, "v"}, {167, "22"}}},
        GroupCase{"Heading",
                  177,
                  "700 1",
                  {{177, "700 1"},
                   {178, "700"},
                   {206, "070"},
                   {179, "Manzoni, Alessandro <1785-1873>"},
                   {180, "a"},
                   {181, "Manzoni,"},
                   {180, "b"},
                   {181, "Alessandro"},
                   {180, "f"},
                   {181, "1785-1873"},
                   {180, "4"},
                   {181, "070"}}},
        GroupCase{"Source",
                  182,
                  "801 3",
                  {{182, "801 3"}, {184, "a"}, {183, "IT"}, {184, "b"}, {183, "DEMO"}}},
        GroupCase{"Electronic",
                  185,
                  "8564 ",
                  {{185, "8564 "},
                   {187, "u"},
                   {186, "https://example.org/ps"},
                   {187, "z"},
                   {186, "Testo"}}},
        GroupCase{"Copies",
                  191,
                  "950  ",
                  {{191, "950  "},   {192, "DEMO"},       {193, "853 MAN"},    {194, "0000001"},
                   {197, "e5"},      {196, "Prestabile"}, {197, "e7"},         {196, "DMO1"},
                   {194, "0000002"}, {197, "e6"},         {196, "Buono"},      {195, "a"},
                   {196, "DEMO"},    {195, "d"},          {196, "853 MAN"},    {195, "e"},
                   {196, "0000001"}, {195, "f"},          {196, "Prestabile"}, {195, "h"},
                   {196, "DMO1"},    {195, "e"},          {196, "0000002"},    {195, "g"},
                   {196, "Buono"}}},
        GroupCase{"Holdings",
                  191,
                  "995  ",
                  {{191, "995  "},
                   {192, "BULET"},
                   {193, "840 BAL"},
                   {194, "1234567890"},
                   {195, "b"},
                   {196, "BULET"},
                   {195, "c"},
                   {196, "SCD"},
                   {195, "k"},
                   {196, "840 BAL"},
                   {195, "f"},
                   {196, "1234567890"},
                   {195, "u"},
                   {196, "Consultation sur place"}}},
        GroupCase{"NoSubfields", 1999, "999ab", {{1999, "999ab"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The areas as a reader reads them, with ISBD punctuation.
TEST(FieldLayoutTest, AreaTextsReadAsTheDescription) {
    // One field and its expected text; an empty text means that nothing is to be shown for it.
    struct Case {
        QByteArray tag;
        MarcFixture::Subfields subs;
        QByteArray text;
    };
    // The mark before a subfield depends on what precedes it. In a title, i follows h after a
    // comma (". 2, Poesie") but takes the full stop itself when there is no h (". Poesie"). In 210
    // a second a is joined by " ; ", and e with g go together into parentheses. The series text is
    // wrapped as a whole. A subfield of blanks gives no text, and neither does 300, which is not
    // one of the areas.
    const std::vector<Case> cases = {
        {"200",
         {{'a', "I promessi sposi"}, {'e', "storia milanese"}, {'f', "Alessandro Manzoni"}},
         "I promessi sposi : storia milanese / Alessandro Manzoni"},
        {"200",
         {{'a', "Opere"}, {'h', "2"}, {'i', "Poesie"}, {'f', "Leopardi"}},
         "Opere. 2, Poesie / Leopardi"},
        {"200", {{'a', "Opere"}, {'i', "Poesie"}, {'d', "Works"}}, "Opere. Poesie = Works"},
        {"205", {{'a', "2. ed."}, {'f', "a cura di X"}}, "2. ed. / a cura di X"},
        {"210", {{'a', "Milano"}, {'c', "Mondadori"}, {'d', "1985"}}, "Milano : Mondadori, 1985"},
        {"210",
         {{'a', "Roma"}, {'a', "Bari"}, {'c', "Laterza"}, {'e', "Bari"}, {'g', "Dedalo"}},
         "Roma ; Bari : Laterza (Bari : Dedalo)"},
        {"215",
         {{'a', "685 p."}, {'c', "ill."}, {'d', "21 cm"}, {'e', "1 CD-ROM"}},
         "685 p. : ill. ; 21 cm + 1 CD-ROM"},
        {"225", {{'a', "Oscar classici"}, {'v', "12"}}, "(Oscar classici ; 12)"},
        {"200", {{'a', " "}}, ""},
        {"300", {{'a', "Note"}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AreaText(MarcFixture::ParsedField(c.tag, "  ", c.subs)), c.text) << c.text.data();
}

TEST(FieldLayoutTest, TheRecordComesBackFromItsFields) {
    const MarcRecord record = sample();
    MarcRecord back;
    // Fatal, because comparing `back` has a meaning only after a successful conversion.
    ASSERT_TRUE(RecordFromFields(BuildFieldArray(record), back));
    // Equality covers what is easily lost: the order of repeated subfields in 950, the empty
    // subfield of 300 and the indicators of the 999 without subfields. Derived entries, such as
    // the joined heading, must not come back as subfields.
    EXPECT_EQ(back, record);
}

TEST(FieldLayoutTest, EveryCodeWrittenIsALayoutCode) {
    for (const FieldEntry& e : BuildFieldArray(sample())) {
        // Slot 0 has tag 0, which is not a layout code, so it is passed over.
        if (e.Tag != 0) {
            EXPECT_TRUE(IsLayoutCode(e.Tag)) << e.Tag;
        }
    }
    // Three kinds of number that must be refused: 200 is a MARC tag and not a code, 150 falls in
    // the gap between the link codes (up to 149) and the subject codes (from 151), and 4000 lies
    // just above 3999, the value code that tag 999 would give.
    EXPECT_FALSE(IsLayoutCode(200));
    EXPECT_FALSE(IsLayoutCode(150));
    EXPECT_FALSE(IsLayoutCode(4000));
}

TEST(FieldLayoutTest, ABrokenArrayIsRefused) {
    FieldArray f = BuildFieldArray(sample());
    MarcRecord back;
    // A letter without its value.
    FieldArray cut(f.begin(), f.end());
    // Drops entries from the end until a copy letter is last. In the sample that removes the 999
    // and the text of the 995's last subfield, leaving the letter "u" with no value after it. The
    // loop relies on the sample having a copy field: without one it would empty the array.
    while (cut.back().Tag != C::CopyLetter)
        cut.pop_back();
    EXPECT_FALSE(RecordFromFields(cut, back));
    // A code the layout does not write.
    f.push_back(FieldEntry{4000, "x", 0, 0, 0, 0});
    EXPECT_FALSE(RecordFromFields(f, back));
}

// Shared by the heading and the subject tests: a field and the one line of text expected from it.
struct TextCase {
    const char* name;
    MarcField field;
    QByteArray text;
};

class HeadingTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(HeadingTextTest, JoinsTheParts) {
    // HeadingText works on the MARC field itself, so these cases need neither a record nor a field
    // array.
    EXPECT_EQ(HeadingText(GetParam().field), GetParam().text);
}

// The joins depend on the field and on the punctuation already there. A personal name gets a comma
// between a and b only if a does not end with one; a corporate name gets ". " before b. An f is
// put in angle brackets unless it opens with a parenthesis, and a c that brings its own
// parenthesis follows after a space, not a comma. In the Agoult case the parenthesis opens in f
// and closes in c, so both are kept as they are. Subfields 3 and 4 add no text, and a field with
// only a 4 gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Headings, HeadingTextTest,
    ::testing::Values(
        TextCase{"PersonWithComma",
                 MarcFixture::ParsedField(
                     "700", " 1",
                     {{'a', "Manzoni,"}, {'b', "Alessandro"}, {'f', "1785-1873"}, {'4', "070"}}),
                 "Manzoni, Alessandro <1785-1873>"},
        TextCase{"PersonWithoutComma",
                 MarcFixture::ParsedField("701", " 1", {{'a', "Manzoni"}, {'b', "Alessandro"}}),
                 "Manzoni, Alessandro"},
        TextCase{"PersonAddition",
                 MarcFixture::ParsedField("702", " 0", {{'a', "Francesco"}, {'c', "santo"}}),
                 "Francesco, santo"},
        TextCase{
            "Corporate",
            MarcFixture::ParsedField("710", "02",
                                     {{'a', "Etats-Unis"}, {'b', "Department of the Treasury"}}),
            "Etats-Unis. Department of the Treasury"},
        TextCase{"CorporateAddition",
                 MarcFixture::ParsedField("710", "02",
                                          {{'a', "Institute"}, {'c', "(Londres)"}, {'3', "A1"}}),
                 "Institute (Londres)"},
        TextCase{"Family",
                 MarcFixture::ParsedField("720", "  ", {{'a', "Medici"}, {'f', "famiglia"}}),
                 "Medici <famiglia>"},
        // Dates that carry their own brackets keep them, without a second pair.
        TextCase{"DatesInParentheses",
                 MarcFixture::ParsedField("700", " 1",
                                          {{'a', "Boutmy,"}, {'b', "Emile"}, {'f', "(1835-1906)"}}),
                 "Boutmy, Emile (1835-1906)"},
        TextCase{"ParenthesisOverDatesAndAddition",
                 MarcFixture::ParsedField("700", " 1",
                                          {{'a', "Agoult,"},
                                           {'b', "Marie de Flavigny"},
                                           {'f', "(1805-1876 ;"},
                                           {'c', "comtesse d')"}}),
                 "Agoult, Marie de Flavigny (1805-1876 ; comtesse d')"},
        TextCase{"OnlyCodes", MarcFixture::ParsedField("700", " 1", {{'4', "070"}}), ""}),
    [](const auto& info) { return std::string(info.param.name); });

class SubjectTextTest : public ::testing::TestWithParam<TextCase> {};

// The part before the first subdivision follows the heading rules, so a person keeps "Manzoni,
// Alessandro" and a corporate body "ONU. Conseil".
TEST_P(SubjectTextTest, JoinsTheSubdivisions) {
    EXPECT_EQ(SubjectText(GetParam().field), GetParam().text);
}

// Subdivisions are joined by " - " in the order in which the field has them, y before x in the
// first case, and the 2 is left out. The accented letters are single bytes. The literal is split
// after \xE8 because a hex escape takes in every hex digit that follows, and the "c" of "cle" is
// one.
INSTANTIATE_TEST_SUITE_P(
    Subjects, SubjectTextTest,
    ::testing::Values(
        TextCase{"Topical",
                 MarcFixture::ParsedField("606", "  ",
                                          {{'a', "Finances publiques"},
                                           {'y', "Etats-Unis"},
                                           {'x', "P\xE9riodiques"},
                                           {'2', "rameau"}}),
                 "Finances publiques - Etats-Unis - P\xE9riodiques"},
        TextCase{"Person",
                 MarcFixture::ParsedField(
                     "600", " 1",
                     {{'a', "Manzoni,"}, {'b', "Alessandro"}, {'x', "Critica e interpretazione"}}),
                 "Manzoni, Alessandro - Critica e interpretazione"},
        TextCase{"Corporate",
                 MarcFixture::ParsedField("601", "02",
                                          {{'a', "ONU"}, {'b', "Conseil"}, {'x', "Histoire"}}),
                 "ONU. Conseil - Histoire"},
        TextCase{"Place",
                 MarcFixture::ParsedField("607", "  ",
                                          {{'a', "Grande-Bretagne"},
                                           {'z',
                                            "20e si\xE8"
                                            "cle"}}),
                 "Grande-Bretagne - 20e si\xE8"
                 "cle"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldLayoutTest, LinksGiveTheirIdentifierAndTitle) {
    // The identifier has blanks around it on purpose: they must be gone from the result.
    const MarcField plain =
        MarcFixture::ParsedField("461", " 1", {{'0', " ID1 "}, {'t', "Opere"}, {'v', "1"}});
    EXPECT_EQ(LinkIdentifier(plain), "ID1");
    EXPECT_EQ(LinkTitle(plain), "Opere");
    // The embedded form carries whole fields inside $1: "001ID2" is tag 001 with its data, and
    // "2001 " opens a 200 whose subfields follow, so the a after it is the title.
    const MarcField embedded = MarcFixture::ParsedField(
        "410", " 1", {{'1', "001ID2"}, {'1', "2001 "}, {'a', "Oscar classici"}, {'v', "3"}});
    EXPECT_EQ(LinkIdentifier(embedded), "ID2");
    EXPECT_EQ(LinkTitle(embedded), "Oscar classici");
    // An a without a $1 that opens a 200 is not a title, so this link has neither identifier nor
    // title.
    const MarcField bare =
        MarcFixture::ParsedField("430", " 1", {{'a', "Autore"}, {'x', "1234-5678"}});
    EXPECT_EQ(LinkIdentifier(bare), "");
    EXPECT_EQ(LinkTitle(bare), "");
    // A link without identifier and title still has its tag.
    MarcRecord r;
    r.Leader = "00000nam0 2200000 i 450 ";
    r.Fields = {bare};
    // Against the Link case of the table, 147 and the pair 145 and 146 are absent: the derived
    // entries are left out when there is nothing to put in them, while the tag (144) and the
    // subfield pairs stay.
    EXPECT_EQ(group(BuildFieldArray(r), C::LinkStart, "430 1"), (Entries{{143, "430 1"},
                                                                         {144, "430"},
                                                                         {148, "a"},
                                                                         {149, "Autore"},
                                                                         {148, "x"},
                                                                         {149, "1234-5678"}}));
}

}  // namespace
