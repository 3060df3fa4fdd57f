#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "LoopbackListener.h"
#include "SetupFixture.h"
#include "TestMemory.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilitySettings.h"
#include "session/SessionFixture.h"

namespace {

using ActionsTest = SetupTest;

bool MakeFile(const QString& path, const QByteArray& bytes) {
    return QDir().mkpath(QFileInfo(path).absolutePath()) && TestFiles::WriteAll(path, bytes);
}

// --- Release stamp -------------------------------------------------------------------------------

TEST_F(ActionsTest, ReleaseStampWritesTheVersionIntoTheBaseFoldersIni) {
    const QString ini = base + QStringLiteral("SORBELA.INI");
    ASSERT_TRUE(TestFiles::WriteAll(
        ini, "; demo\r\n[QROVE]\r\nFirstRun=1\r\nversion=0.9\r\n[QREGISTRY]\r\nFile=r.json\r\n"));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=RELEASESET;RELEASE=  2.1 beta;LOCALPATH=") + base),
              0);
    EXPECT_EQ(TestFiles::ReadAll(ini),
              QByteArray("; demo\r\n[QROVE]\r\nFirstRun=1\r\nversion=2.1 beta\r\n[QREGISTRY]\r\n"
                         "File=r.json\r\n"));
}

// The stamp goes into the INI file the program reads, which the program names in the packet
// (INIFILE=): without OEM that file lies in the user's configuration folder (the Windows
// folder), apart from the base folder (the user's data folder), which then gets none; with OEM
// it is the base folder's. A packet without the item (the program's items stand at the end of
// the packet, after the action) takes it from the base folder: the user's data folder's is the
// one of the configuration folder, however the folder is spelt (with "\", the data folder set
// with a "/" at its end). An INIFILE= of another folder is the one.
TEST_F(ActionsTest, ReleaseStampWritesTheIniFileTheProgramReads) {
    const QString config = dir.filePath(QStringLiteral("config/QRove/SORBELA.INI"));
    const QString data = dir.filePath(QStringLiteral("data/QRove/"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere/SORBELA.INI"));
    ASSERT_TRUE(MakeFile(config, "[QROVE]\r\nFirstRun=1\r\n"));
    ASSERT_TRUE(MakeFile(elsewhere, "[QROVE]\r\n"));
    KxRtxOle::Utility::SetWindowsDir(dir.filePath(QStringLiteral("config/QRove")));
    for (const char* dataDir : {"data", "data/"}) {
        SCOPED_TRACE(dataDir);
        KxRtxOle::Utility::FolderConfig folders = KxRtxOle::Utility::CurrentFolderConfig();
        folders.commonDataDir = dir.filePath(QLatin1String(dataDir));
        KxRtxOle::Utility::SetFolderConfig(folders);
        // An action keeps the INIFILE= of an earlier packet: each spelling starts without one.
        PelRunDll::Ports ports;
        ports.dialogs = dialogs;
        dll = std::make_unique<PelRunDll>(ports);
        const struct {
            const char* name;
            QString localPath;
            QString iniFile;  // INIFILE= of the packet, "" for none
            QString written;
            QString untouched;
        } cases[] = {
            // First: the action keeps the INIFILE= of an earlier packet.
            {"no INIFILE, OEM", base, QString(), base + QStringLiteral("SORBELA.INI"), config},
            {"no INIFILE, without OEM", data, QString(), config,
             data + QStringLiteral("SORBELA.INI")},
            {"no INIFILE, without OEM, with \\", QString(data).replace(u'/', u'\\'), QString(),
             config, data + QStringLiteral("SORBELA.INI")},
            {"without OEM", data, config, config, data + QStringLiteral("SORBELA.INI")},
            {"with OEM", base, base + QStringLiteral("SORBELA.INI"),
             base + QStringLiteral("SORBELA.INI"), config},
            {"INIFILE of another folder", base, elsewhere, elsewhere,
             base + QStringLiteral("SORBELA.INI")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QFile::remove(base + QStringLiteral("SORBELA.INI"));
            QFile::remove(data + QStringLiteral("SORBELA.INI"));
            ASSERT_TRUE(QDir().mkpath(data));
            ASSERT_TRUE(TestFiles::WriteAll(config, "[QROVE]\r\nFirstRun=1\r\n"));
            ASSERT_TRUE(TestFiles::WriteAll(elsewhere, "[QROVE]\r\n"));
            const QString iniItem =
                c.iniFile.isEmpty() ? QString() : QStringLiteral(";INIFILE=") + c.iniFile;
            EXPECT_EQ(RunItems(QStringLiteral("ACTION=RELEASESET;RELEASE=0.1.0;LOCALPATH=") +
                               c.localPath + iniItem),
                      0)
                << Description().toStdString();
            KxRtxOle::IniStore written(c.written);
            EXPECT_EQ(written.Value(QStringLiteral("QROVE"), QStringLiteral("Version")),
                      std::optional<QString>(QStringLiteral("0.1.0")));
            KxRtxOle::IniStore untouched(c.untouched);
            EXPECT_EQ(untouched.Value(QStringLiteral("QROVE"), QStringLiteral("Version")),
                      std::nullopt);
        }
    }
    KxRtxOle::Utility::SetWindowsDir(QString());
}

TEST_F(ActionsTest, ReleaseStampTakesTheVersionFromTheInstallationSource) {
    ASSERT_TRUE(MakeFile(cd + QStringLiteral("AUTORUN.INF"),
                         "[autorun]\r\nopen=setup.exe\r\n[Options]\r\nVersion=3.4.5\r\n"));
    const QString ini = base + QStringLiteral("SORBELA.INI");
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=RELEASESET;LOCALPATH=") + base), 0);
    EXPECT_EQ(TestFiles::ReadAll(ini), QByteArray("[QROVE]\r\nVersion=3.4.5\r\n"));

    // An empty RELEASE= counts as given: the source is not read.
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=RELEASESET;RELEASE=")), 0);
    EXPECT_EQ(TestFiles::ReadAll(ini), QByteArray("[QROVE]\r\nVersion=\r\n"));

    // No AUTORUN.INF: an empty version.
    ASSERT_TRUE(QFile::remove(cd + QStringLiteral("AUTORUN.INF")));
    ASSERT_TRUE(TestFiles::WriteAll(ini, "[QROVE]\r\nVersion=1\r\n"));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=RELEASESET")), 0);
    EXPECT_EQ(TestFiles::ReadAll(ini), QByteArray("[QROVE]\r\nVersion=\r\n"));
}

TEST_F(ActionsTest, ReleaseStampFailuresAreAlwaysCritical) {
    // Without a session and without RELEASE= there is no installation source.
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=RELEASESET;LOCALPATH=") + base, true), 2);
    EXPECT_EQ(Description(), QStringLiteral("Kxr not set."));
    EXPECT_EQ(Source(), QStringLiteral("PelRunDll.ReleaseSet"));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=RELEASESET;RELEASE=1;FOO=1")), 2);
    EXPECT_EQ(Description(), QStringLiteral("Unknown parm: FOO="));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("SORBELA.INI")));
    // A release that cannot stand on one INI line.
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=RELEASESET;RELEASE=a\nb;LOCALPATH=") + base), 2);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("SORBELA.INI")));
}

// --- Pause ---------------------------------------------------------------------------------------

TEST_F(ActionsTest, PauseLengths) {
    const struct {
        const char* items;
        qint32 result;
        const char* description;
    } cases[] = {
        {"ACTION=SLEEP;TIME=0", 0, ""},
        {"ACTION=SLEEP;TIME=-5", 0, ""},
        {"ACTION=SLEEP;TIME=0.5", 0, ""},  // halves go to the even neighbour
        {"ACTION=SLEEP;TIME=x", 0, ""},
        {"ACTION=SLEEP;TIME=0;FOO=1", 0, "Unknown parm: FOO="},  // passed over
        {"ACTION=SLEEP;TIME=2147484", 2, "Overflow"},
        {"ACTION=SLEEP;TIME=-2147484", 2, "Overflow"},
        {"ACTION=SLEEP;TIME=0;BAD", 2, "Errore di sintassi."},
        {"ACTION=SLEEP;TIME=0;ACTION=RELEASESET;RELEASE=7", 0, ""},  // both run
    };
    for (const auto& c : cases) {
        KxRtxOle::Utility::ErrorClear();
        EXPECT_EQ(RunItems(QLatin1String(c.items) + QStringLiteral(";LOCALPATH=") + base), c.result)
            << c.items;
        EXPECT_EQ(Description(), QLatin1String(c.description)) << c.items;
    }
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("SORBELA.INI")),
              QByteArray("[QROVE]\r\nVersion=7\r\n"));
}

