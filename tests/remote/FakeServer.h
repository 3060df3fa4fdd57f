/*
 * Listens on a loopback port the system picks and lets a test decide, through a callback, what a
 * client gets back. One thread both accepts and runs the callback, so a second client waits in the
 * listen backlog until the first callback returns. Callbacks can take requests apart with
 * ReadFrame and answer with Write, sending a frame from Reply or any other bytes. The atomic stop
 * flag and the 20 ms polls let the destructor end the thread even during a read or a wait.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QtEndian>
#include <atomic>
#include <functional>
#include <thread>

// A server that misbehaves on purpose, on 127.0.0.1 in a thread of its own (plain sockets, so
// that it needs no event loop while the client under test waits). Each connection is handed to
// the behaviour and closed when it returns.
class FakeServer final {
public:
    using Behaviour = std::function<void(FakeServer& server, int fd)>;

    explicit FakeServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks the system for a free port; getsockname below reads back the one it gave.
        address.sin_port = 0;
        socklen_t size = sizeof(address);
        // On a failure here Port() stays 0 and no thread starts; the destructor still closes a
        // socket that was opened.
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listen_, 8) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~FakeServer() {
        stop_ = true;
        // The join waits for a running behaviour to return, so one that loops by itself has to
        // check Stopping().
        if (thread_.joinable())
            thread_.join();
        if (listen_ >= 0)
            ::close(listen_);
    }

    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    quint16 Port() const { return port_; }
    int Connections() const { return connections_; }
    bool Stopping() const { return stop_; }

    // Reads one request frame; false when the peer closed or nothing came within 3 s.
    bool ReadFrame(int fd, qint32& command, QByteArray& payload) {
        QByteArray header;
        if (!readExactly(fd, 8, header) || header.left(4) != "QRF1")
            return false;
        const quint32 length = qFromLittleEndian<quint32>(header.constData() + 4);
        QByteArray body;
        // The length counts the command's 4 bytes too: 14 means a command and 10 bytes of payload.
        if (length < 4 || length > (1u << 20) || !readExactly(fd, length, body))
            return false;
        command = qFromLittleEndian<qint32>(body.constData());
        payload = body.mid(4);
        return true;
    }

    static void Write(int fd, const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // send may take only part of the bytes, hence the loop; without MSG_NOSIGNAL a client
            // that has gone would raise SIGPIPE and end the test process.
            const ssize_t n =
                ::send(fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }

    // A reply frame as a retrieval server writes it.
    static QByteArray Reply(qint32 status, const QByteArray& payload) {
        QByteArray frame("QRF1");
        char number[4];
        qToLittleEndian<quint32>(static_cast<quint32>(payload.size() + 4), number);
        frame.append(number, 4);
        qToLittleEndian<qint32>(status, number);
        frame.append(number, 4);
        return frame + payload;
    }

    // Waits until the client closes the connection or the server stops.
    void WaitForClose(int fd) {
        // Bytes that still arrive are read and dropped.
        char byte = 0;
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && ::recv(fd, &byte, 1, 0) <= 0)
                return;
        }
    }

private:
    bool readExactly(int fd, qsizetype count, QByteArray& out) {
        out.clear();
        int waited = 0;
        while (out.size() < count && !stop_ && waited < 3000) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                // Only polls that bring nothing count towards the 3 s, not the time spent
                // receiving.
                waited += 20;
                continue;
            }
            char buffer[4096];
            // Never asks for more than is missing, so the bytes of a following frame stay in the
            // socket.
            const ssize_t n =
                ::recv(fd, buffer, std::min<qsizetype>(sizeof(buffer), count - out.size()), 0);
            if (n <= 0)
                return false;
            out.append(buffer, n);
        }
        return out.size() == count;
    }

    void run() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Counted before the behaviour runs, so Connections() includes the one being served.
            ++connections_;
            behaviour_(*this, fd);
            ::close(fd);
        }
    }

    Behaviour behaviour_;
    int listen_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};
