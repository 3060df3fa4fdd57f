#include "tools/qrserve/StreamHead.h"

#include <array>
#include <cstdint>

namespace {

// The stream's bits, the lowest of each byte first, as deflate packs them, read a byte at a time
// into a word as they are needed.
class Bits {
public:
    // From the bit `at` on (one of the bytes).
    Bits(const unsigned char* data, qsizetype size, qsizetype at)
        : data_(data), size_(size), next_(at >> 3) {
        if ((at & 7) != 0 && Have(8))
            Drop(static_cast<int>(at & 7));
    }
    // The bit that comes next.
    qsizetype At() const { return next_ * 8 - held_; }
    // Whether `count` bits (at most 32) are there to look at.
    bool Have(int count) {
        while (held_ < count) {
            if (next_ >= size_)
                return false;
            hold_ |= std::uint64_t{data_[next_++]} << held_;
            held_ += 8;
        }
        return true;
    }
    // The next `count` bits, the first the lowest, looked at but not taken.
    unsigned Peek(int count) const {
        return static_cast<unsigned>(hold_ & ((std::uint64_t{1} << count) - 1));
    }
    void Drop(int count) {
        hold_ >>= count;
        held_ -= count;
    }
    // Takes the next `count` bits; false when the bytes end first.
    bool Take(int count, unsigned& value) {
        if (!Have(count))
            return false;
        value = Peek(count);
        Drop(count);
        return true;
    }
    // What is left of the byte being read is dropped.
    void ToByte() { Drop(held_ & 7); }
    // The next `count` whole bytes, the first the lowest; false when they are not there.
    bool Bytes(int count, unsigned& value) { return Take(8 * count, value); }
    void SkipBytes(qsizetype count) { next_ += count; }

private:
    const unsigned char* data_;
    qsizetype size_;
    qsizetype next_;
    std::uint64_t hold_ = 0;
    int held_ = 0;
};

// Deflate's lengths and distances: the base of each symbol and its extra bits.
constexpr std::array<unsigned short, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                        15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<unsigned char, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<unsigned short, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<unsigned char, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                          4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                          9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order a dynamic block gives its code lengths' code in.
constexpr std::array<unsigned char, 19> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// A fixed code's symbols by the next nine bits as they come: the symbol and its code's length.
struct Fixed {
    unsigned short Symbol;
    unsigned char Length;
};
constexpr std::array<Fixed, 512> kFixed = [] {
    std::array<Fixed, 512> table{};
    const auto add = [&table](unsigned symbol, unsigned code, unsigned length) {
        // The code's bits come highest first: reversed, they are the lowest of the nine.
        unsigned reversed = 0;
        for (unsigned i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1U) << (length - 1 - i);
        for (unsigned high = 0; high < (1U << (9 - length)); ++high)
            table[reversed | high << length] = {static_cast<unsigned short>(symbol),
                                                static_cast<unsigned char>(length)};
    };
    for (unsigned symbol = 0; symbol < 288; ++symbol) {
        if (symbol < 144)
            add(symbol, 0x30 + symbol, 8);
        else if (symbol < 256)
            add(symbol, 0x190 + symbol - 144, 9);
        else if (symbol < 280)
            add(symbol, symbol - 256, 7);
        else
            add(symbol, 0xc0 + symbol - 280, 8);
    }
    return table;
}();

// A fixed code's next symbol; false when the bytes end first.
bool fixedSymbol(Bits& bits, unsigned& symbol) {
    if (bits.Have(9)) [[likely]] {
        const Fixed fixed = kFixed[bits.Peek(9)];
        bits.Drop(fixed.Length);
        symbol = fixed.Symbol;
        return true;
    }
    for (int length = 7;; ++length) {
        if (!bits.Have(length))
            return false;
        const Fixed fixed = kFixed[bits.Peek(length)];
        if (fixed.Length <= length) {
            bits.Drop(fixed.Length);
            symbol = fixed.Symbol;
            return true;
        }
    }
}

// The next symbol of a fixed code's distances: five bits, the first the highest.
bool fixedDistance(Bits& bits, unsigned& code) {
    unsigned low = 0;
    if (!bits.Take(5, low))
        return false;
    code = 0;
    for (int i = 0; i < 5; ++i)
        code |= ((low >> i) & 1U) << (4 - i);
    return true;
}

// Whether the code lengths of a dynamic block's code-length code make a code zlib takes: neither
// more codes than the lengths hold nor fewer (none at all is left to zlib).
bool codeLengthsTaken(const std::array<unsigned char, 19>& lengths) {
    std::array<int, 8> count{};
    for (const unsigned char length : lengths)
        ++count[length];
    int left = 1;
    bool any = false;
    for (size_t length = 1; length < count.size(); ++length) {
        left = left * 2 - count[length];
        any = any || count[length] != 0;
        if (left < 0)
            return false;
    }
    return !any || left == 0;
}

}  // namespace

