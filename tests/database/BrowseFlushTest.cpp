/*
 * Checks that a browse list can be saved to a temp file, released and brought back, and that a
 * failed restore loses no backup. Each test starts from the open list that SetUp builds, runs
 * flushes, restores or a close on it, and compares sets, counters, handles and files. BackupFile
 * carries the state from a flush to its restore, while SecFilterFile carries the members from
 * before a filter, from which a restore rebuilds the list. A restore therefore needs one of the
 * two files first. The last tests pin which files a list may delete.
 */
#include <QFile>

#include "BrowseTestFixture.h"

using namespace qlcModule;
using KxRtxOle::Utility::LastErrorDescription;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;

namespace {

using Numbers = std::vector<qint32>;

class BrowseFlushTest : public BrowseTestFixture {
protected:
    // The list "NAMES" of keys K1..K8, shown without K7 and K8, with K2 and K5 selected and
    // the cursor on K5.
    void SetUp() override {
        BrowseTestFixture::SetUp();
        addIndex("NAMES", "NAM",
                 {{"K1", {1}},
                  {"K2", {2}},
                  {"K3", {3}},
                  {"K4", {4}},
                  {"K5", {5}},
                  {"K6", {6}},
                  {"K7", {7}},
                  {"K8", {8}}});
        addBrowse("NAMES", "NAMES");
        // The set file spans all 8 keys but holds only 1 to 6, so the open list reports Keys as 6
        // and Size() as 8.
        ASSERT_EQ(
            BrowseOpen(context_, "NAMES", 0, browse_, setFile("SIX.SET", 8, {1, 2, 3, 4, 5, 6})),
            0);
        // A restore that has to rebuild the list looks its definition up by this name;
        // AFailedRebuildKeepsBothStates shows it failing with an unknown one.
        browse_.Name = "NAMES";
        browse_.SetChecked(2, true);
        browse_.SetChecked(5, true);
        browse_.CurrKey = 5;
    }

