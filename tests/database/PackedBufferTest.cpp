/*
 * Packs field arrays into byte buffers with BuildFieldPackEx, reads them back with
 * BuildFieldUnpackEx, and checks both the bytes and the recovered entries. Arrays count from 1,
 * with an unused element 0. Both calls return the number of entries or -1, and take their options
 * by reference, so the value afterwards can differ from the one passed in. The reader must be told
 * which outer layers the writer added, while a header inside the buffer describes the body and
 * replaces the caller's options. Failures leave their details in the shared last error.
 */
#include <gtest/gtest.h>

#include <QtEndian>
#include <limits>

#include "client/database/Uni2TagIncPack.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"

using namespace Uni2TagInc;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;

namespace {

// Sets only tag, value and flags; the other three members start at 0.
FieldEntry entry(qint32 tag, const QByteArray& value, qint32 flags = 0) {
    return FieldEntry{tag, value, flags, 0, 0, 0};
}

// Five entries after the unused element 0, chosen for their edges: flags set, a marked entry, the
// largest 16-bit tag, a negative tag with an empty value, and a 302-byte value ending in a zero
// byte and 0xff. The explicit length of 2 is needed because a zero byte ends a C string.
FieldArray sample() {
    FieldArray fields(1);
    fields.push_back(entry(200, "Il nome della rosa", 0x10));
    fields.push_back(entry(700, "Eco, Umberto", kFieldMarked));
    fields.push_back(entry(29999, "257"));
    fields.push_back(entry(-5, ""));
    fields.push_back(entry(32767, QByteArray(300, 'x') + QByteArray("\0\xff", 2)));
    return fields;
}

// The caller must make sure that four bytes exist at the offset.
qint32 int32At(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// Everything one unpacking call gives back. options and signal carry the request in and hold the
// answer afterwards.
struct Unpacked {
    qint32 result = 0;
    FieldArray fields;
    qint32 options = 0;
    qint32 signal = 0;
    QByteArray codes;
    QByteArray positions;
    QByteArray stamps;
};

// Takes the buffer by value, so a test can unpack the same bytes several times or compare them
// later, whatever the call does to its own copy.
Unpacked unpack(QByteArray buffer, qint32 options, qint32 signal = 0,
                const FieldDefinitions* flagDefs = nullptr,
                const FieldDefinitions* levelDefs = nullptr) {
    Unpacked u;
    u.options = options;
    u.signal = signal;
    u.result = BuildFieldUnpackEx(buffer, u.fields, u.options, u.signal, u.codes, u.positions,
                                  flagDefs, u.stamps, levelDefs);
    return u;
}

class PackedBufferTest : public ::testing::Test {
protected:
    // The error state is shared by the whole program; without clearing it, a test that expects no
    // pending error could see one from an earlier test.
    void SetUp() override {
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
    }
};

// The buffer is a 4-byte count followed by entries of tag (2), flags (4), length (4) and value.
// The two entries take 13 and 15 bytes, 32 in all; without the flag words it is 9 and 11, 24 in
// all. The second call reuses the buffer, so packing must replace its contents, not append.
TEST_F(PackedBufferTest, TwoEntriesWithoutOptionsHaveTheDocumentedSize) {
    FieldArray fields(1);
    fields.push_back(entry(10, "abc"));
    fields.push_back(entry(20, "defgh"));
    QByteArray buffer, codes, positions;
    qint32 options = 0;
    ASSERT_EQ(BuildFieldPackEx(fields, 2, buffer, options, codes, positions), 2);
    EXPECT_EQ(buffer.size(), 4 + (2 + 4 + 4 + 3) + (2 + 4 + 4 + 5));
    EXPECT_EQ(int32At(buffer, 0), 2);

    options = FPF_NOFIELDFLAGS;
    ASSERT_EQ(BuildFieldPackEx(fields, 2, buffer, options, codes, positions), 2);
    EXPECT_EQ(buffer.size(), 4 + (2 + 4 + 3) + (2 + 4 + 5));
}

// Every writer option and every combination of them comes back through the reader.
class PackedBufferRoundTrip : public PackedBufferTest,
                              public ::testing::WithParamInterface<qint32> {};

// Packs the sample under one set of options and compares the result entry by entry. Only the
// layers are passed on to the reader, plus a request for the tag codes and a search for tag 29999.
TEST_P(PackedBufferRoundTrip, UnpackGivesBackWhatWasPacked) {
    const qint32 writerOptions = GetParam();
    const FieldArray fields = sample();
    const qint32 count = static_cast<qint32>(fields.size()) - 1;
    QByteArray buffer, codes, positions;
    qint32 options = writerOptions;
    const qint32 written = BuildFieldPackEx(fields, count, buffer, options, codes, positions);
    const bool skip = writerOptions & FPF_SKIPMARKED;
    // The sample has one marked entry, so skipping leaves 4 of 5.
    ASSERT_EQ(written, skip ? count - 1 : count) << LastErrorNumber();
    // A position index needs a header to announce it, so the writer switches the header on and
    // reports that through options.
    if (writerOptions & FPF_POSINDEX) {
        EXPECT_TRUE(options & FPF_HEADER);
    }

    // The reader is given the layers the writer added; the header speaks for itself.
    const qint32 layers =
        writerOptions & (FPF_TRANSFORM | FPF_COMPRESS | FPF_LENGTHPREFIX | FPF_NOFIELDFLAGS);
    const Unpacked u = unpack(buffer, layers | FPF_CODEINDEX, 29999);
    ASSERT_EQ(u.result, written) << LastErrorNumber();

    qint32 i = 0;
    for (qint32 k = 1; k <= count; ++k) {
        // k runs over what was packed and i over what came back. They part at the skipped entry:
        // input 3 is then output 2.
        const FieldEntry& in = fields[static_cast<size_t>(k)];
        if (skip && (in.Flags & kFieldMarked))
            continue;
        ++i;
        const FieldEntry& out = u.fields[static_cast<size_t>(i)];
        EXPECT_EQ(out.Tag, in.Tag);
        EXPECT_EQ(out.Value, in.Value);
        // Without flag words in the buffer the flags are lost, and the reader gives 0.
        EXPECT_EQ(out.Flags, (writerOptions & FPF_NOFIELDFLAGS) ? 0 : in.Flags);
        EXPECT_EQ(out.Ordinal, i);
        EXPECT_EQ(qFromLittleEndian<qint16>(u.codes.constData() + 2 * (i - 1)), in.Tag);
    }
    EXPECT_EQ(u.codes.size(), 2 * written);
    // The signal is a position among the entries read, so tag 29999 moves from 3 to 2 when the
    // marked entry before it was left out.
    EXPECT_EQ(u.signal, skip ? 2 : 3);
    if (writerOptions & (FPF_HEADER | FPF_POSINDEX)) {
        EXPECT_TRUE(u.options & FPF_HEADER);
        // With a header only these three bits come back from the writer's options. The reader's
        // own request for codes is missing here too, although the codes were delivered.
        EXPECT_EQ(u.options & ~FPF_HEADER,
                  writerOptions & (FPF_NOFIELDFLAGS | FPF_TRANSFORM | FPF_POSINDEX));
    }
    if (writerOptions & FPF_POSINDEX) {
        ASSERT_EQ(u.positions.size(), 4 * written);
        // Positions count from 1 and the first entry follows the 4-byte count, hence 5.
        EXPECT_EQ(int32At(u.positions, 0), 5);
    }
    if (writerOptions & FPF_CODEINDEX) {
        EXPECT_EQ(codes, u.codes);
    }
}

// Each bit of mask switches on one element of the array: mask 5, bits 0 and 2, gives
// FPF_NOFIELDFLAGS with FPF_SKIPMARKED. Nine options make 512 combinations. Both 9s must match the
// array's length, so a new option means changing all three places.
std::vector<qint32> allCombinations() {
    const qint32 bits[] = {FPF_NOFIELDFLAGS, FPF_TRANSFORM,     FPF_SKIPMARKED,
                           FPF_CODEINDEX,    FPF_POSINDEX,      FPF_LENGTHPREFIX,
                           FPF_COMPRESS,     FPF_COMPRESSMODE0, FPF_HEADER};
    std::vector<qint32> out;
    for (qint32 mask = 0; mask < (1 << 9); ++mask) {
        qint32 options = 0;
        for (qint32 b = 0; b < 9; ++b) {
            if (mask & (1 << b))
                options |= bits[b];
        }
        out.push_back(options);
    }
    return out;
}

// The index equals the mask, so a failing Options5 can be traced to its bits directly.
INSTANTIATE_TEST_SUITE_P(EveryOption, PackedBufferRoundTrip, ::testing::ValuesIn(allCombinations()),
                         [](const auto& info) { return "Options" + std::to_string(info.index); });

// Marked entries are left out while writing, so the count is 2 and tag 3 becomes the second entry
// with ordinal 2.
TEST_F(PackedBufferTest, SkipMarkedWritesAndNumbersOnlyTheUnmarked) {
    FieldArray fields(1);
    fields.push_back(entry(1, "a"));
    fields.push_back(entry(2, "b", kFieldMarked));
    fields.push_back(entry(3, "c"));
    QByteArray buffer, codes, positions;
    qint32 options = FPF_SKIPMARKED;
    ASSERT_EQ(BuildFieldPackEx(fields, 3, buffer, options, codes, positions), 2);
    EXPECT_EQ(int32At(buffer, 0), 2);

    const Unpacked u = unpack(buffer, FPF_SKIPMARKED);
    ASSERT_EQ(u.result, 2);
    EXPECT_EQ(u.fields[1].Ordinal, 1);
    EXPECT_EQ(u.fields[2].Ordinal, 2);
    EXPECT_EQ(u.fields[2].Tag, 3);
}

// When the option is given only to the reader, the marked entry stays in the array and in the
// count. It gets ordinal 0 and uses up no number, so the next entry is 1.
TEST_F(PackedBufferTest, SkipMarkedOnReadingGivesMarkedEntriesOrdinalZero) {
    FieldArray fields(1);
    fields.push_back(entry(1, "a", kFieldMarked));
    fields.push_back(entry(2, "b"));
    QByteArray buffer, codes, positions;
    qint32 options = 0;
    ASSERT_EQ(BuildFieldPackEx(fields, 2, buffer, options, codes, positions), 2);
    const Unpacked u = unpack(buffer, FPF_SKIPMARKED);
    ASSERT_EQ(u.result, 2);
    EXPECT_EQ(u.fields[1].Ordinal, 0);
    EXPECT_EQ(u.fields[2].Ordinal, 1);
}

// The order is header word, byte length of the index, index, body. The header is negative, which
// tells it from a plain count. Positions are measured from the start of the body, here byte 16 of
// the buffer: 5 for the first entry, and 18 for the second because the first takes 13 bytes.
TEST_F(PackedBufferTest, PositionIndexLayout) {
    FieldArray fields(1);
    fields.push_back(entry(1, "abc"));
    fields.push_back(entry(2, "de"));
    QByteArray buffer, codes, positions;
    qint32 options = FPF_POSINDEX;
    ASSERT_EQ(BuildFieldPackEx(fields, 2, buffer, options, codes, positions), 2);
    const qint32 header = int32At(buffer, 0);
    EXPECT_LT(header, 0);
    EXPECT_TRUE(header & FPF_POSINDEX);
    EXPECT_EQ(int32At(buffer, 4), 8);
    EXPECT_EQ(int32At(buffer, 8), 5);
    EXPECT_EQ(int32At(buffer, 12), 5 + 2 + 4 + 4 + 3);
    EXPECT_EQ(positions, buffer.mid(8, 8));
}

// An index supplied by the caller goes in byte for byte, even when its 3 bytes do not make up one
// position. The writer builds its own only when positions arrives empty.
TEST_F(PackedBufferTest, PositionIndexGivenNonEmptyIsEmbeddedAsGiven) {
    FieldArray fields(1);
    fields.push_back(entry(1, "abc"));
    QByteArray buffer, codes;
    QByteArray positions("\x01\x02\x03", 3);
    qint32 options = FPF_POSINDEX;
    ASSERT_EQ(BuildFieldPackEx(fields, 1, buffer, options, codes, positions), 1);
    EXPECT_EQ(int32At(buffer, 4), 3);
    EXPECT_EQ(buffer.mid(8, 3), positions);
}

TEST_F(PackedBufferTest, ReaderBuildsPositionsInTheTextItParses) {
    FieldArray fields(1);
    fields.push_back(entry(1, "abc"));
    fields.push_back(entry(2, "de"));
    QByteArray buffer, codes, positions;
    qint32 options = FPF_LENGTHPREFIX;
    ASSERT_EQ(BuildFieldPackEx(fields, 2, buffer, options, codes, positions), 2);
    // The length prefix stays in front and shifts every position by 4.
    Unpacked u = unpack(buffer, FPF_LENGTHPREFIX | FPF_POSINDEX);
    ASSERT_EQ(u.result, 2);
    // Four bytes of prefix and four of count precede the first entry, so it is at 9; the second
    // follows 13 bytes later, at 22.
    EXPECT_EQ(int32At(u.positions, 0), 9);
    EXPECT_EQ(int32At(u.positions, 4), 9 + 2 + 4 + 4 + 3);

    // A header restarts the count on the body alone.
    options = FPF_HEADER;
    ASSERT_EQ(BuildFieldPackEx(fields, 2, buffer, options, codes, positions), 2);
    u = unpack(buffer, FPF_POSINDEX);
    ASSERT_EQ(u.result, 2);
    EXPECT_EQ(int32At(u.positions, 0), 5);
}

// Told nothing by its caller, the reader learns from the header that the flag words are absent.
// Without that it would take each length for flags and lose its place.
TEST_F(PackedBufferTest, HeaderTellsAReaderWithoutOptionsThatThereAreNoFlagWords) {
    const FieldArray fields = sample();
    QByteArray buffer, codes, positions;
    qint32 options = FPF_HEADER | FPF_NOFIELDFLAGS;
    ASSERT_EQ(BuildFieldPackEx(fields, 5, buffer, options, codes, positions), 5);
    const Unpacked u = unpack(buffer, 0);
    ASSERT_EQ(u.result, 5);
    EXPECT_EQ(u.options, FPF_HEADER | FPF_NOFIELDFLAGS);
    EXPECT_EQ(u.fields[1].Value, "Il nome della rosa");
    EXPECT_EQ(u.fields[1].Flags, 0);
}

// Both of the caller's options are dropped in favour of the header. The marked entry is therefore
// numbered as usual, and no stamps are collected.
TEST_F(PackedBufferTest, HeaderReplacesTheCallersOptions) {
    FieldArray fields(1);
    fields.push_back(entry(1, "a", kFieldMarked));
    QByteArray buffer, codes, positions;
    qint32 options = FPF_HEADER;
    ASSERT_EQ(BuildFieldPackEx(fields, 1, buffer, options, codes, positions), 1);
    const Unpacked u = unpack(buffer, FPF_SKIPMARKED | FPF_STAMP);
    ASSERT_EQ(u.result, 1);
    EXPECT_EQ(u.fields[1].Ordinal, 1);
    EXPECT_EQ(u.fields[1].Stamp, 0);
    EXPECT_TRUE(u.stamps.isEmpty());
}

// For a value this short compression is declined, and the buffer says so with a leading 0 byte.
// The reader must still be given FPF_COMPRESS, since that byte is there either way, and the
// refusal must not look like an error to later code.
TEST_F(PackedBufferTest, DeclinedCompressionStoresMarkerZeroAndLeavesNoPendingError) {
    FieldArray fields(1);
    fields.push_back(entry(1, "x"));
    QByteArray buffer, codes, positions;
    qint32 options = FPF_COMPRESS;
    ASSERT_EQ(BuildFieldPackEx(fields, 1, buffer, options, codes, positions), 1);
    ASSERT_FALSE(buffer.isEmpty());
    EXPECT_EQ(buffer.at(0), '\0');
    EXPECT_EQ(LastErrorNumber(), 0);
    const Unpacked u = unpack(buffer, FPF_COMPRESS);
    ASSERT_EQ(u.result, 1);
    EXPECT_EQ(u.fields[1].Value, "x");
}

// The marker takes one byte, so the uncompressed length starts at offset 1, unaligned. Here it is
// 4 + 10 + 5000 = 5014.
TEST_F(PackedBufferTest, CompressedBufferCarriesMarkerOneAndTheUncompressedLength) {
    FieldArray fields(1);
    fields.push_back(entry(1, QByteArray(5000, 'a')));
    QByteArray plain, buffer, codes, positions;
    qint32 options = 0;
    ASSERT_EQ(BuildFieldPackEx(fields, 1, plain, options, codes, positions), 1);
    options = FPF_COMPRESS;
    ASSERT_EQ(BuildFieldPackEx(fields, 1, buffer, options, codes, positions), 1);
    EXPECT_EQ(buffer.at(0), '\1');
    EXPECT_EQ(int32At(buffer, 1), plain.size());
    EXPECT_LT(buffer.size(), plain.size());
}

TEST_F(PackedBufferTest, TransformIsUndoneByTheReadersSameCall) {
    FieldArray fields(1);
    fields.push_back(entry(1, "abc"));
    QByteArray plain, buffer, codes, positions;
    qint32 options = 0;
    ASSERT_EQ(BuildFieldPackEx(fields, 1, plain, options, codes, positions), 1);
    options = FPF_TRANSFORM;
    ASSERT_EQ(BuildFieldPackEx(fields, 1, buffer, options, codes, positions), 1);
    // Checked before undoing the transform; otherwise one that changed nothing would pass the
    // comparison below.
    EXPECT_NE(buffer, plain);
    KxRtxOle::Utility::BufferTransform(buffer, true);
    EXPECT_EQ(buffer, plain);
}

// The prefix does not count itself: the body is 4 + 13 = 17 bytes, the buffer is 21, and the entry
// count moves to offset 4.
TEST_F(PackedBufferTest, LengthPrefixHoldsTheLengthOfTheRest) {
    FieldArray fields(1);
    fields.push_back(entry(1, "abc"));
    QByteArray buffer, codes, positions;
    qint32 options = FPF_LENGTHPREFIX;
    ASSERT_EQ(BuildFieldPackEx(fields, 1, buffer, options, codes, positions), 1);
    EXPECT_EQ(int32At(buffer, 0), buffer.size() - 4);
    EXPECT_EQ(int32At(buffer, 4), 1);
}

// Entries 3 and 7 carry tag 200, and the search answers with the position of the first. 0 means
// not found, which is free for this because entries count from 1.
TEST_F(PackedBufferTest, SignalTagFindsTheFirstEntryWithTheCode) {
    FieldArray fields(1);
    for (qint32 i = 1; i <= 8; ++i)
        fields.push_back(entry(i == 3 || i == 7 ? 200 : 100 + i, "v"));
    QByteArray buffer, codes, positions;
    qint32 options = 0;
    ASSERT_EQ(BuildFieldPackEx(fields, 8, buffer, options, codes, positions), 8);
    EXPECT_EQ(unpack(buffer, 0, 200).signal, 3);
    EXPECT_EQ(unpack(buffer, 0, 999).signal, 0);
}

// Mended: matching used to clear the sought code, so a later entry with code 0 took the match.
TEST_F(PackedBufferTest, SignalMatchStaysOnTheFirstEntryWhenALaterOneHasCodeZero) {
    FieldArray fields(1);
    fields.push_back(entry(5, "a"));
    fields.push_back(entry(200, "display"));
    fields.push_back(entry(0, "zero"));
    fields.push_back(entry(200, "again"));
    QByteArray buffer, codes, positions;
    qint32 options = 0;
    ASSERT_EQ(BuildFieldPackEx(fields, 4, buffer, options, codes, positions), 4);
    EXPECT_EQ(unpack(buffer, 0, 200).signal, 2);
    // No sought code means no match, not the first entry with code 0.
    EXPECT_EQ(unpack(buffer, 0, 0).signal, 0);
}

TEST_F(PackedBufferTest, ZeroEntriesUnpackToAnEmptyArray) {
    FieldArray fields(1);
    QByteArray buffer, codes, positions;
    qint32 options = 0;
    ASSERT_EQ(BuildFieldPackEx(fields, 0, buffer, options, codes, positions), 0);
    const Unpacked u = unpack(buffer, FPF_CODEINDEX);
    EXPECT_EQ(u.result, 0);
    // Only the unused element 0 remains, so the array's size is still one more than the number of
    // entries.
    EXPECT_EQ(u.fields.size(), 1u);
    EXPECT_TRUE(u.codes.isEmpty());
}

// Built by hand because the writer stores only real lengths. The -3 must read as an empty value
// without moving the reading position back, so the entry for tag 8 begins directly after that
// length word.
TEST_F(PackedBufferTest, LengthOfZeroOrLessReadsAsEmptyValue) {
    QByteArray buffer;
    buffer += KxRtxOle::Utility::LongToBytes(2);
    buffer += KxRtxOle::Utility::IntegerToBytes(7);
    buffer += KxRtxOle::Utility::LongToBytes(0);
    buffer += KxRtxOle::Utility::LongToBytes(-3);
    buffer += KxRtxOle::Utility::IntegerToBytes(8);
    buffer += KxRtxOle::Utility::LongToBytes(0);
    buffer += KxRtxOle::Utility::LongToBytes(2);
    buffer += "ok";
    const Unpacked u = unpack(buffer, 0);
    ASSERT_EQ(u.result, 2);
    EXPECT_TRUE(u.fields[1].Value.isEmpty());
    EXPECT_EQ(u.fields[2].Value, "ok");
}

// Definitions are looked up by the tag written as text. Tag 10 has no flag definition and simply
// gets 0, while both tags are given a level.
TEST_F(PackedBufferTest, DefinitionsGiveFlagsAndLevels) {
    FieldArray fields(1);
    fields.push_back(entry(10, "a"));
    fields.push_back(entry(20, "b"));
    QByteArray buffer, codes, positions;
    qint32 options = FPF_NOFIELDFLAGS;
    ASSERT_EQ(BuildFieldPackEx(fields, 2, buffer, options, codes, positions), 2);
    FieldDefinitions flags;
    ASSERT_FALSE(flags.Add(FieldDefinition{0x80, 0}, "20"));
    FieldDefinitions levels;
    ASSERT_FALSE(levels.Add(FieldDefinition{0, 1}, "10"));
    ASSERT_FALSE(levels.Add(FieldDefinition{0, 2}, "20"));
    const Unpacked u =
        unpack(buffer, FPF_NOFIELDFLAGS | FPF_DEFFLAGS | FPF_DEFLEVELS, 0, &flags, &levels);
    ASSERT_EQ(u.result, 2);
    EXPECT_EQ(u.fields[1].Flags, 0);
    EXPECT_EQ(u.fields[2].Flags, 0x80);
    EXPECT_EQ(u.fields[1].Level, 1);
    EXPECT_EQ(u.fields[2].Level, 2);
}

// Asking for flags or levels without passing their table fails. So does a level table that lacks a
// tag found in the buffer: here it knows 11, but the entry is 10.
TEST_F(PackedBufferTest, MissingDefinitionsFail) {
    FieldArray fields(1);
    fields.push_back(entry(10, "a"));
    QByteArray buffer, codes, positions;
    qint32 options = FPF_NOFIELDFLAGS;
    ASSERT_EQ(BuildFieldPackEx(fields, 1, buffer, options, codes, positions), 1);
    EXPECT_EQ(unpack(buffer, FPF_NOFIELDFLAGS | FPF_DEFFLAGS).result, -1);
    EXPECT_EQ(unpack(buffer, FPF_DEFLEVELS | FPF_NOFIELDFLAGS).result, -1);
    FieldDefinitions levels;
    ASSERT_FALSE(levels.Add(FieldDefinition{0, 1}, "11"));
    EXPECT_EQ(unpack(buffer, FPF_NOFIELDFLAGS | FPF_DEFLEVELS, 0, nullptr, &levels).result, -1);
    EXPECT_EQ(LastErrorSource(), "Uni2TagInc.BuildFieldUnpackEx");
}

// One 4-byte stamp for each entry, in entry order, so five entries give 20 bytes that must match
// the Stamp members.
TEST_F(PackedBufferTest, StampsAreCollected) {
    const FieldArray fields = sample();
    QByteArray buffer, codes, positions;
    qint32 options = 0;
    ASSERT_EQ(BuildFieldPackEx(fields, 5, buffer, options, codes, positions), 5);
    const Unpacked u = unpack(buffer, FPF_STAMP);
    ASSERT_EQ(u.result, 5);
    ASSERT_EQ(u.stamps.size(), 20);
    for (qint32 i = 1; i <= 5; ++i)
        EXPECT_EQ(int32At(u.stamps, 4 * (i - 1)), u.fields[static_cast<size_t>(i)].Stamp);
}

// Tags are stored in 16 bits with a sign, so 32767 is the largest. 40000 makes the whole call fail
// instead of being cut down to another tag.
TEST_F(PackedBufferTest, WriterRefusesACodeOutsideTheSixteenBitRange) {
    FieldArray fields(1);
    fields.push_back(entry(40000, "a"));
    QByteArray buffer, codes, positions;
    qint32 options = 0;
    EXPECT_EQ(BuildFieldPackEx(fields, 1, buffer, options, codes, positions), -1);
    EXPECT_EQ(LastErrorNumber(), 6);
    EXPECT_EQ(LastErrorSource(), "Uni2TagInc.BuildFieldPackEx");
}

// The sample has 6 elements but only 5 entries, so 6 is already one too many. An array without
// even element 0 is accepted when the count is 0.
TEST_F(PackedBufferTest, WriterRefusesACountBeyondTheArray) {
    const FieldArray fields = sample();
    QByteArray buffer, codes, positions;
    qint32 options = 0;
    EXPECT_EQ(BuildFieldPackEx(fields, 6, buffer, options, codes, positions), -1);
    EXPECT_EQ(BuildFieldPackEx(fields, -1, buffer, options, codes, positions), -1);
    EXPECT_EQ(BuildFieldPackEx(FieldArray{}, 0, buffer, options, codes, positions), 0);
}

// A buffer cut anywhere, under any layering, fails cleanly instead of inventing entries.
TEST_F(PackedBufferTest, EveryTruncationFails) {
    const FieldArray fields = sample();
    for (const qint32 layers : {0, FPF_NOFIELDFLAGS, FPF_POSINDEX, FPF_LENGTHPREFIX,
                                FPF_COMPRESS | FPF_TRANSFORM, FPF_HEADER | FPF_NOFIELDFLAGS}) {
        QByteArray buffer, codes, positions;
        qint32 options = layers;
        ASSERT_EQ(BuildFieldPackEx(fields, 5, buffer, options, codes, positions), 5);
        // The position index and the header are not passed on, because the buffer announces them
        // itself; the outer layers have to be named.
        const qint32 readerOptions =
            layers & (FPF_NOFIELDFLAGS | FPF_COMPRESS | FPF_TRANSFORM | FPF_LENGTHPREFIX);
        // Runs from the empty buffer to one byte short of the full one. The count and length words
        // promise more than is left, so each cut must give -1.
        for (qsizetype cut = 0; cut < buffer.size(); ++cut) {
            // A cut that only drops the trailing bytes of the last value still parses short.
            const Unpacked u = unpack(buffer.left(cut), readerOptions);
            EXPECT_EQ(u.result, -1) << "layers " << layers << " cut " << cut;
        }
    }
}

TEST(PackedBufferDamage, CountsAndLengthsPastTheEndFail) {
    using KxRtxOle::Utility::IntegerToBytes;
    using KxRtxOle::Utility::LongToBytes;
    // Buffers written by hand whose counts or lengths disagree with the bytes that follow: a count
    // of 3 with one entry behind it, a value of 50 bytes with 3 present, negative sizes, and
    // compressed data that does not match its stated length. The reader has to compare each number
    // with what remains before relying on it.
    const struct {
        const char* name;
        QByteArray buffer;
        qint32 options;
    } cases[] = {
        {"empty", {}, 0},
        {"huge count", LongToBytes(std::numeric_limits<qint32>::max()), 0},
        {"count past end", LongToBytes(3) + IntegerToBytes(1) + LongToBytes(0) + LongToBytes(0), 0},
        {"value past end",
         LongToBytes(1) + IntegerToBytes(1) + LongToBytes(0) + LongToBytes(50) + "abc", 0},
        {"negative count in header body", LongToBytes(FPF_HEADER) + LongToBytes(-4), 0},
        {"position index past end", LongToBytes(FPF_HEADER | FPF_POSINDEX) + LongToBytes(400), 0},
        {"negative position index", LongToBytes(FPF_HEADER | FPF_POSINDEX) + LongToBytes(-1), 0},
        {"no compression marker", {}, FPF_COMPRESS},
        {"damaged compressed data", QByteArray(1, '\1') + LongToBytes(10) + "garbage",
         FPF_COMPRESS},
        {"lying uncompressed length", QByteArray(1, '\1') + LongToBytes(0x7fffffff) + "x",
         FPF_COMPRESS},
        {"negative uncompressed length", QByteArray(1, '\1') + LongToBytes(-5) + "x", FPF_COMPRESS},
        {"short length prefix", "ab", FPF_LENGTHPREFIX},
    };
    for (const auto& c : cases) {
        // The table is const, so each case is unpacked from a copy of its own. fields starts
        // without an element 0, which the reader must cope with.
        QByteArray buffer = c.buffer;
        FieldArray fields;
        qint32 options = c.options;
        qint32 signal = 0;
        QByteArray codes, positions, stamps;
        EXPECT_EQ(BuildFieldUnpackEx(buffer, fields, options, signal, codes, positions, nullptr,
                                     stamps, nullptr),
                  -1)
            << c.name;
        EXPECT_NE(LastErrorNumber(), 0) << c.name;
    }
}

}  // namespace
