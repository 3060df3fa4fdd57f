// The demo's retrieval server for the walks of a remote workstation, and the boxes such a walk
// reads in turn.
#pragma once

#include "WalkHarness.h"

// The demo's retrieval server, started (again) over the demo's files on a port of its own.
class DemoServer final {
public:
    DemoServer() {
        QDir data(QStringLiteral(QR_DEMO_CATALOG_DIR));
        data.cdUp();
        data.cdUp();
        KxRtxOle::IniStore ini(dir_.filePath(QStringLiteral("server.ini")));
        ready_ = !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("File"),
                               QStringLiteral("lettore,lettore<@>" QR_SOURCE_DIR
                                              "/demo/registry/registry.json")) &&
                 !ini.SetValue(QStringLiteral("QREGISTRY"), QStringLiteral("DataDir"), data.path());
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

// The boxes of the program's message box, in turn; each answered with its first button.
struct ShownBoxes {
    ShownBoxes() {
        KxRtxOle::Utility::SetMessageBoxHandler(
            [this](const QString& text, qint32, const QString&) {
                texts.append(text);
                return 1;
            });
    }
    ~ShownBoxes() { KxRtxOle::Utility::SetMessageBoxHandler({}); }
    QStringList texts;
};
