/*
 * Tests the checking of keys in an open browse list and the collecting of the record numbers those
 * keys occur in, over small indexes written to disk. SetUp opens the ten-key list "SUBJ", and the
 * tests then filter it or check keys in it before calling the load, merge and extract functions.
 * Results arrive as number sets, in a set given by the caller or in a temporary file, and helpers
 * turn both into vectors in ascending order. The Browse functions give 0 on success and -1 on
 * failure.
 */
#include <QFile>

#include "BrowseTestFixture.h"

using namespace qlcModule;
using CatalogWriter::IndexKey;
using KxRtxOle::Utility::LastErrorDescription;
using KxRtxOle::Utility::LastErrorNumber;

namespace {

using Numbers = std::vector<qint32>;

// Subjects whose occurrences are key numbers of the browse "IDS" (20 keys). Keys 6 to 10 stand
// for other keys: 6 for key 1 by number, 7 for "CHEM" by text, 8 for a key that is not there,
// 9 and 10 for each other.
class BrowseSelectTest : public BrowseTestFixture {
protected:
    void SetUp() override {
        BrowseTestFixture::SetUp();
        // The 20 keys matter beyond this line: the sets built from "SUBJ" are sized by the key
        // count of the browse it points into, and the helpers below check for 20.
        addIndex("IDX", "IDX", generatedKeys(20));
        addBrowse("IDS", "IDX");
        addIndex(
            "SUBJ", "SUB",
            {IndexKey::WithRecords("ART", {1, 2, 3}), IndexKey::WithRecords("BIO", {3, 4}),
             IndexKey::WithRecords("CHEM", {3, 5, 6}), IndexKey::WithRecords("DANCE", {}),
             IndexKey::WithRecords("ECO", {7}), IndexKey::ReferenceByNumber("FILM", 1),
             IndexKey::ReferenceByText("GEO", "CHEM"), IndexKey::ReferenceByText("HIST", "NOWHERE"),
             IndexKey::ReferenceByNumber("ICE", 10), IndexKey::ReferenceByNumber("JAZZ", 9)});
        addBrowse("SUBJ", "SUBJ", "IDS");
        // A fatal failure here makes gtest skip the test body, so the tests can rely on an open
        // list of ten keys.
        ASSERT_EQ(BrowseOpen(context_, "SUBJ", 0, browse_), 0);
        ASSERT_EQ(browse_.Keys, 10);
    }

    void select(std::initializer_list<qint32> keys) {
        // Clearing first makes the argument the whole selection, whatever was checked before;
        // select({}) therefore leaves nothing checked.
        ASSERT_EQ(BrowseSelectAll(browse_, 0), 0);
        for (const qint32 key : keys)
            browse_.SetChecked(key, true);
    }

    // The record-number set of keys first..last with `flags`, through a given set.
    Numbers tids(qint32 first, qint32 last, qint32 flags) {
        KxRtxOle::Bloom set;
        QString file;
        // Set members start at 1, so {-1} cannot be mistaken for a result, and an empty vector
        // still means a load that succeeded and found nothing.
        if (BrowseTidsLoad(context_, browse_, first, last, flags, file, {}, &set) != 0)
            return {-1};
        // With a set to fill, the load makes up no file name.
        EXPECT_TRUE(file.isEmpty());
        EXPECT_EQ(set.Size(), 20);
        return members(set);
    }

    Numbers merge(qint32 mode) {
        QString file;
        // The name goes in empty, so the merge has to make up a new one in the temp folder.
        if (BrowseMergeTids(context_, browse_, mode, file) != 0)
            return {-1};
        EXPECT_TRUE(file.startsWith(path("tmp/#QTF")));
        EXPECT_TRUE(file.endsWith(".TMP"));
        KxRtxOle::Bloom set;
        EXPECT_FALSE(set.LoadFile(file));
        EXPECT_EQ(set.Size(), 20);
        // Tests call this helper several times, and each call gets its own file; removing it
        // leaves the folder as it was.
        EXPECT_TRUE(QFile::remove(file));
        return members(set);
    }

