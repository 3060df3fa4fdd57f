#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <limits>
#include <memory>

#include "FakeServer.h"
#include "client/database/RemoteIndexReader.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcBrowseCache.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/Registry.h"
#include "platform/session/TcpTransport.h"
#include "session/SessionFixture.h"

using namespace qlcModule;

namespace {

namespace U = KxRtxOle::Utility;

constexpr qint32 kTimeoutMs = 2000;

QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The demo configuration in a temporary folder, its catalogue the one the build made, and
// qrserve started over it on a free loopback port. The server's registry reads the catalogue;
// the workstation's ("client.json") says the database is served by the server "catalog",
// which the client INI places at the server's address.
class DemoSite final {
public:
    ~DemoSite() { Stop(); }

    QString Path(const QString& name) const { return dir_.filePath(name); }
    quint16 Port() const { return port_; }
    QString ServerIni() const { return Path("server.ini"); }
    QString ClientIni() const { return Path("client.ini"); }
    QString ClientRegistry() const { return Path("reg/client.json"); }
    QString Files() const { return Path("reg"); }

    // Writes the configuration; false (with the reason in `error`) when it cannot.
    bool Build(QString& error) {
        const QString source = QStringLiteral(QR_SOURCE_DIR "/demo/registry");
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = Path("reg/" + QDir(source).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(file, target)) {
                error = "cannot copy " + file;
                return false;
            }
        }
        QJsonObject root = readJson(Path("reg/registry.json"));
        root["Users"] = QJsonArray{QJsonObject{{"Name", "reader"},
                                               {"Password", SessionFixture::readerHash()},
                                               {"Language", "IT"},
                                               {"Profiles", QJsonArray{"LETTORE"}},
                                               {"Database", "DEMO"}}};
        if (!writeBytes(Path("reg/server.json"), QJsonDocument(root).toJson())) {
            error = "cannot write server.json";
            return false;
        }
        root["RemoteServer"] = "catalog";
        QJsonArray databases = root["Databases"].toArray();
        QJsonObject demo = databases[0].toObject();
        demo["Remote"] = true;
        // The workstation's copy of the configuration stands for the server's files: its
        // template paths are sent relative to it.
        demo["LocalRoot"] = Path("reg");
        databases[0] = demo;
        root["Databases"] = databases;
        if (!writeBytes(ClientRegistry(), QJsonDocument(root).toJson())) {
            error = "cannot write client.json";
            return false;
        }

        U::SetCredentialKeyFile(Path("qr.key"));
        QString user;
        QString password;
        if (U::CredentialEncode("reader", user) || U::CredentialEncode("secret", password)) {
            error = "cannot encipher the credentials: " + U::LastErrorDescription();
            return false;
        }
        const QString dataDir = QDir(QStringLiteral(QR_DEMO_CATALOG_DIR "/../..")).absolutePath();
        const QString ini = QStringLiteral("[QREGISTRY]\r\nFile=<*>%1,<*>%2<@>%3\r\nDataDir=%4\r\n")
                                .arg(user, password, Path("reg/server.json"), dataDir);
        if (!writeBytes(ServerIni(), ini.toUtf8())) {
            error = "cannot write server.ini";
            return false;
        }
        return true;
    }

    // Starts the server (with `options` besides its own) and writes the client INI with its
    // address.
    bool Start(QString& error, const QStringList& options = {}) {
        server_.setProgram(QStringLiteral(QR_QRSERVE_PATH));
        server_.setArguments(
            QStringList{"--ini", ServerIni(), "--files", Files(), "--key-file", Path("qr.key")} +
            options + QStringList{"0"});
        server_.start();
        if (!server_.waitForStarted(10000)) {
            error = "qrserve did not start: " + server_.errorString();
            return false;
        }
        // The server logs on (a password check) before it listens.
        QByteArray out;
        const QDeadlineTimer deadline(30000);
        while (!out.contains('\n') && !deadline.hasExpired() &&
               server_.state() == QProcess::Running) {
            server_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            out += server_.readAllStandardOutput();
        }
        const qsizetype colon = out.lastIndexOf(':');
        bool ok = false;
        port_ = static_cast<quint16>(out.mid(colon + 1).trimmed().toUInt(&ok));
        if (!out.startsWith("qrserve: listening on 127.0.0.1:") || !ok || port_ == 0) {
            error = "qrserve gave no port: " + QString::fromUtf8(out) +
                    QString::fromUtf8(server_.readAllStandardError());
            return false;
        }
        const QString ini = QStringLiteral("[QRSERVER]\r\nAddress=127.0.0.1:%1\r\nTimeout=%2\r\n")
                                .arg(port_)
                                .arg(kTimeoutMs);
        return writeBytes(ClientIni(), ini.toUtf8());
    }

