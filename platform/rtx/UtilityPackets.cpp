/*
 * Turns values into tagged little-endian bytes and back, and transforms whole buffers by zlib or a
 * position-keyed XOR. PacketAppend writes a type byte and the value; PacketRead and PacketSkip go
 * through valueSpan, which checks the bounds before either moves the position. The Buffer
 * functions write untagged values at a 1-based position into a buffer grown ahead of need, so
 * BufferFinish has to cut the spare bytes. Return flags differ: the appending and compression
 * functions return true on failure, PacketRead, PacketSkip, BytesToInteger and BytesToLong true on
 * success.
 */
#include "platform/rtx/UtilityPackets.h"

#include <zlib.h>
#include <QCoreApplication>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"

namespace KxRtxOle::Utility {
namespace {

// Pushed when Compress turns an input down because of its length or because nothing would be
// gained, so that a caller can tell "keep it uncompressed" from a zlib failure, which carries
// kErrGeneral.
constexpr qint32 kErrDeclined = 20005;

// The enumerators as raw bytes: a byte taken from a packet can then be compared before it is known
// to be a valid PacketType.
constexpr quint8 kEmpty = static_cast<quint8>(PacketType::Empty);
constexpr quint8 kBoolean = static_cast<quint8>(PacketType::Boolean);
constexpr quint8 kInt16 = static_cast<quint8>(PacketType::Int16);
constexpr quint8 kInt32 = static_cast<quint8>(PacketType::Int32);
constexpr quint8 kDouble = static_cast<quint8>(PacketType::Double);
constexpr quint8 kText = static_cast<quint8>(PacketType::Text);
constexpr quint8 kBytes = static_cast<quint8>(PacketType::Bytes);

// Deflate cannot expand more than about 1032 to 1; a stated length beyond that is a lie and
// must not make us allocate for it.
constexpr qint64 kMaxInflateRatio = 1040;

// `procedure` is the public function's name as the error's source shows it, which is why the
// shared helpers below take it as a parameter or name their one caller.
void packetFail(qint32 number, const char* procedure, const QString& description) {
    ErrorArgs e;
    e.number = number;
    e.source = QStringLiteral("KxRtxOle.Utility.") + QLatin1String(procedure);
    e.description = description;
    ErrorPush(e);
}

template <typename T>
void putLittle(char* out, T value) {
    using U = std::make_unsigned_t<T>;
    // Working on the unsigned twin makes the shifts plain bit moves for negative values too. The
    // bytes go out lowest first whatever the machine's own order: 0x0102 is written as 02 01, and
    // -2 as a 16-bit value as FE FF.
    auto u = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<char>(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
}

template <typename T>
T getLittle(const char* in) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Runs from the highest byte down, so that each step shifts what it has and adds the next
    // lower byte. The cast to unsigned char matters: a byte such as 0xFE would otherwise be
    // sign-extended and overwrite the bits above it.
    for (size_t i = sizeof(T); i-- > 0;)
        u = static_cast<U>((u << 8) | static_cast<unsigned char>(in[i]));
    return static_cast<T>(u);
}

template <typename T>
void appendLittle(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    putLittle(bytes, value);
    out.append(bytes, sizeof(T));
}

// Room for `n` bytes at the 1-based `position`, growing the buffer geometrically so that a
// buffer built by many small appends is not copied each time.
char* roomAt(QByteArray& buffer, qsizetype position, qsizetype n) {
    // One past the last byte is a valid position (that is an append), anything further would leave
    // a gap. In a buffer of 10 bytes, 1 to 11 are accepted and 12 is not.
    if (position < 1 || position - 1 > buffer.size())
        return nullptr;
    const qsizetype needed = position - 1 + n;
    // An empty buffer that needs 4 bytes grows to 64, one of 64 that needs 68 grows to 160. The
    // size therefore runs ahead of what is written, and only the caller's position tells where the
    // contents end.
    if (needed > buffer.size())
        buffer.resize(std::max<qsizetype>(needed, buffer.size() + buffer.size() / 2 + 64));
    return buffer.data() + (position - 1);
}

bool appendAt(QByteArray& buffer, qsizetype& position, const char* data, qsizetype n) {
    char* out = roomAt(buffer, position, n);
    if (out == nullptr) {
        packetFail(
            kErrGeneral, "BufferAppend",
            QCoreApplication::translate(
                "UtilityPackets", "La posizione di scrittura %1 è fuori dal buffer (%2 byte).")
                .arg(position)
                .arg(buffer.size()));
        return true;
    }
    if (n > 0)
        std::memcpy(out, data, static_cast<size_t>(n));
    // The position moves only after the bytes are in place; a refused write leaves both it and the
    // buffer as they were.
    position += n;
    return false;
}

template <typename T>
bool readAt(const QByteArray& bytes, qsizetype position, T& value, const char* procedure) {
    value = 0;
    // sizeof is cast to a signed type because the difference may go below zero: 1 byte read as a
    // 16-bit value gives -1, and position 1 is refused. In unsigned arithmetic the same difference
    // would wrap to a huge number and pass.
    if (position < 1 || position - 1 > bytes.size() - static_cast<qsizetype>(sizeof(T))) {
        packetFail(kErrGeneral, procedure,
                   QCoreApplication::translate("UtilityPackets",
                                               "Meno di %1 byte alla posizione %2 di %3.")
                       .arg(sizeof(T))
                       .arg(position)
                       .arg(bytes.size()));
        return false;
    }
    value = getLittle<T>(bytes.constData() + position - 1);
    return true;
}

bool appendBlock(QByteArray& packet, quint8 type, const QByteArray& bytes) {
    // The length field is a signed 32-bit number. The check stands before the first append, so
    // that a refused value leaves no half-written block in the packet.
    if (bytes.size() > std::numeric_limits<qint32>::max()) {
        packetFail(kErrGeneral, "PacketAppend",
                   QCoreApplication::translate("UtilityPackets",
                                               "Il valore è troppo lungo per un pacchetto."));
        return true;
    }
    packet.append(static_cast<char>(type));
    appendLittle(packet, static_cast<qint32>(bytes.size()));
    packet.append(bytes);
    return false;
}

// Integers wider than 32 bits travel as 32-bit when they fit; anything else is refused rather
// than cut.
bool appendWide(QByteArray& packet, qint64 value) {
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        packetFail(
            kErrGeneral, "PacketAppend",
            QCoreApplication::translate("UtilityPackets",
                                        "Il numero %1 non sta nel valore a 32 bit di un pacchetto.")
                .arg(value));
        return true;
    }
    packet.append(static_cast<char>(kInt32));
    appendLittle(packet, static_cast<qint32>(value));
    return false;
}

}  // namespace

