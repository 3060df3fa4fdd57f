#include "tools/qrserve/ConnectionPlaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Why = ConnectionPlaces::Why;

// What a connection has done by the time a newcomer comes.
enum class Did {
    Nothing,     // sent nothing
    SentUnread,  // sent bytes the event loop has not read yet
    Closed,      // closed by its client, not yet seen closed
    FirstBytes,  // part of its first request came
    Idle,        // a working connection between requests
    Busy,        // a working connection whose request is under way
    PartWay,     // a working connection part-way through its next request
};

struct Held {
    const char* Peer;
    Did State;
    qint64 LastActive = 0;
};

struct Case {
    const char* Name;
    std::vector<Held> Connections;  // in the order they came: ids 1, 2, ...
    qint32 NewcomerHolds;
    quint64 GivesWay;  // 0: none
    Why Reason;
    qint32 Looks;  // the silent connections looked at
};

class GiveWayTest : public testing::TestWithParam<Case> {};

TEST_P(GiveWayTest, TheRightConnectionGivesWay) {
    const Case& c = GetParam();
    ConnectionPlaces places;
    for (size_t i = 0; i < c.Connections.size(); ++i) {
        const quint64 id = i + 1;
        places.Add(id, QHostAddress(QString::fromLatin1(c.Connections[i].Peer)));
        switch (c.Connections[i].State) {
            case Did::Nothing:
            case Did::SentUnread:
            case Did::Closed:
                break;
            case Did::FirstBytes:
                places.Spoke(id);
                break;
            case Did::Idle:
            case Did::Busy:
            case Did::PartWay:
                places.Spoke(id);
                places.Asked(id);
                break;
        }
    }
    qint32 looks = 0;
    const auto look = [&](quint64 id) {
        ++looks;
        switch (c.Connections.at(id - 1).State) {
            case Did::SentUnread:
                return ConnectionPlaces::Seen::Bytes;
            case Did::Closed:
                return ConnectionPlaces::Seen::Closed;
            default:
                return ConnectionPlaces::Seen::Nothing;
        }
    };
    const auto stand = [&](quint64 id) {
        const Held& held = c.Connections.at(id - 1);
        return ConnectionPlaces::Standing{held.State == Did::Busy, held.State == Did::PartWay,
                                          held.LastActive};
    };
    const ConnectionPlaces::Choice chosen = places.GiveWay(c.NewcomerHolds, look, stand);
    EXPECT_EQ(chosen.Id, c.GivesWay);
    EXPECT_EQ(chosen.Reason, c.Reason);
    EXPECT_EQ(looks, c.Looks);
    // A connection once found to have spoken is not looked at again.
    if (chosen.Reason != Why::None)
        places.Remove(chosen.Id);
    looks = 0;
    (void)places.GiveWay(c.NewcomerHolds, look, stand);
    EXPECT_LE(looks, 1);
}

const char* const kA = "127.1.0.1";
const char* const kB = "127.1.0.2";
const char* const kC = "127.1.0.3";
const char* const kTerminal = "127.0.15.1";

