/*
 * Keeps a set of record numbers from 1 to size_ as one bit each in 64-bit words, with lookup, set
 * algebra and a checksummed serial form. Words are allocated late: an empty words_ with a size
 * above 0 means no members. Two summaries save passes over the words: used_ lists the words that
 * can be non-zero unless its count is negative, and count_ holds the number of members, or -1 when
 * it must be counted again. Code that changes members must forget the cursor and keep words, list
 * and count in step. Failures return true.
 */
#include "platform/rtx/Bloom.h"

#include <zlib.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "platform/rtx/OutsideNumber.h"
#include "platform/rtx/SetFile.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/WordLoopClones.h"

// The word loops run over blocks of four words with every load of a block ahead of its stores,
// so that the compiler turns each block into vector instructions even at -O2 and even when the
// two operands are the same set.

namespace KxRtxOle {
namespace {

using Word = std::uint64_t;

constexpr qint32 kErrorNumber = 20000;
constexpr qint32 kOutOfMemory = 7;

// Serialised form (docs/formats.md, "Record-number sets").
constexpr char kMagic[4] = {'Q', 'R', 'N', 'S'};
constexpr quint8 kVersion = 1;
constexpr quint8 kLayoutBitmap = 0;
constexpr quint8 kLayoutList = 1;
// Magic in bytes 0 to 3, version in 4, layout in 5, two zero bytes, then four little-endian 32-bit
// fields: size at 8, member count at 12, payload length at 16 and checksum at 20. The payload
// follows at once.
constexpr qsizetype kHeaderSize = 24;
constexpr qsizetype kCrcOffset = 20;

// Rounds up to whole words: 0 gives 0, 64 gives 1 and 65 gives 2. The parameter is 64 bits wide so
// that adding 63 to a size near the qint32 limit cannot overflow.
std::size_t wordCount(qint64 size) {
    return static_cast<std::size_t>((size + 63) / 64);
}

void pushError(qint32 number, const char* procedure, const QString& text) {
    Utility::ErrorArgs args;
    args.number = number;
    args.source = QStringLiteral("KxRtxOle.Bloom.") + QLatin1String(procedure);
    args.description = text;
    Utility::ErrorPush(args);
}

// Forced inline so that the loop is compiled inside each caller, under whatever attributes that
// caller carries. The operands may be the same array, but must not overlap in part: a block's
// stores would then change words that a later block still has to load.
template <class Op>
[[gnu::always_inline]] inline void applyWords(Word* d, const Word* s, std::size_t n, Op op) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Word x0 = op(d[i], s[i]);
        const Word x1 = op(d[i + 1], s[i + 1]);
        const Word x2 = op(d[i + 2], s[i + 2]);
        const Word x3 = op(d[i + 3], s[i + 3]);
        d[i] = x0;
        d[i + 1] = x1;
        d[i + 2] = x2;
        d[i + 3] = x3;
    }
    // The last n % 4 words: with n = 10 the blocks cover words 0 to 7 and this loop does 8 and 9.
    for (; i < n; ++i)
        d[i] = op(d[i], s[i]);
}

QR_WIDE_CLONES void andWords(Word* d, const Word* s, std::size_t n) {
    applyWords(d, s, n, [](Word a, Word b) { return a & b; });
}

QR_WIDE_CLONES void orWords(Word* d, const Word* s, std::size_t n) {
    applyWords(d, s, n, [](Word a, Word b) { return a | b; });
}

QR_WIDE_CLONES void xorWords(Word* d, const Word* s, std::size_t n) {
    applyWords(d, s, n, [](Word a, Word b) { return a ^ b; });
}

QR_WIDE_CLONES void andNotWords(Word* d, const Word* s, std::size_t n) {
    applyWords(d, s, n, [](Word a, Word b) { return a & ~b; });
}

// Four separate sums keep the additions within a block independent of one another; the words left
// over go into the first.
QR_POPCNT_CLONES Word popcountWords(const Word* s, std::size_t n) {
    Word c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        c0 += static_cast<Word>(std::popcount(s[i]));
        c1 += static_cast<Word>(std::popcount(s[i + 1]));
        c2 += static_cast<Word>(std::popcount(s[i + 2]));
        c3 += static_cast<Word>(std::popcount(s[i + 3]));
    }
    for (; i < n; ++i)
        c0 += static_cast<Word>(std::popcount(s[i]));
    return c0 + c1 + c2 + c3;
}

