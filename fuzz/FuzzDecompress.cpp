// Feeds arbitrary compressed texts to Decompress: the expected length (4 bytes), the limit
// (4 bytes), then the data. A text comes back with exactly the length asked for, or an error.
#include <cstdlib>

#include "FuzzInput.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    const qint32 expected = FuzzInput::Int32At(data);
    const qint32 limit = FuzzInput::Int32At(data + 4);
    const QByteArray input(reinterpret_cast<const char*>(data + 8),
                           static_cast<qsizetype>(size - 8));
    QByteArray output;
    if (!KxRtxOle::Utility::Decompress(input, output, expected, limit)) {
        if (output.size() != expected)
            std::abort();
    } else if (!output.isEmpty()) {
        std::abort();
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
