/*
 * Packs a field array into one byte buffer and parses such a buffer back. The packer writes the
 * entry count and the entries, then wraps them in optional layers: header, transform, compression
 * and length prefix; the unpacker takes these off in reverse order. The header tells how the body
 * is laid out, but the three outer layers are recognised only by the options passed in, so both
 * sides must be given the same ones. Positions count from 1, and both functions return a number of
 * entries or -1 with the error recorded.
 */
#include "client/database/Uni2TagIncPack.h"

#include <QCoreApplication>
#include <QtEndian>
#include <cstring>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilitySystem.h"

namespace Uni2TagInc {
namespace {

using CatalogErrors::Fail;
namespace U = KxRtxOle::Utility;

const QString kPackSource = QStringLiteral("Uni2TagInc.BuildFieldPackEx");
const QString kUnpackSource = QStringLiteral("Uni2TagInc.BuildFieldUnpackEx");
QString compressText() {
    return QCoreApplication::translate("Uni2TagInc", "Errore nella libreria di compressione.");
}

// The header keeps only the bits a reader needs to parse what follows it.
constexpr qint32 kHeaderBits = FPF_NOFIELDFLAGS | FPF_TRANSFORM | FPF_POSINDEX;

// Returns -1 in every case, so that the parser can record the damage and leave in one statement.
qint32 failDamaged(const QString& what, qsizetype position) {
    Fail(kUnpackSource, CatalogErrors::ErrDamaged,
         QCoreApplication::translate("Uni2TagInc",
                                     "Memoria dei campi danneggiata: %1 alla posizione %2.")
             .arg(what, QString::number(position)));
    return -1;
}

// Reads from one text with 1-based positions, never past its end.
class Cursor final {
public:
    // Keeps the raw pointer without owning it: the buffer must outlive the object and must not be
    // changed meanwhile. The unpacker therefore creates these objects only after the outer layers
    // are off.
    Cursor(const char* data, qsizetype size) : data_(data), size_(size) {}

