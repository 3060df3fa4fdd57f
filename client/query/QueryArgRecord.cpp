/*
 * Packs query rows into one byte packet and reads them back, checking each value against the type
 * and range of its field. Here true stands for failure, so the || chains handle the fields in
 * order and stop at the first that fails. Writer and reader share no field table: appendRow and
 * readRow must name the same fields in the same order. Unpacking fills an array of its own and
 * hands it over only when every row has been read.
 */
#include "client/query/QueryArgRecord.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QVariant>
#include <cmath>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityPackets.h"

namespace {

const QString kQueryArgPack = QStringLiteral("qlcModule.QueryArgPack");
const QString kQueryArgUnpack = QStringLiteral("qlcModule.QueryArgUnpack");

constexpr qint32 kErrDamaged = 20000;

// Raised conversion errors carry the run time's numbers, so that callers see what the original
// component reported for the same reply.
bool raise(qint32 number, const QString& text) {
    Err::Raise(number, kQueryArgUnpack, text);
    return true;
}

// A packed value as a whole number between `low` and `high`: whole numbers as they are, reals
// rounded half to even, texts that read as a number likewise.
bool toWhole(const QVariant& value, qint64 low, qint64 high, qint64& out) {
    // Used by reals and texts only; whole numbers and truth values return from inside the switch.
    double number = 0;
    switch (value.metaType().id()) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::LongLong:
            // Compared as 64-bit integers, without a detour through a double, which could not hold
            // every large value exactly.
            out = value.toLongLong();
            if (out < low || out > high)
                return raise(
                    kErrOverflow,
                    QCoreApplication::translate("QueryArgRecord", "Overflow: %1.").arg(out));
            return false;
        case QMetaType::Bool:
            // Truth values convert as the run time does: True is -1.
            out = value.toBool() ? -1 : 0;
            return false;
        case QMetaType::Double:
        case QMetaType::Float:
            number = value.toDouble();
            break;
        case QMetaType::QString: {
            bool ok = false;
            // Reads in the C locale whatever the user's settings: "3.5" is a number, "3,5" a type
            // mismatch.
            number = value.toString().trimmed().toDouble(&ok);
            if (!ok)
                return raise(
                    kErrTypeMismatch,
                    QCoreApplication::translate(
                        "QueryArgRecord", "Tipo non corrispondente: un testo dove va un numero."));
            break;
        }
        default:
            return raise(kErrTypeMismatch,
                         QCoreApplication::translate(
                             "QueryArgRecord",
                             "Tipo non corrispondente: un valore di tipo %1 dove va un numero.")
                             .arg(QString::fromLatin1(value.metaType().name())));
    }
    // A text such as "nan" does convert to a double. It must stop here, because NaN compares false
    // with both limits and would reach the integer cast.
    if (!std::isfinite(number))
        return raise(kErrOverflow, QCoreApplication::translate("QueryArgRecord", "Overflow."));
    // Rounding comes before the range test. For a 16-bit field 32767.4 becomes 32767 and passes,
    // while 32767.5 becomes 32768 and overflows. With the default rounding mode 2.5 gives 2 and
    // 3.5 gives 4.
    const double rounded = std::nearbyint(number);
    if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high))
        return raise(kErrOverflow,
                     QCoreApplication::translate("QueryArgRecord", "Overflow: %1.").arg(number));
    out = static_cast<qint64>(rounded);
    return false;
}

bool toLong(const QVariant& value, qint32& out) {
    qint64 whole = 0;
    if (toWhole(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                whole)) {
        return true;
    }
    // Cannot lose anything: toWhole has already held the value to the 32-bit limits.
    out = static_cast<qint32>(whole);
    return false;
}

// As toLong, with the 16-bit limits: 40000 is an overflow here though it fits a 32-bit field.
bool toInteger(const QVariant& value, qint16& out) {
    qint64 whole = 0;
    if (toWhole(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(),
                whole)) {
        return true;
    }
    out = static_cast<qint16>(whole);
    return false;
}

// Texts travel as text; bytes from a server that sent them so are Windows-1252.
bool toText(const QVariant& value, QString& out) {
    switch (value.metaType().id()) {
        case QMetaType::QString:
            out = value.toString();
            return false;
        case QMetaType::QByteArray:
            out = KxRtxOle::Utility::FromCp1252(value.toByteArray());
            return false;
        // A number where a text belongs is accepted and written out, so 12 becomes "12".
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            out = value.toString();
            return false;
        default:
            return raise(
                kErrTypeMismatch,
                QCoreApplication::translate(
                    "QueryArgRecord", "Tipo non corrispondente: un valore dove va un testo."));
    }
}