StreamHead::Verdict StreamHead::Read(const unsigned char* data, qsizetype size, qsizetype least,
                                     Place& place) {
    if (place.Bit == 0) {
        if (size < 2)
            return Verdict::Short;
        if (data[0] == 0x1f && data[1] == 0x8b) {
            // gzip: method and flags, then its time, extra flags and system; a name, comment,
            // extra field or header check is left to zlib.
            if (size < 4)
                return Verdict::Short;
            if (data[2] != 8 || (data[3] & 0xe0) != 0)
                return Verdict::Damaged;
            if ((data[3] & 0x1e) != 0)
                return Verdict::Open;
            place.Bit = 10 * 8;
        } else {
            // zlib: the header the stream was told by, method 8 and no preset dictionary.
            if (data[0] != 0x78 || ((data[0] << 8) + data[1]) % 31 != 0 || (data[1] & 0x20) != 0)
                return Verdict::Open;
            place.Bit = 2 * 8;
        }
    }
    Bits bits(data, size, place.Bit);
    for (;;) {
        if (!place.InFixed) {
            unsigned last = 0;
            unsigned type = 0;
            if (!bits.Take(1, last) || !bits.Take(2, type))
                return Verdict::Short;
            if (type == 3)
                return Verdict::Damaged;
            if (type == 0) {
                bits.ToByte();
                unsigned lengths = 0;
                if (!bits.Bytes(4, lengths))
                    return Verdict::Short;
                return (lengths & 0xffff) != ((lengths >> 16) ^ 0xffff) ? Verdict::Damaged
                                                                        : Verdict::Open;
            }
            if (type == 2) {
                unsigned lengths = 0;
                unsigned distances = 0;
                unsigned codeLengths = 0;
                if (!bits.Take(5, lengths) || !bits.Take(5, distances) ||
                    !bits.Take(4, codeLengths))
                    return Verdict::Short;
                if (lengths + 257 > 286 || distances + 1 > 30)
                    return Verdict::Damaged;
                std::array<unsigned char, 19> code{};
                for (unsigned i = 0; i < codeLengths + 4; ++i) {
                    unsigned length = 0;
                    if (!bits.Take(3, length))
                        return Verdict::Short;
                    code[kLengthOrder[i]] = static_cast<unsigned char>(length);
                }
                return codeLengthsTaken(code) ? Verdict::Open : Verdict::Damaged;
            }
            place.InFixed = true;
            place.Last = last != 0;
            place.Bit = bits.At();
        }
        // A fixed code, symbol by symbol, each read whole before it counts.
        for (;;) {
            if (place.Made >= least)
                return Verdict::Open;
            unsigned symbol = 0;
            if (!fixedSymbol(bits, symbol))
                return Verdict::Short;
            if (symbol < 256) {
                ++place.Made;
                place.Bit = bits.At();
                continue;
            }
            if (symbol == 256)
                break;
            if (symbol > 285)
                return Verdict::Damaged;
            unsigned extra = 0;
            if (!bits.Take(kLengthExtra[symbol - 257], extra))
                return Verdict::Short;
            const unsigned length = kLengthBase[symbol - 257] + extra;
            unsigned distanceCode = 0;
            if (!fixedDistance(bits, distanceCode))
                return Verdict::Short;
            if (distanceCode > 29)
                return Verdict::Damaged;
            if (!bits.Take(kDistanceExtra[distanceCode], extra))
                return Verdict::Short;
            if (kDistanceBase[distanceCode] + extra > static_cast<unsigned>(place.Made))
                return Verdict::Damaged;
            place.Made += length;
            place.Bit = bits.At();
        }
        place.InFixed = false;
        place.Bit = bits.At();
        // The last block's end ends the stream: its check is zlib's to read.
        if (place.Last)
            return Verdict::Open;
    }
}
