// The demo's retrieval server for the walks of a remote workstation, and the boxes such a walk
// reads in turn.
#pragma once

#include <functional>

#include "WalkHarness.h"

// The demo's retrieval server, started (again) over the demo's files on a port of its own; its
// registry the demo's, or a copy of it as `change` leaves it.
class DemoServer final {
public:
    explicit DemoServer(const std::function<void(QJsonObject& root)>& change = {}) {
        QDir data(QStringLiteral(QR_DEMO_CATALOG_DIR));
        data.cdUp();
        data.cdUp();
        QString registry = QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json");
        if (change) {
            QFile in(registry);
            if (!in.open(QIODevice::ReadOnly))
                return;
            QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
            change(root);
            registry = dir_.filePath(QStringLiteral("registry.json"));
            QFile out(registry);
            if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(root).toJson()) < 0)
                return;
        }
        KxRtxOle::IniStore ini(dir_.filePath(QStringLiteral("server.ini")));
        ready_ = !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("File"),
                               QStringLiteral("lettore,lettore<@>") + registry) &&
                 !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), data.path());
    }

    // A further setting of the server's INI file (its certificate, for one), before it starts.
    bool Set(const QString& section, const QString& key, const QString& value) {
        KxRtxOle::IniStore ini(dir_.filePath(QStringLiteral("server.ini")));
        return ready_ && !ini.SetValue(section, key, value);
    }

    // Starts the server, on the port it had before when it had one.
    bool Start(QString& error) {
        if (!ready_) {
            error = QStringLiteral("the server's INI file cannot be written");
            return false;
        }
        if (!server_.Start(
                {QStringLiteral("--ini"), dir_.filePath(QStringLiteral("server.ini")),
                 QStringLiteral("--files"), QStringLiteral(QR_SOURCE_DIR "/demo/registry")},
                error, port_))
            return false;
        port_ = server_.Port();
        return true;
    }
    void Kill() { server_.Kill(); }
    quint16 Port() const { return port_; }

private:
    QTemporaryDir dir_;
    QrServeProcess server_;
    quint16 port_ = 0;
    bool ready_ = false;
};