QR_POPCNT_CLONES Word andCountWords(const Word* a, const Word* b, std::size_t n) {
    Word c = 0;
    for (std::size_t i = 0; i < n; ++i)
        c += static_cast<Word>(std::popcount(a[i] & b[i]));
    return c;
}

void putU32(char* p, quint32 v) {
    qToLittleEndian(v, p);
}
quint32 getU32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// Covers the header up to, but not including, the checksum field itself, then the payload. The
// header fields must therefore be final before this is called. An empty payload is allowed.
quint32 checksum(const char* header, const char* payload, std::size_t payloadSize) {
    uLong crc = crc32_z(0L, Z_NULL, 0);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(header), kCrcOffset);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(payload), payloadSize);
    return static_cast<quint32>(crc);
}

}  // namespace

Bloom::Bloom(qint32 size) {
    if (size > 0)
        (void)resize(size, "Class");
}

// Empties the set and gives it a new size without allocating, which is why it cannot fail. When
// the number of words stays the same, dropMembers can keep them and zero just the listed ones;
// from size 65 to 100, for instance, both need two words.
bool Bloom::resize(qint32 n, const char* /*procedure*/) {
    forgetCursor();
    if (wordCount(n) == words_.size())
        dropMembers();
    else
        words_.clear();  // the words come with the first member
    used_.count = 0;
    count_ = 0;
    size_ = n;
    return false;
}

// To be called before a member is stored. A set of size 0 needs no words and succeeds. New words
// are all zero, so the list of used words starts out empty and valid. The procedure name only
// serves the error report.
bool Bloom::haveWords(const char* procedure) {
    if (!words_.empty() || size_ == 0)
        return false;
    try {
        words_.assign(wordCount(size_), 0);
    } catch (const std::bad_alloc&) {
        pushError(
            kOutOfMemory, procedure,
            QCoreApplication::translate(
                "Bloom", "Memoria esaurita per un insieme di numeri di record di dimensione %1.")
                .arg(size_));
        return true;
    }
    used_.count = 0;
    return false;
}

// With a valid list only the listed words are zeroed and the array stays. Without one the array is
// cleared instead, which puts off zeroing every word until haveWords builds it again for the next
// member.
void Bloom::dropMembers() {
    if (used_.count >= 0) {
        for (qint32 i = 0; i < used_.count; ++i)
            words_[used_.index[i]] = 0;
    } else {
        words_.clear();
    }
    used_.count = 0;
    count_ = 0;
}

// Takes words that have become zero off the list, keeping the order of the rest. When the list has
// been given up its count is negative: the loop does not run and the minimum leaves the count
// negative, so callers need not test for that first.
void Bloom::compactUsedWords() {
    qint32 kept = 0;
    for (qint32 i = 0; i < used_.count; ++i) {
        if (words_[used_.index[i]] != 0)
            used_.index[kept++] = used_.index[i];
    }
    used_.count = std::min(used_.count, kept);
}

// The list is in the order in which words came into use, so it is sorted in the caller's buffer,
// which must have room for all its entries. A result of 0 can mean an empty list or one given up;
// only used_.count tells them apart.
qint32 Bloom::sortedUsedWords(std::uint32_t* out) const {
    const qint32 n = std::max(used_.count, 0);
    std::copy(used_.index, used_.index + n, out);
    std::sort(out, out + n);
    return n;
}

// Callers may expect one word per 64 numbers, so a set still without words gets them here. If
// memory runs out the error is left pending and the vector returned is empty although the size is
// not 0.
const std::vector<std::uint64_t>& Bloom::Words() const {
    if (words_.empty() && size_ > 0) {
        // Logically const: the same members, held in words.
        (void)const_cast<Bloom*>(this)->haveWords("Words");
    }
    return words_;
}

