#pragma once

#include <QString>
#include <limits>

struct qlcContext;
class qlcBrowse;

// Keys that stand for other keys (docs/formats.md, "Catalogue files"): a key whose stored count
// is negative has no record numbers of its own. A count of -2147483648 is followed by the number
// of the key it stands for; any other negative count -n by that key's text in 4n bytes, padded
// with NULs. Every reader that turns keys into record numbers follows them here, with one
// policy: a reference that leads nowhere is an error, not an empty key.
namespace KeyReference {

inline constexpr qint32 kByNumber = std::numeric_limits<qint32>::min();
// A reference leads to a key that is no reference itself; a longer trail is a loop or damage.
inline constexpr qint32 kMaxHops = 8;

// Follows key `keyNo` of `browse`, whose count `occs` is negative, to the key it stands for. On
// success `keyNo` and `occs` are those of the key reached (occs >= 0) and the browse's read
// position lies at that key's occurrence block, so LoadOccs reads it next. True on failure,
// recorded under `source`: a trail of more than kMaxHops keys, a target outside the index, a
// read or search that failed.
[[nodiscard]] bool Follow(const qlcContext& context, qlcBrowse& browse, const QString& dbName,
                          const QString& source, qint32& keyNo, qint32& occs);

}  // namespace KeyReference
