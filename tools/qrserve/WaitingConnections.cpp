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
#include <limits>

namespace {

// The kernel's news of waiting connections read at a time, and at most in one turn of the event
// loop: each costs a look and no socket, so that a terminal's hello is found within a turn
// however many strangers spoke before it.
constexpr int kReadyBatch = 64;
constexpr int kReadyTurn = 4096;
// The strangers' connections that spoke handed on in one turn of the event loop, at most: each
// costs the server a socket (over TLS a handshake's set-up), and the loop serves the places'
// requests between turns.
constexpr qint32 kHandOnBurst = 16;
// And the time a turn's hand-ons take, at most (the one that passes it ends the turn): a TLS
// handshake's set-up costs many plain sockets, so that a burst counted alone would hold a
// terminal's request behind sixteen of them.
constexpr qint64 kHandOnTurnNs = 1000000;
// The rest after a turn's last hand-on, before the next burst may go: two milliseconds, so that
// the event loop reads what the connections already handed on sent (their requests, their ends)
// between two bursts, and the strangers are handed on no faster than the places can let them go.
constexpr int kTurnMs = 2;

}  // namespace

WaitingConnections::WaitingConnections(qint32 most, qint32 timeoutMs, Spoke spoke, Closed closed,
                                       Terminal terminal, QObject* parent)
    : QObject(parent),
      most_(std::max(most, 1)),
      timeoutMs_(timeoutMs),
      spoke_(std::move(spoke)),
      closed_(std::move(closed)),
      terminal_(std::move(terminal)) {
    clock_.start();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { expire(); });
    turnEnd_ = new QTimer(this);
    turnEnd_->setSingleShot(true);
    connect(turnEnd_, &QTimer::timeout, this, [this] {
        handedOn_ = 0;
        handOnNs_ = 0;
        handOnSpoken();
    });
}

WaitingConnections::~WaitingConnections() {
    for (const Line* line : {&line_, &terminals_, &whole_, &spoken_}) {
        for (const Entry& entry : *line)
            ::close(entry.Descriptor);
    }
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

void WaitingConnections::Add(int descriptor, const QHostAddress& peer, quint16 port) {
    const Seen seen = ConnectionLook::At(descriptor);
    if (seen == Seen::Closed) {
        ::close(descriptor);
        closed_(peer, port, Why::Client);
        return;
    }
    if (Count() >= most_)
        makeRoom();
    ++perPeer_[peer];
    // A client that sent its request with its connect (as a workstation does) waits for no
    // silence; a stranger's waits its turn when the turn's burst is spent.
    if (seen == Seen::Bytes) {
        spoke(Entry{descriptor, peer, port, clock_.elapsed()});
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = descriptor;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &event) != 0) {
        // Not watched, it could wait for ever: it goes as a full line's oldest would.
        forget(Entry{descriptor, peer, port, 0});
        ::close(descriptor);
        closed_(peer, port, Why::Full);
        return;
    }
    // A terminal's (a TLS client's hello on its way) waits apart from the strangers' flood.
    const bool terminal = terminal_ && terminal_(peer);
    Line& line = terminal ? terminals_ : line_;
    line.push_back(Entry{descriptor, peer, port, clock_.elapsed(), terminal});
    byDescriptor_.emplace(descriptor, std::prev(line.end()));
    if (!timer_->isActive())
        armTimer();
}

void WaitingConnections::makeRoom() {
    // The oldest silent stranger leaves, whatever it has done (a look tells which way); none
    // being silent, the one that spoke first goes on past the burst (one that sent part of its
    // first message before one that sent it whole); none having spoken, the oldest of the
    // terminals' leaves.
    if (!line_.empty()) {
        const auto oldest = line_.begin();
        leave(oldest, ConnectionLook::At(oldest->Descriptor), Why::Full);
        return;
    }
    for (Line* line : {&spoken_, &whole_}) {
        if (line->empty())
            continue;
        const Entry first = line->front();
        line->pop_front();
        forget(first);
        spoke_(first.Descriptor, first.Peer, first.Port);
        return;
    }
    if (!terminals_.empty()) {
        const auto oldest = terminals_.begin();
        leave(oldest, ConnectionLook::At(oldest->Descriptor), Why::Full);
    }
}

void WaitingConnections::forget(const Entry& entry) {
    const auto peer = perPeer_.find(entry.Peer);
    if (peer != perPeer_.end() && --peer.value() <= 0)
        perPeer_.erase(peer);
}