bool Bloom::Dimension(qint32 n) {
    if (n < 0) {
        pushError(kErrorNumber, "Dimension",
                  QCoreApplication::translate(
                      "Bloom", "Dimensione non valida dell'insieme di numeri di record: %1.")
                      .arg(n));
        return true;
    }
    return resize(n, "Dimension");
}

// Adds the numbers 1 to n and keeps members above n. The set grows when n exceeds its size but
// never shrinks, and n = 0 changes nothing.
bool Bloom::Fill(qint32 n) {
    forgetCursor();
    if (n < 0) {
        pushError(kErrorNumber, "Fill",
                  QCoreApplication::translate(
                      "Bloom", "Dimensione non valida dell'insieme di numeri di record: %1.")
                      .arg(n));
        return true;
    }
    if (n == 0)
        return false;
    if (n > size_) {
        try {
            // A set without words gets them all zeroed, then the new ones.
            if (words_.empty())
                words_.assign(wordCount(size_), 0);
            words_.resize(wordCount(n), 0);
        } catch (const std::bad_alloc&) {
            pushError(kOutOfMemory, "Fill",
                      QCoreApplication::translate(
                          "Bloom",
                          "Memoria esaurita per un insieme di numeri di record di dimensione %1.")
                          .arg(n));
            return true;
        }
        // The size is raised only after the words have been obtained, so a failed allocation
        // leaves the old size in force.
        size_ = n;
    } else if (haveWords("Fill")) {
        return true;
    }
    forgetUsedWords();
    // A fill up to the size makes every number a member, so the count is known. After a shorter
    // fill there may be members above n, and they have to be counted.
    count_ = n == size_ ? n : -1;
    const std::size_t full = static_cast<std::size_t>(n) / 64;
    std::fill(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(full), ~Word{0});
    // For n = 70, word 0 is filled whole and rest is 6, so bits 0 to 5 of word 1 are set: numbers
    // 65 to 70. They are combined with the word to keep the members above n.
    if (const unsigned rest = static_cast<unsigned>(n) % 64; rest != 0)
        words_[full] |= (Word{1} << rest) - 1;
    return false;
}

void Bloom::Free() {
    forgetCursor();
    dropMembers();
}

// Counts only when the cached value is negative, over the listed words if the list is valid and
// over all of them if not, then stores the result for later calls.
qint32 Bloom::Count() const {
    if (count_ >= 0)
        return count_;
    Word count = 0;
    if (used_.count >= 0) {
        for (qint32 i = 0; i < used_.count; ++i)
            count += static_cast<Word>(std::popcount(words_[used_.index[i]]));
    } else {
        count = popcountWords(words_.data(), words_.size());
    }
    count_ = static_cast<qint32>(count);
    return count_;
}

bool Bloom::IsMember(qint32 n) const {
    if (n < 1 || n > size_ || words_.empty())
        return false;
    // Number n is bit n - 1: number 65 is bit 64, which is bit 0 of word 1.
    const auto bit = static_cast<std::size_t>(n - 1);
    return (words_[bit >> 6] >> (bit & 63)) & 1;
}

// Numbers outside 1 to size_ are ignored without an error, and so is removing from a set without
// words. A true result therefore means only that memory ran out.
bool Bloom::SetMember(qint32 n, bool on) {
    forgetCursor();
    if (n < 1 || n > size_ || (!on && words_.empty()))
        return false;
    if (on && haveWords("SetMember"))
        return true;
    const auto bit = static_cast<std::size_t>(n - 1);
    const Word mask = Word{1} << (bit & 63);
    Word& word = words_[bit >> 6];
    // Leaving when the bit already has the wanted state is what allows the count to move by
    // exactly one further down.
    if (on == ((word & mask) != 0))
        return false;
    if (on) {
        noteWord(bit >> 6);
        word |= mask;
    } else {
        word &= ~mask;
        // A word that has just become zero must leave the list, as the list is kept to words in
        // use.
        if (word == 0)
            compactUsedWords();
    }
    if (count_ >= 0)
        count_ += on ? 1 : -1;
    return false;
}

