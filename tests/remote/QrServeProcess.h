#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// qrserve (QR_QRSERVE_PATH, or $QR_QRSERVE when set) started as a process on a free port of
// 127.0.0.1, stopped with its owner. Its standard error (the server's log) is kept in a file for
// the test to read.
class QrServeProcess final {
public:
    QrServeProcess() = default;
    ~QrServeProcess() { Stop(); }
    QrServeProcess(const QrServeProcess&) = delete;
    QrServeProcess& operator=(const QrServeProcess&) = delete;

    // Starts the server with `options` on `port` (0: a free one), and waits until it says where
    // it listens; false (the reason in `error`) when it does not.
    bool Start(const QStringList& options, QString& error, quint16 port = 0) {
        // Another build's server, to set figures beside this one's (QR_QRSERVE).
        const QByteArray other = qgetenv("QR_QRSERVE");
        server_.setProgram(other.isEmpty() ? QStringLiteral(QR_QRSERVE_PATH)
                                           : QString::fromLocal8Bit(other));
        // The log goes to a file: a pipe that nobody reads would stop the server once full.
        server_.setStandardErrorFile(log_.filePath(QStringLiteral("qrserve.log")));
        server_.setArguments(options + QStringList{QString::number(port)});
        server_.start();
        if (!server_.waitForStarted(10000)) {
            error = QStringLiteral("qrserve did not start: ") + server_.errorString();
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
        const QByteArray line = out.left(out.indexOf('\n'));
        const qsizetype colon = line.lastIndexOf(':');
        bool ok = false;
        port_ = static_cast<quint16>(line.mid(colon + 1).split(' ').first().toUInt(&ok));
        if (!line.startsWith("qrserve: listening on 127.0.0.1:") || !ok || port_ == 0) {
            error = QStringLiteral("qrserve gave no port: ") + QString::fromUtf8(out) +
                    QString::fromUtf8(ErrorOutput());
            return false;
        }
        return true;
    }

    quint16 Port() const { return port_; }
    qint64 ProcessId() const { return server_.processId(); }
    // What the server wrote on standard error since the last call.
    QByteArray ErrorOutput() {
        QFile file(log_.filePath(QStringLiteral("qrserve.log")));
        if (!file.open(QIODevice::ReadOnly) || !file.seek(logRead_))
            return {};
        const QByteArray added = file.readAll();
        logRead_ += added.size();
        return added;
    }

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
    QTemporaryDir log_;
    qint64 logRead_ = 0;
    QProcess server_;
    quint16 port_ = 0;
};
