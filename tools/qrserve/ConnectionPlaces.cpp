#include "tools/qrserve/ConnectionPlaces.h"

#include <algorithm>

std::list<quint64>& ConnectionPlaces::line(Line in) {
    switch (in) {
        case Line::Silent:
            return silent_;
        case Line::FirstBytes:
            return firstBytes_;
        // A working terminal's next connection is kept as its working ones are: in their line.
        case Line::Sheltered:
        case Line::Working:
            break;
    }
    return working_;
}

void ConnectionPlaces::moveTo(Entry& entry, Line to) {
    if (entry.In == to)
        return;
    // A connection joins the end of its new line: the first bytes' line is in the order the first
    // bytes came, the working one in the order the first requests came.
    std::list<quint64>& from = line(entry.In);
    std::list<quint64>& into = line(to);
    into.splice(into.end(), from, entry.At);
    entry.In = to;
}

void ConnectionPlaces::Add(quint64 id, const QHostAddress& peer) {
    if (entries_.count(id) != 0)
        return;
    silent_.push_back(id);
    entries_.emplace(id, Entry{peer, Line::Silent, std::prev(silent_.end())});
    std::vector<quint64>& held = byPeer_[peer];
    held.push_back(id);
    if (static_cast<qint32>(held.size()) == share_ + 1)
        ++crowded_;
}

void ConnectionPlaces::Remove(quint64 id) {
    const auto found = entries_.find(id);
    if (found == entries_.end())
        return;
    line(found->second.In).erase(found->second.At);
    const auto peer = byPeer_.find(found->second.Peer);
    if (peer != byPeer_.end()) {
        std::vector<quint64>& held = peer.value();
        if (static_cast<qint32>(held.size()) == share_ + 1)
            --crowded_;
        held.erase(std::remove(held.begin(), held.end(), id), held.end());
        if (held.empty())
            byPeer_.erase(peer);
    }
    entries_.erase(found);
}

void ConnectionPlaces::Spoke(quint64 id) {
    const auto found = entries_.find(id);
    if (found != entries_.end() &&
        (found->second.In == Line::Silent || found->second.In == Line::Sheltered))
        moveTo(found->second, Line::FirstBytes);
}

void ConnectionPlaces::Asked(quint64 id) {
    const auto found = entries_.find(id);
    if (found != entries_.end())
        moveTo(found->second, Line::Working);
}

qint32 ConnectionPlaces::From(const QHostAddress& peer) const {
    const auto found = byPeer_.constFind(peer);
    return found == byPeer_.constEnd() ? 0 : static_cast<qint32>(found->size());
}

bool ConnectionPlaces::sheltered(const Entry& entry) const {
    const auto held = byPeer_.constFind(entry.Peer);
    if (held == byPeer_.constEnd() || static_cast<qint32>(held->size()) > share_)
        return false;
    return std::any_of(held->begin(), held->end(),
                       [this](quint64 id) { return entries_.at(id).In == Line::Working; });
}

std::vector<quint64> ConnectionPlaces::Of(const QHostAddress& peer) const {
    return byPeer_.value(peer);
}

ConnectionPlaces::Choice ConnectionPlaces::GiveWay(qint32 newcomerHolds, const Look& look,
                                                   const Stand& stand) {
    // Each connection found to have spoken, or to be a working terminal's, leaves the silent line
    // for good: the looks of all newcomers together are at most one per newcomer and one per
    // connection, and the shelter's test looks at no more than a workstation's share.
    while (!silent_.empty()) {
        const quint64 oldest = silent_.front();
        Entry& entry = entries_.at(oldest);
        if (sheltered(entry)) {
            moveTo(entry, Line::Sheltered);
            continue;
        }
        switch (look(oldest)) {
            case Seen::Nothing:
                return {oldest, Why::Silent};
            case Seen::Closed:
                return {oldest, Why::Closed};
            case Seen::Bytes:
                Spoke(oldest);
                break;
        }
    }
    // Only from an address that would still hold more than the newcomer's: taking from one that
    // holds as many only moves the shortage. Idle ones go before one part-way through sending a
    // request (a slow client's large request would be lost).
    if (crowded_ > 0) {
        Choice chosen;
        std::tuple<bool, qint32, qint64, quint64> chosenRank;
        for (const quint64 id : working_) {
            const Entry& entry = entries_.at(id);
            const qint32 count = From(entry.Peer);
            if (count <= share_ || (newcomerHolds > 0 && count < newcomerHolds + 2))
                continue;
            const Standing standing = stand(id);
            if (standing.Busy)
                continue;
            const auto rank = std::make_tuple(standing.PartWay, -count, standing.LastActive, id);
            if (chosen.Reason == Why::None || rank < chosenRank) {
                chosen = {id, standing.PartWay ? Why::PartWay : Why::Idle};
                chosenRank = rank;
            }
        }
        if (chosen.Reason != Why::None)
            return chosen;
    }
    // A first request that has not come whole, whatever its address: were it kept, clients that
    // each begin a request and never end it would shut out every new address until the frame's
    // time-out.
    if (!firstBytes_.empty())
        return {firstBytes_.front(), Why::FirstBytes};
    return {};
}
