#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <list>
#include <unordered_map>

#include "tools/qrserve/ConnectionLook.h"

class QSocketNotifier;
class QTimer;

// The connections taken from the listener that have sent nothing yet, held as bare descriptors
// outside the server's places, in the order they came. The listener's queue is emptied as fast as
// connections come, so that a flood of addresses that reconnect as soon as they are let go never
// fills the kernel's queue (a connection that finds it full waits a second for its next try);
// a connection leaves as soon as its first bytes come (a workstation's request, a TLS client's
// hello) and only then asks for a place. Each step costs what one connection's does: the kernel
// tells which have spoken or closed, and only the oldest is looked at when the line is full or
// its time is up.
//
// At most a burst of connections that spoke is handed on a turn of the event loop, each costing
// the server a socket (and, over TLS, a handshake's set-up), and no more than a millisecond's
// work; the others wait their turn, in the order they spoke, those whose first message had come
// whole (a request, a TLS client's hello) when they spoke before those that had sent only part of
// it: a flood that sends a byte at a time earns nothing by it. A terminal's connection (`Terminal`)
// never waits behind them: it is handed on as soon as it speaks, so that no stranger's flood delays
// its request or its handshake.
class WaitingConnections final : public QObject {
    Q_OBJECT

public:
    // A connection that spoke: its descriptor is the caller's now.
    using Spoke = std::function<void(int descriptor, const QHostAddress& peer, quint16 port)>;
    // Why a waiting connection was closed.
    enum class Why {
        Client,    // its client closed it
        TimedOut,  // it sent nothing within the time-out
        Full       // it was the oldest when as many waited as may
    };
    using Closed = std::function<void(const QHostAddress& peer, quint16 port, Why why)>;
    // Whether the address is a terminal's (one of its connections showed a certificate the
    // site's authority signed), whose connections go before the others'.
    using Terminal = std::function<bool(const QHostAddress& peer)>;

    // At most `most` wait at a time, those that spoke and wait their turn among them, each
    // silent one for at most `timeoutMs`.
    WaitingConnections(qint32 most, qint32 timeoutMs, Spoke spoke, Closed closed,
                       Terminal terminal = {}, QObject* parent = nullptr);
    ~WaitingConnections() override;
    WaitingConnections(const WaitingConnections&) = delete;
    WaitingConnections& operator=(const WaitingConnections&) = delete;

    // False when the kernel gave no means to watch them (the reason in `error`).
    [[nodiscard]] bool Open(QString& error);
    // Takes a connection just accepted, or hands it on at once when its first bytes are there
    // (a stranger's within the turn's burst); when as many wait as may, the oldest silent
    // stranger leaves first (handed on if it has spoken meanwhile, else closed), or, none being
    // silent, the one that spoke first is handed on, or, none having spoken, the oldest silent
    // one of a terminal leaves: a terminal's connection whose first bytes are on their way (a TLS
    // client's hello) is not put out by a flood of strangers.
    void Add(int descriptor, const QHostAddress& peer, quint16 port);
    qint32 Count() const {
        return static_cast<qint32>(line_.size() + terminals_.size() + whole_.size() +
                                   spoken_.size());
    }
    qint32 From(const QHostAddress& peer) const { return perPeer_.value(peer); }

private:
    struct Entry {
        int Descriptor = -1;
        QHostAddress Peer;
        quint16 Port = 0;
        qint64 Since = 0;
        bool Terminal = false;  // a terminal's when it came: waits in `terminals_`
    };
    using Line = std::list<Entry>;
    using Seen = ConnectionLook::Seen;
    // The silent connection leaves the line: on its way when it has spoken (at once when it leaves
    // a full line), else closed for `why`.
    void leave(Line::iterator at, Seen seen, Why why);
    // One leaves a full line for a newcomer.
    void makeRoom();
    // The connection no longer counts for its address.
    void forget(const Entry& entry);
    // The connection that spoke goes on now (a terminal's, or within the turn's burst), or waits
    // its turn among those that spoke.
    void spoke(const Entry& entry);
    // Counts a hand-on against the turn's burst; false when it is spent, by count or by time.
    bool mayHandOn();
    // Hands a stranger's connection on, its time counted against the turn's.
    void handOn(const Entry& entry);
    // Hands on those that spoke, in their order, as far as the turn's burst goes.
    void handOnSpoken();
    void ready();
    void expire();
    void armTimer();

    qint32 most_;
    qint32 timeoutMs_;
    Spoke spoke_;
    Closed closed_;
    Terminal terminal_;
    int epoll_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
    // Ends the turn whose hand-ons are counted.
    QTimer* turnEnd_ = nullptr;
    qint32 handedOn_ = 0;
    // What the turn's hand-ons took, in nanoseconds.
    qint64 handOnNs_ = 0;
    QElapsedTimer clock_;
    // The silent ones, watched by the kernel, the first to come first: the strangers', and the
    // terminals' apart, which a full line closes only when it holds nothing else to let go.
    Line line_;
    Line terminals_;
    // Those that spoke and wait their turn, unwatched, the first to speak first: those whose
    // first message was whole, and the others.
    Line whole_;
    Line spoken_;
    std::unordered_map<int, Line::iterator> byDescriptor_;
    QHash<QHostAddress, qint32> perPeer_;
};
