#pragma once

#include <QHash>
#include <QHostAddress>
#include <functional>
#include <list>
#include <tuple>
#include <unordered_map>
#include <vector>

// The server's places and who holds them: the connections of each address, and which of them
// gives way when a client that must find a place comes to a full server. Every step costs what
// one connection's does, not a pass over all: a connection is in one of three lines by what it
// has sent, each in the order the connections came, so that the oldest of a line is its first.
// - silent: it has sent nothing yet. Which of them has sent something the event loop has not
//   yet read is learnt by a look at the one about to give way, and only at it;
// - first bytes: part of its first request has come, not yet the whole;
// - working: it has sent a whole request.
// A connection that has sent nothing from an address with a working one, within a workstation's
// share, is the terminal's own next connection: it stands aside, in the working line, and is
// kept as a working one is, though its first bytes come later than the flood's next newcomer.
class ConnectionPlaces final {
public:
    // What a look at a silent connection finds in the kernel.
    enum class Seen { Nothing, Bytes, Closed };
    // Where a working connection stands, for the choice among them.
    struct Standing {
        bool Busy = false;     // its request is under way, or waits for the reply memory
        bool PartWay = false;  // part-way through sending its next request
        qint64 LastActive = 0;
    };
    // Why a connection gives way.
    enum class Why {
        None,       // none may: the newcomer is refused
        Closed,     // its client closed it: the place is free
        Silent,     // it has sent nothing, the oldest such
        Idle,       // a working one of an address that holds more than a workstation needs
        PartWay,    // the same, part-way through a request, when no idle one may
        FirstBytes  // part-way through its first request, the oldest such, when nothing else may
    };
    struct Choice {
        quint64 Id = 0;
        Why Reason = Why::None;
    };
    using Look = std::function<Seen(quint64 id)>;
    using Stand = std::function<Standing(quint64 id)>;

    // A workstation's share of a full server: its session connection and one for its operations.
    explicit ConnectionPlaces(qint32 workstationShare = 2) : share_(workstationShare) {}

    void Add(quint64 id, const QHostAddress& peer);
    void Remove(quint64 id);
    // The first bytes of the connection came.
    void Spoke(quint64 id);
    // A whole request of the connection came.
    void Asked(quint64 id);

    qint32 Total() const { return static_cast<qint32>(entries_.size()); }
    qint32 From(const QHostAddress& peer) const;
    // The connections of `peer`, the first to come first.
    std::vector<quint64> Of(const QHostAddress& peer) const;

    // The connection that gives way to a newcomer whose address holds `newcomerHolds` (fewer
    // than a workstation's share): the oldest silent one, whatever its address but a working
    // terminal's own within its share (`look` tells
    // which of them has spoken or was closed meanwhile); else a working one of an address that
    // holds more than a workstation needs and, for a newcomer already holding some, more than one
    // beyond the newcomer's: an idle one before one part-way through a request, the address that
    // holds the most first, its connection idle the longest; else the oldest part-way through its
    // first request. A working terminal's connections never give way.
    Choice GiveWay(qint32 newcomerHolds, const Look& look, const Stand& stand);

private:
    enum class Line { Silent, Sheltered, FirstBytes, Working };
    struct Entry {
        QHostAddress Peer;
        Line In = Line::Silent;
        std::list<quint64>::iterator At;
    };
    std::list<quint64>& line(Line in);
    void moveTo(Entry& entry, Line to);
    // A silent connection of an address that works and holds no more than a workstation's share.
    bool sheltered(const Entry& entry) const;

    qint32 share_;
    std::unordered_map<quint64, Entry> entries_;
    std::list<quint64> silent_;
    std::list<quint64> firstBytes_;
    std::list<quint64> working_;
    QHash<QHostAddress, std::vector<quint64>> byPeer_;
    // The addresses that hold more than a workstation's share: only they may give up a working
    // connection, and while there are none the working ones need not be looked at.
    qint32 crowded_ = 0;
};