    qlcBrowse browse_;
};

TEST_F(BrowseSelectTest, RangeSelectChecksListedKeysOnly) {
    ASSERT_EQ(BrowseRangeSelect(browse_, 2, 4, 1), 0);
    EXPECT_EQ(members(browse_.BloSelected), (Numbers{2, 3, 4}));
    EXPECT_EQ(browse_.SelectedItems, 3);
    ASSERT_EQ(BrowseRangeSelect(browse_, 3, 3, 0), 0);
    EXPECT_EQ(members(browse_.BloSelected), (Numbers{2, 4}));
    EXPECT_EQ(browse_.SelectedItems, 2);
    // Limits outside 1 to 10 are accepted and cover the whole list instead of failing.
    ASSERT_EQ(BrowseRangeSelect(browse_, -5, 1000, 0), 0);
    EXPECT_EQ(browse_.SelectedItems, 0);

    ASSERT_EQ(BrowseFilter(context_, browse_, setFile("ODD.SET", 10, {1, 5, 9}), 0), 0);
    // The range is in key numbers, not in places in the filtered list: none of 1, 5 and 9 lies in
    // 2 to 4. Counted as places, 5 and 9 would have been checked.
    ASSERT_EQ(BrowseRangeSelect(browse_, 2, 4, 1), 0);
    EXPECT_EQ(browse_.SelectedItems, 0);
    ASSERT_EQ(BrowseRangeSelect(browse_, 0, 9, 1), 0);
    EXPECT_EQ(members(browse_.BloSelected), (Numbers{1, 5, 9}));
    EXPECT_EQ(browse_.SelectedItems, 3);
}

TEST_F(BrowseSelectTest, SelectAllAddsTheKeySetAndRemovesNothing) {
    ASSERT_EQ(BrowseFilter(context_, browse_, setFile("TWO.SET", 10, {1, 2}), 0), 0);
    // Key 5 is not in the filtered list {1, 2}, yet it can be checked, and checking all of the
    // list leaves it checked.
    browse_.SetChecked(5, true);
    ASSERT_EQ(BrowseSelectAll(browse_, 1), 0);
    EXPECT_EQ(members(browse_.BloSelected), (Numbers{1, 2, 5}));
    EXPECT_EQ(browse_.SelectedItems, 3);
    ASSERT_EQ(BrowseSelectAll(browse_, 0), 0);
    // Clearing reaches past the filter too: key 5 goes along with 1 and 2. The set keeps its size
    // of 10, so keys can be checked again without sizing it anew.
    EXPECT_EQ(browse_.SelectedItems, 0);
    EXPECT_EQ(browse_.SizeSelected(), 10);
}

TEST_F(BrowseSelectTest, ExtractSavesTheSelectedKeyNumbers) {
    select({2, 7});
    QString file;
    ASSERT_EQ(BrowseExtract(context_, browse_, file), 0);
    EXPECT_TRUE(file.startsWith(path("tmp/#QTF")));
    EXPECT_EQ(members(file), (Numbers{2, 7}));

    select({3});
    // The name from the first call is still in the variable, so the same file is written again
    // with {3} in place of {2, 7}, and the folder holds one file.
    ASSERT_EQ(BrowseExtract(context_, browse_, file), 0);
    EXPECT_EQ(members(file), Numbers{3});
    EXPECT_EQ(tempFiles().size(), 1);

    // Opening the same browse on the file shows only those keys.
    qlcBrowse sub;
    ASSERT_EQ(BrowseOpen(context_, "SUBJ", 0, sub, file), 0);
    EXPECT_EQ(members(sub.BloSet), Numbers{3});
}

TEST_F(BrowseSelectTest, TidsLoadCollectsARangeOfListedKeys) {
    EXPECT_EQ(tids(2, 2, 0), (Numbers{3, 4}));
    EXPECT_EQ(tids(1, 3, 0), (Numbers{1, 2, 3, 4, 5, 6}));
    // ART {1, 2, 3}, BIO {3, 4} and CHEM {3, 5, 6} share only 3; without the flag their numbers
    // are joined.
    EXPECT_EQ(tids(1, 3, CollectAnd), Numbers{3});
    // Key 4 is there but occurs in no record, and key number 0 stands for no key; both give an
    // empty set and not a failure.
    EXPECT_EQ(tids(4, 4, 0), Numbers{});
    EXPECT_EQ(tids(0, 0, 0), Numbers{});

    // The walk starts at the first listed key from the first key number on.
    ASSERT_EQ(BrowseFilter(context_, browse_, setFile("SOME.SET", 10, {1, 3, 5}), 0), 0);
    EXPECT_EQ(tids(2, 3, 0), (Numbers{3, 5, 6}));
    // Key 2 is filtered out and the next listed key, 3, lies past the end of the range, so nothing
    // is collected.
    EXPECT_EQ(tids(2, 2, 0), Numbers{});

    // The selection with flag 8.
    select({2, 5});
    // Only the checked keys 2 and 5 are read, giving {3, 4} and {7}. The range 1 to 10 also spans
    // keys 8 to 10, whose references would make the load fail, and key 2 counts although the
    // filter leaves it out.
    EXPECT_EQ(tids(1, 10, CollectSelection), (Numbers{3, 4, 7}));
}

TEST_F(BrowseSelectTest, TidsLoadWritesItsOwnSetToAFile) {
    QString file;
    ASSERT_EQ(BrowseTidsLoad(context_, browse_, 1, 1, 0, file), 0);
    EXPECT_TRUE(file.startsWith(path("tmp/#QTF")));
    EXPECT_EQ(members(file), (Numbers{1, 2, 3}));
    // A name given is overwritten.
    ASSERT_EQ(BrowseTidsLoad(context_, browse_, 5, 5, 0, file), 0);
    EXPECT_EQ(members(file), Numbers{7});
    EXPECT_EQ(tempFiles().size(), 1);
}

TEST_F(BrowseSelectTest, MergesOfTheSelection) {
    select({1, 2, 3});
    EXPECT_EQ(merge(MergeAnd), Numbers{3});
    EXPECT_EQ(merge(MergeOr), (Numbers{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(merge(0), (Numbers{1, 2, 3, 4, 5, 6}));
    // A mode that is not one of the named ones, 0 or 7 here, joins the sets as MergeOr does.
    EXPECT_EQ(merge(7), (Numbers{1, 2, 3, 4, 5, 6}));
    // A number held by all three stays in a XOR of three.
    EXPECT_EQ(merge(MergeXor), (Numbers{1, 2, 3, 4, 5, 6}));
    // The lowest key's numbers less those of the others.
    EXPECT_EQ(merge(MergeExclude), (Numbers{1, 2}));

    select({2, 3});
    // BIO {3, 4} against CHEM {3, 5, 6}: with two keys the shared 3 cancels out.
    EXPECT_EQ(merge(MergeXor), (Numbers{4, 5, 6}));
    select({1, 5});
    EXPECT_EQ(merge(MergeAnd), Numbers{});
    // An empty selection gives an empty set file in both modes; it is not an error.
    select({});
    EXPECT_EQ(merge(MergeOr), Numbers{});
    EXPECT_EQ(merge(MergeAnd), Numbers{});
}

TEST_F(BrowseSelectTest, MergeOverwritesTheListsRecordFile) {
    select({5});
    browse_.TidFile = path("tmp/LIST.TMP");
    // The name is passed by reference from inside the browse that is passed along with it, so the
    // merge must cope with both arguments sharing that string.
    ASSERT_EQ(BrowseMergeTids(context_, browse_, MergeOr, browse_.TidFile), 0);
    EXPECT_EQ(browse_.TidFile, path("tmp/LIST.TMP"));
    EXPECT_EQ(members(browse_.TidFile), Numbers{7});
}

TEST_F(BrowseSelectTest, ReferencesGiveTheOccurrencesOfTheKeyTheyStandFor) {
    EXPECT_EQ(tids(6, 6, 0), (Numbers{1, 2, 3}));
    EXPECT_EQ(tids(7, 7, 0), (Numbers{3, 5, 6}));
    // Key 6 repeats the numbers of key 1 and key 7 those of key 3, so the references add nothing
    // new here; 7 comes from ECO.
    EXPECT_EQ(tids(1, 7, 0), (Numbers{1, 2, 3, 4, 5, 6, 7}));
    // A reference that leads nowhere, or round in a loop, fails as the query step does, rather
    // than giving an empty key.
    for (const qint32 key : {8, 9, 10}) {
        EXPECT_EQ(tids(key, key, 0), Numbers{-1}) << key;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000) << key;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.BrowseTidsLoad") << key;
    }
    select({5, 6, 7});
    // ECO {7}, FILM as ART {1, 2, 3} and GEO as CHEM {3, 5, 6}: the 3 held by two of them cancels,
    // which shows that the references are followed before the sets are combined.
    EXPECT_EQ(merge(MergeXor), (Numbers{1, 2, 5, 6, 7}));
}

TEST_F(BrowseSelectTest, ReferencesInAnIndexWithBlocksApart) {
    // The flag goes in as the sort flags of the index, and the same two kinds of reference must
    // still resolve with it: CINEMA by text to key 1, DRAMA by number to key 2.
    addIndex("SUBJ2", "SU2",
             {IndexKey::WithRecords("ART", {1, 2, 3}), IndexKey::WithRecords("BIO", {3, 4}),
              IndexKey::ReferenceByText("CINEMA", "ART"), IndexKey::ReferenceByNumber("DRAMA", 2)},
             LocalIndexReader::kIndirectOccs);
    addBrowse("SUBJ2", "SUBJ2", "IDS");
    ASSERT_EQ(BrowseOpen(context_, "SUBJ2", 0, browse_), 0);
    EXPECT_EQ(tids(3, 3, 0), (Numbers{1, 2, 3}));
    EXPECT_EQ(tids(4, 4, 0), (Numbers{3, 4}));
    EXPECT_EQ(tids(3, 4, CollectXor), (Numbers{1, 2, 4}));
}

TEST_F(BrowseSelectTest, TargetOfTheList) {
    // The list's own browse must be defined in the database asked about.
    auto other = std::make_shared<KxRegSvr::Database>();
    other->Name = "OTHER";
    ASSERT_FALSE(registry_.Databases().Add(other, "OTHER"));
    QString file;
    // The current database is still "CAT", where "SUBJ" is defined; the name passed last makes the
    // load look in "OTHER", which has no browses.
    EXPECT_EQ(BrowseTidsLoad(context_, browse_, 1, 1, 0, file, "OTHER"), -1);
    EXPECT_EQ(LastErrorNumber(), 20016);
    EXPECT_TRUE(LastErrorDescription().contains("SUBJ"));
    EXPECT_TRUE(file.isEmpty());

    // Its ActionArg must name a browse.
    addBrowse("LOST", "SUBJ", "NOSUCH");
    // Opening succeeds although the target does not exist, because the target is looked up only
    // when record numbers are collected.
    ASSERT_EQ(BrowseOpen(context_, "LOST", 0, browse_), 0);
    select({1});
    EXPECT_EQ(BrowseMergeTids(context_, browse_, MergeOr, file), -1);
    EXPECT_EQ(LastErrorNumber(), 20016);
    EXPECT_TRUE(LastErrorDescription().contains("NOSUCH"));
    EXPECT_TRUE(file.isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(BrowseSelectTest, EachLoadSeesTheDefinitionsAsTheyAreNow) {
    EXPECT_EQ(tids(1, 1, 0), (Numbers{1, 2, 3}));
    // The list's own browse goes, then comes back after others: the load that follows each
    // change finds the database's definitions as they are then.
    ASSERT_FALSE(database_->Browses.Remove("IDS"));
    ASSERT_FALSE(database_->Browses.Remove("SUBJ"));
    EXPECT_EQ(tids(1, 1, 0), (Numbers{-1}));
    EXPECT_EQ(LastErrorNumber(), 20016);
    EXPECT_TRUE(LastErrorDescription().contains("SUBJ"));
    addBrowse("IDS", "IDX");
    // This one takes the second place, where "SUBJ" stood before. A load that remembered the place
    // and not the name would now find another browse.
    addBrowse("OTHER", "SUBJ", "IDS");
    addBrowse("SUBJ", "SUBJ", "IDS");
    EXPECT_EQ(tids(2, 2, 0), (Numbers{3, 4}));
    // Another current database without the list's browse.
    auto other = std::make_shared<KxRegSvr::Database>();
    other->Name = "OTHER";
    ASSERT_FALSE(registry_.Databases().Add(other, "OTHER"));
    ASSERT_FALSE(registry_.SelectDatabase("OTHER"));
    EXPECT_EQ(tids(1, 1, 0), (Numbers{-1}));
    EXPECT_EQ(LastErrorNumber(), 20016);
}

TEST_F(BrowseSelectTest, KeysIntoARecordTableTakeItsRecordCount) {
    auto table = std::make_shared<KxRegSvr::IndexDef>();
    table->Name = "RECORDS";
    table->Code = "REC";
    table->Style = 2;
    ASSERT_FALSE(database_->Indexes.Add(table, "RECORDS"));
    QFile dbi(path("CATREC.DBI"));
    ASSERT_TRUE(dbi.open(QIODevice::WriteOnly));
    // The file holds 31 entries of 4 bytes, and the expected set size is one less: 124 / 4 - 1 =
    // 30.
    ASSERT_EQ(dbi.write(QByteArray(4 * 31, '\0')), 4 * 31);
    dbi.close();
    auto byRecord = addBrowse("BYRECORD", "SUBJ", "RECORDS");
    // With this action the browse's target "RECORDS" is the name of an index definition of style
    // 2, and the set size comes from that table's file, not from a key count.
    byRecord->Action = 4;
    ASSERT_EQ(BrowseOpen(context_, "BYRECORD", 0, browse_), 0);
    KxRtxOle::Bloom set;
    QString file;
    ASSERT_EQ(BrowseTidsLoad(context_, browse_, 1, 2, 0, file, {}, &set), 0);
    EXPECT_EQ(set.Size(), 30);
    EXPECT_EQ(members(set), (Numbers{1, 2, 3, 4}));
}

TEST_F(BrowseSelectTest, AFailurePartWayWritesNoFile) {
    // The list still has its keys and count, but its index can no longer be read, so the load
    // fails once it needs occurrences. The name must stay empty, or a caller would go looking for
    // a file that was not written.
    browse_.CloseFiles();
    QString file;
    EXPECT_EQ(BrowseTidsLoad(context_, browse_, 1, 3, 0, file), -1);
    EXPECT_TRUE(file.isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qlcModule.BrowseTidsLoad"));

    // A browse that was never opened is refused in the same way.
    qlcBrowse closed;
    EXPECT_EQ(BrowseTidsLoad(context_, closed, 1, 3, 0, file), -1);
}

TEST_F(BrowseSelectTest, ANewNameNeedsATempFolder) {
    // Nothing is checked, which on its own would give an empty file, so both failures come from
    // the missing folder.
    context_.TempDir.clear();
    QString file;
    EXPECT_EQ(BrowseExtract(context_, browse_, file), -1);
    EXPECT_EQ(BrowseMergeTids(context_, browse_, MergeOr, file), -1);
    EXPECT_TRUE(file.isEmpty());
}

}  // namespace
