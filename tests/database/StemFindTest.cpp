/*
 * Tests BrowseStemFind on an index of seven sorted keys, where typed text leads either to one key
 * or to a selection of several. A search for one key ends in a single call, which gives StemFound
 * and the key number. A search for several words takes two: find gets StemWords and an emptied
 * selection, then words, with the same text, adds the keys of each word to browse_.BloSelected.
 * The text is passed by reference and may come back changed, so its content after the call is part
 * of the result.
 */
#include "BrowseTestFixture.h"
#include "client/database/SearchLimits.h"
#include "client/database/qlcModuleUnimarc.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/session/StemDef.h"

using namespace qlcModule;

namespace {

class StemFindTest : public BrowseTestFixture {
protected:
    void SetUp() override {
        BrowseTestFixture::SetUp();
        // The key numbers expected below are places in this list: ROMA is 3, ROSSO 6, VERDE 7.
        addIndex("WORDS", "WRD",
                 {{"ALFA", {1}},
                  {"BETA", {2}},
                  {"ROMA", {3}},
                  {"ROMAGNA", {4}},
                  {"ROMANO", {5}},
                  {"ROSSO", {6}},
                  {"VERDE", {7}}});
        addBrowse("WORDS", "WORDS");
        ASSERT_EQ(BrowseOpen(context_, "WORDS", 0, browse_), 0);
        // This switches word search on for stem_ only; a call with no stem, or with a fresh one,
        // looks for a single key.
        stem_.WordSearch = 1;
    }

    qint32 find(QString& text, bool exact = false, bool noWords = false, bool byFields = false,
                const KxRegSvr::StemDef* stem = nullptr) {
        // No key has the number -99, so a key number seen after the call was written by that call.
        keyNo_ = -99;
        return BrowseStemFind(context_, browse_, stem, text, keyNo_, noWords, byFields, false,
                              exact);
    }
    qint32 words(QString& text) {
        // The eighth argument is true here and false in find: it marks the second call of a word
        // search.
        return BrowseStemFind(context_, browse_, &stem_, text, keyNo_, false, false, true, false);
    }
    std::vector<qint32> selected() const { return members(browse_.BloSelected); }

