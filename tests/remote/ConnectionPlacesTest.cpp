#include "tools/qrserve/ConnectionPlaces.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Why = ConnectionPlaces::Why;

constexpr qint32 kShare = 2;
constexpr qint64 kGraceMs = 2000;
constexpr qint64 kProofMs = 120000;

// One step of a case: what a connection did at a time, or a newcomer that needs a place and the
// connection that gives way to it (0: none).
struct Step {
    enum Kind { Come, Ask, Done, Speak, Close, Leave, Newcomer } What;
    quint64 Id = 0;          // the connection (Newcomer: the one that gives way, 0 none)
    const char* Peer = "";   // Come, Newcomer: its address
    qint64 At = 0;           // ms
    Why Reason = Why::None;  // Newcomer
};

struct Case {
    const char* Name;
    std::vector<Step> Steps;
};

const char* const kA = "127.1.0.1";
const char* const kB = "127.1.0.2";
const char* const kTerminal = "127.0.15.1";
const char* const kOther = "127.0.15.2";

Step come(quint64 id, const char* peer, qint64 at = 0) {
    return {Step::Come, id, peer, at};
}
Step ask(quint64 id, qint64 at = 0) {
    return {Step::Ask, id, "", at};
}
Step done(quint64 id, qint64 at) {
    return {Step::Done, id, "", at};
}
Step speak(quint64 id) {
    return {Step::Speak, id};
}
// Its client closed it, unseen by the event loop.
Step close(quint64 id) {
    return {Step::Close, id};
}
Step leave(quint64 id) {
    return {Step::Leave, id};
}
Step newcomer(const char* peer, qint64 at, quint64 givesWay, Why why) {
    return {Step::Newcomer, givesWay, peer, at, why};
}

class GiveWayTest : public testing::TestWithParam<Case> {};