    qint64 ProcessId() const { return server_.processId(); }
    QByteArray ErrorOutput() { return server_.readAllStandardError(); }

    void Kill() {
        server_.kill();
        server_.waitForFinished(5000);
    }

    void Stop() {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(3000))
            Kill();
    }

private:
    QTemporaryDir dir_;
    QProcess server_;
    quint16 port_ = 0;
};

// Hands each record set the first display format.
bool firstFormat(const qlcContext&, qlcRecord& record, qint32& recFormat, qint32, const QString&) {
    record.Format = 1;
    if (recFormat == 0)
        recFormat = 1;
    return false;
}

// A workstation and a local session side by side, and the folders of the workstation.
struct Sessions {
    DemoSite site;
    KxRegSvr::Registry local;
    KxRegSvr::Registry remote;
    qlcContext localContext;
    qlcContext remoteContext;
    qlcGlobals globals;
    U::FolderConfig savedFolders;
    QString error;

    bool Open() {
        if (!site.Build(error) || !site.Start(error))
            return false;
        savedFolders = U::CurrentFolderConfig();
        U::FolderConfig folders = savedFolders;
        folders.commonDataDir = site.Path("common");
        U::SetFolderConfig(folders);
        QDir().mkpath(site.Path("base/TEMP"));
        QDir().mkpath(site.Path("tmp"));

        if (local.LogonSession(site.ServerIni(), "QREGISTRY", 0, 0, "TEST", "/ALONE") ||
            remote.LogonFile(site.ClientRegistry(), "reader", "secret")) {
            error = "logon: " + U::LastErrorDescription();
            return false;
        }
        KxRegSvr::InstallTcpRemote(remote, KxRegSvr::TcpSettings::FromIni(site.ClientIni()));
        RemoteIndexReader::Install();

        globals.Registry = &remote;
        globals.LocalPath = site.Path("base") + "/";
        localContext.Registry = &local;
        localContext.TempDir = site.Path("tmp");
        localContext.RecordFormatSet = firstFormat;
        remoteContext.Registry = &remote;
        remoteContext.TempDir = site.Path("tmp");
        remoteContext.RecordFormatSet = firstFormat;
        InstallRemoteFileHooks(globals, remoteContext);
        return true;
    }

    ~Sessions() {
        qlcBrowse::SetRemoteReaderFactory(nullptr);
        U::SetFolderConfig(savedFolders);
        U::SetCredentialKeyFile({});
    }
};

class QrServeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sessions_ = std::make_unique<Sessions>();
        ready_ = sessions_->Open();
    }
    static void TearDownTestSuite() { sessions_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(ready_) << sessions_->error.toStdString();
        Err::Clear();
        U::ErrorClear();
    }

    Sessions& s() { return *sessions_; }

    // Opens browse `name` in both sessions.
    void openBoth(const QString& name, qlcBrowse& local, qlcBrowse& remote,
                  const QString& localFilter = {}, const QString& remoteFilter = {}) {
        ASSERT_EQ(BrowseOpen(s().localContext, name, 0, local, localFilter), 0)
            << U::LastErrorText().toStdString();
        ASSERT_EQ(BrowseOpen(s().remoteContext, name, 0, remote, remoteFilter), 0)
            << U::LastErrorText().toStdString();
    }

    static const QStringList& browseNames() {
        static const QStringList names{"TITLES", "AUTHORS",     "SUBJECTS", "ISBN",
                                       "YEARS",  "IDENTIFIERS", "SERIES"};
        return names;
    }

    static inline std::unique_ptr<Sessions> sessions_;
    static inline bool ready_ = false;
};

