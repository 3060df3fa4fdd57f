#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "tools/qrserve/ServerLog.h"

namespace {

// The lines and bytes of every log file in `dir`.
struct Written {
    qint64 lines = 0;
    qint64 bytes = 0;
    qint64 files = 0;
    qint64 largest = 0;
    QByteArray text;
};

Written written(const QTemporaryDir& dir) {
    Written all;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        all.lines += bytes.count('\n');
        all.bytes += bytes.size();
        all.largest = std::max<qint64>(all.largest, bytes.size());
        ++all.files;
        all.text += bytes;
    }
    return all;
}

struct Flood {
    const char* what;
    qint32 addresses;  // the flood comes from this many addresses, in turn
    // The request `i` of an address: a failure, or a connection's line.
    std::function<void(ServerLog&, const QString& address, qint32 i)> request;
};

// Floods of refusals, each 20000 requests over a simulated 15 s, then an hour of the same:
// whatever varies (the text, the record asked for, the address) the lines written stay within
// the budgets, by address and in all, and the files within their size and count.
TEST(ServerLogTest, AFloodWritesBoundedLines) {
    const Flood floods[] = {
        {"one address alternating two refusals", 1,
         [](ServerLog& log, const QString& address, qint32 i) {
             log.Failed(address, address + ":4000",
                        i % 2 == 0 ? QStringLiteral("request 99999 failed: error 20000: refused")
                                   : QStringLiteral("request 10003 failed: error 52: bad name"));
         }},
        {"one address, a different record each time", 1,
         [](ServerLog& log, const QString& address, qint32 i) {
             log.Failed(address, address + ":4000",
                        QStringLiteral("request 10003 failed: error 20017: (\"DEMO\", \"REC\", %1)")
                            .arg(i));
         }},
        {"one address opening and closing", 1,
         [](ServerLog& log, const QString& address, qint32 i) {
             const QString who = address + ":" + QString::number(4000 + i % 20000);
             log.Client(address, who, QStringLiteral("connected (1 open)"));
             log.Client(address, who, QStringLiteral("closed by the client, after 0 requests"));
             log.Ended(address);
         }},
        {"many addresses, each refused", 5000,
         [](ServerLog& log, const QString& address, qint32 i) {
             log.Client(address, address + ":4000",
                        QStringLiteral("refused: 64 connections are open, the most taken"));
             log.Failed(address, address + ":4000",
                        QStringLiteral("request 10003 failed: record %1").arg(i));
         }},
    };
    const ServerLog::Bounds bounds;
    constexpr qint32 kRequests = 20000;
    constexpr qint64 kFloodMs = 15000;
    constexpr qint64 kHourMs = 3600000;
    constexpr qint64 kMaxBytes = 64 << 10;
    constexpr qint32 kKeep = 3;
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        qint64 now = 1000;
        Written after;
        {
            ServerLog log;
            log.SetClock([&now] { return now; });
            QString error;
            ASSERT_FALSE(log.Open(dir.filePath("qrserve.log"), kMaxBytes, kKeep, error))
                << error.toStdString();
            const auto run = [&](qint64 spanMs) {
                for (qint32 i = 0; i < kRequests; ++i) {
                    now += spanMs / kRequests;
                    flood.request(log,
                                  QStringLiteral("10.0.%1.%2")
                                      .arg(i % flood.addresses / 250)
                                      .arg(i % flood.addresses % 250),
                                  i);
                    if (i % 1000 == 0)
                        log.Tick();
                }
            };
            run(kFloodMs);
            const Written flooded = written(dir);
            // Within the budgets of one address, or of all, and a summary of what was left out.
            const qint64 perAddress = bounds.EventBurst + kFloodMs / bounds.EventRefillMs +
                                      bounds.FailureBurst + kFloodMs / bounds.FailureRefillMs + 2;
            const qint64 total = bounds.TotalBurst + kFloodMs / bounds.TotalRefillMs + 1;
            const qint64 summaries = kFloodMs / bounds.SummaryMs + 2;
            EXPECT_LE(flooded.lines, std::min(perAddress * flood.addresses, total) + summaries)
                << flooded.text.right(2000).toStdString();
            EXPECT_TRUE(flooded.text.contains("lines of clients left out"));
            // An hour of the same stays within the hour's budget and the files' bound.
            run(kHourMs);
            log.Flush();
            after = written(dir);
            const qint64 hourTotal =
                bounds.TotalBurst + (kFloodMs + kHourMs) / bounds.TotalRefillMs;
            EXPECT_LE(after.lines, hourTotal + (kFloodMs + kHourMs) / bounds.SummaryMs + 4);
        }
        EXPECT_LE(after.files, kKeep + 1);
        EXPECT_LE(after.largest, kMaxBytes);
        EXPECT_LE(after.bytes, (kKeep + 1) * kMaxBytes);
    }
}

// A client that repeats one failure is logged once, then with the count of its repeats when
// its last connection closes; another address is logged as ever meanwhile.
TEST(ServerLogTest, RepeatsAreCountedAndOtherClientsStillLogged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qint64 now = 1000;
    {
        ServerLog log;
        log.SetClock([&now] { return now; });
        QString error;
        ASSERT_FALSE(log.Open(dir.filePath("qrserve.log"), 1 << 20, 1, error));
        for (int i = 0; i < 500; ++i) {
            ++now;
            log.Failed("10.0.0.1", "10.0.0.1:4000", "request 10002 failed: too costly");
        }
        log.Client("10.0.0.2", "10.0.0.2:5000", "connected (2 open)");
        log.Ended("10.0.0.1");
    }
    const QByteArray text = written(dir).text;
    EXPECT_EQ(text.count("request 10002 failed: too costly"), 2) << text.toStdString();
    EXPECT_TRUE(text.contains("qrserve: 10.0.0.1:4000: the same failure 499 more times: "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("qrserve: 10.0.0.2:5000: connected (2 open)\n"));
}

// A full log file is renamed FILE.1, FILE.1 becomes FILE.2, and the oldest past the count kept
// is removed; lines are never split and control bytes never written.
TEST(ServerLogTest, TheFileIsRenamedAtItsSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        ServerLog log(ServerLog::Bounds{1000000, 1, 1000000, 1, 1000000, 1, 60000});
        QString error;
        ASSERT_FALSE(log.Open(dir.filePath("qrserve.log"), 1000, 2, error));
        for (int i = 0; i < 100; ++i)
            log.Client(QStringLiteral("10.0.0.%1").arg(i), "peer",
                       QStringLiteral("line %1 with a\nbreak").arg(i, 3, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"qrserve.log", "qrserve.log.1", "qrserve.log.2"}));
    QFile last(dir.filePath("qrserve.log"));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    const QByteArray text = last.readAll();
    EXPECT_TRUE(text.endsWith("qrserve: peer: line 099 with a?break\n")) << text.toStdString();
    const Written all = written(dir);
    EXPECT_LE(all.largest, 1000);
    EXPECT_EQ(all.text.count("with a?break\n"), all.lines);
}

}  // namespace
