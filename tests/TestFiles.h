#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestFiles {

// The whole of the file at `path`, or `missing` when it cannot be read.
inline QByteArray ReadAll(const QString& path, const QByteArray& missing = {}) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : missing;
}

// Writes `bytes` as the whole of the file at `path`; whether it was written.
inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

}  // namespace TestFiles
