#pragma once

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// The processor time that another process (a server started by a test or a bench) has used.
namespace ProcessTimes {

// The processor time, user and system, that process `pid` has used so far, in microseconds (-1
// when unknown).
inline qint64 ProcessorUs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which ends with the last ")": utime and stime are
    // the 12th and 13th of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * 1000000 / ::sysconf(_SC_CLK_TCK);
}

}  // namespace ProcessTimes
