#pragma once

#include <QByteArray>
#include <QString>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

class QIODevice;

namespace KxRtxOle {

// A record-number set: a set of the numbers 1 to its size, held as a plain bitset of 64-bit
// words (number n is bit (n - 1) % 64 of word (n - 1) / 64; bits above the size are always 0).
// A set costs what its members cost, not what its size does: a set with no members holds no
// words at all (the zeroed words come with its first member), a set whose members lie in a few
// words knows which, and is cleared, counted and combined over those words only, and the count
// is kept until the set changes.
// Numbers outside 1..Size() are ignored by every operation (never undefined behaviour);
// operations between sets of different sizes work on the numbers both can hold and keep this
// set's size, except that OR into a set of size 0 adopts the other set's size (a copy).
// Failure flags are true on failure, and the reason is the pending error.
// Like other value classes, one set is for one thread at a time, even for reading: NextMember
// keeps a cursor.
class Bloom final {
public:
    Bloom() = default;
    // A set of that size with no members; a negative size gives size 0.
    explicit Bloom(qint32 size);
    Bloom(const Bloom&) = default;
    Bloom& operator=(const Bloom&) = default;
    // A moved-from set is empty with size 0.
    Bloom(Bloom&& other) noexcept
        : size_(std::exchange(other.size_, 0)),
          words_(std::exchange(other.words_, {})),
          cursor_(std::exchange(other.cursor_, {})),
          used_(std::exchange(other.used_, {})),
          count_(std::exchange(other.count_, 0)) {}
    Bloom& operator=(Bloom&& other) noexcept {
        size_ = std::exchange(other.size_, 0);
        words_ = std::exchange(other.words_, {});
        cursor_ = std::exchange(other.cursor_, {});
        used_ = std::exchange(other.used_, {});
        count_ = std::exchange(other.count_, 0);
        return *this;
    }

    // Empties the set and makes n its size (n >= 0). No words are allocated until a member comes;
    // a set that held members in a few words only has just those words cleared.
    [[nodiscard]] bool Dimension(qint32 n);
    // Every number 1..n becomes a member (the set grows to n when it is smaller).
    [[nodiscard]] bool Fill(qint32 n);
    // Drops the members; the size stays.
    void Free();

    qint32 Size() const { return size_; }
    qint32 Count() const;
    bool IsMember(qint32 n) const;
    // Adds or removes n; a number outside 1..Size() is ignored and is no failure.
    [[nodiscard]] bool SetMember(qint32 n, bool on);

    // The smallest member above n, 0 when none (0, or any n below 1, gives the first member).
    qint32 NextMember(qint32 n) const;
    // Calls visit(n) for every member n from `first` to `last`, in ascending order, at the cost
    // of a plain loop over the words: the walk for set operations and writers. A visit may
    // return a bool; true stops the walk, and ForEachMember then returns true. The set must not
    // change while it is walked (other sets may).
    template <class Visit>
    bool ForEachMember(Visit&& visit, qint32 first = 1,
                       qint32 last = std::numeric_limits<qint32>::max()) const;
    // The greatest member below n, 0 when none (0, or any n above Size(), gives the last member).
    qint32 PreviousMember(qint32 n) const;
    // Rank of member n from 1; 0 when n is not a member.
    qint32 OrdinalOf(qint32 n) const;
    // The member of rank `ordinal` (first rank 1); -1 when none.
    qint32 MemberAt(qint32 ordinal) const;

    // Adds the first `count` numbers of a block of little-endian 32-bit numbers; numbers outside
    // 1..Size() are skipped. Fails when count is negative or the block holds fewer numbers (the
    // numbers it does hold are added).
    [[nodiscard]] bool AddPacked(const QByteArray& block, qint32 count);

    // this := this AND / OR / XOR / AND NOT other, in place. OR into a freshly dimensioned set
    // copies.
    [[nodiscard]] bool And(const Bloom& other);
    [[nodiscard]] bool Or(const Bloom& other);
    [[nodiscard]] bool Xor(const Bloom& other);
    [[nodiscard]] bool Exclude(const Bloom& other);
    // Filter combination: keeps the members of this set that are also in `other` and, when none
    // would remain, keeps the set as it was.
    [[nodiscard]] bool Combine(const Bloom& other);

    // One set in its own file (see docs/formats.md). LoadFile reads the first set of the file, so
    // it also reads the key set of a pair file. On failure the set is left as it was.
    [[nodiscard]] bool LoadFile(const QString& path);
    [[nodiscard]] bool SaveFile(const QString& path) const;

    // The largest size a set read from outside may declare: no catalogue needs more (a record
    // table holds at most 9,999,999 records, and an index a few keys a record), and a set of
    // this size costs 8 MiB. A set file of a few bytes can ask for no more than that.
    static constexpr qint32 kLargestSize = 1 << 26;

    // The self-delimiting serialised form, used by set files, pair files and the text form.
    QByteArray Serialize() const;
    // Reads one serialised set from `data` at `offset` (0-based) and advances it past the set.
    // Returns true when the data is damaged, truncated or not a set, or declares a size above
    // `largest` (the record table it belongs to, when the caller knows it), before anything is
    // allocated; then the set and `offset` are unchanged and `reason` (when given) says what is
    // wrong. Records no error.
    [[nodiscard]] bool Deserialize(const QByteArray& data, qsizetype& offset,
                                   QString* reason = nullptr, qint32 largest = kLargestSize);
    // Appends the serialised set to an open device.
    [[nodiscard]] bool Write(QIODevice& device) const;

