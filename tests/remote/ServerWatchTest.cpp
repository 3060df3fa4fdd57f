#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include "platform/session/ServerWatch.h"

namespace {

using KxRegSvr::ServerWatch;

// Works the events until `done` holds or `ms` have passed.
bool Until(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// A port of 127.0.0.1 on which nothing listens now.
quint16 FreePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

TEST(ServerWatchTest, TheServerListeningAgainIsToldOnce) {
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);
    int back = 0;
    ServerWatch watch(QStringLiteral("127.0.0.1"), port, [&back] { ++back; });
    watch.Start();
    EXPECT_TRUE(watch.Watching());
    EXPECT_EQ(watch.PauseMs(), ServerWatch::kFirstPauseMs);
    // A first try finds nobody: the next pause is twice as long.
    ASSERT_TRUE(Until([&] { return watch.PauseMs() > ServerWatch::kFirstPauseMs; }, 5000));
    EXPECT_EQ(watch.PauseMs(), 2 * ServerWatch::kFirstPauseMs);
    EXPECT_EQ(back, 0);

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(Until([&] { return back > 0; }, 10000));
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(watch.Watching());
    // The try's connection is closed at once: the server keeps no client of the watch.
    QTest::qWait(50);
    EXPECT_EQ(back, 1);

    // Started again, it watches from the first pause.
    watch.Start();
    EXPECT_EQ(watch.PauseMs(), ServerWatch::kFirstPauseMs);
    watch.Stop();
    EXPECT_FALSE(watch.Watching());
}

}  // namespace