TEST_F(ActionsTest, PauseKeepsTheEventsGoing) {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=SLEEP;TIME=1")), 0);
    EXPECT_TRUE(fired);
}

// --- Demo files ----------------------------------------------------------------------------------

TEST_F(ActionsTest, DemoFilesUnpackInOrderAndStopAtTheFirstDamagedOne) {
    const QString src = dir.filePath(QStringLiteral("src"));
    ASSERT_TRUE(MakeFile(src + QStringLiteral("/home.htm"), "<html></html>"));
    ASSERT_TRUE(MakeFile(src + QStringLiteral("/img/a.gif"), "GIF89a"));
    ASSERT_FALSE(KxRtxOle::Utility::PackFiles(src, base + QStringLiteral("HTML.QCF")));
    ASSERT_TRUE(TestFiles::WriteAll(base + QStringLiteral("PROFILES.QCF"), "not packed"));
    ASSERT_FALSE(KxRtxOle::Utility::PackFiles(src, base + QStringLiteral("DATI.QCF")));

    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYDEMOFILES;TITLE=Demo;LOCALPATH=") + base), 1);
    EXPECT_EQ(Source(), QStringLiteral("Utility.UnpackFiles"))
        << Source().toStdString() << " " << Description().toStdString();
    EXPECT_TRUE(
        KxRtxOle::Utility::LastErrorTrail().contains(QStringLiteral("PelRunDll.DemoFilesCopy")));
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("HTML/img/a.gif")), QByteArray("GIF89a"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("HTML.QCF")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("PROFILES.QCF")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("DATI.QCF")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("DATI")));
    ASSERT_EQ(dialogs->waits.size(), 1u);
    EXPECT_EQ(dialogs->waits[0].caption, QStringLiteral("Demo"));
    EXPECT_EQ(dialogs->open, 0);

    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYDEMOFILES;CRITICALERROR=1")), 2);

    // Nothing left to unpack but the good one.
    ASSERT_TRUE(QFile::remove(base + QStringLiteral("PROFILES.QCF")));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYDEMOFILES")), 0);
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/home.htm")),
              QByteArray("<html></html>"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("DATI.QCF")));
    EXPECT_EQ(dialogs->open, 0);
}

TEST_F(ActionsTest, FileActionsNeedTheBaseFolderAndTheSession) {
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYDEMOFILES")), 1);
    EXPECT_EQ(Description(), QStringLiteral("Impossibile determinare il path di installazione."));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYPROFILES")), 1);
    EXPECT_EQ(Description(), QStringLiteral("Impossibile determinare il path di installazione."));
    EXPECT_TRUE(dialogs->waits.empty());
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=DOWNLOAD;LOCALPATH=") + base, true), 1);
    EXPECT_EQ(Description(), QStringLiteral("Kxr not set."));
    EXPECT_EQ(Source(), QStringLiteral("PelRunDll.FileDownload"));
}

// --- Profiles ------------------------------------------------------------------------------------

