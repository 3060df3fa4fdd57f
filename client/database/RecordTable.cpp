/*
 * Fetches records by number from a pair of files and splits them into fields. The address file
 * gives the position of a record in the record file; ReadStored follows it and returns the
 * record's bytes, Decode turns these into a RecordImage, and Read chains the two. The layout
 * decides the route: old records are a plain run of code, length and value parsed here, new ones
 * go to the Uni2TagInc unpacker. Fields are numbered from 1, with entry 0 left blank. Failures are
 * recorded and reported by returning true, but VersionValue returns true on success.
 */
#include "client/database/RecordTable.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "client/database/CatalogGeneration.h"
#include "client/database/Uni2TagIncPack.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityCodec.h"

namespace {

using CatalogErrors::Fail;
using CatalogErrors::FailDamaged;
using CatalogErrors::PassOn;

const QString kTableRead = QStringLiteral("qlcRecord.Read");
const QString kTableOpenFiles = QStringLiteral("qlcRecord.OpenFiles");
const QString kEncodeOld = QStringLiteral("RecordTable.EncodeOld");

// Tag of the field whose text becomes the record's Version in decodeNew. Without such a field the
// version is kDefaultVersion, as it is for old-layout records.
constexpr qint32 kVersionTag = 29999;
constexpr qint16 kDefaultVersion = 256;
// This bit is tested in the caller's flags and kConvertValues in the layout's TableFlags; they
// share the value 1 but are not interchangeable.
constexpr qint32 kTableAsStored = 1;
constexpr qint32 kConvertValues = 1;

// The offset counts from the start of the record's own bytes, not from the start of the file.
bool failStored(qint64 offset, const QString& what) {
    return Fail(kTableRead, CatalogErrors::ErrDamaged,
                QCoreApplication::translate("RecordTable", "Record danneggiato: %1 al byte %2.")
                    .arg(what, QString::number(offset)));
}

// Parses a 16-bit field count, then a 16-bit code, a 16-bit length and the value for each field,
// all little-endian. Example: 01 00, 05 00, 02 00, 41 42 is one field with code 5 and value "AB".
// Bytes after the last field are ignored.
bool decodeOld(const QByteArray& stored, const RecordLayout& layout, qint32 flags, qint32 cookTag,
               RecordImage& record) {
    record.Version = kDefaultVersion;
    const char* data = stored.constData();
    const qint64 size = stored.size();
    if (size < 2)
        return failStored(
            0, QCoreApplication::translate("RecordTable", "il numero di campi è tronco"));
    const qint16 count = qFromLittleEndian<qint16>(data);
    if (count < 0)
        return failStored(
            0, QCoreApplication::translate("RecordTable", "un numero di campi negativo %1")
                   .arg(count));
    // Each field takes at least its code and length: a count the bytes cannot hold is damage,
    // found before the entries are sized by it.
    if (qint64{count} * 4 > size - 2)
        return failStored(
            0, QCoreApplication::translate("RecordTable", "%1 campi non possono stare in %2 byte")
                   .arg(count)
                   .arg(size - 2));
    // From here on the caller's record is being overwritten, so after a later failure it holds a
    // mix of new and old fields and must not be used.
    record.FieldsCount = count;
    // Re-created in content, reusing the entries (and their values' room) of the last record.
    record.Fields.resize(static_cast<size_t>(count) + 1);
    record.Fields[0] = FieldEntry{};
    // 0 means that no field carries cookTag; passing a cookTag of 0 skips the search.
    record.CookField = 0;
    // Values are converted only if the layout asks for it and the caller has not requested them as
    // stored.
    const bool convert = !(flags & kTableAsStored) && (layout.TableFlags & kConvertValues);
    qint64 at = 2;
    for (qint32 i = 1; i <= count; ++i) {
        // The check on the count above is not enough, since values take room too. With 2 fields in
        // 10 bytes, a first value of 4 bytes uses up the rest and nothing is left for the second
        // field.
        if (size - at < 4)
            return failStored(
                at, QCoreApplication::translate("RecordTable", "il campo %1 è tronco").arg(i));
        const qint16 code = qFromLittleEndian<qint16>(data + at);
        const qint16 length = qFromLittleEndian<qint16>(data + at + 2);
        at += 4;
        if (length < 0)
            return failStored(at - 2, QCoreApplication::translate(
                                          "RecordTable", "il campo %1 ha una lunghezza negativa")
                                          .arg(i));
        if (size - at < length)
            return failStored(
                at - 2,
                QCoreApplication::translate("RecordTable", "il campo %1 va oltre la fine").arg(i));
        FieldEntry& entry = record.Fields[static_cast<size_t>(i)];
        // The old value is moved into the new entry and back, which keeps its allocated buffer for
        // the resize below while the other members are reset.
        entry = FieldEntry{code, std::move(entry.Value), 0, i, 0, 0};
        entry.Value.resize(length);
        if (length > 0)
            std::memcpy(entry.Value.data(), data + at, static_cast<size_t>(length));
        if (convert)
            entry.Value = KxRtxOle::Utility::ConvertStoredText(entry.Value);
        // Advances by the stored length, not by the size of entry.Value, which conversion may have
        // changed.
        at += length;
        // Old-layout records have always named the last field with the display code.
        if (cookTag != 0 && code == cookTag)
            record.CookField = i;
    }
    return false;
}

bool decodeNew(const QByteArray& stored, const RecordLayout& layout, qint32 cookTag,
               RecordImage& record) {
    using namespace Uni2TagInc;
    // The unpacker gets its own array, so the caller's bytes stay as they were read. QByteArray
    // shares its data until one side writes.
    QByteArray buffer = stored;
    qint32 options = FPF_NOFIELDFLAGS | FPF_CODEINDEX;
    if (layout.Transformed)
        options |= FPF_TRANSFORM;
    if (layout.Compressed)
        options |= FPF_COMPRESS;
    // Goes in as the tag to look for; what it holds after the call is taken as CookField.
    qint32 signal = cookTag;
    QByteArray positions;
    QByteArray stamps;
    const qint32 count =
        BuildFieldUnpackEx(buffer, record.Fields, options, signal, record.FieldCodeIndex, positions,
                           nullptr, stamps, nullptr);
    // Stored before the check, so after a failure FieldsCount is negative. Look at the return
    // value before using the record.
    record.FieldsCount = count;
    if (count < 0)
        return PassOn(kTableRead);
    record.CookField = signal;
    record.Version = kDefaultVersion;
    // The first field with the version tag decides, and later ones are not looked at.
    for (qint32 i = 1; i <= count; ++i) {
        const FieldEntry& entry = record.Fields[static_cast<size_t>(i)];
        if (entry.Tag != kVersionTag)
            continue;
        // VersionValue returns false on failure, the reverse of the other methods here.
        if (!RecordTable::VersionValue(entry.Value, record.Version)) {
            return Fail(
                kTableRead, CatalogErrors::ErrOverflow,
                QCoreApplication::translate(
                    "RecordTable",
                    "Overflow: la versione del record \"%1\" è fuori dall'intervallo di 16 bit.")
                    .arg(QString::fromLatin1(entry.Value.left(40))));
        }
        break;
    }
    return false;
}

}  // namespace

