#pragma once

#include "client/database/IndexReader.h"

// A remote index's reader that answers its header with twelve keys and fails every other read:
// enough for a remote query whose reply leaves the set's size to the form's index.
class FixedHeaderReader final : public IndexReader {
public:
    bool LoadHeader(qint32& keys, qint16& sortFlags) override {
        keys = 12;
        sortFlags = 0;
        return false;
    }
    bool LoadKey(qint32&, QByteArray&, qint32&, qlcBrowseCache*) override { return true; }
    bool LoadOccs(qint32, QByteArray&, qint32&) override { return true; }
    void Close() override {}
};
