#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Addresses that each hold one connection to a server and send nothing on it (or only
// `firstBytes`, as much of them as the server takes), and open it again as soon as the server
// closes it: what a flood of silent clients from many addresses (127.0.0.0/8 gives each its own)
// does to a server's places. Its thread keeps them until it is destroyed.
class AddressFlood final {
public:
    // `addresses` of 127.A.B.C, from 127.`firstNet`.0.1 on; with `dribbleMs`, the first bytes go
    // one at a time, that far apart.
    AddressFlood(quint16 port, int addresses, QByteArray firstBytes = {}, int firstNet = 20,
                 int dribbleMs = 0)
        : port_(port), firstBytes_(std::move(firstBytes)), dribbleMs_(dribbleMs) {
        for (int a = 0; a < addresses; ++a) {
            const std::string from = "127." + std::to_string(firstNet + a / 62500) + "." +
                                     std::to_string(a / 250 % 250) + "." +
                                     std::to_string(a % 250 + 1);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
            sources_.push_back(local);
        }
        fds_ = std::make_unique<std::atomic<int>[]>(sources_.size());
        for (size_t i = 0; i < sources_.size(); ++i)
            fds_[i] = -1;
        sent_.assign(sources_.size(), 0);
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        for (size_t i = 0; i < sources_.size(); ++i)
            open(i);
        thread_ = std::thread([this] { run(); });
    }
    ~AddressFlood() {
        stop_ = true;
        thread_.join();
        for (size_t i = 0; i < sources_.size(); ++i) {
            if (fds_[i] >= 0)
                ::close(fds_[i]);
        }
        ::close(epoll_);
    }
    AddressFlood(const AddressFlood&) = delete;
    AddressFlood& operator=(const AddressFlood&) = delete;

    // The connections the server has closed so far (each one it had taken), and the ones that
    // could not be opened.
    qint64 ClosedByServer() const { return closed_.load(); }
    // Waits up to `ms` until the server has closed `count` connections; false when it has not.
    bool WaitClosedByServer(qint64 count, int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return closedMore_.wait_for(lock, std::chrono::milliseconds(ms),
                                    [&] { return closed_ >= count; });
    }
    qint64 Failed() const { return failed_.load(); }
    // The connections the server has closed up to now as the kernel has them: those this thread
    // has taken back and opened again, and those whose end waits for it. However far behind the
    // flood's thread runs, a count taken when a terminal's reply came holds every close the server
    // made before it; one connection changing hands while the count is taken may be missed.
    qint64 ClosedByServerNow() const {
        const qint64 takenBack = closed_.load();
        std::vector<pollfd> open(sources_.size());
        for (size_t i = 0; i < sources_.size(); ++i)
            open[i] = pollfd{fds_[i].load(), POLLRDHUP, 0};
        if (::poll(open.data(), open.size(), 0) < 0)
            return takenBack;
        qint64 ended = 0;
        for (const pollfd& one : open)
            ended += (one.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 ? 1 : 0;
        return takenBack + ended;
    }

    // Raises this process's soft limit of open files to `needed` where the hard limit allows;
    // false when it does not.
    static bool RaiseFileLimit(rlim_t needed) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return false;
        if (limit.rlim_cur >= needed)
            return true;
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
            return false;
        limit.rlim_cur = needed;
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }

private:
    void open(size_t i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        fds_[i] = fd;
        if (fd < 0) {
            ++failed_;
            return;
        }
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(port_);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&sources_[i]), sizeof(sockaddr_in)) != 0 ||
            (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0 &&
             errno != EINPROGRESS)) {
            ++failed_;
            ::close(fd);
            fds_[i] = -1;
            return;
        }
        sent_[i] = 0;
        epoll_event event{};
        event.events =
            EPOLLIN | EPOLLRDHUP | (firstBytes_.isEmpty() || dribbleMs_ > 0 ? 0u : EPOLLOUT);
        event.data.u64 = i;
        (void)::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }

    void run() {
        // The flood stands for other machines' clients: what it costs here to open and reopen
        // them comes after the server's and the terminal's share of the processor.
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        std::vector<epoll_event> events(256);
        auto dribbled = std::chrono::steady_clock::now();
        while (!stop_) {
            if (dribbleMs_ > 0 && std::chrono::steady_clock::now() - dribbled >=
                                      std::chrono::milliseconds(dribbleMs_)) {
                dribbled = std::chrono::steady_clock::now();
                for (size_t i = 0; i < sources_.size(); ++i) {
                    if (fds_[i] >= 0 && sent_[i] < firstBytes_.size() &&
                        ::send(fds_[i], firstBytes_.constData() + sent_[i], 1,
                               MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                        ++sent_[i];
                }
            }
            const int ready =
                ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 50);
            for (int e = 0; e < ready; ++e) {
                const size_t i = events[e].data.u64;
                if ((events[e].events & EPOLLOUT) != 0 && (events[e].events & EPOLLHUP) == 0 &&
                    sendMore(i))
                    continue;
                if ((events[e].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) == 0)
                    continue;
                char byte = 0;
                // The server never answers a client that asked nothing: whatever comes is its end.
                const ssize_t n = ::recv(fds_[i], &byte, 1, MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    continue;
                // Opened again before it is counted: a count taken meanwhile sees its end once.
                ::close(fds_[i]);
                open(i);
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    ++closed_;
                }
                closedMore_.notify_all();
            }
        }
    }

    // Sends what the socket takes of the first bytes; false when it has ended.
    bool sendMore(size_t i) {
        while (sent_[i] < firstBytes_.size()) {
            const ssize_t n = ::send(fds_[i], firstBytes_.constData() + sent_[i],
                                     static_cast<size_t>(firstBytes_.size() - sent_[i]),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            sent_[i] += n;
        }
        // All sent: only its end is waited for now.
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = i;
        (void)::epoll_ctl(epoll_, EPOLL_CTL_MOD, fds_[i], &event);
        return true;
    }

    quint16 port_;
    QByteArray firstBytes_;
    int dribbleMs_ = 0;
    std::vector<qsizetype> sent_;
    std::vector<sockaddr_in> sources_;
    // Each address's connection, read by a count taken from another thread.
    std::unique_ptr<std::atomic<int>[]> fds_;
    int epoll_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable closedMore_;
    std::atomic<qint64> closed_{0};
    std::atomic<qint64> failed_{0};
    std::thread thread_;
};
