// Feeds arbitrary bytes to the ISO 2709 reader of the catalogue builder: every record is read
// or refused with a reason, and the reader always moves on to the end.
#include "tools/mkcatalog/Iso2709Reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MkCatalog::Iso2709Reader reader;
    reader.SetData(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    MkCatalog::MarcRecord record;
    QString reason;
    qint64 offset = 0;
    qint64 last = -1;
    while (reader.Next(record, reason, offset) != MkCatalog::Iso2709Reader::Status::End) {
        // Each step consumes bytes: a reader that stands still would never end.
        if (reader.Position() <= last || reader.Position() > reader.Size())
            std::abort();
        last = reader.Position();
    }
    return 0;
}
