#include "tools/qrserve/RetrievalServer.h"

#include <QTcpSocket>

#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/TcpTransport.h"
#include "tools/qrserve/RetrievalService.h"

using KxRegSvr::TcpFrame::Header;

RetrievalServer::RetrievalServer(RetrievalService& service, QObject* parent)
    : QObject(parent), service_(service) {
    connect(&server_, &QTcpServer::newConnection, this, &RetrievalServer::accept);
}

bool RetrievalServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    if (server_.listen(address, port))
        return false;
    error = server_.errorString();
    return true;
}

void RetrievalServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        pending_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void RetrievalServer::read(QTcpSocket* socket) {
    if (!pending_.contains(socket))
        return;
    pending_[socket] += socket->readAll();
    // Looked up afresh after each reply: a write may end the connection and drop its buffer.
    for (auto found = pending_.find(socket); found != pending_.end();
         found = pending_.find(socket)) {
        QByteArray& buffer = found.value();
        qint32 bodyLength = 0;
        const Header header =
            KxRegSvr::TcpFrame::ReadHeader(buffer, KxRegSvr::TcpFrame::kMaxRequestBody, bodyLength);
        if (header == Header::BadMagic || header == Header::BadLength) {
            // Not one of our clients, or one gone wrong: nothing it sends can be trusted.
            pending_.remove(socket);
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (header == Header::Incomplete ||
            buffer.size() < KxRegSvr::TcpFrame::kHeaderSize + bodyLength)
            return;
        qint32 command = 0;
        QByteArray request;
        (void)KxRegSvr::TcpFrame::SplitBody(buffer.mid(KxRegSvr::TcpFrame::kHeaderSize, bodyLength),
                                            command, request);
        buffer.remove(0, KxRegSvr::TcpFrame::kHeaderSize + bodyLength);
        socket->write(answer(command, request));
    }
}

QByteArray RetrievalServer::answer(qint32 command, const QByteArray& request) {
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    QByteArray packet = request;
    if (!service_.Answer(command, packet))
        return KxRegSvr::TcpFrame::Encode(KxRegSvr::TcpFrame::kAnswered, packet);
    qint32 number = KxRtxOle::Utility::LastErrorNumber();
    if (number == KxRegSvr::TcpFrame::kAnswered)
        number = 20000;
    QString text = KxRtxOle::Utility::LastErrorDescription();
    if (text.isEmpty())
        text = QStringLiteral("Request %1 failed.").arg(command);
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return KxRegSvr::TcpFrame::Encode(number, text.toUtf8());
}
