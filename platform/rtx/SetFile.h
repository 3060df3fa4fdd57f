#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>

namespace KxRtxOle {

class Bloom;

// Record-number set files (one set) and pair files (two sets back to back), read and written
// whole. Paths from configurations may use Windows separators; messages show the system's.

// The largest a pair file can be: two sets of the largest size as bitmaps.
inline constexpr qint64 kSetFileMaxBytes = 2 * (24 + 8 * ((qint64{2147483647} + 63) / 64));

// Reads a whole set file (or pair file) into memory: a regular file of at most
// kSetFileMaxBytes (a device or a pipe is refused without waiting on it). On failure records
// error 20000 (7 when memory runs out) under `source` with a text naming the file, and returns
// true.
[[nodiscard]] bool SetFileRead(const QString& path, const QString& source, QByteArray& data);

// Writes `sets` one after the other as the file `path`, which is replaced (a link of that name
// too, never written through) only once all is written. On failure records error 20000 under
// `source` (or adds `source` to the trail of the set's own failure), leaves any old file as it was,
// and returns true.
[[nodiscard]] bool SetFileWrite(const QString& path, const QString& source,
                                std::initializer_list<const Bloom*> sets);

// `path` as messages about it show it.
QString SetFileShown(const QString& path);

}  // namespace KxRtxOle