// Finds the smallest member above n, or 0 if there is none; a negative n starts from the
// beginning. The range test also keeps the word index within the array.
qint32 Bloom::nextMemberScan(qint32 n) const {
    if (n < 0)
        n = 0;
    if (n >= size_ || words_.empty())
        return 0;
    // Number n + 1 is bit n; the cursor goes where a walk that had just given n would be.
    const auto w = static_cast<std::size_t>(n) >> 6;
    cursor_.index = w;
    // Hides the numbers up to n: for n = 66 the word is 1 and its bits 0 and 1, numbers 65 and 66,
    // are masked off.
    cursor_.rest = words_[w] & (~Word{0} << (static_cast<unsigned>(n) & 63));
    return stepCursor();
}

// Finds the largest member below n, or 0 if there is none. An n of 0 or above the size starts from
// the top, with size_ itself included; a negative n finds nothing.
qint32 Bloom::PreviousMember(qint32 n) const {
    if (n < 0)
        return 0;
    // Members below `limit` are bits 0 .. limit - 2.
    const qint64 limit = (n == 0 || n > size_) ? qint64{size_} + 1 : qint64{n};
    if (limit < 2 || words_.empty())
        return 0;
    const auto top = static_cast<std::size_t>(limit - 2);
    auto w = top >> 6;
    // Keeps bits 0 to top of the first word: for n = 66, top is 64, so only bit 0 of word 1,
    // number 65, is left before the walk goes down to word 0.
    Word word = words_[w] & (~Word{0} >> (63 - (top & 63)));
    while (word == 0) {
        if (w == 0)
            return 0;
        word = words_[--w];
    }
    return static_cast<qint32>(w * 64 + static_cast<std::size_t>(63 - std::countl_zero(word)) + 1);
}

qint32 Bloom::OrdinalOf(qint32 n) const {
    if (!IsMember(n))
        return 0;
    const auto bit = static_cast<std::size_t>(n - 1);
    const std::size_t w = bit >> 6;
    // Keeps the member's own bit and those below it. For bit 63 the shift of 2 gives 0 and
    // subtracting 1 gives all ones, which is the mask wanted; shifting 1 by 64 instead would be
    // undefined.
    const Word below = words_[w] & ((Word{2} << (bit & 63)) - 1);
    return static_cast<qint32>(popcountWords(words_.data(), w) +
                               static_cast<Word>(std::popcount(below)));
}

// The reverse of OrdinalOf, except that a missing member gives -1 here and 0 there. With members
// 3, 65 and 70 and ordinal 3, word 0 takes one off, leaving 2; one lowest bit is cleared in word
// 1, and the next, bit 5, gives 64 + 5 + 1 = 70.
qint32 Bloom::MemberAt(qint32 ordinal) const {
    if (ordinal < 1)
        return -1;
    auto left = static_cast<Word>(ordinal);
    for (std::size_t w = 0; w < words_.size(); ++w) {
        Word word = words_[w];
        const auto here = static_cast<Word>(std::popcount(word));
        if (left > here) {
            left -= here;
            continue;
        }
        while (--left > 0)
            word &= word - 1;
        return static_cast<qint32>(w * 64 + static_cast<std::size_t>(std::countr_zero(word)) + 1);
    }
    return -1;
}

// Adds record numbers packed as 32-bit little-endian values. A block with fewer than count numbers
// still has those it holds added before the error is returned, so a failure does not mean an
// unchanged set.
bool Bloom::AddPacked(const QByteArray& block, qint32 count) {
    forgetCursor();
    if (count < 0) {
        pushError(kErrorNumber, "AddPacked",
                  QCoreApplication::translate(
                      "Bloom", "Conteggio %1 di numeri di record compressi non valido.")
                      .arg(count));
        return true;
    }
    const qsizetype held = block.size() / 4;
    const qsizetype take = std::min<qsizetype>(count, held);
    const char* p = block.constData();
    if (take > 0 && haveWords("AddPacked"))
        return true;
    // The count goes on as the numbers come: no pass over the words afterwards.
    qint32 added = 0;
    for (qsizetype i = 0; i < take; ++i) {
        // Stored values above the qint32 range turn negative here and are skipped by the range
        // test, as are 0 and numbers beyond the size.
        const auto n = static_cast<qint32>(getU32(p + 4 * i));
        if (n >= 1 && n <= size_) {
            const auto bit = static_cast<std::size_t>(n - 1);
            noteWord(bit >> 6);
            Word& word = words_[bit >> 6];
            const Word mask = Word{1} << (bit & 63);
            // Looked up before the bit is set, so that a number repeated in the block or already
            // in the set is counted once.
            added += (word & mask) == 0 ? 1 : 0;
            word |= mask;
        }
    }
    if (count_ >= 0)
        count_ += added;
    if (take < count) {
        pushError(
            kErrorNumber, "AddPacked",
            QCoreApplication::translate("Bloom", "Il blocco contiene %1 numeri di record, non %2.")
                .arg(held)
                .arg(count));
        return true;
    }
    return false;
}

