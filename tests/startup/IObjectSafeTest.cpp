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
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG/pages/../../elsewhere/x.htm"), trusted));
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG/pages/missing.htm"), trusted));
    EXPECT_FALSE(IObjectSafe::PageTrusted(QUrl(QStringLiteral("https://example.org/")), trusted));
    EXPECT_FALSE(IObjectSafe::PageTrusted(QUrl(QStringLiteral("about:blank")), trusted));
    EXPECT_FALSE(
        IObjectSafe::PageTrusted(QUrl(QStringLiteral("data:text/html,<b>x</b>")), trusted));
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG/pages/home.htm"), {}));
    EXPECT_FALSE(IObjectSafe::PageTrusted(File("CFG/pages/home.htm"), {QString()}));
}

TEST_F(IObjectSafeTest, SafetyOptionsFollowTheTrustRule) {
    qint32 supported = 0;
    qint32 enabled = 1;
    IObjectSafe::SafetyOptionsGet(File("CFG/pages/home.htm"), trusted, supported, enabled);
    EXPECT_EQ(supported, 3);
    EXPECT_EQ(enabled, 3);
    IObjectSafe::SafetyOptionsGet(QUrl(QStringLiteral("http://peer/page.htm")), trusted, supported,
                                  enabled);
    EXPECT_EQ(supported, 3);
    EXPECT_EQ(enabled, 0);
}

TEST(IObjectSafeGuidTest, TextFormOfTheFourInterfaces) {
    EXPECT_EQ(IObjectSafe::GuidText(&IObjectSafe::IID_IDispatch),
              QStringLiteral("{00020400-0000-0000-C000-000000000046}"));
    EXPECT_EQ(IObjectSafe::GuidText(&IObjectSafe::IID_IPersistStorage),
              QStringLiteral("{0000010A-0000-0000-C000-000000000046}"));
    EXPECT_EQ(IObjectSafe::GuidText(&IObjectSafe::IID_IPersistStream),
              QStringLiteral("{00000109-0000-0000-C000-000000000046}"));
    EXPECT_EQ(IObjectSafe::GuidText(&IObjectSafe::IID_IPersistPropertyBag),
              QStringLiteral("{37D84F60-42CB-11CE-8135-00AA004BB851}"));
    EXPECT_EQ(IObjectSafe::GuidText(nullptr), QString());
}

struct SafetyCase {
    const char* name;
    const IObjectSafe::InterfaceId* iid;
    qint32 enabledIn;
    qint32 enabledTrusted;
};

TEST_F(IObjectSafeTest, SafetyOptionsPerInterfaceOnTrustedAndOtherPages) {
    static constexpr IObjectSafe::InterfaceId other{
        0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    const SafetyCase cases[] = {
        {"IDispatch", &IObjectSafe::IID_IDispatch, 0, 1},
        {"IDispatch keeps only scripting", &IObjectSafe::IID_IDispatch, 2, 1},
        {"IPersistPropertyBag", &IObjectSafe::IID_IPersistPropertyBag, 0, 2},
        {"IPersistStorage", &IObjectSafe::IID_IPersistStorage, 1, 3},
        {"IPersistStream", &IObjectSafe::IID_IPersistStream, 0, 2},
        {"another interface", &other, 5, 5},
        {"no interface", nullptr, 7, 7},
    };
    for (const SafetyCase& c : cases) {
        qint32 supported = 0;
        qint32 enabled = c.enabledIn;
        IObjectSafe::SafetyOptionsGet(c.iid, File("CFG/pages/home.htm"), trusted, supported,
                                      enabled);
        EXPECT_EQ(supported, 3) << c.name;
        EXPECT_EQ(enabled, c.enabledTrusted) << c.name;

        supported = 0;
        enabled = c.enabledIn;
        IObjectSafe::SafetyOptionsGet(c.iid, QUrl(QStringLiteral("http://peer/page.htm")), trusted,
                                      supported, enabled);
        EXPECT_EQ(supported, 3) << c.name;
        EXPECT_EQ(enabled, 0) << c.name;
        IObjectSafe::SafetyOptionsSet(c.iid, 3, 3);
    }
}

}  // namespace
