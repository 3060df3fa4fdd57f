// Drives the server's places (ConnectionPlaces) by a script of events, one or two bytes each:
// connections come from a few addresses, send whole requests, finish their replies, begin next
// ones, show a signed certificate, leave or are closed by their clients, time passes, and
// newcomers ask for a place in a full server. A small model of its own, a plain list walked whole
// at every step and counted afresh, says which connection the rule gives up; the target aborts
// when the places choose another, put out a busy or certified connection, refuse a newcomer that
// an address holding more owes a place, look at more than one connection for a newcomer, keep an
// address with no connection, or count an address's connections otherwise than the model.
#include <QHostAddress>
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "tools/qrserve/ConnectionPlaces.h"

namespace {

constexpr int kAddresses = 6;

// What the model knows of a connection.
struct Held {
    quint64 Id = 0;
    int Peer = 0;
    bool Busy = false;
    bool Begun = true;  // bytes of a request came since its last reply
    bool Signed = false;
    qint64 IdleSince = 0;
    bool Closed = false;
};

const QHostAddress& address(int peer) {
    static const std::vector<QHostAddress> addresses = [] {
        std::vector<QHostAddress> made;
        for (int a = 0; a < kAddresses; ++a)
            made.emplace_back(QStringLiteral("127.9.0.%1").arg(a + 1));
        return made;
    }();
    return addresses[static_cast<size_t>(peer)];
}

class Model {
public:
    std::vector<Held> Connections;  // in the order they came

