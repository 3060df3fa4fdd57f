#include "tools/qrserve/WaitingConnections.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>
#include <QThread>
#include <algorithm>
#include <string>
#include <vector>

// Named: the test files are compiled together.
namespace waiting_connections_test {

using Why = WaitingConnections::Why;

// Connections as pairs of sockets: the server's end is handed to the line, the client's kept
// here; what the line handed on or closed, by the port each stands for.
class Line {
public:
    explicit Line(qint32 most, qint32 timeoutMs = 60000, WaitingConnections::Terminal terminal = {})
        : waiting_(
              most, timeoutMs,
              [this](int descriptor, const QHostAddress&, quint16 port) {
                  HandedOn.push_back(port);
                  ::close(descriptor);
                  if (HandOnMs > 0)
                      QThread::msleep(static_cast<unsigned long>(HandOnMs));
              },
              [this](const QHostAddress&, quint16 port, Why why) {
                  Closed.emplace_back(port, why);
              },
              std::move(terminal)) {
        QString error;
        EXPECT_TRUE(waiting_.Open(error)) << error.toStdString();
    }
    ~Line() {
        for (const int client : clients_)
            ::close(client);
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // A new connection from `peer` (`request`: its first bytes sent with it); its port is its
    // number, from 1 on.
    void Connect(const char* peer, bool request = false) {
        int ends[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
        clients_.push_back(ends[1]);
        if (request) {
            ASSERT_EQ(::send(ends[1], "x", 1, MSG_NOSIGNAL), 1);
        }
        waiting_.Add(ends[0], QHostAddress(QString::fromLatin1(peer)),
                     static_cast<quint16>(clients_.size()));
    }
    // A new connection from `peer` with `bytes` sent with it.
    void ConnectSending(const char* peer, const QByteArray& bytes) {
        Connect(peer);
        ASSERT_EQ(::send(client(static_cast<quint16>(clients_.size())), bytes.constData(),
                         static_cast<size_t>(bytes.size()), MSG_NOSIGNAL),
                  bytes.size());
    }
    void Speak(quint16 port) { ASSERT_EQ(::send(client(port), "x", 1, MSG_NOSIGNAL), 1); }
    void Hang(quint16 port) {
        ::close(client(port));
        clients_[port - 1] = -1;
    }
    // Whether the client's end has seen the server's close.
    bool SeesClosed(quint16 port) {
        char byte = 0;
        return ::recv(client(port), &byte, 1, MSG_DONTWAIT) == 0;
    }
    WaitingConnections& Waiting() { return waiting_; }

    std::vector<quint16> HandedOn;
    std::vector<std::pair<quint16, Why>> Closed;
    // What the server's side of a hand-on takes (over TLS, a handshake's set-up).
    qint32 HandOnMs = 0;

private:
    int client(quint16 port) const { return clients_.at(port - 1); }

    std::vector<int> clients_;
    WaitingConnections waiting_;
};

const char* const kFirst = "127.1.0.1";
const char* const kSecond = "127.1.0.2";

TEST(WaitingConnectionsTest, ASpeakerIsHandedOnAndTheSilentWait) {
    Line line(10);
    for (const char* peer : {kFirst, kSecond, kFirst})
        line.Connect(peer);
    EXPECT_EQ(line.Waiting().From(QHostAddress(QString::fromLatin1(kFirst))), 2);
    line.Speak(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line.HandedOn.empty(); }, 5000));
    EXPECT_EQ(line.HandedOn, std::vector<quint16>{2});
    EXPECT_TRUE(line.Closed.empty());
    EXPECT_EQ(line.Waiting().Count(), 2);
    EXPECT_EQ(line.Waiting().From(QHostAddress(QString::fromLatin1(kSecond))), 0);
}

// A workstation sends its request with its connect: it waits for no turn of the loop.
TEST(WaitingConnectionsTest, ARequestThatCameWithItsConnectionIsHandedOnAtOnce) {
    Line line(10);
    line.Connect(kFirst);
    line.Connect(kSecond, true);
    EXPECT_EQ(line.HandedOn, std::vector<quint16>{2});
    EXPECT_EQ(line.Waiting().Count(), 1);
}

TEST(WaitingConnectionsTest, AClientsCloseIsToldAsItsOwn) {
    Line line(10);
    line.Connect(kFirst);
    line.Connect(kSecond);
    line.Hang(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line.Closed.empty(); }, 5000));
    EXPECT_EQ(line.Closed.front(), std::make_pair(quint16{1}, Why::Client));
    EXPECT_TRUE(line.HandedOn.empty());
    EXPECT_EQ(line.Waiting().Count(), 1);
}

