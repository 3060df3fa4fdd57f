#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

// The layout of the fuzz inputs, shared by the targets and the seed writer.
//
// fuzz_unpack: reader options (4 bytes), signal tag (4 bytes), then the packed buffer.
// fuzz_query_expr: the bytes as UTF-8 text, one query expression.
// fuzz_keys:   mode byte (bit 0: version 798, else 800), index file length L (4 bytes), the L
//              bytes of the index file, then the key-list file.
namespace FuzzInput {

inline qint32 Int32At(const uint8_t* data) {
    return qFromLittleEndian<qint32>(data);
}

inline QByteArray Int32Bytes(qint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

}  // namespace FuzzInput
