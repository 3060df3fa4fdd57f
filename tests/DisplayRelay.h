// A display of its own between a program and the X server, which passes every byte on as it comes
// and can hold back what the server sends the program from the moment the program asks for its
// first window to be mapped: the program then reads nothing, as a loaded machine may leave it
// just as its window comes on the screen, while the server goes on with what it asked up to then.
// The program is started with Display() as its DISPLAY, and with QT_XCB_NO_MITSHM set: a relay of
// bytes passes no shared memory's file.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class DisplayRelay final {
public:
    DisplayRelay() {
        if (::pipe(wake_) != 0)
            return;
        // The first display number of the program's own free on this machine.
        for (int number = 4000 + static_cast<int>(::getpid() % 1000) * 16, tries = 0;
             tries < 256 && listener_ < 0; ++number, ++tries) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            const auto [address, length] = AbstractAddress(number);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                ::listen(fd, 8) == 0) {
                listener_ = fd;
                number_ = number;
            } else {
                ::close(fd);
            }
        }
        if (listener_ >= 0)
            thread_ = std::thread([this] { Run(); });
    }

    ~DisplayRelay() {
        stop_ = true;
        Wake();
        if (thread_.joinable())
            thread_.join();
        for (const int fd : {listener_, wake_[0], wake_[1]})
            if (fd >= 0)
                ::close(fd);
    }

    DisplayRelay(const DisplayRelay&) = delete;
    DisplayRelay& operator=(const DisplayRelay&) = delete;

    bool Listening() const { return listener_ >= 0; }
    std::string Display() const { return ":" + std::to_string(number_); }

    // From now on the program's first request to map a window holds back what the server sends
    // it, until Release.
    void HoldAtFirstMap() { armed_ = true; }
    // Whether the program has asked for a window to be mapped and reads nothing since.
    bool Holding() const { return holding_; }
    // The program reads what the server has sent it meanwhile, and all after.
    void Release() {
        armed_ = false;
        holding_ = false;
        Wake();
    }

private:
    // The requests a program sends the server, read for where each begins: the connection's
    // opening, then each request's head (its code, and its length in words; a length of none
    // gives it in the next word, for big requests).
    class Requests {
    public:
        // Whether a request to map a window begins among `data`.
        bool Feed(const char* data, size_t size) {
            bool map = false;
            while (size > 0) {
                if (rest_ > 0) {
                    const size_t skipped = static_cast<size_t>(std::min<uint64_t>(rest_, size));
                    rest_ -= skipped;
                    data += skipped;
                    size -= skipped;
                    continue;
                }
                head_.push_back(*data++);
                --size;
                map = Headed() || map;
            }
            return map;
        }

    private:
        uint32_t Number(size_t at, size_t bytes) const {
            uint32_t value = 0;
            for (size_t i = 0; i < bytes; ++i) {
                const auto byte =
                    static_cast<uint8_t>(head_[little_ ? at + i : at + bytes - 1 - i]);
                value |= static_cast<uint32_t>(byte) << (8 * i);
            }
            return value;
        }
        static uint64_t Padded(uint32_t bytes) { return (bytes + 3u) & ~3u; }
        // The head gathered so far is whole: what follows it is skipped. Whether it opens a map.
        bool Headed() {
            constexpr uint8_t kMapWindow = 8;
            if (opening_) {
                if (head_.size() < 12)
                    return false;
                little_ = head_[0] == 'l';
                rest_ = Padded(Number(6, 2)) + Padded(Number(8, 2));
                opening_ = false;
                head_.clear();
                return false;
            }
            if (head_.size() < 4)
                return false;
            uint64_t words = Number(2, 2);
            size_t headSize = 4;
            if (words == 0) {
                if (head_.size() < 8)
                    return false;
                words = Number(4, 4);
                headSize = 8;
            }
            const bool map = static_cast<uint8_t>(head_[0]) == kMapWindow;
            rest_ = words * 4 > headSize ? words * 4 - headSize : 0;
            head_.clear();
            return map;
        }

        std::string head_;
        uint64_t rest_ = 0;
        bool opening_ = true;
        bool little_ = true;
    };

    struct Link {
        int program = -1;
        int server = -1;
        Requests requests;
        // Either end has gone: both are closed.
        bool gone = false;
        ~Link() {
            for (const int fd : {program, server})
                if (fd >= 0)
                    ::close(fd);
        }
    };

    static std::pair<sockaddr_un, socklen_t> AbstractAddress(int number) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())};
    }

    // A connection to the X server the test itself uses.
    static int Server() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] != ':')
            return -1;
        const int number = std::atoi(display + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        const auto [abstract, length] = AbstractAddress(number);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&abstract), length) == 0)
            return fd;
        sockaddr_un path{};
        path.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(path.sun_path, name.data(), name.size());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&path), sizeof path) == 0)
            return fd;
        ::close(fd);
        return -1;
    }

    void Wake() {
        if (wake_[1] >= 0) {
            const char byte = 0;
            (void)!::write(wake_[1], &byte, 1);
        }
    }

    // Passes what `from` has on to `to`; false once either end has gone.
    static bool Pass(int from, int to, Requests* requests, bool* map) {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        if (requests != nullptr && requests->Feed(buffer, static_cast<size_t>(got)))
            *map = true;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t wrote = ::write(to, buffer + sent, static_cast<size_t>(got - sent));
            if (wrote <= 0)
                return false;
            sent += wrote;
        }
        return true;
    }

    void Run() {
        std::vector<std::unique_ptr<Link>> links;
        while (!stop_) {
            std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            const bool held = holding_;
            for (const auto& link : links) {
                watched.push_back({link->program, POLLIN, 0});
                // Held: the server's bytes wait in the connection.
                watched.push_back({link->server, static_cast<short>(held ? 0 : POLLIN), 0});
            }
            if (::poll(watched.data(), watched.size(), -1) < 0)
                continue;
            if ((watched[0].revents & POLLIN) != 0) {
                char bytes[64];
                (void)!::read(wake_[0], bytes, sizeof bytes);
            }
            if ((watched[1].revents & POLLIN) != 0) {
                auto link = std::make_unique<Link>();
                link->program = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                link->server = Server();
                if (link->program >= 0 && link->server >= 0)
                    links.push_back(std::move(link));
            }
            for (size_t i = 0; i < links.size(); ++i) {
                Link& link = *links[i];
                const pollfd& program = watched[2 + 2 * i];
                const pollfd& server = watched[3 + 2 * i];
                bool open = true;
                if ((program.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    bool map = false;
                    open = Pass(link.program, link.server, &link.requests, &map);
                    if (map && armed_)
                        holding_ = true;
                }
                if (open && (server.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    open = Pass(link.server, link.program, nullptr, nullptr);
                link.gone = !open;
            }
            std::erase_if(links, [](const std::unique_ptr<Link>& link) { return link->gone; });
        }
    }

    int listener_ = -1;
    int number_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> armed_{false};
    std::atomic<bool> holding_{false};
    std::thread thread_;
};
