// Feeds arbitrary bytes to the packed field buffer reader. Whatever it accepts must pack and
// read back to the same fields.
#include <cstdlib>

#include "FuzzInput.h"
#include "client/database/Uni2TagIncPack.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

using namespace Uni2TagInc;

namespace {

// Mask for the option bits taken from the input: a bit outside it is dropped before the reader
// sees it.
constexpr qint32 kReaderOptions = FPF_NOFIELDFLAGS | FPF_TRANSFORM | FPF_SKIPMARKED |
                                  FPF_CODEINDEX | FPF_POSINDEX | FPF_LENGTHPREFIX | FPF_DEFFLAGS |
                                  FPF_STAMP | FPF_DEFLEVELS | FPF_COMPRESS;

// Built once, on the first call, and shared by later runs. Keys are the decimal codes "-2" to
// "299"; code 40, for instance, gets the pair 8 (40 & 0x1f) and 5 (40 % 7).
const FieldDefinitions& definitions() {
    static const FieldDefinitions defs = [] {
        FieldDefinitions d;
        for (qint32 code = -2; code < 300; ++code)
            (void)d.Add(FieldDefinition{code & 0x1f, code % 7}, QString::number(code));
        return d;
    }();
    return defs;
}

// Unlike assert, this still aborts in a build with NDEBUG.
void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Four bytes of options and four of signal come first; exactly 8 bytes give an empty buffer.
    if (size < 8)
        return 0;
    const qint32 asked = FuzzInput::Int32At(data) & kReaderOptions;
    QByteArray buffer(reinterpret_cast<const char*>(data + 8), static_cast<qsizetype>(size - 8));
    FieldArray fields;
    // The call gets its own copy, so that the check on the code index below goes by what was
    // asked.
    qint32 options = asked;
    qint32 signal = FuzzInput::Int32At(data + 4);
    QByteArray codes, positions, stamps;
    const qint32 count = BuildFieldUnpackEx(buffer, fields, options, signal, codes, positions,
                                            &definitions(), stamps, &definitions());
    // Cleared before the early return, so a refused input leaves no error state to the next run in
    // this process.
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    if (count < 0)
        return 0;

    // Fields are numbered from 1 and slot 0 is extra: three fields make a size of 4, and a code
    // index of 6 bytes.
    check(fields.size() == static_cast<size_t>(count) + 1);
    check(signal >= 0 && signal <= count);
    if (asked & FPF_CODEINDEX)
        check(codes.size() == qsizetype{count} * 2);

    QByteArray packed, packedCodes, packedPositions;
    qint32 writeOptions = 0;
    check(BuildFieldPackEx(fields, count, packed, writeOptions, packedCodes, packedPositions) ==
          count);
    FieldArray again;
    qint32 readOptions = 0;
    qint32 noSignal = 0;
    // Options are 0 and no definitions are given, so the second read has only the packed bytes to
    // go by.
    check(BuildFieldUnpackEx(packed, again, readOptions, noSignal, codes, positions, nullptr,
                             stamps, nullptr) == count);
    for (qint32 i = 1; i <= count; ++i) {
        const FieldEntry& a = fields[static_cast<size_t>(i)];
        const FieldEntry& b = again[static_cast<size_t>(i)];
        check(a.Tag == b.Tag && a.Value == b.Value && a.Flags == b.Flags);
    }
    return 0;
}
