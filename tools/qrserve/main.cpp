// qrserve: the retrieval server. It logs on to a registry like a workstation does (the INI file's
// section "QREGISTRY"), with every database read from its local catalogue files, and answers the
// workstations' retrieval requests over TCP; the remote configuration files come from a folder.
//
//   qrserve --ini server.ini [--files DIR] [--bind 127.0.0.1] [--key-file FILE]
//           [--max-connections N] [--max-per-address 6] [--max-waiting N]
//           [--idle-timeout 120] [--first-request-timeout 10]
//           [--frame-timeout 15] [--reply-memory 256] [--drain-timeout 20]
//           [--search-threads N] [--search-time 5] [--generation-hold 300]
//           [--log FILE] [--log-size 10240] [--log-keep 5] PORT
//
// PORT 0 takes any free port. Once listening it prints "qrserve: listening on ADDRESS:PORT"
// (with " (TLS)" when the INI file's section "QRSERVE" names a certificate). Connections and
// failed requests are logged on standard error, or in the file of --log, renamed FILE.1 … at
// its size. See docs/remote.md.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>

#include "client/database/RecordTable.h"
#include "client/database/qlcContext.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Database.h"
#include "platform/session/IndexDef.h"
#include "platform/session/Registry.h"
#include "platform/ui/ProgramHelp.h"
#include "platform/ui/UiLanguage.h"
#include "tools/qrserve/RetrievalServer.h"
#include "tools/qrserve/RetrievalService.h"
#include "tools/qrserve/ServerLog.h"

