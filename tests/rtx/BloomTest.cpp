/*
 * Checks a set of numbers from 1 to a fixed size, kept as bits in 64-bit words, against a plain
 * vector-of-bool model. Helpers build the set and its model side by side, apply the same operation
 * to both and compare them number by number; hand-written cases add word edges, the file form,
 * damaged input and error reporting. Calls that change, save or load the set return true on
 * failure, so ASSERT_FALSE around one means it has to succeed. The last error lives outside the
 * set, so a test that provokes failures usually clears it first. The random generators have fixed
 * seeds, which keeps a failing input repeatable.
 */
#include "platform/rtx/Bloom.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "platform/rtx/SetFile.h"
#include "platform/rtx/UtilityErrors.h"

using KxRtxOle::Bloom;

namespace {

// The plain model the set is checked against: member[n] for n in 1..size.
struct Reference {
    // The highest number the model can hold; the lowest is 1, and 0 means that nothing fits.
    qint32 size = 0;
    std::vector<bool> member;

    // One slot more than the size lets a number index the vector directly. Slot 0 stays false, and
    // a model of size 0 still has that one slot.
    explicit Reference(qint32 n = 0) : size(n), member(static_cast<std::size_t>(n) + 1, false) {}
    // The range test comes before the index, so a number beyond the size reads as absent instead
    // of running off the vector. applyReference relies on this when b is smaller than a.
    bool has(qint32 n) const { return n >= 1 && n <= size && member[static_cast<std::size_t>(n)]; }
};

// A set and its model with the same members. Whoever changes one has to make the same change in
// the other before they are compared.
struct Pair {
    Bloom set;
    Reference ref;
};

// Puts each number in with probability `density`: 0.0 gives an empty set and 1.0 a full one.
Pair randomSet(qint32 size, double density, std::mt19937& rng) {
    Pair p{Bloom(size), Reference(size)};
    std::bernoulli_distribution pick(density);
    for (qint32 n = 1; n <= size; ++n) {
        if (pick(rng)) {
            // EXPECT and not ASSERT: the ASSERT macros return without a value, so they do not
            // compile in a function that returns a Pair.
            EXPECT_FALSE(p.set.SetMember(n, true));
            p.ref.member[static_cast<std::size_t>(n)] = true;
        }
    }
    return p;
}

// A failed ASSERT here leaves only this helper, and the calling test runs on. The size is checked
// first because the loop and the word arithmetic below depend on it.
void expectSame(const Bloom& set, const Reference& ref) {
    ASSERT_EQ(set.Size(), ref.size);
    qint32 count = 0;
    for (qint32 n = 1; n <= ref.size; ++n) {
        ASSERT_EQ(set.IsMember(n), ref.has(n)) << "number " << n;
        count += ref.has(n) ? 1 : 0;
    }
    // The model's tally is taken number by number, so a Count that has drifted from the bits shows
    // up here even when each IsMember answer is right.
    EXPECT_EQ(set.Count(), count);
    // Bits above the size stay clear, so that Count and the file form never see them.
    const auto& words = set.Words();
    // Rounds up to whole words: 64 numbers need 1 word, 65 need 2, and 0 need none.
    ASSERT_EQ(words.size(), static_cast<std::size_t>((ref.size + 63) / 64));
    // The last word is full when the size is a multiple of 64, so there are no spare bits to
    // check; size 0 has no last word at all. With 130 numbers, 130 % 64 is 2, so only the two low
    // bits of the third word may be set.
    if (ref.size % 64 != 0) {
        EXPECT_EQ(words.back() >> (ref.size % 64), 0u);
    }
}

// Clears the error after checking it, so that the next expectation cannot pass on this one's
// leftover.
void expectError(qint32 number) {
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), number);
    KxRtxOle::Utility::ErrorClear();
}

enum class Op { And, Or, Xor, Exclude };

// The result keeps the size of a. Members of b beyond that size are dropped, and numbers b is too
// small to hold count as absent, so And removes them from a while Exclude keeps them.
Reference applyReference(const Reference& a, const Reference& b, Op op) {
    // The one case where the size changes: Or into a set of size 0 takes b whole, size included.
    if (op == Op::Or && a.size == 0)
        return b;
    Reference r(a.size);
    for (qint32 n = 1; n <= a.size; ++n) {
        const bool x = a.has(n);
        const bool y = b.has(n);
        bool v = false;
        switch (op) {
            case Op::And:
                v = x && y;
                break;
            case Op::Or:
                v = x || y;
                break;
            case Op::Xor:
                v = x != y;
                break;
            case Op::Exclude:
                v = x && !y;
                break;
        }
        r.member[static_cast<std::size_t>(n)] = v;
    }
    return r;
}

// Changes `a` in place and passes on the operation's own result, where true means failure.
bool applySet(Bloom& a, const Bloom& b, Op op) {
    switch (op) {
        case Op::And:
            return a.And(b);
        case Op::Or:
            return a.Or(b);
        case Op::Xor:
            return a.Xor(b);
        case Op::Exclude:
            return a.Exclude(b);
    }
    // Reached only by a value outside the enum; true makes the caller's ASSERT_FALSE fail.
    return true;
}

const char* opName(Op op) {
    switch (op) {
        case Op::And:
            return "And";
        case Op::Or:
            return "Or";
        case Op::Xor:
            return "Xor";
        case Op::Exclude:
            return "Exclude";
    }
    return "?";
}

}  // namespace

