#pragma once

#include <malloc.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>

// The process's memory as the system counts it, for tests that a number from outside costs
// nothing before it is refused.
namespace TestMemory {

// A figure of the process's memory from /proc/self/status ("VmRSS", "VmHWM"), in bytes; -1
// when the system gives none.
inline qint64 Figure(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QLatin1String(name) + QStringLiteral(":\\s+(\\d+) kB"));
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

// Starts the process's peak of resident memory afresh at what is resident now, with the heap's
// free pages handed back first so that what comes next has to be taken anew; false when the
// system cannot.
inline bool RestartPeak() {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush() &&
           Figure("VmHWM") >= 0;
}

// How far the peak rose above what was resident when it was restarted.
class PeakGrowth {
public:
    PeakGrowth() : available_(RestartPeak()), before_(Figure("VmRSS")) {}
    bool Available() const { return available_; }
    qint64 Bytes() const { return Figure("VmHWM") - before_; }

private:
    bool available_;
    qint64 before_;
};

}  // namespace TestMemory
