#pragma once

#include <QHash>
#include <QHostAddress>
#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/qrserve/ConnectionLook.h"

// The server's places and who holds them, and the one rule of who gives way when a client that
// must find a place comes to a full server:
//
//   The places are shared by address. A newcomer whose address holds fewer connections than
//   another address takes the place of a connection of the address that holds the most, the
//   one of them idle the longest. A connection whose request has come whole and is being
//   answered never gives way, nor does one whose client showed a certificate the site's
//   authority signed. An address that holds such a connection is a terminal's: its connections
//   never give way to a stranger's, and its newcomer takes a stranger's place whatever the
//   counts.
//
// A connection is idle from when it took its place (its first bytes had come), its last request
// began or its last reply went out whole, whichever is the latest: the further bytes of a request
// still coming earn it nothing, and a slow link's request in pieces is as young as its first one.
// Nothing is kept of an address once its last connection ends.
//
// Each step costs what one connection's does, never a pass over all, nor over an address's
// connections: each address keeps its connections that may give way in order, and the addresses
// are kept in order of what they hold and of their connection idle the longest. Times are
// milliseconds on the caller's clock.
class ConnectionPlaces final {
public:
    using Seen = ConnectionLook::Seen;
    // Why a connection gives way.
    enum class Why {
        None,    // none may: the newcomer is refused
        Closed,  // its client closed it: the place is free
        Share    // its address holds the most, and it was idle the longest of them
    };
    struct Choice {
        quint64 Id = 0;
        Why Reason = Why::None;
    };
    // What the kernel holds of the connection: asked of the one about to give way, only of it.
    using Look = std::function<Seen(quint64 id)>;

    void Add(quint64 id, const QHostAddress& peer, qint64 now);
    void Remove(quint64 id);
    // Bytes of a request came: the first of them after a reply begin the request.
    void Spoke(quint64 id, qint64 now);
    // A whole request came: the connection is busy until Done.
    void Asked(quint64 id, qint64 now);
    // The connection's reply went out whole, and nothing of a next request has come.
    void Done(quint64 id, qint64 now);
    // Its client showed a certificate the site's authority signed: it never gives way.
    void Certified(quint64 id);

    qint32 Total() const { return static_cast<qint32>(entries_.size()); }
    qint32 From(const QHostAddress& peer) const;
    // The connections of `peer`, the first to come first.
    std::vector<quint64> Of(const QHostAddress& peer) const;
    // Whether `peer` holds a connection whose client showed a signed certificate.
    bool Terminal(const QHostAddress& peer) const;
    // The addresses remembered: those that hold a connection now.
    qint32 Addresses() const { return static_cast<qint32>(addresses_.size()); }

    // The connection that gives way to a newcomer from `newcomer`, by the rule above; a look at
    // the chosen one tells whether its client closed it.
    Choice GiveWay(const QHostAddress& newcomer, const Look& look) const;

private:
    enum class State { Idle, Busy };
    // Connections, idle the longest first.
    using Order = std::set<std::pair<qint64, quint64>>;
    struct Entry {
        QHostAddress Peer;
        State In = State::Idle;
        bool Certified = false;
        bool Begun = false;  // bytes of its next request came
        qint64 Since = 0;    // when it went idle
    };
    struct Address {
        std::set<quint64> Held;  // ids grow as connections come: the first come first
        qint32 Certified = 0;
        Order Idle;  // its connections that may give way
    };
    // An address by what it holds, the most first, and its connection idle the longest.
    using Rank = std::tuple<qint32, qint64, quint64>;
    static bool mayGiveWay(const Entry& entry) {
        return entry.In == State::Idle && !entry.Certified;
    }
    // The address leaves, or takes again, its rank among the strangers or the terminals: every
    // change of what it holds comes between the two.
    void unrank(const Address& address);
    void rank(const Address& address);
    // The connection leaves, or joins, its address's that may give way.
    static void unlist(quint64 id, const Entry& entry, Address& address);
    static void list(quint64 id, const Entry& entry, Address& address);
    // The connection idle the longest of the address that holds the most among `ranks`, if it
    // holds `least` or more.
    static std::optional<quint64> first(const std::set<Rank>& ranks, qint32 least);

    std::unordered_map<quint64, Entry> entries_;
    QHash<QHostAddress, Address> addresses_;
    // The addresses that have a connection that may give way: the strangers', and the
    // terminals' apart.
    std::set<Rank> strangers_;
    std::set<Rank> terminals_;
};
