#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A relay between workstations and a retrieval server on 127.0.0.1: it passes each request
// frame on and each reply frame back, but spoils the next reply to one of the commands it is
// told, once: an empty packet where the fields should be, bytes that are no reply frame, or half
// the reply and then the connection closed. Plain sockets, a thread for each connection, so that
// it needs no event loop while the workstation under test waits.
class HostileRelay final {
public:
    enum class Spoil { EmptyPacket, NotAFrame, CutShort };

    explicit HostileRelay(quint16 serverPort) : serverPort_(serverPort) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof(address);
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listen_, 16) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept(); });
    }

    ~HostileRelay() {
        stop_ = true;
        if (acceptor_.joinable())
            acceptor_.join();
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread& each : relays_)
            each.join();
        if (listen_ >= 0)
            ::close(listen_);
    }

    HostileRelay(const HostileRelay&) = delete;
    HostileRelay& operator=(const HostileRelay&) = delete;

    quint16 Port() const { return port_; }

    // The next reply to any of `commands` goes back spoiled `how`.
    void SpoilNext(const QList<qint32>& commands, Spoil how) {
        const std::lock_guard<std::mutex> lock(mutex_);
        commands_ = commands;
        how_ = how;
        spoiled_ = 0;
    }
    // The command whose reply was spoiled since SpoilNext; 0 while none was.
    qint32 Spoiled() const { return spoiled_; }

private:
    static sockaddr_in loopback(quint16 port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    // Reads `count` bytes, however long the peer is silent; false when it closed or the relay
    // stops.
    bool readExactly(int fd, qsizetype count, QByteArray& out) const {
        out.clear();
        while (out.size() < count) {
            if (stop_)
                return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n =
                ::recv(fd, buffer, std::min<qsizetype>(sizeof(buffer), count - out.size()), 0);
            if (n <= 0)
                return false;
            out.append(buffer, n);
        }
        return true;
    }

    // One frame ("QRF1", its length, the body); false when the peer closed or sent no frame.
    bool readFrame(int fd, QByteArray& frame) const {
        QByteArray body;
        if (!readExactly(fd, 8, frame) || !frame.startsWith("QRF1"))
            return false;
        const quint32 length = qFromLittleEndian<quint32>(frame.constData() + 4);
        if (length < 4 || length > (64u << 20) || !readExactly(fd, length, body))
            return false;
        frame += body;
        return true;
    }

    static bool write(int fd, const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::send(fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // The spoiling asked for `command`, taken once; false when its reply goes back as it is.
    bool takeSpoil(qint32 command, Spoil& how) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!commands_.contains(command))
            return false;
        commands_.clear();
        how = how_;
        spoiled_ = command;
        return true;
    }

    void relay(int client) {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(serverPort_);
        if (server >= 0 &&
            ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            QByteArray request;
            QByteArray reply;
            while (readFrame(client, request) && write(server, request) &&
                   readFrame(server, reply)) {
                const qint32 command = qFromLittleEndian<qint32>(request.constData() + 8);
                Spoil how = Spoil::EmptyPacket;
                if (!takeSpoil(command, how)) {
                    if (!write(client, reply))
                        break;
                    continue;
                }
                if (how == Spoil::CutShort) {
                    (void)write(client, reply.left(reply.size() / 2));
                    break;
                }
                QByteArray spoiled;
                if (how == Spoil::NotAFrame) {
                    spoiled = "HTTP/1.1 400 Bad Request\r\n\r\n";
                } else {
                    // An answered status and no fields at all.
                    char number[4];
                    spoiled = "QRF1";
                    qToLittleEndian<quint32>(4, number);
                    spoiled.append(number, 4);
                    qToLittleEndian<qint32>(0, number);
                    spoiled.append(number, 4);
                }
                if (!write(client, spoiled))
                    break;
            }
        }
        if (server >= 0)
            ::close(server);
        ::close(client);
    }

    void accept() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                continue;
            const std::lock_guard<std::mutex> lock(mutex_);
            relays_.emplace_back([this, fd] { relay(fd); });
        }
    }

    quint16 serverPort_ = 0;
    int listen_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> relays_;
    QList<qint32> commands_;
    Spoil how_ = Spoil::EmptyPacket;
    std::atomic<qint32> spoiled_{0};
};
