/*
 * Checks which page addresses count as lying in a trusted folder, on a real folder tree made for
 * each test. SetUp creates the pages, a link and a trusted list in two spellings, one folder with
 * backslashes and no final separator, the other with slashes and one; the tests then pass
 * addresses to PageTrusted. The verdict goes by the file an address leads to, and not by how its
 * path begins.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "client/startup/IObjectSafe.h"

namespace {

class IObjectSafeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // CFG2 starts with the name of the trusted CFG, so comparing paths as plain prefixes would
        // let its page in.
        for (const char* folder : {"CFG/pages", "TEMP", "CFG2", "elsewhere"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromUtf8(folder))));
        for (const char* file :
             {"CFG/pages/home.htm", "TEMP/#QTF1A2B.HTM", "CFG2/evil.htm", "elsewhere/x.htm"}) {
            QFile f(dir.filePath(QString::fromUtf8(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere/x.htm")),
                                dir.filePath(QStringLiteral("CFG/pages/link.htm"))));
        // A configuration written on Windows names its folders with "\".
        trusted = {
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("CFG"))).replace(u'/', u'\\'),
            dir.filePath(QStringLiteral("TEMP")) + u'/'};
    }

    // fromLocalFile takes the "#" of #QTF1A2B.HTM as part of the path, where parsing a URL string
    // would start a fragment there.
    QUrl File(const char* relative) const {
        return QUrl::fromLocalFile(dir.filePath(QString::fromUtf8(relative)));
    }

    QTemporaryDir dir;
    QStringList trusted;
};

TEST_F(IObjectSafeTest, PagesInTrustedFolders) {
    EXPECT_TRUE(IObjectSafe::PageTrusted(File("CFG/pages/home.htm"), trusted));
    EXPECT_TRUE(IObjectSafe::PageTrusted(File("TEMP/#QTF1A2B.HTM"), trusted));
    QUrl withQuery = File("CFG/pages/home.htm");
    withQuery.setQuery(QStringLiteral("a=1"));
    withQuery.setFragment(QStringLiteral("top"));
    EXPECT_TRUE(IObjectSafe::PageTrusted(withQuery, trusted));
}

TEST_F(IObjectSafeTest, EverythingElseIsUntrusted) {
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG2/evil.htm"), trusted));
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("elsewhere/x.htm"), trusted));
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG/pages/link.htm"), trusted));
    // The text starts inside CFG/pages, but the two ".." lead out to elsewhere/x.htm.
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG/pages/../../elsewhere/x.htm"), trusted));
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG/pages/missing.htm"), trusted));
    EXPECT_FALSE(IObjectSafe::PageTrusted(QUrl(QStringLiteral("https://example.org/")), trusted));
    EXPECT_FALSE(IObjectSafe::PageTrusted(QUrl(QStringLiteral("about:blank")), trusted));
    EXPECT_FALSE(
        IObjectSafe::PageTrusted(QUrl(QStringLiteral("data:text/html,<b>x</b>")), trusted));
    // This page passed above; with no folder, or a null one, nothing may match.
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG/pages/home.htm"), {}));
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG/pages/home.htm"), {QString()}));
}

}  // namespace