TEST(BloomTest, AlgebraMatchesReferenceForSizesAndMixedOperands) {
    // Sizes just below, at and above a word's edge, where masks and word counts go wrong. 4099 is
    // 64 full words and 3 bits in a 65th.
    const std::vector<qint32> sizes = {0, 1, 2, 63, 64, 65, 127, 128, 129, 255, 257, 1000, 4099};
    const std::vector<double> densities = {0.0, 0.05, 0.5, 1.0};
    std::mt19937 rng(20240611);
    for (const qint32 sa : sizes) {
        for (const qint32 sb : sizes) {
            for (const Op op : {Op::And, Op::Or, Op::Xor, Op::Exclude}) {
                // Each density is drawn in its own statement, which fixes the order of the draws.
                // An extra draw anywhere in the loop changes the inputs of the combinations after
                // it.
                const double da = densities[rng() % densities.size()];
                const double db = densities[rng() % densities.size()];
                Pair a = randomSet(sa, da, rng);
                const Pair b = randomSet(sb, db, rng);
                SCOPED_TRACE(testing::Message() << opName(op) << " " << sa << " with " << sb);
                // The operation changes only a.set; a.ref still holds the members from before it,
                // which is what the model needs as its left operand.
                ASSERT_FALSE(applySet(a.set, b.set, op));
                expectSame(a.set, applyReference(a.ref, b.ref, op));
            }
        }
    }
}

// The operand is the very object being changed, so each word has to be read before it is
// overwritten. And and Or must leave the set as it was; Xor and Exclude must empty it.
TEST(BloomTest, OperationWithItselfIsSound) {
    std::mt19937 rng(7);
    for (const Op op : {Op::And, Op::Or, Op::Xor, Op::Exclude}) {
        Pair a = randomSet(1000, 0.3, rng);
        const Reference expected = applyReference(a.ref, a.ref, op);
        ASSERT_FALSE(applySet(a.set, a.set, op));
        expectSame(a.set, expected);
    }
}

TEST(BloomTest, OrIntoFreshSetCopies) {
    std::mt19937 rng(11);
    const Pair source = randomSet(777, 0.2, rng);

    Bloom sized;
    // Dimensioned to the source's size but without members, so Or has to give an exact copy.
    ASSERT_FALSE(sized.Dimension(source.set.Size()));
    ASSERT_FALSE(sized.Or(source.set));
    EXPECT_EQ(sized, source.set);

    // A set never dimensioned takes the other's size.
    Bloom empty;
    ASSERT_FALSE(empty.Or(source.set));
    EXPECT_EQ(empty, source.set);

    // A smaller fresh set keeps its size and takes what fits.
    Bloom small(100);
    ASSERT_FALSE(small.Or(source.set));
    // The source holds numbers up to 777; those from 101 on must neither appear nor make the set
    // grow.
    Reference expected(100);
    for (qint32 n = 1; n <= 100; ++n)
        expected.member[static_cast<std::size_t>(n)] = source.ref.has(n);
    expectSame(small, expected);
}

TEST(BloomTest, CombineKeepsCommonMembersOrTheWholeSet) {
    Bloom keys(200);
    Bloom filter(200);
    for (const qint32 n : {3, 50, 150})
        ASSERT_FALSE(keys.SetMember(n, true));
    for (const qint32 n : {50, 151})
        ASSERT_FALSE(filter.SetMember(n, true));
    // {3, 50, 150} and {50, 151} share only 50, so the result is the plain intersection.
    ASSERT_FALSE(keys.Combine(filter));
    EXPECT_EQ(keys.Count(), 1);
    EXPECT_TRUE(keys.IsMember(50));

    Bloom disjoint(200);
    ASSERT_FALSE(disjoint.SetMember(7, true));
    // {50} and {7} share nothing. An And would leave the set empty, whereas Combine leaves it as
    // it was, so 50 is still there.
    ASSERT_FALSE(keys.Combine(disjoint));
    EXPECT_EQ(keys.Count(), 1);
    EXPECT_TRUE(keys.IsMember(50));
}

TEST(BloomTest, DimensionFillFree) {
    Bloom set;
    EXPECT_EQ(set.Size(), 0);
    EXPECT_EQ(set.Count(), 0);
    ASSERT_FALSE(set.Dimension(130));
    EXPECT_EQ(set.Size(), 130);
    EXPECT_EQ(set.Count(), 0);

    // Fills 1 to 70, that is one whole word and 6 bits of the next, so both the full and the
    // partial word are checked.
    ASSERT_FALSE(set.Fill(70));
    EXPECT_EQ(set.Count(), 70);
    EXPECT_TRUE(set.IsMember(70));
    EXPECT_FALSE(set.IsMember(71));

    // Fill beyond the size grows the set and keeps what was there.
    ASSERT_FALSE(set.SetMember(100, true));
    // 100 is already a member and lies within 1 to 135; a count of exactly 135 shows that it was
    // not counted twice.
    ASSERT_FALSE(set.Fill(135));
    EXPECT_EQ(set.Size(), 135);
    EXPECT_EQ(set.Count(), 135);
    // 135 % 64 is 7: the third word may use only its 7 low bits.
    EXPECT_EQ(set.Words().back() >> (135 % 64), 0u);

    // Dimension empties the set as well as changing its size, even when the new size is smaller.
    ASSERT_FALSE(set.Dimension(10));
    EXPECT_EQ(set.Size(), 10);
    EXPECT_EQ(set.Count(), 0);

    ASSERT_FALSE(set.Fill(10));
    // Free drops the members but keeps the size, so the set can be used again without a new
    // Dimension.
    set.Free();
    EXPECT_EQ(set.Size(), 10);
    EXPECT_EQ(set.Count(), 0);

    KxRtxOle::Utility::ErrorClear();
    // A negative size is an error, and the refused call leaves the old size of 10 in place.
    EXPECT_TRUE(set.Dimension(-1));
    expectError(20000);
    EXPECT_EQ(set.Size(), 10);
    EXPECT_TRUE(set.Fill(-5));
    expectError(20000);
}