TEST_P(GiveWayTest, TheRuleChoosesWhoGivesWay) {
    ConnectionPlaces places(kShare, kGraceMs, kProofMs);
    std::set<quint64> closed;
    qint32 step = 0;
    for (const Step& s : GetParam().Steps) {
        ++step;
        switch (s.What) {
            case Step::Come:
                places.Add(s.Id, QHostAddress(QString::fromLatin1(s.Peer)), s.At);
                break;
            case Step::Ask:
                places.Asked(s.Id, s.At);
                break;
            case Step::Done:
                places.Done(s.Id, s.At);
                break;
            case Step::Speak:
                places.Spoke(s.Id);
                break;
            case Step::Close:
                closed.insert(s.Id);
                break;
            case Step::Leave:
                places.Remove(s.Id);
                break;
            case Step::Newcomer: {
                qint32 looks = 0;
                const ConnectionPlaces::Choice chosen = places.GiveWay(
                    QHostAddress(QString::fromLatin1(s.Peer)), s.At, [&](quint64 id) {
                        ++looks;
                        return closed.count(id) != 0 ? ConnectionPlaces::Seen::Closed
                                                     : ConnectionPlaces::Seen::Nothing;
                    });
                EXPECT_EQ(chosen.Id, s.Id) << "step " << step;
                EXPECT_EQ(chosen.Reason, s.Reason) << "step " << step;
                // One look at most, whatever the places hold.
                EXPECT_LE(looks, 1) << "step " << step;
                if (chosen.Reason != Why::None)
                    places.Remove(chosen.Id);
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ConnectionPlaces, GiveWayTest,
    testing::Values(
        // A stranger's first request that has begun keeps its place for the grace, against a
        // stranger; then the oldest gives way.
        Case{"AStrangersFirstRequestHasItsGrace",
             {come(1, kA, 0), come(2, kB, 10), newcomer(kOther, kGraceMs - 1, 0, Why::None),
              newcomer(kOther, kGraceMs, 1, Why::FirstRequest),
              newcomer(kOther, kGraceMs + 5, 0, Why::None),
              newcomer(kOther, kGraceMs + 10, 2, Why::FirstRequest)}},
        // A terminal's newcomer waits no grace: a stranger's first request gives way at once.
        Case{"ATerminalsNewcomerTakesAStrangersPlaceAtOnce",
             {come(1, kTerminal), ask(1), come(2, kA, 5),
              newcomer(kTerminal, 6, 2, Why::FirstRequest)}},
        // A terminal's next connection, its first request in pieces, is older than the
        // flood's part-way ones and never gives way to them, however long it takes.
        Case{"ATerminalsPartWayFirstRequestNeverGivesWay",
             {come(1, kTerminal), ask(1), done(1, 1), come(2, kTerminal, 10), come(3, kA, 20),
              newcomer(kB, 60000, 3, Why::FirstRequest), come(4, kA, 60001),
              newcomer(kB, 90000, 4, Why::FirstRequest)}},
        // A terminal's connections, working or not, up to its share: none gives way.
        Case{"ATerminalsShareNeverGivesWay",
             {come(1, kTerminal), ask(1), done(1, 5), come(2, kTerminal, 10),
              newcomer(kA, 60000, 0, Why::None), newcomer(kOther, 60000, 0, Why::None)}},
        // Beyond its share a terminal's idle connection gives way, the one idle the longest;
        // one whose request is under way does not.
        Case{"BeyondItsShareTheIdleLongestGivesWay",
             {come(1, kTerminal), come(2, kTerminal), come(3, kTerminal), come(4, kTerminal),
              ask(1), ask(2), ask(3), ask(4), done(4, 10), done(3, 20), done(1, 30),
              newcomer(kA, 40, 4, Why::Idle), newcomer(kA, 40, 3, Why::Idle),
              newcomer(kA, 40, 0, Why::None)}},
        Case{"BeyondItsShareABusyOneKeepsItsPlace",
             {come(1, kTerminal), come(2, kTerminal), come(3, kTerminal), ask(1), ask(2), ask(3),
              done(3, 10), speak(3), newcomer(kA, 40, 0, Why::None)}},
        // A first request not yet whole goes before an idle connection.
        Case{"AFirstRequestBeforeAnIdleOne",
             {come(1, kTerminal), come(2, kTerminal), come(3, kTerminal), ask(1), ask(2), ask(3),
              done(3, 1), come(4, kA, 2), newcomer(kB, 5000, 4, Why::FirstRequest),
              newcomer(kB, 5000, 3, Why::Idle)}},
        // One its client closed frees its place, within its grace.
        Case{"AClosedOneFreesItsPlace",
             {come(1, kA, 0), close(1), newcomer(kB, 1, 1, Why::Closed)}},
        // The proof ends with its time: the terminal's connections are then a stranger's.
        Case{
            "AProofEndsWithItsTime",
            {come(1, kTerminal), ask(1), done(1, 1), come(2, kTerminal, 2),
             newcomer(kA, kProofMs, 0, Why::None), newcomer(kA, kProofMs + 1, 2, Why::FirstRequest),
             newcomer(kA, kProofMs + 1, 1, Why::Idle)}},
        // Its next request begins the proof again.
        Case{"ARequestRenewsTheProof",
             {come(1, kTerminal), ask(1), done(1, 1), ask(1, kProofMs), done(1, kProofMs + 1),
              newcomer(kA, kProofMs + 2, 0, Why::None),
              newcomer(kA, 2 * kProofMs + 1, 1, Why::Idle)}},
        // A terminal's connection that comes beyond its share is a stranger's.
        Case{"BeyondItsShareANewcomerIsAStrangers",
             {come(1, kTerminal), ask(1), done(1, 1), come(2, kTerminal, 2), come(3, kTerminal, 3),
              newcomer(kA, kGraceMs + 3, 3, Why::FirstRequest)}},
        // A proof renewed does not hold up the end of an older one of another address.
        Case{"ARenewedProofLetsAnOlderOneEnd",
             {come(1, kTerminal), ask(1, 0), done(1, 1), come(2, kA, 2), ask(2, 10), done(2, 11),
              ask(1, 20), done(1, 21), newcomer(kB, kProofMs + 10, 0, Why::None),
              newcomer(kB, kProofMs + 11, 2, Why::Idle)}},
        // A terminal's connection that leaves lets its next come within the share.
        Case{"TheNextOfATerminalComesWithinItsShare",
             {come(1, kTerminal), come(2, kTerminal), come(3, kTerminal), ask(1), done(1, 1),
              leave(1), newcomer(kA, 60000, 0, Why::None)}},
        // A shelter that never ended: A holds two and B one; A's first sends a whole request;
        // B's is put out; A's working one leaves: A's other is a terminal's while its proof
        // lasts, and gives way once it ends.
        Case{"AShelterEndsWithTheProof",
             {come(1, kA), come(2, kA), come(3, kB), ask(1, 1),
              newcomer(kOther, kGraceMs, 3, Why::FirstRequest), leave(1),
              newcomer(kOther, kGraceMs, 0, Why::None),
              newcomer(kOther, kProofMs + 2, 2, Why::FirstRequest)}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// The places an address holds follow its connections.
TEST(ConnectionPlacesTest, CountsFollowTheConnections) {
    ConnectionPlaces places(kShare, kGraceMs, kProofMs);
    const QHostAddress a(QStringLiteral("127.1.0.1"));
    const QHostAddress b(QStringLiteral("127.1.0.2"));
    for (quint64 id = 1; id <= 3; ++id)
        places.Add(id, a, 0);
    places.Add(4, b, 0);
    EXPECT_EQ(places.Total(), 4);
    EXPECT_EQ(places.From(a), 3);
    EXPECT_EQ(places.Of(a), (std::vector<quint64>{1, 2, 3}));
    EXPECT_FALSE(places.Terminal(a, 0));
    places.Asked(2, 5);
    EXPECT_TRUE(places.Terminal(a, 5));
    places.Remove(4);
    places.Remove(2);
    EXPECT_EQ(places.From(a), 2);
    EXPECT_EQ(places.From(b), 0);
    EXPECT_EQ(places.Total(), 2);
    // Remembered as a terminal with no connection left, until its proof ends.
    places.Remove(1);
    places.Remove(3);
    EXPECT_TRUE(places.Terminal(a, 5 + kProofMs));
    EXPECT_FALSE(places.Terminal(a, 6 + kProofMs));
    EXPECT_EQ(places.Total(), 0);
}

// However many addresses send a request, the terminals remembered are bounded: past the bound
// the oldest proof ends early, and its connections are a stranger's.
TEST(ConnectionPlacesTest, TheTerminalsRememberedAreBounded) {
    ConnectionPlaces places(kShare, kGraceMs, kProofMs);
    const QHostAddress first(QString::fromLatin1(kTerminal));
    places.Add(1, first, 0);
    places.Asked(1, 0);
    places.Done(1, 0);
    QHostAddress last;
    for (qsizetype i = 0; i < ConnectionPlaces::kMostProofs; ++i) {
        last = QHostAddress(quint32(0x0A000000 + i));
        const quint64 id = quint64(i) + 2;
        places.Add(id, last, 1);
        places.Asked(id, 1);
        places.Remove(id);
    }
    EXPECT_TRUE(places.Terminal(last, 2));
    EXPECT_FALSE(places.Terminal(first, 2));
    const ConnectionPlaces::Choice chosen =
        places.GiveWay(QHostAddress(QString::fromLatin1(kA)), 2,
                       [](quint64) { return ConnectionPlaces::Seen::Nothing; });
    EXPECT_EQ(chosen.Id, 1u);
    EXPECT_EQ(chosen.Reason, Why::Idle);
}

}  // namespace
