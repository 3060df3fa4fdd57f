/*
 * Checks how the text of a MARC record becomes the bytes a catalogue stores. The tests follow the
 * path a value takes: its bytes are tested as UTF-8, a character set is chosen for the whole
 * record from those bytes and its 100 $a, the bytes are decoded to a QString, and StoredText turns
 * that into Windows-1252 while counting what it had to change. Tables of cases cover single steps,
 * and the ToStored tests at the end run whole records through them together. Records are written
 * and parsed again by MarcFixture, so a failure here points at the text code and not at a file
 * reader.
 */
#include <gtest/gtest.h>

#include "MarcFixture.h"
#include "client/marclayout/FieldLayout.h"
#include "tools/mkcatalog/MarcText.h"

namespace {

using namespace MkCatalog;

// One text with its stored bytes and the four counts expected. The last two counts default to 0,
// so a row names them only when letters are romanised or left out.
struct StoredCase {
    const char* name;
    QString text;
    QByteArray stored;
    qint64 transliterated;
    qint64 dropped;
    qint64 romanised = 0;
    qint64 leftOut = 0;
};

class StoredTextTest : public ::testing::TestWithParam<StoredCase> {};

// Each case starts with its own TextCounts, so the figures belong to this text alone. All four are
// compared, which also catches a character counted under the wrong heading.
TEST_P(StoredTextTest, ConvertsAndCounts) {
    const StoredCase& c = GetParam();
    TextCounts counts;
    EXPECT_EQ(StoredText(c.text, counts), c.stored);
    EXPECT_EQ(counts.Transliterated, c.transliterated);
    EXPECT_EQ(counts.Dropped, c.dropped);
    EXPECT_EQ(counts.Romanised, c.romanised);
    EXPECT_EQ(counts.LeftOut, c.leftOut);
}

// A stored literal is split after an escape when a hex digit follows, because C++ would read
// "\x93a" as one escape. Counts are per character of the source, not per byte stored: the nine
// letters of the Greek row give eleven bytes and Romanised 9. A tab, CR or LF counts as dropped
// although a space takes its place, so "a\tb\r\nc" gives two spaces before the c and Dropped 3,
// while U+0001 vanishes without a space.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredTextTest,
    ::testing::Values(
        StoredCase{"Ascii", QStringLiteral("Il nome della rosa"), "Il nome della rosa", 0, 0},
        StoredCase{"Latin1", QStringLiteral(u"Città è"), "Citt\xE0 \xE8", 0, 0},
        StoredCase{"Cp1252Only", QStringLiteral(u"€ “a” Œ"),
                   "\x80 \x93"
                   "a\x94 \x8C",
                   0, 0},
        StoredCase{"Decomposed", QStringLiteral(u"Cre\u0301ation"),
                   "Cr\xE9"
                   "ation",
                   0, 0},
        StoredCase{"OutsideCp1252", QStringLiteral(u"Čapek Miłosz"), "Capek Milosz", 2, 0},
        StoredCase{"DirectionMark", QStringLiteral(u"a\u200Eb"), "ab", 0, 1},
        // The non-sorting marks mark a non-filing part (NonFilingPart): nothing is lost.
        StoredCase{"NonSortMarks", QStringLiteral(u"\u0098Le\u009C monde"), "Le monde", 0, 0},
        StoredCase{"ControlCharacter", QStringLiteral(u"a\u0001b"), "ab", 0, 1},
        // Where a reader's typed text parts words, so does the stored text.
        StoredCase{"TabAndLineEnd", QStringLiteral(u"a\tb\r\nc"), "a b  c", 0, 3},
        // A breathing written apart from its letter, or apart but for a joiner, is read with it.
        StoredCase{"GreekDecomposed", QStringLiteral(u"\u03BF\u0314\u03B4\u03BF\u0301\u03C2"),
                   "hod\xF3"
                   "s",
                   0, 0, 4, 0},
        StoredCase{"GreekJoinerBeforeBreathing",
                   QStringLiteral(u"\u03BF\u200D\u0314\u03B4\u03CC\u03C2"),
                   "hod\xF3"
                   "s",
                   0, 1, 4, 0},
        StoredCase{"SoftHyphenStays", QStringLiteral(u"a\u00ADb"),
                   "a\xAD"
                   "b",
                   0, 0},
        StoredCase{"OtherScript", QStringLiteral(u"Война"), "Vojna", 0, 0, 5, 0},
        StoredCase{"Greek", QStringLiteral(u"Φιλοσοφία"),
                   "Philosoph\xED"
                   "a",
                   0, 0, 9, 0},
        StoredCase{"NoLetterForIt", QStringLiteral(u"a😀b"), "a?b", 0, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The part is the text between the opening and closing mark, its trailing space included, and
// either pair of marks will do. Spaces before the opening mark are passed over. A marked article
// further on, or an opening mark that is never closed, gives an empty part.
TEST(NonFilingPartTest, TheMarkedArticleAtTheStart) {
    EXPECT_EQ(NonFilingPart(QStringLiteral(u"\u0088I \u0089promessi sposi")), "I ");
    EXPECT_EQ(NonFilingPart(QStringLiteral(u" \u0098L'\u009Cisola")), "L'");
    EXPECT_EQ(NonFilingPart(QStringLiteral(u"Storia \u0088la \u0089colonna")), "");
    EXPECT_EQ(NonFilingPart(QStringLiteral(u"\u0088Open")), "");
    EXPECT_EQ(NonFilingPart(QStringLiteral(u"Plain")), "");
}

struct Utf8Case {
    const char* name;
    QByteArray bytes;
    bool valid;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, Validates) {
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

// The refused rows each break a different rule: C0 80 spells U+0000 in two bytes, ED A0 80 would
// be the surrogate U+D800, F4 90 80 80 would be U+110000, and E2 82 lacks its third byte. In the
// last row C2 could lead a two-byte character, but the "e" after it is no continuation byte; this
// is what tells ISO 5426 accents from UTF-8.
INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Test,
                         ::testing::Values(Utf8Case{"Ascii", "abc", true},
                                           Utf8Case{"TwoBytes", "caf\xC3\xA9", true},
                                           Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", true},
                                           Utf8Case{"Overlong", "\xC0\x80", false},
                                           Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                                           Utf8Case{"Cut", "\xE2\x82", false},
                                           Utf8Case{"PastTheLast", "\xF4\x90\x80\x80", false},
                                           Utf8Case{"StrayContinuation", "a\x80", false},
                                           Utf8Case{"Latin1", "caf\xE9", false},
                                           Utf8Case{"Iso5426Accent",
                                                    "Cr\xC2"
                                                    "eation",
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

// When `reason` is not empty the record is refused and `charset` is not compared.
struct ChooseCase {
    const char* name;
    QByteArray sets;  // 100 $a/26-29
    QByteArray title;
    TextCharset charset;
    const char* reason;  // "" when the record is read
};

class ChooseTest : public ::testing::TestWithParam<ChooseCase> {};

// The title carries the bytes under test and 100 $a the label, so each row sets one against the
// other.
TEST_P(ChooseTest, FollowsTheBytesThenTheLabel) {
    const ChooseCase& c = GetParam();
    const std::vector<MarcRecord> records = MarcFixture::ParseAll(MarcFixture::Record(
        {MarcFixture::General(c.sets), MarcFixture::Data("200", "1 ", {{'a', c.title}})}));
    ASSERT_EQ(records.size(), 1U);
    TextDecoder decoder;
    TextCharset charset = TextCharset::Ascii;
    const QString reason = decoder.Choose(records[0], charset);
    if (*c.reason == '\0') {
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        EXPECT_EQ(charset, c.charset);
    } else {
        // Only a part of the message is matched, so its remaining wording may change freely.
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
    }
}

// Bytes that are valid UTF-8 win over any label here, even "0103". Only when they are not valid
// does the label decide: "03" selects ISO 5426 from either the first or the second pair of
// positions, "50" makes the broken bytes an error, "01" alone names no set for them, and "05" is
// refused with the code quoted in the message.
INSTANTIATE_TEST_SUITE_P(
    Labels, ChooseTest,
    ::testing::Values(ChooseCase{"AsciiNeedsNone", "0103", "Title", TextCharset::Ascii, ""},
                      ChooseCase{"Utf8Labelled", "50  ", "Caf\xC3\xA9", TextCharset::Utf8, ""},
                      ChooseCase{"Utf8UnderIso5426", "0103", "Caf\xC3\xA9", TextCharset::Utf8, ""},
                      ChooseCase{"Utf8Unlabelled", "    ", "Caf\xC3\xA9", TextCharset::Utf8, ""},
                      ChooseCase{"Iso5426", "0103",
                                 "Cr\xC2"
                                 "eation",
                                 TextCharset::Iso5426, ""},
                      ChooseCase{"Iso5426AsG0", "03  ",
                                 "Cr\xC2"
                                 "eation",
                                 TextCharset::Iso5426, ""},
                      ChooseCase{"Utf8Broken", "50  ", "Caf\xE9", TextCharset::Ascii,
                                 "not valid UTF-8"},
                      ChooseCase{"Undeclared", "01  ", "Caf\xE9", TextCharset::Ascii,
                                 "declares no character set"},
                      ChooseCase{"Greek", "0105", "\xC1\xE2", TextCharset::Ascii, "\"05\""}),
    [](const auto& info) { return std::string(info.param.name); });

// ISO 5426 puts the accent byte before its letter, while Unicode puts a combining mark after it,
// so decoding has to swap them: C2 "e" becomes é and C8 "u" becomes ü. The result is compared
// after StoredText, which stores composed and decomposed letters alike, so either form from Decode
// passes.
TEST(TextDecoderTest, Iso5426DiacriticsPrecedeTheirLetter) {
    TextDecoder decoder;
    QString text;
    ASSERT_TRUE(
        decoder.Decode("Cr\xC2"
                       "eation \xC8u",
                       TextCharset::Iso5426, text));
    TextCounts counts;
    EXPECT_EQ(StoredText(text, counts),
              "Cr\xE9"
              "ation \xFC");
    // Each value starts afresh: a diacritic at the end of one does not reach the next.
    ASSERT_TRUE(decoder.Decode("e", TextCharset::Iso5426, text));
    // Decode replaces what `text` held; the earlier words are not kept in front.
    EXPECT_EQ(text, QStringLiteral("e"));
}

// The counts are summed over the record: the Č of $a is the one transliteration and the direction
// mark U+200E of $e the one drop. The é in the 001 exists in Windows-1252 and counts as neither.
// Leader and indicators pass through unchanged.
TEST(TextDecoderTest, ToStoredConvertsEveryText) {
    const std::vector<MarcRecord> records = MarcFixture::ParseAll(MarcFixture::Record(
        {MarcFixture::Control("001", "ID\xC3\xA9"), MarcFixture::General("50  "),
         MarcFixture::Data("200", "1 ",
                           {{'a',
                             "\xC4\x8C"
                             "apek"},
                            {'e', "\xE2\x80\x8Ex"}})}));
    TextDecoder decoder;
    MarcRecord stored;
    TextCounts counts;
    ASSERT_TRUE(decoder.ToStored(records[0], stored, counts).isEmpty());
    EXPECT_EQ(stored.Leader, records[0].Leader);
    EXPECT_EQ(stored.Find("001")->Data, "ID\xE9");
    EXPECT_EQ(stored.Find("200")->Indicators, "1 ");
    EXPECT_EQ(stored.Find("200")->Find('a')->Value, "Capek");
    EXPECT_EQ(stored.Find("200")->Find('e')->Value, "x");
    EXPECT_EQ(counts.Transliterated, 1);
    EXPECT_EQ(counts.Dropped, 1);
}

// Only the title proper's leading article is filed apart: marks in any other value only mark,
// and the record as laid out in the catalogue comes back whole from its fields.
TEST(TextDecoderTest, TheTitleProperAloneKeepsItsNonFilingPart) {
    // Five marked values, of which one may keep its article: the first $a of the 200. The $+
    // before it, the second $a, the $e and the $a of the 225 are there to show that neither
    // position nor subfield code alone is enough.
    const std::vector<MarcRecord> records = MarcFixture::ParseAll(
        MarcFixture::Record({MarcFixture::General("50  "),
                             MarcFixture::Data("200", "1 ",
                                               {{'+',
                                                 "\xC2\x88"
                                                 "Le \xC2\x89"
                                                 "mie"},
                                                {'a', "\xC2\x88I \xC2\x89promessi sposi"},
                                                {'a',
                                                 "\xC2\x88Il \xC2\x89"
                                                 "conte"},
                                                {'e', "\xC2\x88La \xC2\x89storia"}}),
                             MarcFixture::Data("225", "1 ",
                                               {{'a',
                                                 "\xC2\x88"
                                                 "Gli \xC2\x89oscar"}})}));
    TextDecoder decoder;
    MarcRecord stored;
    TextCounts counts;
    ASSERT_TRUE(decoder.ToStored(records[0], stored, counts).isEmpty());
    const std::vector<MarcSubfield>& title = stored.Find("200")->Subfields;
    // Stops the test before the subfields are reached by index.
    ASSERT_EQ(title.size(), 4u);
    EXPECT_EQ(title[0].NonFiling, "");
    EXPECT_EQ(title[1].Value, "I promessi sposi");
    EXPECT_EQ(title[1].NonFiling, "I ");
    EXPECT_EQ(title[2].NonFiling, "");
    // The marks are removed from the value even where no non-filing part is recorded.
    EXPECT_EQ(title[3].Value, "La storia");
    EXPECT_EQ(title[3].NonFiling, "");
    EXPECT_EQ(stored.Find("225")->Find('a')->NonFiling, "");
    MarcRecord back;
    ASSERT_TRUE(RecordFromFields(BuildFieldArray(stored), back));
    EXPECT_TRUE(back == stored);
}

}  // namespace
