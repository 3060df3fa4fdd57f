/*
 * Keeps three linked views of the same connections: entries by id, addresses by peer, and two
 * ordered sets that rank the addresses. A rank is a value computed from an address's current
 * contents, so a change to a connection first takes the rank out, then alters the entry and its
 * place in the address's idle order, then puts a fresh rank in. GiveWay can therefore choose from
 * the front of a set alone. Calls with an unknown id, or in a state that does not fit, change
 * nothing.
 */
#include "tools/qrserve/ConnectionPlaces.h"

// Finds the rank by recomputing its value, so it must run before Held, Certified or Idle change:
// afterwards the key would no longer match and a stale rank would stay in the set.
void ConnectionPlaces::unrank(const Address& address) {
    if (address.Idle.empty())
        return;
    const auto& [since, id] = *address.Idle.begin();
    (address.Certified > 0 ? terminals_ : strangers_)
        .erase({-static_cast<qint32>(address.Held.size()), since, id});
}

void ConnectionPlaces::rank(const Address& address) {
    if (address.Idle.empty())
        return;
    // The count is negated so that the ascending set begins with the largest holder: 5 held gives
    // -5, which sorts before -2. Equal counts fall to the earlier time, then the lower id.
    const auto& [since, id] = *address.Idle.begin();
    (address.Certified > 0 ? terminals_ : strangers_)
        .emplace(-static_cast<qint32>(address.Held.size()), since, id);
}

// Needs the entry as it was when listed: once Since, In or Certified has changed, the pair is
// missed or the erase skipped.
void ConnectionPlaces::unlist(quint64 id, const Entry& entry, Address& address) {
    if (mayGiveWay(entry))
        address.Idle.erase({entry.Since, id});
}

void ConnectionPlaces::list(quint64 id, const Entry& entry, Address& address) {
    if (mayGiveWay(entry))
        address.Idle.emplace(entry.Since, id);
}

void ConnectionPlaces::Add(quint64 id, const QHostAddress& peer, qint64 now) {
    if (entries_.count(id) != 0)
        return;
    // Creates the address on its first connection; its Idle is then empty, so unrank does nothing.
    Address& address = addresses_[peer];
    unrank(address);
    address.Held.insert(id);
    // Its first bytes came with it: its first request has begun.
    const Entry& entry =
        entries_.emplace(id, Entry{peer, State::Idle, false, true, now}).first->second;
    list(id, entry, address);
    rank(address);
}

void ConnectionPlaces::Remove(quint64 id) {
    const auto found = entries_.find(id);
    if (found == entries_.end())
        return;
    const auto address = addresses_.find(found->second.Peer);
    if (address != addresses_.end()) {
        unrank(address.value());
        unlist(id, found->second, address.value());
        address->Held.erase(id);
        // Its last signed connection gone, the address is a stranger's again.
        address->Certified -= found->second.Certified ? 1 : 0;
        // Its rank is already out of both sets, so erasing the address leaves nothing behind.
        if (address->Held.empty())
            addresses_.erase(address);
        else
            rank(address.value());
    }
    entries_.erase(found);
}

void ConnectionPlaces::Spoke(quint64 id, qint64 now) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.In != State::Idle || found->second.Begun)
        return;
    // A request's start is use; its further bytes are not.
    Entry& entry = found->second;
    Address& address = addresses_[entry.Peer];
    unrank(address);
    unlist(id, entry, address);
    entry.Begun = true;
    entry.Since = now;
    list(id, entry, address);
    rank(address);
}

void ConnectionPlaces::Asked(quint64 id, qint64 now) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.In == State::Busy)
        return;
    Entry& entry = found->second;
    Address& address = addresses_[entry.Peer];
    unrank(address);
    unlist(id, entry, address);
    entry.In = State::Busy;
    entry.Since = now;
    // A busy connection is not listed again; if it was the last in Idle, the address stays
    // unranked until Done.
    rank(address);
}

void ConnectionPlaces::Done(quint64 id, qint64 now) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.In != State::Busy)
        return;
    Entry& entry = found->second;
    Address& address = addresses_[entry.Peer];
    unrank(address);
    // No unlist is needed first, as a busy connection is not in Idle.
    entry.In = State::Idle;
    entry.Begun = false;
    entry.Since = now;
    list(id, entry, address);
    rank(address);
}

void ConnectionPlaces::Certified(quint64 id) {
    const auto found = entries_.find(id);
    if (found == entries_.end() || found->second.Certified)
        return;
    Entry& entry = found->second;
    Address& address = addresses_[entry.Peer];
    // Its address becomes a terminal's, or stays one.
    unrank(address);
    // Must precede the flag, which makes mayGiveWay false. The address's other idle connections
    // stay listed and are ranked among the terminals.
    unlist(id, entry, address);
    entry.Certified = true;
    ++address.Certified;
    rank(address);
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

std::optional<quint64> ConnectionPlaces::first(const std::set<Rank>& ranks, qint32 least) {
    // Checking the front is enough, since no later rank holds more.
    if (ranks.empty() || -std::get<0>(*ranks.begin()) < least)
        return std::nullopt;
    return std::get<2>(*ranks.begin());
}

ConnectionPlaces::Choice ConnectionPlaces::GiveWay(const QHostAddress& newcomer,
                                                   const Look& look) const {
    // Only addresses that hold more than the newcomer's give way to it, so never its own; a
    // terminal's newcomer takes any stranger's place first.
    const qint32 more = From(newcomer) + 1;
    // With 2 connections held by the newcomer's address, `more` is 3: an address holding 3
    // qualifies, one holding 2 does not. Busy and certified connections count in these sizes too.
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
    // The look affects only the reason, not the choice, and the caller still has to Remove the
    // connection.
    return {*chosen, look(*chosen) == Seen::Closed ? Why::Closed : Why::Share};
}
