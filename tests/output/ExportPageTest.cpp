// A page of an export as it reaches a file: UTF-8 declared, "DVQ:" links as plain text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "client/output/ExportPage.h"

TEST(ExportPageTest, PagesBecomeUtf8WithTheProgramsLinksAsText) {
    const struct {
        const char* name;
        QByteArray page;
        QByteArray file;
    } cases[] = {
        {"the record page's declaration",
         "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=windows-1252\"></HEAD><BODY>Citt\xE0</BODY></HTML>",
         "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=utf-8\"></HEAD><BODY>Citt\xC3\xA0</BODY></HTML>"},
        {"a short declaration", "<head><META CHARSET='iso-8859-1'></head>\x80",
         "<head><META CHARSET='utf-8'></head>\xE2\x82\xAC"},
        {"the key file declares none",
         "<html><body>\xAB"
         "A\xBB<br></body></html>",
         "<html><head><meta charset=\"utf-8\"></head><body>\xC2\xAB"
         "A\xC2\xBB<br></body></html>"},
        {"a head without a declaration", "<html><head><title>T</title></head></html>",
         "<html><head><meta charset=\"utf-8\"><title>T</title></head></html>"},
        {"links of the program, not the others",
         "<meta charset=\"utf-8\"><a href=\"DVQ:LINK=3\">Manzoni</a>, "
         "<A HREF='dvq:BROWSE=AUTHORS' class=x><i>Verga</i></A> "
         "<a href=\"http://example.org/\">sito</a>",
         "<meta charset=\"utf-8\">Manzoni, <i>Verga</i> <a href=\"http://example.org/\">sito</a>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportPage::ForFile(c.page), c.file) << c.name;
}

TEST(ExportPageTest, AnExportedFileGetsTheUsualPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titoli.htm"));
    ASSERT_TRUE(TestFiles::WriteAll(path, "<html></html>"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    const mode_t old = ::umask(022);
    const bool failed = ExportPage::UsualPermissions(path, QStringLiteral("test"));
    ::umask(old);
    ASSERT_FALSE(failed);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}
