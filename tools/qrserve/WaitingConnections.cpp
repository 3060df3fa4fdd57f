#include "tools/qrserve/WaitingConnections.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// The connections handed on or closed in one turn of the event loop, at most.
constexpr int kReadyBurst = 64;
// The connections that spoke handed on in one turn of the event loop, at most: each needs a few
// turns to read its request whole, and a full server makes room for a newcomer by putting out the
// oldest connection part-way through its first request. Were more handed on a turn than the
// places hold over those few turns, a request already sent whole would be put out before it is
// read, and its client's end never seen.
constexpr qint32 kHandOnBurst = 16;

}  // namespace

WaitingConnections::WaitingConnections(qint32 most, qint32 timeoutMs, Spoke spoke, Closed closed,
                                       QObject* parent)
    : QObject(parent),
      most_(std::max(most, 1)),
      timeoutMs_(timeoutMs),
      spoke_(std::move(spoke)),
      closed_(std::move(closed)) {
    clock_.start();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { expire(); });
    turn_ = new QTimer(this);
    turn_->setSingleShot(true);
    connect(turn_, &QTimer::timeout, this, [this] { handedOn_ = 0; });
}

WaitingConnections::~WaitingConnections() {
    for (const Entry& entry : line_)
        ::close(entry.Descriptor);
    delete notifier_;
    if (epoll_ >= 0)
        ::close(epoll_);
}

bool WaitingConnections::Open(QString& error) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    notifier_ = new QSocketNotifier(epoll_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { ready(); });
    return true;
}

WaitingConnections::Seen WaitingConnections::look(int descriptor) {
    char byte = 0;
    const ssize_t peeked = ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0)
        return Seen::Bytes;
    // The stream ended, or failed: nothing will come of it.
    return peeked == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ? Seen::Closed : Seen::Nothing;
}

void WaitingConnections::Add(int descriptor, const QHostAddress& peer, quint16 port) {
    // A client that sent its request with its connect (as a workstation does) waits for nothing.
    switch (look(descriptor)) {
        case Seen::Bytes:
            // Past the turn's share it waits in line, handed on in a later turn.
            if (!mayHandOn())
                break;
            spoke_(descriptor, peer, port);
            return;
        case Seen::Closed:
            ::close(descriptor);
            closed_(peer, port, Why::Client);
            return;
        case Seen::Nothing:
            break;
    }
    // Full: the oldest leaves, whatever it has done; a look tells which way.
    if (static_cast<qint32>(line_.size()) >= most_) {
        const auto oldest = line_.begin();
        leave(oldest, look(oldest->Descriptor), Why::Full);
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = descriptor;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &event) != 0) {
        // Not watched, it could wait for ever: it goes as a full line's oldest would.
        ::close(descriptor);
        closed_(peer, port, Why::Full);
        return;
    }
    line_.push_back(Entry{descriptor, peer, port, clock_.elapsed()});
    byDescriptor_.emplace(descriptor, std::prev(line_.end()));
    ++perPeer_[peer];
    if (!timer_->isActive())
        armTimer();
}

void WaitingConnections::leave(Line::iterator at, Seen seen, Why why) {
    const Entry entry = *at;
    (void)::epoll_ctl(epoll_, EPOLL_CTL_DEL, entry.Descriptor, nullptr);
    byDescriptor_.erase(entry.Descriptor);
    line_.erase(at);
    const auto peer = perPeer_.find(entry.Peer);
    if (peer != perPeer_.end() && --peer.value() <= 0)
        perPeer_.erase(peer);
    switch (seen) {
        case Seen::Bytes:
            spoke_(entry.Descriptor, entry.Peer, entry.Port);
            return;
        case Seen::Closed:
            ::close(entry.Descriptor);
            closed_(entry.Peer, entry.Port, Why::Client);
            return;
        case Seen::Nothing:
            ::close(entry.Descriptor);
            closed_(entry.Peer, entry.Port, why);
            return;
    }
}

bool WaitingConnections::mayHandOn() {
    if (handedOn_ >= kHandOnBurst)
        return false;
    ++handedOn_;
    if (!turn_->isActive())
        turn_->start(0);
    return true;
}

void WaitingConnections::ready() {
    // The turn's share is spent: the kernel tells them again in the next turn.
    const int most = std::min<int>(kReadyBurst, kHandOnBurst - handedOn_);
    if (most <= 0)
        return;
    std::array<epoll_event, kReadyBurst> events{};
    const int count = ::epoll_wait(epoll_, events.data(), most, 0);
    for (int e = 0; e < count; ++e) {
        const auto found = byDescriptor_.find(events[static_cast<size_t>(e)].data.fd);
        if (found == byDescriptor_.end())
            continue;
        // Bytes and then the end: its request is read before the end is seen.
        const Seen seen = look(found->second->Descriptor);
        if (seen == Seen::Bytes)
            (void)mayHandOn();
        if (seen != Seen::Nothing)
            leave(found->second, seen, Why::Client);
    }
}

void WaitingConnections::expire() {
    const qint64 now = clock_.elapsed();
    while (!line_.empty() && now - line_.front().Since >= timeoutMs_) {
        const auto oldest = line_.begin();
        leave(oldest, look(oldest->Descriptor), Why::TimedOut);
    }
    armTimer();
}

void WaitingConnections::armTimer() {
    if (line_.empty())
        return;
    timer_->start(
        static_cast<int>(std::max<qint64>(0, line_.front().Since + timeoutMs_ - clock_.elapsed())));
}
