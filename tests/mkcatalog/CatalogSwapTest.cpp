// A catalogue is replaced only by a whole new one: a build that fails, is interrupted or writes
// no record leaves the old catalogue as it was and nothing of itself; and however little memory
// the build is given, the catalogue is the same.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

#include "MarcFixture.h"
#include "platform/rtx/UtilityErrors.h"
#include "tools/mkcatalog/CatalogBuilder.h"

namespace {

using namespace MkCatalog;
using MarcFixture::Simple;

// Every file of a folder with its bytes, hidden ones too.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(folder)");
    }
    return files;
}

// Builds `data` into `folder`; true on failure.
bool build(const QString& folder, const QByteArray& data, qint64 memory = qint64{256} << 20,
           const volatile std::sig_atomic_t* interrupted = nullptr) {
    BuildOptions options;
    options.OutputFolder = folder;
    options.Memory = memory;
    options.Interrupted = interrupted;
    CatalogBuilder builder(options);
    const bool failed =
        builder.Begin() || builder.AddData(data, QStringLiteral("test.mrc")) || builder.Finish();
    KxRtxOle::Utility::ErrorClear();
    return failed;
}

const QByteArray kOld = Simple("A", "Alpha") + Simple("B", "Bravo");

class CatalogSwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(build(dir.path(), kOld));
        old = snapshot(dir.path());
        ASSERT_EQ(old.size(), 22u);
    }
    QTemporaryDir dir;
    std::map<QString, QByteArray> old;
};

TEST_F(CatalogSwapTest, NoRecordWrittenKeepsTheOldCatalogue) {
    EXPECT_TRUE(build(dir.path(), "not a record at all, and long enough to look like one"));
    EXPECT_TRUE(build(dir.path(), QByteArray()));
    EXPECT_EQ(snapshot(dir.path()), old);
}

TEST_F(CatalogSwapTest, AnInterruptedBuildKeepsTheOldCatalogue) {
    const volatile std::sig_atomic_t stop = 1;
    EXPECT_TRUE(build(dir.path(), Simple("C", "Charlie"), 1, &stop));
    EXPECT_EQ(snapshot(dir.path()), old);
}

TEST_F(CatalogSwapTest, ANewCatalogueReplacesTheOldWhole) {
    ASSERT_FALSE(build(dir.path(), Simple("C", "Charlie")));
    const std::map<QString, QByteArray> now = snapshot(dir.path());
    ASSERT_EQ(now.size(), old.size());
    EXPECT_NE(now.at(QStringLiteral("DEMOREC.DBR")), old.at(QStringLiteral("DEMOREC.DBR")));
    EXPECT_NE(now.at(QStringLiteral("DEMO_L.LST")), old.at(QStringLiteral("DEMO_L.LST")));
}

#ifdef QR_MKCATALOG_PATH
TEST_F(CatalogSwapTest, TheCommandFailsWhenEveryRecordIsRefused) {
    const QString input = dir.filePath(QStringLiteral("bad.mrc"));
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("00026nam0 22000251i 4500\x1E\x1D");
    }
    old = snapshot(dir.path());
    QProcess process;
    process.start(QStringLiteral(QR_MKCATALOG_PATH),
                  {QStringLiteral("--quiet"), dir.path(), input});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardOutput().contains("Rejected: bad.mrc record 1"));
    EXPECT_TRUE(process.readAllStandardError().contains("No record was written"));
    EXPECT_EQ(snapshot(dir.path()), old);
}
#endif

// The demo records twice over, so that the record list's keys collide: runs of every
// size give the catalogue that one run gives.
TEST(CatalogMemoryTest, LittleMemoryGivesTheSameCatalogue) {
    QFile file(QStringLiteral(QR_SOURCE_DIR "/demo/records/demo.mrc"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll().repeated(2);
    QTemporaryDir one;
    ASSERT_FALSE(build(one.path(), data));
    const std::map<QString, QByteArray> expected = snapshot(one.path());
    ASSERT_EQ(expected.size(), 22u);
    for (const qint64 memory : {16 * 1024, 1024 * 1024}) {
        QTemporaryDir dir;
        ASSERT_FALSE(build(dir.path(), data, memory));
        EXPECT_EQ(snapshot(dir.path()), expected) << memory;
    }
}

}  // namespace
