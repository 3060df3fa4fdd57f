#pragma once

#include <QFile>
#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

// The server's log: one line per event, "qrserve: WHO: TEXT", on standard error or in a file of
// bounded size. What a client can make the server write (its connections, refusals, closings
// and failed requests) is bounded by its address whatever it varies, and in all whatever the
// number of addresses: each address has a budget of lines for its connections and another for
// its failures, each refilling slowly, all addresses together another; the lines left out are
// counted and told at most once a minute. A client that sends the same failing request again and
// again is logged once, then with the count of its repeats, as its budget allows. Callable from
// any thread.
class ServerLog final {
public:
    struct Bounds {
        // Lines of one address's connections (opened, refused, closed) at once, then one more
        // for each EventRefillMs: a workstation opens one for each operation.
        qint32 EventBurst = 200;
        qint64 EventRefillMs = 500;
        // Lines of one address's failed requests at once, then one more for each FailureRefillMs.
        qint32 FailureBurst = 50;
        qint64 FailureRefillMs = 2000;
        // Lines of all addresses together at once, then one more for each TotalRefillMs.
        qint32 TotalBurst = 1000;
        qint64 TotalRefillMs = 100;
        // The lines left out are told at most this often.
        qint64 SummaryMs = 60000;
    };
    ServerLog() = default;
    explicit ServerLog(Bounds bounds) : bounds_(bounds) {}
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Writes to `path` from now on (appending): when the next line would take it past
    // `maxBytes`, it is renamed `path`.1 (a `path`.1 to `path`.2 and so on, the oldest past
    // `keep` removed) and a new one begun; `keep` 0 keeps none. A line is cut to `maxBytes`; one
    // that the disk has no room for goes to standard error, none of it kept in the file or held
    // for later. True on failure, why in `error`.
    [[nodiscard]] bool Open(const QString& path, qint64 maxBytes, qint32 keep, QString& error);
    // The clock the budgets go by, in milliseconds (tests); the system's by default.
    void SetClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

    // A line that the client at `address`, connection `who`, caused.
    void Client(const QString& address, const QString& who, const QString& text);
    // A failed request of that client: a repeat of its last one is counted.
    void Failed(const QString& address, const QString& who, const QString& text);
    // The last connection of `address` closed: its repeats counted are told.
    void Ended(const QString& address);
    // Tells what was left out, once its time has come (called now and then), or at once.
    void Tick();
    void Flush();

    // "qrserve: WHO: TEXT" with every control character (bytes of a request among them, C1's
    // too) and the line and paragraph separators shown as "?", so that a line is never cut or
    // split.
    static QString Line(const QString& who, const QString& text);

private:
    // Lines that may be written now, refilled with time up to a burst.
    struct Budget {
        double Tokens = -1;  // -1: whole, not yet used
        qint64 RefilledMs = 0;
        void Refill(qint64 now, qint32 burst, qint64 refillMs);
    };
    struct Address {
        QString Key;
        Budget Events;
        Budget Failures;
        qint64 LeftOut = 0;  // lines not written since the last summary
        // The last failure, and its repeats not yet told.
        QString Who;
        QString Text;
        qint64 Repeats = 0;
        qint64 RepeatsToldMs = 0;
    };
    // Under the mutex: whether `address` may write one more line (a failure's, or a
    // connection's) now, its budget and the total's taken; else counted as left out.
    bool allowed(Address& address, bool failure, qint64 now);
    // A line of a client (`failure`: of a failed request, its repeats counted).
    void entry(const QString& address, const QString& who, const QString& text, bool failure);
    Address& addressOf(const QString& address, qint64 now);
    void clientLine(Address& address, bool failure, const QString& who, const QString& text,
                    qint64 now);
    void repeatsLine(Address& address, qint64 now);
    void summary(qint64 now, bool force);
    void write(const QString& line);
    qint64 now() const;

    Bounds bounds_;
    std::function<qint64()> clock_;
    std::mutex mutex_;
    QHash<QString, Address> addresses_;
    Budget total_;
    qint64 leftOut_ = 0;  // lines left out since the last summary
    qint64 leftOutAddresses_ = 0;
    qint64 mostLeftOut_ = 0;
    QString mostFrom_;
    qint64 summaryMs_ = 0;
    // The file, when one is written.
    QFile file_;
    QString path_;
    qint64 maxBytes_ = 0;
    qint32 keep_ = 0;
    // The bytes the file holds: what it held when opened and the whole lines written since.
    qint64 size_ = 0;
};