    qlcBrowse browse_;
    KxRegSvr::StemDef stem_;
    qint32 keyNo_ = 0;
};

TEST_F(StemFindTest, OneKeyIsAPrefixUnlessExact) {
    QString text = "rom";
    // ROMA, ROMAGNA and ROMANO all begin with the text, and the first of them, key 3, is given.
    // With exact set, no key equals ROM and the call fails with -1.
    EXPECT_EQ(find(text), StemFound);
    EXPECT_EQ(keyNo_, 3);
    EXPECT_EQ(text, "rom");  // unchanged
    text = "rom";
    EXPECT_EQ(find(text, true), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.BrowseStemFind");
    text = "romano";
    EXPECT_EQ(find(text, true), StemFound);
    EXPECT_EQ(keyNo_, 5);
}

TEST_F(StemFindTest, ByFieldsTransformsThePartsOfItsFields) {
    KxRegSvr::StemDef stem;
    for (const char* fill : {"XXXXX", "YYY"}) {
        auto field = std::make_shared<KxRegSvr::StemField>();
        field->Flags = 0x10;  // left-justified in the fill text
        field->FillText = QString::fromLatin1(fill);
        ASSERT_FALSE(stem.Fields.Add(field));
    }
    QString text = "AB\tC\tVERDE";
    // Each tab-separated part is laid over the fill text of its field: AB over XXXXX gives ABXXX,
    // C over YYY gives CYY. The third part has no field and is added as it stands.
    EXPECT_EQ(find(text, false, false, true, &stem), StemFound);
    EXPECT_EQ(text, "ABXXXCYYVERDE");
    EXPECT_GT(keyNo_, 0);  // the nearest key of the list
}

TEST_F(StemFindTest, WordSearchOfOneWordIsAOneKeySearch) {
    QString text = "  rosso  ";
    EXPECT_EQ(find(text, false, false, false, &stem_), StemFound);
    EXPECT_EQ(keyNo_, 6);
    EXPECT_EQ(text, "rosso");
    text = "   ";
    EXPECT_EQ(find(text, false, false, false, &stem_), StemEmpty);
}

TEST_F(StemFindTest, SeveralWordsClearTheSelectionThenSelectEachWord) {
    // A mark set beforehand lets the test see that the first call empties the selection.
    browse_.SetChecked(1, true);
    QString text = " verde, beta ";
    ASSERT_EQ(find(text, false, false, false, &stem_), StemWords);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(text, "verde, beta");
    // The mark stays with its word; the comparison form drops it.
    EXPECT_EQ(words(text), StemAllWords);
    EXPECT_EQ(selected(), (std::vector<qint32>{2, 7}));
}

TEST_F(StemFindTest, TruncatedWordsSelectEveryKeyThatBeginsWithThem) {
    // The starred word selects keys 3, 4 and 5 but not ROSSO, the lone star selects nothing, and
    // alfa adds key 1. The text is emptied once each word has been found.
    QString text = "roma* * alfa";
    EXPECT_EQ(words(text), StemAllWords);
    EXPECT_EQ(selected(), (std::vector<qint32>{1, 3, 4, 5}));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(StemFindTest, AMissingWordStopsTheSearch) {
    // Words are sought from left to right: alfa is already selected when gamma fails, and verde is
    // not reached. The text is cut down to the missing word, without its star if it had one.
    QString text = "alfa gamma verde";
    EXPECT_EQ(words(text), StemWordMissing);
    EXPECT_EQ(text, "gamma");
    EXPECT_EQ(selected(), (std::vector<qint32>{1}));
    text = "zeta*";
    EXPECT_EQ(words(text), StemWordMissing);
    EXPECT_EQ(text, "zeta");
}

// A text of more words than a search may seek is refused in plain words, at the first call and
// at the second alike; one at the limit is searched.
TEST_F(StemFindTest, MoreWordsThanASearchMaySeekAreRefused) {
    // Alternates two words, so a text of any length can select only keys 1 and 2; the limit counts
    // repeated words too.
    const auto wordsText = [](qint32 count) {
        QStringList list;
        for (qint32 i = 0; i < count; ++i)
            list.append(i % 2 == 0 ? "alfa" : "beta");
        return list.join(' ');
    };
    QString text = wordsText(SearchLimits::WordsMost);
    ASSERT_EQ(find(text, false, false, false, &stem_), StemWords);
    EXPECT_EQ(words(text), StemAllWords);
    EXPECT_EQ(selected(), (std::vector<qint32>{1, 2}));
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second call" : "first call");
        KxRtxOle::Utility::ErrorClear();
        // Built anew in each pass because the call may change the text.
        text = wordsText(40000);
        EXPECT_EQ(second ? words(text) : find(text, false, false, false, &stem_), -1);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrSearchRowTooLong);
        EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(),
                  "Una riga della ricerca può contenere al massimo 100 parole e 4000 caratteri: "
                  "accorciarla e ripetere la ricerca.");
    }
}

TEST_F(StemFindTest, WithoutWordSearchOnlyOneKeyIsSought) {
    KxRegSvr::StemDef plain;
    // Word search is off in two ways: by a stem that does not ask for it, and by the noWords
    // argument in spite of a stem that does. No key begins with "beta verde", yet the result is
    // StemFound, so without exact that result does not prove a match.
    for (const bool noWords : {false, true}) {
        const KxRegSvr::StemDef* stem = noWords ? &stem_ : &plain;
        QString text = "beta verde";
        EXPECT_EQ(find(text, false, noWords, false, stem), StemFound);
        EXPECT_EQ(text, "beta verde");
        text = "ros";
        EXPECT_EQ(find(text, false, noWords, false, stem), StemFound);
        EXPECT_EQ(keyNo_, 6);
    }
}

}  // namespace