// Each operation works on the words that can change: this set's few listed words, or the
// other set's, else every word.

bool Bloom::And(const Bloom& other) {
    forgetCursor();
    if (words_.empty())
        return false;
    if (other.words_.empty()) {
        dropMembers();
        return false;
    }
    count_ = -1;
    // Numbers the other set cannot hold are not in it.
    const std::size_t n = std::min(words_.size(), other.words_.size());
    // Words off this set's own list are zero already, so only the listed ones can lose members.
    if (used_.count >= 0) {
        for (qint32 i = 0; i < used_.count; ++i) {
            const std::size_t w = used_.index[i];
            words_[w] &= w < n ? other.words_[w] : Word{0};
        }
        compactUsedWords();
        return false;
    }
    if (other.used_.count >= 0) {
        // The members that stay lie in the other set's words: those words kept, the rest cleared.
        Word kept[UsedWords::kMost];
        const UsedWords list = other.used_;
        for (qint32 i = 0; i < list.count; ++i) {
            const std::size_t w = list.index[i];
            kept[i] = w < n ? words_[w] & other.words_[w] : Word{0};
        }
        // The common words are safe in kept by now, so the whole array can be wiped. The list
        // restarts empty and takes in only the words put back, which gives this set a valid list
        // again.
        std::fill(words_.begin(), words_.end(), Word{0});
        used_.count = 0;
        for (qint32 i = 0; i < list.count; ++i) {
            if (kept[i] != 0) {
                noteWord(list.index[i]);
                words_[list.index[i]] = kept[i];
            }
        }
        return false;
    }
    andWords(words_.data(), other.words_.data(), n);
    std::fill(words_.begin() + static_cast<std::ptrdiff_t>(n), words_.end(), Word{0});
    return false;
}

// A set of size 0 takes over the other's size and members whole. Any other set keeps its size, and
// members of the other set beyond it are left out.
bool Bloom::Or(const Bloom& other) {
    forgetCursor();
    if (size_ == 0 && other.size_ > 0) {
        try {
            words_ = other.words_;
        } catch (const std::bad_alloc&) {
            pushError(kOutOfMemory, "Or",
                      QCoreApplication::translate(
                          "Bloom",
                          "Memoria esaurita per un insieme di numeri di record di dimensione %1.")
                          .arg(other.size_));
            return true;
        }
        size_ = other.size_;
        used_ = other.used_;
        count_ = other.count_;
        return false;
    }
    if (other.words_.empty() || other.count_ == 0)
        return false;
    // Into an empty set the other's members come as they are, and so does their count.
    const qint32 count = count_ == 0 && other.size_ <= size_ ? other.count_ : -1;
    if (words_.empty() && other.used_.count < 0) {
        // Copied, not cleared and then combined: one pass over the words.
        const std::size_t n = std::min(wordCount(size_), other.words_.size());
        try {
            words_.assign(other.words_.begin(),
                          other.words_.begin() + static_cast<std::ptrdiff_t>(n));
            words_.resize(wordCount(size_), 0);
        } catch (const std::bad_alloc&) {
            words_.clear();
            pushError(kOutOfMemory, "Or",
                      QCoreApplication::translate(
                          "Bloom",
                          "Memoria esaurita per un insieme di numeri di record di dimensione %1.")
                          .arg(size_));
            return true;
        }
        forgetUsedWords();
        count_ = count;
        trimTail();
        return false;
    }
    if (haveWords("Or"))
        return true;
    count_ = count;
    const std::size_t n = std::min(words_.size(), other.words_.size());
    if (other.used_.count >= 0) {
        for (qint32 i = 0; i < other.used_.count; ++i) {
            const std::size_t w = other.used_.index[i];
            if (w < n && other.words_[w] != 0) {
                noteWord(w);
                words_[w] |= other.words_[w];
            }
        }
    } else {
        forgetUsedWords();
        orWords(words_.data(), other.words_.data(), n);
    }
    // The last word may have received numbers above the size: with size 70, combining word 1 of a
    // larger set can bring in 71 to 128.
    trimTail();
    return false;
}