TEST(BloomTest, NumbersOutsideTheSizeAreIgnored) {
    Bloom set(64);
    // The ends of the qint32 range are here because n - 1 overflows on the smallest value if it is
    // worked out before the range test.
    for (const qint32 n :
         {0, -1, 65, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()}) {
        // A number out of range is not an error: the call reports success and changes nothing.
        EXPECT_FALSE(set.SetMember(n, true)) << n;
        EXPECT_FALSE(set.IsMember(n)) << n;
        EXPECT_EQ(set.OrdinalOf(n), 0) << n;
    }
    EXPECT_EQ(set.Count(), 0);
    // Size 64 is exactly one word, so setting 65 or the greatest qint32 must not have made the set
    // grow.
    EXPECT_EQ(set.Words().size(), 1u);

    Bloom none;
    EXPECT_FALSE(none.SetMember(1, true));
    EXPECT_EQ(none.NextMember(0), 0);
    EXPECT_EQ(none.PreviousMember(0), 0);
    // MemberAt says "none" with -1, while NextMember, PreviousMember and OrdinalOf say it with 0.
    EXPECT_EQ(none.MemberAt(1), -1);
}

TEST(BloomTest, NextAndPreviousAtTheEnds) {
    struct Case {
        qint32 size;
        std::vector<qint32> members;
    };
    // Members sit on the first and last bits of words: 64 ends the first word, 65 starts the
    // second, and 129 is the first bit of the third. The last case has no members at all.
    const std::vector<Case> cases = {
        {1, {1}},     {64, {1, 64}}, {65, {1, 64, 65}}, {200, {2, 63, 64, 128, 129, 199}},
        {200, {200}}, {129, {129}},  {300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        Bloom set(c.size);
        for (const qint32 n : c.members)
            ASSERT_FALSE(set.SetMember(n, true));

        std::vector<qint32> forward;
        // 0 both starts and ends the walk. That works because 0 cannot be a member, and because
        // NextMember looks strictly after the number it is given.
        for (qint32 n = set.NextMember(0); n != 0; n = set.NextMember(n))
            forward.push_back(n);
        EXPECT_EQ(forward, c.members);

        std::vector<qint32> backward;
        // Inserting at the front turns the descending walk into ascending order, so it can be
        // compared with the same list.
        for (qint32 n = set.PreviousMember(0); n != 0; n = set.PreviousMember(n))
            backward.insert(backward.begin(), n);
        EXPECT_EQ(backward, c.members);

        const qint32 first = c.members.empty() ? 0 : c.members.front();
        const qint32 last = c.members.empty() ? 0 : c.members.back();
        EXPECT_EQ(set.NextMember(-5), first);
        EXPECT_EQ(set.NextMember(-1), first);
        EXPECT_EQ(set.NextMember(0), first);
        EXPECT_EQ(set.NextMember(c.size), 0);
        EXPECT_EQ(set.NextMember(std::numeric_limits<qint32>::max()), 0);
        // Anything above the size starts from the end, just as 0 does, while 1 and negative
        // numbers have nothing before them.
        EXPECT_EQ(set.PreviousMember(c.size + 1), last);
        EXPECT_EQ(set.PreviousMember(std::numeric_limits<qint32>::max()), last);
        EXPECT_EQ(set.PreviousMember(1), 0);
        EXPECT_EQ(set.PreviousMember(-3), 0);
        if (!c.members.empty()) {
            // The member before the last one: for {1, 64, 65} this is 64. A set with a single
            // member gives 0.
            EXPECT_EQ(set.PreviousMember(last), c.members.size() > 1 ? *(c.members.end() - 2) : 0);
            EXPECT_EQ(set.NextMember(last), 0);
        }

        for (std::size_t i = 0; i < c.members.size(); ++i) {
            // Positions count from 1, and the two calls are inverses. In {2, 63, 64, 128, 129,
            // 199}, MemberAt(3) is 64 and OrdinalOf(64) is 3.
            EXPECT_EQ(set.MemberAt(static_cast<qint32>(i + 1)), c.members[i]);
            EXPECT_EQ(set.OrdinalOf(c.members[i]), static_cast<qint32>(i + 1));
        }
        EXPECT_EQ(set.MemberAt(0), -1);
        EXPECT_EQ(set.MemberAt(-1), -1);
        // One position past the last member; for the empty set this is position 1.
        EXPECT_EQ(set.MemberAt(static_cast<qint32>(c.members.size()) + 1), -1);
    }
}

TEST(BloomTest, NextPreviousMemberAtMatchReferenceOnRandomSets) {
    std::mt19937 rng(99);
    for (const qint32 size : {1, 63, 64, 65, 500, 3000}) {
        // At 3% roughly one word in seven is empty, so the searches also have to skip whole words.
        const Pair p = randomSet(size, 0.03, rng);
        std::vector<qint32> members;
        for (qint32 n = 1; n <= size; ++n)
            if (p.ref.has(n))
                members.push_back(n);
        // Runs from 0 to size + 1, so both values just outside the range are tried as starting
        // points.
        for (qint32 n = 0; n <= size + 1; ++n) {
            qint32 next = 0;
            for (qint32 m = std::max(n + 1, 1); m <= size; ++m)
                if (p.ref.has(m)) {
                    next = m;
                    break;
                }
            ASSERT_EQ(p.set.NextMember(n), next) << size << " " << n;
            qint32 previous = 0;
            // 0 and anything above the size search from the end, other numbers strictly below
            // themselves. With n = 1 this gives 0, the loop does not run, and the answer stays 0.
            const qint32 from = (n == 0 || n > size) ? size : n - 1;
            for (qint32 m = from; m >= 1; --m)
                if (p.ref.has(m)) {
                    previous = m;
                    break;
                }
            ASSERT_EQ(p.set.PreviousMember(n), previous) << size << " " << n;
        }
        for (std::size_t i = 0; i < members.size(); ++i)
            ASSERT_EQ(p.set.MemberAt(static_cast<qint32>(i + 1)), members[i]);
    }
}

// Emptying a set clears only the words it knows to hold members while they are few: after any
// change, a set dimensioned again to its size, or freed, holds nothing.
TEST(BloomTest, EmptyingAfterAnyChangeLeavesNoMember) {
    constexpr qint32 kSize = 5000;
    std::mt19937 rng(7);
    const auto packed = [](std::initializer_list<qint32> numbers) {
        QByteArray block;
        for (const qint32 n : numbers)
            block.append(reinterpret_cast<const char*>(&n), 4);
        return block;
    };
    const Pair other = randomSet(kSize, 0.3, rng);
    using Change = std::function<void(Bloom&)>;
    // One entry for each way a set can gain members. If a change does not record which words it
    // touched, emptying the set afterwards leaves members behind, and the entry's name in the
    // trace tells which change it was.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"few members", [](Bloom& s) { ASSERT_FALSE(s.SetMember(70, true)); }},
        {"few packed",
         [&](Bloom& s) {
             // The first word, the last bit of the tenth and the last word of the set: few words,
             // far apart.
             ASSERT_FALSE(s.AddPacked(packed({1, 640, 4999}), 3));
         }},
        {"many members",
         [](Bloom& s) {
             // One member in each of the 79 words, so nearly as few members as possible reach all
             // of them.
             for (qint32 n = 1; n <= kSize; n += 64)
                 ASSERT_FALSE(s.SetMember(n, true));
         }},
        {"many packed",
         [&](Bloom& s) {
             QByteArray block;
             // 100 numbers, from 3 to 4953, added by a single call.
             for (qint32 n = 3; n <= kSize; n += 50)
                 block.append(reinterpret_cast<const char*>(&n), 4);
             ASSERT_FALSE(s.AddPacked(block, static_cast<qint32>(block.size() / 4)));
         }},
        {"fill", [](Bloom& s) { ASSERT_FALSE(s.Fill(kSize)); }},
        {"or", [&](Bloom& s) { ASSERT_FALSE(s.Or(other.set)); }},
        {"xor", [&](Bloom& s) { ASSERT_FALSE(s.Xor(other.set)); }},
        {"or after few",
         [&](Bloom& s) {
             // The set first has a single word with a member; the Or after it then spreads members
             // over many words, which must replace what was known from the first step.
             ASSERT_FALSE(s.SetMember(9, true));
             ASSERT_FALSE(s.Or(other.set));
         }},
        {"copy", [&](Bloom& s) { s = other.set; }},
        {"move",
         [&](Bloom& s) {
             // Moves from a copy, because the later entries still need other.set with its members.
             Bloom copy = other.set;
             s = std::move(copy);
         }},
        {"load",
         [&](Bloom& s) {
             const QByteArray bytes = other.set.Serialize();
             qsizetype offset = 0;
             ASSERT_FALSE(s.Deserialize(bytes, offset));
         }},
        {"few then and",
         [&](Bloom& s) {
             ASSERT_FALSE(s.AddPacked(packed({2, 300}), 2));
             // The And can take members away from words in use; the SetMember after it then adds
             // one in a different part of the set.
             ASSERT_FALSE(s.And(other.set));
             ASSERT_FALSE(s.SetMember(4000, true));
         }},
    };
    for (const auto& [name, change] : changes) {
        for (const bool viaFree : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (viaFree ? ", freed" : ", dimensioned"));
            Bloom set(kSize);
            // A failed ASSERT inside the change leaves only the lambda, so the checks below still
            // run on whatever the set holds by then.
            change(set);
            if (viaFree)
                set.Free();
            else
                ASSERT_FALSE(set.Dimension(kSize));
            expectSame(set, Reference(kSize));
            for (const std::uint64_t word : set.Words())
                ASSERT_EQ(word, 0u);
            // And again, after a few members went in.
            ASSERT_FALSE(set.AddPacked(packed({5, 1000}), 2));
            // The second emptying starts from a set that was itself just emptied, so records left
            // from the first round would show.
            ASSERT_FALSE(set.Dimension(kSize));
            EXPECT_EQ(set.Count(), 0);
        }
    }
}

