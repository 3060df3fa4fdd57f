#pragma once

#include <QByteArray>

#include "platform/rtx/Collection.h"

// One row of the browse row cache.
struct qlcBrowseCacheItem {
    QByteArray Value;  // key text
    qint32 KeyNo = 0;
    qint32 Occs = 0;
};

// The keys of one screen of a remotely served browse list: the list adds a row per key it is
// about to draw, the first key read asks the server for all of them at once, and the following
// reads are answered from the rows. Local lists never consult it.
class qlcBrowseCache final {
public:
    // True once the rows hold the server's answer; set by the key reader only.
    bool Filled = false;
    // The rows in the order they were added, keyed by the decimal key number.
    KxRtxOle::Collection<qlcBrowseCacheItem> Rows;

    // Adds a row; true (and a recorded error) when the key number already has one.
    [[nodiscard]] bool RowAdd(const QByteArray& Value, qint32 KeyNo, qint32 Occs = 0);
    // Copies the row added under `KeyNo` into the arguments (its current key number included);
    // true, with the arguments unchanged, when there is none.
    [[nodiscard]] bool RowGet(qint32& KeyNo, QByteArray& Value, qint32& Occs) const;
    [[nodiscard]] bool RowGet(qint32& KeyNo, QByteArray& Value) const;
};
