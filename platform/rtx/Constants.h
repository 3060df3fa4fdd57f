#pragma once

#include <QtGlobal>
#include <limits>

// Fixed values that the utility library hands to its callers.
namespace KxRtxOle::Constants {

// A limit that no count reaches: callers take the smaller of two limits, so "none" must be the
// largest 32-bit value.
inline constexpr qint32 NoLimit = std::numeric_limits<qint32>::max();

// The double quote, for texts and byte buffers alike.
inline constexpr char Quote = '"';

// Milliseconds an outgoing call to another component may wait on a busy server before the busy
// handling starts.
inline constexpr qint32 BusyTimeout = 10000;

// The failure value of searches that otherwise return signed positions: a raw key search gives
// -n for "between keys", so -1 would be a real answer; the smallest 32-bit value never is.
inline constexpr qint32 ErrorValue = std::numeric_limits<qint32>::min();

}  // namespace KxRtxOle::Constants
