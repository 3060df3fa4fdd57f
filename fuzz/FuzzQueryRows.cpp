// Feeds arbitrary query-row packets to the query rows reader: rows are read or refused, and rows
// that were read pack and read back to as many rows.
#include <cstdlib>

#include "client/query/QueryArgRecord.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QueryArgs rows;
    if (!qlcModule::QueryArgUnpack(bytes, rows)) {
        QByteArray packed;
        QueryArgs again;
        if (!qlcModule::QueryArgPack(packed, rows) && (qlcModule::QueryArgUnpack(packed, again) ||
                                                       QueryArgCount(again) != QueryArgCount(rows)))
            std::abort();
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