// Appends one value, its type byte chosen from the QVariant's own type and not from its size. On
// failure the packet is unchanged, since every refusal comes before the first byte is written. An
// invalid QVariant becomes the lone Empty byte, while a valid but null string is still a text, of
// length 0.
bool PacketAppend(QByteArray& packet, const QVariant& value) {
    if (!value.isValid()) {
        packet.append(static_cast<char>(kEmpty));
        return false;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            packet.append(static_cast<char>(kBoolean));
            packet.append(value.toBool() ? '\1' : '\0');
            return false;
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            // The 8-bit types share the 16-bit form, which holds their whole range, an unsigned
            // 255 included. They come back from PacketRead as a qint16, not as the type that went
            // in.
            packet.append(static_cast<char>(kInt16));
            appendLittle(packet, static_cast<qint16>(value.toInt()));
            return false;
        case QMetaType::Int:
        case QMetaType::UShort:
            // An unsigned 16-bit value goes up to 65535, beyond a signed 16-bit one, and so takes
            // the 32-bit form.
            packet.append(static_cast<char>(kInt32));
            appendLittle(packet, static_cast<qint32>(value.toInt()));
            return false;
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            // Anything above the 32-bit range is refused by appendWide; clamping keeps it so.
            const qulonglong u = value.toULongLong();
            // An unsigned 3000000000 is refused, as it is above 2147483647, even though it would
            // fit into 32 unsigned bits; the reader would see it as negative.
            return appendWide(packet, static_cast<qint64>(std::min<qulonglong>(
                                          u, std::numeric_limits<qint64>::max())));
        }
        case QMetaType::Long:
        case QMetaType::LongLong:
            return appendWide(packet, value.toLongLong());
        case QMetaType::Float:
        case QMetaType::Double:
            packet.append(static_cast<char>(kDouble));
            // The double's bit pattern is written as an integer, so it gets the same fixed byte
            // order as the other numbers and comes back bit for bit. A float is widened first and
            // is read back as a double.
            appendLittle(packet, std::bit_cast<quint64>(value.toDouble()));
            return false;
        case QMetaType::QString:
        case QMetaType::QChar:
            return appendBlock(packet, kText, value.toString().toUtf8());
        case QMetaType::QByteArray:
            return appendBlock(packet, kBytes, value.toByteArray());
        default:
            packetFail(kErrGeneral, "PacketAppend",
                       QCoreApplication::translate(
                           "UtilityPackets", "Un valore di tipo %1 non ha una forma di pacchetto.")
                           .arg(QLatin1String(value.typeName())));
            return true;
    }
}

