#pragma once

#include <QByteArray>
#include <QString>

namespace KxRtxOle {

// Reads a whole record-number set file (or pair file) into memory. On failure records error
// 20000 (7 when memory runs out) under `source` with a text naming the file, and returns true.
[[nodiscard]] bool SetFileRead(const QString& path, const QString& source, QByteArray& data);

}  // namespace KxRtxOle
