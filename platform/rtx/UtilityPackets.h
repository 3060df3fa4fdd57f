#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Packets, byte buffers and compression. Binary data is bytes (QByteArray) throughout; positions
// are 1-based as in the catalogue files. Every failure leaves its reason as the pending error.
namespace KxRtxOle::Utility {

// Packets: a self-describing sequence of typed values (see docs/formats.md "Packets").
// The type byte of each value; never renumber, peers keep them.
enum class PacketType : quint8 {
    Empty = 0,
    Boolean = 1,
    Int16 = 2,
    Int32 = 3,
    Double = 4,
    Text = 5,
    Bytes = 6
};
// Appends one value: invalid (empty), bool, 16-bit and 32-bit integers (wider integers when they
// fit in 32 bits), double or float, QString or QChar (text), QByteArray (bytes). Returns true
// when it failed (a type that has no packet form, a value or text too large); the packet is then
// unchanged.
[[nodiscard]] bool PacketAppend(QByteArray& packet, const QVariant& value);
// Reads the value at the 1-based `position` and advances it; false when the packet is damaged or
// ends there (then `position` stays and `value` is invalid). Values come back with the type they
// were appended with: text as QString, bytes as QByteArray, 16-bit as short, 32-bit as int.
[[nodiscard]] bool PacketRead(const QByteArray& packet, qsizetype& position, QVariant& value);
// Passes over the value at the 1-based `position` as PacketRead does, without reading it (no text
// decoded or checked, nothing copied): its type in `type` and, of a text
// or bytes, its length in bytes in `length` (0 otherwise). False as PacketRead fails.
[[nodiscard]] bool PacketSkip(const QByteArray& packet, qsizetype& position, PacketType& type,
                              qint32& length);
// The start of a bytes value of `length` bytes (0 or more), for a writer that sends the bytes
// themselves after it as they come: with them, the same as PacketAppend of those bytes.
QByteArray PacketBytesHead(qint32 length);

// Buffers: written at a moving 1-based position and cut once at the end. The buffer may be
// longer than what was written until BufferFinish; writing at a position inside it overwrites.
// Each append returns true when it failed (a position outside 1..size + 1, a text whose length
// does not fit in 4 bytes); the buffer and the position are then unchanged.
[[nodiscard]] bool BufferAppend(QByteArray& buffer, qsizetype& position, qint16 value);
[[nodiscard]] bool BufferAppend(QByteArray& buffer, qsizetype& position, qint32 value);
// A text as a 4-byte length and its bytes.
[[nodiscard]] bool BufferAppend(QByteArray& buffer, qsizetype& position, const QByteArray& bytes);
// Raw bytes, no length.
[[nodiscard]] bool BufferAppendRaw(QByteArray& buffer, qsizetype& position,
                                   const QByteArray& bytes);
// Cuts the buffer to what was written (position - 1 bytes).
void BufferFinish(QByteArray& buffer, qsizetype position);

// Little-endian, two's complement.
QByteArray IntegerToBytes(qint16 value);
QByteArray LongToBytes(qint32 value);
// Reads at a 1-based position; false (value 0) when fewer bytes remain.
[[nodiscard]] bool BytesToInteger(const QByteArray& bytes, qsizetype position, qint16& value);
[[nodiscard]] bool BytesToLong(const QByteArray& bytes, qsizetype position, qint32& value);

// The largest text Compress accepts and Decompress gives back.
inline constexpr qint32 kMaxUncompressedLength = 64 * 1024 * 1024;

// zlib. Returns true when it failed; it fails with pending error 20005 when it declines (the
// output would not be smaller than the input or than `limit`, or the input is over
// kMaxUncompressedLength), with 20000 on any other failure. Mode 0 is the fastest level, any
// other the default; limit -1 means none.
[[nodiscard]] bool Compress(const QByteArray& input, QByteArray& output, qint32 mode = 1,
                            qint32 limit = -1);
// Returns true (pending error 20000) when the data are damaged, do not give exactly
// `expectedLength` bytes, or that length is over kMaxUncompressedLength or over `limit`
// (-1 = none). `output` is empty after a failure.
[[nodiscard]] bool Decompress(const QByteArray& input, QByteArray& output, qint32 expectedLength,
                              qint32 limit = -1);

// A self-inverse byte transform applied to packed buffers: applying it twice gives the input.
// `forward` is accepted for the callers' sake and changes nothing.
void BufferTransform(QByteArray& buffer, bool forward = true);

}  // namespace KxRtxOle::Utility
