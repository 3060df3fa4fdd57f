/*
 * Checks how a stored key becomes text: as read, as HTML, as plain text and in the form used for
 * comparing, along with the transforms of stem fields. SetUp opens a list of four awkward keys,
 * and key() reads them through BrowseKeyLoad. The later tests call the comparison and stem
 * functions directly; these change the text in place and return true on failure.
 */
#include <limits>

#include "BrowseTestFixture.h"
#include "platform/rtx/SortTable.h"
#include "platform/session/StemDef.h"
#include "platform/session/TranslationTable.h"

using namespace qlcModule;
using CatalogWriter::IndexKey;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;

namespace {

class BrowseKeyTest : public BrowseTestFixture {
protected:
    // Key 4 is stored in the DOS code page: 0x82 is "é" there.
    void SetUp() override {
        BrowseTestFixture::SetUp();
        addIndex("WORDS", "WRD",
                 {IndexKey::WithRecords("\tFIRST\tA<B\t\t", {1}),
                  IndexKey::WithRecords("LINE\r\nTWO\x02", {2, 3}),
                  IndexKey::ReferenceByNumber("REF", 1), IndexKey::WithRecords("caf\x82", {4})});
        addBrowse("WORDS", "WORDS");
        ASSERT_EQ(BrowseOpen(context_, "WORDS", 0, browse_), 0);
    }

    // Reads one key and turns a failure into the text FAILED. The odd starting values would show
    // up in a check if BrowseKeyLoad succeeded without writing them, and occs is set only on
    // success.
    QString key(qint32 keyNo, qint32 flags, qint32* occs = nullptr) {
        QString text = "unchanged";
        qint32 count = -99;
        if (BrowseKeyLoad(context_, browse_, keyNo, flags, text, count) != 0)
            return "FAILED";
        if (occs)
            *occs = count;
        return text;
    }