TEST_F(QrServeTest, BrowsingGivesTheSameKeysAndOccurrences) {
    for (const QString& name : browseNames()) {
        SCOPED_TRACE(name.toStdString());
        qlcBrowse local;
        qlcBrowse remote;
        ASSERT_NO_FATAL_FAILURE(openBoth(name, local, remote));
        EXPECT_GT(local.Keys, 0);
        EXPECT_EQ(remote.Keys, local.Keys);
        EXPECT_EQ(remote.IdxSortFlags, local.IdxSortFlags);
        EXPECT_EQ(remote.SortTables.Count(), local.SortTables.Count());
        EXPECT_EQ(remote.IdxHndl, 0);
        for (qint32 key = 1; key <= local.Keys; ++key) {
            qint32 localNo = key;
            qint32 remoteNo = key;
            QByteArray localText;
            QByteArray remoteText;
            qint32 localOccs = 0;
            qint32 remoteOccs = 0;
            ASSERT_FALSE(local.LoadKey(localNo, localText, localOccs));
            ASSERT_FALSE(remote.LoadKey(remoteNo, remoteText, remoteOccs))
                << U::LastErrorText().toStdString();
            ASSERT_EQ(remoteNo, localNo);
            ASSERT_EQ(remoteText, localText);
            ASSERT_EQ(remoteOccs, localOccs);

            qint32 count = localOccs == std::numeric_limits<qint32>::min() ? 1
                           : localOccs < 0                                 ? -localOccs
                                                                           : localOccs;
            QByteArray localBlock;
            QByteArray remoteBlock;
            qint32 remoteCount = count;
            ASSERT_FALSE(local.LoadOccs(localBlock, count));
            ASSERT_FALSE(remote.LoadOccs(remoteBlock, remoteCount));
            ASSERT_EQ(remoteBlock, localBlock) << "key " << key;
            ASSERT_EQ(remoteCount, localOccs);
        }
    }
}

TEST_F(QrServeTest, AScreenComesFromOneCacheRequest) {
    qlcBrowse local;
    qlcBrowse remote;
    ASSERT_NO_FATAL_FAILURE(openBoth("TITLES", local, remote));
    qlcBrowseCache cache;
    const qint32 last = std::min<qint32>(local.Keys, 16);
    for (qint32 key = 5; key <= last; ++key)
        ASSERT_FALSE(cache.RowAdd({}, key));
    for (qint32 key = 5; key <= last; ++key) {
        qint32 localNo = key;
        qint32 remoteNo = key;
        QByteArray localText;
        QByteArray remoteText;
        qint32 localOccs = 0;
        qint32 remoteOccs = 0;
        ASSERT_FALSE(local.LoadKey(localNo, localText, localOccs));
        ASSERT_FALSE(remote.LoadKey(remoteNo, remoteText, remoteOccs, nullptr, &cache));
        EXPECT_TRUE(cache.Filled);
        EXPECT_EQ(remoteText, localText);
        EXPECT_EQ(remoteOccs, localOccs);
    }
}

TEST_F(QrServeTest, SeekingFindsTheSameKeys) {
    for (const QString& name :
         {QStringLiteral("TITLES"), QStringLiteral("AUTHORS"), QStringLiteral("YEARS")}) {
        SCOPED_TRACE(name.toStdString());
        qlcBrowse local;
        qlcBrowse remote;
        ASSERT_NO_FATAL_FAILURE(openBoth(name, local, remote));
        QStringList texts{"", "A", "ZZZZZZ", "0", "de"};
        for (qint32 key : {1, 2, local.Keys / 3, local.Keys / 2, local.Keys}) {
            qint32 keyNo = key;
            QString text;
            qint32 occs = 0;
            ASSERT_EQ(BrowseKeyLoad(s().localContext, local, keyNo, 0, text, occs), 0);
            texts << text << text.left(3) << text.toLower() << text + "~";
        }
        QSet<qint32> found;
        for (const QString& text : texts) {
            for (qint32 flags : {0, SeekPrefix, SeekPrefix | SeekNoAdjust, SeekLastEqual,
                                 SeekPrefix | SeekLastEqual}) {
                for (qint32 mode = SeekLess; mode <= SeekGreater; ++mode) {
                    QString localText = text;
                    QString remoteText = text;
                    const qint32 expected =
                        BrowseSeek(s().localContext, local, localText, flags, {}, mode);
                    ASSERT_NE(expected, KxRtxOle::Constants::ErrorValue);
                    found.insert(expected);
                    EXPECT_EQ(BrowseSeek(s().remoteContext, remote, remoteText, flags, {}, mode),
                              expected)
                        << "\"" << text.toStdString() << "\" flags " << flags << " mode " << mode;
                }
            }
        }
        // The texts reach keys all over the index, not one answer for all.
        EXPECT_GT(found.size(), 8);
    }
}

