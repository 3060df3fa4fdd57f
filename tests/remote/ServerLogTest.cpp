#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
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

// Every control character a client's request may carry, the line and paragraph separators, and
// every format character (those that reorder a line on screen, the invisible joiners, the tags
// past U+FFFF), are shown as "?": none of them reaches the file, where a reader would take it for
// a line's end or a terminal's command, or read the line in another order than it was written.
// A half of a surrogate pair alone is shown as "?" too. Letters of any script stay as they are.
TEST(ServerLogTest, EveryControlCharacterIsShownAsAQuestionMark) {
    struct Case {
        char32_t c;
        bool shownAsQuestion;
    };
    const Case cases[] = {
        {0x0000, true},   {0x0009, true},   {0x000A, true},  {0x000D, true},  {0x001B, true},
        {0x001F, true},   {0x007F, true},   {0x0080, true},  {0x0085, true},  {0x009B, true},
        {0x009F, true},   {0x2028, true},   {0x2029, true},  {0x00AD, true},  {0x061C, true},
        {0x200B, true},   {0x200C, true},   {0x200D, true},  {0x200E, true},  {0x200F, true},
        {0x202A, true},   {0x202B, true},   {0x202C, true},  {0x202D, true},  {0x202E, true},
        {0x2060, true},   {0x2066, true},   {0x2067, true},  {0x2068, true},  {0x2069, true},
        {0xFEFF, true},   {0xFFF9, true},   {0x110BD, true}, {0xE0001, true}, {0xE0041, true},
        {0xD800, true},   {0xDC00, true},   {u'a', false},   {0x00A0, false}, {0x00E9, false},
        {0x1F01, false},  {0x4E2D, false},  {0xFFFD, false}, {0x0627, false}, {0x05D0, false},
        {0x1F600, false}, {0x10437, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("U+%1").arg(c.c, 4, 16, QLatin1Char('0')).toStdString());
        // The character, a pair past U+FFFF (fromUcs4 would drop a U+FEFF as a byte order mark).
        const QString character = c.c > 0xFFFF ? QString(QChar(QChar::highSurrogate(c.c))) +
                                                     QChar(QChar::lowSurrogate(c.c))
                                               : QString(QChar(static_cast<char16_t>(c.c)));
        const QString shown = c.shownAsQuestion ? QStringLiteral("?") : character;
        const QString text = QStringLiteral("before") + character + QStringLiteral("after");
        EXPECT_EQ(ServerLog::Line(QStringLiteral("peer"), text),
                  QStringLiteral("qrserve: peer: before") + shown + QStringLiteral("after"));
        EXPECT_EQ(ServerLog::Line(QStringLiteral("peer") + character, QStringLiteral("x")),
                  QStringLiteral("qrserve: peer") + shown + QStringLiteral(": x"));
    }
    // The file holds the same: the C1 introducer of a terminal's command is not among its bytes.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        ServerLog log;
        QString error;
        ASSERT_FALSE(log.Open(dir.filePath("qrserve.log"), 1 << 20, 1, error));
        log.Failed("10.0.0.1", "10.0.0.1:4000",
                   QStringLiteral("request 10002 failed: \"a") + QChar(0x9B) +
                       QStringLiteral("2Jb") + QChar(0x2028) + QStringLiteral("c") + QChar(0x202E) +
                       QStringLiteral("fdp.exe\""));
    }
    const QByteArray text = written(dir).text;
    EXPECT_EQ(text, "qrserve: 10.0.0.1:4000: request 10002 failed: \"a?2Jb?c?fdp.exe\"\n");
}

// While the process may write files no larger than a few KiB, as on a full disk.
class FullDisk final {
public:
    explicit FullDisk(rlim_t room) {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        // A write past the limit fails instead of ending the process.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = room;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

// Standard error goes to `path` while this lives.
class StandardErrorTo final {
public:
    explicit StandardErrorTo(const QString& path) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file >= 0) {
            ::dup2(file, 2);
            ::close(file);
        }
    }
    ~StandardErrorTo() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    StandardErrorTo(const StandardErrorTo&) = delete;
    StandardErrorTo& operator=(const StandardErrorTo&) = delete;

private:
    int saved_ = -1;
};