namespace {

int refuse(const QString& text) {
    std::fprintf(stderr, "qrserve: %s\n", qPrintable(text));
    return 1;
}

// Why the file at `path` cannot be read, in words; "" when it can. A file that is not there is
// told as such, not as one that holds nothing.
QString fileFault(const QString& path) {
    switch (KxRtxOle::Utility::FileReadFault(path)) {
        case KxRtxOle::Utility::ReadFault::None:
            break;
        case KxRtxOle::Utility::ReadFault::Missing:
            return QStringLiteral("does not exist");
        case KxRtxOle::Utility::ReadFault::Folder:
            return QStringLiteral("is not a file but a folder");
        case KxRtxOle::Utility::ReadFault::NotAFile:
            return QStringLiteral("is not a file");
        case KxRtxOle::Utility::ReadFault::Unreadable:
            return QStringLiteral("cannot be read");
    }
    return {};
}

// Why a TLS server with `tls` fails a handshake, in the TLS library's words; "" when it does not.
// One handshake with itself over the loopback, which tries the certificate and the key together
// as a workstation's would.
QString handshakeFault(const QSslConfiguration& tls) {
    QSslConfiguration server = tls;
    // The check shows no certificate of its own.
    server.setPeerVerifyMode(QSslSocket::VerifyNone);
    QSslServer listener;
    listener.setSslConfiguration(server);
    if (!listener.listen(QHostAddress::LocalHost, 0))
        return QStringLiteral("no port for the check: %1").arg(listener.errorString());
    QString fault;
    QEventLoop loop;
    QObject::connect(&listener, &QSslServer::errorOccurred, &loop,
                     [&](QSslSocket* socket, QAbstractSocket::SocketError) {
                         if (fault.isEmpty())
                             fault = socket->errorString();
                         loop.quit();
                     });
    QSslSocket client;
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.setSslConfiguration(trusting);
    QObject::connect(&client, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
    QObject::connect(&client, &QSslSocket::errorOccurred, &loop, [&] {
        // The server's own cause, when it tells one, says more than the client's.
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(10000);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
    loop.exec();
    if (!fault.isEmpty())
        return fault;
    if (client.isEncrypted())
        return {};
    return client.errorString().isEmpty() ? QStringLiteral("the handshake did not end")
                                          : client.errorString();
}

// The TLS side of the server from section "QRSERVE" of the INI file: "Certificate" (PEM, with
// the chain after it) and "PrivateKey" (PEM, unencrypted) make the server speak TLS only;
// "ClientCertificates" (PEM) names the authorities whose certificates the workstations must
// show. No certificate: plain TCP. True on failure, the reason in `error`.
bool tlsFromIni(const QString& iniFile, QSslConfiguration& tls, QString& keyPath, QString& error) {
    const KxRtxOle::IniStore store(iniFile);
    const auto setting = [&store](const char* key) {
        return KxRtxOle::Utility::GetSetting(QStringLiteral("QRSERVE"), QLatin1String(key), {},
                                             store)
            .trimmed();
    };
    const QString certificate = setting("Certificate");
    const QString privateKey = setting("PrivateKey");
    keyPath = privateKey;
    const QString clients = setting("ClientCertificates");
    if (certificate.isEmpty() && privateKey.isEmpty() && clients.isEmpty())
        return false;
    if (!QSslSocket::supportsSsl()) {
        error = QStringLiteral("TLS is asked for, and this system's Qt has no TLS support.");
        return true;
    }
    // A setting that names a file the server cannot read.
    const auto unreadable = [&error](const QString& path, const char* setting) {
        const QString fault = fileFault(path);
        if (!fault.isEmpty())
            error = QStringLiteral("the file \"%1\" (%2 of section QRSERVE) %3.")
                        .arg(path, QLatin1String(setting), fault);
        return !fault.isEmpty();
    };
    if (unreadable(certificate, "Certificate"))
        return true;
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificate);
    if (chain.isEmpty()) {
        error = QStringLiteral("no certificate in \"%1\" (Certificate of section QRSERVE).")
                    .arg(certificate);
        return true;
    }
    // A certificate out of its dates fails every workstation's handshake: the server does not
    // start on it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QSslCertificate& own = chain.first();
    if (own.expiryDate() < now) {
        error = QStringLiteral(
                    "the certificate \"%1\" (Certificate of section QRSERVE) expired "
                    "on %2: renew it, or name the renewed one.")
                    .arg(certificate, own.expiryDate().toString(Qt::ISODate));
        return true;
    }
    if (own.effectiveDate() > now) {
        error = QStringLiteral(
                    "the certificate \"%1\" (Certificate of section QRSERVE) is not "
                    "valid before %2: is this machine's clock right?")
                    .arg(certificate, own.effectiveDate().toString(Qt::ISODate));
        return true;
    }
    if (unreadable(privateKey, "PrivateKey"))
        return true;
    QFile keyFile(privateKey);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral(
                    "the private key \"%1\" cannot be read (PrivateKey of section "
                    "QRSERVE).")
                    .arg(privateKey);
        return true;
    }
    QSslKey key(&keyFile, QSsl::Rsa);
    if (key.isNull()) {
        keyFile.seek(0);
        key = QSslKey(&keyFile, QSsl::Ec);
    }
    if (key.isNull()) {
        error = QStringLiteral(
                    "the private key \"%1\" (PrivateKey of section QRSERVE) holds no unencrypted "
                    "RSA or EC key in PEM form.")
                    .arg(privateKey);
        return true;
    }
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // A key that is not the certificate's (a site that renewed only its certificate) would let
    // the server listen and fail every workstation's handshake: it does not start on it.
    if (const QString fault = handshakeFault(tls); !fault.isEmpty()) {
        error = QStringLiteral(
                    "the private key \"%1\" (PrivateKey of section QRSERVE) and the certificate "
                    "\"%2\" (Certificate of section QRSERVE) make no TLS server: %3. Is the key "
                    "the certificate's own?")
                    .arg(privateKey, certificate, fault);
        return true;
    }
    if (clients.isEmpty()) {
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        return false;
    }
    if (unreadable(clients, "ClientCertificates"))
        return true;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(clients);
    if (authorities.isEmpty()) {
        error = QStringLiteral(
                    "no certificate in \"%1\" (ClientCertificates of section "
                    "QRSERVE).")
                    .arg(clients);
        return true;
    }
    tls.setCaCertificates(authorities);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return false;
}

// The toolkit's own warnings (a TLS handshake a client broke off, among them) go through the
// server's log, within its budget, as the clients' lines do.
ServerLog* toolkitLog = nullptr;

void toolkitMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (toolkitLog != nullptr)
        toolkitLog->Client(QStringLiteral("toolkit"), QStringLiteral("toolkit"), text);
    else
        std::fprintf(stderr, "qrserve: %s\n", qPrintable(text));
}

// SIGTERM and SIGINT end the event loop, so that the server ends as after a quit: its temporary
// folder removed, its session logged off. The handler only writes a byte to a pipe.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

bool quitOnSignals(QCoreApplication& app) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return true;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) != 0 ||
           ::sigaction(SIGINT, &action, nullptr) != 0;
}