    int Count(int peer) const {
        int count = 0;
        for (const Held& held : Connections)
            count += held.Peer == peer ? 1 : 0;
        return count;
    }
    bool Signed(int peer) const {
        for (const Held& held : Connections) {
            if (held.Peer == peer && held.Signed)
                return true;
        }
        return false;
    }
    // Whether the connection may give way to a newcomer of `newcomer` at all: a stranger's to
    // a terminal's newcomer, or to one whose address holds fewer; a terminal's only to another
    // terminal's that holds fewer.
    bool Owes(const Held& held, int newcomer) const {
        if (held.Busy || held.Signed || held.Peer == newcomer)
            return false;
        const bool more = Count(held.Peer) > Count(newcomer);
        if (Signed(held.Peer))
            return Signed(newcomer) && more;
        return Signed(newcomer) || more;
    }
    // The rule, by a walk over all: of those that owe the newcomer a place, a stranger's before
    // a terminal's, then one of the address that holds the most, idle the longest (the first to
    // come of those idle as long).
    ConnectionPlaces::Choice Expected(int newcomer) const {
        const Held* best = nullptr;
        const auto rank = [this](const Held& held) {
            return std::make_tuple(Signed(held.Peer), -Count(held.Peer), held.IdleSince, held.Id);
        };
        for (const Held& held : Connections) {
            if (Owes(held, newcomer) && (best == nullptr || rank(held) < rank(*best)))
                best = &held;
        }
        if (best == nullptr)
            return {};
        return {best->Id,
                best->Closed ? ConnectionPlaces::Why::Closed : ConnectionPlaces::Why::Share};
    }
    Held* Find(quint64 id) {
        for (Held& held : Connections) {
            if (held.Id == id)
                return &held;
        }
        return nullptr;
    }
    void Remove(quint64 id) {
        Connections.erase(std::remove_if(Connections.begin(), Connections.end(),
                                         [id](const Held& held) { return held.Id == id; }),
                          Connections.end());
    }
};

// The places and the model agree on every address's connections, and keep no other address.
void CheckCounts(const ConnectionPlaces& places, const Model& model) {
    if (places.Total() != static_cast<qint32>(model.Connections.size()))
        std::abort();
    int holding = 0;
    for (int peer = 0; peer < kAddresses; ++peer) {
        std::vector<quint64> held;
        for (const Held& one : model.Connections) {
            if (one.Peer == peer)
                held.push_back(one.Id);
        }
        holding += held.empty() ? 0 : 1;
        if (places.Of(address(peer)) != held ||
            places.From(address(peer)) != static_cast<qint32>(held.size()) ||
            places.Terminal(address(peer)) != model.Signed(peer))
            std::abort();
    }
    if (places.Addresses() != holding)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConnectionPlaces places;
    Model model;
    quint64 lastId = 0;
    qint64 now = 0;
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    // A connection the model holds, chosen by a byte; null when none is held.
    const auto pick = [&]() -> Held* {
        const uint8_t which = next();
        if (model.Connections.empty())
            return nullptr;
        return &model.Connections[which % model.Connections.size()];
    };
    while (at < size) {
        const uint8_t op = next();
        switch (op % 9) {
            case 0: {  // a connection that spoke takes a place
                const int peer = next() % kAddresses;
                places.Add(++lastId, address(peer), now);
                model.Connections.push_back(Held{lastId, peer, false, true, false, now, false});
                break;
            }
            case 1:  // a whole request came
                if (Held* held = pick()) {
                    places.Asked(held->Id, now);
                    held->Busy = true;
                }
                break;
            case 2:  // its reply went out whole
                if (Held* held = pick()) {
                    places.Done(held->Id, now);
                    if (held->Busy) {
                        held->Busy = false;
                        held->Begun = false;
                        held->IdleSince = now;
                    }
                }
                break;
            case 3:  // bytes of a next request came: only the first after a reply count
                if (Held* held = pick()) {
                    places.Spoke(held->Id, now);
                    if (!held->Busy && !held->Begun) {
                        held->Begun = true;
                        held->IdleSince = now;
                    }
                }
                break;
            case 4:  // it ended, seen by the event loop
                if (Held* held = pick()) {
                    const quint64 id = held->Id;
                    places.Remove(id);
                    model.Remove(id);
                }
                break;
            case 5: {  // a newcomer needs a place
                const int peer = next() % kAddresses;
                qint32 looks = 0;
                const ConnectionPlaces::Choice chosen =
                    places.GiveWay(address(peer), [&](quint64 id) {
                        ++looks;
                        const Held* held = model.Find(id);
                        // A look at a connection it does not hold.
                        if (held == nullptr)
                            std::abort();
                        return held->Closed ? ConnectionPlaces::Seen::Closed
                                            : ConnectionPlaces::Seen::Nothing;
                    });
                const ConnectionPlaces::Choice expected = model.Expected(peer);
                if (looks > 1 || chosen.Id != expected.Id || chosen.Reason != expected.Reason)
                    std::abort();
                if (chosen.Reason != ConnectionPlaces::Why::None) {
                    const Held* held = model.Find(chosen.Id);
                    // A busy or certified connection put out, or one of an address that
                    // holds no more than the newcomer's for a stranger.
                    if (held == nullptr || held->Busy || held->Signed ||
                        (!model.Signed(peer) && (model.Count(held->Peer) <= model.Count(peer) ||
                                                 model.Signed(held->Peer))))
                        std::abort();
                    places.Remove(chosen.Id);
                    model.Remove(chosen.Id);
                    // The newcomer takes the place.
                    places.Add(++lastId, address(peer), now);
                    model.Connections.push_back(Held{lastId, peer, false, true, false, now, false});
                } else {
                    // Refused only while every connection of an address holding more is busy
                    // or certified.
                    for (const Held& held : model.Connections) {
                        if (model.Owes(held, peer))
                            std::abort();
                    }
                }
                break;
            }
            case 6:  // time passes
                now += next();
                break;
            case 7:  // its client closed it, the event loop has not seen it yet
                if (Held* held = pick())
                    held->Closed = true;
                break;
            case 8:  // its client showed a signed certificate
                if (Held* held = pick()) {
                    places.Certified(held->Id);
                    held->Signed = true;
                }
                break;
        }
        CheckCounts(places, model);
    }
    return 0;
}