// Gives the 5 bytes that open a bytes value, for a caller that adds the contents itself; it must
// then add exactly `length` bytes, or the next value is read from the wrong place. A length of 3
// gives the type byte and 03 00 00 00; a negative one counts as 0.
QByteArray PacketBytesHead(qint32 length) {
    QByteArray head;
    head.append(static_cast<char>(kBytes));
    appendLittle(head, std::max<qint32>(length, 0));
    return head;
}

namespace {

// Where the value at `position` lies: its type byte, the bytes it takes with it (`used`) and, of
// a text or bytes, its contents' length; false with the failure recorded under `procedure` when
// the packet is damaged or ends there. Reads nothing of a text's or bytes' contents.
bool valueSpan(const QByteArray& packet, qsizetype position, const char* procedure,
               PacketType& kind, qsizetype& used, qint32& length) {
    // A position just past the end is refused too, so reading an exhausted packet is a failure
    // with a pushed error. A loop over the values has to compare its position with the packet's
    // size before each call.
    if (position < 1 || position > packet.size()) {
        packetFail(
            kErrGeneral, procedure,
            QCoreApplication::translate(
                "UtilityPackets", "Il pacchetto (%1 byte) non ha un valore alla posizione %2.")
                .arg(packet.size())
                .arg(position));
        return false;
    }
    const char* p = packet.constData() + position - 1;
    const qsizetype left = packet.size() - position;  // bytes after the type byte
    const auto damaged = [&](const QString& why) {
        packetFail(kErrGeneral, procedure,
                   QCoreApplication::translate("UtilityPackets",
                                               "Il pacchetto è danneggiato alla posizione %1: %2")
                       .arg(position)
                       .arg(why));
        return false;
    };
    const auto type = static_cast<quint8>(p[0]);
    // The cast comes before the type is known to be valid, so after a failure `kind` may hold a
    // value that is no enumerator.
    kind = static_cast<PacketType>(type);
    length = 0;
    used = 1;
    const auto fixedSize = [&](qsizetype n) { return left >= n; };
    switch (type) {
        case kEmpty:
            return true;
        case kBoolean:
            if (!fixedSize(1))
                return damaged(QCoreApplication::translate("UtilityPackets",
                                                           "un valore di verità è troncato."));
            // Only the two bytes that PacketAppend writes are taken; another value shows that the
            // position or the data are off.
            if (p[1] != 0 && p[1] != 1)
                return damaged(QCoreApplication::translate("UtilityPackets",
                                                           "un valore di verità non è né 0 né 1."));
            used += 1;
            return true;
        case kInt16:
            if (!fixedSize(2))
                return damaged(QCoreApplication::translate("UtilityPackets",
                                                           "un numero a 16 bit è troncato."));
            used += 2;
            return true;
        case kInt32:
            if (!fixedSize(4))
                return damaged(QCoreApplication::translate("UtilityPackets",
                                                           "un numero a 32 bit è troncato."));
            used += 4;
            return true;
        case kDouble:
            if (!fixedSize(8))
                return damaged(
                    QCoreApplication::translate("UtilityPackets", "un numero reale è troncato."));
            used += 8;
            return true;
        case kText:
        case kBytes:
            if (!fixedSize(4))
                return damaged(
                    QCoreApplication::translate("UtilityPackets", "una lunghezza è troncata."));
            length = getLittle<qint32>(p + 1);
            // At least 4 bytes are left here, so the subtraction cannot go below zero. With 6
            // bytes after the type byte, a stated length of 2 is the largest accepted. The test
            // comes before anyone uses the length to read or allocate.
            if (length < 0 || length > left - 4)
                return damaged(QCoreApplication::translate(
                                   "UtilityPackets", "una lunghezza di %1 byte va oltre la fine.")
                                   .arg(length));
            used += 4 + length;
            return true;
        default:
            return damaged(
                QCoreApplication::translate("UtilityPackets", "tipo di valore %1 sconosciuto.")
                    .arg(type));
    }
}

}  // namespace

