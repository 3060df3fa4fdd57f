#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A scratch folder for the targets that read files, memory-backed when the system has it.
namespace FuzzFolder {

inline const QTemporaryDir& Dir() {
    static const QTemporaryDir dir(QDir("/dev/shm").exists()
                                       ? "/dev/shm/qrove-fuzz-XXXXXX"
                                       : QDir::tempPath() + "/qrove-fuzz-XXXXXX");
    return dir;
}

inline bool Write(const QString& path, const char* data, qsizetype size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size;
}

}  // namespace FuzzFolder