TEST_F(ActionsTest, ProfilesComeFromTheInstallationSource) {
    ASSERT_TRUE(MakeFile(cd + QStringLiteral("SETUP/PEL/PROFILES/LETTORE.PRF"), "profile"));
    ASSERT_TRUE(MakeFile(base + QStringLiteral("PROFILES/LETTORE.PRF"), "old"));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYPROFILES;LOCALPATH=") + base), 0);
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("PROFILES/LETTORE.PRF")),
              QByteArray("profile"));
    EXPECT_EQ(dialogs->waits.size(), 1u);

    // No source folder: the copy fails.
    QDir(cd + QStringLiteral("SETUP")).removeRecursively();
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYPROFILES")), 1);
    EXPECT_EQ(dialogs->open, 0);
}

// --- Download ------------------------------------------------------------------------------------

// Answers every request with one canned HTTP answer, or not at all.
class CannedHttp final {
public:
    explicit CannedHttp(QByteArray answer) : answer_(std::move(answer)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request += socket->readAll();
                    if (!request.contains("\r\n\r\n") || answer_.isEmpty())
                        return;
                    socket->write(answer_);
                    socket->disconnectFromHost();
                });
            }
        });
        (void)server_.listen(QHostAddress::LocalHost);
    }
    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(server_.serverPort())
            .arg(QLatin1String(path));
    }
    QByteArray request;

private:
    QTcpServer server_;
    QByteArray answer_;
};

TEST_F(ActionsTest, DownloadOverHttpReplacesTheTargetWhole) {
    CannedHttp http("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    ASSERT_TRUE(MakeFile(base + QStringLiteral("DATI/old.txt"), "old"));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=DOWNLOAD;source= %1 ;TARGET=%2NEW/file.txt;"
                                      "LOCALPATH=%2")
                           .arg(http.Url("/files/a.txt"), base)),
              0)
        << Description().toStdString();
    EXPECT_TRUE(http.request.startsWith("GET /files/a.txt HTTP/1.1\r\n"));
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("NEW/file.txt")), QByteArray("hello"));
    EXPECT_EQ(dialogs->waits.size(), 1u);
    EXPECT_EQ(dialogs->open, 0);

    // A relative target lies in the base folder.
    EXPECT_EQ(
        RunItems(
            QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=DATI/old.txt").arg(http.Url("/b"))),
        0);
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/old.txt")), QByteArray("hello"));
}

TEST_F(ActionsTest, FailedDownloadsLeaveTheTargetAlone) {
    CannedHttp missing(
        "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope");
    ASSERT_TRUE(MakeFile(base + QStringLiteral("DATI/keep.txt"), "keep"));
    EXPECT_EQ(
        RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2DATI/keep.txt;LOCALPATH=%2")
                     .arg(missing.Url("/x"), base)),
        1);
    EXPECT_TRUE(Description().contains(QStringLiteral("non riuscito")))
        << Description().toStdString();
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/keep.txt")), QByteArray("keep"));

    CannedHttp silent{QByteArray()};
    dll = std::make_unique<PelRunDll>(PelRunDll::Ports{dialogs, {}, 200});
    EXPECT_EQ(
        RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2DATI/keep.txt;LOCALPATH=%2")
                     .arg(silent.Url("/x"), base)),
        1);
    EXPECT_TRUE(Description().startsWith(QStringLiteral("Nessuna risposta")))
        << Description().toStdString();
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/keep.txt")), QByteArray("keep"));
    EXPECT_EQ(QDir(base + QStringLiteral("DATI")).entryList(QDir::Files),
              QStringList{QStringLiteral("keep.txt")});
}

// A download whose wait the program ends from outside (it quits while the server says nothing)
// fails and leaves the target as it was: it never had an answer to write.
TEST_F(ActionsTest, ADownloadEndedFromOutsideFails) {
    ASSERT_TRUE(MakeFile(base + QStringLiteral("DATI/keep.txt"), "keep"));
    CannedHttp silent{QByteArray()};
    QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(
        RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2DATI/keep.txt;LOCALPATH=%2")
                     .arg(silent.Url("/x"), base)),
        1);
    EXPECT_TRUE(Description().contains(QStringLiteral("interrotto")))
        << Description().toStdString();
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/keep.txt")), QByteArray("keep"));
    EXPECT_EQ(QDir(base + QStringLiteral("DATI")).entryList(QDir::Files),
              QStringList{QStringLiteral("keep.txt")});
    // The quit asked for is spent, so that the loops after this test run.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    (void)QCoreApplication::exec();
}

// The answers a server may give, read as HTTP reads them: in chunks, after a provisional answer,
// to the end of the connection, after a redirect (followed only to http or https, and only so
// often); an answer cut short, not HTTP at all or with a head larger than a head may be fails and
// leaves the target as it was.
TEST_F(ActionsTest, DownloadsReadTheAnswersOfHttp) {
    CannedHttp target("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nmoved!");
    const struct {
        QByteArray answer;
        const char* fetched;  // nullptr: refused
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"
         "6;note=x\r\n world\r\n0\r\nX-After: 1\r\n\r\n",
         "hello world"},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
        {"HTTP/1.0 200 OK\r\n\r\nto the end", "to the end"},
        {"HTTP/1.1 302 Found\r\nLocation: " + target.Url("/elsewhere").toUtf8() +
             "\r\nContent-Length: 3\r\n\r\nold",
         "moved!"},
        {"HTTP/1.1 204 No Content\r\n\r\n", ""},
        {"HTTP/1.1 301 Moved\r\nLocation: ftp://127.0.0.1/x\r\n\r\n", nullptr},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", nullptr},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n", nullptr},
        {"SSH-2.0-OpenSSH\r\n\r\n", nullptr},
        // A server that redirects to itself for ever, or whose head never ends.
        {"HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n", nullptr},
        {"HTTP/1.1 200 OK\r\n" + QByteArray("X-Padding: 1\r\n").repeated(30000) +
             "Content-Length: 2\r\n\r\nok",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.left(80).toStdString());
        ASSERT_TRUE(MakeFile(base + QStringLiteral("DATI/f.txt"), "keep"));
        CannedHttp http(c.answer);
        EXPECT_EQ(RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2DATI/f.txt;"
                                          "LOCALPATH=%2")
                               .arg(http.Url("/f"), base)),
                  c.fetched != nullptr ? 0 : 1)
            << Description().toStdString();
        EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/f.txt")),
                  QByteArray(c.fetched != nullptr ? c.fetched : "keep"));
    }

    // A URL that names a user signs in when asked to, and its password is never told.
    CannedHttp locked(
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
        "Content-Length: 4\r\n\r\nnope");
    const QString url = locked.Url("/f").replace(QStringLiteral("http://"),
                                                 QStringLiteral("http://lettore:segreto@"));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2DATI/f.txt;LOCALPATH=%2")
                           .arg(url, base)),
              1);
    EXPECT_TRUE(Description().contains(QStringLiteral("HTTP 401"))) << Description().toStdString();
    EXPECT_FALSE(Description().contains(QStringLiteral("segreto")));
    EXPECT_EQ(locked.request.count("GET /f HTTP/1.1\r\n"), 2) << locked.request.toStdString();
    EXPECT_TRUE(locked.request.contains("\r\nAuthorization: Basic " +
                                        QByteArray("lettore:segreto").toBase64() + "\r\n"));
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/f.txt")), QByteArray("keep"));
}