TEST(BloomTest, ForEachMemberVisitsTheRangeInOrder) {
    std::mt19937 rng(41);
    for (const qint32 size : {0, 1, 63, 64, 65, 500, 3000}) {
        const Pair p = randomSet(size, 0.2, rng);
        // An open end at the greatest qint32, limits outside the set on both sides, a pair
        // straddling a word's edge, a single number, and a range whose ends are reversed once the
        // size exceeds 1, which must visit nothing.
        const std::pair<qint32, qint32> ranges[] = {{1, std::numeric_limits<qint32>::max()},
                                                    {-5, size + 7},
                                                    {2, 63},
                                                    {64, 65},
                                                    {65, 129},
                                                    {size / 2, size / 2},
                                                    {size, 1}};
        for (const auto& [first, last] : ranges) {
            std::vector<qint32> expected;
            for (qint32 n = std::max(first, 1); n <= std::min(last, size); ++n)
                if (p.ref.has(n))
                    expected.push_back(n);
            std::vector<qint32> seen;
            // A visitor that returns nothing cannot stop the walk, so the result has to be false.
            EXPECT_FALSE(
                p.set.ForEachMember([&seen](qint32 n) { seen.push_back(n); }, first, last));
            ASSERT_EQ(seen, expected) << size << " " << first << ".." << last;
        }
    }
}

TEST(BloomTest, ForEachMemberStopsWhenTheVisitSaysSo) {
    Bloom set(200);
    for (const qint32 n : {3, 64, 65, 130, 200})
        ASSERT_FALSE(set.SetMember(n, true));
    std::vector<qint32> seen;
    // Returning true stops the walk and becomes its result. The number that stopped it has been
    // visited, so 65 is in the list while 130 and 200 are not.
    EXPECT_TRUE(set.ForEachMember([&seen](qint32 n) {
        seen.push_back(n);
        return n == 65;
    }));
    EXPECT_EQ(seen, (std::vector<qint32>{3, 64, 65}));
    seen.clear();
    EXPECT_FALSE(set.ForEachMember([&seen](qint32 n) {
        seen.push_back(n);
        return false;
    }));
    EXPECT_EQ(seen, (std::vector<qint32>{3, 64, 65, 130, 200}));
}

