#include "tools/qrserve/ConnectionPlaces.h"

#include <algorithm>
#include <iterator>

ConnectionPlaces::ConnectionPlaces(qint32 share, qint64 graceMs, qint64 proofMs)
    : share_(std::max(share, 1)), graceMs_(std::max<qint64>(graceMs, 0)), proofMs_(proofMs) {}

ConnectionPlaces::Order* ConnectionPlaces::candidates(State in) {
    switch (in) {
        case State::FirstRequest:
            return &firstRequests_;
        case State::Idle:
            return &idle_;
        case State::Busy:
            break;
    }
    return nullptr;
}

void ConnectionPlaces::setProtected(quint64 id, Entry& entry, bool protect) {
    if (entry.Protected == protect)
        return;
    entry.Protected = protect;
    if (Order* order = candidates(entry.In)) {
        if (protect)
            order->erase({entry.Since, id});
        else
            order->emplace(entry.Since, id);
    }
}

void ConnectionPlaces::setState(quint64 id, Entry& entry, State to, qint64 now) {
    if (!entry.Protected) {
        if (Order* from = candidates(entry.In))
            from->erase({entry.Since, id});
    }
    // A first request keeps its coming as its time: its grace runs from it.
    if (to == State::Idle)
        entry.Since = now;
    entry.In = to;
    if (!entry.Protected) {
        if (Order* into = candidates(to))
            into->emplace(entry.Since, id);
    }
}

bool ConnectionPlaces::shouldProtect(quint64 id, const Address& address) const {
    if (address.ProvenAt < 0)
        return false;
    // Among the first `share_` of its address: at most that many steps.
    qint32 rank = 0;
    for (auto it = address.Held.begin(); it != address.Held.end() && rank < share_; ++it, ++rank) {
        if (*it == id)
            return true;
    }
    return false;
}

void ConnectionPlaces::protectShare(Address& address, bool protect) {
    qint32 rank = 0;
    for (auto it = address.Held.begin(); it != address.Held.end() && rank < share_; ++it, ++rank)
        setProtected(*it, entries_.at(*it), protect);
}

void ConnectionPlaces::expire(qint64 now) {
    while (!proofs_.empty()) {
        const auto found = addresses_.find(proofs_.front());
        if (found == addresses_.end()) {
            proofs_.pop_front();
            continue;
        }
        Address& address = found.value();
        if (now - address.ProvenAt <= proofMs_ && proofs_.size() <= kMostProofs)
            return;
        proofs_.pop_front();
        address.ProvenAt = -1;
        protectShare(address, false);
        if (address.Held.empty())
            addresses_.erase(found);
    }
}

void ConnectionPlaces::Add(quint64 id, const QHostAddress& peer, qint64 now) {
    if (entries_.count(id) != 0)
        return;
    expire(now);
    Address& address = addresses_[peer];
    address.Held.insert(id);
    Entry& entry = entries_.emplace(id, Entry{peer, State::FirstRequest, false, now}).first->second;
    firstRequests_.emplace(now, id);
    setProtected(id, entry, shouldProtect(id, address));
}

void ConnectionPlaces::Remove(quint64 id) {
    const auto found = entries_.find(id);
    if (found == entries_.end())
        return;
    Entry& entry = found->second;
    setProtected(id, entry, false);
    if (Order* order = candidates(entry.In))
        order->erase({entry.Since, id});
    const auto address = addresses_.find(entry.Peer);
    entries_.erase(found);
    if (address == addresses_.end())
        return;
    address->Held.erase(id);
    // The next of a terminal's connections comes within its share.
    if (address->ProvenAt >= 0)
        protectShare(address.value(), true);
    else if (address->Held.empty())
        addresses_.erase(address);
}

void ConnectionPlaces::Spoke(quint64 id) {
    const auto found = entries_.find(id);
    if (found != entries_.end() && found->second.In == State::Idle)
        setState(id, found->second, State::Busy, 0);
}

void ConnectionPlaces::Asked(quint64 id, qint64 now) {
    const auto found = entries_.find(id);
    if (found == entries_.end())
        return;
    setState(id, found->second, State::Busy, now);
    expire(now);
    const auto address = addresses_.find(found->second.Peer);
    if (address == addresses_.end())
        return;
    // Its proof begins again: it goes to the end of the proofs' order.
    if (address->ProvenAt >= 0)
        proofs_.erase(address->Proof);
    address->ProvenAt = now;
    proofs_.push_back(found->second.Peer);
    address->Proof = std::prev(proofs_.end());
    protectShare(address.value(), true);
    expire(now);
}

void ConnectionPlaces::Done(quint64 id, qint64 now) {
    const auto found = entries_.find(id);
    if (found != entries_.end() && found->second.In == State::Busy)
        setState(id, found->second, State::Idle, now);
}

qint32 ConnectionPlaces::From(const QHostAddress& peer) const {
    const auto found = addresses_.constFind(peer);
    return found == addresses_.constEnd() ? 0 : static_cast<qint32>(found->Held.size());
}

std::vector<quint64> ConnectionPlaces::Of(const QHostAddress& peer) const {
    const auto found = addresses_.constFind(peer);
    if (found == addresses_.constEnd())
        return {};
    return {found->Held.begin(), found->Held.end()};
}

bool ConnectionPlaces::Terminal(const QHostAddress& peer, qint64 now) {
    expire(now);
    const auto found = addresses_.constFind(peer);
    return found != addresses_.constEnd() && found->ProvenAt >= 0;
}

ConnectionPlaces::Choice ConnectionPlaces::GiveWay(const QHostAddress& newcomer, qint64 now,
                                                   const Look& look) {
    const bool terminal = Terminal(newcomer, now);
    if (!firstRequests_.empty()) {
        const auto [since, oldest] = *firstRequests_.begin();
        if (look(oldest) == Seen::Closed)
            return {oldest, Why::Closed};
        if (terminal || now - since >= graceMs_)
            return {oldest, Why::FirstRequest};
    }
    if (!idle_.empty())
        return {idle_.begin()->second, Why::Idle};
    return {};
}