// Answers a request with `chunks` pieces of "0123456789", one every `gapMs`: a large file that
// arrives steadily.
class TricklingHttp final {
public:
    TricklingHttp(int chunks, int gapMs) : chunks_(chunks) {
        timer_.setInterval(gapMs);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            socket_ = server_.nextPendingConnection();
            socket_->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: ") +
                           QByteArray::number(chunks_ * 10) + "\r\nConnection: close\r\n\r\n");
            timer_.start();
        });
        QObject::connect(&timer_, &QTimer::timeout, &server_, [this] {
            if (socket_ == nullptr)
                return;
            socket_->write("0123456789");
            if (++sent_ == chunks_) {
                timer_.stop();
                socket_->disconnectFromHost();
            }
        });
        (void)server_.listen(QHostAddress::LocalHost);
    }
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/big").arg(server_.serverPort());
    }

private:
    QTcpServer server_;
    QTimer timer_;
    QPointer<QTcpSocket> socket_;
    int chunks_ = 0;
    int sent_ = 0;
};

// The time limit is on silence, not on the whole transfer: a file that keeps arriving for
// longer than the limit is fetched whole. The gaps stay well under the limit even when a loaded
// machine holds this process back for a moment (a 200-ms limit beside 60-ms gaps was not).
TEST_F(ActionsTest, ADownloadThatKeepsArrivingOutlastsTheLimit) {
    TricklingHttp http(12, 250);
    dll = std::make_unique<PelRunDll>(PelRunDll::Ports{dialogs, {}, 2000});
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2DATI/big.txt;"
                                      "LOCALPATH=%2")
                           .arg(http.Url(), base)),
              0)
        << Description().toStdString();
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/big.txt")),
              QByteArray("0123456789").repeated(12));
}

// A download larger than it may be is refused, whether the server declares its length or just
// goes on sending: the target stays as it was and nothing of the answer is left behind.
TEST_F(ActionsTest, ADownloadLargerThanItsLimitIsRefused) {
    ASSERT_TRUE(MakeFile(base + QStringLiteral("DATI/keep.txt"), "keep"));
    PelRunDll::Ports ports{dialogs, {}, 5000};
    ports.downloadLimitBytes = 40;
    dll = std::make_unique<PelRunDll>(ports);
    CannedHttp declared(
        "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n"
        "Connection: close\r\n\r\nhello");
    CannedHttp undeclared(QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") +
                          QByteArray(100, 'x'));
    TricklingHttp steady(8, 10);
    for (const QString& url : {declared.Url("/a"), undeclared.Url("/b"), steady.Url()}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(
            RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2DATI/keep.txt;LOCALPATH=%2")
                         .arg(url, base)),
            1);
        EXPECT_TRUE(Description().contains(QStringLiteral("supera i 40 byte")))
            << Description().toStdString();
        EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/keep.txt")), QByteArray("keep"));
        EXPECT_EQ(QDir(base + QStringLiteral("DATI")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("keep.txt")});
    }
}

// Serves one answer of `length` bytes, with its length declared, from a thread of its own and
// as fast as the reader takes it: the program's side has to keep pace with a real server.
class StreamingHttp final {
public:
    explicit StreamingHttp(qint64 length) : length_(length) {
        listener_ = LoopbackListener::Open(1, port_);
        if (listener_ >= 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~StreamingHttp() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/stream").arg(port_); }

private:
    void serve() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length_) +
            "\r\nConnection: close\r\n\r\n";
        bool ok =
            ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
        const QByteArray chunk(64 << 10, 'q');
        for (qint64 sent = 0; ok && sent < length_; sent += chunk.size())
            ok = ::send(client, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) ==
                 chunk.size();
        ::close(client);
    }

    qint64 length_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

// A download goes to the file as it arrives: 300 MB cost the program no more memory than a small
// one, also when the program is slower than the network (a loaded machine, a slow disk), and
// when it stops taking what arrives for a while, again and again (a machine that holds it back):
// what it has not taken waits in the network.
TEST_F(ActionsTest, ALargeDownloadKeepsMemoryFlat) {
    constexpr qint64 kLength = qint64{300} << 20;
    for (const int stallMs : {0, 300}) {
        SCOPED_TRACE(stallMs);
        StreamingHttp http(kLength);
        QTimer busy;
        busy.setInterval(0);
        QElapsedTimer clock;
        clock.start();
        qint64 nextStall = 100;
        QObject::connect(&busy, &QTimer::timeout, [&] {
            ::usleep(200);
            if (stallMs > 0 && clock.elapsed() >= nextStall) {
                QThread::msleep(stallMs);
                nextStall = clock.elapsed() + 100;
            }
        });
        busy.start();
        const TestMemory::PeakGrowth growth;
        EXPECT_EQ(RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2DATI/big.bin;"
                                          "LOCALPATH=%2")
                               .arg(http.Url(), base)),
                  0)
            << Description().toStdString();
        const qint64 grown = growth.Bytes();
        busy.stop();
        EXPECT_EQ(QFileInfo(base + QStringLiteral("DATI/big.bin")).size(), kLength);
        if (growth.Available()) {
            EXPECT_LT(grown, qint64{48} << 20) << grown;
        }
        QFile::remove(base + QStringLiteral("DATI/big.bin"));
    }
}