TEST(BloomTest, WalkSeesChangesMadeDuringIt) {
    // A walk that changes the set as it goes, the way a selection is edited key by key.
    std::mt19937 rng(17);
    Pair p = randomSet(1000, 0.3, rng);
    std::uniform_int_distribution<qint32> ahead(1, 70);
    for (qint32 n = p.set.NextMember(0); n != 0; n = p.set.NextMember(n)) {
        // Up to 70 ahead, more than a word's 64, so the change can land in the current word or a
        // later one. Close to the end it is capped at 1000, which can be the current number
        // itself.
        const qint32 changed = std::min(n + ahead(rng), 1000);
        const bool on = (rng() & 1) != 0;
        switch (rng() % 3) {
            case 0: {
                ASSERT_FALSE(p.set.SetMember(changed, on));
                p.ref.member[static_cast<std::size_t>(changed)] = on;
                break;
            }
            case 1: {
                // Xor with a set of one member flips that number. It makes the change through a
                // whole-set operation instead of SetMember, so both paths are tried in the middle
                // of a walk.
                Bloom other(1000);
                ASSERT_FALSE(other.SetMember(changed, true));
                ASSERT_FALSE(p.set.Xor(other));
                p.ref.member[static_cast<std::size_t>(changed)] =
                    !p.ref.member[static_cast<std::size_t>(changed)];
                break;
            }
            default:
                break;
        }
        // Worked out from the model after the change, so a next member remembered from before it
        // would give a wrong answer here.
        qint32 expected = 0;
        for (qint32 m = n + 1; m <= 1000 && expected == 0; ++m)
            if (p.ref.has(m))
                expected = m;
        ASSERT_EQ(p.set.NextMember(n), expected) << "after " << n;
    }
    expectSame(p.set, p.ref);

    // A copy walks on its own.
    Bloom copy = p.set;
    const qint32 first = copy.NextMember(0);
    const qint32 second = copy.NextMember(first);
    // The checks below need two members; without a second one there would be nothing to remove.
    ASSERT_NE(second, 0);
    ASSERT_FALSE(copy.SetMember(second, false));
    // The copy no longer has `second`, while the original still finds it from the same starting
    // point: neither the members nor the walk are shared.
    EXPECT_NE(copy.NextMember(first), second);
    EXPECT_EQ(p.set.NextMember(first), second);
}

TEST(BloomTest, AddPackedSkipsNumbersOutOfRange) {
    QByteArray block;
    for (const qint32 n : {5, 0, -1, 100, 101, std::numeric_limits<qint32>::max(),
                           std::numeric_limits<qint32>::min(), 1, 5}) {
        char b[4];
        // AddPacked reads little-endian numbers of four bytes each, whatever the order of the
        // machine.
        qToLittleEndian(n, b);
        block.append(b, 4);
    }
    Bloom set(100);
    ASSERT_FALSE(set.AddPacked(block, 9));
    // Of the nine numbers, only 5, 100, 1 and the second 5 are in range. The size itself counts as
    // inside, and the repeated 5 counts once, which leaves 3 members.
    EXPECT_EQ(set.Count(), 3);
    EXPECT_TRUE(set.IsMember(1));
    EXPECT_TRUE(set.IsMember(5));
    EXPECT_TRUE(set.IsMember(100));

    // Only the first `count` numbers are taken.
    Bloom part(100);
    ASSERT_FALSE(part.AddPacked(block, 1));
    EXPECT_EQ(part.Count(), 1);
    ASSERT_FALSE(part.AddPacked(block, 0));
    EXPECT_EQ(part.Count(), 1);
}

TEST(BloomTest, AddPackedRefusesCountsTheBlockDoesNotHold) {
    // Six bytes hold one whole number and half of another.
    QByteArray block(6, '\0');
    qToLittleEndian<qint32>(3, block.data());
    Bloom set(10);
    KxRtxOle::Utility::ErrorClear();
    // Two numbers would need 8 bytes, so the call fails, yet the number the block holds whole has
    // been added. After this error the set is changed, unlike after a failed load.
    EXPECT_TRUE(set.AddPacked(block, 2));
    expectError(20000);
    EXPECT_TRUE(set.IsMember(3));

    EXPECT_TRUE(set.AddPacked(block, -1));
    expectError(20000);
}

TEST(BloomTest, MovedFromSetIsEmpty) {
    Bloom a(100);
    ASSERT_FALSE(a.Fill(100));
    Bloom b(std::move(a));
    EXPECT_EQ(b.Count(), 100);
    // Reading a moved-from set is deliberate here: it has to be a usable set of size 0, not one
    // that still claims 100 numbers without the words for them.
    EXPECT_EQ(a.Size(), 0);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.NextMember(0), 0);
}

TEST(BloomTest, SerializeRoundTripsBothLayouts) {
    std::mt19937 rng(5);
    for (const qint32 size : {0, 1, 64, 65, 1000, 100000}) {
        // Low densities favour the list of numbers and high ones the bitmap, so both forms of the
        // file are read back.
        for (const double density : {0.0, 0.001, 0.02, 0.5, 1.0}) {
            const Pair p = randomSet(size, density, rng);
            const QByteArray bytes = p.set.Serialize();
            // Starts with another size, so the load has to replace the size as well as the
            // members.
            Bloom back(3);
            qsizetype offset = 0;
            ASSERT_FALSE(back.Deserialize(bytes, offset)) << size << " " << density;
            // The offset ends exactly behind the set, so a caller can go on reading whatever
            // follows it in the same bytes.
            EXPECT_EQ(offset, bytes.size());
            EXPECT_EQ(back, p.set);
        }
    }
    // A sparse set is written as its numbers, far smaller than the bitmap.
    Bloom sparse(1000000);
    ASSERT_FALSE(sparse.SetMember(999999, true));
    // A bitmap for a million numbers would take 125,000 bytes.
    EXPECT_LT(sparse.Serialize().size(), 64);
}

