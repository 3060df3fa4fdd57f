#pragma once

#include <QHash>
#include <QString>
#include <mutex>

// The failed requests of the server's clients, for the operator's log on standard error. A
// client that sends the same failing request again and again (the same text from the same
// address, whatever its connection) is logged once, then with the count of its repeats: when it
// fails otherwise, at most once a minute while it goes on, and at Flush. Callable from any thread.
class FailureLog final {
public:
    // Logs `text` of the connection `who` from `address`, or counts it as a repeat.
    void Failed(const QString& address, const QString& who, const QString& text);
    // Logs the repeats counted and not yet logged: of `address`, whose last connection closed,
    // or of all.
    void Ended(const QString& address);
    void Flush();

    // Writes one line "qrserve: WHO: TEXT" on standard error, its control characters (bytes of
    // a request among them) shown as "?", so that a line is never cut or split.
    static void Write(const QString& who, const QString& text);

private:
    struct Last {
        QString Who;
        QString Text;
        qint64 Repeats = 0;   // not yet logged
        qint64 LoggedMs = 0;  // when the text or its count was last logged
    };
    static void writeRepeats(const Last& last);
    // Logs every count held and forgets the addresses; under the mutex.
    void flushHeld();

    std::mutex mutex_;
    QHash<QString, Last> last_;  // by address
};
