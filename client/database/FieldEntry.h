#pragma once

#include <QByteArray>
#include <vector>

// One field of a decoded record. A record's fields are held 1-based: entry 0 of the array
// exists but is never used.
struct FieldEntry {
    qint32 Tag = 0;  // internal field code, in the 16-bit range
    QByteArray Value;
    qint32 Flags = 0;  // bit 4: already written by record presentation
    qint32 Ordinal = 0;
    qint32 Stamp = 0;
    qint32 Level = 0;

    bool operator==(const FieldEntry&) const = default;
};

using FieldArray = std::vector<FieldEntry>;