    // Compares the list with what SetUp left. Sets and counters are checked separately, since a
    // flush can empty the sets while the counters stay. The closing search proves that the index
    // can really be read again.
    void expectAsBefore() {
        EXPECT_EQ(members(browse_.BloSet), (Numbers{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(members(browse_.BloSelected), (Numbers{2, 5}));
        EXPECT_EQ(browse_.Keys, 6);
        EXPECT_EQ(browse_.SelectedItems, 2);
        EXPECT_EQ(browse_.Size(), 8);
        EXPECT_EQ(browse_.CurrKey, 5);
        EXPECT_GT(browse_.IdxHndl, 0);
        QString text = "K5";
        EXPECT_EQ(BrowseSeek(context_, browse_, text, 0, {}, SeekEqual), 5);
    }

    qlcBrowse browse_;
};

// With flags 0 a flush writes the sets to a new temp file, then gives up the sets and both file
// handles. BackupFile is what leads BrowseRestore back to the members.
TEST_F(BrowseFlushTest, FlushThenRestoreGivesTheListBack) {
    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    const QString backup = browse_.BackupFile;
    EXPECT_TRUE(backup.startsWith(path("tmp/#QTF")));
    EXPECT_TRUE(backup.endsWith(".TMP"));
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_EQ(browse_.BloSet.Count(), 0);
    EXPECT_EQ(browse_.BloSelected.Count(), 0);
    EXPECT_EQ(browse_.IdxHndl, 0);
    EXPECT_EQ(browse_.LstHndl, 0);
    EXPECT_EQ(browse_.Keys, 6);
    EXPECT_EQ(browse_.SelectedItems, 2);

    // Starts as the opposite of the expected answer, so the check below passes only if
    // BrowseRestore writes it. False means that the saved sets were loaded without a rebuild.
    bool reopened = true;
    ASSERT_EQ(BrowseRestore(context_, browse_, 0, reopened), 0);
    EXPECT_FALSE(reopened);
    // A successful restore uses the backup up: the name is cleared and the file deleted, so a
    // second restore finds nothing to read.
    EXPECT_TRUE(browse_.BackupFile.isEmpty());
    EXPECT_FALSE(QFile::exists(backup));
    expectAsBefore();
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(BrowseFlushTest, FlushKeepingSetsAndFilesIsASnapshot) {
    // The two keep flags leave the sets and the index handle in place, so the flush only adds a
    // file that mirrors the six shown keys.
    ASSERT_EQ(BrowseFlush(context_, browse_, FlushKeepFiles | FlushKeepSets), 0);
    EXPECT_EQ(members(browse_.BackupFile), (Numbers{1, 2, 3, 4, 5, 6}));
    EXPECT_GT(browse_.IdxHndl, 0);
    EXPECT_EQ(browse_.BloSet.Count(), 6);
    bool reopened = true;
    ASSERT_EQ(BrowseRestore(context_, browse_, 0, reopened), 0);
    EXPECT_FALSE(reopened);
    expectAsBefore();
}

TEST_F(BrowseFlushTest, ASecondFlushKeepsTheFirstBackup) {
    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    const QString backup = browse_.BackupFile;
    // The sets are already empty here. Saving them again would replace the good backup with an
    // empty one, so the second flush must leave name and file alone.
    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    EXPECT_EQ(browse_.BackupFile, backup);
    EXPECT_EQ(tempFiles().size(), 1);

    bool reopened = true;
    ASSERT_EQ(BrowseRestore(context_, browse_, 0, reopened), 0);
    EXPECT_FALSE(reopened);
    expectAsBefore();
}

// The sets of a flushed list are released: its pre-filter state comes from the backup.
TEST_F(BrowseFlushTest, APreFilterFlushOfAFlushedListSavesItsState) {
    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    const QString backup = browse_.BackupFile;
    ASSERT_EQ(BrowseFlush(context_, browse_, FlushPreFilter), 0);
    ASSERT_FALSE(browse_.SecFilterFile.isEmpty());
    // The state goes to a file of its own: a restore deletes the backup, and a shared file would
    // go with it.
    EXPECT_NE(browse_.SecFilterFile, backup);
    EXPECT_EQ(members(browse_.SecFilterFile), (Numbers{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(browse_.BackupFile, backup);
    EXPECT_EQ(members(backup), (Numbers{1, 2, 3, 4, 5, 6}));
}

// A list flushed with its sets kept may have changed since: the sets are its state.
TEST_F(BrowseFlushTest, APreFilterFlushOfASnapshotSavesTheSetsAsTheyAre) {
    ASSERT_EQ(BrowseFlush(context_, browse_, FlushKeepFiles | FlushKeepSets), 0);
    // SetMember returns true on failure, hence ASSERT_FALSE. Dropping key 6 makes the sets differ
    // from the first backup, so the expected 1 to 5 can come only from the live sets.
    ASSERT_FALSE(browse_.BloSet.SetMember(6, false));
    ASSERT_EQ(BrowseFlush(context_, browse_, FlushKeepFiles | FlushKeepSets | FlushPreFilter), 0);
    EXPECT_EQ(members(browse_.SecFilterFile), (Numbers{1, 2, 3, 4, 5}));
}

// Flushed is a state of the list, as for record sets: a file name that a page script set is
// no flush, and a flush of such a list saves its sets.
TEST_F(BrowseFlushTest, FlushedRunsFromTheFlushToTheRestore) {
    EXPECT_FALSE(browse_.Flushed());
    // Sets a name without a flush. If BrowseFlush judged by the name alone, the list would count
    // as saved already and its sets would be lost on release.
    browse_.BackupFile = path("tmp/SCRIPT.TMP");
    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    EXPECT_TRUE(browse_.Flushed());
    EXPECT_NE(browse_.BackupFile, path("tmp/SCRIPT.TMP"));
    EXPECT_EQ(members(browse_.BackupFile), (Numbers{1, 2, 3, 4, 5, 6}));

    bool reopened = true;
    ASSERT_EQ(BrowseRestore(context_, browse_, 0, reopened), 0);
    EXPECT_FALSE(browse_.Flushed());
    expectAsBefore();

    ASSERT_EQ(BrowseFlush(context_, browse_, FlushKeepFiles | FlushKeepSets | FlushPreFilter), 0);
    EXPECT_FALSE(browse_.Flushed());
    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    EXPECT_TRUE(browse_.Flushed());
    EXPECT_EQ(BrowseClose(browse_), 0);
    EXPECT_FALSE(browse_.Flushed());
}

TEST_F(BrowseFlushTest, RestoreWithoutASavedStateFails) {
    bool reopened = false;
    EXPECT_EQ(BrowseRestore(context_, browse_, 0, reopened), -1);
    EXPECT_EQ(LastErrorNumber(), 20024);
    EXPECT_EQ(LastErrorSource(), "qlcModule.BrowseRestore");
    EXPECT_TRUE(LastErrorDescription().endsWith("\r\nNon salvato."));

    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    ASSERT_EQ(BrowseRestore(context_, browse_, 0, reopened), 0);
    // The first restore consumed the backup, so a repeated one fails with the same number as a
    // list that was never flushed.
    EXPECT_EQ(BrowseRestore(context_, browse_, 0, reopened), -1);
    EXPECT_EQ(LastErrorNumber(), 20024);
}

TEST_F(BrowseFlushTest, AFailedRestoreKeepsTheBackup) {
    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    const QString backup = browse_.BackupFile;
    // Moving the index file away makes reopening fail after a good flush. The backup is then the
    // one copy of the sets, so neither its name nor the file may go.
    ASSERT_TRUE(QFile::rename(path("CAT_I.NAM"), path("MOVED")));
    bool reopened = true;
    EXPECT_EQ(BrowseRestore(context_, browse_, 0, reopened), -1);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qlcModule.BrowseRestore"));
    EXPECT_EQ(browse_.BackupFile, backup);
    EXPECT_TRUE(QFile::exists(backup));

    ASSERT_TRUE(QFile::rename(path("MOVED"), path("CAT_I.NAM")));
    ASSERT_EQ(BrowseRestore(context_, browse_, 0, reopened), 0);
    expectAsBefore();
}

TEST_F(BrowseFlushTest, ADamagedBackupIsKept) {
    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    const QString backup = browse_.BackupFile;
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a set");
    file.close();
    bool reopened = true;
    EXPECT_EQ(BrowseRestore(context_, browse_, 0, reopened), -1);
    EXPECT_EQ(LastErrorSource(), "qlcModule.BrowseRestore");
    EXPECT_EQ(browse_.BackupFile, backup);
    EXPECT_TRUE(QFile::exists(backup));
    // The sets stay empty, so nothing half read from the damaged file ends up in the list.
    EXPECT_EQ(browse_.BloSet.Count(), 0);
}

TEST_F(BrowseFlushTest, PreFilterFlushLeavesTheListUsable) {
    ASSERT_EQ(BrowseFlush(context_, browse_, FlushKeepFiles | FlushPreFilter | FlushKeepSets), 0);
    EXPECT_TRUE(browse_.BackupFile.isEmpty());
    ASSERT_FALSE(browse_.SecFilterFile.isEmpty());
    EXPECT_EQ(members(browse_.SecFilterFile), (Numbers{1, 2, 3, 4, 5, 6}));
    expectAsBefore();

    // A new pre-filter state replaces the old one.
    const QString first = browse_.SecFilterFile;
    // The second flush writes under a new name and deletes the first file, so repeated flushes
    // leave one state file, not a growing pile.
    ASSERT_EQ(BrowseFlush(context_, browse_, FlushKeepFiles | FlushPreFilter | FlushKeepSets), 0);
    EXPECT_NE(browse_.SecFilterFile, first);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(tempFiles().size(), 1);
}

TEST_F(BrowseFlushTest, AFailedPreFilterFlushClearsOnlyThatState) {
    ASSERT_EQ(BrowseFlush(context_, browse_, FlushKeepFiles | FlushPreFilter | FlushKeepSets), 0);
    const QString state = browse_.SecFilterFile;
    context_.TempDir = path("missing");
    EXPECT_EQ(BrowseFlush(context_, browse_, FlushPreFilter | FlushKeepSets), -1);
    EXPECT_EQ(LastErrorSource(), "qlcModule.BrowseFlush");
    // An old state left here would let a later restore rebuild the list from outdated members.
    EXPECT_TRUE(browse_.SecFilterFile.isEmpty());
    EXPECT_FALSE(QFile::exists(state));
    EXPECT_TRUE(browse_.BackupFile.isEmpty());
    EXPECT_EQ(browse_.BloSet.Count(), 6);
    // FlushKeepFiles was not given, yet the handle is still open after the failure: a flush that
    // could not save must not release anything.
    EXPECT_GT(browse_.IdxHndl, 0);

    EXPECT_EQ(BrowseFlush(context_, browse_, 0), -1);
    EXPECT_TRUE(browse_.BackupFile.isEmpty());
    expectAsBefore();
}

TEST_F(BrowseFlushTest, RestoreRebuildsAListWithAPreFilterState) {
    addFilter("EVEN", setFile("EVEN.SET", 8, {2, 4, 6, 8}), FilterAtOpen | FilterKeepState);
    addBrowse("KEPT", "NAMES", {}, {"EVEN"});
    // Opening applies both sets: 1 to 5 from LOW.SET, then the even keys of EVEN, which leaves 2
    // and 4. FilterKeepState saves the 1 to 5 from before EVEN in SecFilterFile.
    ASSERT_EQ(BrowseOpen(context_, "KEPT", 0, browse_, setFile("LOW.SET", 8, {1, 2, 3, 4, 5})), 0);
    browse_.Name = "KEPT";
    ASSERT_EQ(members(browse_.BloSet), (Numbers{2, 4}));
    ASSERT_EQ(members(browse_.SecFilterFile), (Numbers{1, 2, 3, 4, 5}));
    browse_.SetChecked(4, true);
    browse_.TidFile = path("tmp/TID.TMP");
    (void)QFile(browse_.TidFile).open(QIODevice::WriteOnly);
    const QString state = browse_.SecFilterFile;

    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    const QString backup = browse_.BackupFile;
    bool reopened = false;
    ASSERT_EQ(BrowseRestore(context_, browse_, 0, reopened), 0);
    // Because a pre-filter state exists, the restore opens the list anew from it and applies EVEN
    // again, and reports this as true.
    EXPECT_TRUE(reopened);
    EXPECT_EQ(members(browse_.BloSet), (Numbers{2, 4}));
    EXPECT_EQ(browse_.Keys, 2);
    // The key the reader checked is checked still.
    EXPECT_EQ(browse_.SelectedItems, 1);
    EXPECT_EQ(members(browse_.BloSelected), (Numbers{4}));
    EXPECT_TRUE(browse_.TidFile.isEmpty());
    EXPECT_FALSE(QFile::exists(path("tmp/TID.TMP")));
    EXPECT_TRUE(browse_.BackupFile.isEmpty());
    EXPECT_FALSE(QFile::exists(backup));
    // The old state file stays; the rebuilt list keeps a state of its own.
    EXPECT_TRUE(QFile::exists(state));
    EXPECT_FALSE(browse_.SecFilterFile.isEmpty());
    EXPECT_NE(browse_.SecFilterFile, state);
    EXPECT_EQ(members(browse_.SecFilterFile), (Numbers{1, 2, 3, 4, 5}));
}

// The reader's checked keys survive the rebuild, flushed or not; a key the rebuilt list no
// longer holds is no longer checked.
TEST_F(BrowseFlushTest, ARebuiltListKeepsTheCheckedKeysItHolds) {
    addFilter("EVEN", setFile("EVEN.SET", 8, {2, 4, 6, 8}), FilterAtOpen | FilterKeepState);
    addBrowse("KEPT", "NAMES", {}, {"EVEN"});
    for (const bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flushed" : "not flushed");
        (void)setFile("EVEN.SET", 8, {2, 4, 6, 8});
        ASSERT_EQ(BrowseOpen(context_, "KEPT", 0, browse_, setFile("LOW.SET", 8, {1, 2, 3, 4, 5})),
                  0);
        browse_.Name = "KEPT";
        browse_.SetChecked(2, true);
        browse_.SetChecked(4, true);
        ASSERT_EQ(browse_.SelectedItems, 2);
        if (flush) {
            ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
        }
        (void)setFile("EVEN.SET", 8, {4, 6, 8});
        // EVEN.SET has just lost key 2, so the rebuild meets 1 to 5 with 4, 6 and 8 and keeps only
        // 4. The checked keys 2 and 4 shrink to 4 as well, and SelectedItems must follow.
        bool reopened = false;
        ASSERT_EQ(BrowseRestore(context_, browse_, 0, reopened), 0);
        EXPECT_TRUE(reopened);
        EXPECT_EQ(members(browse_.BloSet), (Numbers{4}));
        EXPECT_EQ(members(browse_.BloSelected), (Numbers{4}));
        EXPECT_EQ(browse_.SelectedItems, 1);
        EXPECT_TRUE(browse_.Checked(4));
        EXPECT_FALSE(browse_.Checked(2));
    }
}

TEST_F(BrowseFlushTest, AFailedRebuildKeepsBothStates) {
    addFilter("EVEN", setFile("EVEN.SET", 8, {2, 4, 6, 8}), FilterAtOpen | FilterKeepState);
    addBrowse("KEPT", "NAMES", {}, {"EVEN"});
    ASSERT_EQ(BrowseOpen(context_, "KEPT", 0, browse_), 0);
    // No browse is defined under this name, so the rebuild cannot find its definition. Both files
    // must survive, since the retry below works from them.
    browse_.Name = "GONE";
    ASSERT_EQ(BrowseFlush(context_, browse_, 0), 0);
    const QString state = browse_.SecFilterFile;
    const QString backup = browse_.BackupFile;
    bool reopened = false;
    EXPECT_EQ(BrowseRestore(context_, browse_, 0, reopened), -1);
    EXPECT_EQ(browse_.SecFilterFile, state);
    EXPECT_EQ(browse_.BackupFile, backup);
    EXPECT_TRUE(QFile::exists(state));
    EXPECT_TRUE(QFile::exists(backup));

    browse_.Name = "KEPT";
    ASSERT_EQ(BrowseRestore(context_, browse_, 0, reopened), 0);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(members(browse_.BloSet), (Numbers{2, 4, 6, 8}));
}

// Page scripts may set the file names: a list deletes only its files in the temp folder, and
// no name is taken as a pattern.
TEST_F(BrowseFlushTest, ClosingDeletesNoFileOutsideTheTempFolder) {
    const auto touch = [this](const QString& name) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    };
    const QString other = touch("tmp/OTHER.TMP");
    const QString outside = touch("KEEP.DAT");
    const QString own = touch("tmp/TID.TMP");
    // Taken as a pattern, this name would match OTHER.TMP as well as the list's own file.
    browse_.BackupFile = path("tmp/*.TMP");
    // This path starts inside the temp folder but climbs out of it, so comparing only its
    // beginning would let KEEP.DAT be deleted.
    browse_.SecFilterFile = path("tmp/../KEEP.DAT");
    browse_.TidFile = own;
    EXPECT_EQ(BrowseClose(browse_), 0);
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_TRUE(browse_.BackupFile.isEmpty());
    EXPECT_TRUE(browse_.SecFilterFile.isEmpty());
}

TEST_F(BrowseFlushTest, AFlushDeletesNoFileOutsideTheTempFolder) {
    QFile file(path("KEEP.DAT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A pre-filter flush normally deletes the file that SecFilterFile named before. Here that file
    // lies outside the temp folder, so only the name is replaced.
    browse_.SecFilterFile = path("KEEP.DAT");
    ASSERT_EQ(BrowseFlush(context_, browse_, FlushKeepFiles | FlushPreFilter | FlushKeepSets), 0);
    EXPECT_TRUE(QFile::exists(path("KEEP.DAT")));
    EXPECT_TRUE(browse_.SecFilterFile.startsWith(path("tmp/")));
}

}  // namespace