TEST(BloomTest, SaveFileLoadFileRoundTrip) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 rng(3);
    const Pair p = randomSet(12345, 0.33, rng);
    const QString path = dir.filePath(QStringLiteral("set.qsf"));
    ASSERT_FALSE(p.set.SaveFile(path));
    Bloom back;
    ASSERT_FALSE(back.LoadFile(path));
    EXPECT_EQ(back, p.set);

    // Saving again replaces the file.
    Bloom other(10);
    ASSERT_FALSE(other.SetMember(4, true));
    ASSERT_FALSE(other.SaveFile(path));
    // `back` still holds the 12345-number set, so equality also shows that loading drops the old
    // size and members.
    ASSERT_FALSE(back.LoadFile(path));
    EXPECT_EQ(back, other);
}

// Only a regular file of a set file's size is read: a device or a pipe is refused at once
// (neither has an end to wait for), and a save replaces a link at the name, never writing
// through it.
TEST(BloomTest, SetFilesAreRegularFilesOfBoundedSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.qsf"));
    // Nothing opens this pipe for writing, so a plain blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString large = dir.filePath(QStringLiteral("large.qsf"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit; resize sets the length without the test having to write that
        // much data.
        ASSERT_TRUE(file.resize(KxRtxOle::kSetFileMaxBytes + 1));
    }
    Bloom set(10);
    ASSERT_FALSE(set.SetMember(4, true));
    for (const QString& name : {QStringLiteral("/dev/zero"), pipe, large, dir.path()}) {
        // A fresh copy for each name, so that a load which spoils the set cannot affect the next
        // case.
        Bloom kept = set;
        EXPECT_TRUE(kept.LoadFile(name)) << name.toStdString();
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000) << name.toStdString();
        EXPECT_EQ(kept, set);
    }

    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        // The inner scope closes the file, which flushes its text to disk before the link is made.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("victim");
    }
    const QString link = dir.filePath(QStringLiteral("link.qsf"));
    ASSERT_TRUE(QFile::link(victim, link));
    ASSERT_FALSE(set.SaveFile(link));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "victim");
    // The name is now a regular file of its own: the link was replaced and its target still holds
    // the old text.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    Bloom back;
    ASSERT_FALSE(back.LoadFile(link));
    EXPECT_EQ(back, set);
}

TEST(BloomTest, LoadFileAcceptsWindowsSeparators) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Bloom set(50);
    ASSERT_FALSE(set.SetMember(9, true));
    // The save gets a backslash and the load a slash. On Unix a backslash is an ordinary character
    // in a name, so without conversion the set would land in a differently named file and the load
    // would not find it.
    ASSERT_FALSE(set.SaveFile(dir.path() + QStringLiteral("\\win.qsf")));
    Bloom back;
    ASSERT_FALSE(back.LoadFile(dir.path() + QStringLiteral("/win.qsf")));
    EXPECT_EQ(back, set);
}

TEST(BloomTest, DamagedFilesAreRefusedAndTheSetKept) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Bloom saved(300);
    ASSERT_FALSE(saved.Fill(150));
    const QByteArray good = saved.Serialize();
    QByteArray foreign = good;
    foreign[0] = 'X';
    QByteArray futureVersion = good;
    // Byte 4 of the header holds the format version, which is 1 in files that are accepted.
    futureVersion[4] = 2;

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"header only", good.left(24)},
        {"truncated header", good.left(10)},
        {"truncated payload", good.left(good.size() - 1)},
        {"wrong magic", foreign},
        {"future version", futureVersion},
        {"text file", QByteArray("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n")},
    };
    // Changes one bit in each byte in turn, header and checksum included, so no position in the
    // file may go unchecked.
    for (qsizetype i = 0; i < good.size(); ++i) {
        QByteArray flipped = good;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x10);
        cases.push_back({"flipped byte", flipped});
    }

    const QString path = dir.filePath(QStringLiteral("bad.qsf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path);
        // Truncate matters because all cases share one path: a short case must not keep the tail
        // of a longer one before it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closing flushes the buffered bytes, so that LoadFile reads the complete case.
        f.close();

        Bloom set(7);
        ASSERT_FALSE(set.SetMember(2, true));
        // Cleared for each case, so the number, text and source checked below come from this load
        // and not from the one before.
        KxRtxOle::Utility::ErrorClear();
        EXPECT_TRUE(set.LoadFile(path));
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
        EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains(path));
        EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("KxRtxOle.Bloom.LoadFile"));
        // A refused file must not leave a half-loaded set: both the size and the member from
        // before the load are still there.
        EXPECT_EQ(set.Size(), 7);
        EXPECT_TRUE(set.IsMember(2));
    }
}

TEST(BloomTest, MissingAndUnwritablePathsFail) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Bloom set(5);
    KxRtxOle::Utility::ErrorClear();
    const QString missing = dir.filePath(QStringLiteral("none.qsf"));
    EXPECT_TRUE(set.LoadFile(missing));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains(missing));

    KxRtxOle::Utility::ErrorClear();
    // The folders do not exist, and SaveFile has to report that instead of creating them.
    EXPECT_TRUE(set.SaveFile(dir.filePath(QStringLiteral("no/such/folder/x.qsf"))));
    expectError(20000);
}

TEST(BloomTest, ConsistentChecksumOverUnsoundContentsIsRefused) {
    // Hand-made list layout whose numbers are not ascending, with a correct checksum.
    Bloom set(1000);
    for (const qint32 n : {10, 900})
        ASSERT_FALSE(set.SetMember(n, true));
    QByteArray bytes = set.Serialize();
    // The edits below only make sense on the list layout; two members in 1000 are few enough for
    // Serialize to choose it.
    ASSERT_EQ(bytes[5], 1);  // list layout
    // The list starts after the 24-byte header, four bytes to a number. Writing 900 and then 10
    // swaps the two entries.
    qToLittleEndian<quint32>(900, bytes.data() + 24);
    qToLittleEndian<quint32>(10, bytes.data() + 28);
    // The checksum covers the header up to its own field at bytes 20 to 23, and then everything
    // after that field.
    const QByteArray covered = bytes.left(20) + bytes.mid(24);
    const auto crc =
        static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(covered.constData()),
                                   static_cast<uInt>(covered.size())));
    // With the checksum right again, only the order of the numbers is wrong, so the refusal has to
    // come from the check of the contents.
    qToLittleEndian(crc, bytes.data() + 20);
    Bloom back;
    qsizetype offset = 0;
    QString reason;
    EXPECT_TRUE(back.Deserialize(bytes, offset, &reason));
    EXPECT_EQ(reason, QStringLiteral("insieme di numeri di record danneggiato"));
    // A refused set leaves the offset where it was.
    EXPECT_EQ(offset, 0);
}

