// Feeds arbitrary byte streams to the workstation's side of a retrieval server connection, as a
// server of any kind might answer: a scripted server (a thread of its own, over a real socket)
// answers the first request with the stream, and every later one with an empty answer; the
// first byte's bit 0 has it close the connection after the stream. A request is answered only
// by a whole reply frame that the stream begins with, or it fails within the time-out; a second
// request on the same transport is answered or fails in the same way.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "client/database/RemoteRequest.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/TcpTransport.h"

namespace TcpFrame = KxRegSvr::TcpFrame;

namespace {

constexpr int kTimeoutMs = 300;

// A descriptor closed however the scope ends.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

bool WriteAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put = ::send(fd, bytes.constData() + done,
                                   static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

// Waits until `fd` can be read: false once the harness says it is done (`stop` readable) or
// after a time far beyond the client's time-out.
bool Readable(int fd, int stop) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    return ::poll(p, 2, 20 * kTimeoutMs) > 0 && (p[1].revents & POLLIN) == 0 &&
           (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Reads one whole request frame, or false when the client closes or the harness is done.
bool ReadRequest(int fd, int stop, QByteArray& pending) {
    for (;;) {
        qint32 length = 0;
        if (TcpFrame::ReadHeader(pending, TcpFrame::kMaxRequestBody, length) ==
                TcpFrame::Header::Complete &&
            pending.size() >= TcpFrame::kHeaderSize + length) {
            pending.remove(0, TcpFrame::kHeaderSize + length);
            return true;
        }
        if (!Readable(fd, stop))
            return false;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        pending.append(buffer, got);
    }
}

// The scripted server: up to two connections, the stream for the first request of all.
void Serve(int listener, int stop, const QByteArray& stream, bool closeAfter) {
    bool streamSent = false;
    for (int connections = 0; connections < 2; ++connections) {
        if (!Readable(listener, stop))
            return;
        Fd connection{::accept(listener, nullptr, nullptr)};
        if (connection.fd < 0)
            return;
        QByteArray pending;
        while (ReadRequest(connection.fd, stop, pending)) {
            if (!WriteAll(connection.fd,
                          streamSent ? TcpFrame::Encode(TcpFrame::kAnswered, {}) : stream))
                break;
            const bool first = !streamSent;
            streamSent = true;
            if (first && closeAfter)
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_client_loop";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 1)
        return 0;
    const bool closeAfter = (data[0] & 1) != 0;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1),
                            static_cast<qsizetype>(size - 1));

    Fd listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    Fd stop{::eventfd(0, EFD_CLOEXEC)};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener.fd < 0 || stop.fd < 0 ||
        ::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener.fd, 4) != 0 ||
        ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    std::thread server(Serve, listener.fd, stop.fd, stream, closeAfter);

    {
        KxRegSvr::TcpSettings settings;
        settings.Address = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
        settings.TimeoutMs = kTimeoutMs;
        KxRegSvr::TcpTransport transport(settings);
        if (!transport.Connect({})) {
            QByteArray packet = QByteArrayLiteral("request");
            if (!transport.SendRequest(RemoteRequest::QRC_INDEXINFO, packet) &&
                !stream.startsWith(TcpFrame::Encode(TcpFrame::kAnswered, packet)))
                std::abort();  // an answer the stream did not begin with
            QByteArray second;
            (void)transport.SendRequest(RemoteRequest::QRC_INDEXINFO, second);
            transport.Disconnect();
        }
    }
    const quint64 done = 1;
    if (::write(stop.fd, &done, sizeof done) < 0)
        std::abort();
    server.join();
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
