// Feeds arbitrary index and key-list files to the key reader: header, address window, keys,
// occurrence blocks and ranges. Every read either succeeds or fails with an error; none may
// read outside the files.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "client/database/LocalIndexReader.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// How many record numbers to ask for, the way the query engine reads each kind of count.
qint32 askedOccs(qint32 count) {
    if (count == std::numeric_limits<qint32>::min())
        return 1;
    return count < 0 ? -count : count;
}

void exercise(LocalIndexReader& reader) {
    const qint32 keys = reader.Keys();
    const qint32 probes[] = {1, 2, keys / 2, keys - 1, keys, keys + 1, 1025, 2000, 0, -1};
    for (const qint32 probe : probes) {
        qint32 keyNo = probe;
        QByteArray text, block;
        qint32 occs = 0;
        if (reader.LoadKey(keyNo, text, occs, nullptr))
            continue;
        qint32 asked = askedOccs(occs);
        (void)reader.LoadOccs(keyNo, block, asked);
        if (!block.isEmpty() && block.size() != qsizetype{asked} * 4)
            std::abort();
        (void)reader.LoadOccs(keyNo, block, asked);
    }
    for (qint32 n = 1; n <= std::min(keys, 32); ++n)
        (void)reader.KeyAddress(n);
    KxRtxOle::Bloom set(4096);
    (void)reader.LoadRangeOccs(set, 1, std::min(keys, 6));
    (void)reader.LoadRangeOccs(set, std::min(keys, 3), 1);
    qint32 count = 0;
    qint16 flags = 0;
    (void)reader.LoadHeader(count, flags);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || !FuzzFolder::Dir().isValid())
        return 0;
    const qint32 version = (data[0] & 1) ? 798 : 800;
    const size_t rest = size - 5;
    const size_t indexSize =
        std::min(rest, static_cast<size_t>(static_cast<quint32>(FuzzInput::Int32At(data + 1))));
    const char* bytes = reinterpret_cast<const char*>(data + 5);
    const QString index = FuzzFolder::Dir().filePath("F_I.X");
    if (!FuzzFolder::Write(index, bytes, static_cast<qsizetype>(indexSize)) ||
        !FuzzFolder::Write(FuzzFolder::Dir().filePath("F_L.X"), bytes + indexSize,
                           static_cast<qsizetype>(rest - indexSize)))
        return 0;

    LocalIndexReader reader;
    if (!reader.Open(index, version))
        exercise(reader);
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
