/*
 * Tests qlcRecord::Read on local tables, in the fixture's layout and in the 798 layout, and on a
 * remote database reached over the fixture's transport. tableRecord prepares a record for a table;
 * stored fetches the same record through a separate RecordTable, as the reference for bytes that
 * Read must pass on unchanged. Local reads need OpenFiles first, remote ones do not.
 * database_->Version is shared state that selects the layout, so it has to change before the old
 * table is read.
 */
#include "client/database/qlcModuleRecord.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilityText.h"
#include "qlcRecordFixture.h"

using KxRtxOle::Utility::LastErrorDescription;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;
using KxRtxOle::Utility::LastErrorTrail;

namespace {

class qlcRecordReadTest : public RecordFixture {
protected:
    // Format has to be set, since Read fails when it is 0. The files stay closed here; local tests
    // call OpenFiles themselves.
    qlcRecord& tableRecord(const QString& tableName = QStringLiteral("CATREC")) {
        qlcRecord& record = newRecord();
        record.Name = QStringLiteral("RECORDS");
        record.Format = 1;
        record.TableName = path(tableName);
        return record;
    }

    // Takes the layout from database_->Version at the time of the call, so the version must
    // already match the table asked for.
    QByteArray stored(qint32 recNo, const QString& tableName = QStringLiteral("CATREC")) {
        RecordTable reader;
        QByteArray bytes;
        EXPECT_FALSE(reader.Open(path(tableName)));
        EXPECT_FALSE(
            reader.ReadStored(recNo, RecordLayout{database_->Version, false, false, 0}, bytes));
        return bytes;
    }
};

TEST_F(qlcRecordReadTest, ReadsALocalRecordWithItsDisplayFieldAndVersion) {
    qlcRecord& record = tableRecord();
    ASSERT_FALSE(record.OpenFiles());
    QString name;
    // An empty name comes back as that of the database; a name that matches no database makes Read
    // fail, as NOSUCH shows further down.
    ASSERT_FALSE(record.Read(5, 0, &name)) << LastErrorDescription().toStdString();
    EXPECT_EQ(name, "CAT");
    EXPECT_EQ(record.FieldArrayCopy(), generatedRecord(5));
    EXPECT_EQ(record.FieldsCount(), 5);
    EXPECT_EQ(record.CookField, 3);  // the author carries the cook tag
    EXPECT_EQ(record.Version, 256);
    // Five fields with a 2-byte code each give 10.
    EXPECT_EQ(record.FieldCodeIndex().size(), 10);
}

TEST_F(qlcRecordReadTest, GivesTheStoredBufferAndTheIdentifier) {
    qlcRecord& record = tableRecord();
    ASSERT_FALSE(record.OpenFiles());
    QByteArray buffer;
    QByteArray bid;
    ASSERT_FALSE(record.Read(7, 0, nullptr, false, &buffer, &bid));
    EXPECT_EQ(bid, "ID00007");
    EXPECT_EQ(buffer, stored(7));
}

TEST_F(qlcRecordReadTest, RemoteRequestKeepsTheStoredForm) {
    qlcRecord& record = tableRecord();
    ASSERT_FALSE(record.OpenFiles());
    // Record 2 is loaded first so that the array has contents which the remote request for record
    // 9 must leave alone.
    ASSERT_FALSE(record.Read(2, 0));
    const FieldArray before = record.FieldArrayCopy();
    ASSERT_FALSE(record.Read(9, 0, nullptr, true));
    EXPECT_EQ(record.RecordBuffer, stored(9));
    EXPECT_EQ(record.FieldArrayCopy(), before);

    // The old layout gives the record exactly as stored and an array of empty fields.
    database_->Version = 798;
    ASSERT_FALSE(CatalogWriter::WriteRecords(path(QStringLiteral("CATOLD")), generated(),
                                             RecordLayout{798, false, false, 0}));
    qlcRecord& old = tableRecord(QStringLiteral("CATOLD"));
    ASSERT_FALSE(old.OpenFiles());
    ASSERT_FALSE(old.Read(4, 0, nullptr, true));
    EXPECT_EQ(old.RecordBuffer, stored(4, QStringLiteral("CATOLD")));
    EXPECT_EQ(old.FieldsCount(), 5);
    EXPECT_EQ(old.FieldTag(1), 0);
    EXPECT_EQ(old.Version, 256);

    // Read normally, the last carrier of the display code is the display field.
    QByteArray retBuff("untouched");
    // Unlike the read of record 7 above, which filled the buffer, a normal read of the old layout
    // must not write to it.
    ASSERT_FALSE(old.Read(4, 0, nullptr, false, &retBuff));
    EXPECT_EQ(old.FieldArrayCopy(), generatedRecord(4));
    EXPECT_EQ(retBuff, "untouched");
}

// The raw field text is what the field search walks: one 2-byte code per field, whatever the
// layout the record was stored in.
TEST_F(qlcRecordReadTest, RawRecordTextLeadsTheFieldSearchToEachField) {
    qlcRecord& record = tableRecord();
    ASSERT_FALSE(record.OpenFiles());
    ASSERT_FALSE(record.Read(5, 0));
    EXPECT_EQ(record.RawRecordText(), record.FieldCodeIndex());

    database_->Version = 798;
    ASSERT_FALSE(CatalogWriter::WriteRecords(path(QStringLiteral("CATOLD")), generated(),
                                             RecordLayout{798, false, false, 0}));
    qlcRecord& old = tableRecord(QStringLiteral("CATOLD"));
    ASSERT_FALSE(old.OpenFiles());
    ASSERT_FALSE(old.Read(4, 0));
    const QByteArray raw = old.RawRecordText();
    ASSERT_EQ(raw.size(), 2 * old.FieldsCount());
    for (qint32 i = 1; i <= old.FieldsCount(); ++i) {
        // Each search starts at position 1 and can stop at an earlier field with the same code, so
        // the tags are compared and not the field numbers.
        qint32 position = 1;
        const QByteArray code =
            KxRtxOle::Utility::IntegerToBytes(static_cast<qint16>(old.FieldTag(i)));
        const qint32 found = KxRtxOle::Utility::FindField(raw, code, position);
        EXPECT_GE(found, 1);
        EXPECT_EQ(old.FieldTag(found), old.FieldTag(i));
    }
}

TEST_F(qlcRecordReadTest, FailsWithoutOpenFilesOrAKnownFormat) {
    qlcRecord& record = tableRecord();
    EXPECT_TRUE(record.Read(1, 0));
    EXPECT_EQ(LastErrorSource(), "qlcRecord.Read");
    ASSERT_FALSE(record.OpenFiles());
    record.Format = 0;
    EXPECT_TRUE(record.Read(1, 0));
    EXPECT_EQ(LastErrorSource(), "qlcRecord.Read");
    // Format goes back to 1 so that only the record number, one past the last, can cause the next
    // failure.
    record.Format = 1;
    EXPECT_TRUE(record.Read(kRecords + 1, 0));
    EXPECT_EQ(LastErrorSource(), "qlcRecord.Read");
    QString unknown = QStringLiteral("NOSUCH");
    EXPECT_TRUE(record.Read(1, 0, &unknown));
}

TEST_F(qlcRecordReadTest, RemoteReadsAskTheServerOverOneConnection) {
    goRemote();
    for (const bool asText : {false, true}) {
        SCOPED_TRACE(asText ? "reply as text" : "reply as bytes");
        // The transport outlives both rounds, so a connection count of 1 in the second round
        // proves reuse. The request list is cleared instead, to see that each read sends exactly
        // one request.
        replyAsText_ = asText;
        requests_.clear();
        qlcRecord& record = tableRecord();
        ASSERT_FALSE(record.OpenFiles());
        EXPECT_EQ(record.DbiHndl, 0);
        QByteArray bid;
        ASSERT_FALSE(record.Read(12, 0, nullptr, false, nullptr, &bid))
            << LastErrorDescription().toStdString();
        EXPECT_EQ(record.FieldArrayCopy(), generatedRecord(12));
        EXPECT_EQ(bid, "ID00012");
        // The connection stays for the session's next read.
        EXPECT_TRUE(transport_->IsConnected());
        EXPECT_EQ(transport_->Connects(), 1);
        ASSERT_EQ(requests_.size(), 1u);
        // PacketRead moves position past each value, so the reads must follow the order of the
        // request: database name, table path, record number.
        qsizetype position = 1;
        QVariant value;
        ASSERT_TRUE(KxRtxOle::Utility::PacketRead(requests_[0], position, value));
        EXPECT_EQ(value.toString(), "CAT");
        ASSERT_TRUE(KxRtxOle::Utility::PacketRead(requests_[0], position, value));
        EXPECT_EQ(value.toString(), path(QStringLiteral("CATREC")));
        ASSERT_TRUE(KxRtxOle::Utility::PacketRead(requests_[0], position, value));
        EXPECT_EQ(value.toInt(), 12);
    }
}

TEST_F(qlcRecordReadTest, AFailedRemoteReadKeepsTheSessionsConnection) {
    goRemote();
    qlcRecord& record = tableRecord();
    record.TableName = path(QStringLiteral("NOTHING"));  // the server cannot answer
    // No OpenFiles here: a remote read goes to the server without it. The whole trail is searched
    // because the last source may name a different procedure.
    EXPECT_TRUE(record.Read(1, 0));
    EXPECT_TRUE(LastErrorTrail().contains("qlcRecord.Read")) << LastErrorSource().toStdString();
    EXPECT_EQ(transport_->Connects(), 1);
    // Had the first failure dropped the connection, this read would raise the count to 2.
    EXPECT_TRUE(record.Read(1, 0));
    EXPECT_EQ(transport_->Connects(), 1);
}

}  // namespace
