/*
 * Wraps each accepted descriptor in a QSslSocket owned by the listener and queues it as pending
 * while its handshake is still running.
 */
#include "tools/qrserve/TlsListener.h"

#include <QSslSocket>

TlsListener::TlsListener(QSslConfiguration configuration, QObject* parent)
    : QTcpServer(parent), configuration_(std::move(configuration)) {}

void TlsListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    // Must precede the handshake, which takes its certificate from here.
    socket->setSslConfiguration(configuration_);
    socket->startServerEncryption();
    addPendingConnection(socket);
}
