/*
 * Tests RecordTable, which reads numbered records from a pair of files: a .DBI file of addresses
 * and a .DBR file of record data. CatalogWriter writes known records in the old or the new layout,
 * and a reader opened afterwards must return the same fields, version and display field. The
 * damage cases patch bytes between the write and the read and expect a reported error. Open, Read,
 * ReadStored and Decode return true on failure, so success is asserted with EXPECT_FALSE. The last
 * two tests need no files and call the static parsing functions directly.
 */
#include <QFile>
#include <QtEndian>
#include <functional>

#include "CatalogFixture.h"
#include "client/database/RecordTable.h"
#include "client/database/Uni2TagIncPack.h"
#include "client/database/qlcContext.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/session/Database.h"

using CatalogWriter::Fields;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Five records chosen for their edges: an ordinary one, one without fields, one with a long value
// and a version field, one with a negative code, an empty value and raw bytes, and one with a
// repeated code. The explicit length 3 keeps the leading zero byte, which would otherwise end the
// string at once.
std::vector<FieldArray> sampleRecords() {
    return {
        Fields({{200, "Il nome della rosa"}, {700, "Eco, Umberto"}, {210, "Milano"}}),
        Fields({}),
        Fields({{200, QByteArray(2000, 'z')}, {29999, "257"}}),
        Fields({{-3, ""}, {1, QByteArray("\0\x01\xff", 3)}}),
        Fields({{300, "nota"}, {300, "seconda"}, {200, "titolo"}}),
    };
}

class RecordTableTest : public CatalogFixture {
protected:
    // The table name is the same on each call, so a second write within a test replaces the first
    // table. Read what you need from one layout before writing the next.
    QString write(const std::vector<FieldArray>& records, const RecordLayout& layout,
                  qint32 extra = 0) {
        const QString table = path("CATTAB");
        EXPECT_FALSE(CatalogWriter::WriteRecords(table, records, layout, extra));
        return table;
    }

    // Reads one record with a reader of its own. Without the failed pointer an error fails the
    // test and prints its source and description; with it, the outcome goes to the caller, who
    // must check it.
    RecordImage read(const QString& table, const RecordLayout& layout, qint32 recNo,
                     qint32 cookTag = 0, qint32 flags = 0, bool* failed = nullptr) {
        RecordTable reader;
        EXPECT_FALSE(reader.Open(table));
        RecordImage record;
        // The order of the last two settings differs: this helper takes cookTag before flags,
        // RecordTable::Read takes flags before cookTag. Both are qint32, so the compiler will not
        // notice a swap.
        const bool result = reader.Read(recNo, layout, flags, cookTag, record);
        if (failed)
            *failed = result;
        else {
            EXPECT_FALSE(result) << LastErrorSource().toStdString() << ": "
                                 << KxRtxOle::Utility::LastErrorDescription().toStdString();
        }
        // Returned after a failure too, so that a test can inspect what a failed read leaves in
        // the record.
        return record;
    }
};

// A layout to write and read with, plus extra flags for the writer alone; the reader is not told
// about them and must cope with a position index or header by itself.
struct LayoutCase {
    const char* name;
    RecordLayout layout;
    qint32 extra;
};

class RecordTableLayouts : public RecordTableTest,
                           public ::testing::WithParamInterface<LayoutCase> {};

