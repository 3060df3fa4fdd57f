// Feeds arbitrary byte streams to the retrieval server over a real connection, as any client
// might send them: the first byte gives the size of the pieces written one event-loop turn
// apart, the rest is the stream. The server answers with whole frames only, each request frame
// the stream begins with in turn, and it ends the connection on its own when the stream goes on
// with what is no request or with a frame that never ends; a second connection is then served
// as before.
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

// Far beyond every limit below: a conversation still going then is one the server forgot.
constexpr int kGuardMs = 20000;

RetrievalServer* Server() {
    static int argc = 1;
    static char name[] = "fuzz_server_loop";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static RetrievalServer* server = []() -> RetrievalServer* {
        if (FuzzService::Get() == nullptr)
            return nullptr;
        // A frame left unfinished ends its connection soon; an idle one is the harness's to end.
        ServerLimits limits;
        limits.IdleTimeoutMs = 5000;
        limits.FirstRequestTimeoutMs = 5000;
        limits.FrameTimeoutMs = 50;
        // The harness reads every reply as it comes: a drain limit under what a loaded machine
        // keeps between two turns of its event loop would end its own connections.
        limits.DrainTimeoutMs = 5000;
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

// The whole request frames that `stream` begins with; `rest` tells whether more follows them.
qint32 LeadingRequests(QByteArray stream, bool& rest) {
    qint32 frames = 0;
    for (;;) {
        qint32 length = 0;
        if (stream.isEmpty() ||
            TcpFrame::ReadHeader(stream, TcpFrame::kMaxRequestBody, length) !=
                TcpFrame::Header::Complete ||
            stream.size() < TcpFrame::kHeaderSize + length)
            break;
        stream.remove(0, TcpFrame::kHeaderSize + length);
        ++frames;
    }
    rest = !stream.isEmpty();
    return frames;
}

// The whole reply frames of `replies`, or -1 when they are not a run of reply frames. With
// `cut`, the last may be cut short: a server that ends a connection with unread bytes in it
// resets it, and the end of what it had sent may be lost on the way.
qint32 WholeReplies(QByteArray replies, bool cut = false) {
    qint32 frames = 0;
    while (!replies.isEmpty()) {
        qint32 length = 0;
        const TcpFrame::Header header =
            TcpFrame::ReadHeader(replies, TcpFrame::kMaxReplyBody, length);
        if (header == TcpFrame::Header::BadMagic || header == TcpFrame::Header::BadLength)
            return -1;
        if (header == TcpFrame::Header::Incomplete ||
            replies.size() < TcpFrame::kHeaderSize + length)
            return cut ? frames : -1;
        replies.remove(0, TcpFrame::kHeaderSize + length);
        ++frames;
    }
    return frames;
}

// Connects, writes `stream` in pieces of `piece` bytes and reads until the server ends the
// connection or, when the stream is only whole requests, until each has its reply; the replies.
QByteArray Converse(quint16 port, const QByteArray& stream, qsizetype piece) {
    bool rest = false;
    const qint32 requests = LeadingRequests(stream, rest);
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
    QObject::connect(&client, &QTcpSocket::connected, &loop, [&] {
        client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        writer.start();
    });
    QObject::connect(&client, &QTcpSocket::readyRead, &loop, [&] {
        replies += client.readAll();
        if (!rest && WholeReplies(replies) == requests) {
            ended = true;
            loop.quit();
        }
    });
    QObject::connect(&client, &QTcpSocket::disconnected, &loop, [&] {
        if (client.isOpen())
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
    if (!rest && requests == 0) {
        // Nothing to send: the connection only opens and closes.
        if (client.waitForConnected(kGuardMs))
            client.disconnectFromHost();
        return {};
    }
    loop.exec();
    if (!ended)
        std::abort();
    client.abort();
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
    if (WholeReplies(Converse(server->Port(), stream, piece), true) < 0)
        std::abort();
    const QByteArray answer = Converse(server->Port(), IndexInfoRequest(), 4096);
    qint32 length = 0;
    if (TcpFrame::ReadHeader(answer, TcpFrame::kMaxReplyBody, length) !=
            TcpFrame::Header::Complete ||
        answer.mid(TcpFrame::kHeaderSize, 4) != QByteArray(4, '\0'))
        std::abort();
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