QString RecordTable::AddressFile(const QString& tableName) {
    return tableName + QStringLiteral(".DBI");
}

QString RecordTable::RecordFile(const QString& tableName) {
    return tableName + QStringLiteral(".DBR");
}

// Leaves both files open or neither: a failure on the second also closes the first.
bool RecordTable::Open(const QString& tableName) {
    Close();
    for (auto [file, path] :
         {std::pair{&dbi_, AddressFile(tableName)}, std::pair{&dbr_, RecordFile(tableName)}}) {
        if (const qint32 error = file->Open(path); error != 0) {
            Close();
            return Fail(kTableOpenFiles, error,
                        CatalogFile::ErrorText(error) + QStringLiteral(": ") + path);
        }
    }
    return false;
}

void RecordTable::Close() {
    dbi_.Close();
    dbr_.Close();
}

// Fetches the bytes of one record without interpreting the values. For the new layout `stored` is
// the body without its length prefix; for the old one it begins with the field count, as decodeOld
// expects.
bool RecordTable::ReadStored(qint32 recNo, const RecordLayout& layout, QByteArray& stored) {
    if (!IsOpen())
        return Fail(
            kTableRead, 52,
            QCoreApplication::translate(
                "RecordTable", "Nome o numero di file non valido: la tabella non è aperta."));
    qint32 position = 0;
    // Record n has its address at byte n * 4: record 1 at byte 4, record 7 at byte 28. The first 4
    // bytes belong to no record, so 0 is refused. A number past the end of the file is reported as
    // a wrong number, not as damage.
    if (recNo < 1 || !dbi_.ReadInt32(qint64{recNo} * 4, position)) {
        return Fail(kTableRead, CatalogErrors::ErrSubscript,
                    QCoreApplication::translate(
                        "RecordTable", "Il record %1 non è nel file degli indirizzi \"%2\".")
                        .arg(recNo)
                        .arg(dbi_.Path()));
    }
    // Positions count from 1, so 0 points to no record and is refused as well.
    if (position < 1 || position > dbr_.Size()) {
        return FailDamaged(
            kTableRead, dbi_.Path(), qint64{recNo} * 4,
            QCoreApplication::translate(
                "RecordTable", "il record %1 ha la posizione %2, fuori dal file dei record")
                .arg(recNo)
                .arg(position));
    }
    const qint64 start = qint64{position} - 1;
    if (layout.IsNewLayout()) {
        qint32 length = 0;
        // The order matters: the length has to be read and found non-negative before it is used to
        // read the body.
        if (!dbr_.ReadInt32(start, length) || length < 0 || !dbr_.Read(start + 4, length, stored)) {
            return FailDamaged(kTableRead, dbr_.Path(), start,
                               QCoreApplication::translate(
                                   "RecordTable", "il record %1 di %2 byte va oltre la fine")
                                   .arg(recNo)
                                   .arg(length));
        }
        return false;
    }

    // The old layout has no total length: walk its fields to find where it ends.
    qint16 count = 0;
    if (!dbr_.ReadInt16(start, count) || count < 0) {
        return FailDamaged(
            kTableRead, dbr_.Path(), start,
            QCoreApplication::translate("RecordTable", "il record %1 ha il numero di campi %2")
                .arg(recNo)
                .arg(count));
    }
    // Example: a record at offset 200 with two fields of 3 and 0 bytes moves `at` from 202 to 209
    // and then 213, so 13 bytes are read.
    qint64 at = start + 2;
    for (qint32 i = 1; i <= count; ++i) {
        qint16 length = 0;
        // Skips the 2-byte field code to reach the length. Checking that the value lies in the
        // file keeps the next step of the walk inside it.
        if (!dbr_.ReadInt16(at + 2, length) || length < 0 || !dbr_.Contains(at + 4, length)) {
            return FailDamaged(
                kTableRead, dbr_.Path(), at,
                QCoreApplication::translate(
                    "RecordTable", "il campo %1 del record %2 è tronco o ha una lunghezza negativa")
                    .arg(i)
                    .arg(recNo));
        }
        at += 4 + length;
    }
    if (!dbr_.Read(start, at - start, stored))
        return FailDamaged(kTableRead, dbr_.Path(), start,
                           QCoreApplication::translate("RecordTable", "il record è tronco"));
    return false;
}