TEST_F(QrServeTest, RecordsReadTheSame) {
    std::shared_ptr<qlcRecord> local;
    std::shared_ptr<qlcRecord> remote;
    qint32 localFormat = 0;
    qint32 remoteFormat = 0;
    ASSERT_FALSE(RecordOpen(s().localContext, "RECORDS", RecordOpenNoSets, local, {}, localFormat));
    ASSERT_FALSE(
        RecordOpen(s().remoteContext, "RECORDS", RecordOpenNoSets, remote, {}, remoteFormat))
        << U::LastErrorText().toStdString();
    // The template comes from the server: the workstation's path goes relative to the local
    // root.
    ASSERT_FALSE(local->HtmlTemplate.isEmpty());
    EXPECT_EQ(remote->HtmlTemplate, local->HtmlTemplate);
    const qint32 records =
        static_cast<qint32>(QFileInfo(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI").size() / 4) - 1;
    ASSERT_GT(records, 10);
    for (qint32 recNo = 1; recNo <= records; ++recNo) {
        QString db;
        ASSERT_FALSE(local->Read(recNo, 0, &db));
        ASSERT_FALSE(remote->Read(recNo, 0, &db)) << U::LastErrorText().toStdString();
        ASSERT_EQ(remote->FieldsCount(), local->FieldsCount()) << "record " << recNo;
        for (qint32 i = 1; i <= local->FieldsCount(); ++i) {
            ASSERT_EQ(remote->FieldTag(i), local->FieldTag(i)) << "record " << recNo;
            ASSERT_EQ(remote->FieldValue(i), local->FieldValue(i)) << "record " << recNo;
        }
        EXPECT_EQ(remote->CookField, local->CookField);
        EXPECT_EQ(remote->Version, local->Version);
    }
    QString db;
    EXPECT_TRUE(remote->Read(records + 1, 0, &db));
    // The server's error names the request; the server's own paths stay with the server.
    EXPECT_TRUE(U::LastErrorDescription().contains(", " + QString::number(records + 1) + ")"))
        << U::LastErrorDescription().toStdString();
    EXPECT_FALSE(U::LastErrorDescription().contains("address file"))
        << U::LastErrorDescription().toStdString();
}

TEST_F(QrServeTest, RemoteFiltersAreCachedAndRefreshedByDate) {
    qlcBrowse probe;
    ASSERT_EQ(BrowseOpen(s().localContext, "TITLES", 0, probe), 0);
    const qint32 keys = probe.Keys;
    const QString remoteFile = s().site.Path("reg/filters/ODD.SET");
    auto writeSet = [&](qint32 step, const QDateTime& date) {
        KxRtxOle::Bloom set;
        ASSERT_FALSE(set.Dimension(keys));
        for (qint32 key = 1; key <= keys; key += step)
            ASSERT_FALSE(set.SetMember(key, true));
        QDir().mkpath(QFileInfo(remoteFile).absolutePath());
        ASSERT_FALSE(set.SaveFile(remoteFile));
        QFile dated(remoteFile);
        ASSERT_TRUE(dated.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dated.setFileTime(date, QFileDevice::FileModificationTime));
    };
    const QDateTime monday = QDateTime::fromMSecsSinceEpoch(1714348800123);
    ASSERT_NO_FATAL_FAILURE(writeSet(2, monday));

    qlcBrowse local;
    qlcBrowse remote;
    ASSERT_NO_FATAL_FAILURE(openBoth("TITLES", local, remote, remoteFile, "filters\\ODD.SET"));
    EXPECT_EQ(remote.BloSet, local.BloSet);
    EXPECT_EQ(remote.BloSet.Count(), (keys + 1) / 2);

    QString cached = "filters/ODD.SET";
    ASSERT_FALSE(FilterDownLoad(s().globals, cached));
    EXPECT_TRUE(cached.startsWith(s().site.Path("common/Sorbela/RemoteReg/")));
    EXPECT_EQ(QFileInfo(cached).lastModified(), monday);

    // Other members under the same date: the cached copy stands.
    ASSERT_NO_FATAL_FAILURE(writeSet(3, monday));
    ASSERT_EQ(BrowseOpen(s().remoteContext, "TITLES", 0, remote, "filters/ODD.SET"), 0);
    EXPECT_EQ(remote.BloSet.Count(), (keys + 1) / 2);

    // A new date fetches the file again.
    ASSERT_NO_FATAL_FAILURE(writeSet(3, monday.addDays(1)));
    ASSERT_EQ(BrowseOpen(s().remoteContext, "TITLES", 0, remote, "filters/ODD.SET"), 0);
    ASSERT_EQ(BrowseOpen(s().localContext, "TITLES", 0, local, remoteFile), 0);
    EXPECT_EQ(remote.BloSet, local.BloSet);
    EXPECT_EQ(QFileInfo(cached).lastModified(), monday.addDays(1));

    // A file the server does not have fails the open.
    EXPECT_EQ(BrowseOpen(s().remoteContext, "TITLES", 0, remote, "filters/NONE.SET"), -1);
    EXPECT_TRUE(U::LastErrorDescription().contains("NONE.SET"));
}

TEST_F(QrServeTest, AFileComesIntoTheTempFolder) {
    QString path = "pages/it/record.htm";
    ASSERT_FALSE(DownLoadFile(s().globals, path)) << U::LastErrorText().toStdString();
    EXPECT_TRUE(path.startsWith(s().site.Path("base/TEMP/#QTF")));
    QFile copy(path);
    QFile original(s().site.Path("reg/pages/it/record.htm"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());

    // Nothing outside the served folder is handed out.
    path = "../server.ini";
    EXPECT_TRUE(DownLoadFile(s().globals, path));
    EXPECT_EQ(path, "../server.ini");
}

TEST_F(QrServeTest, ALinkOutOfTheServedFolderHandsOutNothing) {
    const QString link = s().site.Path("reg/pages/leak.htm");
    ASSERT_TRUE(QFile::link(s().site.ServerIni(), link));
    QString path = "pages/leak.htm";
    EXPECT_TRUE(DownLoadFile(s().globals, path));
    EXPECT_EQ(path, "pages/leak.htm");
    // A link that stays inside is followed.
    const QString inside = s().site.Path("reg/pages/same.htm");
    ASSERT_TRUE(QFile::link(s().site.Path("reg/pages/it/record.htm"), inside));
    path = "pages/same.htm";
    EXPECT_FALSE(DownLoadFile(s().globals, path)) << U::LastErrorText().toStdString();
    QFile::remove(link);
    QFile::remove(inside);
}

TEST_F(QrServeTest, AFileOutsideTheLocalRootIsRefused) {
    QString path = s().site.Path("client.ini");
    EXPECT_TRUE(DownLoadFile(s().globals, path));
    EXPECT_EQ(path, s().site.Path("client.ini"));
    EXPECT_TRUE(U::LastErrorDescription().contains("local root"))
        << U::LastErrorDescription().toStdString();

    // The same file by its workstation path below the root is the server's.
    path = s().site.Path("reg/pages/it/record.htm");
    ASSERT_FALSE(DownLoadFile(s().globals, path)) << U::LastErrorText().toStdString();
    EXPECT_TRUE(path.startsWith(s().site.Path("base/TEMP/#QTF")));
}

TEST_F(QrServeTest, ADatabaseTheServerLacksIsTheServersError) {
    qlcBrowse remote;
    ASSERT_EQ(BrowseOpen(s().remoteContext, "TITLES", 0, remote), 0);
    KxRegSvr::Database elsewhere = **s().remote.Databases().Item("DEMO");
    elsewhere.Name = "ELSEWHERE";
    ASSERT_FALSE(
        s().remote.Databases().Add(std::make_shared<KxRegSvr::Database>(elsewhere), "ELSEWHERE"));
    qint32 item = 1;
    QByteArray value;
    qint32 occs = 0;
    QString db = "ELSEWHERE";
    EXPECT_TRUE(remote.LoadKey(item, value, occs, &db));
    EXPECT_EQ(U::LastErrorNumber(), 20016);
    EXPECT_TRUE(U::LastErrorDescription().contains("ELSEWHERE"));
    EXPECT_FALSE(s().remote.Databases().Remove("ELSEWHERE"));
}

// --- A server that goes away or misbehaves during a session ---------------------------------

TEST(QrServeKilledTest, AServerKilledMidSessionIsAClearError) {
    Sessions sessions;
    ASSERT_TRUE(sessions.Open()) << sessions.error.toStdString();
    qlcBrowse remote;
    ASSERT_EQ(BrowseOpen(sessions.remoteContext, "TITLES", 0, remote), 0);
    // The key search keeps its connection, which the server's end then takes with it.
    QString text = "A";
    ASSERT_NE(BrowseSeek(sessions.remoteContext, remote, text, SeekPrefix, {}, SeekAtLeast),
              KxRtxOle::Constants::ErrorValue);
    sessions.site.Kill();

    U::ErrorClear();
    text = "B";
    EXPECT_EQ(BrowseSeek(sessions.remoteContext, remote, text, SeekPrefix, {}, SeekAtLeast),
              KxRtxOle::Constants::ErrorValue);
    EXPECT_TRUE(U::LastErrorDescription().contains("cannot be reached"))
        << U::LastErrorText().toStdString();
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcModule.BrowseSeek"));

    qint32 item = 1;
    QByteArray value;
    qint32 occs = 0;
    EXPECT_TRUE(remote.LoadKey(item, value, occs));
    EXPECT_TRUE(U::LastErrorDescription().contains("\"catalog\" (127.0.0.1:"));
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcBrowse.LoadKey"));
    QString path = "filters/ODD.SET";
    EXPECT_TRUE(FilterDownLoad(sessions.globals, path));
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcModule.FilterDownLoad"));
}

// A workstation session whose server answers a wrong length or never answers.
class FaultySessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        QJsonObject root = SessionFixture::minimal();
        root["RemoteServer"] = "catalog";
        QJsonArray databases = root["Databases"].toArray();
        QJsonObject db = databases[0].toObject();
        db["Remote"] = true;
        databases[0] = db;
        root["Databases"] = databases;
        ASSERT_FALSE(registry_.LogonFile(SessionFixture::write(dir_, root), "reader", "secret"));
        RemoteIndexReader::Install();
        browse_.SetRegistry(&registry_);
        browse_.IndexName = "/local/catalog/DB_I.TIT";
    }
    void TearDown() override { qlcBrowse::SetRemoteReaderFactory(nullptr); }

    void useServer(const FakeServer& server) {
        KxRegSvr::TcpSettings settings;
        settings.Address = QStringLiteral("127.0.0.1:%1").arg(server.Port());
        settings.TimeoutMs = 1000;
        KxRegSvr::InstallTcpRemote(registry_, settings);
    }

    QTemporaryDir dir_;
    KxRegSvr::Registry registry_;
    qlcBrowse browse_;
};

TEST_F(FaultySessionTest, AWrongLengthFailsTheRead) {
    FakeServer server([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        if (!self.ReadFrame(fd, command, payload))
            return;
        // Says 4 bytes, sends a whole packet.
        QByteArray reply = FakeServer::Reply(0, QByteArray(12, '\3'));
        reply[4] = 4;
        FakeServer::Write(fd, reply);
        self.WaitForClose(fd);
    });
    useServer(server);
    QString db = "DB";
    EXPECT_TRUE(browse_.OpenFiles(&db));
    EXPECT_TRUE(U::LastErrorDescription().contains("retrieval server"))
        << U::LastErrorText().toStdString();
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcBrowse.LoadHeader"));
    EXPECT_FALSE(registry_.Transport()->IsConnected());
}

TEST_F(FaultySessionTest, ASilentServerFailsTheReadAfterTheTimeOut) {
    FakeServer server([](FakeServer& self, int fd) {
        qint32 command = 0;
        QByteArray payload;
        if (self.ReadFrame(fd, command, payload))
            self.WaitForClose(fd);
    });
    useServer(server);
    qint32 item = 1;
    QByteArray value;
    qint32 occs = 0;
    QString db = "DB";
    EXPECT_TRUE(browse_.LoadKey(item, value, occs, &db));
    EXPECT_TRUE(U::LastErrorDescription().contains("no complete answer within 1000 ms"));
    EXPECT_TRUE(U::LastErrorTrail().contains("qlcBrowse.LoadKey"));
    EXPECT_FALSE(registry_.Transport()->IsConnected());
}

// --- Clients that try to take the server for themselves -------------------------------------

// A plain loopback client, blocking with time-outs, so that the test needs no event loop.
class RawClient final {
public:
    explicit RawClient(quint16 port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Connected() const { return fd_ >= 0; }

    // Sends what the socket takes within `ms`; the bytes sent.
    qsizetype Send(const QByteArray& bytes, int ms = 5000) {
        qsizetype sent = 0;
        const QDeadlineTimer deadline(ms);
        while (sent < bytes.size() && !deadline.hasExpired()) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n =
                ::send(fd_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                break;
            sent += n;
        }
        return sent;
    }

    // Reads until one whole reply frame is in hand or `ms` pass; false when none came.
    bool Reply(qint32& status, QByteArray& payload, int ms = 10000) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (buffer_.size() >= 12) {
                const qint32 length = qFromLittleEndian<qint32>(buffer_.constData() + 4);
                if (buffer_.size() >= 8 + length) {
                    status = qFromLittleEndian<qint32>(buffer_.constData() + 8);
                    payload = buffer_.mid(12, length - 4);
                    buffer_.remove(0, 8 + length);
                    return true;
                }
            }
            if (receive(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100))) <= 0 &&
                closed_)
                return false;
        }
        return false;
    }

    // Waits up to `ms` for the server to close the connection.
    bool ClosedByServer(int ms = 10000) {
        const QDeadlineTimer deadline(ms);
        while (!closed_ && !deadline.hasExpired())
            (void)receive(100);
        return closed_;
    }

    // Bytes received so far without waiting.
    qsizetype Drain() {
        while (receive(0) > 0) {
        }
        return received_;
    }

