// Feeds arbitrary ISO 2709 files to the catalogue builder's import after the framing: each record
// the reader hands over is checked as UNIMARC, its text decoded into stored form, laid out as a
// field array and its index keys drawn, and a record laid out comes back whole from its fields.
#include <cstdlib>

#include "client/marclayout/FieldLayout.h"
#include "tools/mkcatalog/IndexKeys.h"
#include "tools/mkcatalog/Iso2709Reader.h"
#include "tools/mkcatalog/MarcText.h"
#include "tools/mkcatalog/Unimarc.h"

using namespace MkCatalog;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Iso2709Reader reader;
    static TextDecoder decoder;
    reader.SetData(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    MarcRecord raw;
    QString reason;
    qint64 offset = 0;
    for (;;) {
        const Iso2709Reader::Status status = reader.Next(raw, reason, offset);
        if (status == Iso2709Reader::Status::End)
            break;
        if (status == Iso2709Reader::Status::Rejected || !CheckUnimarc(raw).isEmpty())
            continue;
        MarcRecord stored;
        TextCounts counts;
        if (!decoder.ToStored(raw, stored, counts).isEmpty())
            continue;
        const FieldArray fields = BuildFieldArray(stored);
        RecordKeys keys;
        ExtractKeys(fields, keys);
        MarcRecord back;
        if (!RecordFromFields(fields, back) || !(back == stored))
            std::abort();
    }
    return 0;
}
