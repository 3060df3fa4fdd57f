/*
 * Rebuilds requests and replies from message bodies and decides which values may travel in them.
 * Both decoders lay a Reader over the body and take the fields in the order they were written,
 * since nothing in the format names a field. A fault sticks: later reads consume nothing, so the
 * decoders need to ask only once, through Done(), at the end. What carries() accepts and what
 * Reader::Variant() can read must stay the same set, so a type added to one belongs in the other
 * too.
 */
#include "platform/script/ScriptProtocol.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <bit>
#include <limits>

namespace ScriptProtocol {

namespace {

// The null marker of a string's or a byte array's length.
constexpr quint32 kNullLength = 0xFFFFFFFFu;
// The fewest bytes a value takes: its type and its null flag.
constexpr qsizetype kLeastValue = 5;

// A cursor over a body in QDataStream's format (big-endian, version kVersion). Every length and
// count read is checked against the bytes that remain before anything is made for it; the first
// fault stops the reading.
class Reader final {
public:
    // Only a pointer into `body` is kept, so the array must outlive the Reader and stay unchanged.
    explicit Reader(const QByteArray& body) : next_(body.constData()), left_(body.size()) {}

    // True when every field was read and nothing is left over.
    bool Done() const { return !failed_ && left_ == 0; }

    // A fault yields zero, which a valid body can hold too; code that acts on the number checks
    // failed_ first.
    template <typename T>
    T Number() {
        const char* bytes = take(sizeof(T));
        return bytes == nullptr ? T{} : qFromBigEndian<T>(bytes);
    }

    // The bytes are put in order as an integer and then reinterpreted; a numeric conversion would
    // change the value.
    double Double() { return std::bit_cast<double>(Number<quint64>()); }