// The flags reach only the old layout; decodeNew takes its options from the layout alone.
bool RecordTable::Decode(const QByteArray& stored, const RecordLayout& layout, qint32 flags,
                         qint32 cookTag, RecordImage& record) {
    return layout.IsNewLayout() ? decodeNew(stored, layout, cookTag, record)
                                : decodeOld(stored, layout, flags, cookTag, record);
}

// Writes the form decodeOld reads, from fields 1 to count; entry 0 is not written. On failure
// `record` is left empty, never half written.
bool RecordTable::EncodeOld(const FieldArray& fields, qint32 count, QByteArray& record) {
    record.clear();
    // The array needs count + 1 entries because numbering starts at 1. A count of 0 is allowed
    // even with an empty array and gives just the two bytes of the count.
    if (count < 0 || count > std::numeric_limits<qint16>::max() ||
        (count > 0 && static_cast<size_t>(count) >= fields.size()))
        return Fail(
            kEncodeOld, CatalogErrors::ErrSubscript,
            QCoreApplication::translate("RecordTable", "Indice non compreso nell'intervallo."));
    // The cast drops the upper bits, so each value must be checked against the 16-bit range before
    // it gets here.
    auto put16 = [&record](qint32 value) {
        char bytes[2];
        qToLittleEndian<qint16>(static_cast<qint16>(value), bytes);
        record.append(bytes, 2);
    };
    put16(count);
    for (qint32 i = 1; i <= count; ++i) {
        const FieldEntry& entry = fields[static_cast<size_t>(i)];
        // The length is read back as a signed 16-bit number, so a value may have at most 32767
        // bytes.
        if (entry.Tag < std::numeric_limits<qint16>::min() ||
            entry.Tag > std::numeric_limits<qint16>::max() ||
            entry.Value.size() > std::numeric_limits<qint16>::max()) {
            record.clear();
            return Fail(kEncodeOld, CatalogErrors::ErrOverflow,
                        QCoreApplication::translate(
                            "RecordTable", "Overflow: il campo %1 non sta nel vecchio formato.")
                            .arg(i));
        }
        put16(entry.Tag);
        put16(static_cast<qint32>(entry.Value.size()));
        record.append(entry.Value);
    }
    return false;
}

