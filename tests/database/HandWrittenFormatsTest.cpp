// The catalogue's file layouts pinned by bytes written out by hand, field by field: the readers
// must read them and the writers must give them back byte for byte, so that a mistake shared by
// a writer and its reader cannot pass unseen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/database/CatalogWriter.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/RecordTable.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

QByteArray bytes(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

class HandWrittenFormatsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    void write(const QString& name, const QByteArray& data) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(data), data.size());
    }

    QByteArray read(const QString& name) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    QTemporaryDir dir_;
};

// --- Index file, address table and key records ------------------------------------------------

// Two keys, "AB" in records 3 and 7 and "C" in record 5, with 16-bit key lengths (version 798)
// and the occurrence blocks inside the key records (sort flags 0).
const QByteArray kIndex16 = bytes(
    "02 00 00 00 "   // key count 2
    "00 00 "         // sort flags
    "01 00 00 00 "   // address of key 1: byte 1 of the key-list file
    "11 00 00 00");  // address of key 2: byte 17
const QByteArray kList16 = bytes(
    "02 00 41 42 "               // key 1: length 2 (16-bit), "AB"
    "02 00 00 00 "               // occurrence count 2
    "03 00 00 00 07 00 00 00 "   // occurrence block: records 3 and 7
    "01 00 43 "                  // key 2 at byte 17: length 1, "C"
    "01 00 00 00 05 00 00 00");  // count 1, record 5

// The same keys with 32-bit key lengths (version 800) and sort flag 0x200: the key records hold
// block pointers, and the blocks follow all key records back to back in key order.
const QByteArray kIndex32 = bytes(
    "02 00 00 00 "   // key count 2
    "00 02 "         // sort flags 0x200
    "01 00 00 00 "   // key 1 at byte 1
    "0F 00 00 00");  // key 2 at byte 15
const QByteArray kList32 = bytes(
    "02 00 00 00 41 42 "        // key 1: length 2 (32-bit), "AB"
    "02 00 00 00 "              // occurrence count 2
    "1C 00 00 00 "              // block pointer: byte 28
    "01 00 00 00 43 "           // key 2 at byte 15: length 1, "C"
    "01 00 00 00 "              // count 1
    "24 00 00 00 "              // block pointer: byte 36
    "03 00 00 00 07 00 00 00 "  // byte 28: the block of key 1, records 3 and 7
    "05 00 00 00");             // byte 36: the block of key 2, record 5

const std::vector<CatalogWriter::IndexKey> kKeys = {
    CatalogWriter::IndexKey::WithRecords("AB", {3, 7}),
    CatalogWriter::IndexKey::WithRecords("C", {5}),
};

struct IndexCase {
    const char* name;
    qint32 version;
    qint16 sortFlags;
    QByteArray index;
    QByteArray list;
};

class IndexBytesTest : public HandWrittenFormatsTest,
                       public ::testing::WithParamInterface<IndexCase> {};

TEST_P(IndexBytesTest, TheReaderReadsTheKeysAndTheirBlocks) {
    const IndexCase& c = GetParam();
    write("CAT_I.TIT", c.index);
    write("CAT_L.TIT", c.list);
    LocalIndexReader reader;
    ASSERT_FALSE(reader.Open(path("CAT_I.TIT"), c.version))
        << KxRtxOle::Utility::LastErrorDescription().toStdString();
    qint32 keys = 0;
    qint16 flags = 0;
    ASSERT_FALSE(reader.LoadHeader(keys, flags));
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(flags, c.sortFlags);
    EXPECT_EQ(reader.KeyAddress(1), 1);
    EXPECT_EQ(reader.KeyAddress(2), c.version < 799 ? 17 : 15);

    const std::pair<QByteArray, QByteArray> expected[] = {
        {"AB", bytes("03 00 00 00 07 00 00 00")},
        {"C", bytes("05 00 00 00")},
    };
    for (qint32 n = 1; n <= 2; ++n) {
        qint32 item = n;
        QByteArray text;
        qint32 occs = 0;
        ASSERT_FALSE(reader.LoadKey(item, text, occs, nullptr)) << n;
        EXPECT_EQ(text, expected[n - 1].first);
        QByteArray block;
        ASSERT_FALSE(reader.LoadOccs(n, block, occs)) << n;
        EXPECT_EQ(block, expected[n - 1].second);
    }
}