TEST(WaitingConnectionsTest, TheOldestSilentIsClosedAtItsTime) {
    Line line(10, 200);
    line.Connect(kFirst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line.Closed.empty(); }, 5000));
    EXPECT_EQ(line.Closed.front(), std::make_pair(quint16{1}, Why::TimedOut));
    EXPECT_TRUE(line.SeesClosed(1));
    EXPECT_EQ(line.Waiting().Count(), 0);
}

// A full line: the next connection comes before the loop has seen what the oldest did.
struct FullCase {
    const char* Name;
    bool OldestSpoke;
    bool OldestHung;
    std::vector<quint16> HandedOn;
    std::vector<std::pair<quint16, Why>> Closed;
};

class FullLineTest : public testing::TestWithParam<FullCase> {};

TEST_P(FullLineTest, TheOldestLeavesForTheNext) {
    const FullCase& c = GetParam();
    Line line(2);
    line.Connect(kFirst);
    line.Connect(kSecond);
    if (c.OldestSpoke)
        line.Speak(1);
    if (c.OldestHung)
        line.Hang(1);
    line.Connect(kSecond);
    EXPECT_EQ(line.HandedOn, c.HandedOn);
    EXPECT_EQ(line.Closed, c.Closed);
    EXPECT_EQ(line.Waiting().Count(), 2);
    EXPECT_EQ(line.Waiting().From(QHostAddress(QString::fromLatin1(kFirst))), 0);
    if (!c.OldestSpoke && !c.OldestHung) {
        EXPECT_TRUE(line.SeesClosed(1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    WaitingConnections, FullLineTest,
    testing::Values(FullCase{"SilentIsClosed", false, false, {}, {{1, Why::Full}}},
                    // Its request is there: it is handed on, not lost.
                    FullCase{"SpokenIsHandedOn", true, false, {1}, {}},
                    FullCase{"HungIsTheClients", false, true, {}, {{1, Why::Client}}}),
    [](const testing::TestParamInfo<FullCase>& info) { return std::string(info.param.Name); });

// Strangers whose first bytes came, more than a turn hands on, wait their turn in the order
// they spoke; a terminal's connection never waits behind them, whether its bytes came with its
// connect or later. Every stranger is handed on in the turns that follow, none lost.
TEST(WaitingConnectionsTest, ATerminalsConnectionGoesBeforeTheStrangersThatSpoke) {
    const QHostAddress terminal(QStringLiteral("127.0.15.1"));
    Line line(1000, 60000, [&](const QHostAddress& peer) { return peer == terminal; });
    line.Connect("127.0.15.1");
    constexpr quint16 kStrangers = 100;
    for (quint16 s = 0; s < kStrangers; ++s)
        line.Connect(kFirst, true);
    const size_t firstTurn = line.HandedOn.size();
    EXPECT_LT(firstTurn, size_t{kStrangers});
    // Its request with its connect: handed on at once, before the strangers still waiting.
    line.Connect("127.0.15.1", true);
    ASSERT_FALSE(line.HandedOn.empty());
    EXPECT_EQ(line.HandedOn.back(), kStrangers + 2);
    // Its first bytes later: handed on in the next turn that reads the kernel's news, the
    // strangers still waiting behind it.
    line.Speak(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::count(line.HandedOn.begin(), line.HandedOn.end(), 1) == 1; }, 5000));
    const auto at = std::find(line.HandedOn.begin(), line.HandedOn.end(), quint16{1});
    EXPECT_LT(at - line.HandedOn.begin(), static_cast<std::ptrdiff_t>(kStrangers));
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.HandedOn.size() == kStrangers + 2; }, 5000));
    // The strangers in the order they spoke.
    std::vector<quint16> strangers;
    for (const quint16 port : line.HandedOn) {
        if (port != 1 && port != kStrangers + 2)
            strangers.push_back(port);
    }
    EXPECT_TRUE(std::is_sorted(strangers.begin(), strangers.end()));
    EXPECT_EQ(line.Waiting().Count(), 0);
    EXPECT_EQ(line.Waiting().From(QHostAddress(QString::fromLatin1(kFirst))), 0);
    EXPECT_TRUE(line.Closed.empty());
}

