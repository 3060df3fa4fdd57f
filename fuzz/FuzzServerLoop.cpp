// Feeds arbitrary byte streams to the retrieval server over a real connection, as any client
// might send them: the first byte gives the size of the pieces written one event-loop turn
// apart, the rest is the stream. The server answers with whole frames only, and it ends the
// connection on its own (a stream that is no request at once, an unfinished frame or an idle
// connection after its limits), however the stream ends; a second connection is then served as
// before.
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <cstdlib>

#include "FuzzService.h"
#include "client/database/RemoteRequest.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/session/TcpTransport.h"
#include "tools/qrserve/RetrievalServer.h"

namespace TcpFrame = KxRegSvr::TcpFrame;

namespace {

// Far beyond every limit below: a connection still open then is one the server forgot.
constexpr int kGuardMs = 20000;

RetrievalServer* Server() {
    static int argc = 1;
    static char name[] = "fuzz_server_loop";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static RetrievalServer* server = []() -> RetrievalServer* {
        if (FuzzService::Get() == nullptr)
            return nullptr;
        // Short limits, so that every connection ends soon after its stream.
        ServerLimits limits;
        limits.IdleTimeoutMs = 20;
        limits.FirstRequestTimeoutMs = 20;
        limits.FrameTimeoutMs = 20;
        limits.DrainTimeoutMs = 200;
        limits.SearchThreads = 2;
        limits.SearchBudgetUs = 200000;
        auto* made = new RetrievalServer(*FuzzService::Get(), limits);
        QString error;
        if (made->Listen(QHostAddress::LocalHost, 0, error)) {
            delete made;
            return nullptr;
        }
        return made;
    }();
    return server;
}

// Whether `replies` is a run of whole reply frames.
bool WholeFrames(QByteArray replies) {
    while (!replies.isEmpty()) {
        qint32 length = 0;
        if (TcpFrame::ReadHeader(replies, TcpFrame::kMaxReplyBody, length) !=
                TcpFrame::Header::Complete ||
            replies.size() < TcpFrame::kHeaderSize + length)
            return false;
        replies.remove(0, TcpFrame::kHeaderSize + length);
    }
    return true;
}

// Connects, writes `stream` in pieces of `piece` bytes and reads until the server ends the
// connection (or, with `untilReply`, until one reply frame is whole); the replies.
QByteArray Converse(quint16 port, const QByteArray& stream, qsizetype piece, bool untilReply) {
    QTcpSocket client;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    bool ended = false;
    QByteArray replies;
    qsizetype sent = 0;
    QTimer writer;
    writer.setInterval(0);
    QObject::connect(&writer, &QTimer::timeout, &loop, [&] {
        if (sent >= stream.size() || client.state() != QAbstractSocket::ConnectedState) {
            writer.stop();
            return;
        }
        const QByteArray part = stream.mid(sent, piece);
        sent += part.size();
        client.write(part);
        client.flush();
    });
    QObject::connect(&client, &QTcpSocket::connected, &loop, [&] { writer.start(); });
    QObject::connect(&client, &QTcpSocket::readyRead, &loop, [&] {
        replies += client.readAll();
        if (untilReply && !replies.isEmpty() && WholeFrames(replies)) {
            ended = true;
            loop.quit();
        }
    });
    QObject::connect(&client, &QTcpSocket::disconnected, &loop, [&] {
        replies += client.readAll();
        ended = true;
        loop.quit();
    });
    QObject::connect(&client, &QTcpSocket::errorOccurred, &loop, [&] {
        if (client.state() == QAbstractSocket::UnconnectedState) {
            ended = true;
            loop.quit();
        }
    });
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(kGuardMs);
    client.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    if (!ended)
        std::abort();
    return replies;
}

// A request every server answers: the key count of the catalogue's index.
QByteArray IndexInfoRequest() {
    QByteArray packet;
    (void)KxRtxOle::Utility::PacketAppend(packet, QStringLiteral("DB"));
    (void)KxRtxOle::Utility::PacketAppend(packet, QStringLiteral("DB_I.TIT"));
    return TcpFrame::Encode(RemoteRequest::QRC_INDEXINFO, packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RetrievalServer* server = Server();
    if (size < 1 || server == nullptr)
        return 0;
    const qsizetype piece = 1 + data[0];
    const QByteArray stream(reinterpret_cast<const char*>(data + 1),
                            static_cast<qsizetype>(size - 1));
    if (!WholeFrames(Converse(server->Port(), stream, piece, false)))
        std::abort();
    const QByteArray answer = Converse(server->Port(), IndexInfoRequest(), 4096, true);
    qint32 length = 0;
    if (TcpFrame::ReadHeader(answer, TcpFrame::kMaxReplyBody, length) !=
            TcpFrame::Header::Complete ||
        answer.mid(TcpFrame::kHeaderSize, 4) != QByteArray(4, '\0'))
        std::abort();
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