    // Every word of the set (a set without members gets its zeroed words here): for tests and
    // benchmarks that compare with bare word loops.
    const std::vector<std::uint64_t>& Words() const;

    bool operator==(const Bloom& other) const;

private:
    // Where the last NextMember stopped: the member it gave (0 for none), that member's word and
    // the word's members above it. Every change to the set forgets it.
    struct Cursor {
        qint32 number = 0;
        std::size_t index = 0;
        std::uint64_t rest = 0;
    };

    // The words that may hold members, while they are few (in no order): emptying, counting and
    // combining the set then work on those words only, where a pass over every word of a set of
    // millions costs more than loading a key's few numbers into it. Count -1: not known.
    struct UsedWords {
        static constexpr qint32 kMost = 64;
        qint32 count = 0;
        std::uint32_t index[kMost] = {};
    };

    // Keeps `used_` right when word w gets a member. Listed words are listed once, and a word
    // that loses its last member leaves the list (compactUsedWords), so that a word that gets
    // members again is not listed twice.
    void noteWord(std::size_t w) {
        if (used_.count < 0 || words_[w] != 0)
            return;
        if (used_.count == UsedWords::kMost)
            used_.count = -1;
        else
            used_.index[used_.count++] = static_cast<std::uint32_t>(w);
    }
    void forgetUsedWords() { used_.count = -1; }
    void compactUsedWords();
    // The zeroed words of a set that has none yet (its first member comes).
    [[nodiscard]] bool haveWords(const char* procedure);
    // Drops every member: the listed words are cleared, else the words go (their storage stays
    // for the next member).
    void dropMembers();
    // `used_`'s words in ascending order, into `out` (UsedWords::kMost long); their number.
    qint32 sortedUsedWords(std::uint32_t* out) const;
    qint32 nextMemberScan(qint32 n) const;
    qint32 stepCursor() const;
    void forgetCursor() { cursor_ = Cursor{}; }
    [[nodiscard]] bool resize(qint32 n, const char* procedure);
    void trimTail();

    qint32 size_ = 0;
    // Empty (no members) or one word for every 64 numbers of the size.
    std::vector<std::uint64_t> words_;
    mutable Cursor cursor_;
    UsedWords used_;
    // The number of members, -1 until counted after a change.
    mutable qint32 count_ = 0;
};

// Inline: a walk over the members calls it once for each. When n is the member it gave last,
// the rest of that member's word is at hand, and the step costs about as much as a plain loop
// over the words.
inline qint32 Bloom::NextMember(qint32 n) const {
    // In a walk n is nearly always the member given last.
    if (n <= 0 || n != cursor_.number) [[unlikely]]
        return nextMemberScan(n);
    return stepCursor();
}

// Moves the cursor to the first member among its word's rest or in the words after it; 0 (and
// no cursor) when there is none.
inline qint32 Bloom::stepCursor() const {
    std::uint64_t bits = cursor_.rest;
    std::size_t w = cursor_.index;
    while (bits == 0) {
        if (++w == words_.size()) {
            cursor_ = Cursor{};
            return 0;
        }
        bits = words_[w];
    }
    cursor_.index = w;
    cursor_.rest = bits & (bits - 1);
    cursor_.number =
        static_cast<qint32>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)) + 1);
    return cursor_.number;
}

template <class Visit>
bool Bloom::ForEachMember(Visit&& visit, qint32 first, qint32 last) const {
    if (first < 1)
        first = 1;
    if (last > size_)
        last = size_;
    if (first > last || words_.empty())
        return false;
    // Bits first - 1 .. last - 1.
    const auto low = static_cast<std::size_t>(first - 1);
    const auto high = static_cast<std::size_t>(last - 1);
    const std::size_t end = high >> 6;
    const std::uint64_t* words = words_.data();
    const auto visitWord = [&visit](std::uint64_t bits, std::size_t w) {
        const auto base = static_cast<qint32>(w * 64 + 1);
        for (; bits != 0; bits &= bits - 1) {
            const qint32 n = base + std::countr_zero(bits);
            if constexpr (std::is_same_v<std::invoke_result_t<Visit&, qint32>, bool>) {
                if (visit(n))
                    return true;
            } else {
                visit(n);
            }
        }
        return false;
    };
    // Members in a few words: just those words.
    if (used_.count >= 0) {
        std::uint32_t listed[UsedWords::kMost];
        const qint32 n = sortedUsedWords(listed);
        for (qint32 i = 0; i < n; ++i) {
            const std::size_t w = listed[i];
            if (w < (low >> 6) || w > end)
                continue;
            std::uint64_t bits = words[w];
            if (w == (low >> 6))
                bits &= ~std::uint64_t{0} << (low & 63);
            if (w == end)
                bits &= ~std::uint64_t{0} >> (63 - (high & 63));
            if (visitWord(bits, w))
                return true;
        }
        return false;
    }
    std::size_t w = low >> 6;
    std::uint64_t bits = words[w] & (~std::uint64_t{0} << (low & 63));
    for (; w < end; bits = words[++w]) {
        if (visitWord(bits, w))
            return true;
    }
    return visitWord(bits & (~std::uint64_t{0} >> (63 - (high & 63))), end);
}

}  // namespace KxRtxOle