namespace {

// An empty bitmap set of `size` as a file of another writer would hold it: the header alone, its
// checksum sound.
QByteArray EmptySetDeclaring(quint32 size) {
    // Bytes left at zero matter too: byte 5 being 0 selects the bitmap layout. The size goes in at
    // byte 8 and the checksum at byte 20.
    QByteArray bytes(24, '\0');
    bytes.replace(0, 4, "QRNS");
    bytes[4] = 1;
    qToLittleEndian<quint32>(size, bytes.data() + 8);
    // Only the 20 bytes before the checksum are covered, because there is no payload after the
    // header.
    const auto crc =
        static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), 20));
    qToLittleEndian(crc, bytes.data() + 20);
    return bytes;
}

}  // namespace

TEST(BloomTest, ASetLargerThanItsCatalogueIsRefusedBeforeAnythingIsAllocated) {
    struct Case {
        quint32 size;
        // The caller's own limit, passed to Deserialize as its last argument.
        qint32 largest;
        bool refused;
    };
    // A declared size has to be within both the caller's limit and kLargestSize: one above
    // kLargestSize is refused even when the caller allows the greatest qint32. A size equal to the
    // limit is accepted, so 1000 passes with 1000 and fails with 999.
    const Case cases[] = {
        {1397641772u, Bloom::kLargestSize, true},  // 24 bytes that asked for 175 MB
        {std::numeric_limits<qint32>::max(), Bloom::kLargestSize, true},
        {Bloom::kLargestSize + 1u, Bloom::kLargestSize, true},
        {Bloom::kLargestSize + 1u, std::numeric_limits<qint32>::max(), true},
        {Bloom::kLargestSize, Bloom::kLargestSize, false},
        {1000, 999, true},  // the record table it belongs to holds 999 records
        {1000, 1000, false},
        {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray bytes = EmptySetDeclaring(c.size);
        Bloom back(5);
        qsizetype offset = 0;
        QString reason;
        EXPECT_EQ(back.Deserialize(bytes, offset, &reason, c.largest), c.refused)
            << reason.toStdString();
        if (c.refused) {
            EXPECT_EQ(back.Size(), 5) << "the set is left as it was";
            EXPECT_EQ(offset, 0);
            EXPECT_TRUE(reason.contains(QStringLiteral("più grande del suo catalogo")))
                << reason.toStdString();
        } else {
            EXPECT_EQ(back.Size(), static_cast<qint32>(c.size));
            EXPECT_EQ(back.Count(), 0);
        }
    }
    // The file and its pair read the same way.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.qsf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is only 24 bytes long, so a limit on file length does not stop it; the size it
    // declares has to be checked.
    file.write(EmptySetDeclaring(1397641772u));
    file.close();
    Bloom loaded(7);
    KxRtxOle::Utility::ErrorClear();
    // LoadFile is given no limit here and still has to refuse the size, keep the set and report
    // the reason.
    EXPECT_TRUE(loaded.LoadFile(path));
    EXPECT_EQ(loaded.Size(), 7);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains(
        QStringLiteral("più grande del suo catalogo")));
    KxRtxOle::Utility::ErrorClear();
}

namespace {

// The forms a set takes in memory: no words at all, words that held members once, members in a
// few words, members in many words, every number.
enum class Form { None, Emptied, Few, Many, All, FewWider };

const char* formName(Form f) {
    // Indexed by the enum's value, so the names must stay in the order of Form, and a new form
    // needs its name at the same place.
    static const char* const names[] = {"none", "emptied", "few", "many", "all", "few, wider"};
    return names[static_cast<int>(f)];
}

// Little-endian on every machine, four bytes to a number, which is the form AddPacked reads.
QByteArray packedNumbers(const std::vector<qint32>& numbers) {
    QByteArray block;
    for (const qint32 n : numbers) {
        char bytes[4];
        qToLittleEndian(static_cast<quint32>(n), bytes);
        block.append(bytes, 4);
    }
    return block;
}

// A set of `size` in form `f`, and its reference; `shift` moves the few members (two sets of
// few members then share some words, not all).
Pair formedSet(Form f, qint32 size, qint32 shift) {
    // The wider form is 100 numbers larger, so combining it with another form also covers operands
    // of different sizes, in both directions.
    const qint32 setSize = f == Form::FewWider ? size + 100 : size;
    Pair p{Bloom(setSize), Reference(setSize)};
    std::vector<qint32> numbers;
    switch (f) {
        case Form::None:
            break;
        case Form::Emptied:
            for (qint32 n = 1; n <= setSize; n += 2)
                numbers.push_back(n);
            break;
        case Form::Few:
        // The cap at setSize makes repeats: with a shift of 1, both setSize - 1 and setSize become
        // setSize. The set must count such a number once.
        case Form::FewWider:
            // The edges of words, the last number, and beyond the size for the wider set.
            for (const qint32 n : {1, 63, 64, 65, 128, 129, 640, setSize - 1, setSize})
                numbers.push_back(std::min(n + shift, setSize));
            // Just beyond the other operand's size, so an operation has to drop it or keep it
            // according to which side is the wider.
            if (f == Form::FewWider)
                numbers.push_back(size + 1);
            break;
        case Form::Many:
            // Shift 0 gives 1, 4, 7 and shift 1 gives 2, 5, 8: two such sets fill the same words
            // but share no member, so And gives an empty result.
            for (qint32 n = 1 + shift; n <= setSize; n += 3)
                numbers.push_back(n);
            break;
        case Form::All:
            for (qint32 n = 1; n <= setSize; ++n)
                numbers.push_back(n);
            break;
    }
    EXPECT_FALSE(p.set.AddPacked(packedNumbers(numbers), static_cast<qint32>(numbers.size())));
    // The odd numbers went in above and now go out again, leaving a set without members whose
    // words have been in use. Clearing the list keeps the model empty too.
    if (f == Form::Emptied) {
        EXPECT_FALSE(p.set.Dimension(setSize));
        numbers.clear();
    }
    for (const qint32 n : numbers)
        p.ref.member[static_cast<std::size_t>(n)] = true;
    return p;
}

// What a person reading the set gets: its count first (before anything else looks at the set),
// then its members by a walk and one by one.
void expectReadsAs(const Bloom& set, const Reference& ref) {
    qint32 want = 0;
    std::vector<qint32> members;
    for (qint32 n = 1; n <= ref.size; ++n) {
        if (ref.has(n)) {
            ++want;
            members.push_back(n);
        }
    }
    EXPECT_EQ(set.Count(), want);
    std::vector<qint32> walked;
    set.ForEachMember([&walked](qint32 n) { walked.push_back(n); });
    EXPECT_EQ(walked, members);
    std::vector<qint32> stepped;
    for (qint32 n = set.NextMember(0); n != 0; n = set.NextMember(n))
        stepped.push_back(n);
    EXPECT_EQ(stepped, members);
    Bloom copy;
    qsizetype offset = 0;
    // A trip through the file form has to give an equal set, whatever form the set has in memory.
    ASSERT_FALSE(copy.Deserialize(set.Serialize(), offset));
    EXPECT_TRUE(copy == set);
    // Comes last because it asks for every member before it asks for the count, and the count must
    // first be tried on a set that nothing has read.
    expectSame(set, ref);
}

}  // namespace

