#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace KxRtxOle {
class Bloom;
}

// Record-number sets in pair files and as text (formats in docs/formats.md). Failure flags are
// true on failure, with the reason as the pending error.
namespace KxRtxOle::Utility {

// Writes a pair file: the key set, then the selection set. The file is replaced only when the
// whole pair has been written.
[[nodiscard]] bool BloomPairSave(const QString& path, const Bloom& set1, const Bloom& set2);
// Reads a pair file back, key set first. A file that holds a single set (a set file) gives that
// set and an empty selection of the same size. On failure both sets are left as they were.
[[nodiscard]] bool BloomPairLoad(const QString& path, Bloom& set1, Bloom& set2);

// The text form of a set: its length (above 0) when done, -1 on failure.
[[nodiscard]] qint32 BloomToText(const Bloom& set, QByteArray& text);
// Rebuilds a set from its text form: it takes the size and members the text holds. On failure
// `failed` is true and the set is left as it was.
void BloomFromText(Bloom& set, const QByteArray& text, bool& failed);

// Appends one set to an open file (in the set file form).
[[nodiscard]] bool BloomWriteFile(const Bloom& set, QIODevice& file);

}  // namespace KxRtxOle::Utility
