/*
 * Checks that a record set flushed to two temporary files comes back from them in the same state.
 * openAt builds a loaded record with known checks and field data, Snapshot takes its state, and
 * the tests run RecordFlush, RecordRestore and RecordClose in different orders and compare. The
 * calls depend on each other: a restore needs an earlier flush, a repeated flush keeps the first
 * files, and a close removes them. A failing call returns true and leaves its details in the
 * LastError functions.
 */
#include <QFileInfo>

#include "client/database/qlcModuleRecord.h"
#include "qlcRecordFixture.h"

using KxRtxOle::Utility::LastErrorDescription;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;

namespace {

// What a restore must give back.
struct Snapshot {
    KxRtxOle::Bloom set;
    KxRtxOle::Bloom selection;
    FieldArray fields;
    qint32 count = 0;
    QByteArray codeIndex;
    qint32 recordNum = 0;
    qint32 recordCount = 0;
    qint32 selectedItems = 0;

    // The braces fill the members by position, so a member added or moved above needs the same
    // change here. FieldArrayCopy gives the snapshot its own fields, which a later flush cannot
    // empty.
    static Snapshot of(const qlcRecord& record) {
        return {record.BloSet,        record.BloSelected,      record.FieldArrayCopy(),
                record.FieldsCount(), record.FieldCodeIndex(), record.RecordNum,
                record.RecordCount,   record.SelectedItems};
    }
    bool operator==(const Snapshot&) const = default;
};

class qlcRecordFlushTest : public RecordFixture {
protected:
    // Returns a value, so it has to use EXPECT: ASSERT works only in void functions. After a
    // failed open the lines below therefore still run.
    std::shared_ptr<qlcRecord> openAt(qint32 recNo) {
        std::shared_ptr<qlcRecord> record;
        qint32 format = 0;
        EXPECT_FALSE(qlcModule::RecordOpen(context_, QStringLiteral("RECORDS"), 0, record,
                                           path(QStringLiteral("tid.qsf")), format));
        QString db;
        EXPECT_FALSE(qlcModule::RecordLoad(*record, 0, recNo, db));
        record->SetChecked(3, true);
        record->SetChecked(10, false);
        // Stamps and levels come from no file; the cache must keep them all the same.
        EXPECT_FALSE(record->FieldFill(2, std::nullopt, std::nullopt, 77, 0x10));
        return record;
    }
};

TEST_F(qlcRecordFlushTest, FlushThenRestoreGivesTheSameState) {
    const std::shared_ptr<qlcRecord> record = openAt(20);
    const Snapshot before = Snapshot::of(*record);

    ASSERT_FALSE(qlcModule::RecordFlush(*record)) << LastErrorDescription().toStdString();
    EXPECT_TRUE(record->Flushed());
    EXPECT_EQ(record->BloSet.Count(), 0);
    EXPECT_EQ(record->BloSelected.Count(), 0);
    EXPECT_EQ(record->FieldsCount(), 0);
    EXPECT_EQ(record->DbiHndl, 0);
    EXPECT_EQ(record->DbrHndl, 0);
    // The position and the selection count stay readable while flushed, although both bitmaps are
    // now empty.
    EXPECT_EQ(record->RecordNum, 20);
    EXPECT_EQ(record->SelectedItems, before.selectedItems);
    for (const QString& file : {record->BackupFile, record->FieldsFile}) {
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(tempDir_).absoluteFilePath());
        EXPECT_TRUE(file.endsWith(QLatin1String(".TMP")));
        EXPECT_TRUE(QFile::exists(file));
    }

    ASSERT_FALSE(qlcModule::RecordRestore(*record)) << LastErrorDescription().toStdString();
    EXPECT_FALSE(record->Flushed());
    EXPECT_TRUE(Snapshot::of(*record) == before);
    EXPECT_GT(record->DbiHndl, 0);
    EXPECT_TRUE(QFile::exists(record->BackupFile));
    EXPECT_TRUE(QFile::exists(record->FieldsFile));
    QString db;
    // The restored set must also be usable: the record after 20 is 35.
    ASSERT_FALSE(qlcModule::RecordNext(*record, db));
    EXPECT_EQ(record->RecordNum, 35);