// Without a limit of its own the site takes the program's: a server that declares 10 GB is
// refused at once, whatever the disk has free; a site's limit in its INI file counts instead.
TEST_F(ActionsTest, ADeclaredLengthBeyondTheLimitIsRefusedAtOnce) {
    CannedHttp huge(
        "HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\nConnection: close\r\n\r\nhello");
    CannedHttp twoMegabytes(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2097152\r\n"
                                       "Connection: close\r\n\r\n") +
                            QByteArray(2 << 20, 'x'));
    const QString items =
        QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2DATI/f.bin;LOCALPATH=%2");
    const QString ini = base + QStringLiteral("SORBELA.INI");
    const struct {
        const char* setting;
        bool twoTaken;
        const char* limit;
    } cases[] = {
        {nullptr, true, "2147483648"},
        {"DownloadLimitMB=1", false, "1048576"},
        {"DownloadLimitMB=0", true, "2147483648"},
        {"DownloadLimitMB=lots", true, "2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting == nullptr ? "none" : c.setting);
        QFile::remove(ini);
        if (c.setting != nullptr) {
            ASSERT_TRUE(TestFiles::WriteAll(
                ini, QByteArray("[QROVE]\r\n") + c.setting + QByteArray("\r\n")));
        }
        QFile::remove(base + QStringLiteral("DATI/f.bin"));
        EXPECT_EQ(RunItems(items.arg(huge.Url("/huge"), base)), 1);
        EXPECT_TRUE(Description().contains(QStringLiteral("supera i %1 byte").arg(c.limit)))
            << Description().toStdString();
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("DATI/f.bin")));
        EXPECT_EQ(RunItems(items.arg(twoMegabytes.Url("/two"), base)), c.twoTaken ? 0 : 1)
            << Description().toStdString();
        EXPECT_EQ(QFileInfo::exists(base + QStringLiteral("DATI/f.bin")), c.twoTaken);
    }
}

TEST_F(ActionsTest, DownloadFromAFileUrl) {
    const QString from = dir.filePath(QStringLiteral("from.bin"));
    ASSERT_TRUE(TestFiles::WriteAll(from, QByteArray("\x00\x01\xff", 3)));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2x/to.bin;LOCALPATH=%2")
                           .arg(QUrl::fromLocalFile(from).toString(), base)),
              0)
        << Description().toStdString();
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("x/to.bin")), QByteArray("\x00\x01\xff", 3));
}

// The targets docs/formats.md names: one relative to the base folder with its folder, and one in
// the base folder itself by its absolute path (a bare name is refused, see below).
TEST_F(ActionsTest, DownloadTargetsAsTheDocsNameThem) {
    const QString from = dir.filePath(QStringLiteral("mark1.txt"));
    ASSERT_TRUE(TestFiles::WriteAll(from, "mark\n"));
    for (const QString target :
         {QStringLiteral("DATI/mark1.txt"), base + QStringLiteral("mark1.txt")}) {
        EXPECT_EQ(RunItems(QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;TARGET=%2;LOCALPATH=%3")
                               .arg(QUrl::fromLocalFile(from).toString(), target, base)),
                  0)
            << target.toStdString() << ": " << Description().toStdString();
        EXPECT_EQ(TestFiles::ReadAll(QDir(base).absoluteFilePath(target)), QByteArray("mark\n"))
            << target.toStdString();
    }
}

// A link in the base folder never carries a download out of it: a link at the target is
// replaced by the file (never written through), and a target whose link leads out is refused
// before any folder is made.
TEST_F(ActionsTest, DownloadsReplaceALinkAtTheTargetAndFollowNoneOut) {
    const QString from = dir.filePath(QStringLiteral("from.bin"));
    ASSERT_TRUE(TestFiles::WriteAll(from, QByteArray("new")));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(TestFiles::WriteAll(victim, QByteArray("victim")));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(MakeFile(base + QStringLiteral("DATI/real.txt"), "real"));
    ASSERT_TRUE(QFile::link(victim, base + QStringLiteral("DATI/out.txt")));
    ASSERT_TRUE(QFile::link(elsewhere, base + QStringLiteral("DATI/outdir")));
    ASSERT_TRUE(
        QFile::link(base + QStringLiteral("DATI/real.txt"), base + QStringLiteral("DATI/in.txt")));
    const QString items = QStringLiteral("ACTION=DOWNLOAD;SOURCE=%1;LOCALPATH=%2;TARGET=")
                              .arg(QUrl::fromLocalFile(from).toString(), base);
    for (const QString& target :
         {QStringLiteral("DATI/out.txt"), QStringLiteral("DATI/outdir/sub/x.txt")}) {
        EXPECT_EQ(RunItems(items + target), 1) << target.toStdString();
        EXPECT_EQ(Description(),
                  QStringLiteral("Il file %1 è fuori dalla cartella del programma.").arg(target));
    }
    EXPECT_EQ(TestFiles::ReadAll(victim), QByteArray("victim"));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    EXPECT_EQ(RunItems(items + QStringLiteral("DATI/in.txt")), 0) << Description().toStdString();
    EXPECT_FALSE(QFileInfo(base + QStringLiteral("DATI/in.txt")).isSymLink());
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/in.txt")), QByteArray("new"));
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("DATI/real.txt")), QByteArray("real"));
}