// Writes the sample records and compares them field by field, once with mapped files and once with
// reads piece by piece, since both ways must give the same result.
TEST_P(RecordTableLayouts, EveryRecordReadsBack) {
    const LayoutCase c = GetParam();
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "read piece by piece");
        // A static switch, so it is set before the reader is created and opens its files.
        CatalogFile::SetMapping(mapped);
        const std::vector<FieldArray> records = sampleRecords();
        const QString table = write(records, c.layout, c.extra);
        RecordTable reader;
        ASSERT_FALSE(reader.Open(table));
        for (size_t r = 0; r < records.size(); ++r) {
            RecordImage record;
            // Record numbers start at 1 while the vector starts at 0.
            ASSERT_FALSE(reader.Read(static_cast<qint32>(r + 1), c.layout, 0, 200, record)) << r;
            const FieldArray& in = records[r];
            // Element 0 of a field array is not a field; fields run from 1. A record with three
            // fields therefore has an array of size 4 and a FieldsCount of 3.
            ASSERT_EQ(record.FieldsCount, static_cast<qint32>(in.size()) - 1);
            ASSERT_EQ(record.Fields.size(), in.size());
            for (size_t i = 1; i < in.size(); ++i) {
                EXPECT_EQ(record.Fields[i].Tag, in[i].Tag);
                EXPECT_EQ(record.Fields[i].Value, in[i].Value);
                EXPECT_EQ(record.Fields[i].Ordinal, static_cast<qint32>(i));
                EXPECT_EQ(record.Fields[i].Flags, 0);
            }
            if (c.layout.IsNewLayout()) {
                // The code index takes two bytes for each field, so a record with three fields has
                // six.
                EXPECT_EQ(record.FieldCodeIndex.size(), 2 * record.FieldsCount);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothLayouts, RecordTableLayouts,
    ::testing::Values(LayoutCase{"Old", RecordLayout{798, false, false, 0}, 0},
                      LayoutCase{"New", RecordLayout{799, false, false, 0}, 0},
                      LayoutCase{"Compressed", RecordLayout{800, true, false, 0}, 0},
                      LayoutCase{"Transformed", RecordLayout{800, false, true, 0}, 0},
                      LayoutCase{"CompressedTransformed", RecordLayout{800, true, true, 0}, 0},
                      LayoutCase{"WithPositionIndex", RecordLayout{800, true, false, 0},
                                 Uni2TagInc::FPF_POSINDEX},
                      LayoutCase{"WithHeader", RecordLayout{800, false, true, 0},
                                 Uni2TagInc::FPF_HEADER}),
    [](const auto& info) { return std::string(info.param.name); });

// A record without field 29999 has version 256. Otherwise the text of that field is the version:
// "257" gives 257 and "abc" gives 0, but "99999" does not fit a qint16 and makes the whole read
// fail with error 6.
TEST_F(RecordTableTest, RecordVersionComesFromField29999) {
    const RecordLayout layout{800, false, false, 0};
    const QString table = write({Fields({{200, "a"}}), Fields({{29999, "257"}}),
                                 Fields({{29999, "abc"}}), Fields({{29999, "99999"}})},
                                layout);
    EXPECT_EQ(read(table, layout, 1).Version, 256);
    EXPECT_EQ(read(table, layout, 2).Version, 257);
    EXPECT_EQ(read(table, layout, 3).Version, 0);
    bool failed = false;
    read(table, layout, 4, 0, 0, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(LastErrorNumber(), 6);
}

TEST_F(RecordTableTest, OldLayoutRecordsAreVersion256AndLeaveRetBuffAndCodeIndex) {
    const RecordLayout layout{798, false, false, 0};
    const QString table = write({Fields({{29999, "300"}, {200, "a"}})}, layout);
    RecordTable reader;
    ASSERT_FALSE(reader.Open(table));
    RecordImage record;
    // The index and the buffer are filled beforehand to show that an old-layout read does not
    // touch them. A caller who reuses a record across layouts keeps the earlier contents.
    record.FieldCodeIndex = "kept";
    QByteArray retBuff = "untouched";
    ASSERT_FALSE(reader.Read(1, layout, 0, 0, record, &retBuff));
    // Field 29999 holds "300" here, yet the version is 256: the old layout does not take it from
    // that field.
    EXPECT_EQ(record.Version, 256);
    EXPECT_EQ(retBuff, "untouched");
    EXPECT_EQ(record.FieldCodeIndex, "kept");
}

// The buffer handed back is the one ReadStored returns, still compressed and transformed, and not
// the unpacked fields.
TEST_F(RecordTableTest, NewLayoutHandsTheStoredBufferToRetBuff) {
    const RecordLayout layout{800, true, true, 0};
    const QString table = write(sampleRecords(), layout);
    RecordTable reader;
    ASSERT_FALSE(reader.Open(table));
    QByteArray stored, retBuff;
    ASSERT_FALSE(reader.ReadStored(3, layout, stored));
    RecordImage record;
    ASSERT_FALSE(reader.Read(3, layout, 0, 0, record, &retBuff));
    EXPECT_EQ(retBuff, stored);
}

// Code 300 stands at positions 2 and 4. The new layout reports 2 and the old one 4, so the two
// readers must not be unified on one search direction.
TEST_F(RecordTableTest, DisplayFieldIsTheFirstInTheNewLayoutAndTheLastInTheOld) {
    const FieldArray twice =
        Fields({{100, "x"}, {300, "first"}, {0, "code zero"}, {300, "second"}});
    const RecordLayout newLayout{800, false, false, 0};
    // The write runs before read is entered, and this result is checked before the old-layout
    // table below overwrites the same files.
    EXPECT_EQ(read(write({twice}, newLayout), newLayout, 1, 300).CookField, 2);
    const RecordLayout oldLayout{798, false, false, 0};
    EXPECT_EQ(read(write({twice}, oldLayout), oldLayout, 1, 300).CookField, 4);
}

TEST_F(RecordTableTest, NoDisplayFieldGivesZero) {
    const FieldArray fields = Fields({{0, "code zero"}, {100, "x"}});
    for (const qint32 version : {798, 800}) {
        const RecordLayout layout{version, false, false, 0};
        const QString table = write({fields}, layout);
        EXPECT_EQ(read(table, layout, 1, 555).CookField, 0);
        // Without a display code no field is the display field, not even one with code 0.
        EXPECT_EQ(read(table, layout, 1, 0).CookField, 0);
    }
}

// Conversion needs both the last layout member set to 1 and the read flag at 0. Flag 1 returns the
// bytes as stored, and a layout with 0 there never converts, whatever the flag in this test.
TEST_F(RecordTableTest, OldLayoutValuesAreConvertedUnlessAskedAsStored) {
    const QByteArray dos("caf\x82", 4);
    const RecordLayout layout{798, false, false, 1};
    const QString table = write({Fields({{200, dos}})}, layout);
    EXPECT_EQ(read(table, layout, 1, 0, 0).Fields[1].Value,
              KxRtxOle::Utility::ConvertStoredText(dos));
    // Makes sure the sample really changes when converted; otherwise the comparisons around it
    // would pass without any conversion taking place.
    EXPECT_NE(KxRtxOle::Utility::ConvertStoredText(dos), dos);
    EXPECT_EQ(read(table, layout, 1, 0, 1).Fields[1].Value, dos);
    const RecordLayout plain{798, false, false, 0};
    EXPECT_EQ(read(table, plain, 1, 0, 0).Fields[1].Value, dos);
}

// An old-layout record may be empty: that is a count of 0 and no display field, not an error.
TEST_F(RecordTableTest, OldLayoutRecordWithoutFields) {
    const RecordLayout layout{798, false, false, 0};
    const RecordImage record = read(write({Fields({})}, layout), layout, 1, 200);
    EXPECT_EQ(record.FieldsCount, 0);
    EXPECT_EQ(record.CookField, 0);
}

TEST_F(RecordTableTest, StoredFormIsTheRecordAsInTheFile) {
    const RecordLayout oldLayout{798, false, false, 0};
    const std::vector<FieldArray> records = sampleRecords();
    const QString table = write(records, oldLayout);
    RecordTable reader;
    ASSERT_FALSE(reader.Open(table));
    const QByteArray dbr = fileBytes(table + ".DBR");
    const QByteArray dbi = fileBytes(table + ".DBI");
    for (qint32 n = 1; n <= 5; ++n) {
        QByteArray stored, expected;
        ASSERT_FALSE(reader.ReadStored(n, oldLayout, stored));
        ASSERT_FALSE(CatalogWriter::OldLayoutRecord(
            records[static_cast<size_t>(n - 1)],
            static_cast<qint32>(records[static_cast<size_t>(n - 1)].size()) - 1, expected));
        EXPECT_EQ(stored, expected);
        // The address of record n is a little-endian 32-bit number at byte 4n, and it counts from
        // 1. Record 1 has its address at byte 4, and an address of 1 means offset 0 in the record
        // file, hence the position - 1 below.
        const qint32 position = qFromLittleEndian<qint32>(dbi.constData() + 4 * n);
        EXPECT_EQ(dbr.mid(position - 1, stored.size()), stored);
    }

    const RecordLayout newLayout{800, false, false, 0};
    write(records, newLayout);
    // The files were rewritten under the same name, so the reader is opened again before it is
    // used with the new layout.
    ASSERT_FALSE(reader.Open(table));
    QByteArray stored;
    ASSERT_FALSE(reader.ReadStored(1, newLayout, stored));
    const QByteArray file = fileBytes(table + ".DBR");
    // In the new layout a four-byte length precedes the buffer. ReadStored returns the buffer
    // without that length, which is why the comparison starts at byte 4.
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData()), stored.size());
    EXPECT_EQ(file.mid(4, stored.size()), stored);
}