    // For 10 bytes, position 1 leaves 10 and position 11, just past the end, leaves 0. Positions
    // further out or below 1 also give 0, so the readers refuse them.
    qsizetype Left(qsizetype p) const { return p >= 1 && p - 1 <= size_ ? size_ - (p - 1) : 0; }
    bool Int16(qsizetype p, qint16& v) const {
        if (Left(p) < 2)
            return false;
        v = qFromLittleEndian<qint16>(data_ + p - 1);
        return true;
    }
    bool Int32(qsizetype p, qint32& v) const {
        if (Left(p) < 4)
            return false;
        v = qFromLittleEndian<qint32>(data_ + p - 1);
        return true;
    }
    // Makes no check of its own; callers compare the length with Left first.
    const char* At(qsizetype p) const { return data_ + p - 1; }

private:
    const char* data_;
    qsizetype size_;
};

}  // namespace

qint32 BuildFieldPackEx(const FieldArray& fields, qint32 count, QByteArray& buffer, qint32& options,
                        QByteArray& codeIndex, QByteArray& positionIndex) {
    buffer.clear();
    // Entry 0 holds no field, so `count` fields need an array of at least count + 1 entries: 3
    // fields need 4. A count of 0 is accepted even with an empty array.
    if (count < 0 || (count > 0 && static_cast<size_t>(count) >= fields.size())) {
        Fail(kPackSource, CatalogErrors::ErrSubscript,
             QCoreApplication::translate(
                 "Uni2TagInc",
                 "Indice non compreso nell'intervallo: %1 campi chiesti a un elenco di %2.")
                 .arg(count)
                 .arg(fields.empty() ? 0 : fields.size() - 1));
        return -1;
    }

    qsizetype at = 1;
    // Writes the requested count for now; it is corrected after the loop if marked entries were
    // left out.
    if (U::BufferAppend(buffer, at, count))
        return -1;

    // An index that the caller passes in is stored as it is; only an empty one is built here.
    const bool buildPositions = (options & FPF_POSINDEX) && positionIndex.isEmpty();
    // The position index is stored behind the header, so asking for it forces the header. The
    // change goes back to the caller through `options`.
    if (options & FPF_POSINDEX)
        options |= FPF_HEADER;
    const bool buildCodes = options & FPF_CODEINDEX;
    if (buildCodes)
        codeIndex.clear();
    qsizetype codeAt = 1;
    qsizetype positionAt = 1;
    const bool skipMarked = options & FPF_SKIPMARKED;
    const bool withFlags = !(options & FPF_NOFIELDFLAGS);

    qint32 written = 0;
    for (qint32 i = 1; i <= count; ++i) {
        const FieldEntry& entry = fields[static_cast<size_t>(i)];
        // A skipped entry gets no place in the indexes either, so their n-th item belongs to the
        // n-th entry written, not to the n-th of the array.
        if (skipMarked && (entry.Flags & kFieldMarked))
            continue;
        // Tags are stored in two bytes. The buffer is emptied so that the caller does not get half
        // a text.
        if (entry.Tag < std::numeric_limits<qint16>::min() ||
            entry.Tag > std::numeric_limits<qint16>::max()) {
            buffer.clear();
            Fail(kPackSource, CatalogErrors::ErrOverflow,
                 QCoreApplication::translate(
                     "Uni2TagInc",
                     "Overflow: il campo %1 ha il codice %2, fuori dall'intervallo di 16 bit.")
                     .arg(i)
                     .arg(entry.Tag));
            return -1;
        }
        ++written;
        const auto tag = static_cast<qint16>(entry.Tag);
        if (buildCodes && U::BufferAppend(codeIndex, codeAt, tag))
            return -1;
        // Taken before the tag is appended, so it points at the first byte of the entry. The first
        // entry is at 5, after the four bytes of the count. With flags and a two-byte value it
        // takes 2 + 4 + 4 + 2 = 12 bytes, so the next one is at 17.
        if (buildPositions && U::BufferAppend(positionIndex, positionAt, static_cast<qint32>(at)))
            return -1;
        if (U::BufferAppend(buffer, at, tag))
            return -1;
        if (withFlags && U::BufferAppend(buffer, at, entry.Flags))
            return -1;
        if (U::BufferAppend(buffer, at, entry.Value))
            return -1;
    }

    U::BufferFinish(buffer, at);
    // Overwrites the first four bytes, so it must come before a header is put in front of them.
    if (written < count)
        qToLittleEndian<qint32>(written, buffer.data());
    if (buildCodes)
        U::BufferFinish(codeIndex, codeAt);
    if (buildPositions)
        U::BufferFinish(positionIndex, positionAt);

    // The unpacker knows a header by its negative first word; a count is never negative.
    const qint32 header = FPF_HEADER | (options & kHeaderBits);
    if (options & FPF_POSINDEX) {
        // The stored positions count from the start of the body, so the header and index put in
        // front do not shift them.
        buffer = U::LongToBytes(header) +
                 U::LongToBytes(static_cast<qint32>(positionIndex.size())) + positionIndex + buffer;
    } else if (options & FPF_HEADER) {
        buffer = U::LongToBytes(header) + buffer;
    }

    // Runs after the header is added and before compression, so the header is transformed too and
    // the unpacker must decompress first.
    if (options & FPF_TRANSFORM)
        U::BufferTransform(buffer, true);

    if (options & FPF_COMPRESS) {
        QByteArray compressed;
        bool failed = false;
        qint32 reason = 0;
        {
            // A declined compression is an answer, not an error: it must not stay pending.
            U::ExitBlock bracket;
            failed = U::Compress(buffer, compressed, (options & FPF_COMPRESSMODE0) ? 0 : 1, -1);
            // Read while the bracket is still open, because the error does not outlive it.
            if (failed)
                reason = U::LastErrorNumber();
        }
        if (!failed) {
            // Layout: mark 1, four bytes with the length before compression, then the compressed
            // data. The length is taken from `buffer` before the assignment replaces it.
            buffer = QByteArray(1, '\1') + U::LongToBytes(static_cast<qint32>(buffer.size())) +
                     compressed;
        } else if (reason == 20005) {
            // Declined compression: mark 0 and the text as it was. The mark is needed because the
            // unpacker takes one off whenever compression is asked for.
            buffer.prepend('\0');
        } else {
            buffer.clear();
            Fail(kPackSource, 20000, compressText());
            return -1;
        }
    }

    // Added last, so it counts everything behind it, compression mark included, but not its own
    // four bytes.
    if (options & FPF_LENGTHPREFIX)
        buffer.prepend(U::LongToBytes(static_cast<qint32>(buffer.size())));
    return written;
}

qint32 BuildFieldUnpackEx(QByteArray& buffer, FieldArray& fields, qint32& options,
                          qint32& signalTag, QByteArray& codeIndex, QByteArray& positionIndex,
                          const FieldDefinitions* flagDefinitions, QByteArray& stamps,
                          const FieldDefinitions* levelDefinitions) {
    // `options` is overwritten further down with the flags in force, so the caller's request is
    // kept apart.
    const qint32 asked = options;
    qsizetype p = 1;
    if (asked & FPF_LENGTHPREFIX) {
        if (buffer.size() < 4)
            return failDamaged(
                QCoreApplication::translate("Uni2TagInc", "il prefisso di lunghezza è tronco"), 1);
        p = 5;
    }

    if (asked & FPF_COMPRESS) {
        // Drops the length prefix, if there is one, so that the mark is the first byte. The
        // caller's buffer itself is changed and ends up holding the unpacked text.
        buffer.remove(0, p - 1);
        p = 1;
        if (buffer.isEmpty())
            return failDamaged(
                QCoreApplication::translate("Uni2TagInc", "manca il segno di compressione"), 1);
        if (buffer.at(0) == '\1') {
            if (buffer.size() < 5)
                return failDamaged(QCoreApplication::translate(
                                       "Uni2TagInc", "la lunghezza non compressa è tronca"),
                                   2);
            // The length follows the mark, and the compressed data start at offset 5.
            const qint32 length = qFromLittleEndian<qint32>(buffer.constData() + 1);
            QByteArray plain;
            bool failed = false;
            {
                U::ExitBlock bracket;
                failed = U::Decompress(buffer.mid(5), plain, length, -1);
            }
            if (failed) {
                Fail(kUnpackSource, 20000, compressText());
                return -1;
            }
            buffer = std::move(plain);
        } else {
            // Mark 0, as the packer writes it for declined compression: the rest is already plain.
            buffer.remove(0, 1);
        }
    }

    // Makes the same call with the same argument as the packer, so the round trip relies on the
    // transform undoing itself.
    if (asked & FPF_TRANSFORM) {
        // The writer transformed the text before it put the length in front: a prefix that is
        // still there stays out of the transform.
        if (p > 1) {
            QByteArray text = buffer.mid(p - 1);
            U::BufferTransform(text, true);
            buffer = buffer.left(p - 1) + text;
        } else {
            U::BufferTransform(buffer, true);
        }
    }

    // `text` is what positions count in: the whole buffer, or the body alone after a header.
    const Cursor whole(buffer.constData(), buffer.size());
    qint32 word = 0;
    if (!whole.Int32(p, word))
        return failDamaged(QCoreApplication::translate("Uni2TagInc", "il numero di voci è tronco"),
                           p);
    p += 4;

    // Without a header the caller's options describe the body. With one, its word replaces them
    // for the parsing. The packer stores only the layout bits there, so requests such as stamps or
    // default levels are not in force for a text with its header.
    qint32 inForce = asked;
    bool buildPositions = asked & FPF_POSINDEX;
    qsizetype bodyStart = 0;  // byte offset of the parsed text within the buffer
    qint32 count = word;
    if (word < 0) {
        inForce = word;
        if (word & FPF_POSINDEX) {
            qint32 length = 0;
            if (!whole.Int32(p, length))
                return failDamaged(
                    QCoreApplication::translate(
                        "Uni2TagInc", "la lunghezza dell'indice delle posizioni è tronca"),
                    p);
            p += 4;
            // Checked before the copy below, which would otherwise read past the end of the
            // buffer.
            if (length < 0 || length > whole.Left(p))
                return failDamaged(
                    QCoreApplication::translate(
                        "Uni2TagInc", "un indice delle posizioni di %1 byte va oltre la fine")
                        .arg(length),
                    p - 4);
            positionIndex = QByteArray(whole.At(p), length);
            p += length;
            // The stored index is handed out as it is, so none is built from the entries.
            buildPositions = false;
        }
        // With a header of 4 bytes, an index length of 4 and an index of 8, `p` is 17 and the body
        // starts at offset 16. `p` then restarts at 1, because positions count within the body.
        bodyStart = p - 1;
        p = 1;
        const Cursor body(buffer.constData() + bodyStart, buffer.size() - bodyStart);
        if (!body.Int32(p, count))
            return failDamaged(
                QCoreApplication::translate("Uni2TagInc", "il numero di voci è tronco"),
                bodyStart + 1);
        p = 5;
    }
    const Cursor text(buffer.constData() + bodyStart, buffer.size() - bodyStart);

    const bool withFlags = !(inForce & FPF_NOFIELDFLAGS);
    // Tag, optional flags and value length: 10 bytes with flags, 6 without.
    const qsizetype smallestEntry = 2 + (withFlags ? 4 : 0) + 4;
    if (count < 0)
        return failDamaged(
            QCoreApplication::translate("Uni2TagInc", "un numero di voci negativo %1").arg(count),
            p - 4);
    // Done before anything is sized by `count`, so a damaged number cannot ask for a huge array.
    // With flags, 25 remaining bytes hold at most 2 entries.
    if (count > text.Left(p) / smallestEntry)
        return failDamaged(
            QCoreApplication::translate("Uni2TagInc", "%1 voci non possono stare in %2 byte")
                .arg(count)
                .arg(text.Left(p)),
            p - 4);

    // Flags from the definitions are used only when the entries carry none of their own.
    const bool useDefFlags = !withFlags && (inForce & FPF_DEFFLAGS);
    const bool useDefLevels = inForce & FPF_DEFLEVELS;
    // The loop uses both pointers without another test, so a missing one must end the call here.
    if ((useDefFlags && flagDefinitions == nullptr) ||
        (useDefLevels && levelDefinitions == nullptr)) {
        Fail(kUnpackSource, 91,
             QCoreApplication::translate("Uni2TagInc",
                                         "Variabile oggetto o variabile del blocco With non "
                                         "impostata: mancano le definizioni %1.")
                 .arg(useDefFlags && flagDefinitions == nullptr ? QStringLiteral("flag")
                                                                : QStringLiteral("level")));
        return -1;
    }

    // Re-created in content; the entries themselves are reused, so that a record set reading
    // record after record does not allocate every value anew.
    fields.resize(static_cast<size_t>(count) + 1);
    fields[0] = FieldEntry{};
    const bool buildCodes = asked & FPF_CODEINDEX;
    if (buildCodes)
        codeIndex.clear();
    // Neither stored nor wanted: an index left from an earlier call must not pass for this
    // record's.
    if (!buildPositions && !(inForce & FPF_POSINDEX))
        positionIndex.clear();
    // Filled apart and moved to the caller after the loop, so a text that breaks off midway does
    // not deliver a half-filled index.
    QByteArray codes;
    QByteArray positions;
    if (buildCodes)
        codes.resize(qsizetype{count} * 2);
    if (buildPositions)
        positions.resize(qsizetype{count} * 4);
    options = inForce;
    stamps.clear();
    const bool withStamps = inForce & FPF_STAMP;
    if (withStamps)
        stamps.resize(qsizetype{count} * 4);
    const bool skipMarked = inForce & FPF_SKIPMARKED;

    qint32 match = 0;
    qint32 running = 0;
    for (qint32 i = 1; i <= count; ++i) {
        FieldEntry& entry = fields[static_cast<size_t>(i)];
        // Entries are reused, and these three fields are set below only under some options;
        // without the reset they would keep the values of an earlier record.
        entry.Flags = 0;
        entry.Stamp = 0;
        entry.Level = 0;
        // `p` still stands at the first byte of the entry, which gives the same positions as the
        // packer's: 5 for the first.
        if (buildPositions)
            qToLittleEndian<qint32>(static_cast<qint32>(p), positions.data() + (i - 1) * 4);
        qint16 code = 0;
        if (!text.Int16(p, code))
            return failDamaged(
                QCoreApplication::translate("Uni2TagInc", "il codice della voce %1 è tronco")
                    .arg(i),
                bodyStart + p);
        p += 2;
        if (buildCodes)
            qToLittleEndian<qint16>(code, codes.data() + (i - 1) * 2);
        // Only the first entry with the sought code counts: a later entry must not move the
        // match, whatever its code.
        if (match == 0 && signalTag != 0 && code == signalTag)
            match = i;
        entry.Tag = code;
        if (withFlags) {
            if (!text.Int32(p, entry.Flags))
                return failDamaged(QCoreApplication::translate(
                                       "Uni2TagInc", "gli indicatori della voce %1 sono tronchi")
                                       .arg(i),
                                   bodyStart + p);
            p += 4;
        } else if (useDefFlags) {
            const QString key = QString::number(code);
            // A code without a definition keeps flags 0. This is milder than the levels below,
            // where a missing definition fails the whole call.
            if (flagDefinitions->Exists(key))
                entry.Flags = flagDefinitions->Item(key)->Flags;
        }
        if (skipMarked)
            entry.Ordinal = (entry.Flags & kFieldMarked) ? 0 : ++running;
        else
            entry.Ordinal = i;
        qint32 length = 0;
        if (!text.Int32(p, length))
            return failDamaged(QCoreApplication::translate(
                                   "Uni2TagInc", "la lunghezza del valore della voce %1 è tronca")
                                   .arg(i),
                               bodyStart + p);
        p += 4;
        // Emptied first, so that a length of 0 or below leaves an empty value and not the one of
        // an earlier record.
        entry.Value.resize(0);
        if (length > 0) {
            // Must precede the resize and the copy, which both trust the length.
            if (length > text.Left(p))
                return failDamaged(
                    QCoreApplication::translate(
                        "Uni2TagInc", "il valore della voce %1 (%2 byte) va oltre la fine")
                        .arg(i)
                        .arg(length),
                    bodyStart + p - 4);
            entry.Value.resize(length);
            std::memcpy(entry.Value.data(), text.At(p), static_cast<size_t>(length));
            p += length;
        }
        if (withStamps) {
            entry.Stamp = U::TickCount();
            // The same stamp goes into the entry and into `stamps`, where entry i has the four
            // bytes from offset (i - 1) * 4.
            qToLittleEndian<qint32>(entry.Stamp, stamps.data() + (i - 1) * 4);
        }
        if (useDefLevels) {
            const FieldDefinition* definition = levelDefinitions->Item(QString::number(code));
            if (definition == nullptr) {
                Fail(kUnpackSource, 5,
                     QCoreApplication::translate(
                         "Uni2TagInc",
                         "Chiamata di routine o argomento non validi: le definizioni dei livelli "
                         "non hanno una voce per il codice %1.")
                         .arg(code));
                return -1;
            }
            entry.Level = definition->Level;
        }
    }

    // Reached only when every entry was parsed.
    if (buildCodes)
        codeIndex = std::move(codes);
    if (buildPositions)
        positionIndex = std::move(positions);
    // The argument changes its meaning: it comes in as the code to look for and goes out as the
    // position of its first entry, 0 for none. A caller that unpacks again must set it anew.
    signalTag = match;
    return count;
}

}  // namespace Uni2TagInc