void WaitingConnections::leave(Line::iterator at, Seen seen, Why why) {
    const Entry entry = *at;
    (void)::epoll_ctl(epoll_, EPOLL_CTL_DEL, entry.Descriptor, nullptr);
    byDescriptor_.erase(entry.Descriptor);
    (entry.Terminal ? terminals_ : line_).erase(at);
    switch (seen) {
        case Seen::Bytes:
            // One that leaves a full line goes on at once: it holds a place in no line.
            if (why == Why::Full) {
                forget(entry);
                spoke_(entry.Descriptor, entry.Peer, entry.Port);
                return;
            }
            // Still counted for its address while it waits its turn.
            spoke(entry);
            return;
        case Seen::Closed:
            forget(entry);
            ::close(entry.Descriptor);
            closed_(entry.Peer, entry.Port, Why::Client);
            return;
        case Seen::Nothing:
            forget(entry);
            ::close(entry.Descriptor);
            closed_(entry.Peer, entry.Port, why);
            return;
    }
}

void WaitingConnections::spoke(const Entry& entry) {
    // A terminal's goes on now; a stranger's within the turn's burst, after those before it.
    if (terminal_ && terminal_(entry.Peer)) {
        forget(entry);
        spoke_(entry.Descriptor, entry.Peer, entry.Port);
        return;
    }
    // One whose first message is whole waits only behind others whose was.
    Line& line = ConnectionLook::Whole(entry.Descriptor) ? whole_ : spoken_;
    if (whole_.empty() && (&line == &whole_ || spoken_.empty()) && mayHandOn()) {
        handOn(entry);
        return;
    }
    line.push_back(entry);
    if (!turnEnd_->isActive())
        turnEnd_->start(kTurnMs);
}

bool WaitingConnections::mayHandOn() {
    if (handedOn_ >= kHandOnBurst || handOnNs_ >= kHandOnTurnNs)
        return false;
    ++handedOn_;
    if (!turnEnd_->isActive())
        turnEnd_->start(kTurnMs);
    return true;
}

void WaitingConnections::handOnSpoken() {
    for (Line* line : {&whole_, &spoken_}) {
        while (!line->empty() && mayHandOn()) {
            const Entry first = line->front();
            line->pop_front();
            handOn(first);
        }
    }
}

void WaitingConnections::handOn(const Entry& entry) {
    forget(entry);
    const qint64 began = clock_.nsecsElapsed();
    spoke_(entry.Descriptor, entry.Peer, entry.Port);
    handOnNs_ += clock_.nsecsElapsed() - began;
    // A spent turn rests whole after its last hand-on, however long the hand-ons took.
    if (handedOn_ >= kHandOnBurst || handOnNs_ >= kHandOnTurnNs)
        turnEnd_->start(kTurnMs);
}

void WaitingConnections::ready() {
    // Every connection the kernel tells of leaves the watched line at once, handed on or waiting
    // its turn unwatched: the kernel never tells of it again, and a terminal's found among
    // thousands costs their looks, never their sockets.
    std::array<epoll_event, kReadyBatch> events{};
    for (int read = 0; read < kReadyTurn; read += kReadyBatch) {
        const int count = ::epoll_wait(epoll_, events.data(), kReadyBatch, 0);
        for (int e = 0; e < count; ++e) {
            const auto found = byDescriptor_.find(events[static_cast<size_t>(e)].data.fd);
            if (found == byDescriptor_.end())
                continue;
            // Bytes and then the end: its request is read before the end is seen.
            const Seen seen = ConnectionLook::At(found->second->Descriptor);
            if (seen != Seen::Nothing)
                leave(found->second, seen, Why::Client);
        }
        if (count < kReadyBatch)
            break;
    }
}

void WaitingConnections::expire() {
    const qint64 now = clock_.elapsed();
    for (Line* line : {&line_, &terminals_}) {
        while (!line->empty() && now - line->front().Since >= timeoutMs_) {
            const auto oldest = line->begin();
            leave(oldest, ConnectionLook::At(oldest->Descriptor), Why::TimedOut);
        }
    }
    armTimer();
}

void WaitingConnections::armTimer() {
    if (line_.empty() && terminals_.empty())
        return;
    // The one that came first, of either line.
    qint64 since = std::numeric_limits<qint64>::max();
    for (const Line* line : {&line_, &terminals_}) {
        if (!line->empty())
            since = std::min(since, line->front().Since);
    }
    timer_->start(static_cast<int>(std::max<qint64>(0, since + timeoutMs_ - clock_.elapsed())));
}
