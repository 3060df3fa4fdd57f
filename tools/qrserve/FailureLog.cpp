/*
 * Collapses a run of identical failures from one address into a first line and later counts.
 * Failed, Ended and Flush take the mutex and then work on the table; Write touches no shared state
 * and takes no lock.
 */
#include "tools/qrserve/FailureLog.h"

#include <QDateTime>
#include <cstdio>

namespace {

// How often the count of a client's repeats is logged while it goes on.
constexpr qint64 kRepeatLogMs = 60000;
// Addresses remembered at most: past it their counts are logged and forgotten.
constexpr qsizetype kMostAddresses = 4096;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

void FailureLog::Write(const QString& who, const QString& text) {
    QString line = QStringLiteral("qrserve: %1: %2").arg(who, text);
    // Runs over the composed line, so control characters in the name are replaced as well as those
    // in the text.
    for (QChar& c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    }
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void FailureLog::writeRepeats(const Last& last) {
    if (last.Repeats > 0)
        Write(last.Who, QStringLiteral("the same failure %1 more times: %2")
                            .arg(QString::number(last.Repeats), last.Text));
}

void FailureLog::Failed(const QString& address, const QString& who, const QString& text) {
    const std::lock_guard<std::mutex> hold(mutex_);
    const qint64 now = nowMs();
    const auto found = last_.find(address);
    if (found != last_.end() && found->Text == text) {
        ++found->Repeats;
        found->Who = who;
        // Checked only when a repeat arrives: after a line at 0 s, repeats at 10 s and 30 s are
        // counted, and one at 61 s logs 3.
        if (now - found->LoggedMs >= kRepeatLogMs) {
            writeRepeats(*found);
            found->Repeats = 0;
            found->LoggedMs = now;
        }
        return;
    }
    if (found != last_.end())
        writeRepeats(*found);
    else if (last_.size() >= kMostAddresses)
        flushHeld();
    // Any count owed for the previous text is already out, so the log keeps its order.
    Write(who, text);
    last_[address] = Last{who, text, 0, now};
}

void FailureLog::Ended(const QString& address) {
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto found = last_.find(address);
    if (found == last_.end())
        return;
    writeRepeats(*found);
    last_.erase(found);
}

void FailureLog::Flush() {
    const std::lock_guard<std::mutex> hold(mutex_);
    flushHeld();
}

// Separate from Flush because Failed calls it with the non-recursive mutex already held.
void FailureLog::flushHeld() {
    for (const Last& last : std::as_const(last_))
        writeRepeats(last);
    last_.clear();
}