private:
    ssize_t receive(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (fd_ < 0 || ::poll(&p, 1, ms) <= 0)
            return 0;
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n <= 0) {
            closed_ = true;
            return n;
        }
        buffer_.append(chunk, n);
        received_ += n;
        return n;
    }

    int fd_ = -1;
    QByteArray buffer_;
    qsizetype received_ = 0;
    bool closed_ = false;
};

QByteArray keyLoadFrame(qint32 keyNo, const QString& index = "DEMO_I.TIT") {
    QByteArray packet;
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(QStringLiteral("DEMO"))));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant(index)));
    EXPECT_FALSE(U::PacketAppend(packet, QVariant::fromValue<qint32>(keyNo)));
    return KxRegSvr::TcpFrame::Encode(10001, packet);
}

qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// One server with small limits for every test of this suite.
class QrServeLimitsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site_ = std::make_unique<DemoSite>();
        ready_ = site_->Build(error_) &&
                 site_->Start(error_, {"--idle-timeout", "3", "--frame-timeout", "1"});
    }
    static void TearDownTestSuite() { site_.reset(); }
    void SetUp() override { ASSERT_TRUE(ready_) << error_.toStdString(); }

    static inline std::unique_ptr<DemoSite> site_;
    static inline bool ready_ = false;
    static inline QString error_;
};

