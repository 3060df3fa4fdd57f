// Feeds arbitrary query back-files (a page's saved query, read when the reader comes back to it)
// to their reader: each file is read or refused, and what was read is written and read again
// unchanged.
#include <cstdlib>

#include "client/mainwindow/QueryBackFile.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QueryBackFileData read;
    if (!QueryBackFile::Parse(bytes, read)) {
        QByteArray again;
        QueryBackFileData back;
        if (!QueryBackFile::Compose(read, again)) {
            if (QueryBackFile::Parse(again, back) || back.Records != read.Records ||
                back.FormName != read.FormName || back.FormBrowse != read.FormBrowse ||
                back.HitCount != read.HitCount || back.LowBound != read.LowBound)
                std::abort();
        }
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