// Missing files are reported by Open itself, not by the first read.
TEST_F(RecordTableTest, MissingFilesFailTheOpen) {
    RecordTable reader;
    EXPECT_TRUE(reader.Open(path("NOTHING")));
    EXPECT_EQ(LastErrorNumber(), 53);
    EXPECT_EQ(LastErrorSource(), "qlcRecord.OpenFiles");
}

TEST_F(RecordTableTest, ADatabaseNamesItsTableFilesFromFolderPrefixAndCode) {
    KxRegSvr::Database database;
    // A folder with or without a trailing slash gives the same path. Prefix and code are joined
    // with nothing between them, so "CAT" and "_I.TIT" become CAT_I.TIT.
    for (const char* folder : {"/data/cat", "/data/cat/"}) {
        database.Folder = QString::fromLatin1(folder);
        database.FilePrefix = "CAT";
        const QString table = qlcModule::DatabaseFilePath(database, "REC");
        EXPECT_EQ(table, "/data/cat/CATREC");
        EXPECT_EQ(RecordTable::AddressFile(table), "/data/cat/CATREC.DBI");
        EXPECT_EQ(RecordTable::RecordFile(table), "/data/cat/CATREC.DBR");
        EXPECT_EQ(qlcModule::DatabaseFilePath(database, "_I.TIT"), "/data/cat/CAT_I.TIT");
    }

    // The count of records comes from the address file's size: record n's address at byte 4n.
    ASSERT_FALSE(CatalogWriter::WriteRecords(path("COUNT"), sampleRecords(), RecordLayout{}, 0));
    qint32 count = 0;
    // Works from the file name without an open reader. With five records the last address ends at
    // byte 24, and 24 / 4 - 1 = 5, as the first four bytes belong to no record.
    ASSERT_FALSE(RecordTable::RecordCount(RecordTable::AddressFile(path("COUNT")), "test", count));
    EXPECT_EQ(count, static_cast<qint32>(sampleRecords().size()));
}