// Keeps the numbers that are in exactly one of the two sets, within this set's size. Words are
// needed even if this set is empty, because the other's members then all come in.
bool Bloom::Xor(const Bloom& other) {
    forgetCursor();
    if (other.words_.empty() || other.count_ == 0)
        return false;
    if (haveWords("Xor"))
        return true;
    count_ = -1;
    const std::size_t n = std::min(words_.size(), other.words_.size());
    if (other.used_.count >= 0) {
        for (qint32 i = 0; i < other.used_.count; ++i) {
            const std::size_t w = other.used_.index[i];
            if (w < n) {
                noteWord(w);
                words_[w] ^= other.words_[w];
            }
        }
        // Equal words cancel to zero and must come off the list.
        compactUsedWords();
    } else {
        forgetUsedWords();
        xorWords(words_.data(), other.words_.data(), n);
    }
    trimTail();
    return false;
}

bool Bloom::Exclude(const Bloom& other) {
    forgetCursor();
    if (words_.empty() || other.words_.empty() || other.count_ == 0)
        return false;
    count_ = -1;
    const std::size_t n = std::min(words_.size(), other.words_.size());
    // Either list will do: a word missing from this set's list has nothing to lose, and one
    // missing from the other's list removes nothing. This set's own list is preferred; if neither
    // is valid every word is visited.
    const UsedWords& list = used_.count >= 0 ? used_ : other.used_;
    if (list.count >= 0) {
        for (qint32 i = 0; i < list.count; ++i) {
            const std::size_t w = list.index[i];
            if (w < n)
                words_[w] &= ~other.words_[w];
        }
        compactUsedWords();
        return false;
    }
    andNotWords(words_.data(), other.words_.data(), n);
    return false;
}

// Intersects only if the sets share a member, and otherwise leaves this set as it is. So {1, 2}
// with {2, 5} becomes {2}, while {1, 2} with {5} stays {1, 2}. The test stores nothing, so the set
// is still whole when And runs.
bool Bloom::Combine(const Bloom& other) {
    if (words_.empty() || other.words_.empty())
        return false;
    const std::size_t n = std::min(words_.size(), other.words_.size());
    Word common = 0;
    const UsedWords& list = used_.count >= 0 ? used_ : other.used_;
    if (list.count >= 0) {
        for (qint32 i = 0; i < list.count; ++i) {
            const std::size_t w = list.index[i];
            if (w < n)
                common |= words_[w] & other.words_[w];
        }
    } else {
        common = andCountWords(words_.data(), other.words_.data(), n);
    }
    if (common == 0)
        return false;
    return And(other);
}

// Restores the rule that no bit above size_ is set, on which counting and comparing words rely.
// With size 70, rest is 6 and the last word keeps bits 0 to 5. If that empties the word, it leaves
// the list.
void Bloom::trimTail() {
    if (const unsigned rest = static_cast<unsigned>(size_) % 64; rest != 0 && !words_.empty()) {
        Word& last = words_.back();
        if (last != 0 && (last &= (Word{1} << rest) - 1) == 0)
            compactUsedWords();
    }
}

bool Bloom::operator==(const Bloom& other) const {
    if (size_ != other.size_)
        return false;
    if (words_.size() == other.words_.size())
        return words_ == other.words_;
    // One of them has no words: the other must have no members.
    return Count() == 0 && other.Count() == 0;
}

