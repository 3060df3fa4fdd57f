#include "tools/qrserve/WaitingConnections.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>
#include <string>
#include <vector>

// Named: the test files are compiled together.
namespace waiting_connections_test {

using Why = WaitingConnections::Why;

// Connections as pairs of sockets: the server's end is handed to the line, the client's kept
// here; what the line handed on or closed, by the port each stands for.
class Line {
public:
    explicit Line(qint32 most, qint32 timeoutMs = 60000)
        : waiting_(
              most, timeoutMs,
              [this](int descriptor, const QHostAddress&, quint16 port) {
                  HandedOn.push_back(port);
                  ::close(descriptor);
              },
              [this](const QHostAddress&, quint16 port, Why why) {
                  Closed.emplace_back(port, why);
              }) {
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

}  // namespace waiting_connections_test