// Reads the value at the 1-based `position` and moves on to the next one. On failure the position
// stays and `value` is invalid; since an Empty value also gives an invalid QVariant, only the
// return value tells the two apart.
bool PacketRead(const QByteArray& packet, qsizetype& position, QVariant& value) {
    value = QVariant();
    PacketType type = PacketType::Empty;
    qsizetype used = 0;
    qint32 length = 0;
    if (!valueSpan(packet, position, "PacketRead", type, used, length))
        return false;
    // valueSpan has proved that the whole value lies inside the packet, so the reads below need no
    // bounds checks of their own.
    const char* p = packet.constData() + position - 1;
    switch (type) {
        case PacketType::Boolean:
            value = QVariant(p[1] == 1);
            break;
        case PacketType::Int16:
            value = QVariant::fromValue(getLittle<qint16>(p + 1));
            break;
        case PacketType::Int32:
            value = QVariant(getLittle<qint32>(p + 1));
            break;
        case PacketType::Double:
            value = QVariant(std::bit_cast<double>(getLittle<quint64>(p + 1)));
            break;
        case PacketType::Text: {
            // Stateless makes a sequence cut off at the end of the text an error at once, instead
            // of being held back for a next piece that never comes.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The contents start after the type byte and the four length bytes: a text of 2 bytes
            // takes 7 in all.
            QString text = utf8(QByteArrayView(p + 5, length));
            if (utf8.hasError()) {
                packetFail(kErrGeneral, "PacketRead",
                           QCoreApplication::translate(
                               "UtilityPackets", "Il pacchetto è danneggiato alla posizione %1: %2")
                               .arg(position)
                               .arg(QCoreApplication::translate("UtilityPackets",
                                                                "un testo non è UTF-8 valido.")));
                return false;
            }
            value = QVariant(std::move(text));
            break;
        }
        case PacketType::Bytes:
            value = QVariant(QByteArray(p + 5, length));
            break;
        case PacketType::Empty:
            break;
    }
    position += used;
    return true;
}

// Steps over a value without copying its contents or checking a text's UTF-8, so it can pass a
// text that PacketRead would refuse. `length` is 0 for the types of fixed size. On failure the
// position stays.
bool PacketSkip(const QByteArray& packet, qsizetype& position, PacketType& type, qint32& length) {
    qsizetype used = 0;
    if (!valueSpan(packet, position, "PacketSkip", type, used, length))
        return false;
    position += used;
    return true;
}

bool BufferAppend(QByteArray& buffer, qsizetype& position, qint16 value) {
    char bytes[2];
    putLittle(bytes, value);
    return appendAt(buffer, position, bytes, 2);
}

bool BufferAppend(QByteArray& buffer, qsizetype& position, qint32 value) {
    char bytes[4];
    putLittle(bytes, value);
    return appendAt(buffer, position, bytes, 4);
}

// Writes a 4-byte length and then the bytes, without the type byte of a packet: "abc" moves the
// position on by 7. A position inside the buffer overwrites what is there.
bool BufferAppend(QByteArray& buffer, qsizetype& position, const QByteArray& bytes) {
    if (bytes.size() > std::numeric_limits<qint32>::max()) {
        packetFail(kErrGeneral, "BufferAppend",
                   QCoreApplication::translate("UtilityPackets",
                                               "Il testo è troppo lungo per un buffer."));
        return true;
    }
    // Two writes make up one value; keeping the start lets a failed call give the caller's
    // position back unmoved.
    const qsizetype start = position;
    if (BufferAppend(buffer, position, static_cast<qint32>(bytes.size())))
        return true;
    if (appendAt(buffer, position, bytes.constData(), bytes.size())) {
        position = start;
        return true;
    }
    return false;
}

// Without a length in front, the reader has to know the size by other means.
bool BufferAppendRaw(QByteArray& buffer, qsizetype& position, const QByteArray& bytes) {
    return appendAt(buffer, position, bytes.constData(), bytes.size());
}

// Cuts the room that roomAt added in advance; without it the buffer would end in bytes nobody
// wrote. Position 5 keeps 4 bytes, and 1 or less empties the buffer. It only shortens, never
// extends.
void BufferFinish(QByteArray& buffer, qsizetype position) {
    const qsizetype written = std::max<qsizetype>(position - 1, 0);
    if (written < buffer.size())
        buffer.truncate(written);
}

