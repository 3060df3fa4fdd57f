/*
 * Tests qlcRecord itself: its field array, checked records and neighbours, the fields cache on
 * disk, packing, the cook field, and the opening and cleaning up of files. Tests take a record
 * from newRecord or filled, change it through its methods, and read the result and the error state
 * back. Methods that can fail return true when they do, so ASSERT_FALSE marks a step that must
 * work. Save and Load meet in the file named by FieldsFile, PackFields and UnpackFields in a byte
 * buffer.
 */
#include <QFileInfo>
#include <limits>

#include "client/database/Uni2TagIncPack.h"
#include "client/database/qlcModuleRecord.h"
#include "platform/rtx/Err.h"
#include "qlcRecordFixture.h"

using KxRtxOle::Utility::LastErrorDescription;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;

namespace {

class qlcRecordTest : public RecordFixture {
protected:
    // A record set with fields of the given codes, values "v1", "v2" …, ordinals, stamps and
    // levels set so that a round trip shows them.
    qlcRecord& filled(std::initializer_list<qint32> codes) {
        // Fields are numbered from 1, so entry 0 keeps its defaults. For {10, 20}, field 2 gets
        // code 20, value "v2", ordinal 20 and level 2.
        qlcRecord& record = newRecord();
        EXPECT_FALSE(record.SetFieldsCount(static_cast<qint32>(codes.size())));
        qint32 i = 0;
        for (const qint32 code : codes) {
            ++i;
            EXPECT_FALSE(record.FieldFill(i, code, "v" + QByteArray::number(i), i * 10, i));
        }
        return record;
    }

