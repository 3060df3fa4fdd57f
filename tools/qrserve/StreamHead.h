#pragma once

#include <QtGlobal>

// What the first bytes of a zlib or gzip stream give, read as zlib reads them, without setting
// up an inflater: nearly every run of base64 that opens like a stream (a word like "eJzz") is
// damaged within its first few bytes, and is told so at the cost of a few bits read. Only the
// first blocks' plainest forms are followed (a fixed code's symbols, a stored block's lengths, a
// dynamic block's sizes and the code of its code lengths); anything further is left to zlib.
class StreamHead final {
public:
    enum class Verdict {
        Damaged,  // zlib finds the stream damaged within the bytes, having given Made
        Short,    // the bytes end before it is damaged, having given Made
        Open      // it gives `least` bytes or more, ends, or goes on as only zlib can follow
    };
    // How far the stream was read: the bit that comes next, the bytes given, and whether it is
    // inside a block of the fixed code (the last block).
    struct Place {
        qsizetype Bit = 0;
        qsizetype Made = 0;
        bool InFixed = false;
        bool Last = false;
    };
    // Reads the stream's `size` bytes on from `place` (its start at first, then where the last
    // call left it, the bytes before unchanged), until it has given `least` bytes.
    static Verdict Read(const unsigned char* data, qsizetype size, qsizetype least, Place& place);
};
