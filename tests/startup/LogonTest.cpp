/*
 * Runs the logon and the end of a session against registries built as JSON, and checks the state
 * left in the globals, the boxes shown and the files written. Most tests build an Environment,
 * call Prepare for the start-up and then Logon; a true result means failure, with the reason in
 * the last error of Utility. ClientEnd takes down what the logon set up. Boxes are recorded in the
 * Environment and answered from its `answer`. The connection tests listen on a local port to see
 * whether the logon reaches the server.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>

#include "StartupFixture.h"
#include "client/loans/LoanContext.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/query/qSrv.h"
#include "client/startup/qlcModuleLogon.h"
#include "client/startup/qlcModuleStart.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySystem.h"

using StartupFixture::Environment;
namespace Utility = KxRtxOle::Utility;

namespace {

// Every byte written under `folder`, for searching a secret in it.
QByteArray AllFiles(const QString& folder) {
    QByteArray all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// Sets the fixture up as the start-up does before the logon.
void Prepare(Environment& env) {
    env.globals.LocalPath = env.base;
    env.globals.OemMode = true;
    qint32 flags = 0;
    QString section;
    // A failed ASSERT here leaves Prepare alone; the calling test still goes on.
    ASSERT_EQ(qlcModule::ClientStart(env.globals, flags, section), 0);
}

// Asks for loans unless told otherwise; a bit in `optionsOff` takes the same bit in `options`
// away, as LoansOffLoadsNoLoanServers shows.
bool Logon(Environment& env, const QString& cmdLine, qint32 options = qlcModule::kLogonLoans,
           qint32 optionsOff = 0) {
    return qlcModule::ClientLog(env.globals, env.settings.FileName(), QStringLiteral("QROVE"),
                                options, cmdLine, 0, optionsOff, 0);
}

// The loan server named here fails to load in these tests, and that failure is what the loan tests
// build on.
QJsonObject WithLoans() {
    return StartupFixture::RegistryWith(
        {}, {{QStringLiteral("LoanServer"), QStringLiteral("TALVORIS.LOANS;loans")},
             {QStringLiteral("LoanFlags"), 0x23}});
}

}  // namespace

TEST(LogonTest, CommandTextEndsWithTheApplication) {
    qlcGlobals globals;
    // An empty command line must not leave a leading blank before the switch.
    EXPECT_EQ(qlcModule::LogonCommandText(globals, {}), QStringLiteral("/APP=Sorbela Rove"));
    EXPECT_EQ(qlcModule::LogonCommandText(globals, QStringLiteral("/LOG=x")),
              QStringLiteral("/LOG=x /APP=Sorbela Rove"));
}

TEST(LogonTest, CommandLineForLogMasksEveryPasswordForm) {
    struct Case {
        const char* line;
        const char* secret;
    };
    // The secrets are pieces that a cut at the wrong place would leave readable: `words` after a
    // blank in an unquoted password, `uote` after a doubled quote, `never` with no closing quote.
    // The switch must be found with a dash and in small letters too.
    for (const Case& c :
         {Case{"/LOG=a /PWD=plain", "plain"}, Case{"/PWD=\"two words\" /LOG=a", "two"},
          Case{"/PWD=open words /LOG=a", "words"}, Case{"/PWD=\"q\"\"uote\"", "uote"},
          Case{"-pwd=lower", "lower"}, Case{"/PWD=\"never closed", "never"}}) {
        const QString logged = qlcModule::CommandLineForLog(QLatin1String(c.line));
        EXPECT_FALSE(logged.contains(QLatin1String(c.secret))) << c.line;
        EXPECT_TRUE(logged.contains(QStringLiteral("****"))) << c.line;
    }
    EXPECT_EQ(qlcModule::CommandLineForLog(QStringLiteral("/LOG=a /DB=B")),
              QStringLiteral("/LOG=a /DB=B"));
}

TEST(LogonTest, LogonOpensTheSessionWithAQueryServer) {
    Environment env(StartupFixture::RegistryWith({{QStringLiteral("Debug"), true}}));
    Prepare(env);
    ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")))
        << Utility::LastErrorText().toStdString();
    EXPECT_TRUE(env.registry.LoggedOn());
    EXPECT_NE(env.globals.QueryServer, nullptr);
    EXPECT_TRUE(env.globals.DebugFlag);
    EXPECT_FALSE(env.globals.Log.CurrentLogFile().isEmpty());
    EXPECT_FALSE(env.registry.LogFile().isEmpty());
    EXPECT_TRUE(env.boxes.isEmpty());
}

// A site whose profile closes at "00:00" (no closing time, as the builds before read it) starts
// as before: the session opens without a box, and the program's log says how the time was read,
// naming the registry file and the member; a time that means what it says is not logged.
TEST(LogonTest, AMidnightClosingTimeOpensTheSessionAndIsLogged) {
    for (const char* closing : {"00:00", "19:30"}) {
        SCOPED_TRACE(closing);
        Environment env(StartupFixture::RegistryWith({{QStringLiteral("ClosingTime"), closing}}));
        Prepare(env);
        ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")))
            << Utility::LastErrorText().toStdString();
        EXPECT_TRUE(env.registry.LoggedOn());
        EXPECT_TRUE(env.boxes.isEmpty()) << env.boxes.join(u'\n').toStdString();
        const QString logs = QString::fromUtf8(AllFiles(env.dir.path() + QStringLiteral("/logs")));
        EXPECT_TRUE(logs.contains(QStringLiteral("LOGON"))) << logs.toStdString();
        const bool midnight = QLatin1String(closing) == u"00:00";
        // The log names the profile READER in capitals, although the logon was given as reader.
        EXPECT_EQ(logs.contains(env.registryFile +
                                QStringLiteral(": registry.Profiles[READER].ClosingTime: "
                                               "\"00:00\" è letto come nessun "
                                               "orario di chiusura")),
                  midnight)
            << logs.toStdString();
    }
}

// One query context for the session: the query server's searches and the window's share its
// index cache, its busy flag, its progress dialog and frame enabling; the session's end drops it.
TEST(LogonTest, TheSessionHasOneQueryContext) {
    Environment env;
    Prepare(env);
    qint32 dialogs = 0;
    // The factory counts and returns null, which is enough to show that the server's context
    // reaches it.
    env.globals.NewQueryProgressDialog = [&dialogs]() -> std::unique_ptr<QueryProgressDialog> {
        ++dialogs;
        return nullptr;
    };
    ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")))
        << Utility::LastErrorText().toStdString();
    const QueryContext& session = env.globals.Query;
    ASSERT_NE(session.IndexCache, nullptr);
    ASSERT_NE(env.globals.QueryServer, nullptr);
    const QueryContext& server = env.globals.QueryServer->Context();
    // Pointers are compared, so equality means one shared cache and not two with the same content.
    EXPECT_EQ(server.IndexCache, session.IndexCache);
    EXPECT_EQ(server.SearchRunning, session.SearchRunning);
    EXPECT_EQ(server.Catalog.Registry, &env.registry);
    ASSERT_TRUE(server.NewProgressDialog && server.FrameEnable && server.DebugLogWrite);
    // The call goes through the server's context and ends in the factory set above, which raises
    // `dialogs` to 1.
    EXPECT_EQ(server.NewProgressDialog(), nullptr);
    EXPECT_EQ(dialogs, 1) << "the program's dialog, asked at each search";

    EXPECT_EQ(qlcModule::ClientEnd(env.globals), 0);
    EXPECT_EQ(env.globals.Query.IndexCache, nullptr);
}

TEST(LogonTest, WrongPasswordFailsWithoutAQueryServer) {
    Environment env;
    Prepare(env);
    EXPECT_TRUE(Logon(env, QStringLiteral("/LOG=reader /PWD=nope")));
    EXPECT_FALSE(env.registry.LoggedOn());
    EXPECT_EQ(env.globals.QueryServer, nullptr);
    EXPECT_EQ(Utility::LastErrorNumber(), 20023);
}

TEST(LogonTest, PasswordSwitchIsNeverWrittenToALog) {
    Environment env(StartupFixture::RegistryWith(
        {{QStringLiteral("Debug"), true}, {QStringLiteral("LogPath"), QStringLiteral("")}}));
    Prepare(env);
    // Set by hand and not left to the profile, because the first logon below fails on its
    // password.
    env.globals.DebugFlag = true;
    // A failed logon writes its error block too.
    EXPECT_TRUE(Logon(env, QStringLiteral("/LOG=reader /PWD=\"Z8pqR Y5kwT\"")));
    ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")));
    const QByteArray logs =
        AllFiles(env.dir.path() + QStringLiteral("/logs")) + AllFiles(env.globals.ProgramPath);
    // Without this the search below would pass on empty logs.
    EXPECT_FALSE(logs.isEmpty());
    // The password with a blank is looked for in two halves, so masking it up to the blank alone
    // would show.
    for (const char* part : {"Z8pqR", "Y5kwT", "secret"})
        EXPECT_FALSE(logs.contains(part)) << part;
}

TEST(LogonTest, LoansOffLoadsNoLoanServers) {
    Environment env(WithLoans());
    Prepare(env);
    // The same bit is asked for and switched off; the absence of a box shows that the failing loan
    // server was not tried.
    ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret"), qlcModule::kLogonLoans,
                       qlcModule::kLogonLoans));
    EXPECT_TRUE(env.boxes.isEmpty());
}

TEST(LogonTest, LoanFailureAnsweredYesGoesOn) {
    Environment env(WithLoans());
    Prepare(env);
    // 6 accepts the failure and lets the logon go on; 7 in the next test gives up.
    env.answer = 6;
    ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")));
    ASSERT_EQ(env.boxes.size(), 1);
    EXPECT_EQ(env.styles[0], 36);
    EXPECT_TRUE(env.boxes[0].contains(QStringLiteral("TALVORIS.LOANS")));
    // The reason is told once.
    EXPECT_EQ(env.boxes[0].count(QStringLiteral("TALVORIS.LOANS")), 1)
        << env.boxes[0].toStdString();
}

TEST(LogonTest, LoanFailureAnsweredNoGivesUpWithTheQueryServerMade) {
    Environment env(WithLoans());
    Prepare(env);
    env.answer = 7;
    EXPECT_TRUE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")));
    // Loans are loaded after the query server is made, so giving up here leaves it in the globals,
    // unlike a wrong password.
    EXPECT_NE(env.globals.QueryServer, nullptr);
}

TEST(LogonTest, ProfileLogPathRules) {
    struct Case {
        const char* name;
        const char* logPath;  // below `logs` unless it has no folder
        bool folderChanged;   // LogFolder becomes the part before the last separator
        bool reopened;        // the activity log moved to the profile's path
    };
    // An existing folder is taken as it stands and LogFolder keeps X. For plogs/reader the last
    // part does not exist, so LogFolder becomes the part before it, the plogs folder. A bare name
    // has no folder, so neither LogFolder nor the open log changes.
    for (const Case& c :
         {Case{"ExistingFolder", "plogs", false, true}, Case{"NewFile", "plogs/reader", true, true},
          Case{"BareName", "no-such-log-folder", false, false}}) {
        QTemporaryDir logs;
        QDir(logs.path()).mkpath(QStringLiteral("plogs"));
        const QString name = QLatin1String(c.logPath);
        // The bare name must stay without a separator, so it is not placed below the temporary
        // folder.
        const QString path =
            name.startsWith(QLatin1String("plogs")) ? QDir(logs.path()).filePath(name) : name;
        Environment env(
            StartupFixture::RegistryWith({{QStringLiteral("LogPath"), path},
                                          {QStringLiteral("LogFolder"), QStringLiteral("X")}}));
        Prepare(env);
        // The log is opened before the logon so that `before` names a file and a move can be told
        // from a first opening.
        ASSERT_FALSE(qlcModule::ClientLogFileSet(env.globals));
        const QString before = env.globals.Log.CurrentLogFile();
        ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret"))) << c.name;
        EXPECT_EQ(env.registry.Config().LogFolder,
                  c.folderChanged ? QDir(logs.path()).filePath(QStringLiteral("plogs"))
                                  : QStringLiteral("X"))
            << c.name;
        EXPECT_EQ(env.globals.Log.CurrentLogFile() != before, c.reopened) << c.name;
    }
}

TEST(LogonTest, ClientEndReleasesTheSessionAndItsTemporaryFiles) {
    Environment env;
    Prepare(env);
    ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")));
    const QString temp = env.settings.TempDir();
    // Deletion goes by the #QTF prefix, with .TMP and .HTM alike; keep.txt shows that other files
    // in the folder are left.
    for (const char* name : {"#QTF1.TMP", "#QTFAB.HTM", "keep.txt"}) {
        QFile f(temp + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    (void)env.globals.FormatServers.Add(std::make_shared<QObject>(), QStringLiteral("X"));
    // A field's text kept for a list's return: the next session's reader must not get it.
    env.globals.CaptureFieldName = QStringLiteral("FV01");
    env.globals.CaptureValue = QStringLiteral("SEGRETOA");

    EXPECT_EQ(qlcModule::ClientEnd(env.globals), 0);
    EXPECT_EQ(env.globals.CaptureFieldName.toStdString(), "");
    EXPECT_EQ(env.globals.CaptureValue.toStdString(), "");
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("#QTF1.TMP")));
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("#QTFAB.HTM")));
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("keep.txt")));
    EXPECT_FALSE(env.registry.LoggedOn());
    EXPECT_EQ(env.globals.QueryServer, nullptr);
    EXPECT_EQ(env.globals.FormatServers.Count(), 0);
}

TEST(LogonTest, ClientEndWithoutATempFolderStillLogsOff) {
    Environment env;
    Prepare(env);
    ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")));
    // With no temporary folder there is nothing to clear, and this must not stop the rest of the
    // end.
    env.settings.SetTempDir({});
    EXPECT_EQ(qlcModule::ClientEnd(env.globals), 0);
    EXPECT_FALSE(env.registry.LoggedOn());
    EXPECT_EQ(env.globals.QueryServer, nullptr);
}

TEST(LogonTest, ClientLogFileSetOpensOnceOnly) {
    Environment env;
    ASSERT_FALSE(qlcModule::ClientLogFileSet(env.globals));
    const QString first = env.globals.Log.CurrentLogFile();
    EXPECT_TRUE(first.contains(QStringLiteral("QR_LOG")));
    // A second call succeeds and keeps the log that is already open, so callers need not check
    // first.
    ASSERT_FALSE(qlcModule::ClientLogFileSet(env.globals));
    EXPECT_EQ(env.globals.Log.CurrentLogFile(), first);
}

TEST(LogonTest, ClientLoggedSetMarksTheIni) {
    Environment env;
    Prepare(env);
    // No session is needed: the entry is written after the start-up alone.
    qlcModule::ClientLoggedSet(env.globals);
    EXPECT_EQ(env.IniValue(QStringLiteral("QROVE"), QStringLiteral("Logged")),
              QStringLiteral("True"));
}

TEST(LogonTest, ClientProtectLocksOnlyWithBit8) {
    // Bit 8 alone counts: the bits beside it (4, 16, 128 among them) lock nothing.
    for (const qint32 flags : {0, 8, 16, 24, 4 | 128, 8 | 128, 0x7ffffff7}) {
        // 0x7ffffff7 has all the bits of a positive number but 8 and must not lock; 24 is 16 and 8
        // together and so does.
        Environment env(StartupFixture::RegistryWith({{QStringLiteral("WindowFlags"), flags}}));
        ASSERT_FALSE(env.registry.LogonFile(env.registryFile, QStringLiteral("reader"),
                                            QStringLiteral("secret")));
        QList<bool> calls;
        // The handler stands in for the real lock and notes its argument; false is the call that
        // locks.
        Utility::SetWorkstationLockHandler([&calls](bool release) {
            calls.append(release);
            return false;
        });
        EXPECT_FALSE(qlcModule::ClientProtect(env.globals));
        EXPECT_EQ(calls, (flags & 8) != 0 ? QList<bool>{false} : QList<bool>{}) << flags;
        // The handler holds a reference to `calls`, which ends with this pass, so it has to be
        // removed first.
        Utility::SetWorkstationLockHandler({});
    }
}

TEST(LogonTest, LoanDatabaseWithoutItsDefinitionIsReportedNotFollowed) {
    Environment env(WithLoans());
    Prepare(env);
    ASSERT_NE(env.globals.Registry, nullptr);
    KxRegSvr::Registry& registry = *env.globals.Registry;
    // A name with a null definition stands for a database that cannot be followed; it has to
    // appear in the errors.
    ASSERT_FALSE(registry.Databases().Add(nullptr, QStringLiteral("GHOST")));
    QString errors;
    QString added;
    QString loadLog;
    LoanContext context;
    context.Registry = &registry;
    EXPECT_TRUE(qlcModule::LoanServerLoadAll(context, errors, added, loadLog, 0));
    EXPECT_TRUE(errors.contains(QStringLiteral("GHOST"))) << errors.toStdString();
}

// The session's catalogue procedures get the remote file transfers from the logon on, and lose
// them with the session.
TEST(LogonTest, LogonHandsTheCatalogueItsSessionAndRemoteTransfers) {
    Environment env(StartupFixture::RegistryWith({}));
    Prepare(env);
    // The start-up has run by now, so the transfers must come from the logon and not from
    // ClientStart.
    EXPECT_FALSE(env.globals.Catalog.DownLoadFile);
    ASSERT_FALSE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")));
    EXPECT_EQ(env.globals.Catalog.Registry, env.globals.Registry);
    EXPECT_EQ(env.globals.Catalog.TempDir, env.globals.Settings->TempDir());
    EXPECT_TRUE(env.globals.Catalog.FilterDownLoad);
    EXPECT_TRUE(env.globals.Catalog.DownLoadFile);
    // Record sets of the session choose formats and write their pages through record
    // presentation.
    EXPECT_TRUE(env.globals.Catalog.RecordFormatSet);
    EXPECT_TRUE(env.globals.Catalog.RecordShow);
    (void)qlcModule::ClientEnd(env.globals);
    // ClientEnd has to clear these, or the catalogue would keep pointing at a session that has
    // ended.
    EXPECT_EQ(env.globals.Catalog.Registry, nullptr);
    EXPECT_FALSE(env.globals.Catalog.DownLoadFile);
    EXPECT_FALSE(env.globals.Catalog.RecordShow);
}

// --- The retrieval server at the logon --------------------------------------------------------

namespace {

// A retrieval server's address that answers the connection (listening) or refuses it.
struct ServerAddress {
    QTcpServer server;
    quint16 port = 0;
    explicit ServerAddress(bool listening) {
        // listen picks a free port. EXPECT is used because a fatal ASSERT returns from the
        // function with a value, which a constructor does not allow.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        // The port is read before close, after which serverPort gives 0; a closed port then
        // refuses the connection.
        port = server.serverPort();
        if (!listening)
            server.close();
    }
    QString Text() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
};

// Names a remote server in the registry; whether the logon connects is left to the database's
// Remote entry and to the profile.
QJsonObject RemoteRegistry(const QJsonObject& profile, bool remoteDatabase) {
    QJsonObject root =
        StartupFixture::RegistryWith(profile, {{QStringLiteral("Remote"), remoteDatabase}});
    root[QStringLiteral("RemoteServer")] = QStringLiteral("catalog");
    return root;
}

// Either of the first two flags makes the logon connect; `logonFails` is expected when it must
// connect and nothing listens.
struct ConnectCase {
    const char* name;
    bool remoteDatabase;
    bool connectAtLogon;
    bool listening;
    bool logonFails;
};

class LogonConnectTest : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(LogonConnectTest, TheLogonConnectsWhenItMustAndStopsWhenItCannot) {
    const ConnectCase& c = GetParam();
    ServerAddress address(c.listening);
    Environment env(
        RemoteRegistry({{QStringLiteral("ConnectAtLogon"), c.connectAtLogon}}, c.remoteDatabase));
    env.Ini(QStringLiteral("QRSERVER"), QStringLiteral("Address"), address.Text());
    env.Ini(QStringLiteral("QRSERVER"), QStringLiteral("Timeout"), QStringLiteral("2000"));
    Prepare(env);
    // Options 0 leaves loans out, so a failure here comes from the connection.
    EXPECT_EQ(Logon(env, QStringLiteral("/LOG=reader /PWD=secret"), 0), c.logonFails)
        << Utility::LastErrorText().toStdString();
    if (c.logonFails) {
        EXPECT_EQ(env.globals.QueryServer, nullptr);
        EXPECT_TRUE(Utility::LastErrorDescription().contains(address.Text()) ||
                    Utility::LastErrorText().contains(QStringLiteral("Connect")))
            << Utility::LastErrorText().toStdString();
    } else {
        EXPECT_NE(env.globals.QueryServer, nullptr);
        // waitForNewConnection lets the server object pick up the connection without a running
        // event loop.
        const bool connects = c.remoteDatabase || c.connectAtLogon;
        if (connects)
            EXPECT_TRUE(address.server.waitForNewConnection(2000));
        else
            EXPECT_FALSE(address.server.hasPendingConnections());
    }
    (void)qlcModule::ClientEnd(env.globals);
}

// The last argument turns the case name into the test's name, which GoogleTest wants unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogonConnectTest,
    ::testing::Values(ConnectCase{"RemoteCurrentDatabase", true, false, true, false},
                      ConnectCase{"ConnectAtLogon", false, true, true, false},
                      ConnectCase{"NeitherLeavesTheServerAlone", false, false, true, false},
                      ConnectCase{"RefusedConnectionStopsTheLogon", true, false, false, true},
                      ConnectCase{"RefusedAtLogonStopsTheLogon", false, true, false, true}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return info.param.name; });

}  // namespace

// A TOOLBAR master that the database does not define stops the logon.
TEST(LogonTest, AToolbarMasterErrorFailsTheLogon) {
    QJsonObject root = SessionFixture::minimal();
    // The JSON types are values, so what is read here is a copy; the change has to be written back
    // level by level, from the browse into its array, then the database, then the root.
    QJsonObject db = root[QStringLiteral("Databases")].toArray()[0].toObject();
    QJsonArray browses = db[QStringLiteral("Browses")].toArray();
    QJsonObject titles = browses[0].toObject();
    titles[QStringLiteral("Masters")] =
        QJsonObject{{QStringLiteral("TOOLBAR"), QStringLiteral("NOWHERE")}};
    browses[0] = titles;
    db[QStringLiteral("Browses")] = browses;
    root[QStringLiteral("Databases")] = QJsonArray{db};
    Environment env(root);
    Prepare(env);
    EXPECT_TRUE(Logon(env, QStringLiteral("/LOG=reader /PWD=secret")));
    EXPECT_TRUE(Utility::LastErrorText().contains(QStringLiteral("NOWHERE")))
        << Utility::LastErrorText().toStdString();
    // Unlike a declined loan failure, this stop leaves no query server behind.
    EXPECT_EQ(env.globals.QueryServer, nullptr);
}
