/*
 * Tests the reading of numbers and bytes from a catalogue file, with the file mapped into memory
 * and with plain reads. The choice is one setting shared by the whole process, which the fixture
 * turns back on after each test.
 */
#include <QFile>
#include <limits>

#include "CatalogFixture.h"
#include "client/database/CatalogFile.h"

namespace {

class CatalogFileTest : public CatalogFixture {
protected:
    QString make(const QByteArray& bytes) {
        const QString file = path("DATA.BIN");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return file;
    }
};

TEST_F(CatalogFileTest, MapsByDefaultAndReadsPieceByPieceWhenTold) {
    // The length is given because the second byte is zero and would otherwise end the text. The
    // bytes hold 1 in 16 bits, then -2 in 32 bits from offset 2.
    const QString file = make(QByteArray("\x01\x00\xfe\xff\xff\xff", 6));
    for (const bool mapped : {true, false}) {
        CatalogFile::SetMapping(mapped);
        CatalogFile data;
        ASSERT_EQ(data.Open(file), 0);
        EXPECT_EQ(data.IsMapped(), mapped);
        EXPECT_GT(data.FileNumber(), 0);
        qint16 small = 0;
        qint32 large = 0;
        ASSERT_TRUE(data.ReadInt16(0, small));
        EXPECT_EQ(small, 1);
        ASSERT_TRUE(data.ReadInt32(2, large));
        EXPECT_EQ(large, -2);
        // Offset 3 plus 4 bytes ends at 7, one past the 6 bytes of the file.
        EXPECT_FALSE(data.ReadInt32(3, large));
        QByteArray bytes = "kept";
        EXPECT_FALSE(data.Read(-1, 2, bytes));
        EXPECT_FALSE(data.Read(6, 1, bytes));
        EXPECT_FALSE(data.Read(0, -1, bytes));
        // Offset plus length would overflow 64 bits here, so the range check must not rely on that
        // sum.
        EXPECT_FALSE(data.Read(1, std::numeric_limits<qint64>::max(), bytes));
        EXPECT_EQ(bytes, "kept");
        EXPECT_TRUE(data.Read(6, 0, bytes));
        EXPECT_TRUE(bytes.isEmpty());
    }
}

TEST_F(CatalogFileTest, EmptyFileOpensWithoutAMapping) {
    CatalogFile data;
    ASSERT_EQ(data.Open(make({})), 0);
    EXPECT_FALSE(data.IsMapped());
    EXPECT_EQ(data.Size(), 0);
    char byte = 0;
    EXPECT_FALSE(data.Read(0, 1, &byte));
    data.Close();
    EXPECT_FALSE(data.IsOpen());
    EXPECT_EQ(data.FileNumber(), 0);
    // On an open file a read of no bytes succeeds; once closed, even that fails.
    EXPECT_FALSE(data.Read(0, 0, &byte));
}

TEST_F(CatalogFileTest, MissingFileGivesFileNotFound) {
    CatalogFile data;
    EXPECT_EQ(data.Open(path("NONE.BIN")), 53);
    EXPECT_FALSE(data.IsOpen());
}

}  // namespace