    // Restoring twice reloads the same backup.
    ASSERT_FALSE(qlcModule::RecordRestore(*record));
    // Only the fields are compared, since the move to 35 came after the snapshot of record 20.
    EXPECT_EQ(record->FieldArrayCopy(), before.fields);

    ASSERT_FALSE(qlcModule::RecordClose(*record));
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
}

// The first flush empties the bitmaps and fields, so a second one that saved them again would
// replace the good backup with an empty state. It has to succeed and still leave names and files
// as they are.
TEST_F(qlcRecordFlushTest, ASecondFlushKeepsTheFirstBackup) {
    const std::shared_ptr<qlcRecord> record = openAt(35);
    const Snapshot before = Snapshot::of(*record);
    ASSERT_FALSE(qlcModule::RecordFlush(*record));
    const QString backup = record->BackupFile;
    const QString fields = record->FieldsFile;
    ASSERT_FALSE(qlcModule::RecordFlush(*record));
    EXPECT_EQ(record->BackupFile, backup);
    EXPECT_EQ(record->FieldsFile, fields);
    EXPECT_EQ(tempFiles().size(), 2);
    ASSERT_FALSE(qlcModule::RecordRestore(*record));
    EXPECT_TRUE(Snapshot::of(*record) == before);
}

// A restore ends the flushed state, so the next flush saves afresh and drops the old pair: two
// files remain, not four.
TEST_F(qlcRecordFlushTest, AFlushAfterARestoreTakesNewFiles) {
    const std::shared_ptr<qlcRecord> record = openAt(3);
    ASSERT_FALSE(qlcModule::RecordFlush(*record));
    const QString backup = record->BackupFile;
    ASSERT_FALSE(qlcModule::RecordRestore(*record));
    ASSERT_FALSE(qlcModule::RecordFlush(*record));
    EXPECT_NE(record->BackupFile, backup);
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_EQ(tempFiles().size(), 2);
    ASSERT_FALSE(qlcModule::RecordRestore(*record));
    EXPECT_EQ(record->FieldValue(1), "ID00003");
}

TEST_F(qlcRecordFlushTest, RestoreOfASetNeverFlushedFails) {
    const std::shared_ptr<qlcRecord> record = openAt(10);
    EXPECT_TRUE(qlcModule::RecordRestore(*record));
    EXPECT_EQ(LastErrorNumber(), 20024);
    EXPECT_EQ(LastErrorSource(), "qlcModule.RecordRestore");
    EXPECT_TRUE(LastErrorDescription().endsWith(QLatin1String("\r\nNon salvato.")));
    EXPECT_EQ(record->FieldsCount(), 5);
}

TEST_F(qlcRecordFlushTest, AFlushWithoutATempFolderLeavesNoNamesAndKeepsTheSet) {
    // An empty folder name and a folder that does not exist must fail alike.
    for (const QString& folder : {QString(), path(QStringLiteral("missing"))}) {
        context_.TempDir = folder;
        const std::shared_ptr<qlcRecord> record = openAt(10);
        EXPECT_TRUE(qlcModule::RecordFlush(*record));
        EXPECT_EQ(LastErrorSource(), "qlcModule.RecordFlush");
        EXPECT_TRUE(record->BackupFile.isEmpty());
        EXPECT_TRUE(record->FieldsFile.isEmpty());
        EXPECT_FALSE(record->Flushed());
        EXPECT_EQ(record->BloSet.Count(), 5);
        EXPECT_EQ(record->FieldsCount(), 5);
        // With no file names kept, a restore reports the same 20024 as for a set never flushed.
        EXPECT_TRUE(qlcModule::RecordRestore(*record));
        EXPECT_EQ(LastErrorNumber(), 20024);
    }
    EXPECT_TRUE(tempFiles().isEmpty());
}

// Closing needs no restore first: it deletes both temporary files and ends the flushed state, but
// leaves tid.qsf, the file named when the set was opened.
TEST_F(qlcRecordFlushTest, CloseOfAFlushedSetDeletesItsBackup) {
    const std::shared_ptr<qlcRecord> record = openAt(50);
    ASSERT_FALSE(qlcModule::RecordFlush(*record));
    EXPECT_EQ(tempFiles().size(), 2);
    ASSERT_FALSE(qlcModule::RecordClose(*record));
    EXPECT_FALSE(record->Flushed());
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("tid.qsf"))));
}

}  // namespace
