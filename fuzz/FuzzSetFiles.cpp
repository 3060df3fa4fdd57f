// Feeds arbitrary record-number set files and set texts to the set readers: every set is read
// or refused, and one read is the same set when written and read again.
#include <cstdlib>

#include "platform/rtx/Bloom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    KxRtxOle::Bloom first;
    KxRtxOle::Bloom second;
    qsizetype offset = 0;
    if (!first.Deserialize(bytes, offset)) {
        if (offset <= 0 || offset > bytes.size())
            std::abort();
        const QByteArray again = first.Serialize();
        KxRtxOle::Bloom copy;
        qsizetype at = 0;
        if (copy.Deserialize(again, at) || !(copy == first))
            std::abort();
        (void)second.Deserialize(bytes, offset);  // the key set of a pair file
    }
    KxRtxOle::Bloom fromText;
    bool failed = false;
    KxRtxOle::Utility::BloomFromText(fromText, bytes, failed);
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