QByteArray IntegerToBytes(qint16 value) {
    // Left uninitialized because putLittle fills both bytes.
    QByteArray out(2, Qt::Uninitialized);
    putLittle(out.data(), value);
    return out;
}

QByteArray LongToBytes(qint32 value) {
    QByteArray out(4, Qt::Uninitialized);
    putLittle(out.data(), value);
    return out;
}

// True when the value was read; otherwise `value` is 0, which is also a possible reading, so the
// result has to be tested.
bool BytesToInteger(const QByteArray& bytes, qsizetype position, qint16& value) {
    return readAt(bytes, position, value, "BytesToInteger");
}

bool BytesToLong(const QByteArray& bytes, qsizetype position, qint32& value) {
    return readAt(bytes, position, value, "BytesToLong");
}

// One deflate state a level, kept for the thread's life: setting zlib up afresh for every
// record costs more than compressing it when a catalogue is built.
static z_stream* deflaterFor(int level) {
    // Owns one zlib state and ends it with the thread, if it ever started. zlib's state points
    // back to its z_stream, so the object has to stay at one address, as a thread_local does.
    struct Deflater {
        z_stream stream{};
        bool ready = false;
        explicit Deflater(int level) { ready = deflateInit(&stream, level) == Z_OK; }
        ~Deflater() {
            if (ready)
                deflateEnd(&stream);
        }
    };
    // Being per thread, the states need no lock. Both are set up at a thread's first call,
    // whichever level it asks for, and a failed start is remembered: that level then gives null
    // for the rest of the thread.
    thread_local Deflater fast(Z_BEST_SPEED);
    thread_local Deflater normal(Z_DEFAULT_COMPRESSION);
    Deflater& d = level == Z_BEST_SPEED ? fast : normal;
    return d.ready ? &d.stream : nullptr;
}

bool Compress(const QByteArray& input, QByteArray& output, qint32 mode, qint32 limit) {
    output.clear();
    if (input.size() > kMaxUncompressedLength) {
        // Decompress would refuse it: keeping it uncompressed is the only readable choice.
        packetFail(kErrDeclined, "Compress",
                   QCoreApplication::translate("UtilityPackets",
                                               "Il testo è troppo lungo da comprimere (%1 byte).")
                       .arg(input.size()));
        return true;
    }
    // Only a result smaller than the input (and within the limit) is worth keeping; zlib stops
    // with Z_BUF_ERROR as soon as it would not be, so a poor input costs no full run.
    qsizetype room = input.size() - 1;
    // A negative limit means none. An input of 100 bytes with a limit of 60 gets room for 60,
    // without a limit 99. A limit of 0, or an input of at most one byte, leaves no room and is
    // declined below.
    if (limit >= 0)
        room = std::min<qsizetype>(room, limit);
    if (room <= 0) {
        packetFail(kErrDeclined, "Compress",
                   QCoreApplication::translate("UtilityPackets",
                                               "Il testo è troppo corto per guadagnarci."));
        return true;
    }
    output.resize(room);
    const int level = mode == 0 ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION;
    // The stream is shared by all of this thread's calls for the level, so it has to be handed
    // back reset.
    z_stream* stream = deflaterFor(level);
    if (stream == nullptr) {
        output.clear();
        packetFail(kErrGeneral, "Compress",
                   QCoreApplication::translate("UtilityPackets", "zlib non è potuta partire."));
        return true;
    }
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream->avail_in = static_cast<uInt>(input.size());
    stream->next_out = reinterpret_cast<Bytef*>(output.data());
    stream->avail_out = static_cast<uInt>(room);
    const int rc = deflate(stream, Z_FINISH);
    const qsizetype length = room - static_cast<qsizetype>(stream->avail_out);
    // Done before the result is looked at, so that every way out below leaves the stream ready for
    // the next input, also after a run that stopped halfway. The output length has been taken from
    // avail_out by then.
    deflateReset(stream);
    if (rc == Z_OK || rc == Z_BUF_ERROR) {
        // Out of room before the end: the result would not be smaller.
        output.clear();
        packetFail(kErrDeclined, "Compress",
                   QCoreApplication::translate("UtilityPackets",
                                               "La compressione non lo renderebbe più piccolo."));
        return true;
    }
    if (rc != Z_STREAM_END) {
        output.clear();
        packetFail(kErrGeneral, "Compress",
                   QCoreApplication::translate("UtilityPackets", "errore %1 di zlib.").arg(rc));
        return true;
    }
    output.truncate(length);
    return false;
}

