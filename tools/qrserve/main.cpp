// qrserve: the retrieval server. It logs on to a registry like a workstation does (the INI file's
// section "QREGISTRY"), with every database read from its local catalogue files, and answers the
// workstations' retrieval requests over TCP; the remote configuration files come from a folder.
//
//   qrserve --ini server.ini [--files DIR] [--bind 127.0.0.1] [--key-file FILE]
//           [--max-connections 64] [--max-per-address 8] [--idle-timeout 120]
//           [--frame-timeout 15] PORT
//
// PORT 0 takes any free port. Once listening it prints "qrserve: listening on ADDRESS:PORT".

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "tools/qrserve/RetrievalServer.h"
#include "tools/qrserve/RetrievalService.h"

namespace {

int refuse(const QString& text) {
    std::fprintf(stderr, "qrserve: %s\n", qPrintable(text));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qrserve"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Answers retrieval requests from the local catalogue files."));
    parser.addHelpOption();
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
        QStringLiteral("Connections open at a time, in all (default %1); more are closed at once.")
            .arg(defaults.MaxConnections),
        QStringLiteral("count"), QString::number(defaults.MaxConnections));
    const QCommandLineOption maxPerAddress(
        QStringLiteral("max-per-address"),
        QStringLiteral("Connections open at a time from one address (default %1).")
            .arg(defaults.MaxPerAddress),
        QStringLiteral("count"), QString::number(defaults.MaxPerAddress));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a connection may send and take nothing before it is closed "
                       "(default %1).")
            .arg(defaults.IdleTimeoutMs / 1000),
        QStringLiteral("seconds"), QString::number(defaults.IdleTimeoutMs / 1000));
    const QCommandLineOption frameTimeout(
        QStringLiteral("frame-timeout"),
        QStringLiteral("Seconds a request may take to arrive whole once begun (default %1).")
            .arg(defaults.FrameTimeoutMs / 1000),
        QStringLiteral("seconds"), QString::number(defaults.FrameTimeoutMs / 1000));
    parser.addOptions(
        {ini, files, bind, keyFile, maxConnections, maxPerAddress, idleTimeout, frameTimeout});
    parser.addPositionalArgument(QStringLiteral("port"),
                                 QStringLiteral("TCP port, 0 for any free one."));
    parser.process(app);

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
    limits.MaxConnections = limit(maxConnections, 100000);
    limits.MaxPerAddress = limit(maxPerAddress, 100000);
    limits.IdleTimeoutMs = limit(idleTimeout, 86400) * 1000;
    limits.FrameTimeoutMs = limit(frameTimeout, 86400) * 1000;
    if (limits.MaxConnections == 0 || limits.MaxPerAddress == 0 || limits.IdleTimeoutMs == 0 ||
        limits.FrameTimeoutMs == 0)
        return refuse(
            QStringLiteral("the connection limits and time-outs are whole numbers from "
                           "1 (see --help)."));
    if (parser.isSet(keyFile))
        KxRtxOle::Utility::SetCredentialKeyFile(parser.value(keyFile));

    QTemporaryDir temp;
    if (!temp.isValid())
        return refuse(QStringLiteral("no temporary folder: %1").arg(temp.errorString()));

    KxRegSvr::Registry registry;
    KxRegSvr::Registry::SetInstance(&registry);
    // "/ALONE": the server reads every database from its own files, also when the registry names
    // a retrieval server for the workstations.
    if (registry.LogonSession(parser.value(ini), QStringLiteral("QREGISTRY"), 0, 0,
                              QStringLiteral("QRSERVE"), QStringLiteral("/ALONE")))
        return refuse(KxRtxOle::Utility::LastErrorDescription());

    const QString fileRoot =
        parser.isSet(files) ? QDir(parser.value(files)).absolutePath() : QString();
    RetrievalService service(registry, fileRoot, temp.path());
    RetrievalServer server(service, limits);
    QString error;
    if (server.Listen(address, static_cast<quint16>(port), error))
        return refuse(QStringLiteral("cannot listen on %1:%2: %3")
                          .arg(address.toString())
                          .arg(port)
                          .arg(error));
    std::printf("qrserve: listening on %s:%u\n", qPrintable(server.Address().toString()),
                static_cast<unsigned>(server.Port()));
    std::fflush(stdout);

    const int code = QCoreApplication::exec();
    registry.Logoff();
    KxRegSvr::Registry::SetInstance(nullptr);
    return code;
}
