#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QtEndian>
#include <algorithm>
#include <cerrno>

// Takes the first whole reply frame off the front of `buffer`, its status and packet; false
// while none is whole there.
inline bool TakeReply(QByteArray& buffer, qint32& status, QByteArray& payload) {
    if (buffer.size() < 12)
        return false;
    const qint32 length = qFromLittleEndian<qint32>(buffer.constData() + 4);
    if (buffer.size() < 8 + length)
        return false;
    status = qFromLittleEndian<qint32>(buffer.constData() + 8);
    payload = buffer.mid(12, length - 4);
    buffer.remove(0, 8 + length);
    return true;
}

// A plain loopback client, blocking with time-outs, so that a test or a bench needs no event
// loop; from an address of its own (any of 127.0.0.0/8), so that the server takes it for another
// terminal.
class RawClient final {
public:
    // `receiveBuffer` (bytes, 0: the system's) bounds what the kernel takes for a client that
    // does not read.
    explicit RawClient(quint16 port, const char* from = "127.0.0.1", int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ >= 0 && receiveBuffer > 0)
            (void)::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Connected() const { return fd_ >= 0; }

    // Sends what the socket takes within `ms`; the bytes sent.
    qsizetype Send(const QByteArray& bytes, int ms = 5000) {
        qsizetype sent = 0;
        const QDeadlineTimer deadline(ms);
        while (sent < bytes.size() && !deadline.hasExpired()) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n =
                ::send(fd_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                break;
            sent += n;
        }
        return sent;
    }

    // Reads until one whole reply frame is in hand or `ms` pass; false when none came.
    bool Reply(qint32& status, QByteArray& payload, int ms = 10000) {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (TakeReply(buffer_, status, payload))
                return true;
            if (receive(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100))) <= 0 &&
                closed_)
                return false;
        }
        return false;
    }

    // The whole replies that have come by now, taken without waiting for more.
    qint32 TakeRepliesInHand() {
        for (int i = 0; i < 1000 && receive(0) > 0; ++i) {
        }
        qint32 replies = 0;
        while (buffer_.size() >= 8) {
            const qint32 length = qFromLittleEndian<qint32>(buffer_.constData() + 4);
            if (buffer_.size() < 8 + length)
                break;
            buffer_.remove(0, 8 + length);
            ++replies;
        }
        return replies;
    }

    // Sends `frames` while taking the replies as they come, until `expected` replies are in or
    // `ms` pass; the number of replies taken.
    qint32 Pipeline(const QByteArray& frames, qint32 expected, int ms) {
        qsizetype sent = 0;
        qint32 replies = 0;
        qsizetype at = 0;  // start of the next reply in buffer_
        const QDeadlineTimer deadline(ms);
        while (replies < expected && !closed_ && !deadline.hasExpired()) {
            pollfd p{fd_, static_cast<short>(POLLIN | (sent < frames.size() ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if ((p.revents & POLLOUT) != 0) {
                const ssize_t n =
                    ::send(fd_, frames.constData() + sent,
                           static_cast<size_t>(frames.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent += n;
            }
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                (void)receive(0);
            while (buffer_.size() - at >= 8) {
                const qint32 length = qFromLittleEndian<qint32>(buffer_.constData() + at + 4);
                if (buffer_.size() - at < 8 + length)
                    break;
                at += 8 + length;
                ++replies;
            }
            if (at > (1 << 20)) {
                buffer_.remove(0, at);
                at = 0;
            }
        }
        buffer_.remove(0, at);
        return replies;
    }

    // Waits up to `ms` for the server to close the connection.
    // True once the server has begun to answer (or has ended the connection), seen without
    // taking anything: a client that reads nothing still learns that its reply is under way.
    bool ReplyBegun() const {
        char byte = 0;
        const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

    bool ClosedByServer(int ms = 10000) {
        const QDeadlineTimer deadline(ms);
        while (!closed_ && !deadline.hasExpired())
            (void)receive(100);
        return closed_;
    }

    // Bytes received so far without waiting.
    qsizetype Drain() {
        while (receive(0) > 0) {
        }
        return received_;
    }

private:
    ssize_t receive(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (fd_ < 0 || ::poll(&p, 1, ms) <= 0)
            return 0;
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n <= 0) {
            closed_ = true;
            return n;
        }
        buffer_.append(chunk, n);
        received_ += n;
        return n;
    }

    int fd_ = -1;
    QByteArray buffer_;
    qsizetype received_ = 0;
    bool closed_ = false;
};