// Strangers that each sent one byte of a TLS hello wait, more than a turn hands on: a newcomer
// whose first message came whole (a request frame, a TLS record) goes before them, one that sent
// only part of its own waits behind them all.
struct FirstMessageCase {
    const char* Name;
    QByteArray Bytes;
    bool First;  // handed on before the strangers still waiting
};

class FirstMessageTest : public testing::TestWithParam<FirstMessageCase> {};

TEST_P(FirstMessageTest, AWholeFirstMessageGoesBeforePartOfOne) {
    Line line(1000);
    constexpr quint16 kStrangers = 200;
    for (quint16 s = 0; s < kStrangers; ++s)
        line.Connect(kFirst, false);
    for (quint16 s = 1; s <= kStrangers; ++s)
        line.Speak(s);
    // The kernel tells of them all in one turn: a burst goes on, the others wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line.HandedOn.empty(); }, 5000));
    ASSERT_LT(line.HandedOn.size(), size_t{kStrangers});
    ASSERT_NO_FATAL_FAILURE(line.ConnectSending(kSecond, GetParam().Bytes));
    constexpr quint16 kNewcomer = kStrangers + 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.HandedOn.size() == kNewcomer; }, 5000));
    const auto at = std::find(line.HandedOn.begin(), line.HandedOn.end(), kNewcomer);
    ASSERT_NE(at, line.HandedOn.end());
    if (GetParam().First) {
        EXPECT_LT(at - line.HandedOn.begin(), static_cast<std::ptrdiff_t>(kStrangers));
    } else {
        EXPECT_EQ(at - line.HandedOn.begin(), static_cast<std::ptrdiff_t>(kStrangers));
    }
    EXPECT_TRUE(line.Closed.empty());
}

INSTANTIATE_TEST_SUITE_P(
    WaitingConnections, FirstMessageTest,
    testing::Values(
        // "QRF1", a body of 6 bytes: the command 10001 and two bytes of packet.
        FirstMessageCase{"AWholeRequest",
                         QByteArray("QRF1\x06\x00\x00\x00\x11\x27\x00\x00\x00\x00", 14), true},
        // A handshake record of 3 bytes, TLS 1.0 on its header.
        FirstMessageCase{"AWholeTlsRecord",
                         QByteArray("\x16\x03\x01\x00\x03"
                                    "abc",
                                    8),
                         true},
        FirstMessageCase{"PartOfATlsRecord",
                         QByteArray("\x16\x03\x01\x00\x40"
                                    "abc",
                                    8),
                         false},
        FirstMessageCase{"PartOfARequest", QByteArray("QRF1\x06\x00\x00\x00\x11", 9), false}),
    [](const testing::TestParamInfo<FirstMessageCase>& info) {
        return std::string(info.param.Name);
    });