TEST_F(ActionsTest, DownloadItemsAndTargets) {
    const QString url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("none"))).toString();
    const struct {
        QString items;
        qint32 result;
        QString description;
    } cases[] = {
        {QStringLiteral("SOURCE=") + url, 1, QStringLiteral("No FILE.")},
        {QStringLiteral("TARGET=a/b"), 0, QString()},  // no URL and no remote server: nothing to do
        {QStringLiteral("SOURCE=") + url + QStringLiteral(";TARGET=plain"), 1,
         QStringLiteral("Il file di destinazione plain non ha una cartella.")},
        {QStringLiteral("SOURCE=") + url + QStringLiteral(";TARGET=../out/x"), 1,
         QStringLiteral("Il file ../out/x è fuori dalla cartella del programma.")},
        {QStringLiteral("SOURCE=") + url + QStringLiteral(";TARGET=/etc/x"), 1,
         QStringLiteral("Il file /etc/x è fuori dalla cartella del programma.")},
        {QStringLiteral("SOURCE=") + url + QStringLiteral(";TARGET=a\\..\\..\\x"), 1,
         QStringLiteral("Il file a\\..\\..\\x è fuori dalla cartella del programma.")},
        {QStringLiteral("SOURCE=") + url + QStringLiteral(";FOO=1"), 1,
         QStringLiteral("Unknown parm: FOO=")},
        // A remote path without a remote server: passed over, unknown items and all; the next
        // action runs.
        {QStringLiteral("SOURCE=files/a;FOO=1;ACTION=RELEASESET;RELEASE=9"), 0, QString()},
    };
    for (const auto& c : cases) {
        KxRtxOle::Utility::ErrorClear();
        EXPECT_EQ(RunItems(QStringLiteral("ACTION=DOWNLOAD;LOCALPATH=%1;").arg(base) + c.items),
                  c.result)
            << c.items.toStdString();
        EXPECT_EQ(Description(), c.description) << c.items.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out"))));
    EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("SORBELA.INI")),
              QByteArray("[QROVE]\r\nVersion=9\r\n"));
}

// --- Fax set-up ----------------------------------------------------------------------------------

class FaxTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        const QString fax = cd + QStringLiteral("SETUP/FAX/");
        ASSERT_TRUE(MakeFile(fax + QStringLiteral("CONFIG.INI"), "[FaxInstall]\r\nLang=IT\r\n"));
        // The set-up lists what it finds and keeps its configuration in its log.
        ASSERT_TRUE(MakeFile(fax + QStringLiteral("FAXINSTALL.EXE"),
                             "#!/bin/sh\nls > xinstall.log\necho \"$1\" >> xinstall.log\n"
                             "cat \"$1\" >> xinstall.log\n"));
        ASSERT_TRUE(QFile::setPermissions(fax + QStringLiteral("FAXINSTALL.EXE"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        programs = dir.filePath(QStringLiteral("programs/Kolvern/FAX/"));
        ASSERT_TRUE(QDir().mkpath(programs));
        temp = dir.filePath(QStringLiteral("tmp"));
    }
    // What the shared temp folder holds.
    QStringList tempEntries() const {
        return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
    QString programs;
    QString temp;
};

TEST_F(FaxTest, SetupRunsFromAScratchCopyAndAsksForARestart) {
    ASSERT_TRUE(MakeFile(temp + QStringLiteral("/DVFAX/left.txt"), "earlier run"));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=FAXSETUP")), 4) << Description().toStdString();
    const QByteArray log = TestFiles::ReadAll(programs + QStringLiteral("xinstall.log"));
    EXPECT_EQ(log, QByteArray("CONFIG.INI\nFAXINSTALL.EXE\nxinstall.log\nCONFIG.INI\n[FaxInstall]"
                              "\r\nLang=IT\r\nAppPath=") +
                       programs.toUtf8() + "DVFAX.EXE\r\n");
    // The run's own folder is gone; another's is left alone.
    EXPECT_EQ(tempEntries(), QStringList{QStringLiteral("DVFAX")});
    EXPECT_EQ(TestFiles::ReadAll(temp + QStringLiteral("/DVFAX/left.txt")), "earlier run");
    EXPECT_TRUE(boxes.empty());

    const struct {
        const char* items;
        qint32 result;
    } cases[] = {{"NOREBOOT=1", 0},
                 {"NOREBOOT=0", 4},
                 {"NOREBOOT=x", 4},
                 {"NOREBOOT=1;NOREBOOT=0", 4},
                 {"CRITICALERROR=0;FOO=1", 2},
                 // The action gives 2; the run then meets the broken item itself.
                 {"BAD", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(RunItems(QStringLiteral("ACTION=FAXSETUP;") + QLatin1String(c.items)), c.result)
            << c.items;
}

TEST_F(FaxTest, AMissingSourceIsAskedForUntilCancelled) {
    QDir(cd + QStringLiteral("SETUP")).removeRecursively();
    answers = {1, 2};
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=FAXSETUP;TITLE=Fax")), 2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Impossibile accedere al CD-ROM di installazione. "
                                            "Inserire il CD-ROM nel lettore e premere invio."));
    EXPECT_EQ(boxes[0].buttons, 1 + 48);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Fax"));
    EXPECT_TRUE(tempEntries().isEmpty());
}

// Another user of the machine may plant a link at any fixed name in the shared temp folder: the
// set-up runs in a new folder of its own that no one else may enter, and the folder the link
// leads to is left whole.
TEST_F(FaxTest, ALinkInTheTempFolderLeavesItsTargetWhole) {
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(MakeFile(other + QStringLiteral("/keep.txt"), "someone's"));
    ASSERT_TRUE(MakeFile(other + QStringLiteral("/FAXINSTALL.EXE"), "#!/bin/sh\ntouch ran\n"));
    ASSERT_TRUE(QFile::setPermissions(other + QStringLiteral("/FAXINSTALL.EXE"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const char* name : {"DVFAX", "DVFAX.XXXXXX"})
        ASSERT_TRUE(QFile::link(other, temp + u'/' + QLatin1String(name)));
    // The set-up tells where it ran and who may enter there.
    ASSERT_TRUE(MakeFile(cd + QStringLiteral("SETUP/FAX/FAXINSTALL.EXE"),
                         "#!/bin/sh\npwd -P > xinstall.log\nstat -c %a . >> xinstall.log\n"));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=FAXSETUP;NOREBOOT=1")), 0)
        << Description().toStdString();
    const QList<QByteArray> log =
        TestFiles::ReadAll(programs + QStringLiteral("xinstall.log")).split('\n');
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QFile::encodeName(QDir(temp).canonicalPath()) + "/DVFAX."))
        << log[0].toStdString();
    EXPECT_EQ(log[1], "700");
    EXPECT_EQ(QDir(other).entryList(QDir::Files),
              (QStringList{QStringLiteral("FAXINSTALL.EXE"), QStringLiteral("keep.txt")}));
    EXPECT_EQ(TestFiles::ReadAll(other + QStringLiteral("/keep.txt")), "someone's");
    EXPECT_EQ(tempEntries(),
              (QStringList{QStringLiteral("DVFAX"), QStringLiteral("DVFAX.XXXXXX")}));
}

// What the set-up made in its scratch folder goes with it; a link it left there goes as a link.
TEST_F(FaxTest, TheScratchFolderGoesWholeWithWhatTheSetupMadeInIt) {
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(MakeFile(other + QStringLiteral("/keep.txt"), "someone's"));
    const QString program = cd + QStringLiteral("SETUP/FAX/FAXINSTALL.EXE");
    ASSERT_TRUE(MakeFile(program, "#!/bin/sh\nmkdir -p sub/deeper\ntouch sub/deeper/f\nln -s '" +
                                      other.toUtf8() + "' sub/link\n"));
    ASSERT_TRUE(
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=FAXSETUP;NOREBOOT=1")), 0)
        << Description().toStdString();
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(u' ').toStdString();
    EXPECT_EQ(TestFiles::ReadAll(other + QStringLiteral("/keep.txt")), "someone's");
}

// The working folder may be anyone's: with a base that names no full folder (a bare name, a
// relative one, an empty value, none before the logon) or a relative base folder, nothing the
// working folder holds is copied, read or run.
TEST_F(FaxTest, NothingIsTakenFromTheWorkingFolder) {
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString marker = dir.filePath(QStringLiteral("ran"));
    ASSERT_TRUE(MakeFile(work + QStringLiteral("/SETUP/FAX/CONFIG.INI"), "[FaxInstall]\r\n"));
    ASSERT_TRUE(MakeFile(work + QStringLiteral("/SETUP/FAX/FAXINSTALL.EXE"),
                         "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n"));
    ASSERT_TRUE(QFile::setPermissions(work + QStringLiteral("/SETUP/FAX/FAXINSTALL.EXE"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(MakeFile(work + QStringLiteral("/SETUP/PEL/PROFILES/LETTORE.PRF"), "theirs"));
    ASSERT_TRUE(MakeFile(work + QStringLiteral("/AUTORUN.INF"), "[Options]\r\nVersion=9\r\n"));
    ASSERT_TRUE(MakeFile(work + QStringLiteral("/rel/HTML.QCF"), "packed"));
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    const struct Back {
        QString path;
        ~Back() { (void)QDir::setCurrent(path); }
    } back{saved};

    KxRegSvr::Registry beforeLogon;
    const struct {
        const char* htmlPath;  // null: the session before the logon, without variables
    } cases[] = {{"index.htm"}, {"SETUP/index.htm"}, {""}, {nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.htmlPath == nullptr ? "before the logon" : c.htmlPath);
        KxRegSvr::Registry* session = &beforeLogon;
        if (c.htmlPath != nullptr) {
            registry.Variables().Set(QStringLiteral("HTMLPATH"), QLatin1String(c.htmlPath));
            session = &registry;
        }
        const auto run = [&](const QString& items) {
            QString packet = QStringLiteral("PELRUN.PelRunDll,") + items;
            qint32 mode = 1;
            return dll->Run(packet, mode, session);
        };
        EXPECT_EQ(run(QStringLiteral("ACTION=FAXSETUP;NOREBOOT=1")), 2);
        EXPECT_EQ(Description(),
                  QStringLiteral("Impossibile determinare la cartella di installazione: la "
                                 "variabile HTMLPATH non indica un percorso completo."));
        EXPECT_EQ(run(QStringLiteral("ACTION=COPYPROFILES;LOCALPATH=") + base), 1);
        EXPECT_EQ(run(QStringLiteral("ACTION=RELEASESET;LOCALPATH=") + base), 2);
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(tempEntries().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(marker));
        EXPECT_TRUE(QDir(base).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    }
    const struct {
        const char* action;
        qint32 result;
    } relative[] = {{"RELEASESET;RELEASE=1", 2}, {"COPYDEMOFILES", 1}};
    for (const auto& r : relative) {
        EXPECT_EQ(RunItems(QStringLiteral("ACTION=%1;LOCALPATH=rel").arg(QLatin1String(r.action))),
                  r.result)
            << r.action;
        EXPECT_EQ(Description(),
                  QStringLiteral("La cartella del programma \"rel\" non è un percorso completo."));
    }
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/rel/SORBELA.INI")));
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/rel/HTML")));
}

// A value without a folder of its own is taken in the registry's folder, as its other names
// are: the demo's "pages" gives the registry's folder.
TEST_F(FaxTest, ANameWithoutAFolderIsTakenInTheRegistrysFolder) {
    QTemporaryDir site;
    ASSERT_TRUE(site.isValid());
    QJsonObject root = SessionFixture::minimal();
    root[QStringLiteral("Variables")] = QJsonObject{{QStringLiteral("HTMLPATH"), "pages"}};
    const QString file = SessionFixture::write(site, root);
    KxRegSvr::Registry session;
    ASSERT_FALSE(session.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret")))
        << Description().toStdString();
    ASSERT_TRUE(QDir(cd).rename(QStringLiteral("SETUP"), site.filePath(QStringLiteral("SETUP"))));
    QString packet = QStringLiteral("PELRUN.PelRunDll,ACTION=FAXSETUP;NOREBOOT=1");
    qint32 mode = 1;
    EXPECT_EQ(dll->Run(packet, mode, &session), 0) << Description().toStdString();
    EXPECT_TRUE(QFileInfo::exists(programs + QStringLiteral("xinstall.log")));
    EXPECT_TRUE(tempEntries().isEmpty());
}

// --- Browser check -------------------------------------------------------------------------------

TEST_F(ActionsTest, BrowserCheckWithoutInstaller) {
    const struct {
        std::optional<QString> installed;
        const char* items;
        qint32 answer;
        qint32 result;
        qint32 boxCount;
        const char* ending;  // of the box's second line
    } cases[] = {
        {QStringLiteral("4.72.3110.0"), "VERSION=4.71", 6, 0, 0, ""},
        {QStringLiteral("108.0.5359.220"), "VERSION=90", 6, 0, 0, ""},
        {QStringLiteral("4.70.1300"), "VERSION=4.71", 6, 2, 1, "(4.70.1300)"},
        {std::nullopt, "", 6, 2, 1, "non risulta installato."},
        {QString(), "VERSION=4.71", 7, 0, 1, "non risulta installato."},
    };
    for (const auto& c : cases) {
        browserVersion = c.installed;
        boxes.clear();
        answers = {c.answer};
        EXPECT_EQ(RunItems(QStringLiteral("ACTION=IEDETECT;TITLE=Rove;") + QLatin1String(c.items)),
                  c.result)
            << c.items;
        ASSERT_EQ(static_cast<qint32>(boxes.size()), c.boxCount) << c.items;
        if (c.boxCount == 0)
            continue;
        const QStringList lines = boxes[0].text.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 4);
        EXPECT_TRUE(lines[1].endsWith(QLatin1String(c.ending))) << lines[1].toStdString();
        EXPECT_EQ(lines[3], QStringLiteral("Confermi l'uscita dall'applicazione?"));
        EXPECT_EQ(boxes[0].buttons, 4 + 48);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Rove"));
    }
    browserVersion.reset();
    answers = {7};
    boxes.clear();
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=IEDETECT")), 0);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral(
        "Per eseguire questa applicazione è necessario che sul PC sia installata una versione di "
        "Microsoft Internet Explorer 0.0.0 (o successiva).\r\n")));
}

TEST_F(ActionsTest, BrowserCheckOffersTheInstaller) {
    browserVersion = QStringLiteral("4.70");
    registry.Variables().Set(QStringLiteral("SETUPEXE"), QStringLiteral("/bin/true"));

    // No to the offer: the exit question repeats it.
    answers = {7, 7};
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=IEDETECT;VERSION=4.71;INSTALLPATH=$$SETUPEXE$$")), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("Vuoi eseguire adesso l'installazione?")));
    EXPECT_TRUE(boxes[1].text.startsWith(boxes[0].text + QStringLiteral("\r\nSi consiglia")));
    EXPECT_TRUE(dialogs->ies.empty());

    // Yes, then the close box: the exit question.
    boxes.clear();
    answers = {6, 6};
    const QString offer = QStringLiteral("ACTION=IEDETECT;VERSION=4.71;INSTALLPATH=$$SETUPEXE$$");
    EXPECT_EQ(RunItems(offer + QStringLiteral(";HWNDOWNER=77")), 2);
    ASSERT_EQ(dialogs->iePaths.size(), 1u);
    EXPECT_EQ(dialogs->iePaths[0], QStringLiteral("/bin/true"));
    EXPECT_EQ(dialogs->ies[0].owner, 77);
    EXPECT_EQ(boxes.size(), 2u);

    // Yes, then "Installa" with a program: end quietly.
    dialogs->ieAnswer = 0;
    answers = {6};
    EXPECT_EQ(RunItems(offer), 3);

    // "$$" without a session.
    answers = {6};
    EXPECT_EQ(RunItems(offer, true), 1);
    EXPECT_EQ(Description(), QStringLiteral("Kxr not set."));
    EXPECT_EQ(Source(), QStringLiteral("PelRunDll.IEDetect"));

    // A source root that cannot be found leaves the path box empty.
    dialogs->ieAnswer = 1;
    answers = {6, 7};
    EXPECT_EQ(
        RunItems(QStringLiteral("ACTION=IEDETECT;VERSION=4.71;INSTALLPATH=%%Setup\\ie\\setup")), 0);
    EXPECT_EQ(dialogs->iePaths.back(), QString());
}

TEST_F(ActionsTest, InstallerPathIsCheckedBeforeItStarts) {
    const struct {
        QString path;
        bool failed;
        const char* message;
    } cases[] = {
        {QStringLiteral("   "), true, "Nessun percorso specificato."},
        {dir.filePath(QStringLiteral("none.exe")), true,
         "Il file specificato non esiste o non è accessibile."},
        {dir.path(), true, "Non è stato specificato un file valido."},
        {cd + QStringLiteral("index.htm"), true,
         "Il file specificato non esiste o non è accessibile."},
        {QStringLiteral(" /bin/true "), false, ""},
        // Never looked for in the working folder.
        {QStringLiteral("true"), true, "Indicare il percorso completo del programma."},
        {QStringLiteral("bin/true"), true, "Indicare il percorso completo del programma."},
    };
    ASSERT_TRUE(TestFiles::WriteAll(cd + QStringLiteral("index.htm"), "<html>"));
    for (const auto& c : cases) {
        boxes.clear();
        frmIE form;
        form.Path = c.path;
        EXPECT_EQ(form.Command1_Click(0), !c.failed) << c.path.toStdString();
        EXPECT_EQ(form.Tag, c.failed ? QString() : QStringLiteral("*"));
        ASSERT_EQ(boxes.size(), c.failed ? 1u : 0u);
        if (c.failed) {
            EXPECT_EQ(Description(), QString::fromUtf8(c.message));
            EXPECT_EQ(Source(), QStringLiteral("frmIE.TestPath"));
        }
    }
    frmIE form;
    form.Tag = QStringLiteral("*");
    EXPECT_TRUE(form.Command1_Click(1));
    EXPECT_EQ(form.Tag, QString());
}

}  // namespace
