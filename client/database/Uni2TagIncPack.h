#pragma once

#include <QByteArray>

#include "client/database/FieldEntry.h"
#include "platform/rtx/Collection.h"

// The packed field buffer: the stored form of a new-layout record and the form in which a record
// goes to a record-format server. One writer and one reader define it (docs/formats.md).
namespace Uni2TagInc {

// Options word, the same values for writer and reader.
inline constexpr qint32 FPF_NOFIELDFLAGS = 0x1;
inline constexpr qint32 FPF_TRANSFORM = 0x2;
inline constexpr qint32 FPF_SKIPMARKED = 0x4;
inline constexpr qint32 FPF_CODEINDEX = 0x8;
inline constexpr qint32 FPF_POSINDEX = 0x10;
inline constexpr qint32 FPF_LENGTHPREFIX = 0x20;
inline constexpr qint32 FPF_DEFFLAGS = 0x80;
inline constexpr qint32 FPF_STAMP = 0x100;
inline constexpr qint32 FPF_DEFLEVELS = 0x200;
inline constexpr qint32 FPF_COMPRESS = 0x400;
inline constexpr qint32 FPF_COMPRESSMODE0 = 0x800;
inline constexpr qint32 FPF_HEADER = static_cast<qint32>(0x80000000u);

// An item of the reader's flag and level definitions, keyed by the field code in decimal.
struct FieldDefinition {
    qint32 Flags = 0;
    qint32 Level = 0;
};
using FieldDefinitions = KxRtxOle::Collection<FieldDefinition>;

// Flag bit of a field that record presentation has already written.
inline constexpr qint32 kFieldMarked = 0x4;

// Packs entries 1..count of `fields` into `buffer`. With FPF_POSINDEX, FPF_HEADER is added to
// `options`; a non-empty `positionIndex` is embedded as given, an empty one is built. With
// FPF_CODEINDEX `codeIndex` receives the 2-byte codes. Returns the number of entries written,
// -1 on failure.
[[nodiscard]] qint32 BuildFieldPackEx(const FieldArray& fields, qint32 count, QByteArray& buffer,
                                      qint32& options, QByteArray& codeIndex,
                                      QByteArray& positionIndex);

// Unpacks `buffer` (whose layers are consumed) into `fields`, re-created with entries 0..N.
// `options` receives the options in force (a header's, when the buffer has one). A non-zero
// `signalTag` is sought among the codes and comes back as the index of the first entry that
// carries it, 0 when none. The definition collections, keyed by the decimal code, give `Flags`
// (FPF_DEFFLAGS with FPF_NOFIELDFLAGS) and `Level` (FPF_DEFLEVELS). Returns N, -1 on failure;
// a buffer shorter than its counts and lengths announce fails rather than inventing entries.
[[nodiscard]] qint32 BuildFieldUnpackEx(QByteArray& buffer, FieldArray& fields, qint32& options,
                                        qint32& signalTag, QByteArray& codeIndex,
                                        QByteArray& positionIndex,
                                        const FieldDefinitions* flagDefinitions, QByteArray& stamps,
                                        const FieldDefinitions* levelDefinitions);

}  // namespace Uni2TagInc