    static QByteArray fileBytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(qlcRecordTest, FieldsCountRecreatesTheArrayAndFieldFillNeverGrowsIt) {
    qlcRecord& record = filled({10, 20, 30});
    ASSERT_FALSE(record.SetFieldsCount(5));
    EXPECT_EQ(record.FieldsCount(), 5);
    // Five fields mean six entries, 0 to 5. Setting the count drops the three fields filled
    // before, even though the new count is larger.
    for (qint32 i = 0; i <= 5; ++i) {
        EXPECT_EQ(record.FieldTag(i), 0);
        EXPECT_TRUE(record.FieldValue(i).isEmpty());
    }
    Err::Clear();
    EXPECT_TRUE(record.FieldFill(6, 1));
    EXPECT_EQ(Err::Number(), 9);
    Err::Clear();
    // A tag read outside the array returns 0, the same as an unset tag; only Err::Number tells the
    // two apart. Err was cleared just before, so the 9 comes from this call.
    EXPECT_EQ(record.FieldTag(-1), 0);
    EXPECT_EQ(Err::Number(), 9);
    Err::Clear();
    EXPECT_TRUE(record.SetFieldsCount(-1));
    EXPECT_EQ(Err::Number(), 9);
    EXPECT_EQ(record.FieldsCount(), 5);
    // A count no record can hold is refused before anything is sized by it.
    Err::Clear();
    EXPECT_TRUE(record.SetFieldsCount(std::numeric_limits<qint32>::max()));
    EXPECT_EQ(Err::Number(), 9);
    EXPECT_TRUE(record.SetFieldsCount(qlcRecord::kMaxFields + 1));
    EXPECT_EQ(record.FieldsCount(), 5);

    ASSERT_FALSE(record.FieldFill(3, 7, QByteArray("seven"), 3, 2));
    // nullopt for the code and the arguments left out at the end keep what the entry had: code 7,
    // ordinal 3 and level 2.
    ASSERT_FALSE(record.FieldFill(3, std::nullopt, QByteArray("only the value")));
    EXPECT_EQ(record.FieldTag(3), 7);
    EXPECT_EQ(record.FieldValue(3), "only the value");
    EXPECT_EQ(record.FieldFlags(3), 2);
    EXPECT_EQ(record.Fields()[3].Ordinal, 3);
    ASSERT_FALSE(record.SetFieldTag(4, 44));
    ASSERT_FALSE(record.SetFieldFlags(4, 8));
    ASSERT_FALSE(record.SetFieldValue(4, "x"));
    EXPECT_EQ(record.Fields()[4], (FieldEntry{44, "x", 8, 0, 0, 0}));
}

TEST_F(qlcRecordTest, CheckedKeepsTheCountAndIgnoresNumbersOutsideTheSet) {
    qlcRecord& record = newRecord();
    ASSERT_FALSE(record.BloSet.Dimension(10));
    ASSERT_FALSE(record.BloSelected.Dimension(10));
    record.RecordNum = 4;
    // Without a number SetChecked works on RecordNum, here 4. The second call changes nothing, so
    // the count must stay at 1 and not follow the number of calls.
    record.SetChecked(std::nullopt, true);
    record.SetChecked(std::nullopt, true);
    EXPECT_EQ(record.SelectedItems, 1);
    EXPECT_TRUE(record.Checked());
    EXPECT_TRUE(record.Checked(4));
    for (const qint32 n : {0, 11}) {
        record.SetChecked(n, true);
        EXPECT_FALSE(record.Checked(n));
    }
    EXPECT_EQ(record.SelectedItems, 1);
    record.SetChecked(4, false);
    record.SetChecked(4, false);
    EXPECT_EQ(record.SelectedItems, 0);
}

TEST_F(qlcRecordTest, NeighboursWithinTheSet) {
    qlcRecord& record = newRecord();
    ASSERT_FALSE(record.BloSet.Dimension(10));
    for (const qint32 n : {2, 5, 9})
        ASSERT_FALSE(record.BloSet.SetMember(n, true));
    // 0 serves both as a start before the first member and as the answer when no neighbour is
    // left.
    EXPECT_EQ(record.NextItem(0), 2);
    EXPECT_EQ(record.NextItem(9), 0);
    EXPECT_EQ(record.PreviousItem(2), 0);
    EXPECT_EQ(record.NextItem(5), 9);
    record.RecordNum = 5;
    EXPECT_EQ(record.NextItem(), 9);
    EXPECT_EQ(record.PreviousItem(), 2);
}

TEST_F(qlcRecordTest, FieldsCacheRoundTripsEveryEntryAndTheCodeIndex) {
    qlcRecord& record = newRecord();
    QByteArray buffer;
    qlcRecord& source = filled({10, 20, 10});
    // filled builds no code index but unpacking does, so the fields go through PackFields and
    // UnpackFields first.
    ASSERT_FALSE(source.PackFields(buffer));
    ASSERT_FALSE(record.UnpackFields(buffer));
    for (qint32 i = 1; i <= 3; ++i)
        ASSERT_FALSE(record.FieldFill(i, std::nullopt, std::nullopt, i * 7, i));
    const FieldArray before = record.FieldArrayCopy();
    const QByteArray codeIndex = record.FieldCodeIndex();
    ASSERT_EQ(codeIndex.size(), 6);

    record.FieldsFile = path(QStringLiteral("temp/fields.TMP"));
    ASSERT_FALSE(record.Save()) << LastErrorDescription().toStdString();
    // Count, four entries of 22 fixed bytes (entry 0 included), values, code index length, index.
    EXPECT_EQ(QFileInfo(record.FieldsFile).size(), 4 + 4 * 22 + 3 * 2 + 4 + 6);
    // Emptying the array first means that the fields checked below can only come from the file,
    // which is 4 + 88 + 6 + 4 + 6 = 108 bytes long.
    ASSERT_FALSE(record.SetFieldsCount(0));
    ASSERT_FALSE(record.Load()) << LastErrorDescription().toStdString();
    EXPECT_EQ(record.FieldsCount(), 3);
    EXPECT_EQ(record.FieldArrayCopy(), before);
    EXPECT_EQ(record.FieldCodeIndex(), codeIndex);
}

TEST_F(qlcRecordTest, SaveRefusesAValueTooLongForTheCacheBeforeWritingAnything) {
    qlcRecord& record = filled({10, 20});
    ASSERT_FALSE(record.FieldFill(2, std::nullopt, QByteArray(40000, 'x')));
    record.FieldsFile = path(QStringLiteral("temp/fields.TMP"));
    {
        QFile earlier(record.FieldsFile);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    EXPECT_TRUE(record.Save());
    EXPECT_EQ(LastErrorNumber(), 6);
    EXPECT_EQ(LastErrorSource(), "qlcRecord.Save");
    // The value at fault is in the second field, so a length check made while writing would
    // already have replaced the earlier contents.
    EXPECT_EQ(fileBytes(record.FieldsFile), "earlier");

    ASSERT_FALSE(record.FieldFill(2, std::nullopt, QByteArray(32767, 'x')));
    ASSERT_FALSE(record.Save());
    ASSERT_FALSE(record.SetFieldsCount(0));
    ASSERT_FALSE(record.Load());
    EXPECT_EQ(record.FieldValue(2).size(), 32767);
}

// One way to spoil a cache file. With an offset of 0 or more, bytes overwrite the file there and
// cut is ignored. name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
struct CacheDamage {
    const char* name;
    qint64 offset;  // where the bytes go; -1 cuts the file to `cut` bytes
    QByteArray bytes;
    qint64 cut;
};

class qlcRecordCacheDamage : public qlcRecordTest,
                             public ::testing::WithParamInterface<CacheDamage> {};

TEST_P(qlcRecordCacheDamage, LoadFailsAndLeavesTheRecordAsItWas) {
    const CacheDamage d = GetParam();
    qlcRecord& record = filled({10, 20});
    record.FieldsFile = path(QStringLiteral("temp/fields.TMP"));
    ASSERT_FALSE(record.Save());
    QFile file(record.FieldsFile);
    // ReadWrite keeps the saved bytes, where WriteOnly would empty the file, so just the chosen
    // part is damaged.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    if (d.offset >= 0) {
        ASSERT_TRUE(file.seek(d.offset));
        ASSERT_EQ(file.write(d.bytes), d.bytes.size());
    } else {
        ASSERT_TRUE(file.resize(d.cut));
    }
    file.close();
    // The file holds two fields and the record now has one, so a load that took over the count
    // before it met the damage would be noticed.
    ASSERT_FALSE(record.SetFieldsCount(1));
    EXPECT_TRUE(record.Load());
    EXPECT_EQ(LastErrorNumber(), 20000);
    EXPECT_EQ(LastErrorSource(), "qlcRecord.Load");
    EXPECT_EQ(record.FieldsCount(), 1);
}

// The first two cases read as counts of 2147483647 and -2. Offset 8 is 4 bytes past the count,
// inside entry 0, where the length becomes -1. Entry 0 ends at 4 + 22 = 26, so a cut at 30 stops 4
// bytes into entry 1. The last case ends at 76: the count, three entries and the values "v1" and
// "v2" are whole, but only 2 of the 4 bytes of the index length remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, qlcRecordCacheDamage,
    ::testing::Values(CacheDamage{"HugeCount", 0, QByteArray("\xff\xff\xff\x7f", 4), 0},
                      CacheDamage{"NegativeCount", 0, QByteArray("\xfe\xff\xff\xff", 4), 0},
                      CacheDamage{"NegativeLength", 8, QByteArray("\xff\xff", 2), 0},
                      CacheDamage{"Empty", -1, {}, 0}, CacheDamage{"CutEntry", -1, {}, 30},
                      CacheDamage{"CutIndexLength", -1, {}, 4 + 3 * 22 + 4 + 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(qlcRecordTest, CookFieldSetTakesTheFirstCarrierOrTheServer) {
    // Code 700 stands in fields 2 and 5; the first one wins.
    qlcRecord& record = filled({10, 700, 20, 30, 700});
    record.Name = QStringLiteral("RECORDS");
    record.Format = 1;
    ASSERT_FALSE(record.CookFieldSet());
    EXPECT_EQ(record.CookField, 2);

    qlcRecord& without = filled({10, 20});
    without.Name = QStringLiteral("RECORDS");
    without.Format = 1;
    // 9 lies outside the two fields, so it shows whether the call wrote to CookField. With no
    // carrier and ServerSpec not yet set here, it must not.
    without.CookField = 9;
    ASSERT_FALSE(without.CookFieldSet(QStringLiteral("CAT")));
    EXPECT_EQ(without.CookField, 9);

    // The reference reaches into the shared format table, so the new ServerSpec holds for later
    // calls too. Format 1 now gives 3 where it changed nothing before.
    auto& format = *table_->Formats.Item(1);
    format->ServerSpec = QStringLiteral("KXFMT.Server");
    ASSERT_FALSE(without.CookFieldSet());
    EXPECT_EQ(without.CookField, 3);

    without.Format = 2;  // no cook tags: nothing changes
    without.CookField = 0;
    ASSERT_FALSE(without.CookFieldSet());
    EXPECT_EQ(without.CookField, 0);

    without.Format = 7;
    EXPECT_TRUE(without.CookFieldSet());
    EXPECT_EQ(LastErrorSource(), "qlcRecord.CookFieldSet");
}

TEST_F(qlcRecordTest, CopyFromTakesNameFieldsCountAndCodeIndexOnly) {
    qlcRecord& source = filled({10, 20});
    source.Name = QStringLiteral("RECORDS");
    source.Version = 300;
    source.CookField = 2;
    QByteArray buffer;
    ASSERT_FALSE(source.PackFields(buffer));
    ASSERT_FALSE(source.UnpackFields(buffer));
    qlcRecord& copy = newRecord();
    ASSERT_FALSE(copy.CopyFrom(source));
    EXPECT_EQ(copy.Name, "RECORDS");
    EXPECT_EQ(copy.FieldsCount(), 2);
    EXPECT_EQ(copy.FieldArrayCopy(), source.FieldArrayCopy());
    EXPECT_EQ(copy.FieldCodeIndex(), source.FieldCodeIndex());
    EXPECT_EQ(copy.Version, 0);
    EXPECT_EQ(copy.CookField, 0);

    // A source that only ever read old-layout records has no code index.
    qlcRecord& old = filled({10});
    // copy still holds the index of the first source, so CopyFrom has to empty it; a stale one
    // would describe fields that are gone.
    ASSERT_FALSE(copy.CopyFrom(old));
    EXPECT_TRUE(copy.FieldCodeIndex().isEmpty());
}

TEST_F(qlcRecordTest, UnpackOfAnEmptyBufferAndAFailedOne) {
    qlcRecord& record = filled({10, 20});
    QByteArray buffer;
    qlcRecord& empty = newRecord();
    ASSERT_FALSE(empty.PackFields(buffer));
    qint32 flags = 0;
    ASSERT_FALSE(record.UnpackFields(buffer, &flags));
    EXPECT_EQ(record.FieldsCount(), 0);
    EXPECT_TRUE(flags & Uni2TagInc::FPF_CODEINDEX);

    // The length 5 is given because the bytes contain zeros, at which the constructor would
    // otherwise stop.
    QByteArray damaged("\x05\x00\x00\x00\x01", 5);
    EXPECT_TRUE(record.UnpackFields(damaged));
    // A failed unpack leaves a count of -1, unlike a failed Load, which keeps the record. Code
    // that goes by the count has to allow for it, as RecordFieldLoad does by returning 0.
    EXPECT_EQ(record.FieldsCount(), -1);
    QByteArray value;
    qint32 ordinal = 1;
    EXPECT_EQ(qlcModule::RecordFieldLoad(record, value, &ordinal), 0);
}

TEST_F(qlcRecordTest, TerminateDeletesOnlyFilesInsideTheTempFolder) {
    qlcRecord& record = newRecord();
    auto make = [](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    };
    const QString inside = path(QStringLiteral("temp/#QTF1.TMP"));
    const QString outside = path(QStringLiteral("precious.htm"));
    // Starts with the temp folder's path but leads out of it, so comparing the start of the raw
    // name would not be enough.
    const QString sneaky = path(QStringLiteral("temp/../sneaky.htm"));
    const QString document = path(QStringLiteral("temp/#QTF2.PDF"));
    const QString keep = path(QStringLiteral("temp/keep.TMP"));
    for (const QString& file :
         {inside, outside, path(QStringLiteral("sneaky.htm")), document, keep})
        make(file);
    record.BackupFile = inside;
    record.RecordFile = outside;
    record.LoanFile = sneaky;
    // The wildcard must not be expanded; keep.TMP would be deleted if it were.
    record.FrameFile = path(QStringLiteral("temp/*"));
    record.FieldsFile = QStringLiteral("temp/keep.TMP");  // relative: not the program's own
    ASSERT_FALSE(record.AttachedDocs.Add(document));
    ASSERT_FALSE(record.AttachedDocs.Add(outside));
    record.LoanVisible = true;
    record.Records = 4;
    record.SelectedItems = 2;
    record.TidFile = path(QStringLiteral("tid.qsf"));

    record.Terminate();
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_FALSE(QFile::exists(document));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("sneaky.htm"))));
    EXPECT_TRUE(QFile::exists(keep));
    // The names are emptied even where the file was left alone.
    for (const QString* name : {&record.BackupFile, &record.RecordFile, &record.LoanFile,
                                &record.FrameFile, &record.FieldsFile})
        EXPECT_TRUE(name->isEmpty());
    EXPECT_EQ(record.AttachedDocs.Count(), 0);
    EXPECT_FALSE(record.LoanVisible);
    EXPECT_EQ(record.Records, 0);
    EXPECT_EQ(record.SelectedItems, 0);
    EXPECT_EQ(record.TidFile, path(QStringLiteral("tid.qsf")));
    EXPECT_TRUE(QFile::exists(record.TidFile));

