#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "QrServeProcess.h"
#include "client/database/RemoteIndexReader.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcRecord.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"
#include "platform/session/TcpTransport.h"
#include "session/SessionFixture.h"

// The demo site of the end-to-end tests: the demo configuration, the catalogue the build made,
// qrserve started over it, and a workstation and a local session side by side.
inline constexpr qint32 kTimeoutMs = 2000;

inline QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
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

        KxRtxOle::Utility::SetCredentialKeyFile(Path("qr.key"));
        QString user;
        QString password;
        if (KxRtxOle::Utility::CredentialEncode("reader", user) ||
            KxRtxOle::Utility::CredentialEncode("secret", password)) {
            error = "cannot encipher the credentials: " + KxRtxOle::Utility::LastErrorDescription();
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

    // Adds `text` (sections of an INI file) to the server's INI file.
    bool AddServerSettings(const QString& text) {
        QFile ini(ServerIni());
        return ini.open(QIODevice::Append) && ini.write(text.toUtf8()) == text.toUtf8().size();
    }

    // Starts the server (with `options` besides its own) and writes the client INI with its
    // address.
    bool Start(QString& error, const QStringList& options = {}) {
        if (!server_.Start(QStringList{"--ini", ServerIni(), "--files", Files(), "--key-file",
                                       Path("qr.key")} +
                               options,
                           error))
            return false;
        port_ = server_.Port();
        const QString ini = QStringLiteral("[QRSERVER]\r\nAddress=127.0.0.1:%1\r\nTimeout=%2\r\n")
                                .arg(port_)
                                .arg(kTimeoutMs);
        return writeBytes(ClientIni(), ini.toUtf8());
    }

    qint64 ProcessId() const { return server_.ProcessId(); }
    QByteArray ErrorOutput() { return server_.ErrorOutput(); }
    void Kill() { server_.Kill(); }
    void Stop() { server_.Stop(); }

private:
    QTemporaryDir dir_;
    QrServeProcess server_;
    quint16 port_ = 0;
};

// Hands each record set the first display format.
inline bool firstFormat(const qlcContext&, qlcRecord& record, qint32& recFormat, qint32,
                        const QString&) {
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
    KxRtxOle::Utility::FolderConfig savedFolders;
    QString error;

    // `options`: the server's, besides its own.
    bool Open(const QStringList& options = {}) {
        if (!site.Build(error) || !site.Start(error, options))
            return false;
        savedFolders = KxRtxOle::Utility::CurrentFolderConfig();
        KxRtxOle::Utility::FolderConfig folders = savedFolders;
        folders.commonDataDir = site.Path("common");
        KxRtxOle::Utility::SetFolderConfig(folders);
        QDir().mkpath(site.Path("base/TEMP"));
        QDir().mkpath(site.Path("tmp"));

        if (local.LogonSession(site.ServerIni(), "QREGISTRY", 0, 0, "TEST", "/ALONE") ||
            remote.LogonFile(site.ClientRegistry(), "reader", "secret")) {
            error = "logon: " + KxRtxOle::Utility::LastErrorDescription();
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
        qlcModule::InstallRemoteFileHooks(globals, remoteContext);
        return true;
    }

    ~Sessions() {
        qlcBrowse::SetRemoteReaderFactory(nullptr);
        KxRtxOle::Utility::SetFolderConfig(savedFolders);
        KxRtxOle::Utility::SetCredentialKeyFile({});
    }
};
