#include "tools/qrserve/ConnectionPlaces.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Why = ConnectionPlaces::Why;

// One step of a case: what a connection did at a time, or a newcomer to a full server and the
// address whose connection gives way to it ("": it is refused); one admitted takes the id given.
struct Step {
    enum Kind { Come, Ask, Done, Speak, Sign, Close, Newcomer } What = Come;
    quint64 Id = 0;
    std::string Peer;         // Come, Newcomer: its address
    qint64 At = 0;            // ms
    std::string GivesWay;     // Newcomer: the address whose connection gives way, "" none
    Why Reason = Why::Share;  // Newcomer, when one gives way
};

struct Case {
    const char* Name;
    qint32 Places;
    std::vector<Step> Steps;
};

const char* const kTerminal = "127.0.15.1";
const char* const kNew = "127.0.15.2";
const char* const kOther = "127.0.15.3";

// The address of a flood's `a`th address.
std::string floodAddress(int a) {
    return "127.2." + std::to_string(a / 250) + "." + std::to_string(a % 250 + 1);
}

Step step(Step::Kind what, quint64 id, const std::string& peer = {}, qint64 at = 0) {
    Step made;
    made.What = what;
    made.Id = id;
    made.Peer = peer;
    made.At = at;
    return made;
}
Step come(quint64 id, const std::string& peer, qint64 at = 0) {
    return step(Step::Come, id, peer, at);
}
Step ask(quint64 id, qint64 at = 0) {
    return step(Step::Ask, id, {}, at);
}
Step done(quint64 id, qint64 at) {
    return step(Step::Done, id, {}, at);
}
Step speak(quint64 id, qint64 at) {
    return step(Step::Speak, id, {}, at);
}
Step sign(quint64 id) {
    return step(Step::Sign, id);
}
// Its client closed it, unseen by the event loop.
Step close(quint64 id) {
    return step(Step::Close, id);
}
Step newcomer(quint64 id, const std::string& peer, qint64 at, const std::string& givesWay,
              Why why = Why::Share) {
    Step made = step(Step::Newcomer, id, peer, at);
    made.GivesWay = givesWay;
    made.Reason = why;
    return made;
}

// What a flood's connections do once in their places.
enum class Does { Idle, Busy, OneByte };

