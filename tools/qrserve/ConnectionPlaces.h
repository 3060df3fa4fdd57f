#pragma once

#include <QHash>
#include <QHostAddress>
#include <functional>
#include <list>
#include <set>
#include <unordered_map>
#include <utility>

#include "tools/qrserve/ConnectionLook.h"

// The server's places and who holds them, and the one rule of who gives way when a client that
// must find a place comes to a full server:
//
//   An address that has sent a whole request within the proof time is a terminal, and its
//   first connections, up to a workstation's share, never give way (whether they have sent
//   nothing yet, part of a request or whole ones); of the others the oldest gives way: first
//   the one whose first request has not come whole, the oldest first, and to a newcomer of an
//   address that is no terminal only once that request has had its grace; else the one idle
//   the longest.
//
// Every connection here has spoken (its first bytes came while it waited apart), so one whose
// first request is not whole yet is part-way through it, or through a TLS handshake. The grace is
// long enough for a slow or distant link to send its request in pieces; a terminal's newcomer
// needs no wait for it, as a terminal's place is never a stranger's to take.
//
// Each step costs what one connection's does, not a pass over all (the candidates are kept in
// order, the protected apart, and an address's proof ends by the oldest first); times are
// milliseconds on the caller's clock, never earlier than the last one given.
class ConnectionPlaces final {
public:
    using Seen = ConnectionLook::Seen;
    // Why a connection gives way.
    enum class Why {
        None,          // none may: the newcomer is refused
        Closed,        // its client closed it: the place is free
        FirstRequest,  // its first request has not come whole (past its grace, for a stranger)
        Idle           // a working connection beyond its terminal's share, idle the longest
    };
    struct Choice {
        quint64 Id = 0;
        Why Reason = Why::None;
    };
    // What the kernel holds of the connection: asked of the one about to give way, only of it.
    using Look = std::function<Seen(quint64 id)>;
    // The terminals remembered at most: past it the oldest proof ends early, so that addresses
    // that each send one request cannot grow the server's memory without bound.
    static constexpr qsizetype kMostProofs = 65536;

    // `share`: a workstation's connections (its session and one for its operations);
    // `graceMs`: how long a stranger's newcomer leaves a first request to come whole;
    // `proofMs`: how long a whole request makes its address a terminal.
    ConnectionPlaces(qint32 share, qint64 graceMs, qint64 proofMs);

    void Add(quint64 id, const QHostAddress& peer, qint64 now);
    void Remove(quint64 id);
    // Bytes of a request came: a working connection is busy until Done.
    void Spoke(quint64 id);
    // A whole request came: the connection works, and its address is a terminal from `now`.
    void Asked(quint64 id, qint64 now);
    // The connection's reply went out whole, and nothing of a next request has come.
    void Done(quint64 id, qint64 now);

    qint32 Total() const { return static_cast<qint32>(entries_.size()); }
    qint32 From(const QHostAddress& peer) const;
    // The connections of `peer`, the first to come first.
    std::vector<quint64> Of(const QHostAddress& peer) const;
    // Whether `peer` has sent a whole request within the proof time.
    bool Terminal(const QHostAddress& peer, qint64 now);

    // The connection that gives way to a newcomer from `newcomer`, by the rule above; a look at
    // the first of those whose first request has not come whole tells whether its client closed it.
    Choice GiveWay(const QHostAddress& newcomer, qint64 now, const Look& look);

private:
    enum class State { FirstRequest, Busy, Idle };
    using Order = std::set<std::pair<qint64, quint64>>;
    struct Entry {
        QHostAddress Peer;
        State In = State::FirstRequest;
        bool Protected = false;
        qint64 Since = 0;  // when it came (first request) or went idle
    };
    struct Address {
        std::set<quint64> Held;  // ids grow as connections come: the first come first
        qint64 ProvenAt = -1;    // when its last whole request came; -1: none within the proof
        std::list<QHostAddress>::iterator Proof;
    };
    // The order a candidate of the state is kept in; null for a busy one, never a candidate.
    Order* candidates(State in);
    void setProtected(quint64 id, Entry& entry, bool protect);
    void setState(quint64 id, Entry& entry, State to, qint64 now);
    // Whether the connection is among the first `share_` of a terminal.
    bool shouldProtect(quint64 id, const Address& address) const;
    void protectShare(Address& address, bool protect);
    // Ends the proofs that are older than the proof time, the oldest first.
    void expire(qint64 now);

    qint32 share_;
    qint64 graceMs_;
    qint64 proofMs_;
    std::unordered_map<quint64, Entry> entries_;
    Order firstRequests_;
    Order idle_;
    QHash<QHostAddress, Address> addresses_;
    // The terminals, the oldest proof first.
    std::list<QHostAddress> proofs_;
};