TEST(BloomTest, EveryFormCombinesWithEveryOtherAndCountsRight) {
    const std::vector<Form> forms = {Form::None, Form::Emptied, Form::Few,
                                     Form::Many, Form::All,     Form::FewWider};
    // A size that ends on a word's edge and one that does not.
    for (const qint32 size : {64 * 100, 64 * 100 + 37}) {
        for (const Form fa : forms) {
            for (const Form fb : forms) {
                for (const Op op : {Op::And, Op::Or, Op::Xor, Op::Exclude}) {
                    SCOPED_TRACE(testing::Message() << size << ": " << formName(fa) << " "
                                                    << opName(op) << " " << formName(fb));
                    // Built anew for each operation, since applySet changes the left operand. The
                    // shift of 1 on the right gives the two sides partly different members.
                    Pair a = formedSet(fa, size, 0);
                    const Pair b = formedSet(fb, size, 1);
                    ASSERT_FALSE(applySet(a.set, b.set, op));
                    const Reference want = applyReference(a.ref, b.ref, op);
                    expectReadsAs(a.set, want);
                    // Again on the result: words the first step emptied get members back.
                    const Pair c = formedSet(Form::Few, size, 0);
                    ASSERT_FALSE(a.set.Or(c.set));
                    expectReadsAs(a.set, applyReference(want, c.ref, Op::Or));
                }
                SCOPED_TRACE(testing::Message()
                             << size << ": " << formName(fa) << " Combine " << formName(fb));
                Pair a = formedSet(fa, size, 0);
                const Pair b = formedSet(fb, size, 1);
                const Reference common = applyReference(a.ref, b.ref, Op::And);
                // Slot 0 of the model is always false, so searching the whole vector finds only
                // real members.
                const bool none = std::find(common.member.begin(), common.member.end(), true) ==
                                  common.member.end();
                ASSERT_FALSE(a.set.Combine(b.set));
                // Without a common member Combine must leave the left set whole; otherwise it must
                // act like And.
                expectReadsAs(a.set, none ? a.ref : common);
            }
        }
    }
}

TEST(BloomTest, ASetThatNeverGetsAMemberHoldsNoWords) {
    Bloom set(1'000'000);
    Bloom other(1'000'000);
    ASSERT_FALSE(set.Or(other));
    ASSERT_FALSE(set.And(other));
    // Both numbers lie just outside 1 to 1,000,000, so the call succeeds and adds nothing.
    ASSERT_FALSE(set.AddPacked(packedNumbers({0, 1'000'001}), 2));
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(set.NextMember(0), 0);
    EXPECT_EQ(set.PreviousMember(0), 0);
    EXPECT_FALSE(set.IsMember(1));
    EXPECT_TRUE(set == other);
    // The file form of a set that went through these calls is as long as that of a newly made one.
    EXPECT_EQ(set.Serialize().size(), Bloom(1'000'000).Serialize().size());
    // Its first member brings its words.
    ASSERT_FALSE(set.SetMember(999'999, true));
    EXPECT_EQ(set.Count(), 1);
    EXPECT_EQ(set.PreviousMember(0), 999'999);
    EXPECT_FALSE(set == other);
}

TEST(BloomTest, CountsStayRightThroughMemberChanges) {
    // Members taken away and put back one by one, on words that empty and fill again.
    Bloom set(200);
    Reference ref(200);
    // 64 and 65 lie in neighbouring words. Putting 64 in twice and taking 65 out twice must not
    // move the count, which runs 1, 2, 1, 2, 2, 1, 1, 2, 3, 2, 1, 2 over the twelve steps.
    const std::vector<std::pair<qint32, bool>> steps = {
        {64, true},  {65, true},  {64, false}, {64, true},   {64, true}, {65, false},
        {65, false}, {200, true}, {1, true},   {200, false}, {1, false}, {128, true}};
    for (const auto& [n, on] : steps) {
        SCOPED_TRACE(testing::Message() << n << (on ? " in" : " out"));
        ASSERT_FALSE(set.SetMember(n, on));
        ref.member[static_cast<std::size_t>(n)] = on;
        // Compared after each step and not just at the end, where two opposite miscounts could
        // cancel out.
        expectReadsAs(set, ref);
    }
}