// `addresses` addresses of `each` connections (the flood's from `firstAddress` on), ids from
// `firstId` on in the order they come:
// idle after one request answered (the `n`th at `n` ms, so that the first is idle the longest),
// with a request always under way, or with one byte of a request sent, at `n` ms.
std::vector<Step> flood(int addresses, int each, Does does, quint64 firstId = 1,
                        int firstAddress = 0) {
    std::vector<Step> steps;
    quint64 id = firstId;
    for (int a = firstAddress; a < firstAddress + addresses; ++a) {
        for (int i = 0; i < each; ++i, ++id) {
            const auto at = static_cast<qint64>(id);
            steps.push_back(come(id, floodAddress(a), at));
            if (does != Does::OneByte)
                steps.push_back(ask(id, at));
            if (does == Does::Idle)
                steps.push_back(done(id, at));
        }
    }
    return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class FloodTest : public testing::TestWithParam<Case> {};

TEST_P(FloodTest, WhoIsAdmittedAndWhoGivesWay) {
    ConnectionPlaces places;
    std::set<quint64> closed;
    std::vector<std::string> peers(1);
    const auto peerOf = [&](quint64 id) -> std::string {
        return id < peers.size() ? peers[id] : std::string();
    };
    qint32 step = 0;
    for (const Step& s : GetParam().Steps) {
        ++step;
        const QHostAddress peer(QString::fromStdString(s.Peer));
        switch (s.What) {
            case Step::Come:
                ASSERT_LT(places.Total(), GetParam().Places) << "step " << step;
                places.Add(s.Id, peer, s.At);
                peers.resize(std::max<size_t>(peers.size(), s.Id + 1));
                peers[s.Id] = s.Peer;
                break;
            case Step::Ask:
                places.Asked(s.Id, s.At);
                break;
            case Step::Done:
                places.Done(s.Id, s.At);
                break;
            case Step::Speak:
                places.Spoke(s.Id, s.At);
                break;
            case Step::Sign:
                places.Certified(s.Id);
                break;
            case Step::Close:
                closed.insert(s.Id);
                break;
            case Step::Newcomer: {
                ASSERT_EQ(places.Total(), GetParam().Places) << "step " << step;
                qint32 looks = 0;
                const ConnectionPlaces::Choice chosen = places.GiveWay(peer, [&](quint64 id) {
                    ++looks;
                    return closed.count(id) != 0 ? ConnectionPlaces::Seen::Closed
                                                 : ConnectionPlaces::Seen::Nothing;
                });
                EXPECT_EQ(peerOf(chosen.Id), s.GivesWay) << "step " << step;
                EXPECT_EQ(chosen.Reason, s.GivesWay.empty() ? Why::None : s.Reason)
                    << "step " << step;
                // One look at most, whatever the places hold.
                EXPECT_LE(looks, 1) << "step " << step;
                if (chosen.Reason != Why::None) {
                    places.Remove(chosen.Id);
                    places.Add(s.Id, peer, s.At);
                    peers.resize(std::max<size_t>(peers.size(), s.Id + 1));
                    peers[s.Id] = s.Peer;
                }
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ConnectionPlaces, FloodTest,
    testing::Values(
        // Thirty-two addresses each hold two connections that sent a request and went idle:
        // a terminal's session and its operations find places, a third of its does not (it
        // holds as many as they), and a new address finds one.
        Case{"ThirtyTwoAddressesHoldingTwoIdleEach", 64,
             flood(32, 2, Does::Idle) +
                 std::vector<Step>{newcomer(101, kTerminal, 1000, floodAddress(0)), ask(101, 1000),
                                   done(101, 1001), newcomer(102, kTerminal, 1002, floodAddress(1)),
                                   newcomer(103, kTerminal, 1003, ""),
                                   newcomer(104, kNew, 1004, floodAddress(2))}},
        // The same with the terminal there first: it holds two as they do, and its session,
        // idle the longest of all, is the one to give way to a new address; its next
        // connection, holding one, takes a flood's place back.
        Case{"ATerminalAmongTheIdleFloodKeepsItsShare", 66,
             std::vector<Step>{come(101, kTerminal, 0), ask(101, 0), done(101, 0),
                               come(102, kTerminal, 0)} +
                 flood(32, 2, Does::Idle) +
                 std::vector<Step>{newcomer(103, kNew, 1000, kTerminal),
                                   newcomer(104, kTerminal, 1001, floodAddress(0))}},
        // Eleven addresses, a request always under way on each connection: none gives way, so
        // a new address waits for a reply; then the connection idle of the address holding the
        // most goes, not the one of an address holding fewer, though idle longer.
        Case{"ElevenAddressesHoldingSixBusy", 64,
             flood(10, 6, Does::Busy) + flood(1, 4, Does::Busy, 61, 10) +
                 std::vector<Step>{newcomer(101, kNew, 1000, ""), done(61, 1001),
                                   newcomer(102, kNew, 1002, floodAddress(10)), done(1, 1003),
                                   done(62, 1000), newcomer(103, kNew, 1004, floodAddress(0)),
                                   done(2, 1005), newcomer(104, kNew, 1006, floodAddress(0))}},
        // A thousand addresses that each sent one byte: a terminal never seen before takes the
        // oldest's place; its request under way keeps its place against the flood's comebacks,
        // and once answered it is younger than the flood's that remain.
        Case{"ANewcomerDuringAOneByteFlood", 1000,
             flood(1000, 1, Does::OneByte) +
                 std::vector<Step>{
                     newcomer(2001, kTerminal, 1001, floodAddress(0)), ask(2001, 1001),
                     newcomer(2002, floodAddress(0), 1002, floodAddress(1)), done(2001, 1003),
                     newcomer(2003, floodAddress(1), 1004, floodAddress(2))}},
        // The bytes of a request that trickle in earn nothing: only its start counts as use.
        Case{"ATrickleEarnsNothing", 3,
             std::vector<Step>{come(1, floodAddress(0), 0), ask(1, 0), done(1, 1),
                               come(2, floodAddress(1), 2), ask(2, 2), done(2, 3), speak(1, 10),
                               come(3, floodAddress(2), 11), speak(1, 20), speak(1, 30),
                               newcomer(4, kNew, 40, floodAddress(1)),
                               newcomer(5, kOther, 41, floodAddress(0))}},
        // A terminal known by its certificate: its newcomer takes a stranger's place though it
        // holds as many, its signed connection never gives way, and its handshaking one not to
        // a stranger.
        Case{"ACertificateOutranksTheFlood", 4,
             std::vector<Step>{come(1, kTerminal, 0), ask(1, 0), done(1, 0), sign(1)} +
                 flood(3, 1, Does::OneByte, 2) +
                 std::vector<Step>{newcomer(5, kTerminal, 10, floodAddress(0)),
                                   newcomer(6, floodAddress(0), 11, floodAddress(1)),
                                   newcomer(7, floodAddress(1), 12, floodAddress(2)),
                                   newcomer(8, floodAddress(2), 13, floodAddress(0))}},
        // The same without the certificate: the terminal is a stranger like the others, and
        // its next connection, holding as many as they, is refused.
        Case{"WithoutACertificateATerminalIsAStranger", 4,
             std::vector<Step>{come(1, kTerminal, 0), ask(1, 0), done(1, 0)} +
                 flood(3, 1, Does::OneByte, 2) + std::vector<Step>{newcomer(5, kTerminal, 10, "")}},
        // One its client closed frees its place.
        Case{"AClosedOneFreesItsPlace", 2,
             std::vector<Step>{come(1, floodAddress(0), 0), come(2, floodAddress(0), 1), close(1),
                               newcomer(3, kNew, 2, floodAddress(0), Why::Closed)}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// Nothing is kept of an address once its last connection ends: seventy thousand addresses that
// each send one request and leave leave none behind, and a terminal that spoke before them
// still takes its place.
TEST(ConnectionPlacesTest, NothingIsRememberedOfAnAddressGone) {
    ConnectionPlaces places;
    const QHostAddress terminal(QString::fromLatin1(kTerminal));
    places.Add(1, terminal, 0);
    places.Asked(1, 0);
    places.Done(1, 1);
    places.Remove(1);
    for (quint32 i = 0; i < 70000; ++i) {
        const quint64 id = quint64(i) + 2;
        places.Add(id, QHostAddress(quint32(0x0A000000 + i)), 2);
        places.Asked(id, 2);
        places.Done(id, 3);
        places.Remove(id);
        ASSERT_LE(places.Addresses(), 1);
    }
    EXPECT_EQ(places.Addresses(), 0);
    EXPECT_EQ(places.Total(), 0);
    EXPECT_EQ(places.From(terminal), 0);
}

// One address holds fifty thousand connections (a site that lets one address hold many): each
// newcomer of another address takes the place of its connection idle the longest, in turn, and
// a step costs no pass over its connections (fifty thousand steps over fifty thousand would not
// end within the test's time).
TEST(ConnectionPlacesTest, OneAddressHoldingManyGivesWayInTurn) {
    ConnectionPlaces places;
    const QHostAddress many(QStringLiteral("127.3.0.1"));
    constexpr quint32 kMany = 50000;
    for (quint64 id = 1; id <= kMany; ++id) {
        places.Add(id, many, static_cast<qint64>(id));
        places.Asked(id, static_cast<qint64>(id));
        places.Done(id, static_cast<qint64>(id));
    }
    for (quint32 n = 0; n < kMany / 2; ++n) {
        const QHostAddress newcomer(quint32(0x0B000000 + n));
        const ConnectionPlaces::Choice chosen =
            places.GiveWay(newcomer, [](quint64) { return ConnectionPlaces::Seen::Nothing; });
        ASSERT_EQ(chosen.Id, quint64{n} + 1) << n;
        places.Remove(chosen.Id);
        places.Add(kMany + 1 + n, newcomer, kMany + n);
    }
    EXPECT_EQ(places.From(many), static_cast<qint32>(kMany / 2));
    EXPECT_EQ(places.Total(), static_cast<qint32>(kMany));
}

// The places an address holds follow its connections.
TEST(ConnectionPlacesTest, CountsFollowTheConnections) {
    ConnectionPlaces places;
    const QHostAddress a(QStringLiteral("127.1.0.1"));
    const QHostAddress b(QStringLiteral("127.1.0.2"));
    for (quint64 id = 1; id <= 3; ++id)
        places.Add(id, a, 0);
    places.Add(4, b, 0);
    EXPECT_EQ(places.Total(), 4);
    EXPECT_EQ(places.From(a), 3);
    EXPECT_EQ(places.Of(a), (std::vector<quint64>{1, 2, 3}));
    EXPECT_FALSE(places.Terminal(a));
    places.Certified(2);
    EXPECT_TRUE(places.Terminal(a));
    places.Remove(4);
    places.Remove(2);
    EXPECT_FALSE(places.Terminal(a));
    EXPECT_EQ(places.From(a), 2);
    EXPECT_EQ(places.From(b), 0);
    EXPECT_EQ(places.Addresses(), 1);
    places.Remove(1);
    places.Remove(3);
    EXPECT_EQ(places.Total(), 0);
    EXPECT_EQ(places.Addresses(), 0);
}

}  // namespace
