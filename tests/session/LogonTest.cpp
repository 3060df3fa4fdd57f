/*
 * Checks how a session is opened, refused and closed, both by LogonFile with a registry file and
 * credentials and by LogonSession with an ini file, a section and a string of switches. The logon
 * calls return true on failure, so EXPECT_FALSE around them means success, and the reason for a
 * failure is read back from the error state in Utility. The fixture writes a minimal registry into
 * a temporary folder, and the tests log on to it with a Registry of their own, except for two that
 * use the demo registry of the source tree. The error state and the credential key file lie
 * outside the Registry, so they are cleared or put back where a test depends on them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>
#include <string>

#include "SessionFixture.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/LoginFormPort.h"
#include "platform/session/Registry.h"
#include "platform/session/RemoteTransport.h"

using KxRegSvr::Registry;
namespace Utility = KxRtxOle::Utility;

namespace {

// gtest builds a new fixture object for each test, so the folder and the registry file in it do
// not carry over from one test to the next.
class LogonTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps gtest from running the test body, so the tests can rely on the
    // folder.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The error state outlives a Registry: without this, a number left by an earlier test in
        // the same process could be read as the result of this one.
        Utility::ErrorClear();
        file_ = SessionFixture::write(dir_, SessionFixture::minimal());
    }

    // Puts the connection text under File in section QREGISTRY, where LogonSession finds it. The
    // text is a bare path, or a path with something for the credentials before "<@>". The ini name
    // is fixed, so a second call in one test would change the same file.
    QString writeIni(const QString& connection) {
        const QString ini = dir_.filePath(QStringLiteral("SORBELA.INI"));
        KxRtxOle::IniStore store(ini);
        EXPECT_FALSE(
            store.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("File"), connection));
        return ini;
    }

    // Deletes the folder when the fixture is destroyed, so a path taken from it must not be kept
    // in any setting that lasts longer than the test.
    QTemporaryDir dir_;
    QString file_;
};

// A login form that gives its answers in turn ("" once they are used up: cancelled) and notes
// what it was told between them.
class ScriptedLoginForm final : public KxRegSvr::LoginFormPort {
public:
    // An answer has the form "user,password", both entries in one text.
    explicit ScriptedLoginForm(QStringList answers) : answers_(std::move(answers)) {}

    // Forgets the last refusal, so the next showing records an empty text. A refusal must
    // therefore be given after Prepare to be seen by ShowModal.
    bool Prepare(qint32, const QString&) override {
        refusal_.clear();
        return false;
    }
    void SetDatabases(const QStringList&, qint32) override {}
    // Records before it answers, so the showing that ends in a cancel is counted too: one refused
    // answer followed by the cancel leaves two texts in told.
    QString ShowModal() override {
        told.append(refusal_);
        return answers_.isEmpty() ? QString() : answers_.takeFirst();
    }
    void ClearEntries() override {}
    void Close() override {}
    // The text stays until Prepare or another refusal replaces it; ShowModal does not clear it.
    void ShowRefusal(const QString& text) override { refusal_ = text; }

    // Per showing, what the form said above its entries ("" for nothing).
    QStringList told;

private:
    QStringList answers_;
    QString refusal_;
};

// "<*>user,<*>password", each enciphered with the key file set.
QString Enciphered(const QString& user, const QString& password) {
    QString userText;
    QString passwordText;
    // User and password are encoded apart from each other, so a switch can later replace one of
    // them while the other still has to be deciphered. The key file must be set before this call.
    EXPECT_FALSE(Utility::CredentialEncode(user, userText));
    EXPECT_FALSE(Utility::CredentialEncode(password, passwordText));
    // The form of arg with two texts fills both places in one pass, so a "%2" that happened to be
    // in the first text would not be replaced.
    return QStringLiteral("<*>%1,<*>%2").arg(userText, passwordText);
}

// QR_SOURCE_DIR has to be a plain string literal given by the build, because it is joined to the
// rest of the path at compile time.
QString demoRegistry() {
    return QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json");
}

}  // namespace

TEST_F(LogonTest, RightPasswordOpensTheSession) {
    Registry registry;
    ASSERT_FALSE(registry.LogonFile(file_, QStringLiteral("reader"), QStringLiteral("secret")));
    EXPECT_TRUE(registry.LoggedOn());
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DB"));
    ASSERT_NE(registry.CurrentDatabase(), nullptr);
    // The folder is expected as a full path below the folder of the registry file, with its
    // closing slash.
    EXPECT_EQ(registry.CurrentDatabase()->Folder,
              QDir(dir_.path()).filePath(QStringLiteral("catalog/")));
    EXPECT_EQ(registry.User().UserName, QStringLiteral("reader"));
    EXPECT_EQ(registry.User().LanguageCode, QStringLiteral("IT"));
    EXPECT_EQ(registry.Config().ConfigName, QStringLiteral("READER"));
    EXPECT_EQ(registry.Config().WindowFlags, 16);
    // Here true means that the password matches, the opposite sense of the logon calls.
    EXPECT_TRUE(registry.User().CheckPassword(QStringLiteral("secret")));
    // With a session open LogonFinish returns false; after a refused logon the next test expects
    // true.
    EXPECT_FALSE(registry.LogonFinish());
}

// A wrong password and an unknown user must give the same number and the same words, so that the
// answer does not tell which user names exist. The password typed must not turn up in the full
// error text either.
TEST_F(LogonTest, WrongPasswordAndUnknownUserFailAlikeWithoutThePassword) {
    Registry registry;
    EXPECT_TRUE(registry.LogonFile(file_, QStringLiteral("reader"), QStringLiteral("wrong-pw")));
    EXPECT_EQ(Utility::LastErrorNumber(), 20023);
    const QString wrongPassword = Utility::LastErrorDescription();
    EXPECT_EQ(wrongPassword, QStringLiteral("Credenziali errate."));
    EXPECT_FALSE(Utility::LastErrorText().contains(QStringLiteral("wrong-pw")));
    EXPECT_FALSE(registry.LoggedOn());
    EXPECT_TRUE(registry.LogonFinish());

    // Both failures have the same number, so without clearing, the checks below could pass on what
    // the first one left.
    Utility::ErrorClear();
    EXPECT_TRUE(registry.LogonFile(file_, QStringLiteral("nobody"), QStringLiteral("secret")));
    EXPECT_EQ(Utility::LastErrorNumber(), 20023);
    EXPECT_EQ(Utility::LastErrorDescription(), wrongPassword);
}

// The work set with SetWhilePasswordCheck runs once per logon, for an unknown user as well. In the
// last row it throws, and the logon must still succeed with error number 0: the exception neither
// leaves LogonFile nor changes its answer.
TEST_F(LogonTest, WorkWhilePasswordCheckRunsOnceAndLeavesTheAnswer) {
    struct Case {
        const char* user;
        const char* password;
        bool fails;
        bool workThrows;
    };
    const Case cases[] = {
        {"reader", "secret", false, false},
        {"reader", "wrong-pw", true, false},
        {"nobody", "secret", true, false},
        {"reader", "secret", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        Utility::ErrorClear();
        // A failed logon keeps an earlier session, so a Registry shared between the rows would
        // still be logged on in the second row.
        Registry registry;
        int calls = 0;
        // The counter is a plain int read as soon as LogonFile has returned, so the work must be
        // over by then.
        registry.SetWhilePasswordCheck([&calls, &c] {
            ++calls;
            if (c.workThrows)
                throw std::runtime_error("work failed");
        });
        EXPECT_EQ(
            registry.LogonFile(file_, QString::fromLatin1(c.user), QString::fromLatin1(c.password)),
            c.fails);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(registry.LoggedOn(), !c.fails);
        EXPECT_EQ(Utility::LastErrorNumber(), c.fails ? 20023 : 0);
    }
}

// Comparing the pointer, and not just the database name, shows that the same Database object is
// still in place and that callers may go on using it after a refused logon.
TEST_F(LogonTest, FailedLogonKeepsThePreviousSession) {
    Registry registry;
    ASSERT_FALSE(registry.LogonFile(file_, QStringLiteral("reader"), QStringLiteral("secret")));
    KxRegSvr::Database* before = registry.CurrentDatabase();
    EXPECT_TRUE(registry.LogonFile(file_, QStringLiteral("reader"), QStringLiteral("nope")));
    EXPECT_TRUE(registry.LoggedOn());
    EXPECT_EQ(registry.CurrentDatabase(), before);
    EXPECT_EQ(registry.User().UserName, QStringLiteral("reader"));
}

// The second user logs on with no Logoff between, so this also covers one session taking the place
// of another.
TEST_F(LogonTest, DemoRegistryLogsOnBothUsers) {
    Registry registry;
    ASSERT_FALSE(
        registry.LogonFile(demoRegistry(), QStringLiteral("lettore"), QStringLiteral("lettore")))
        << qPrintable(Utility::LastErrorText());
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DEMO"));
    const KxRegSvr::Database& db = *registry.CurrentDatabase();
    EXPECT_EQ(db.FilePrefix, QStringLiteral("DEMO"));
    EXPECT_TRUE(db.Folder.endsWith(QStringLiteral("/demo/catalog/")));
    for (const char* index :
         {"TITLES", "AUTHORS", "SUBJECTS", "ISBN", "YEARS", "IDENTIFIERS", "SERIES", "RECORDS"})
        EXPECT_TRUE(db.Indexes.Exists(QLatin1String(index))) << index;
    ASSERT_TRUE(db.Tables.Exists(QStringLiteral("RECORDS")));
    // The result of Item is dereferenced twice, so the ASSERT before it has to stop the test when
    // the table is not there.
    const auto& table = **db.Tables.Item(QStringLiteral("RECORDS"));
    ASSERT_GT(table.Formats.Count(), 0);
    // Positions count from 1, so the first format is Item(1), and the count is checked beforehand.
    EXPECT_TRUE((*table.Formats.Item(1))->Default);
    EXPECT_EQ(registry.Config().ConfigName, QStringLiteral("LETTORE"));
    EXPECT_TRUE(registry.Config().CheckExitPassword(QStringLiteral("esci")));
    // The exit password is compared letter by letter, case included.
    EXPECT_FALSE(registry.Config().CheckExitPassword(QStringLiteral("ESCI")));
    EXPECT_TRUE(registry.Config().CheckAdminPassword(QStringLiteral("amministra")));

    ASSERT_FALSE(registry.LogonFile(demoRegistry(), QStringLiteral("admin"),
                                    QStringLiteral("amministratore")))
        << qPrintable(Utility::LastErrorText());
    EXPECT_EQ(registry.Config().ConfigName, QStringLiteral("AMMINISTRATORE"));
    EXPECT_TRUE(registry.Config().ExitWithoutPassword);
    EXPECT_TRUE(registry.Config().CheckExportPassword(QStringLiteral("esporta")));
    // The export password ignores case, unlike the exit password, but a longer text that merely
    // begins with it is refused.
    EXPECT_TRUE(registry.Config().CheckExportPassword(QStringLiteral("EsPoRtA")));
    EXPECT_FALSE(registry.Config().CheckExportPassword(QStringLiteral("esportare")));
}

TEST_F(LogonTest, DemoMessageTableHoldsEveryMessageKey) {
    Registry registry;
    ASSERT_FALSE(
        registry.LogonFile(demoRegistry(), QStringLiteral("lettore"), QStringLiteral("lettore")));
    QFile list(QStringLiteral(QR_SOURCE_DIR "/tests/session/data/message-keys.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    int keys = 0;
    while (!list.atEnd()) {
        const QString key = QString::fromUtf8(list.readLine()).trimmed();
        if (key.isEmpty())
            continue;
        ++keys;
        // A line holds either a bare key or a name and a key. For "a=b" indexOf gives 1 and mid(2)
        // leaves "b"; with no "=" it gives -1 and mid(0) keeps the whole line.
        const QString proper = key.mid(key.indexOf(QLatin1Char('=')) + 1);
        for (const char* language : {"IT", "EN"})
            EXPECT_FALSE(registry.Config().Messages.Text(proper, QLatin1String(language)).isEmpty())
                << qPrintable(key) << " " << language;
    }
    // Guards the loop above, which would also pass on a shortened or empty list. Adding a key to
    // the list file means raising this number.
    EXPECT_EQ(keys, 73);
    for (qint32 number :
         {20000, 20001, 20008, 20016, 20018, 20023, 20024, 20025, 20026, 20030, 20033}) {
        for (const char* language : {"IT", "EN"}) {
            // MessageText takes no language, so the language is switched on the user before each
            // question.
            EXPECT_FALSE(registry.User().SetLanguage(QLatin1String(language)));
            // "Errore 20000" would be just the number and no message, so a different text is
            // required for each number in both languages.
            EXPECT_NE(registry.MessageText(number), QStringLiteral("Errore %1").arg(number))
                << number << " " << language;
        }
    }
}

// Takes one registry through a good logon and three refused ones. A wrong password gives 20023,
// while a database or profile name in the switches that cannot be used gives 20016. The error is
// not cleared in between, so the step from 20023 to 20016 also shows that a new failure replaces
// the old number.
TEST_F(LogonTest, LogonSessionReadsIniAndSwitches) {
    Registry registry;
    const QString ini = writeIni(file_);
    ASSERT_FALSE(registry.LogonSession(ini, QStringLiteral("QROVE"), 0xBA00000, 0x48000057,
                                       QStringLiteral("QCLIENT"),
                                       QStringLiteral("/LOG=reader /PWD=secret /APP=Sorbela Rove")))
        << qPrintable(Utility::LastErrorText());
    EXPECT_EQ(registry.Logon().User, QStringLiteral("reader"));
    EXPECT_EQ(registry.Logon().IniFile, ini);
    EXPECT_EQ(registry.Logon().IniSection, QStringLiteral("QROVE"));
    EXPECT_EQ(registry.ConnectionName(), file_);

    EXPECT_TRUE(registry.LogonSession(ini, QStringLiteral("QROVE"), 0, 0, QStringLiteral("QCLIENT"),
                                      QStringLiteral("/LOG=reader /PWD=bad /APP=Sorbela Rove")));
    EXPECT_EQ(Utility::LastErrorNumber(), 20023);

    EXPECT_TRUE(registry.LogonSession(ini, QStringLiteral("QROVE"), 0, 0, QStringLiteral("QCLIENT"),
                                      QStringLiteral("/LOG=reader /PWD=secret /DB=MISSING")));
    EXPECT_EQ(Utility::LastErrorNumber(), 20016);

    EXPECT_TRUE(registry.LogonSession(ini, QStringLiteral("QROVE"), 0, 0, QStringLiteral("QCLIENT"),
                                      QStringLiteral("/LOG=reader /PWD=secret /CFG=ADMIN")));
    EXPECT_EQ(Utility::LastErrorNumber(), 20016);
}

TEST_F(LogonTest, LogonSessionReadsEncipheredCredentials) {
    // The key file must be set before the credentials are enciphered and stay the same until
    // LogonSession has read them.
    Utility::SetCredentialKeyFile(dir_.filePath(QStringLiteral("qrove.key")));
    const QString ini =
        writeIni(QStringLiteral("file://%1<@>%2")
                     .arg(Enciphered(QStringLiteral("reader"), QStringLiteral("secret")), file_));
    Registry registry;
    EXPECT_FALSE(registry.LogonSession(ini, QStringLiteral("QROVE"), 0, 0,
                                       QStringLiteral("QCLIENT"),
                                       QStringLiteral("/APP=Sorbela Rove")))
        << qPrintable(Utility::LastErrorText());
    EXPECT_EQ(registry.User().UserName, QStringLiteral("reader"));
    EXPECT_EQ(registry.ConnectionName(), QStringLiteral("file://") + file_);
    // The setting would otherwise go on naming a file in the folder that is deleted with this
    // fixture.
    Utility::SetCredentialKeyFile({});
}

// Credentials enciphered with a key the account does not have (the site's, another machine's):
// the switches that stand for them log on all the same; a part no switch gives still fails,
// naming the key.
TEST_F(LogonTest, SwitchesStandForCredentialsOfAnotherKey) {
    Utility::SetCredentialKeyFile(dir_.filePath(QStringLiteral("site.key")));
    const QString ini = writeIni(Enciphered(QStringLiteral("reader"), QStringLiteral("secret")) +
                                 QStringLiteral("<@>") + file_);
    // Changing the key file after the ini is written leaves it with credentials that the key now
    // in use cannot decipher.
    Utility::SetCredentialKeyFile(dir_.filePath(QStringLiteral("own.key")));
    QString own;
    // Encoding something with the second key file makes sure that a usable key is there, so the
    // logon meets a wrong key and not a missing one.
    ASSERT_FALSE(Utility::CredentialEncode(QStringLiteral("made"), own));  // the reader's own key
    struct Case {
        const char* switches;
        bool fails;
    };
    for (const Case& c : {Case{"/LOG=reader /PWD=secret", false}, Case{"/PWD=secret", true},
                          Case{"/LOG=reader", true}, Case{"", true}}) {
        Utility::ErrorClear();
        Registry registry;
        const bool failed =
            registry.LogonSession(ini, QStringLiteral("QROVE"), 0, 0, QStringLiteral("QCLIENT"),
                                  QString::fromLatin1(c.switches));
        EXPECT_EQ(failed, c.fails) << c.switches << ": " << qPrintable(Utility::LastErrorText());
        // EXPECT_TRUE expands to an if that already has its own else, so the else below belongs to
        // this line even without braces.
        if (c.fails)
            EXPECT_TRUE(Utility::LastErrorDescription().contains(QLatin1String("chiave")))
                << c.switches << ": " << qPrintable(Utility::LastErrorDescription());
        else {
            EXPECT_EQ(registry.User().UserName, QStringLiteral("reader"));
            // What did not decipher was not used: no error is left pending.
            EXPECT_EQ(Utility::LastErrorNumber(), 0) << qPrintable(Utility::LastErrorText());
        }
    }
    Utility::SetCredentialKeyFile({});
}

// "<?>" takes the place of the credentials. No switch gives them and no form is set to ask for
// them, so the logon has to end with an error of its own.
TEST_F(LogonTest, MissingCredentialsWithoutLoginWindowFail) {
    Registry registry;
    const QString ini = writeIni(QStringLiteral("<?><@>") + file_);
    EXPECT_TRUE(
        registry.LogonSession(ini, QStringLiteral("QROVE"), 0, 0, QStringLiteral("QCLIENT"), {}));
    EXPECT_EQ(Utility::LastErrorDescription(), QStringLiteral("Mancano i dati di accesso."));
}

// A wrong entry in the login form is the reader's mistake, not the end of the program: the form
// says why and asks again until the entry is right, or the reader cancels.
TEST_F(LogonTest, WrongEntryInTheLoginFormAsksAgain) {
    const QString ini = writeIni(QStringLiteral("<?><@>") + file_);
    {
        Registry registry;
        ScriptedLoginForm form({QStringLiteral("reader,wrong"), QStringLiteral("nobody,secret"),
                                QStringLiteral("reader,secret")});
        registry.SetLoginFormPort(&form);
        ASSERT_FALSE(registry.LogonSession(ini, QStringLiteral("QROVE"), 0, 0,
                                           QStringLiteral("QCLIENT"), {}))
            << qPrintable(Utility::LastErrorText());
        EXPECT_EQ(registry.User().UserName, QStringLiteral("reader"));
        // Three answers make three showings: the first says nothing, and the other two say why the
        // answer before them was refused.
        ASSERT_EQ(form.told.size(), 3);
        EXPECT_TRUE(form.told[0].isEmpty());
        EXPECT_FALSE(form.told[1].isEmpty());
        // One answer for both mistakes, and never the password typed.
        EXPECT_EQ(form.told[2], form.told[1]);
        EXPECT_FALSE(form.told[1].contains(QStringLiteral("wrong")));
        // The form is declared after the registry and so destroyed before it; the pointer is taken
        // back while the form still exists.
        registry.SetLoginFormPort(nullptr);
    }
    {
        Registry registry;
        ScriptedLoginForm form({QStringLiteral("reader,wrong")});
        registry.SetLoginFormPort(&form);
        EXPECT_TRUE(registry.LogonSession(ini, QStringLiteral("QROVE"), 0, 0,
                                          QStringLiteral("QCLIENT"), {}));
        // One showing for the wrong answer and one for the cancel. The error that remains is that
        // of missing credentials, not that of the wrong password.
        EXPECT_EQ(form.told.size(), 2);
        EXPECT_EQ(Utility::LastErrorDescription(), QStringLiteral("Mancano i dati di accesso."));
        EXPECT_FALSE(registry.LoggedOn());
        registry.SetLoginFormPort(nullptr);
    }
}

// User and password are both given, so the address alone is the cause of the refusal, and the
// message must quote it.
TEST_F(LogonTest, RemoteRegistryUrlIsRefusedClearly) {
    Registry registry;
    const QString ini = writeIni(QStringLiteral("kxr://host/registry"));
    EXPECT_TRUE(registry.LogonSession(ini, QStringLiteral("QROVE"), 0, 0, QStringLiteral("QCLIENT"),
                                      QStringLiteral("/LOG=reader /PWD=secret")));
    EXPECT_TRUE(Utility::LastErrorDescription().contains(QStringLiteral("kxr://host/registry")));
}

TEST_F(LogonTest, DisconnectEndsTheRequestNotTheSession) {
    Registry registry;
    ASSERT_FALSE(registry.LogonFile(file_, QStringLiteral("reader"), QStringLiteral("secret")));
    // Plays the server: it puts the command number in place of the packet and returns false for
    // success, so the reply shows which command arrived.
    auto transport =
        std::make_unique<KxRegSvr::CallbackTransport>([](qint32 command, QByteArray& packet) {
            packet = QByteArray::number(command);
            return false;
        });
    // The registry takes ownership below; this pointer is for looking at the transport afterwards,
    // so Disconnect must close it without destroying it.
    auto* raw = transport.get();
    registry.SetTransport(std::move(transport));
    QByteArray packet("request");
    EXPECT_TRUE(registry.SendRequest(10003, packet));  // not connected yet
    ASSERT_FALSE(registry.Connect(QStringLiteral("server")));
    ASSERT_FALSE(registry.SendRequest(10003, packet));
    EXPECT_EQ(packet, QByteArray("10003"));
    registry.Disconnect();
    EXPECT_FALSE(raw->IsConnected());
    EXPECT_TRUE(registry.LoggedOn());
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DB"));

    registry.Logoff();
    EXPECT_FALSE(registry.LoggedOn());
    EXPECT_EQ(registry.Databases().Count(), 0);
    EXPECT_EQ(registry.CurrentDatabase(), nullptr);
    // The end of the session must also remove the password kept from the logon.
    EXPECT_TRUE(registry.Logon().Password.isEmpty());
}

TEST_F(LogonTest, SelectDatabaseAndState) {
    Registry registry;
    ASSERT_FALSE(registry.LogonFile(file_, QStringLiteral("reader"), QStringLiteral("secret")));
    // Names are found whatever their case, and the current name remains "DB" as the registry
    // writes it. An unknown name is refused and leaves the selection as it was.
    EXPECT_FALSE(registry.SelectDatabase(QStringLiteral("db")));
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DB"));
    EXPECT_TRUE(registry.SelectDatabase(QStringLiteral("OTHER")));
    EXPECT_EQ(registry.CurrentDatabaseName(), QStringLiteral("DB"));
    // As used here, 0 is a database whose folder is there, 1 one whose folder is gone and 2 a name
    // the registry does not know.
    EXPECT_EQ(registry.DatabaseState(QStringLiteral("DB")), 0);
    EXPECT_EQ(registry.DatabaseState(QStringLiteral("OTHER")), 2);
    // rmdir removes only an empty folder. The state changes from 0 to 1 with no new logon, so it
    // has to be looked up at the time of the call.
    ASSERT_TRUE(QDir(dir_.path()).rmdir(QStringLiteral("catalog")));
    EXPECT_EQ(registry.DatabaseState(QStringLiteral("DB")), 1);
    EXPECT_EQ(registry.LoanDatabases(), QStringList{QStringLiteral("DB")});
}

// A field is covered only if it is set on the source and compared on the copy, so a new one in
// Logon needs a line in both halves.
TEST(LogonCopyTest, CopyToCopiesEveryValue) {
    KxRegSvr::Logon a;
    a.User = QStringLiteral("u");
    a.Password = QStringLiteral("p");
    a.Database = QStringLiteral("d");
    a.Alone = true;
    KxRegSvr::Logon b;
    a.CopyTo(b);
    EXPECT_EQ(b.User, a.User);
    EXPECT_EQ(b.Password, a.Password);
    EXPECT_EQ(b.Database, a.Database);
    EXPECT_TRUE(b.Alone);
}

TEST(RegistryInstanceTest, InstanceIsSettable) {
    Registry registry;
    Registry::SetInstance(&registry);
    EXPECT_EQ(Registry::Instance(), &registry);
    // The registry is a local object, so the shared pointer must be cleared before it goes, or
    // later code would find a dangling one.
    Registry::SetInstance(nullptr);
    EXPECT_EQ(Registry::Instance(), nullptr);
}
