#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

// A listener whose connections speak TLS: each accepted connection is a QSslSocket that starts
// its handshake at once with the server's certificate, and is handed out before the handshake
// ends, so that the server's limits and time-outs hold for a client that never completes it.
// What the socket reads and writes is the plain text.
class TlsListener final : public QTcpServer {
    Q_OBJECT

public:
    explicit TlsListener(QSslConfiguration configuration, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration configuration_;
};