TEST_F(QrServeLimitsTest, APipeliningClientDoesNotKeepOthersWaiting) {
    constexpr qint32 kRequests = 20000;
    QByteArray flood;
    for (qint32 i = 0; i < kRequests; ++i)
        flood += keyLoadFrame(1 + i % 50);
    RawClient greedy(site_->Port());
    ASSERT_TRUE(greedy.Connected());
    ASSERT_GT(greedy.Send(flood), 0);

    RawClient other(site_->Port());
    ASSERT_TRUE(other.Connected());
    ASSERT_EQ(other.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_TRUE(other.Reply(status, reply));
    EXPECT_EQ(status, 0);
    // Served while the greedy client's requests still wait, not after them all.
    const qsizetype oneReply = 12 + reply.size();
    EXPECT_LT(greedy.Drain(), qsizetype{kRequests} * oneReply / 2);
    // A pipelining client holds one request and one reply, not all of them.
    const qint64 kib = residentKiB(site_->ProcessId());
    ASSERT_GT(kib, 0);
    EXPECT_LT(kib, 200 * 1024);
}

TEST(QrServeCapsTest, ConnectionsAreCappedInAllAndPerAddress) {
    // A server of its own: no connection of another test may still count.
    DemoSite site;
    QString error;
    ASSERT_TRUE(site.Build(error) &&
                site.Start(error, {"--max-connections", "3", "--max-per-address", "2"}))
        << error.toStdString();
    RawClient first(site.Port());
    RawClient second(site.Port());
    RawClient third(site.Port());
    ASSERT_TRUE(first.Connected() && second.Connected() && third.Connected());
    EXPECT_TRUE(third.ClosedByServer());
    // Another address still gets in, until the total is reached.
    RawClient elsewhere(site.Port(), "127.0.0.2");
    RawClient fourth(site.Port(), "127.0.0.3");
    ASSERT_TRUE(elsewhere.Connected() && fourth.Connected());
    EXPECT_TRUE(fourth.ClosedByServer());
    qint32 status = -1;
    QByteArray reply;
    ASSERT_EQ(elsewhere.Send(keyLoadFrame(1)), keyLoadFrame(1).size());
    ASSERT_TRUE(elsewhere.Reply(status, reply));
    EXPECT_EQ(status, 0);
}

TEST_F(QrServeLimitsTest, IdleAndHalfSentConnectionsAreClosed) {
    RawClient idle(site_->Port());
    RawClient halfSent(site_->Port());
    ASSERT_TRUE(idle.Connected() && halfSent.Connected());
    const QByteArray frame = keyLoadFrame(1);
    ASSERT_EQ(halfSent.Send(frame.left(frame.size() - 1)), frame.size() - 1);
    EXPECT_TRUE(halfSent.ClosedByServer());
    EXPECT_TRUE(idle.ClosedByServer());
}

TEST_F(QrServeLimitsTest, AnErrorReplyNamesTheRequestAndNoServerPath) {
    RawClient client(site_->Port());
    ASSERT_TRUE(client.Connected());
    const QByteArray frame = keyLoadFrame(1, "/their/own/NOPE_I.TIT");
    ASSERT_EQ(client.Send(frame), frame.size());
    qint32 status = 0;
    QByteArray reply;
    ASSERT_TRUE(client.Reply(status, reply));
    EXPECT_NE(status, 0);
    const QString text = QString::fromUtf8(reply);
    EXPECT_TRUE(text.contains("10001")) << text.toStdString();
    EXPECT_TRUE(text.contains("/their/own/NOPE_I.TIT")) << text.toStdString();
    const QString catalog = QDir(QStringLiteral(QR_DEMO_CATALOG_DIR "/../..")).absolutePath();
    EXPECT_FALSE(text.contains(catalog)) << text.toStdString();
    EXPECT_FALSE(text.contains(QDir(QStringLiteral(QR_DEMO_CATALOG_DIR)).canonicalPath()))
        << text.toStdString();
}

}  // namespace