INSTANTIATE_TEST_SUITE_P(
    ConnectionPlaces, GiveWayTest,
    testing::Values(
        Case{"SilentOldestBeforeNewest",
             {{kA, Did::Nothing}, {kB, Did::Nothing}},
             0,
             1,
             Why::Silent,
             1},
        // The oldest silent one goes whatever its address: the terminal's second connection
        // takes it from an address that holds one.
        Case{"SilentOfAnyAddressForATerminal",
             {{kA, Did::Nothing}, {kTerminal, Did::Idle}, {kB, Did::Nothing}},
             1,
             1,
             Why::Silent,
             1},
        // The terminal's next connection, its first bytes not yet come, is a working one: the
        // flood's oldest silent one goes before it, though it came later.
        Case{"ATerminalsNextConnectionBeforeItSpeaksKeepsItsPlace",
             {{kTerminal, Did::Idle}, {kTerminal, Did::Nothing}, {kA, Did::Nothing}},
             0,
             3,
             Why::Silent,
             1},
        // Beyond a workstation's share, or from an address that has never worked, it is silent
        // as any other.
        Case{"SilentOfACrowdedWorkingAddressByAge",
             {{kTerminal, Did::Idle},
              {kTerminal, Did::Idle},
              {kTerminal, Did::Nothing},
              {kA, Did::Nothing}},
             0,
             3,
             Why::Silent,
             1},
        Case{"TwoSilentOfOneAddressByAge",
             {{kB, Did::Nothing}, {kB, Did::Nothing}, {kA, Did::Nothing}},
             0,
             1,
             Why::Silent,
             1},
        // Only working terminals' silent ones left: none gives way.
        Case{"OnlyTerminalsNextConnectionsLeft",
             {{kTerminal, Did::Idle}, {kTerminal, Did::Nothing}},
             0,
             0,
             Why::None,
             0},
        Case{"SilentBeforeAnIdleOfACrowdedAddress",
             {{kA, Did::Idle}, {kA, Did::Idle}, {kA, Did::Idle}, {kB, Did::Nothing}},
             0,
             4,
             Why::Silent,
             1},
        // Bytes the loop has not read yet: the oldest has spoken, the next gives way.
        Case{"SpokenUnreadKeepsItsPlace",
             {{kTerminal, Did::SentUnread}, {kA, Did::Nothing}, {kB, Did::Nothing}},
             0,
             2,
             Why::Silent,
             2},
        Case{"ClosedIsLetGo", {{kA, Did::Closed}, {kB, Did::Nothing}}, 0, 1, Why::Closed, 1},
        // Working connections of addresses that hold no more than a workstation: none gives way.
        Case{"WorkingTerminalsKeepTheirPlaces",
             {{kTerminal, Did::Idle}, {kTerminal, Did::Idle}, {kA, Did::Idle}, {kB, Did::Idle}},
             0,
             0,
             Why::None,
             0},
        Case{"WorkingTerminalsKeepTheirPlacesForASecondConnection",
             {{kTerminal, Did::Idle}, {kA, Did::Idle}, {kA, Did::Idle}},
             1,
             0,
             Why::None,
             0},
        // One address holds many: its longest idle gives way, not one under way or part-way.
        Case{"OneAddressHoldingManyGivesItsLongestIdle",
             {{kA, Did::Busy, 1},
              {kA, Did::PartWay, 2},
              {kA, Did::Idle, 30},
              {kA, Did::Idle, 20},
              {kB, Did::Idle, 10},
              {kB, Did::Idle, 5}},
             0,
             4,
             Why::Idle,
             0},
        Case{"TheAddressHoldingTheMostFirst",
             {{kA, Did::Idle, 1},
              {kA, Did::Idle, 2},
              {kA, Did::Idle, 3},
              {kB, Did::Idle, 9},
              {kB, Did::Idle, 9},
              {kB, Did::Idle, 9},
              {kB, Did::Idle, 9}},
             0,
             4,
             Why::Idle,
             0},
        Case{"PartWayOnlyWhenNoIdle",
             {{kA, Did::Busy}, {kA, Did::PartWay, 5}, {kA, Did::Busy}},
             0,
             2,
             Why::PartWay,
             0},
        // A second connection of a terminal takes only from an address that still holds more
        // than the terminal's one and a workstation's.
        Case{"ASecondConnectionTakesFromAnAddressHoldingMore",
             {{kA, Did::Idle, 1}, {kA, Did::Idle, 2}, {kA, Did::Idle, 3}, {kTerminal, Did::Idle}},
             1,
             1,
             Why::Idle,
             0},
        Case{"ABusyAddressGivesNothing",
             {{kA, Did::Busy}, {kA, Did::Busy}, {kA, Did::Busy}, {kB, Did::Idle}},
             0,
             0,
             Why::None,
             0},
        // Requests begun and never ended from many addresses: the oldest goes, so that a new
        // address still finds a place; an idle one of a crowded address before it.
        Case{"FirstBytesLastAndOldestFirst",
             {{kA, Did::FirstBytes}, {kB, Did::FirstBytes}, {kC, Did::Idle}},
             0,
             1,
             Why::FirstBytes,
             0},
        Case{"IdleOfACrowdedAddressBeforeFirstBytes",
             {{kA, Did::FirstBytes}, {kB, Did::Idle}, {kB, Did::Idle}, {kB, Did::Idle, -1}},
             0,
             4,
             Why::Idle,
             0},
        Case{"SpokenUnreadJoinsTheFirstBytes",
             {{kA, Did::FirstBytes}, {kB, Did::SentUnread}},
             0,
             1,
             Why::FirstBytes,
             1}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// A working terminal's next connection stood aside while it was silent; once its first bytes
// come it is one part-way through its first request as any other, the last to give way but not
// kept for ever.
TEST(ConnectionPlacesTest, AShelteredConnectionThatBeginsARequestIsPartWayAsAnyOther) {
    ConnectionPlaces places;
    const QHostAddress terminal(QStringLiteral("127.0.15.1"));
    const QHostAddress flood(QStringLiteral("127.1.0.1"));
    places.Add(1, terminal);
    places.Spoke(1);
    places.Asked(1);
    places.Add(2, terminal);
    places.Add(3, flood);
    const auto nothing = [](quint64) { return ConnectionPlaces::Seen::Nothing; };
    const auto idle = [](quint64) { return ConnectionPlaces::Standing{}; };
    const ConnectionPlaces::Choice silent = places.GiveWay(0, nothing, idle);
    EXPECT_EQ(silent.Id, 3u);
    EXPECT_EQ(silent.Reason, Why::Silent);
    places.Remove(3);
    places.Spoke(2);
    const ConnectionPlaces::Choice partWay = places.GiveWay(0, nothing, idle);
    EXPECT_EQ(partWay.Id, 2u);
    EXPECT_EQ(partWay.Reason, Why::FirstBytes);
}

// The places an address holds follow its connections, and an address that came down to a
// workstation's share gives no working connection any more.
TEST(ConnectionPlacesTest, CountsFollowTheConnections) {
    ConnectionPlaces places;
    const QHostAddress a(QStringLiteral("127.1.0.1"));
    const QHostAddress b(QStringLiteral("127.1.0.2"));
    for (quint64 id = 1; id <= 3; ++id) {
        places.Add(id, a);
        places.Spoke(id);
        places.Asked(id);
    }
    places.Add(4, b);
    EXPECT_EQ(places.Total(), 4);
    EXPECT_EQ(places.From(a), 3);
    EXPECT_EQ(places.Of(a), (std::vector<quint64>{1, 2, 3}));
    places.Remove(4);
    const auto nothing = [](quint64) { return ConnectionPlaces::Seen::Nothing; };
    const auto idle = [](quint64 id) {
        return ConnectionPlaces::Standing{false, false, static_cast<qint64>(id)};
    };
    EXPECT_EQ(places.GiveWay(0, nothing, idle).Id, 1u);
    places.Remove(2);
    EXPECT_EQ(places.From(a), 2);
    EXPECT_EQ(places.From(b), 0);
    EXPECT_EQ(places.GiveWay(0, nothing, idle).Reason, Why::None);
    places.Add(5, a);
    places.Spoke(5);
    places.Asked(5);
    EXPECT_EQ(places.GiveWay(0, nothing, idle).Id, 1u);
}

}  // namespace