// The first file of a database's catalogue that is not there (the record table's two files and
// each index's two), "" when every one is: a server without its catalogue would start and
// then fail every request.
QString missingCatalogueFile(KxRegSvr::Registry& registry, QString& database) {
    KxRegSvr::Databases& databases = registry.Databases();
    for (qint32 d = 1; d <= databases.Count(); ++d) {
        const KxRegSvr::Database& db = **databases.Item(d);
        database = db.Name;
        const KxRegSvr::IndexDefs& indexes = db.Indexes;
        for (qint32 i = 1; i <= indexes.Count(); ++i) {
            const KxRegSvr::IndexDef& index = **indexes.Item(i);
            const QStringList files =
                index.Style == 2
                    ? QStringList{RecordTable::AddressFile(
                                      qlcModule::DatabaseFilePath(db, index.Code)),
                                  RecordTable::RecordFile(
                                      qlcModule::DatabaseFilePath(db, index.Code))}
                    : QStringList{
                          qlcModule::DatabaseFilePath(db, QStringLiteral("_I.") + index.Code),
                          qlcModule::DatabaseFilePath(db, QStringLiteral("_L.") + index.Code)};
            for (const QString& file : files) {
                if (!QFileInfo(file).isFile())
                    return file;
            }
        }
    }
    return {};
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qrserve"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QR_PRODUCT_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers retrieval requests from the local catalogue files."));
    parser.addHelpOption();
    // "-V" as every other program of the package takes it; "-v" as the toolkit's own.
    const QCommandLineOption programVersion(
        {QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")},
        QStringLiteral("Displays version information."));
    parser.addOption(programVersion);
    const QCommandLineOption ini(
        QStringLiteral("ini"),
        QStringLiteral("INI file whose section QREGISTRY names the registry (required)."),
        QStringLiteral("file"));
    const QCommandLineOption files(
        QStringLiteral("files"),
        QStringLiteral("Folder of the configuration files served to the workstations."),
        QStringLiteral("folder"));
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption keyFile(
        QStringLiteral("key-file"),
        QStringLiteral("Key file of the enciphered credentials in the INI file."),
        QStringLiteral("file"));
    const ServerLimits defaults;
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections open at a time, in all (default: as many as an eighth of the "
                       "memory and half the open files allow, 64 to 100000); when all are taken, "
                       "they are shared by address."),
        QStringLiteral("count"));
    const QCommandLineOption maxPerAddress(
        QStringLiteral("max-per-address"),
        QStringLiteral("Connections open at a time from one address (default %1).")
            .arg(defaults.MaxPerAddress),
        QStringLiteral("count"), QString::number(defaults.MaxPerAddress));
    const QCommandLineOption maxWaiting(
        QStringLiteral("max-waiting"),
        QStringLiteral("Connections that have sent nothing yet held at a time, apart from the "
                       "connections (default: as many as the open files allow); when as many "
                       "wait, the oldest is closed for the next."),
        QStringLiteral("count"));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a connection may send and take nothing before it is closed "
                       "(default %1).")
            .arg(defaults.IdleTimeoutMs / 1000),
        QStringLiteral("seconds"), QString::number(defaults.IdleTimeoutMs / 1000));
    const QCommandLineOption firstRequestTimeout(
        QStringLiteral("first-request-timeout"),
        QStringLiteral("Seconds a new connection may send nothing before it is closed (default "
                       "%1, at most the idle time-out).")
            .arg(defaults.FirstRequestTimeoutMs / 1000),
        QStringLiteral("seconds"), QString::number(defaults.FirstRequestTimeoutMs / 1000));
    const QCommandLineOption frameTimeout(
        QStringLiteral("frame-timeout"),
        QStringLiteral("Seconds a request may take to arrive whole once begun (default %1).")
            .arg(defaults.FrameTimeoutMs / 1000),
        QStringLiteral("seconds"), QString::number(defaults.FrameTimeoutMs / 1000));
    const QCommandLineOption replyMemory(
        QStringLiteral("reply-memory"),
        QStringLiteral("MiB of replies all connections together may hold unsent (default %1); "
                       "beyond it requests wait until clients take their replies.")
            .arg(defaults.ReplyMemory >> 20),
        QStringLiteral("MiB"), QString::number(defaults.ReplyMemory >> 20));
    const QCommandLineOption drainTimeout(
        QStringLiteral("drain-timeout"),
        QStringLiteral("Seconds a client may take none of its reply before its connection is "
                       "closed (default %1).")
            .arg(defaults.DrainTimeoutMs / 1000),
        QStringLiteral("seconds"), QString::number(defaults.DrainTimeoutMs / 1000));
    const QCommandLineOption searchThreads(
        QStringLiteral("search-threads"),
        QStringLiteral("Threads that run searches (default: the machine's cores, 2 to 8; "
                       "SearchThreads of section QRSERVE); one more runs small searches only, and "
                       "one more judges which searches are small."),
        QStringLiteral("count"));
    const QCommandLineOption searchTime(
        QStringLiteral("search-time"),
        QStringLiteral("Seconds a search may run before it is answered as too costly (default "
                       "%1; SearchTime of section QRSERVE).")
            .arg(static_cast<double>(defaults.SearchBudgetUs) / 1e6),
        QStringLiteral("seconds"));
    const QCommandLineOption generationHold(
        QStringLiteral("generation-hold"),
        QStringLiteral("Seconds a catalogue rebuilt under the server stays served, from the "
                       "rebuild on, to the sessions that began on it (default %1; "
                       "GenerationHold of section QRSERVE).")
            .arg(RetrievalService::kGenerationHoldMs / 1000),
        QStringLiteral("seconds"));
    const QCommandLineOption logFile(
        QStringLiteral("log"),
        QStringLiteral("File the log goes to (appended), instead of standard error."),
        QStringLiteral("file"));
    constexpr qint32 kLogKiB = 10240;
    constexpr qint32 kLogKeep = 5;
    const QCommandLineOption logSize(
        QStringLiteral("log-size"),
        QStringLiteral("KiB the log file may reach before it is renamed FILE.1 and a new one "
                       "begun (default %1).")
            .arg(kLogKiB),
        QStringLiteral("KiB"), QString::number(kLogKiB));
    const QCommandLineOption logKeep(
        QStringLiteral("log-keep"),
        QStringLiteral("Log files kept besides the one written, FILE.1 the newest (default %1; "
                       "0 keeps none).")
            .arg(kLogKeep),
        QStringLiteral("count"), QString::number(kLogKeep));
    parser.addOptions({ini, files, bind, keyFile, maxConnections, maxPerAddress, maxWaiting,
                       idleTimeout, firstRequestTimeout, frameTimeout, replyMemory, drainTimeout,
                       searchThreads, searchTime, generationHold, logFile, logSize, logKeep});
    parser.addPositionalArgument(QStringLiteral("port"),
                                 QStringLiteral("TCP port, 0 for any free one."));
    if (const std::optional<int> answered = ProgramHelp::Process(parser, "qrserve"))
        return *answered;
    if (parser.isSet(programVersion)) {
        std::fputs("qrserve " QR_PRODUCT_VERSION "\n", stdout);
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    bool ok = false;
    const uint port = positional.size() == 1 ? positional.first().toUInt(&ok) : 0;
    if (!ok || port > 65535)
        return refuse(QStringLiteral("give one port number, 0 to 65535 (see --help)."));
    if (!parser.isSet(ini))
        return refuse(QStringLiteral("--ini is required (see --help)."));
    const QHostAddress address(parser.value(bind));
    if (address.isNull())
        return refuse(QStringLiteral("\"%1\" is no address to listen on.").arg(parser.value(bind)));
    // Whole numbers from 1 to `most`; 0 when the option's value is none.
    const auto limit = [&parser](const QCommandLineOption& option, qint32 most) {
        bool valid = false;
        const qint32 value = parser.value(option).toInt(&valid);
        return valid && value >= 1 && value <= most ? value : 0;
    };
    ServerLimits limits;
    limits.MaxConnections = parser.isSet(maxConnections) ? limit(maxConnections, 100000) : 1;
    limits.MaxPerAddress = limit(maxPerAddress, 100000);
    if (parser.isSet(maxWaiting)) {
        limits.MaxWaiting = limit(maxWaiting, 1 << 20);
        if (limits.MaxWaiting == 0)
            return refuse(
                QStringLiteral("the waiting connections are a whole number from 1 "
                               "(see --help)."));
    }
    limits.IdleTimeoutMs = limit(idleTimeout, 86400) * 1000;
    limits.FirstRequestTimeoutMs = limit(firstRequestTimeout, 86400) * 1000;
    limits.FrameTimeoutMs = limit(frameTimeout, 86400) * 1000;
    limits.ReplyMemory = qint64{limit(replyMemory, 1 << 20)} << 20;
    limits.DrainTimeoutMs = limit(drainTimeout, 86400) * 1000;
    if (limits.MaxConnections == 0 || limits.MaxPerAddress == 0 || limits.IdleTimeoutMs == 0 ||
        limits.FirstRequestTimeoutMs == 0 || limits.FrameTimeoutMs == 0 ||
        limits.ReplyMemory == 0 || limits.DrainTimeoutMs == 0)
        return refuse(
            QStringLiteral("the connection limits and time-outs are whole numbers from "
                           "1 (see --help)."));
    // Not given: as many as the machine allows.
    if (!parser.isSet(maxConnections))
        limits.MaxConnections = 0;
    const qint32 logKiB = limit(logSize, 1 << 30);
    bool keepValid = false;
    const qint32 logKept = parser.value(logKeep).toInt(&keepValid);
    if (logKiB == 0 || !keepValid || logKept < 0 || logKept > 1000)
        return refuse(
            QStringLiteral("the log's size is a whole number of KiB from 1, and the log "
                           "files kept a whole number from 0 to 1000 (see --help)."));
    if (parser.isSet(keyFile))
        KxRtxOle::Utility::SetCredentialKeyFile(parser.value(keyFile));

    // The INI file is a path as the shell gives it, relative to the working folder; the
    // program's own rule (a bare name lies in the configuration folder) is for the program.
    const QString iniFile = QFileInfo(parser.value(ini)).absoluteFilePath();
    if (const QString fault = fileFault(iniFile); !fault.isEmpty())
        return refuse(QStringLiteral("the INI file \"%1\" (--ini) %2.").arg(iniFile, fault));
    // The search settings: the command line's, else the INI file's, else the defaults.
    const KxRtxOle::IniStore iniStore(iniFile);
    const auto searchSetting = [&](const QCommandLineOption& option, const char* key) {
        return parser.isSet(option)
                   ? parser.value(option)
                   : KxRtxOle::Utility::GetSetting(QStringLiteral("QRSERVE"), QLatin1String(key),
                                                   {}, iniStore)
                         .trimmed();
    };
    const QString threadsText = searchSetting(searchThreads, "SearchThreads");
    if (!threadsText.isEmpty()) {
        bool valid = false;
        limits.SearchThreads = threadsText.toInt(&valid);
        if (!valid || limits.SearchThreads < 1 || limits.SearchThreads > 256)
            return refuse(QStringLiteral("the search threads are a whole number from 1 to 256, "
                                         "not \"%1\".")
                              .arg(threadsText));
    }
    const QString timeText = searchSetting(searchTime, "SearchTime");
    if (!timeText.isEmpty()) {
        bool valid = false;
        const double seconds = timeText.toDouble(&valid);
        if (!valid || seconds < 0.000001 || seconds > 86400)
            return refuse(QStringLiteral("the search time is a number of seconds from 0.000001 "
                                         "to 86400, not \"%1\".")
                              .arg(timeText));
        limits.SearchBudgetUs = std::max<qint64>(1, static_cast<qint64>(seconds * 1e6));
    }
    qint64 holdMs = RetrievalService::kGenerationHoldMs;
    const QString holdText = searchSetting(generationHold, "GenerationHold");
    if (!holdText.isEmpty()) {
        bool valid = false;
        const double seconds = holdText.toDouble(&valid);
        if (!valid || seconds < 0 || seconds > 86400)
            return refuse(QStringLiteral("the generation hold is a number of seconds from 0 to "
                                         "86400, not \"%1\".")
                              .arg(holdText));
        holdMs = static_cast<qint64>(seconds * 1000);
    }
    QSslConfiguration tls;
    QString tlsError;
    QString tlsKeyFile;
    if (tlsFromIni(iniFile, tls, tlsKeyFile, tlsError))
        return refuse(tlsError);

    // A folder that is not there fails every request later: the server does not start on it.
    const QString fileRoot =
        parser.isSet(files) ? QDir(parser.value(files)).absolutePath() : QString();
    if (parser.isSet(files) && !QFileInfo(fileRoot).isDir())
        return refuse(QStringLiteral("the files folder \"%1\" (--files) %2.")
                          .arg(fileRoot, QFileInfo::exists(fileRoot)
                                             ? QStringLiteral("is not a folder")
                                             : QStringLiteral("does not exist")));
    const QString dataDir = KxRtxOle::Utility::GetSetting(QStringLiteral("QREGISTRY"),
                                                          QStringLiteral("DataDir"), {}, iniStore)
                                .trimmed();
    if (!dataDir.isEmpty() && !QFileInfo(dataDir).isDir())
        return refuse(QStringLiteral("the data folder \"%1\" (DataDir of section QREGISTRY in "
                                     "%2) %3.")
                          .arg(dataDir, iniFile,
                               QFileInfo::exists(dataDir) ? QStringLiteral("is not a folder")
                                                          : QStringLiteral("does not exist")));

    if (quitOnSignals(app))
        return refuse(QStringLiteral("the signals that end the server cannot be caught."));
    QTemporaryDir temp;
    if (!temp.isValid())
        return refuse(QStringLiteral("no temporary folder: %1").arg(temp.errorString()));

    KxRegSvr::Registry registry;
    KxRegSvr::Registry::SetInstance(&registry);
    // The pages the registry names are the files folder's, which the workstations fetch.
    registry.SetFilesFolder(fileRoot);
    // "/ALONE": the server reads every database from its own files, also when the registry names
    // a retrieval server for the workstations.
    // A refused logon is told to the operator in the locale's language; the texts the server
    // sends the workstations stay the session's own.
    registry.SetTextLanguage(KxRegSvr::Registry::LocaleTextLanguage());
    {
        // The session's own refusals too: English from the program's catalogue while logging
        // on, and only then, as the texts sent to the workstations are written in Italian.
        QTranslator english;
        if (KxRegSvr::Registry::LocaleTextLanguage() == u"EN" &&
            english.load(UiLanguage::CatalogueOf(QStringLiteral("EN"))))
            QCoreApplication::installTranslator(&english);
        if (registry.LogonSession(iniFile, QStringLiteral("QREGISTRY"), 0, 0,
                                  QStringLiteral("QRSERVE"), QStringLiteral("/ALONE")))
            return refuse(KxRtxOle::Utility::LastErrorDescription());
    }
    // What the registry says that is taken though it may not mean what it seems.
    for (const QString& warning : registry.Warnings())
        std::fprintf(stderr, "qrserve: warning: %s\n", qPrintable(warning));
    registry.SetTextLanguage({});
    QString database;
    if (const QString missing = missingCatalogueFile(registry, database); !missing.isEmpty())
        return refuse(QStringLiteral("the catalogue of the database \"%1\" lacks the file \"%2\" "
                                     "(DataDir of section QREGISTRY in %3).")
                          .arg(database, missing, iniFile));

    RetrievalService service(registry, fileRoot, temp.path());
    // What the server reads itself is never handed out, nor any file that holds its secrets.
    service.Withhold({iniFile, KxRtxOle::Utility::CredentialKeyFile(), {}, tlsKeyFile});
    service.SetGenerationHold(holdMs);
    // A rebuilt catalogue's old files are closed soon after its hold ends.
    QTimer sweep;
    QObject::connect(&sweep, &QTimer::timeout, [&service] { service.Sweep(); });
    sweep.start(static_cast<int>(std::clamp<qint64>(holdMs / 4, 100, 5000)));
    RetrievalServer server(service, limits);
    QString error;
    if (parser.isSet(logFile) &&
        server.Log().Open(QFileInfo(parser.value(logFile)).absoluteFilePath(), qint64{logKiB} << 10,
                          logKept, error))
        return refuse(QStringLiteral("the log file \"%1\" (--log) cannot be written: %2")
                          .arg(parser.value(logFile), error));
    toolkitLog = &server.Log();
    qInstallMessageHandler(toolkitMessage);
    if (server.Listen(address, static_cast<quint16>(port), error, tls))
        return refuse(QStringLiteral("cannot listen on %1:%2: %3")
                          .arg(address.toString(), QString::number(port), error));
    server.Log().Client(QStringLiteral("server"), QStringLiteral("server"),
                        QStringLiteral("%1 places for connections, shared by address when all "
                                       "are taken (--max-connections)")
                            .arg(server.MostConnections()));
    std::printf("qrserve: listening on %s:%u%s\n", qPrintable(server.Address().toString()),
                static_cast<unsigned>(server.Port()),
                tls.localCertificate().isNull() ? "" : " (TLS)");
    std::fflush(stdout);

    const int code = QCoreApplication::exec();
    qInstallMessageHandler(nullptr);
    toolkitLog = nullptr;
    registry.Logoff();
    KxRegSvr::Registry::SetInstance(nullptr);
    return code;
}
