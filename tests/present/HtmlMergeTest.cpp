/*
 * Checks KXCliMod::HTMLMerge, which joins several HTML files into one, on real files in a
 * temporary folder that each test gets anew. Sources are passed as one string of paths separated
 * by NUL; the flag after the target name tells whether they are deleted after a success, and the
 * last argument is put after each body. The call returns true on failure, and then the old target
 * and the sources must still be there.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "client/present/KXCliModMerge.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

class HtmlMergeTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        // The file is closed when this local goes out of scope, so its bytes are written before
        // the merge opens the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QByteArray read(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    QTemporaryDir dir_;
};

TEST_F(HtmlMergeTest, FirstHeadBodiesFirstTail) {
    const QString a = write("a.htm", "<!DOCTYPE x><HTML><body>one</body></HTML>\r\nA-end");
    const QString b = write("b.htm", "pre<html><body>two</body></html>B-end");
    const QString c = write("c.htm", "bare \xe8 text</Html>dropped");
    const QString out = dir_.filePath("out.htm");
    // The first file gives the head, up to and including its html tag, and the tail from its
    // closing tag on. The others give only what lies between, so pre and B-end vanish; a file
    // without an opening tag is taken from its start. Tags match in any case and the byte e8
    // passes unchanged.
    ASSERT_FALSE(KXCliMod::HTMLMerge(a + QChar(0) + b + QChar(0) + c, out, true,
                                     QStringLiteral("<br><hr>")));
    EXPECT_EQ(read(out),
              "<!DOCTYPE x><HTML><body>one</body><br><hr>\r\n<body>two</body><br><hr>\r\n"
              "bare \xe8 text<br><hr>\r\n</HTML>\r\nA-end");
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(c));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"out.htm"});
}

TEST_F(HtmlMergeTest, NewNameMayBeASourceAndSourcesMayStay) {
    const QString a = write("a.htm", "<html>A</html>");
    const QString b = write("b.htm", "<html>B</html>");
    // The trailing NUL adds no source, and with an empty separator the bodies meet without a line
    // break.
    ASSERT_FALSE(KXCliMod::HTMLMerge(a + QChar(0) + b + QChar(0), a, false, {}));
    EXPECT_EQ(read(a), "<html>AB</html>");
    EXPECT_TRUE(QFileInfo::exists(b));
}

TEST_F(HtmlMergeTest, EmptyListGivesAnEmptyFile) {
    const QString out = write("out.htm", "old");
    ASSERT_FALSE(KXCliMod::HTMLMerge({}, out, true, {}));
    EXPECT_EQ(read(out), "");
}

TEST_F(HtmlMergeTest, MissingSourceFailsAndLeavesNoWorkFile) {
    const QString a = write("a.htm", "<html>A</html>");
    const QString out = write("out.htm", "old");
    EXPECT_TRUE(KXCliMod::HTMLMerge(a + QChar(0) + dir_.filePath("none.htm"), out, false, {}));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 53);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("Impossibile aprire il file " +
                                                                   dir_.filePath("none.htm")));
    EXPECT_EQ(read(out), "old");
    QStringList files = QDir(dir_.path()).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{"a.htm", "out.htm"}));
}

}  // namespace

TEST_F(HtmlMergeTest, ALinkAtTheTargetIsReplacedAndWhatItLeadsToIsUntouched) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.htm"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QString out = dir_.filePath("out.htm");
    ASSERT_TRUE(QFile::link(victim, out));
    const QString a = write("a.htm", "<html>A</html>");
    ASSERT_FALSE(KXCliMod::HTMLMerge(a + QChar(0), out, true, {}));
    EXPECT_EQ(read(victim), "keep me");
    EXPECT_FALSE(QFileInfo(out).isSymLink());
    EXPECT_EQ(read(out), "<html>A</html>");
}

TEST_F(HtmlMergeTest, AFailureKeepsTheOldTargetAndTheSources) {
    const QString a = write("a.htm", "<html>A</html>");
    // A folder of that name: the merged page can never take it.
    const QString out = dir_.filePath("out.htm");
    // The inner folder keeps out.htm from being empty, so a rename cannot replace it.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("out.htm/inner")));
    EXPECT_TRUE(KXCliMod::HTMLMerge(a + QChar(0), out, true, {}));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/inner")).isDir());
    EXPECT_EQ(read(a), "<html>A</html>");
    // QDir::Hidden is there so that a work file with a leading dot would be found as well.
    QStringList files = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList{"a.htm"});
}
