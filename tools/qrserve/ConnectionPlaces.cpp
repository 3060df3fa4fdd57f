#include "tools/qrserve/ConnectionPlaces.h"

ConnectionPlaces::ByCount& ConnectionPlaces::ordersOf(const QHostAddress& peer) {
    const auto found = addresses_.constFind(peer);
    return found != addresses_.constEnd() && found->Certified > 0 ? terminals_ : strangers_;
}

void ConnectionPlaces::unlist(quint64 id, const Entry& entry, qint32 count) {
    if (!mayGiveWay(entry))
        return;
    ByCount& orders = ordersOf(entry.Peer);
    const auto order = orders.find(count);
    if (order == orders.end())
        return;
    order->second.erase({entry.Since, id});
    if (order->second.empty())
        orders.erase(order);
}

void ConnectionPlaces::list(quint64 id, const Entry& entry, qint32 count) {
    if (mayGiveWay(entry) && count > 0)
        ordersOf(entry.Peer)[count].emplace(entry.Since, id);
}

void ConnectionPlaces::recount(const Address& address, qint32 from, qint32 to) {
    for (const quint64 id : address.Held) {
        const Entry& entry = entries_.at(id);
        unlist(id, entry, from);
        list(id, entry, to);
    }
}

void ConnectionPlaces::unlistAll(const Address& address) {
    const auto count = static_cast<qint32>(address.Held.size());
    for (const quint64 id : address.Held)
        unlist(id, entries_.at(id), count);
}

void ConnectionPlaces::listAll(const Address& address) {
    const auto count = static_cast<qint32>(address.Held.size());
    for (const quint64 id : address.Held)
        list(id, entries_.at(id), count);
}

void ConnectionPlaces::Add(quint64 id, const QHostAddress& peer, qint64 now) {
    if (entries_.count(id) != 0)
        return;
    Address& address = addresses_[peer];
    const auto count = static_cast<qint32>(address.Held.size());
    recount(address, count, count + 1);
    address.Held.insert(id);
    // Its first bytes came with it: its first request has begun.
    const Entry& entry =
        entries_.emplace(id, Entry{peer, State::Idle, false, true, now}).first->second;
    list(id, entry, count + 1);
}

void ConnectionPlaces::Remove(quint64 id) {
    const auto found = entries_.find(id);
    if (found == entries_.end())
        return;
    const auto address = addresses_.find(found->second.Peer);
    if (address == addresses_.end()) {
        entries_.erase(found);
        return;
    }
    const auto count = static_cast<qint32>(address->Held.size());
    unlist(id, found->second, count);
    const bool certified = found->second.Certified;
    entries_.erase(found);
    address->Held.erase(id);
    if (certified && address->Certified == 1) {
        // Its last signed connection gone, the address is a stranger's again.
        for (const quint64 other : address->Held)
            unlist(other, entries_.at(other), count);
        address->Certified = 0;
        listAll(address.value());
    } else {
        address->Certified -= certified ? 1 : 0;
        recount(address.value(), count, count - 1);
    }
    if (address->Held.empty())
        addresses_.erase(address);
}

void ConnectionPlaces::Spoke(quint64 id, qint64 now) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.In != State::Idle || found->second.Begun)
        return;
    // A request's start is use; its further bytes are not.
    Entry& entry = found->second;
    const qint32 count = From(entry.Peer);
    unlist(id, entry, count);
    entry.Begun = true;
    entry.Since = now;
    list(id, entry, count);
}

void ConnectionPlaces::Asked(quint64 id, qint64 now) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.In == State::Busy)
        return;
    Entry& entry = found->second;
    unlist(id, entry, From(entry.Peer));
    entry.In = State::Busy;
    entry.Since = now;
}

void ConnectionPlaces::Done(quint64 id, qint64 now) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.In != State::Busy)
        return;
    Entry& entry = found->second;
    entry.In = State::Idle;
    entry.Begun = false;
    entry.Since = now;
    list(id, entry, From(entry.Peer));
}

void ConnectionPlaces::Certified(quint64 id) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.Certified)
        return;
    Entry& entry = found->second;
    Address& address = addresses_[entry.Peer];
    // Its address becomes a terminal's: its connections move to the terminals' orders.
    unlistAll(address);
    entry.Certified = true;
    ++address.Certified;
    listAll(address);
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

bool ConnectionPlaces::Terminal(const QHostAddress& peer) const {
    const auto found = addresses_.constFind(peer);
    return found != addresses_.constEnd() && found->Certified > 0;
}

std::optional<quint64> ConnectionPlaces::first(const ByCount& orders, qint32 least) {
    // The orders are never empty: the first is of the address holding the most.
    if (orders.empty() || orders.begin()->first < least)
        return std::nullopt;
    return orders.begin()->second.begin()->second;
}

ConnectionPlaces::Choice ConnectionPlaces::GiveWay(const QHostAddress& newcomer,
                                                   const Look& look) const {
    // Only addresses that hold more than the newcomer's give way to it, so never its own; a
    // terminal's newcomer takes any stranger's place first.
    const qint32 more = From(newcomer) + 1;
    std::optional<quint64> chosen;
    if (Terminal(newcomer)) {
        chosen = first(strangers_, 1);
        if (!chosen)
            chosen = first(terminals_, more);
    } else {
        chosen = first(strangers_, more);
    }
    if (!chosen)
        return {};
    return {*chosen, look(*chosen) == Seen::Closed ? Why::Closed : Why::Share};
}