    qlcBrowse browse_;
};

TEST_F(BrowseKeyTest, FormsOfAKey) {
    qint32 occs = 0;
    EXPECT_EQ(key(1, KeyRaw, &occs), "\tFIRST\tA<B\t\t");
    EXPECT_EQ(occs, 1);
    // The outer tabs go, the inner one becomes a line break, and the less-than sign is escaped for
    // the page.
    EXPECT_EQ(key(1, KeyHtml), "FIRST\r\nA&lt;B");
    EXPECT_EQ(key(1, 0), "\tFIRST\tA<B\t\t");
    EXPECT_EQ(key(1, KeyCompare), "FIRST A B");
    EXPECT_EQ(key(2, KeyRaw, &occs), "LINE\r\nTWO\x02");
    EXPECT_EQ(occs, 2);
    EXPECT_EQ(key(2, 0), "LINE\tTWO");
    EXPECT_EQ(key(3, KeyRaw, &occs), "REF");
    // Key 3 is a reference by number and has no records of its own, so the lowest qint32 stands
    // where a count would be.
    EXPECT_EQ(occs, std::numeric_limits<qint32>::min());
}

TEST_F(BrowseKeyTest, StoredTextConversionFollowsTheIndexFlag) {
    // Without the flag the byte 0x82 is read as a low quotation mark, its Windows-1252 meaning.
    EXPECT_EQ(key(4, 0), QString::fromUtf8("caf\u201A"));
    browse_.BrowseFlags = 1;
    EXPECT_EQ(key(4, 0), QString::fromUtf8("café"));
    EXPECT_EQ(key(4, KeyCompare), "CAFE");
    EXPECT_EQ(key(4, KeyNoConversion), QString::fromUtf8("caf\u201A"));
    EXPECT_EQ(key(4, KeyRaw), QString::fromUtf8("caf\u201A"));
}

TEST_F(BrowseKeyTest, KeyNumbersOutsideTheIndexFail) {
    // The filter shows key 1 alone, yet the limit is the index with its 4 keys: 5 fails, while the
    // hidden key 2 can be read.
    ASSERT_EQ(BrowseFilter(context_, browse_, setFile("ONE.SET", 4, {1}), 0), 0);
    for (const qint32 keyNo : {0, 5, -1}) {
        EXPECT_EQ(key(keyNo, KeyRaw), "FAILED") << keyNo;
        EXPECT_EQ(LastErrorNumber(), 20026);
        EXPECT_EQ(LastErrorSource(), "qlcModule.BrowseKeyLoad");
    }
    // A key that the list does not show is still read.
    EXPECT_EQ(key(2, KeyRaw), "LINE\r\nTWO\x02");
}

TEST_F(BrowseKeyTest, ComparisonFormUsesTheListsSortTables) {
    QString text = QString::fromUtf8("  Él-Niño ");
    ASSERT_FALSE(BrowseTranslDelimKey(browse_, text));
    EXPECT_EQ(text, "EL NINO");

    auto table = std::make_shared<KxRtxOle::SortTable>();
    // An empty code list removes the hyphen. The list's own table also replaces the default rules,
    // so the letters of a-b stay lower case.
    table->SetCodes(u'-', {});
    ASSERT_FALSE(browse_.SortTables.Add(table));
    text = "a-b";
    ASSERT_FALSE(BrowseTranslDelimKey(browse_, text));
    EXPECT_EQ(text, "ab");

    ASSERT_FALSE(browse_.SortTables.Add(nullptr));
    text = "a-b";
    EXPECT_TRUE(BrowseTranslDelimKey(browse_, text));
    EXPECT_EQ(text, "a-b");
    EXPECT_EQ(LastErrorSource(), "qlcModule.BrowseTranslDelimKey");
}

struct StemCase {
    qint32 flags;
    const char* fill;
    const char* text;
    const char* expected;
};

TEST_F(BrowseKeyTest, StemFieldTransforms) {
    // The steps run in a fixed order: fill, then 0x4, then 0x1. In the last case, A laid over the
    // right end of "__ __" gives "__ _A"; 0x4 turns the first underscore into a space, and 0x1
    // removes all spaces, leaving "__A". With both fill flags 0x8 wins, and an empty fill text
    // gives an empty result.
    const StemCase cases[] = {
        {0x8, "XXXXX", "AB", "XXXAB"},
        {0x8, "XXXXX", "ABCDEFG", "ABCDE"},
        {0x10, "XXXXX", "AB", "ABXXX"},
        {0x10, "12345", "AB", "AB345"},
        {0x8, "12345", "AB", "123AB"},
        {0x18, "XXXXX", "AB", "XXXAB"},
        {0x8, "", "AB", ""},
        {0x10, "", "AB", ""},
        {0x4, "", "A_B_C", "A B_C"},
        {0x5, "", "A_B_C", "AB_C"},
        {0x2, "", "A B C", "AB C"},
        {0x1, "", "A B C", "ABC"},
        {0x3, "", "A B C", "ABC"},
        {0x20, "XXXXX", "A B", "A B"},
        {0x8 | 0x1, "__ __", "A", "___A"},
        {0x8 | 0x4 | 0x1, "__ __", "A", "__A"},
    };
    for (const StemCase& c : cases) {
        KxRegSvr::StemField field;
        field.Flags = c.flags;
        field.FillText = c.fill;
        QString text = c.text;
        ASSERT_FALSE(BrowseTransStemField(context_, field, text)) << c.flags << " " << c.text;
        EXPECT_EQ(text, c.expected) << c.flags << " " << c.fill << " " << c.text;
    }
}

TEST_F(BrowseKeyTest, StemFieldTranslationTable) {
    auto table = std::make_shared<KxRegSvr::TranslationTable>();
    table->Name = "STOP";
    table->Words.insert("THE", "");
    table->Words.insert("COLOUR", "COLOR");
    ASSERT_FALSE(database_->TranslationTables.Add(table, "STOP"));

    KxRegSvr::StemField field;
    field.TranslationName = "STOP";
    field.Flags = 0x1;
    // The words are replaced before 0x1 removes the spaces that part them: THE vanishes, colour
    // matches COLOUR despite its case, and the unlisted red stays.
    QString text = "the colour red";
    ASSERT_FALSE(BrowseTransStemField(context_, field, text));
    EXPECT_EQ(text, "COLORred");

    field.TranslationName = "MISSING";
    text = "the colour";
    EXPECT_TRUE(BrowseTransStemField(context_, field, text));
    EXPECT_EQ(text, "the colour");
    EXPECT_EQ(LastErrorNumber(), 20016);
    EXPECT_EQ(LastErrorSource(), "qlcModule.BrowseTransStemField");
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("MISSING"));
}

}  // namespace