// Accepts only a complete zlib stream that gives exactly `expectedLength` bytes and uses up all of
// the input. The stated length is checked before memory is taken for it, and `output` stays empty
// unless everything agrees. A negative `limit` sets no bound of its own.
bool Decompress(const QByteArray& input, QByteArray& output, qint32 expectedLength, qint32 limit) {
    output.clear();
    const auto refuse = [](const QString& why) {
        packetFail(kErrGeneral, "Decompress", why);
        return true;
    };
    if (expectedLength < 0 || expectedLength > kMaxUncompressedLength ||
        (limit >= 0 && expectedLength > limit)) {
        return refuse(QCoreApplication::translate("UtilityPackets",
                                                  "La lunghezza dichiarata %1 non è accettabile.")
                          .arg(expectedLength));
    }
    // 9 input bytes may claim up to 10 * 1040 = 10400. The added byte keeps the bound above zero
    // for an empty input, which inflate then refuses. The second test keeps the cast to avail_in
    // from cutting the size.
    if (static_cast<qint64>(expectedLength) > (input.size() + 1) * kMaxInflateRatio ||
        input.size() > static_cast<qsizetype>(std::numeric_limits<uInt>::max())) {
        return refuse(QCoreApplication::translate(
                          "UtilityPackets", "I dati compressi (%1 byte) non possono dare %2 byte.")
                          .arg(input.size())
                          .arg(expectedLength));
    }

    // One byte more than expected, so that data giving too much are seen rather than cut.
    QByteArray out(qsizetype{expectedLength} + 1, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return refuse(QCoreApplication::translate("UtilityPackets", "zlib non può partire."));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // Both counters are taken before inflateEnd, which has to run on every path from here.
    const uLong produced = z.total_out;
    const uInt unread = z.avail_in;
    inflateEnd(&z);

    if (rc != Z_STREAM_END) {
        // Z_BUF_ERROR has two causes: the output is full, or the input ended early. Only a filled
        // spare byte shows the first; with fewer bytes produced the data were cut short and count
        // as damaged.
        if (rc == Z_BUF_ERROR && produced > static_cast<uLong>(expectedLength))
            return refuse(
                QCoreApplication::translate("UtilityPackets", "I dati danno più di %1 byte.")
                    .arg(expectedLength));
        return refuse(QCoreApplication::translate("UtilityPackets",
                                                  "I dati compressi sono danneggiati (zlib %1).")
                          .arg(rc));
    }
    // Catches a stream that ends properly with too few bytes, and one that is exactly one byte too
    // long: that one fits into the spare byte and so ends without Z_BUF_ERROR.
    if (produced != static_cast<uLong>(expectedLength)) {
        return refuse(
            QCoreApplication::translate("UtilityPackets", "I dati danno %1 byte invece di %2.")
                .arg(produced)
                .arg(expectedLength));
    }
    // zlib stops at the end of its stream and ignores what follows, so leftover input has to be
    // looked for here.
    if (unread != 0)
        return refuse(
            QCoreApplication::translate("UtilityPackets", "%1 byte seguono i dati compressi.")
                .arg(unread));
    out.truncate(expectedLength);
    output = std::move(out);
    return false;
}

void BufferTransform(QByteArray& buffer, bool forward) {
    // An obfuscation that the record format fixes, not a protection: XOR with a keystream that
    // depends only on the byte's position, so the same call undoes it (docs/formats.md).
    Q_UNUSED(forward);
    if (buffer.isEmpty())
        return;
    // The keystream starts anew with each call, so a buffer has to be passed whole: transformed in
    // two pieces, its second half would get the first half's keystream and could not be undone in
    // one call.
    quint32 state = 0x51E0B0A7u;
    char* p = buffer.data();
    const qsizetype n = buffer.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The state steps before its first use and wraps at 32 bits, as quint32 arithmetic does;
        // stored data depend on both. Only its top 8 bits reach the byte.
        state = state * 1664525u + 1013904223u;
        p[i] = static_cast<char>(static_cast<unsigned char>(p[i]) ^ (state >> 24));
    }
}

}  // namespace KxRtxOle::Utility