QByteArray Bloom::Serialize() const {
    const auto count = static_cast<Word>(Count());
    std::size_t used = words_.size();
    while (used > 0 && words_[used - 1] == 0)
        --used;
    // A sparse set is smaller as a list of its numbers than as a bitmap.
    const bool list = count * 4 < used * 8;
    // At four bytes a number against eight a word, the list wins below two members per word. Three
    // members over two words take 12 bytes against 16; with four members both take 16 and the
    // bitmap is used.
    const std::size_t payload = list ? count * 4 : used * 8;

    QByteArray out(kHeaderSize + static_cast<qsizetype>(payload), '\0');
    char* h = out.data();
    std::memcpy(h, kMagic, 4);
    h[4] = static_cast<char>(kVersion);
    h[5] = static_cast<char>(list ? kLayoutList : kLayoutBitmap);
    putU32(h + 8, static_cast<quint32>(size_));
    putU32(h + 12, static_cast<quint32>(count));
    putU32(h + 16, static_cast<quint32>(payload));
    char* p = h + kHeaderSize;
    if (list) {
        ForEachMember([&p](qint32 n) {
            putU32(p, static_cast<quint32>(n));
            p += 4;
        });
    } else if constexpr (std::endian::native == std::endian::little) {
        // An empty set has no words: memcpy takes no null pointer, even for no bytes.
        if (payload > 0)
            std::memcpy(p, words_.data(), payload);
    } else {
        for (std::size_t w = 0; w < used; ++w)
            qToLittleEndian(words_[w], p + 8 * w);
    }
    // Last, because it covers the fields and the payload written above.
    putU32(h + kCrcOffset, checksum(h, h + kHeaderSize, payload));
    return out;
}

// Reads one set at offset and moves offset past it, so sets can lie one after another. Everything
// is checked and built in a local array first; on failure the set and the offset stay as they
// were, and reason, which may be null, gets the text. No error is pushed here.
bool Bloom::Deserialize(const QByteArray& data, qsizetype& offset, QString* reason,
                        qint32 largest) {
    auto fail = [reason](const QString& text) {
        if (reason)
            *reason = text;
        return true;
    };
    if (offset < 0 || offset > data.size())
        return fail(
            QCoreApplication::translate("Bloom", "nessun dato alla posizione %1").arg(offset));
    const qsizetype available = data.size() - offset;
    if (available == 0)
        return fail(
            QCoreApplication::translate("Bloom", "nessun insieme di numeri di record (vuoto)"));
    const char* h = data.constData() + offset;
    if (available < kHeaderSize || std::memcmp(h, kMagic, 4) != 0) {
        if (available >= 4 && std::memcmp(h, kMagic, 4) == 0)
            return fail(
                QCoreApplication::translate("Bloom", "insieme di numeri di record troncato"));
        return fail(QCoreApplication::translate("Bloom", "non è un insieme di numeri di record"));
    }
    const auto version = static_cast<quint8>(h[4]);
    const auto layout = static_cast<quint8>(h[5]);
    if (version != kVersion)
        return fail(QCoreApplication::translate(
                        "Bloom", "insieme di numeri di record di versione sconosciuta %1")
                        .arg(version));
    const quint32 size = getU32(h + 8);
    const quint32 count = getU32(h + 12);
    const quint32 payload = getU32(h + 16);
    if (payload > available - kHeaderSize)
        return fail(QCoreApplication::translate("Bloom", "insieme di numeri di record troncato"));
    const char* p = h + kHeaderSize;
    if (checksum(h, p, payload) != getU32(h + kCrcOffset))
        return fail(QCoreApplication::translate(
            "Bloom", "insieme di numeri di record danneggiato (somma di controllo errata)"));
    // A sound checksum over unsound contents: written by something else, refused all the same.
    const auto damaged = [&fail]() {
        return fail(
            QCoreApplication::translate("Bloom", "insieme di numeri di record danneggiato"));
    };
    if (h[6] != 0 || h[7] != 0 || size > static_cast<quint32>(std::numeric_limits<qint32>::max()) ||
        count > size)
        return damaged();
    // The size is the file's word: it must fit the catalogue before it costs any memory.
    if (!OutsideNumber::Within(static_cast<qint64>(size), 0, std::min(largest, kLargestSize)))
        return fail(QCoreApplication::translate(
                        "Bloom",
                        "insieme di numeri di record di dimensione %1, più grande del suo catalogo")
                        .arg(size));

    // A set without members needs no words (a bitmap of zero words is still checked).
    std::vector<Word> words;
    if (count > 0 || (layout == kLayoutBitmap && payload > 0)) {
        try {
            words.assign(wordCount(size), 0);
        } catch (const std::bad_alloc&) {
            return fail(
                QCoreApplication::translate(
                    "Bloom", "memoria esaurita per un insieme di numeri di record di dimensione %1")
                    .arg(size));
        }
    }
    if (layout == kLayoutBitmap) {
        if (payload % 8 != 0 || payload / 8 > wordCount(size))
            return damaged();
        const std::size_t used = payload / 8;
        if constexpr (std::endian::native == std::endian::little) {
            if (payload > 0)  // no words for an empty set: memcpy takes no null pointer
                std::memcpy(words.data(), p, payload);
        } else {
            for (std::size_t w = 0; w < used; ++w)
                words[w] = qFromLittleEndian<Word>(p + 8 * w);
        }
        if (const unsigned rest = size % 64;
            rest != 0 && used > 0 && used == words.size() && (words.back() >> rest) != 0)
            return damaged();
        if (popcountWords(words.data(), used) != count)
            return damaged();
    } else if (layout == kLayoutList) {
        // Multiplied in 64 bits so that a large count cannot wrap round to a matching payload
        // length.
        if (payload != static_cast<quint64>(count) * 4)
            return damaged();
        quint32 previous = 0;
        for (quint32 i = 0; i < count; ++i) {
            const quint32 n = getU32(p + 4 * i);
            // Demands strictly rising numbers. As previous starts at 0, this one test refuses 0,
            // duplicates and wrong order.
            if (n <= previous || n > size)
                return damaged();
            previous = n;
            words[(n - 1) >> 6] |= Word{1} << ((n - 1) & 63);
        }
    } else {
        return fail(QCoreApplication::translate(
                        "Bloom", "insieme di numeri di record di formato sconosciuto %1")
                        .arg(layout));
    }
    forgetCursor();
    if (count == 0)
        words.clear();
    // A set with members gets no list, even when it was stored as one, so later operations visit
    // all its words. An empty set starts with a valid empty list.
    used_.count = count == 0 ? 0 : -1;
    count_ = static_cast<qint32>(count);
    size_ = static_cast<qint32>(size);
    words_.swap(words);
    offset += kHeaderSize + payload;
    return false;
}