bool RecordTable::Read(qint32 recNo, const RecordLayout& layout, qint32 flags, qint32 cookTag,
                       RecordImage& record, QByteArray* retBuff) {
    QByteArray stored;
    if (ReadStored(recNo, layout, stored))
        return true;
    // Filled before decoding, so the caller has the bytes even if Decode fails. For the old layout
    // retBuff is left untouched.
    if (retBuff != nullptr && layout.IsNewLayout())
        *retBuff = stored;
    return Decode(stored, layout, flags, cookTag, record);
}

// Works from the file size alone and needs no open table. `count` is set only on success.
bool RecordTable::RecordCount(const QString& dbiPath, const QString& source, qint32& count) {
    QString own;
    // The size is taken from the resolved path, while the messages name the path the caller gave.
    if (CatalogGeneration::Resolve(dbiPath, own) != 0)
        return Fail(source, kErrCatalogRenewed,
                    CatalogFile::ErrorText(kErrCatalogRenewed) + QStringLiteral(": ") + dbiPath);
    struct stat info {};
    // Requiring a regular file makes a directory of that name count as not found.
    if (::stat(QFile::encodeName(own).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return Fail(
            source, 53,
            QCoreApplication::translate("RecordTable", "File non trovato: %1").arg(dbiPath));
    // One 4-byte entry is taken off because the first belongs to no record: 4004 bytes give 1000
    // records. An empty file would give -1 and is raised to 0; 1 to 3 leftover bytes are ignored.
    count = static_cast<qint32>(
        std::clamp<qint64>(info.st_size / 4 - 1, 0, std::numeric_limits<qint32>::max()));
    return false;
}

// Examples: "2 56" gives 256, "12abc" gives 12 and "1D2" gives 100. Text without a digit,
// including empty text, gives 0 and still succeeds. `version` is unchanged when the result is
// false.
bool RecordTable::VersionValue(const QByteArray& text, qint16& version) {
    // The run time's reading of a number: blanks, tabs and line feeds are skipped anywhere, and
    // the number ends at the first character that cannot continue it.
    QByteArray number;
    bool digits = false;
    bool point = false;
    bool exponent = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n')
            continue;
        const bool sign = c == '+' || c == '-';
        // A sign is accepted only at the start of the number or right after the exponent letter;
        // anywhere else it ends the number.
        if (sign && (number.isEmpty() || number.endsWith('E'))) {
            number.append(c);
        } else if (c >= '0' && c <= '9') {
            number.append(c);
            digits = true;
        } else if (c == '.' && !point && !exponent) {
            number.append(c);
            point = true;
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && digits && !exponent) {
            number.append('E');
            exponent = true;
        } else {
            break;
        }
    }
    while (!number.isEmpty() && !(number.back() >= '0' && number.back() <= '9'))
        number.chop(1);
    double value = 0;
    if (digits && !number.isEmpty()) {
        bool ok = false;
        value = number.toDouble(&ok);
        // A number too large for a double, such as 1E999, is a failure and not 0.
        if (!ok || !std::isfinite(value))
            return false;
    }
    // Halves go to the even neighbour, as the run time's integer conversion does.
    const double rounded = std::nearbyint(value);
    // Tested after rounding and before the cast, which is undefined for a double outside the
    // range: 32767.4 rounds to 32767 and passes, 32767.5 rounds to 32768 and fails.
    if (rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max())
        return false;
    version = static_cast<qint16>(rounded);
    return true;
}
