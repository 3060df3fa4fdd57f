#include "tools/qrserve/RetrievalServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/TcpTransport.h"
#include "tools/qrserve/RetrievalService.h"

using KxRegSvr::TcpFrame::Header;
using KxRegSvr::TcpFrame::kHeaderSize;
using KxRegSvr::TcpFrame::kMaxRequestBody;

// The timers belong to the socket: a timer that ends its connection goes with the socket, later.
struct RetrievalServer::Connection {
    QHostAddress Peer;
    QTimer* Idle = nullptr;
    QTimer* Frame = nullptr;
    bool Writing = false;
};

RetrievalServer::RetrievalServer(RetrievalService& service, ServerLimits limits, QObject* parent)
    : QObject(parent), service_(service), limits_(limits) {
    connect(&server_, &QTcpServer::newConnection, this, &RetrievalServer::accept);
}

RetrievalServer::~RetrievalServer() = default;

bool RetrievalServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    if (server_.listen(address, port))
        return false;
    error = server_.errorString();
    return true;
}

qint32 RetrievalServer::connectionsFrom(const QHostAddress& peer) const {
    qint32 count = 0;
    for (const auto& [socket, connection] : connections_) {
        if (connection->Peer.isEqual(peer))
            ++count;
    }
    return count;
}

void RetrievalServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        const QHostAddress peer = socket->peerAddress();
        if (static_cast<qint32>(connections_.size()) >= limits_.MaxConnections ||
            connectionsFrom(peer) >= limits_.MaxPerAddress) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The socket holds at most one whole request: once full, the kernel's window closes and
        // the client waits, instead of the server's memory growing.
        socket->setReadBufferSize(kHeaderSize + kMaxRequestBody);
        auto connection = std::make_unique<Connection>();
        connection->Peer = peer;
        connection->Idle = new QTimer(socket);
        connection->Frame = new QTimer(socket);
        connection->Idle->setSingleShot(true);
        connection->Frame->setSingleShot(true);
        connect(connection->Idle, &QTimer::timeout, this, [this, socket] { drop(socket); });
        connect(connection->Frame, &QTimer::timeout, this, [this, socket] { drop(socket); });
        connection->Idle->start(limits_.IdleTimeoutMs);
        connections_.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const auto found = connections_.find(socket);
            if (found == connections_.end())
                return;
            found->second->Idle->start(limits_.IdleTimeoutMs);
            pump(socket);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { written(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    }
}

void RetrievalServer::drop(QTcpSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    found->second->Idle->stop();
    found->second->Frame->stop();
    connections_.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void RetrievalServer::written(QTcpSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    Connection& connection = *found->second;
    connection.Idle->start(limits_.IdleTimeoutMs);
    if (!connection.Writing || socket->bytesToWrite() > 0)
        return;
    connection.Writing = false;
    // The next request waits its turn behind the other connections' events.
    QTimer::singleShot(0, this, [this, socket] { pump(socket); });
}

void RetrievalServer::pump(QTcpSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    Connection& connection = *found->second;
    if (connection.Writing)
        return;
    const QByteArray head = socket->peek(kHeaderSize);
    qint32 bodyLength = 0;
    const Header header = KxRegSvr::TcpFrame::ReadHeader(head, kMaxRequestBody, bodyLength);
    if (header == Header::BadMagic || header == Header::BadLength) {
        // Not one of our clients, or one gone wrong: nothing it sends can be trusted.
        drop(socket);
        return;
    }
    if (header == Header::Incomplete || socket->bytesAvailable() < kHeaderSize + bodyLength) {
        if (socket->bytesAvailable() > 0 && !connection.Frame->isActive())
            connection.Frame->start(limits_.FrameTimeoutMs);
        return;
    }
    connection.Frame->stop();
    const QByteArray frame = socket->read(kHeaderSize + bodyLength);
    qint32 command = 0;
    QByteArray request;
    (void)KxRegSvr::TcpFrame::SplitBody(frame.mid(kHeaderSize), command, request);
    connection.Writing = true;
    if (socket->write(answer(command, request)) < 0)
        drop(socket);
}

QByteArray RetrievalServer::answer(qint32 command, const QByteArray& request) {
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    QByteArray packet = request;
    QString detail;
    if (!service_.Answer(command, packet, detail))
        return KxRegSvr::TcpFrame::Encode(KxRegSvr::TcpFrame::kAnswered, packet);
    qint32 number = KxRtxOle::Utility::LastErrorNumber();
    if (number == KxRegSvr::TcpFrame::kAnswered)
        number = 20000;
    QString text = KxRtxOle::Utility::LastErrorDescription();
    if (text.isEmpty())
        text = QStringLiteral("Request %1 failed.").arg(command);
    // The server's own paths and file contents stay in the operator's log.
    if (!detail.isEmpty())
        std::fprintf(stderr, "qrserve: %s (%s)\n", qPrintable(text), qPrintable(detail));
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return KxRegSvr::TcpFrame::Encode(number, text.toUtf8());
}
