/*
 * Tests how the start finds the registry's connection string, asks the reader for credentials and
 * stores them again. ClientStartRegistryConn reads the string from the INI section, parses it and
 * opens the dialog when the string or AskPwd calls for it; what was typed then waits in the
 * globals. ClientStartRegistryKeep writes the waiting string to the file and
 * ClientStartRegistryForget drops it, so a test must call Keep before it looks for a change in the
 * settings. The fixture supplies an INI file and a key file in a temporary directory, and a
 * scripted dialog in place of the window.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "client/startup/frmLogin.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleRegistryConn.h"
#include "client/startup/qlcModuleRunLists.h"
#include "platform/components/Factory.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Registry.h"

namespace {

const QString kSection = QStringLiteral("QREGISTRY");

// What the dialog was opened with.
struct Dialog {
    int shows = 0;
    QString user;
    QString password;
    QString url;
    qint32 focus = -1;
};

// The login window: records how it opened, then types and clicks as the test says.
class ScriptedLoginView final : public frmLoginPort {
public:
    ScriptedLoginView(Dialog& seen, std::function<void(frmLogin&)> reader)
        : seen_(seen), reader_(std::move(reader)) {}
    // The fields are copied before reader_ runs, since it may overwrite them. The click happens
    // inside this call, so the form has its answer when ShowModal returns, as with a real modal
    // window.
    void ShowModal(frmLogin& form) override {
        ++seen_.shows;
        seen_.user = form.Text1[0];
        seen_.password = form.Text1[1];
        seen_.url = form.Text1[2];
        seen_.focus = form.Form_Activate();
        reader_(form);
    }
    void Hide() override {}

private:
    Dialog& seen_;
    std::function<void(frmLogin&)> reader_;
};

class RegistryConnTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The key path is shared by the whole process. It points into the temporary directory so
        // that a test doesn't touch a key file used elsewhere, and TearDown clears it again.
        KxRtxOle::Utility::SetCredentialKeyFile(dir.filePath(QStringLiteral("qrove.key")));
        ini.SetFileName(dir.filePath(QStringLiteral("SORBELA.INI")));
        g.Settings = &ini;
        g.Registry = &registry;
        g.ComponentFactory = &factory;
        // This password holds the separators of the connection string, a comma, <@> and //, so it
        // comes through a round trip only if it is enciphered before the parts are joined.
        Type(QStringLiteral("anna"), QStringLiteral("pa,ss<@>//"),
             QStringLiteral("file:///srv/reg.json"));
        KxRtxOle::Utility::ErrorClear();
    }
    void TearDown() override { KxRtxOle::Utility::SetCredentialKeyFile({}); }

    // The reader types these and presses OK.
    void Type(const QString& user, const QString& password, const QString& url) {
        g.NewLoginView = [this, user, password, url] {
            return std::make_unique<ScriptedLoginView>(seen, [=](frmLogin& f) {
                f.Text1 = {user, password, url};
                f.Command1_Click(frmLogin::kOk);
            });
        };
    }
    void PressCancel() {
        g.NewLoginView = [this] {
            return std::make_unique<ScriptedLoginView>(
                seen, [](frmLogin& f) { f.Command1_Click(frmLogin::kCancel); });
        };
    }

    // Settings calls return true on failure, hence the negated check.
    void Set(const QString& key, const QString& value) {
        ASSERT_FALSE(KxRtxOle::Utility::SaveSetting(kSection, key, value, ini));
    }
    // A missing key reads as an empty string here, so this can't tell an absent setting from an
    // empty one.
    QString Get(const QString& key) const {
        return KxRtxOle::Utility::GetSetting(kSection, key, {}, ini);
    }
    QString Encode(const QString& plain) {
        QString out;
        EXPECT_FALSE(KxRtxOle::Utility::CredentialEncode(plain, out));
        return out;
    }
    QString Decode(const QString& text) {
        QString out;
        EXPECT_FALSE(KxRtxOle::Utility::CredentialDecode(text, out));
        return out;
    }
    // The user name and the password of a string the program wrote.
    std::pair<QString, QString> Credentials(const QString& text) {
        const QString creds = text.left(text.indexOf(QLatin1String("<@>")));
        const QString tail = creds.mid(creds.indexOf(QLatin1String("<*>")));
        const QStringList parts = tail.split(u',');
        EXPECT_EQ(parts.size(), 2);
        EXPECT_TRUE(parts.value(0).startsWith(QLatin1String("<*>")));
        EXPECT_TRUE(parts.value(1).startsWith(QLatin1String("<*>")));
        return {Decode(parts.value(0).mid(3)), Decode(parts.value(1).mid(3))};
    }

    QTemporaryDir dir;
    KxRtxOle::IniStore ini;
    KxRegSvr::Registry registry;
    Components::Factory factory;
    qlcGlobals g;
    Dialog seen;
};

struct ParseCase {
    const char* text;
    bool hasCredentials;
    bool ask;
    const char* user;
    const char* url;
};

TEST_F(RegistryConnTest, ParseForms) {
    const std::vector<ParseCase> cases = {
        {"file:///srv/reg.json", false, false, "", "file:///srv/reg.json"},
        {"reg.json", false, false, "", "reg.json"},
        {"<?><@>reg.json", true, true, "", "reg.json"},
        {"file://<?>ignored<@>/srv/reg.json", true, true, "", "file:///srv/reg.json"},
        {"bob<@>reg.json", true, false, "bob", "reg.json"},
        {"bob,secret<@>file:///srv/reg.json", true, false, "bob", "file:///srv/reg.json"},
        {"file://bob,secret<@>/srv/reg.json", true, false, "bob", "file:///srv/reg.json"},
        {"<@>reg.json", true, false, "", "reg.json"},
    };
    for (const ParseCase& c : cases) {
        const auto r = KxRegSvr::ConnectionStringParse(QLatin1String(c.text));
        EXPECT_EQ(r.HasCredentials, c.hasCredentials) << c.text;
        EXPECT_EQ(r.Ask, c.ask) << c.text;
        EXPECT_EQ(r.UserName, QLatin1String(c.user)) << c.text;
        EXPECT_EQ(r.Url, QLatin1String(c.url)) << c.text;
    }
}

TEST_F(RegistryConnTest, ParseDeciphersTheUserPart) {
    const QString text = QStringLiteral("file://<*>%1,<*>%2<@>/srv/reg.json")
                             .arg(Encode(QStringLiteral("anna")), Encode(QStringLiteral("pw")));
    const auto r = KxRegSvr::ConnectionStringParse(text);
    EXPECT_EQ(r.UserName, QStringLiteral("anna"));
    EXPECT_EQ(r.Password, QStringLiteral("pw"));
    EXPECT_EQ(r.Url, QStringLiteral("file:///srv/reg.json"));
    EXPECT_FALSE(r.UserUnreadable);
    EXPECT_FALSE(r.PasswordUnreadable);

    // Damaged cipher text sets the flag and leaves the name empty, so the raw text is not passed
    // on as a user name.
    const auto broken = KxRegSvr::ConnectionStringParse(QStringLiteral("<*>garbage<@>reg.json"));
    EXPECT_TRUE(broken.UserUnreadable);
    EXPECT_TRUE(broken.UserName.isEmpty());

    // The one parser serves the session library too: a plain password is taken as written.
    const auto plain = KxRegSvr::ConnectionStringParse(QStringLiteral("bob,se cret<@>reg.json"));
    EXPECT_EQ(plain.Password, QStringLiteral("se cret"));
    const auto badPassword =
        KxRegSvr::ConnectionStringParse(QStringLiteral("bob,<*>garbage<@>reg.json"));
    EXPECT_EQ(badPassword.UserName, QStringLiteral("bob"));
    EXPECT_TRUE(badPassword.PasswordUnreadable);
    EXPECT_TRUE(badPassword.Password.isEmpty());
}

TEST_F(RegistryConnTest, ComposeRoundTrip) {
    QString text;
    ASSERT_FALSE(
        qlcModule::RegistryConnectionCompose(QStringLiteral("anna"), QStringLiteral("pa,ss<@>//"),
                                             QStringLiteral("file:///srv/reg.json"), text));
    EXPECT_TRUE(text.startsWith(QStringLiteral("file://<*>")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("<@>/srv/reg.json")));
    EXPECT_FALSE(text.contains(QStringLiteral("anna")));
    EXPECT_FALSE(text.contains(QStringLiteral("pa,ss")));
    EXPECT_EQ(Credentials(text),
              std::make_pair(QStringLiteral("anna"), QStringLiteral("pa,ss<@>//")));
    const auto back = KxRegSvr::ConnectionStringParse(text);
    EXPECT_EQ(back.UserName, QStringLiteral("anna"));
    EXPECT_EQ(back.Password, QStringLiteral("pa,ss<@>//"));
    EXPECT_EQ(back.Url, QStringLiteral("file:///srv/reg.json"));
}

TEST_F(RegistryConnTest, StringWithoutCredentialsIsNeverShownNorRewritten) {
    Set(QStringLiteral("URL"), QStringLiteral("file:///srv/reg.json"));
    // AskPwd calls for the password again, which has no meaning for a string without credentials.
    // It is switched on here to show that it is then passed over.
    Set(QStringLiteral("AskPwd"), QStringLiteral("1"));
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    EXPECT_EQ(seen.shows, 0);
    EXPECT_EQ(Get(QStringLiteral("URL")), QStringLiteral("file:///srv/reg.json"));
}

TEST_F(RegistryConnTest, NoConnectionAtAllGoesOn) {
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    EXPECT_EQ(seen.shows, 0);
}

TEST_F(RegistryConnTest, StoredCredentialsWithoutAskPwdAreLeftAlone) {
    const QString stored = QStringLiteral("file://<*>%1,<*>%2<@>/srv/reg.json")
                               .arg(Encode(QStringLiteral("anna")), Encode(QStringLiteral("pw")));
    Set(QStringLiteral("URL"), stored);
    // The empty entry stands for an absent AskPwd, as Set is skipped for it. A key that is present
    // but empty is an error, which the last test covers.
    for (const char* ask : {"", "0", "False"}) {
        if (*ask)
            Set(QStringLiteral("AskPwd"), QLatin1String(ask));
        EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0) << ask;
        EXPECT_EQ(seen.shows, 0) << ask;
        EXPECT_EQ(Get(QStringLiteral("URL")), stored) << ask;
    }
}

TEST_F(RegistryConnTest, StoredCredentialsWithAskPwdOpenTheDialogOnThePassword) {
    Set(QStringLiteral("URL"),
        QStringLiteral("file://<*>%1,<*>%2<@>/srv/reg.json")
            .arg(Encode(QStringLiteral("anna")), Encode(QStringLiteral("pw"))));
    Set(QStringLiteral("AskPwd"), QStringLiteral("True"));
    Type(QStringLiteral("anna"), QStringLiteral("new pw"),
         QStringLiteral("file:///srv/other.json"));
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    ASSERT_FALSE(qlcModule::ClientStartRegistryKeep(g));
    EXPECT_EQ(seen.shows, 1);
    EXPECT_EQ(seen.user, QStringLiteral("anna"));
    // The stored password is readable, yet the field opens empty: it must be typed again and is
    // not put on display. Name and address are filled in, so the focus goes straight to the
    // password.
    EXPECT_EQ(seen.password, QString());
    EXPECT_EQ(seen.url, QStringLiteral("file:///srv/reg.json"));
    EXPECT_EQ(seen.focus, frmLogin::kPassword);

    const QString written = Get(QStringLiteral("URL"));
    EXPECT_TRUE(written.startsWith(QStringLiteral("file://<*>")));
    EXPECT_TRUE(written.endsWith(QStringLiteral("<@>/srv/other.json")));
    EXPECT_EQ(Credentials(written),
              std::make_pair(QStringLiteral("anna"), QStringLiteral("new pw")));
}

TEST_F(RegistryConnTest, AskMarkerOpensTheDialogOnTheUserName) {
    // The mark opens the dialog without AskPwd. There is no name to show, so the focus starts on
    // the user name.
    Set(QStringLiteral("URL"), QStringLiteral("file://<?><@>/srv/reg.json"));
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    ASSERT_FALSE(qlcModule::ClientStartRegistryKeep(g));
    EXPECT_EQ(seen.shows, 1);
    EXPECT_EQ(seen.user, QString());
    EXPECT_EQ(seen.url, QStringLiteral("file:///srv/reg.json"));
    EXPECT_EQ(seen.focus, frmLogin::kUserName);
    const QString written = Get(QStringLiteral("URL"));
    EXPECT_EQ(Credentials(written),
              std::make_pair(QStringLiteral("anna"), QStringLiteral("pa,ss<@>//")));
    // The secrets never reach the file in the clear.
    QFile file(ini.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("anna"));
    EXPECT_FALSE(bytes.contains("pa,ss"));
    // The next start asks again: the string is enciphered, but without "<?>" only AskPwd would.
    seen = {};
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    EXPECT_EQ(seen.shows, 0);
}

// Without a scheme there is nothing to put in front, so the result starts with the enciphered
// name. The address in it is the typed /srv/reg.json and not the stored reg.json.
TEST_F(RegistryConnTest, UrlWithoutSchemeGivesAStringThatBeginsWithTheCredentials) {
    Set(QStringLiteral("URL"), QStringLiteral("<?><@>reg.json"));
    Type(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("/srv/reg.json"));
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    ASSERT_FALSE(qlcModule::ClientStartRegistryKeep(g));
    const QString written = Get(QStringLiteral("URL"));
    EXPECT_TRUE(written.startsWith(QStringLiteral("<*>")));
    EXPECT_TRUE(written.endsWith(QStringLiteral("<@>/srv/reg.json")));
    EXPECT_EQ(Credentials(written), std::make_pair(QStringLiteral("bob"), QStringLiteral("pw")));
}

// With no URL key the string is taken from File. The key it came from has to be remembered until
// Keep, or the new string would land in URL and leave the old one in File.
TEST_F(RegistryConnTest, StringFromFileGoesBackToFile) {
    Set(QStringLiteral("File"), QStringLiteral("file://<?><@>/srv/reg.json"));
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    ASSERT_FALSE(qlcModule::ClientStartRegistryKeep(g));
    EXPECT_EQ(Get(QStringLiteral("URL")), QString());
    EXPECT_TRUE(Get(QStringLiteral("File")).startsWith(QStringLiteral("file://<*>")));
}

// What the reader typed goes to the logon, and to the INI file only once that logon succeeded: a
// start that ends without a session leaves the stored string as it was.
TEST_F(RegistryConnTest, ATypedStringIsKeptOnlyAfterItsLogon) {
    const QString stored = QStringLiteral("file://<?><@>/srv/reg.json");
    Set(QStringLiteral("URL"), stored);
    Type(QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("file:///srv/typo.json"));
    // Success here means only that the logon can be tried; the string is pending and the file is
    // untouched.
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    EXPECT_TRUE(g.RegistryLoginAsked);
    EXPECT_EQ(Get(QStringLiteral("URL")), stored);
    EXPECT_TRUE(g.RegistryConnPending.endsWith(QStringLiteral("<@>/srv/typo.json")));
    qlcModule::ClientStartRegistryForget(g);
    // With nothing pending, Keep succeeds without writing, so it can also be called after a start
    // in which no dialog opened.
    EXPECT_FALSE(qlcModule::ClientStartRegistryKeep(g));
    EXPECT_EQ(Get(QStringLiteral("URL")), stored);

    Type(QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("file:///srv/reg.json"));
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    EXPECT_EQ(Get(QStringLiteral("URL")), stored);
    EXPECT_FALSE(qlcModule::ClientStartRegistryKeep(g));
    EXPECT_TRUE(Get(QStringLiteral("URL")).endsWith(QStringLiteral("<@>/srv/reg.json")));
    EXPECT_NE(Get(QStringLiteral("URL")), stored);
    // Keep also empties the pending string, so a second call has nothing to write.
    EXPECT_TRUE(g.RegistryConnPending.isEmpty());
}

// A logon that refused what the reader typed asks again with the name and address as typed, in
// any script, not the file's.
TEST_F(RegistryConnTest, ARefusalAsksAgainWithWhatWasTyped) {
    Set(QStringLiteral("URL"),
        QStringLiteral("file://<*>%1,<*>%2<@>/srv/reg.json")
            .arg(Encode(QStringLiteral("lettore")), Encode(QStringLiteral("pw"))));
    Set(QStringLiteral("AskPwd"), QStringLiteral("True"));
    const QString cyrillic = QStringLiteral("Читатель");
    Type(cyrillic, QStringLiteral("wrong"), QStringLiteral("file:///srv/other.json"));
    ASSERT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    EXPECT_EQ(seen.user, QStringLiteral("lettore"));
    // The logon refused it: the dialog comes back.
    ASSERT_EQ(qlcModule::ClientStartRegistryConn(g, QStringLiteral("Password errata")), 0);
    EXPECT_EQ(seen.shows, 2);
    EXPECT_EQ(seen.user, cyrillic);
    EXPECT_EQ(seen.password, QString());
    EXPECT_EQ(seen.url, QStringLiteral("file:///srv/other.json"));
    EXPECT_EQ(seen.focus, frmLogin::kPassword);
    // A new start has nothing typed: the file's again.
    qlcModule::ClientStartRegistryForget(g);
    ASSERT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    EXPECT_EQ(seen.user, QStringLiteral("lettore"));
    EXPECT_EQ(seen.url, QStringLiteral("file:///srv/reg.json"));
}

TEST_F(RegistryConnTest, CancelEndsTheStart) {
    const QString stored = QStringLiteral("file://<?><@>/srv/reg.json");
    Set(QStringLiteral("URL"), stored);
    PressCancel();
    // Cancel counts as an error with its own number, 20000, so -1 stops the start; a 0 would let
    // it go on to a logon without credentials.
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorDescription(),
              QStringLiteral("Mancano i dati di accesso."));
    // The dialog stays the source, while the start adds its name to the trail. That name is
    // ClientStartIniProcs, though the test calls ClientStartRegistryConn.
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("frmLogin.Login"));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorTrail(),
              QStringList{QStringLiteral("qlcModule.ClientStartIniProcs")});
    EXPECT_EQ(Get(QStringLiteral("URL")), stored);

    // Through the whole first half of the start.
    EXPECT_EQ(qlcModule::ClientStartIniProcs(g), -1);
}

TEST_F(RegistryConnTest, UndecipherableStoredUserIsAskedAgain) {
    Set(QStringLiteral("URL"), QStringLiteral("<*>damaged,<*>damaged<@>reg.json"));
    // -1 is one of the spellings of true that AskPwd accepts. The unreadable name doesn't fail the
    // start: the field opens empty, and what is typed replaces the damaged string.
    Set(QStringLiteral("AskPwd"), QStringLiteral("-1"));
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), 0);
    ASSERT_FALSE(qlcModule::ClientStartRegistryKeep(g));
    EXPECT_EQ(seen.shows, 1);
    EXPECT_EQ(seen.user, QString());
    EXPECT_EQ(Credentials(Get(QStringLiteral("URL"))).first, QStringLiteral("anna"));
}

TEST_F(RegistryConnTest, BadAskPwdOrNoWindowFails) {
    Set(QStringLiteral("URL"), QStringLiteral("bob<@>reg.json"));
    // AskPwd reads as FirstRun does: a value that is neither a number nor a truth value, the
    // empty one included, is an error.
    for (const char* bad : {"maybe", "", " "}) {
        // Here the empty value is really stored, unlike the absent key in the earlier test, and
        // the start fails with -1.
        Set(QStringLiteral("AskPwd"), QLatin1String(bad));
        EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), -1) << '"' << bad << '"';
        EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(),
                  QStringLiteral("qlcModule.ClientStartIniProcs"));
    }

    // A valid AskPwd again, so the failure below comes from the missing window factory alone.
    Set(QStringLiteral("AskPwd"), QStringLiteral("1"));
    g.NewLoginView = {};
    EXPECT_EQ(qlcModule::ClientStartRegistryConn(g), -1);
    EXPECT_EQ(Get(QStringLiteral("URL")), QStringLiteral("bob<@>reg.json"));
}

}  // namespace
