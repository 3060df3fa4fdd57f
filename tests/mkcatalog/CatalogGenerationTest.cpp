// A session reads one generation of a catalogue: a rebuild between its first file and a later one
// gives the later open "renewed", never a file of the new catalogue; a generation kept open
// (as the retrieval server keeps one) stays readable after the rebuild removed it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "MarcFixture.h"
#include "client/database/CatalogGeneration.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/RecordTable.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "tools/mkcatalog/CatalogBuilder.h"

namespace {

using namespace MkCatalog;
using MarcFixture::Simple;

// Builds `data` into `folder`; true on failure.
bool buildInto(const QString& folder, const QByteArray& data) {
    BuildOptions options;
    options.OutputFolder = folder;
    CatalogBuilder builder(options);
    const bool failed =
        builder.Begin() || builder.AddData(data, QStringLiteral("test.mrc")) || builder.Finish();
    KxRtxOle::Utility::ErrorClear();
    return failed;
}

const QByteArray kFirst = Simple("A", "Alpha") + Simple("B", "Bravo");
const QByteArray kSecond = Simple("C", "Charlie") + Simple("D", "Delta") + Simple("E", "Echo");

class CatalogGenerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(buildInto(dir.path(), kFirst));
        first = CatalogGeneration::Current(dir.path());
        ASSERT_TRUE(first.startsWith(QStringLiteral(".mkcatalog-")));
    }
    void TearDown() override { KxRtxOle::Utility::ErrorClear(); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // The first key of the titles' index, read through a reader opened now.
    static QByteArray firstTitle(LocalIndexReader& titles) {
        qint32 item = 1;
        QByteArray value;
        qint32 occs = 0;
        return titles.LoadKey(item, value, occs, nullptr) ? QByteArray("(unread)") : value;
    }

    QTemporaryDir dir;
    QString first;
    CatalogPins pins;  // the session's, apart from the program's
    CatalogPins::Use use{pins};
};

TEST_F(CatalogGenerationTest, ARebuildBetweenOpeningAndReadingGivesRenewedNotTheNewRecords) {
    // The session begins: a search opened the titles.
    LocalIndexReader titles;
    ASSERT_FALSE(titles.Open(path("DEMO_I.TIT"), 800));
    EXPECT_EQ(firstTitle(titles), QByteArray("ALPHA"));
    qint32 records = 0;
    ASSERT_FALSE(RecordTable::RecordCount(path("DEMOREC.DBI"), QStringLiteral("test"), records));
    EXPECT_EQ(records, 2);

    // The catalogue is rebuilt; the session then opens the records of its hit.
    ASSERT_FALSE(buildInto(dir.path(), kSecond));
    ASSERT_NE(CatalogGeneration::Current(dir.path()), first);
    RecordTable table;
    EXPECT_TRUE(table.Open(path("DEMOREC")));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrCatalogRenewed);
    KxRtxOle::Utility::ErrorClear();
    EXPECT_TRUE(RecordTable::RecordCount(path("DEMOREC.DBI"), QStringLiteral("test"), records));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrCatalogRenewed);
    KxRtxOle::Utility::ErrorClear();
    LocalIndexReader again;
    EXPECT_TRUE(again.Open(path("DEMO_I.TIT"), 800));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrCatalogRenewed);
    KxRtxOle::Utility::ErrorClear();
    // What it opened before still reads the catalogue it searched.
    EXPECT_EQ(firstTitle(titles), QByteArray("ALPHA"));

    // Searching again: the session reads the new catalogue.
    pins.Clear();
    ASSERT_FALSE(table.Open(path("DEMOREC")));
    ASSERT_FALSE(RecordTable::RecordCount(path("DEMOREC.DBI"), QStringLiteral("test"), records));
    EXPECT_EQ(records, 3);
    ASSERT_FALSE(again.Open(path("DEMO_I.TIT"), 800));
    EXPECT_EQ(firstTitle(again), QByteArray("CHARLIE"));
}

TEST_F(CatalogGenerationTest, AHeldGenerationStaysTheSessionsAfterTheRebuildRemovedIt) {
    ASSERT_TRUE(CatalogGeneration::Hold(dir.path(), first));
    LocalIndexReader titles;
    ASSERT_FALSE(titles.Open(path("DEMO_I.TIT"), 800));
    titles.Close();

    ASSERT_FALSE(buildInto(dir.path(), kSecond));
    EXPECT_FALSE(QDir(dir.filePath(first)).exists());
    // Opened after the rebuild, still the session's catalogue.
    ASSERT_FALSE(titles.Open(path("DEMO_I.TIT"), 800));
    EXPECT_EQ(firstTitle(titles), QByteArray("ALPHA"));
    qint32 records = 0;
    ASSERT_FALSE(RecordTable::RecordCount(path("DEMOREC.DBI"), QStringLiteral("test"), records));
    EXPECT_EQ(records, 2);
    RecordTable table;
    EXPECT_FALSE(table.Open(path("DEMOREC")));

    // Released, it is gone for the session.
    table.Close();
    titles.Close();
    CatalogGeneration::Release(dir.path(), first);
    EXPECT_FALSE(CatalogGeneration::Held(dir.path(), first));
    EXPECT_TRUE(titles.Open(path("DEMO_I.TIT"), 800));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrCatalogRenewed);
}

TEST_F(CatalogGenerationTest, ASessionBegunOnPlainFilesIsRenewedByTheFirstBuildOfLinks) {
    // A copy of plain files (cp -rL), read, then built into.
    QTemporaryDir plain;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(dir.filePath(name), plain.filePath(name)));
    ASSERT_TRUE(CatalogGeneration::Current(plain.path()).isEmpty());
    LocalIndexReader titles;
    ASSERT_FALSE(titles.Open(plain.filePath(QStringLiteral("DEMO_I.TIT")), 800));
    ASSERT_FALSE(buildInto(plain.path(), kSecond));
    RecordTable table;
    EXPECT_TRUE(table.Open(plain.filePath(QStringLiteral("DEMOREC"))));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), kErrCatalogRenewed);
    EXPECT_EQ(firstTitle(titles), QByteArray("ALPHA"));
}

}  // namespace
