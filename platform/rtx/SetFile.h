#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>

namespace KxRtxOle {

class Bloom;

// Record-number set files (one set) and pair files (two sets back to back), read and written
// whole. Paths from configurations may use Windows separators; messages show the system's.

// Reads a whole set file (or pair file) into memory. On failure records error 20000 (7 when
// memory runs out) under `source` with a text naming the file, and returns true.
[[nodiscard]] bool SetFileRead(const QString& path, const QString& source, QByteArray& data);

// Writes `sets` one after the other as the file `path`, which is replaced only once all is
// written. On failure records error 20000 under `source` (or adds `source` to the trail of the
// set's own failure), leaves any old file as it was, and returns true.
[[nodiscard]] bool SetFileWrite(const QString& path, const QString& source,
                                std::initializer_list<const Bloom*> sets);

// `path` as messages about it show it.
QString SetFileShown(const QString& path);

}  // namespace KxRtxOle
