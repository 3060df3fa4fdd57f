#pragma once

#include <QByteArray>

// Every byte value once, in order: the input that shows a codec or packer losing a byte.
inline QByteArray AllBytes() {
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}