// The disk fills while clients go on making lines, and is freed again: no file ever holds more
// than its bound and every line in the files is whole. The lines there was no room for went to
// standard error; none was held to be written later past the bound.
TEST(ServerLogTest, AFullDiskKeepsTheFilesWithinTheirBound) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString standardError = elsewhere.filePath("stderr");
    constexpr qint64 kMaxBytes = 64 << 10;
    constexpr qint32 kKeep = 2;
    const auto lineOf = [](qint32 i) {
        return QStringLiteral("request %1 failed: ").arg(i, 6, 10, QLatin1Char('0')) +
               QString(60, u'x');
    };
    {
        ServerLog log(ServerLog::Bounds{1000000, 1, 1000000, 1, 1000000, 1, 60000});
        QString error;
        ASSERT_FALSE(log.Open(dir.filePath("q.log"), kMaxBytes, kKeep, error))
            << error.toStdString();
        const auto lines = [&](qint32 from, qint32 count) {
            for (qint32 i = from; i < from + count; ++i)
                log.Client(QStringLiteral("10.0.%1.%2").arg(i / 250 % 250).arg(i % 250),
                           QStringLiteral("peer"), lineOf(i));
        };
        // Lines of 99 bytes, 661 to a file: the disk fills when the second file is near its
        // bound, and is freed before the file that was written then is removed.
        lines(0, 1261);
        {
            const StandardErrorTo quiet(standardError);
            const FullDisk full(60 << 10);
            ASSERT_TRUE(full.Ok());
            lines(1261, 3000);
        }
        lines(4261, 700);
    }
    const QRegularExpression whole(QStringLiteral("^qrserve: peer: request \\d{6} failed: x{60}$"));
    const auto allWhole = [&](const QByteArray& text) {
        const QList<QByteArray> lines = text.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (!whole.match(QString::fromUtf8(lines[i])).hasMatch())
                return false;
        }
        return text.isEmpty() || text.endsWith('\n');
    };
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(files, (QStringList{"q.log", "q.log.1", "q.log.2"}));
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_LE(text.size(), kMaxBytes);
        EXPECT_TRUE(allWhole(text)) << text.left(300).toStdString();
    }
    // The last lines are in the files, the latest last.
    QFile last(dir.filePath("q.log"));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_TRUE(last.readAll().endsWith(("qrserve: peer: " + lineOf(4960) + "\n").toUtf8()));
    // Standard error took the first line there was no room for, whole (its own file may grow
    // no more than the log's while the disk is full).
    QFile told(standardError);
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    const QByteArray toldText = told.readAll();
    const QByteArray firstTold = toldText.left(toldText.indexOf('\n') + 1);
    EXPECT_TRUE(allWhole(firstTold)) << toldText.left(300).toStdString();
    EXPECT_FALSE(firstTold.isEmpty());
}

// A line longer than the file's bound is cut to it, at a character's start: the file keeps its
// bound with a line of any length.
TEST(ServerLogTest, ALineLongerThanTheFileIsCutToIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        ServerLog log;
        QString error;
        ASSERT_FALSE(log.Open(dir.filePath("q.log"), 1024, 1, error));
        log.Client("10.0.0.1", "peer", QString(1500, QChar(0x0436)));
        log.Client("10.0.0.1", "peer", QStringLiteral("next"));
    }
    QFile first(dir.filePath("q.log.1"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray cut = first.readAll();
    EXPECT_LE(cut.size(), 1024);
    EXPECT_GE(cut.size(), 1020);
    EXPECT_TRUE(cut.startsWith("qrserve: peer: \xD0\xB6"));
    EXPECT_TRUE(cut.endsWith("\xD0\xB6\n"));
    QFile last(dir.filePath("q.log"));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_EQ(last.readAll(), "qrserve: peer: next\n");
}

}  // namespace