// Reads the next value; a packet that ends early is damaged.
bool next(const QByteArray& text, qsizetype& position, QVariant& value) {
    // PacketRead returns true when it has read a value, the reverse of the functions here.
    if (KxRtxOle::Utility::PacketRead(text, position, value))
        return false;
    return raise(kErrDamaged,
                 QCoreApplication::translate(
                     "QueryArgRecord",
                     "Le righe compresse della ricerca finiscono prima (al byte %1 di %2).")
                     .arg(position)
                     .arg(text.size()));
}

bool append(QByteArray& text, const QVariant& value) {
    return KxRtxOle::Utility::PacketAppend(text, value);
}

bool appendRow(QByteArray& text, const QueryArgRecord& row) {
    // The type of each member decides the type packed: the qint32 fields go as 32-bit values and
    // Chained as a 16-bit one. Changing a member's type therefore changes the packet.
    return append(text, QVariant::fromValue(row.FieldNo)) ||
           append(text, QVariant::fromValue(row.Conj)) ||
           append(text, QVariant::fromValue(row.Cmp)) ||
           append(text, QVariant::fromValue(row.Trunc)) || append(text, QVariant(row.Value)) ||
           append(text, QVariant::fromValue(row.Hits)) ||
           append(text, QVariant::fromValue(row.Total)) || append(text, QVariant(row.Indexes)) ||
           append(text, QVariant::fromValue(row.RemoteTag)) ||
           append(text, QVariant::fromValue(row.Chained));
}

bool readRow(const QByteArray& text, qsizetype& position, QueryArgRecord& row) {
    QVariant v;
    // One variant serves all ten fields, so each value must be converted before the next read
    // overwrites it.
    return next(text, position, v) || toLong(v, row.FieldNo) || next(text, position, v) ||
           toLong(v, row.Conj) || next(text, position, v) || toLong(v, row.Cmp) ||
           next(text, position, v) || toLong(v, row.Trunc) || next(text, position, v) ||
           toText(v, row.Value) || next(text, position, v) || toLong(v, row.Hits) ||
           next(text, position, v) || toLong(v, row.Total) || next(text, position, v) ||
           toText(v, row.Indexes) || next(text, position, v) || toLong(v, row.RemoteTag) ||
           next(text, position, v) || toInteger(v, row.Chained);
}

}  // namespace

// The first call on an empty vector makes two entries, the unused entry 0 and row 1; later calls
// add one. The returned reference holds only until the array grows again, as a vector may then
// move its rows.
QueryArgRecord& QueryArgAdd(QueryArgs& args) {
    if (args.empty())
        args.emplace_back();
    return args.emplace_back();
}

namespace qlcModule {

bool QueryArgPack(QByteArray& Text, const QueryArgs& Args) {
    Text.clear();
    // Only an array that was never dimensioned fails. One that holds just entry 0 is a valid query
    // without rows and packs as the count 0.
    if (Args.empty()) {
        Err::Raise(
            kErrSubscript, kQueryArgPack,
            QCoreApplication::translate(
                "QueryArgRecord",
                "Indice non compreso nell'intervallo: la ricerca non ha l'elenco delle righe."));
        DvRtxExtra::ErrorRecord(kQueryArgPack);
        return true;
    }
    const qint32 count = QueryArgCount(Args);
    bool failed = append(Text, QVariant::fromValue(count));
    for (qint32 i = 1; !failed && i <= count; ++i)
        failed = appendRow(Text, Args[static_cast<size_t>(i)]);
    // FailLibrary is reached only when an append failed, and its result is then the result of the
    // call.
    return failed && CatalogErrors::FailLibrary(kQueryArgPack);
}

bool QueryArgUnpack(const QByteArray& Text, QueryArgs& Args) {
    // One position runs through all the reads, from the count to the last field of the last row.
    qsizetype position = 1;
    QVariant value;
    qint32 count = 0;
    bool failed = next(Text, position, value) || toLong(value, count);
    // Without this test a negative count would skip the loop below and pass for a query without
    // rows.
    if (!failed && count < 0) {
        failed = raise(
            kErrSubscript,
            QCoreApplication::translate(
                "QueryArgRecord", "Indice non compreso nell'intervallo: %1 righe della ricerca.")
                .arg(count));
    }
    // Rows are added as they are read, never reserved from the count: a damaged count must not
    // make the reader allocate what the packet cannot hold.
    QueryArgs rows;
    // Entry 0 is made before the loop, so that a count of 0 gives an array without rows, not one
    // that QueryArgPack would refuse as never dimensioned.
    rows.emplace_back();
    // A count larger than the packet ends at the first missing value: with a count of 5 and two
    // rows present, the read of row 3 fails.
    for (qint32 i = 1; !failed && i <= count; ++i)
        failed = readRow(Text, position, QueryArgAdd(rows));
    // The error was raised where it occurred and is only recorded here; the rows read so far are
    // dropped with the local array.
    if (failed) {
        DvRtxExtra::ErrorRecord(kQueryArgUnpack);
        return true;
    }
    Args = std::move(rows);
    return false;
}

}  // namespace qlcModule
