#pragma once

#include <QByteArray>

// RFC 4648 base32 with its padding, as a test writes a copy of a secret: each five bytes as
// eight letters of A-Z and 2-7.
inline QByteArray Base32(const QByteArray& bytes) {
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray out;
    for (qsizetype at = 0; at < bytes.size(); at += 5) {
        const QByteArray group = bytes.mid(at, 5);
        quint64 bits = 0;
        for (qsizetype i = 0; i < 5; ++i)
            bits = bits << 8 | (i < group.size() ? static_cast<unsigned char>(group[i]) : 0);
        const qsizetype letters = (group.size() * 8 + 4) / 5;
        for (qsizetype i = 0; i < 8; ++i)
            out += i < letters ? alphabet[(bits >> (35 - 5 * i)) & 31] : '=';
    }
    return out;
}
