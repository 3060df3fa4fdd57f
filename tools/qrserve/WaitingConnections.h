#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <list>
#include <unordered_map>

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

    // At most `most` wait at a time, each for at most `timeoutMs`.
    WaitingConnections(qint32 most, qint32 timeoutMs, Spoke spoke, Closed closed,
                       QObject* parent = nullptr);
    ~WaitingConnections() override;
    WaitingConnections(const WaitingConnections&) = delete;
    WaitingConnections& operator=(const WaitingConnections&) = delete;

    // False when the kernel gave no means to watch them (the reason in `error`).
    [[nodiscard]] bool Open(QString& error);
    // Takes a connection just accepted, or hands it on at once when its first bytes are there;
    // when as many wait as may, the oldest of them leaves first: handed on if it has spoken
    // meanwhile, else closed.
    void Add(int descriptor, const QHostAddress& peer, quint16 port);
    qint32 Count() const { return static_cast<qint32>(line_.size()); }
    qint32 From(const QHostAddress& peer) const { return perPeer_.value(peer); }

private:
    struct Entry {
        int Descriptor = -1;
        QHostAddress Peer;
        quint16 Port = 0;
        qint64 Since = 0;
    };
    using Line = std::list<Entry>;
    // What the kernel holds of a waiting connection.
    enum class Seen { Nothing, Bytes, Closed };
    static Seen look(int descriptor);
    // The connection leaves the line: handed on when it has spoken, else closed for `why`.
    void leave(Line::iterator at, Seen seen, Why why);
    // Counts a hand-on against the turn's share; false when it is spent.
    bool mayHandOn();
    void ready();
    void expire();
    void armTimer();

    qint32 most_;
    qint32 timeoutMs_;
    Spoke spoke_;
    Closed closed_;
    int epoll_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
    // Ends the turn whose hand-ons are counted.
    QTimer* turn_ = nullptr;
    qint32 handedOn_ = 0;
    QElapsedTimer clock_;
    Line line_;
    std::unordered_map<int, Line::iterator> byDescriptor_;
    QHash<QHostAddress, qint32> perPeer_;
};