// One way to spoil a table. The version selects the layout to write and read, recNo is the record
// then asked for, and damage gets the table path without extension, after the files are written.
struct RecordDamage {
    const char* name;
    qint32 version;
    qint32 recNo;
    std::function<void(const QString& table)> damage;
};

class RecordTableDamage : public RecordTableTest,
                          public ::testing::WithParamInterface<RecordDamage> {};

TEST_P(RecordTableDamage, FailsWithAClearError) {
    const RecordDamage d = GetParam();
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "read piece by piece");
        CatalogFile::SetMapping(mapped);
        const RecordLayout layout{d.version, false, false, 0};
        // Written anew in each pass, so the second pass starts from whole files and not from those
        // patched in the first.
        const QString table =
            write({Fields({{200, "abcdef"}, {210, "xy"}}), Fields({{300, "z"}})}, layout);
        d.damage(table);
        bool failed = false;
        const RecordImage record = read(table, layout, d.recNo, 0, 0, &failed);
        EXPECT_TRUE(failed);
        // A buffer that the unpacker refuses is recorded there and passed on by the read.
        EXPECT_TRUE(LastErrorSource() == "qlcRecord.Read" ||
                    KxRtxOle::Utility::LastErrorTrail().contains("qlcRecord.Read"))
            << LastErrorSource().toStdString();
        EXPECT_NE(LastErrorNumber(), 0);
    }
}

// For cases where the record number alone is wrong: 0, -4, and 3 in a table of two records.
void noDamage(const QString&) {}