bool Bloom::Write(QIODevice& device) const {
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    const QString name = file ? SetFileShown(file->fileName()) : QStringLiteral("(device)");
    QByteArray bytes;
    try {
        bytes = Serialize();
    } catch (const std::bad_alloc&) {
        pushError(kOutOfMemory, "Write",
                  QCoreApplication::translate(
                      "Bloom", "Memoria esaurita scrivendo un insieme di numeri di record in %1.")
                      .arg(name));
        return true;
    }
    // A short write counts as a failure too, as the record would be cut off.
    if (!device.isWritable() || device.write(bytes) != bytes.size()) {
        pushError(kErrorNumber, "Write",
                  QCoreApplication::translate(
                      "Bloom", "Impossibile scrivere l'insieme di numeri di record in %1: %2")
                      .arg(name, device.errorString()));
        return true;
    }
    return false;
}

bool Bloom::SaveFile(const QString& path) const {
    return SetFileWrite(path, QStringLiteral("KxRtxOle.Bloom.SaveFile"), {this});
}

// Read failures leave the set unchanged, as Deserialize replaces it only at its end. Its bare
// reason is worked into an error naming the file.
bool Bloom::LoadFile(const QString& path) {
    QByteArray data;
    if (SetFileRead(path, QStringLiteral("KxRtxOle.Bloom.LoadFile"), data))
        return true;
    qsizetype offset = 0;
    QString reason;
    if (Deserialize(data, offset, &reason)) {
        pushError(
            kErrorNumber, "LoadFile",
            QCoreApplication::translate(
                "Bloom", "Il file %1 non può essere letto come insieme di numeri di record: %2.")
                .arg(SetFileShown(path), reason));
        return true;
    }
    return false;
}

}  // namespace KxRtxOle
