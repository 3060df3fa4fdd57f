#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/rtx/ChmFile.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityHelp.h"
#include "rtx/ChmFixture.h"

namespace Utility = KxRtxOle::Utility;

namespace {

const QList<QPair<QByteArray, QByteArray>> kChmObjects = {
    {"/", ""},
    {"/help.htm", "<html><body>Aiuto <img src=\"img/a.png\"></body></html>"},
    {"/img/", ""},
    {"/img/a.png", "PNG"},
    {"/#SYSTEM", "internal"},
    {"/../escape.htm", "outside"},
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(ChmFileTest, ReadsAndExtractsTheFilesOwnObjects) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("help.chm"));
    ASSERT_TRUE(ChmFixture::Write(path, kChmObjects));
    ChmFile chm;
    ASSERT_FALSE(chm.Open(path)) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(chm.Objects(), (QStringList{"/help.htm", "/img/a.png", "/../escape.htm"}));
    QByteArray data;
    ASSERT_FALSE(chm.Read(QStringLiteral("help.htm"), data));
    EXPECT_TRUE(data.startsWith("<html>"));
    EXPECT_TRUE(chm.Read(QStringLiteral("/none.htm"), data));
    EXPECT_TRUE(data.isEmpty());

    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_FALSE(chm.ExtractTo(out));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/img/a.png")), QByteArray("PNG"));
    // A name that climbs out of the folder is never written.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.htm"))));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/#SYSTEM")));
}

TEST(ChmFileTest, ANameThatLooksLikeAResourcePathIsWrittenInsideTheFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("help.chm"));
    ASSERT_TRUE(ChmFixture::Write(path, {{"/::DataSpace/x", "inside"}, {"/:a.htm", "a"}}));
    ChmFile chm;
    ASSERT_FALSE(chm.Open(path)) << Utility::LastErrorText().toStdString();
    // The working folder is where such a name landed.
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    const QString out = dir.filePath(QStringLiteral("out"));
    const bool failed = chm.ExtractTo(out);
    QDir::setCurrent(before);
    ASSERT_FALSE(failed) << Utility::LastErrorText().toStdString();
    EXPECT_TRUE(QDir(work).isEmpty()) << QDir(work).entryList().join(u' ').toStdString();
    EXPECT_EQ(ReadAll(out + QStringLiteral("/::DataSpace/x")), QByteArray("inside"));
    EXPECT_EQ(ReadAll(out + QStringLiteral("/:a.htm")), QByteArray("a"));
}

TEST(ChmFileTest, BrokenOrMissingFilesFail) {
    QTemporaryDir dir;
    ChmFile chm;
    EXPECT_TRUE(chm.Open(dir.filePath(QStringLiteral("none.chm"))));
    EXPECT_EQ(Utility::LastErrorNumber(), 53);
    const QString path = dir.filePath(QStringLiteral("bad.chm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("ITSF") + QByteArray(200, '\x07'));
    file.close();
    EXPECT_TRUE(chm.Open(path));
    EXPECT_FALSE(chm.IsOpen());
}

TEST(ChmFileTest, HelpShowExtractsOnceAndShowsTheEntry) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("help.chm"));
    ASSERT_TRUE(ChmFixture::Write(path, kChmObjects));
    Utility::FolderConfig folders = Utility::CurrentFolderConfig();
    const Utility::FolderConfig kept = folders;
    folders.programTempDir = dir.path();
    Utility::SetFolderConfig(folders);

    EXPECT_TRUE(Utility::HelpShow(path, 0, QStringLiteral("help.htm")));  // no viewer
    QStringList shown;
    Utility::SetHelpViewer([&shown](const QString& page) {
        shown.append(page);
        return false;
    });
    ASSERT_FALSE(Utility::HelpShow(path, 0, QStringLiteral("help.htm")));
    ASSERT_FALSE(Utility::HelpShow(path, 0, QStringLiteral("/img/a.png")));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(QFileInfo(shown[0]).fileName() == u"help.htm");
    EXPECT_TRUE(QFileInfo(shown[0]).absolutePath().contains(QStringLiteral("#QTF")));
    EXPECT_TRUE(ReadAll(shown[0]).contains("Aiuto"));
    // Once per file: the second page comes from the same folder.
    EXPECT_EQ(QFileInfo(shown[1]).absolutePath(),
              QFileInfo(shown[0]).absolutePath() + QStringLiteral("/img"));
    // An entry the file lacks, or one that climbs out, is refused.
    EXPECT_TRUE(Utility::HelpShow(path, 0, QStringLiteral("none.htm")));
    EXPECT_TRUE(Utility::HelpShow(path, 0, QStringLiteral("../escape.htm")));
    EXPECT_EQ(shown.size(), 2);
    Utility::SetHelpViewer({});
    Utility::SetFolderConfig(kept);
}