// The strangers that spoke and wait their turn count for their address and for the line: a full
// line hands the first of them on for a newcomer, past the turn's burst, and loses none.
TEST(WaitingConnectionsTest, ThoseThatSpokeCountAndAFullLineHandsTheFirstOn) {
    Line line(20);
    for (int s = 0; s < 40; ++s)
        line.Connect(kSecond, true);
    EXPECT_LE(line.Waiting().Count(), 20);
    EXPECT_EQ(line.Waiting().From(QHostAddress(QString::fromLatin1(kSecond))),
              line.Waiting().Count());
    EXPECT_EQ(line.HandedOn.size() + static_cast<size_t>(line.Waiting().Count()), 40u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.HandedOn.size() == 40; }, 5000));
    EXPECT_TRUE(std::is_sorted(line.HandedOn.begin(), line.HandedOn.end()));
    EXPECT_TRUE(line.Closed.empty());
}

// A full line whose silent connections are a terminal's and a stranger's: the stranger's leaves
// for a newcomer, however new, while the terminal's first bytes (a TLS client's hello) are on
// their way; the terminal's leave only when nothing else is left to let go, the oldest first.
struct TerminalCase {
    const char* Name;
    std::vector<const char*> Waiting;
    std::pair<quint16, Why> Closed;
};

class FullLineOfTerminalsTest : public testing::TestWithParam<TerminalCase> {};

TEST_P(FullLineOfTerminalsTest, AStrangerLeavesBeforeATerminal) {
    const TerminalCase& c = GetParam();
    const QHostAddress terminal(QStringLiteral("127.0.15.1"));
    Line line(static_cast<qint32>(c.Waiting.size()), 60000,
              [&](const QHostAddress& peer) { return peer == terminal; });
    for (const char* peer : c.Waiting)
        line.Connect(peer);
    line.Connect(kSecond);
    EXPECT_EQ(line.Closed, (std::vector<std::pair<quint16, Why>>{c.Closed}));
    EXPECT_TRUE(line.SeesClosed(c.Closed.first));
    EXPECT_TRUE(line.HandedOn.empty());
    EXPECT_EQ(line.Waiting().Count(), static_cast<qint32>(c.Waiting.size()));
    // The terminal's that stay are handed on as soon as they speak.
    const quint16 kept = c.Closed.first == 1 ? 2 : 1;
    line.Speak(kept);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line.HandedOn.empty(); }, 5000));
    EXPECT_EQ(line.HandedOn, std::vector<quint16>{kept});
}

INSTANTIATE_TEST_SUITE_P(
    WaitingConnections, FullLineOfTerminalsTest,
    testing::Values(
        TerminalCase{"StrangerAfterTheTerminal", {"127.0.15.1", kFirst}, {2, Why::Full}},
        TerminalCase{"StrangerBeforeTheTerminal", {kFirst, "127.0.15.1"}, {1, Why::Full}},
        TerminalCase{"OnlyTheTerminals", {"127.0.15.1", "127.0.15.1"}, {1, Why::Full}}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.Name); });

// Strangers that spoke with their connect, each costly to hand on (over TLS, a handshake's
// set-up): a turn hands on as many as its time allows, at least one, here one, however few the
// count would have let go; the rest follow in the turns after, in the order they spoke, none lost.
TEST(WaitingConnectionsTest, ATurnHandsOnWhatItsTimeAllows) {
    constexpr quint16 kStrangers = 10;
    Line line(100);
    line.HandOnMs = 3;
    for (quint16 s = 0; s < kStrangers; ++s)
        line.Connect(kFirst, true);
    EXPECT_EQ(line.HandedOn, std::vector<quint16>{1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.HandedOn.size() == kStrangers; }, 5000));
    EXPECT_TRUE(std::is_sorted(line.HandedOn.begin(), line.HandedOn.end()));
    EXPECT_EQ(line.Waiting().Count(), 0);
    EXPECT_TRUE(line.Closed.empty());
}

}  // namespace waiting_connections_test