    // A second run finds nothing to do.
    record.Terminate();
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(qlcRecordTest, OpenFilesFollowsTheDatabaseState) {
    qlcRecord& record = newRecord();
    record.TableName = path(QStringLiteral("CATREC"));
    QString name;
    ASSERT_FALSE(record.OpenFiles(&name)) << LastErrorDescription().toStdString();
    EXPECT_EQ(name, "CAT");
    EXPECT_GT(record.DbiHndl, 0);
    EXPECT_GT(record.DbrHndl, 0);
    record.CloseFiles();
    EXPECT_EQ(record.DbiHndl, 0);
    EXPECT_EQ(record.DbrHndl, 0);

    database_->Folder = path(QStringLiteral("missing/"));
    EXPECT_TRUE(record.OpenFiles());
    EXPECT_EQ(LastErrorNumber(), 20000);
    EXPECT_EQ(LastErrorSource(), "qlcRecord.OpenFiles");
    EXPECT_TRUE(LastErrorDescription().contains("CAT"));

    record.TableName = path(QStringLiteral("NOTHING"));
    // The folder is put back so that only the missing table can cause this failure, reported as
    // 53.
    database_->Folder = dir_.path() + QStringLiteral("/");
    EXPECT_TRUE(record.OpenFiles());
    EXPECT_EQ(LastErrorNumber(), 53);

    QString unknown = QStringLiteral("NOSUCH");
    EXPECT_TRUE(record.OpenFiles(&unknown));
    // Every catalogue procedure names an unknown database alike.
    EXPECT_EQ(LastErrorNumber(), 20016);
    EXPECT_EQ(LastErrorSource(), "qlcRecord.OpenFiles");
}

TEST_F(qlcRecordTest, RemoteDatabaseOpensNothing) {
    goRemote();
    qlcRecord& record = newRecord();
    record.TableName = path(QStringLiteral("NOTHING"));
    // Succeeds though there is no such table, because a remote database opens no local files; both
    // handles stay 0.
    ASSERT_FALSE(record.OpenFiles()) << LastErrorDescription().toStdString();
    EXPECT_EQ(record.DbiHndl, 0);
    record.CloseFiles();
    EXPECT_EQ(record.DbrHndl, 0);
}

TEST_F(qlcRecordTest, DestructionRunsTerminate) {
    const QString inside = path(QStringLiteral("temp/#QTF9.TMP"));
    {
        QFile f(inside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        // Built on the stack and not with newRecord, so that the closing brace destroys it before
        // the check. The block above has already closed the file, which some platforms require
        // before deleting it.
        qlcRecord record(context_);
        record.FieldsFile = inside;
    }
    EXPECT_FALSE(QFile::exists(inside));
}

}  // namespace