TEST_P(IndexBytesTest, TheWriterWritesTheSameBytes) {
    const IndexCase& c = GetParam();
    ASSERT_FALSE(CatalogWriter::WriteIndex(path("CAT_I.TIT"), kKeys, c.version, c.sortFlags));
    EXPECT_EQ(read("CAT_I.TIT").toHex(' '), c.index.toHex(' '));
    EXPECT_EQ(read("CAT_L.TIT").toHex(' '), c.list.toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(Layouts, IndexBytesTest,
                         ::testing::Values(IndexCase{"Keys16", 798, 0, kIndex16, kList16},
                                           IndexCase{"Keys32Apart", 800, 0x200, kIndex32, kList32}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Records ------------------------------------------------------------------------------------

// Record 1 of a table: the identifier "ID1" (code 1) and the title "Titre" (code 108).
const FieldArray kRecordFields = CatalogWriter::Fields({{1, "ID1"}, {108, "Titre"}});

// The address file: 4 unused bytes, then the address of record 1 (byte 1 of the record file).
const QByteArray kAddresses = bytes("00 00 00 00 01 00 00 00");

const QByteArray kOldRecord = bytes(
    "02 00 "                      // field count 2
    "01 00 03 00 49 44 31 "       // code 1, length 3, "ID1"
    "6C 00 05 00 54 69 74 72 65"  // code 108, length 5, "Titre"
);

const QByteArray kNewRecord = bytes(
    "18 00 00 00 "                      // record length 24
    "02 00 00 00 "                      // packed buffer: entry count 2
    "01 00 03 00 00 00 49 44 31 "       // code 1, length 3 (32-bit, no flag word), "ID1"
    "6C 00 05 00 00 00 54 69 74 72 65"  // code 108, length 5, "Titre"
);

struct RecordCase {
    const char* name;
    qint32 version;
    QByteArray record;
};

class RecordBytesTest : public HandWrittenFormatsTest,
                        public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordBytesTest, TheReaderReadsTheFields) {
    const RecordCase& c = GetParam();
    write("CATREC.DBI", kAddresses);
    write("CATREC.DBR", c.record);
    RecordTable table;
    ASSERT_FALSE(table.Open(path("CATREC")));
    RecordImage image;
    ASSERT_FALSE(table.Read(1, RecordLayout{c.version, false, false, 0}, 1, 0, image))
        << KxRtxOle::Utility::LastErrorDescription().toStdString();
    ASSERT_EQ(image.FieldsCount, 2);
    EXPECT_EQ(image.Fields[1].Tag, 1);
    EXPECT_EQ(image.Fields[1].Value, "ID1");
    EXPECT_EQ(image.Fields[2].Tag, 108);
    EXPECT_EQ(image.Fields[2].Value, "Titre");
    EXPECT_EQ(image.Version, 256);
}

TEST_P(RecordBytesTest, TheWriterWritesTheSameBytes) {
    const RecordCase& c = GetParam();
    ASSERT_FALSE(CatalogWriter::WriteRecords(path("CATREC"), {kRecordFields},
                                             RecordLayout{c.version, false, false, 0}));
    EXPECT_EQ(read("CATREC.DBI").toHex(' '), kAddresses.toHex(' '));
    EXPECT_EQ(read("CATREC.DBR").toHex(' '), c.record.toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecordBytesTest,
                         ::testing::Values(RecordCase{"Old", 798, kOldRecord},
                                           RecordCase{"New", 800, kNewRecord}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Set files --------------------------------------------------------------------------------

struct SetCase {
    const char* name;
    qint32 size;
    std::vector<qint32> members;
    QByteArray file;
};

class SetBytesTest : public HandWrittenFormatsTest,
                     public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetBytesTest, TheSetIsReadBack) {
    const SetCase& c = GetParam();
    write("SET.QSF", c.file);
    KxRtxOle::Bloom set;
    ASSERT_FALSE(set.LoadFile(path("SET.QSF")))
        << KxRtxOle::Utility::LastErrorDescription().toStdString();
    EXPECT_EQ(set.Size(), c.size);
    std::vector<qint32> members;
    for (qint32 n = set.NextMember(0); n != 0; n = set.NextMember(n))
        members.push_back(n);
    EXPECT_EQ(members, c.members);
}

TEST_P(SetBytesTest, TheWriterWritesTheSameBytes) {
    const SetCase& c = GetParam();
    KxRtxOle::Bloom set;
    ASSERT_FALSE(set.Dimension(c.size));
    for (const qint32 n : c.members)
        ASSERT_FALSE(set.SetMember(n, true));
    ASSERT_FALSE(set.SaveFile(path("SET.QSF")));
    EXPECT_EQ(read("SET.QSF").toHex(' '), c.file.toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SetBytesTest,
    ::testing::Values(
        // Numbers 2 and 5 of 10: one bitmap word is no longer than the list, so a bitmap.
        SetCase{"Bitmap",
                10,
                {2, 5},
                bytes("51 52 4E 53 "                // "QRNS"
                      "01 00 00 00 "                // version 1, layout 0 (bitmap), reserved
                      "0A 00 00 00 "                // size 10
                      "02 00 00 00 "                // count 2
                      "08 00 00 00 "                // payload length 8
                      "9E 17 D2 C7 "                // CRC-32 of bytes 0-19 and the payload
                      "12 00 00 00 00 00 00 00")},  // word 0: bits 1 and 4 (numbers 2, 5)
        // Number 700 of 1000: eleven bitmap words against one list entry, so a list.
        SetCase{"List",
                1000,
                {700},
                bytes("51 52 4E 53 "     // "QRNS"
                      "01 01 00 00 "     // version 1, layout 1 (list), reserved
                      "E8 03 00 00 "     // size 1000
                      "01 00 00 00 "     // count 1
                      "04 00 00 00 "     // payload length 4
                      "21 AD 02 A9 "     // CRC-32
                      "BC 02 00 00")}),  // 700
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
