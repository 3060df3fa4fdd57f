/*
 * Checks how a component list, a text file whose lines hold seven fields parted by bars, becomes
 * ComponentInfo records, each matched with the file its last field names. Each test writes its
 * list into a temporary folder, and relative paths are looked up from there. The reader returns
 * true on failure, so ASSERT_FALSE marks a success.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "platform/rtx/UtilityComponents.h"
#include "platform/rtx/UtilityErrors.h"

namespace Utility = KxRtxOle::Utility;

TEST(UtilityComponentsTest, ReadsEachFieldAndFindsTheInstalledFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    ASSERT_TRUE(TestFiles::WriteAll(dir.filePath(QStringLiteral("bin/tool")), "abc"));
    ASSERT_TRUE(TestFiles::WriteAll(dir.filePath(QStringLiteral("list.lst")),
                                    "; comment\n\n"
                                    " Tool | 1.2.3 | 2001-02-03T04:05:06 | 99 | 2 | 1 | bin/tool \n"
                                    "gone|0.9||4|0|0|nowhere/gone\n"));
    QList<KxRtxOle::ComponentInfo> items;
    ASSERT_FALSE(Utility::ReadComponentList(dir.filePath(QStringLiteral("list.lst")), items));
    ASSERT_EQ(items.size(), 2);
    const KxRtxOle::ComponentInfo& tool = items.at(0);
    EXPECT_EQ(tool.Name, QStringLiteral("Tool"));
    EXPECT_EQ(tool.Version, QStringLiteral("1.2.3"));
    EXPECT_EQ(tool.FileDate, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    // The sizes stay apart: 99 is what the line says, while Installed has the 3 bytes of "abc" on
    // disk.
    EXPECT_EQ(tool.FileSize, 99);
    EXPECT_EQ(tool.RegKind, 2);
    EXPECT_TRUE(tool.Highlight);
    ASSERT_NE(tool.Installed, nullptr);
    EXPECT_EQ(tool.Installed->Name, QDir(dir.path()).absoluteFilePath(QStringLiteral("bin/tool")));
    EXPECT_EQ(tool.Installed->FileSize, 3);
    EXPECT_TRUE(tool.Installed->Updated);
    EXPECT_NE(tool.Installed->Attributes, 0);

    const KxRtxOle::ComponentInfo& gone = items.at(1);
    EXPECT_FALSE(gone.FileDate.isValid());
    // An absent file still gives an Installed record: its empty name, not a null pointer, tells
    // that nothing was found.
    ASSERT_NE(gone.Installed, nullptr);
    EXPECT_TRUE(gone.Installed->Name.isEmpty());
    EXPECT_FALSE(gone.Installed->Updated);
}

TEST(UtilityComponentsTest, AMissingFileOrABadLineFails) {
    QTemporaryDir dir;
    QList<KxRtxOle::ComponentInfo> items;
    EXPECT_TRUE(Utility::ReadComponentList(dir.filePath(QStringLiteral("absent.lst")), items));
    ASSERT_TRUE(
        TestFiles::WriteAll(dir.filePath(QStringLiteral("bad.lst")), "ok|1||1|0|0|\nbad|1|2|\n"));
    EXPECT_TRUE(Utility::ReadComponentList(dir.filePath(QStringLiteral("bad.lst")), items));
    // The line before the bad one stays in the list, so a failed call can leave it partly filled.
    EXPECT_EQ(items.size(), 1);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("Utility.ReadComponentList"));
}
