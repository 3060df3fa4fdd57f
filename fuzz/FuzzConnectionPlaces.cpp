// Drives the server's places (ConnectionPlaces) by a script of events, one or two bytes each:
// connections come from a few addresses, send whole requests, finish their replies, begin next
// ones, leave or are closed by their clients, time passes, and newcomers ask for a place in a full
// server. A small model of its own, a plain list walked whole at every step, says which connection
// the rule gives up; the target aborts when the places choose another, put out a terminal's
// connection within its share, shelter one past every proof and grace, look at more than one
// connection for a newcomer, or count an address's connections otherwise than the model.
#include <QHostAddress>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "tools/qrserve/ConnectionPlaces.h"

namespace {

constexpr qint32 kShare = 2;
constexpr qint64 kGraceMs = 2000;
constexpr qint64 kProofMs = 120000;
constexpr int kAddresses = 6;

// What the model knows of a connection.
struct Held {
    quint64 Id = 0;
    int Peer = 0;
    enum { FirstRequest, Busy, Idle } In = FirstRequest;
    qint64 Came = 0;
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
    std::map<int, qint64> LastAsked;

    bool Terminal(int peer, qint64 now) const {
        const auto found = LastAsked.find(peer);
        return found != LastAsked.end() && now - found->second <= kProofMs;
    }
    // Among the first `kShare` of a terminal's connections.
    bool Protected(const Held& held, qint64 now) const {
        if (!Terminal(held.Peer, now))
            return false;
        int before = 0;
        for (const Held& other : Connections) {
            if (other.Id == held.Id)
                return before < kShare;
            if (other.Peer == held.Peer)
                ++before;
        }
        return false;
    }
    // The rule, by a walk over all: the oldest first request not yet whole (closed by its client:
    // freed; for a stranger only past its grace), else the one idle the longest; never one of a
    // terminal's share, never one under way.
    ConnectionPlaces::Choice Expected(int newcomer, qint64 now) const {
        const Held* first = nullptr;
        const Held* idle = nullptr;
        for (const Held& held : Connections) {
            if (Protected(held, now))
                continue;
            if (held.In == Held::FirstRequest &&
                (first == nullptr ||
                 std::make_pair(held.Came, held.Id) < std::make_pair(first->Came, first->Id)))
                first = &held;
            if (held.In == Held::Idle &&
                (idle == nullptr || std::make_pair(held.IdleSince, held.Id) <
                                        std::make_pair(idle->IdleSince, idle->Id)))
                idle = &held;
        }
        if (first != nullptr) {
            if (first->Closed)
                return {first->Id, ConnectionPlaces::Why::Closed};
            if (Terminal(newcomer, now) || now - first->Came >= kGraceMs)
                return {first->Id, ConnectionPlaces::Why::FirstRequest};
        }
        if (idle != nullptr)
            return {idle->Id, ConnectionPlaces::Why::Idle};
        return {};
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

// The places and the model agree on every address's connections.
void CheckCounts(ConnectionPlaces& places, const Model& model) {
    if (places.Total() != static_cast<qint32>(model.Connections.size()))
        std::abort();
    for (int peer = 0; peer < kAddresses; ++peer) {
        std::vector<quint64> held;
        for (const Held& one : model.Connections) {
            if (one.Peer == peer)
                held.push_back(one.Id);
        }
        if (places.Of(address(peer)) != held ||
            places.From(address(peer)) != static_cast<qint32>(held.size()))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConnectionPlaces places(kShare, kGraceMs, kProofMs);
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
        switch (op % 8) {
            case 0: {  // a connection that spoke takes a place
                const int peer = next() % kAddresses;
                places.Add(++lastId, address(peer), now);
                model.Connections.push_back(Held{lastId, peer, Held::FirstRequest, now, 0, false});
                break;
            }
            case 1:  // a whole request came
                if (Held* held = pick()) {
                    places.Asked(held->Id, now);
                    held->In = Held::Busy;
                    model.LastAsked[held->Peer] = now;
                }
                break;
            case 2:  // its reply went out whole
                if (Held* held = pick()) {
                    places.Done(held->Id, now);
                    if (held->In == Held::Busy) {
                        held->In = Held::Idle;
                        held->IdleSince = now;
                    }
                }
                break;
            case 3:  // bytes of a next request came
                if (Held* held = pick()) {
                    places.Spoke(held->Id);
                    if (held->In == Held::Idle)
                        held->In = Held::Busy;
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
                    places.GiveWay(address(peer), now, [&](quint64 id) {
                        ++looks;
                        const Held* held = model.Find(id);
                        // A look at a connection it does not hold.
                        if (held == nullptr)
                            std::abort();
                        return held->Closed ? ConnectionPlaces::Seen::Closed
                                            : ConnectionPlaces::Seen::Nothing;
                    });
                const ConnectionPlaces::Choice expected = model.Expected(peer, now);
                if (looks > 1 || chosen.Id != expected.Id || chosen.Reason != expected.Reason)
                    std::abort();
                if (chosen.Reason != ConnectionPlaces::Why::None) {
                    const Held* held = model.Find(chosen.Id);
                    // A terminal's share, or a request under way, put out.
                    if (held == nullptr || model.Protected(*held, now) || held->In == Held::Busy)
                        std::abort();
                    places.Remove(chosen.Id);
                    model.Remove(chosen.Id);
                } else {
                    // Nothing gives way only while every connection is a terminal's share, under
                    // way, or a first request within its grace: no shelter outlasts them.
                    for (const Held& held : model.Connections) {
                        if (!model.Protected(held, now) && held.In == Held::Idle)
                            std::abort();
                        if (!model.Protected(held, now) && held.In == Held::FirstRequest &&
                            now - held.Came >= kGraceMs)
                            std::abort();
                    }
                }
                break;
            }
            case 6: {  // time passes: up to a grace in steps, or past a proof
                const uint8_t step = next();
                now += step < 200 ? step * 20 : (step - 199) * (kProofMs / 20);
                break;
            }
            case 7:  // its client closed it, the event loop has not seen it yet
                if (Held* held = pick())
                    held->Closed = true;
                break;
        }
        CheckCounts(places, model);
        for (int peer = 0; peer < kAddresses; ++peer) {
            if (places.Terminal(address(peer), now) != model.Terminal(peer, now))
                std::abort();
        }
    }
    return 0;
}
