#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/rtx/IniStore.h"
#include "platform/session/ConnectionString.h"

namespace {

struct IniAskCase {
    const char* name;
    const char* registry;  // the lines of [QREGISTRY]
    bool fails;            // AskPwd is no truth value
    bool asks;
    const char* key;      // the connection's key
    const char* address;  // its address, credentials left out
};

void PrintTo(const IniAskCase& c, std::ostream* os) {
    *os << c.name;
}

class IniConnectionTest : public ::testing::TestWithParam<IniAskCase> {};

// What a start reads of an INI file's registry connection: URL before File, and whether it asks
// for the credentials, AskPwd being a truth value as the program reads one; a user name that
// begins with digits is a name.
TEST_P(IniConnectionTest, ReadsAsTheStartDoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("SORBELA.INI"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[QREGISTRY]\r\n") + GetParam().registry);
    }
    const KxRtxOle::IniStore ini(path);
    QString key;
    const QString text = KxRegSvr::IniConnection(ini, &key);
    EXPECT_EQ(key, QLatin1String(GetParam().key));
    EXPECT_EQ(KxRegSvr::ConnectionStringAddress(text), QLatin1String(GetParam().address));
    bool asks = true;
    QString askText;
    EXPECT_EQ(KxRegSvr::IniConnectionAsks(ini, asks, askText), GetParam().fails);
    EXPECT_EQ(asks, GetParam().asks);
}

INSTANTIATE_TEST_SUITE_P(
    Connections, IniConnectionTest,
    ::testing::Values(
        IniAskCase{"digitsUser", "File=1234,<*>x<@>/r.json\r\n", false, false, "File", "/r.json"},
        IniAskCase{"digitsUserAskPwd0", "File=1234<@>/r.json\r\nAskPwd=0\r\n", false, false, "File",
                   "/r.json"},
        IniAskCase{"askPwdMinusOne", "File=abcd<@>/r.json\r\nAskPwd=-1\r\n", false, true, "File",
                   "/r.json"},
        IniAskCase{"askPwdTrueAnyCase", "File=abcd<@>/r.json\r\nAskPwd=tRUE\r\n", false, true,
                   "File", "/r.json"},
        IniAskCase{"askPwdWord", "File=abcd<@>/r.json\r\nAskPwd=yes\r\n", true, false, "File",
                   "/r.json"},
        IniAskCase{"askMark", "File=<?><@>/r.json\r\n", false, true, "File", "/r.json"},
        IniAskCase{"askMarkAfterScheme", "URL=FiLe://<?><@>/r.json\r\n", false, true, "URL",
                   "FiLe:///r.json"},
        IniAskCase{"urlBeforeFile", "URL=file://1234<@>/u.json\r\nFile=<?><@>/f.json\r\n", false,
                   false, "URL", "file:///u.json"},
        IniAskCase{"emptyUrlGivesFile", "URL=\r\nFile=<?><@>/f.json\r\n", false, true, "File",
                   "/f.json"},
        IniAskCase{"noCredentialsNeverAsks", "File=/r.json\r\nAskPwd=yes\r\n", false, false, "File",
                   "/r.json"}),
    [](const ::testing::TestParamInfo<IniAskCase>& info) { return info.param.name; });

// The registry file an address names, as the logon opens it.
TEST(RegistryFileOfTest, SchemeInAnyCaseBackslashesAndRelativeNames) {
    const QString folder = QStringLiteral("/home/r/.config/QRove");
    EXPECT_EQ(KxRegSvr::RegistryFileOf(QStringLiteral("FILE:///srv/reg.json"), folder),
              QStringLiteral("/srv/reg.json"));
    EXPECT_EQ(KxRegSvr::RegistryFileOf(QStringLiteral("file://reg\\site.json"), folder),
              QStringLiteral("/home/r/.config/QRove/reg/site.json"));
    EXPECT_EQ(KxRegSvr::RegistryFileOf(QStringLiteral("reg.json"), folder),
              QStringLiteral("/home/r/.config/QRove/reg.json"));
    EXPECT_EQ(KxRegSvr::RegistryFileOf(QStringLiteral("qrs://catalog:7000"), folder), QString());
}

}  // namespace