// Record 1 starts at byte 0 of the record file; its first field's length is at byte 4 (old) and
// the stored buffer's length at byte 0 (new).
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTableDamage,
    ::testing::Values(
        RecordDamage{"RecordZero", 800, 0, noDamage},
        RecordDamage{"NegativeRecord", 800, -4, noDamage},
        RecordDamage{"BeyondTheAddressFile", 800, 3, noDamage},
        RecordDamage{"PositionZero", 800, 1,
                     [](const QString& t) { patch(t + ".DBI", 4, le32(0)); }},
        RecordDamage{"PositionBeyond", 798, 1,
                     [](const QString& t) { patch(t + ".DBI", 4, le32(5000)); }},
        RecordDamage{"NegativeBufferLength", 800, 1,
                     [](const QString& t) { patch(t + ".DBR", 0, le32(-1)); }},
        RecordDamage{"BufferPastEnd", 800, 1,
                     [](const QString& t) { patch(t + ".DBR", 0, le32(4000)); }},
        RecordDamage{"GarbledBuffer", 800, 1,
                     [](const QString& t) { patch(t + ".DBR", 4, le32(90)); }},
        RecordDamage{"NegativeFieldCount", 798, 1,
                     [](const QString& t) { patch(t + ".DBR", 0, QByteArray("\xff\xff", 2)); }},
        RecordDamage{"FieldCountPastEnd", 798, 2,
                     [](const QString& t) {
                         // Record 2 takes the last seven bytes: two for the count, two for the
                         // code, two for the length and one for "z". Its count is thus at size -
                         // 7, and becomes 9 where there is one field. QFile::size works without
                         // opening the file.
                         QFile f(t + ".DBR");
                         patch(t + ".DBR", f.size() - 7, QByteArray("\x09\x00", 2));
                     }},
        RecordDamage{"NegativeFieldLength", 798, 1,
                     [](const QString& t) { patch(t + ".DBR", 4, QByteArray("\xfe\xff", 2)); }},
        RecordDamage{"FieldPastEnd", 798, 2,
                     [](const QString& t) {
                         // The length of the only field of record 2 is at size - 3, before the
                         // single byte of its value. It is set to 64, far more than the one byte
                         // left.
                         QFile f(t + ".DBR");
                         patch(t + ".DBR", f.size() - 3, QByteArray("\x40\x00", 2));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTableTest, FailedUnpackLeavesMinusOneFields) {
    const RecordLayout layout{800, false, false, 0};
    const QString table = write({Fields({{200, "abcdef"}})}, layout);
    // Byte 4 is the start of the stored buffer, just after its length. The length stays right, so
    // the bytes are read and it is the unpacking that fails.
    patch(table + ".DBR", 4, le32(90));
    bool failed = false;
    const RecordImage record = read(table, layout, 1, 0, 0, &failed);
    EXPECT_TRUE(failed);
    // A count of -1 sets a failed unpack apart from a valid record without fields, which has 0.
    EXPECT_EQ(record.FieldsCount, -1);
}

TEST(RecordVersionValue, ReadsTheNumberTheTextStartsWith) {
    // Blanks are skipped even between digits, text after the number is ignored, and text without a
    // number counts as 0. Halves go to the even neighbour, so both 1.5 and 2.5 give 2. Only a
    // number outside the qint16 range is refused, as 32768 is.
    const struct {
        const char* text;
        bool ok;
        qint16 value;
    } cases[] = {
        {"257", true, 257},     {" 2 5 7", true, 257},    {"12abc", true, 12}, {"abc", true, 0},
        {"", true, 0},          {"1.5", true, 2},         {"2.5", true, 2},    {"-3", true, -3},
        {"32767", true, 32767}, {"-32768", true, -32768}, {"1e3", true, 1000}, {"32768", false, 0},
        {"1e5", false, 0},      {"-", true, 0},           {"7-", true, 7},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a call that reports success without setting the value is caught.
        qint16 value = 99;
        // VersionValue returns true on success, the opposite of the reading functions tested
        // above.
        EXPECT_EQ(RecordTable::VersionValue(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace

TEST(RecordTableDecode, AnOldLayoutCountTheBytesCannotHoldIsRefusedFirst) {
    // A remote reply of two bytes announcing 32767 fields: refused before anything is sized by
    // the count.
    const RecordLayout layout{798, false, false, 0};
    RecordImage record;
    // The first two bytes, ff 7f, are the count 32767 in little-endian order. The four bytes after
    // them have room for one field at most: code 1 with length 0.
    EXPECT_TRUE(
        RecordTable::Decode(QByteArray("\xff\x7f\x01\x00\x00\x00", 6), layout, 0, 0, record));
    // The text is checked as well, so that the refusal has to come from the count test and not
    // from a later error while reading fields.
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("non possono stare"))
        << KxRtxOle::Utility::LastErrorDescription().toStdString();
    // At most element 0, which is not a field, may exist; a larger array would mean it had been
    // sized by the announced count.
    EXPECT_LE(record.Fields.size(), 1u);
}
