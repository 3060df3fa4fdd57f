/*
 * Tests the buffered writer of catalogue files: when a refused write comes to light, how its
 * reason is kept, and when the written bytes can be seen under the file's name. Its calls return
 * true on failure, so a chain joined with || stops at the first call that fails.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>

#include "client/database/CatalogOutputFile.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// The system's words for a full disk, as the file must keep them.
QString diskFull() {
    // Taken from the system at run time, since the wording depends on platform and language.
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
}

// Where a write to a full disk is refused: the file keeps the system's reason, whichever call
// meets the disk, and every call after it fails with the same reason.
TEST(CatalogOutputFileTest, AFullDiskGivesItsReasonAtTheCallThatMeetsIt) {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    struct Case {
        const char* name;
        std::function<bool(CatalogOutputFile&)> fails;
    };
    // 100 bytes fit in the write buffer, so the device is not reached until a close, seek or
    // flush; a megabyte goes through at once.
    const QByteArray small(100, 'k');
    const QByteArray large(1 << 20, 'b');
    const Case cases[] = {
        {"a small write, at the close",
         [&](CatalogOutputFile& f) { return f.Write(small) || f.Close(); }},
        {"a large write, at once", [&](CatalogOutputFile& f) { return f.Write(large); }},
        {"a small write, at a seek",
         [&](CatalogOutputFile& f) { return f.Write(small) || f.Seek(0); }},
        {"a small write, at a flush",
         [&](CatalogOutputFile& f) { return f.Write(small) || f.Flush(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogOutputFile file(QStringLiteral("/dev/full"));
        ASSERT_FALSE(file.Open());
        EXPECT_TRUE(c.fails(file));
        EXPECT_EQ(file.Reason(), diskFull());
        // The failure sticks: later calls fail too and must not replace the first reason with one
        // of their own.
        EXPECT_TRUE(file.Write(small));
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(file.Reason(), diskFull());
        // Cleared so that the number and text read below can only come from Fail, which records
        // the kept reason as error 75 and itself returns true.
        KxRtxOle::Utility::ErrorClear();
        EXPECT_TRUE(file.Fail(QStringLiteral("CatalogOutputFileTest")));
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 75);
        const QString told = KxRtxOle::Utility::LastErrorDescription();
        EXPECT_TRUE(told.endsWith(QStringLiteral("/dev/full: ") + diskFull())) << qPrintable(told);
    }
}

TEST(CatalogOutputFileTest, WritesReadsBackAndReplacesOnlyAtTheClose) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OUT.BIN"));
    {
        CatalogOutputFile file(path);
        ASSERT_FALSE(file.Open());
        ASSERT_FALSE(file.Write("0123456789"));
        ASSERT_FALSE(file.Seek(2));
        ASSERT_FALSE(file.Write("ab"));
        ASSERT_FALSE(file.Seek(0));
        QByteArray back;
        ASSERT_FALSE(file.Read(6, back));
        EXPECT_EQ(back, "01ab45");
        // Fewer bytes than asked is a failure.
        EXPECT_TRUE(file.Read(10, back));
        ASSERT_FALSE(file.Reason().isEmpty());
    }
    // The writer had no explicit close; leaving its block is what must put the bytes on disk, even
    // after the failed read.
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "01ab456789");
    written.close();

    CatalogOutputFile replacing(path, CatalogOutputFile::Mode::Replacing);
    ASSERT_FALSE(replacing.Open());
    ASSERT_FALSE(replacing.Write("new"));
    // Until the close, the name still leads to the old content, so a run that breaks off does not
    // damage the existing file.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "01ab456789");
    written.close();
    ASSERT_FALSE(replacing.Close());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "new");
}

}  // namespace
