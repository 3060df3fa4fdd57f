/*
 * Checks that a record table streamed through RecordTableWriter has the same bytes as one that
 * WriteRecords writes whole, in four layouts. Both ways take their input from records(), and the
 * streamed table is also read back through RecordTable. The writer goes through Open, one Append
 * for each record and Finish, which brings the files to their final names; a true result means
 * failure. The other tests destroy a writer before Finish and call it before Open.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include "client/database/CatalogWriter.h"
#include "client/database/RecordTable.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

std::vector<FieldArray> records() {
    std::vector<FieldArray> out;
    // Field 108 grows by 7 bytes a record, from 7 to 350, and its letter changes with n, so a
    // wrong length or position shows in the byte comparison.
    for (int n = 1; n <= 50; ++n)
        out.push_back(CatalogWriter::Fields(
            {{1, "ID" + QByteArray::number(n)}, {108, QByteArray(n * 7, 'a' + n % 26)}}));
    return out;
}

class RecordTableWriterTest : public ::testing::TestWithParam<RecordLayout> {};

TEST_P(RecordTableWriterTest, WritesWhatWriteRecordsWrites) {
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("WHOLEREC"));
    const QString stream = dir.filePath(QStringLiteral("STREAMREC"));
    ASSERT_FALSE(CatalogWriter::WriteRecords(whole, records(), GetParam()));
    CatalogWriter::RecordTableWriter writer;
    ASSERT_FALSE(writer.Open(stream, GetParam()));
    for (const FieldArray& f : records())
        ASSERT_FALSE(writer.Append(f, static_cast<qint32>(f.size() - 1)));
    EXPECT_EQ(writer.Count(), 50);
    // Nothing under the final names before Finish.
    EXPECT_FALSE(QFile::exists(stream + QStringLiteral(".DBR")));
    ASSERT_FALSE(writer.Finish());
    EXPECT_EQ(TestFiles::ReadAll(stream + QStringLiteral(".DBI")),
              TestFiles::ReadAll(whole + QStringLiteral(".DBI")));
    EXPECT_EQ(TestFiles::ReadAll(stream + QStringLiteral(".DBR")),
              TestFiles::ReadAll(whole + QStringLiteral(".DBR")));

    // Reading the last record back shows that the streamed files also work together as a table,
    // beyond being equal to the others.
    RecordTable table;
    ASSERT_FALSE(table.Open(stream));
    RecordImage image;
    ASSERT_FALSE(table.Read(50, GetParam(), 0, 0, image));
    EXPECT_EQ(image.Fields[1].Value, "ID50");
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecordTableWriterTest,
                         ::testing::Values(RecordLayout{798, false, false, 0},
                                           RecordLayout{800, false, false, 0},
                                           RecordLayout{800, true, false, 0},
                                           RecordLayout{800, true, true, 0}));

TEST(RecordTableWriterTest, AnAbandonedTableLeavesNoFiles) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("GONEREC"));
    {
        // The block ends the writer's life without Finish, before the final names are looked for.
        CatalogWriter::RecordTableWriter writer;
        ASSERT_FALSE(writer.Open(name, RecordLayout{}));
        ASSERT_FALSE(writer.Append(records()[0], 2));
    }
    EXPECT_FALSE(QFile::exists(name + QStringLiteral(".DBR")));
    EXPECT_FALSE(QFile::exists(name + QStringLiteral(".DBI")));
}

TEST(RecordTableWriterTest, AppendBeforeOpenFails) {
    CatalogWriter::RecordTableWriter writer;
    EXPECT_TRUE(writer.Append(records()[0], 2));
    EXPECT_TRUE(writer.Finish());
    KxRtxOle::Utility::ErrorClear();
}

}  // namespace