    // The length counts bytes, not characters: "ab" is the length 4 followed by 00 61 00 62.
    QString String() {
        const quint32 length = Number<quint32>();
        if (failed_ || length == kNullLength)
            return {};
        if (length % 2 != 0)
            return fail<QString>();
        const char* bytes = take(length);
        if (bytes == nullptr)
            return {};
        QString text(static_cast<qsizetype>(length / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(bytes, text.size(), text.data());
        // Null has its own marker, so a length of 0 must come out empty but not null.
        return text.isNull() ? QString(QLatin1String("")) : text;
    }

    QByteArray Bytes() {
        const quint32 length = Number<quint32>();
        if (failed_ || length == kNullLength)
            return {};
        const char* bytes = take(length);
        if (bytes == nullptr)
            return {};
        return length == 0 ? QByteArray("") : QByteArray(bytes, static_cast<qsizetype>(length));
    }

    // `depth` is the number of lists and maps around this value, 0 for the outermost.
    QVariant Variant(int depth) {
        const auto type = Number<quint32>();
        (void)Number<qint8>();  // the null flag: the value itself says whether it is null
        if (failed_)
            return {};
        switch (type) {
            case QMetaType::UnknownType:
                return {};
            case QMetaType::Bool:
                return QVariant(Number<qint8>() != 0);
            case QMetaType::Int:
                return QVariant(Number<qint32>());
            case QMetaType::UInt:
                return QVariant(Number<quint32>());
            case QMetaType::LongLong:
                return QVariant(Number<qint64>());
            case QMetaType::ULongLong:
                return QVariant(Number<quint64>());
            case QMetaType::Double:
                return QVariant(Double());
            case QMetaType::QString:
                return QVariant(String());
            case QMetaType::QByteArray:
                return QVariant(Bytes());
            case QMetaType::QStringList: {
                QStringList list;
                // A string takes at least its 4-byte length, so with 10 bytes left a count of 3 is
                // refused (10 / 4 = 2).
                for (quint32 n = count(4); n > 0 && !failed_; --n)
                    list.append(String());
                return QVariant(list);
            }
            case QMetaType::QVariantList: {
                // Checked before any item is read, which bounds the recursion: containers at
                // depths 0 to 63 pass, one at 64 fails.
                if (depth >= kMaxDepth)
                    return fail<QVariant>();
                QVariantList list;
                for (quint32 n = count(kLeastValue); n > 0 && !failed_; --n)
                    list.append(Variant(depth + 1));
                return QVariant(list);
            }
            case QMetaType::QVariantMap: {
                if (depth >= kMaxDepth)
                    return fail<QVariant>();
                QVariantMap map;
                // An entry takes at least 9 bytes, 4 for the key's length and 5 for the value's
                // header.
                for (quint32 n = count(4 + kLeastValue); n > 0 && !failed_; --n) {
                    // The key is read in a statement of its own because the order in which call
                    // arguments are evaluated is not fixed. A repeated key replaces the earlier
                    // entry.
                    const QString key = String();
                    map.insert(key, Variant(depth + 1));
                }
                return QVariant(map);
            }
            case QMetaType::QDate:
                return QVariant(date());
            case QMetaType::QTime:
                return QVariant(time());
            case QMetaType::QDateTime:
                return dateTime();
            default:
                // The size of an unknown type's data is not known, so it cannot be skipped to
                // reach what follows.
                return fail<QVariant>();
        }
    }

private:
    // Marks the fault and supplies an empty T, so a caller can stop in a single return statement.
    template <typename T>
    T fail() {
        failed_ = true;
        return {};
    }

    // The next `size` bytes, or null (and the reading failed) when fewer remain.
    const char* take(qsizetype size) {
        if (failed_ || size > left_)
            return fail<const char*>();
        const char* bytes = next_;
        next_ += size;
        left_ -= size;
        return bytes;
    }

    // A count of items that take at least `least` bytes each; 0 (and the reading failed) when
    // the rest of the body cannot hold them.
    quint32 count(qsizetype least) {
        const auto n = Number<quint32>();
        // Dividing the remaining bytes avoids the overflow that multiplying an untested count
        // could cause.
        if (!failed_ && qsizetype{n} > left_ / least)
            return fail<quint32>();
        return n;
    }

    // A day is a Julian day number; the smallest qint64 stands for the null date.
    QDate date() {
        const auto day = Number<qint64>();
        return day == std::numeric_limits<qint64>::min() ? QDate() : QDate::fromJulianDay(day);
    }

    // A null time is written as 0xFFFFFFFF, which the cast turns into -1 and so into an invalid
    // QTime.
    QTime time() { return QTime::fromMSecsSinceStartOfDay(static_cast<int>(Number<quint32>())); }

    QVariant dateTime() {
        const QDate day = date();
        const QTime at = time();
        switch (Number<qint8>()) {
            case Qt::LocalTime:
                return QDateTime(day, at, Qt::LocalTime);
            case Qt::UTC:
                return QDateTime(day, at, Qt::UTC);
            // Only this kind has a further field, the offset in seconds (3600 for one hour ahead).
            case Qt::OffsetFromUTC: {
                const auto offset = Number<qint32>();
                return QDateTime(day, at, Qt::OffsetFromUTC, offset);
            }
            default:  // a time zone's rules are not carried
                return fail<QVariant>();
        }
    }

    const char* next_;
    qsizetype left_;
    bool failed_ = false;
};

// Declared ahead because carriesAll() and carries() call each other.
bool carries(const QVariant& value, int depth);

// Whether every item of a list or a map nested at `depth` is carried.
template <typename Items>
bool carriesAll(const Items& items, int depth) {
    // The depth test matches the one in Reader::Variant(), so even an empty list at depth 64 is
    // refused. For a map the iterators yield the values; its keys are strings and need no test.
    return depth < kMaxDepth &&
           std::all_of(items.begin(), items.end(),
                       [depth](const QVariant& item) { return carries(item, depth + 1); });
}

bool carries(const QVariant& value, int depth) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QStringList:
        case QMetaType::QDate:
        case QMetaType::QTime:
            return true;
        case QMetaType::QDateTime:
            // Reader::dateTime() rejects a time zone, so such a value must be turned down here
            // before it is sent.
            return value.toDateTime().timeSpec() != Qt::TimeZone;
        case QMetaType::QVariantList:
            return carriesAll(value.toList(), depth);
        case QMetaType::QVariantMap:
            return carriesAll(value.toMap(), depth);
        default:
            return false;
    }
}

}  // namespace

// The result is read even when an error is reported, as EncodeReply() always writes it. On false,
// `reply` may be partly filled.
bool DecodeReply(const QByteArray& body, Reply& reply) {
    Reader in(body);
    auto& e = reply.Error;
    e.Number = in.Number<qint32>();
    e.Source = in.String();
    e.Description = in.String();
    e.Line = in.Number<qint32>();
    e.Column = in.Number<qint32>();
    reply.Result = in.Variant(0);
    return in.Done();
}

// Only the fields of the operation found are set; the others keep what `request` held. An empty
// body reads as operation 0 and is refused.
bool DecodeRequest(const QByteArray& body, Request& request) {
    Reader in(body);
    request.Op = in.Number<quint8>();
    if (request.Op == AddValue) {
        request.Name = in.String();
        request.Value = in.Variant(0);
    } else if (request.Op == Run) {
        request.Source = in.String();
    } else if (request.Op != Reset) {
        return false;
    }
    // A Reset has no fields, so its body is exactly one byte; anything after that makes this
    // false.
    return in.Done();
}

bool Carries(const QVariant& value) {
    // Starts at depth 0 just as the decoders do, so both sides count nesting alike.
    return carries(value, 0);
}

}  // namespace ScriptProtocol
