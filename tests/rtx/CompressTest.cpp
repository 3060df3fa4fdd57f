/*
 * Checks the packing of bytes by Compress and Decompress and their masking by BufferTransform.
 * Compress declines with error 20005 when nothing is gained or the result would pass a limit, and
 * Decompress refuses with 20000 data that do not unpack to exactly the length the caller states.
 * Both must empty the output when they fail, so the tables start it as "stale". BufferTransform is
 * checked by applying it twice and against a fixed result.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include "TestData.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"

using namespace KxRtxOle::Utility;

namespace {

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
QByteArray randomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray bytes(n, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Tests that use this must hold for either source, so they take the length from the result and
// never assume one.
QByteArray catalogueRecords() {
    QFile file(TestData::Path(QStringLiteral("unimarc/small-bib.mrc")));
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    // Without the shared records, a catalogue-like text of our own: labels, tags and values.
    QByteArray text;
    // The running number makes the records differ slightly, while the rest repeats and packs well.
    for (int i = 0; i < 200; ++i)
        text += "00714nam  22002051i 4500001001000000200004500010210003100055" +
                QByteArray::number(i) + "\x1e Storia della letteratura italiana\x1f";
    return text;
}

class CompressTest : public ::testing::Test {
protected:
    void SetUp() override { ErrorClear(); }
};

TEST_F(CompressTest, RecordsRoundTripInBothModes) {
    const QByteArray records = catalogueRecords();
    ASSERT_FALSE(records.isEmpty());
    for (const qint32 mode : {0, 1}) {
        QByteArray packed;
        ASSERT_FALSE(Compress(records, packed, mode, -1)) << LastErrorText().toStdString();
        EXPECT_LT(packed.size(), records.size());
        QByteArray back;
        // Decompress is not told the mode, so data packed in either one must be readable without
        // it.
        ASSERT_FALSE(Decompress(packed, back, static_cast<qint32>(records.size()), -1))
            << LastErrorText().toStdString();
        EXPECT_EQ(back, records);
    }
}

TEST_F(CompressTest, DeclinesWhenNothingIsGained) {
    struct Case {
        const char* name;
        QByteArray input;
        qint32 limit;
    };
    // A limit of -1 means none, while 0 is a real limit that no output can meet. In the row over
    // the limit the 1000 equal bytes shrink, but the 200 random ones do not, so the result is
    // smaller than the input and still above 20.
    const QList<Case> cases = {
        {"empty", QByteArray(), -1},
        {"one byte", QByteArray("a"), -1},
        {"short text", QByteArray("abc"), -1},
        {"random bytes", randomBytes(4096, 7), -1},
        {"over the limit", QByteArray(1000, 'x') + randomBytes(200, 3), 20},
        {"limit 0", QByteArray(1000, 'x'), 0},
    };
    for (const Case& c : cases) {
        ErrorClear();
        QByteArray output("stale");
        EXPECT_TRUE(Compress(c.input, output, 1, c.limit)) << c.name;
        EXPECT_EQ(LastErrorNumber(), 20005) << c.name;
        EXPECT_TRUE(output.isEmpty()) << c.name;
    }
    QByteArray output;
    // The same 1000 bytes pass with a limit of 100, so it was the limit of 0 that made the table's
    // last row fail.
    EXPECT_FALSE(Compress(QByteArray(1000, 'x'), output, 1, 100));
    EXPECT_LE(output.size(), 100);
}

TEST_F(CompressTest, DeclinesWhatDecompressCouldNotGiveBack) {
    // One byte over the cap. Equal bytes pack very well, so the refusal cannot come from a lack of
    // gain.
    const QByteArray big(kMaxUncompressedLength + 1, 'x');
    QByteArray output;
    EXPECT_TRUE(Compress(big, output));
    EXPECT_EQ(LastErrorNumber(), 20005);
}

TEST_F(CompressTest, DamagedOrWrongLengthDataAreRefused) {
    const QByteArray text = catalogueRecords();
    const auto length = static_cast<qint32>(text.size());
    QByteArray packed;
    ASSERT_FALSE(Compress(text, packed));

    QByteArray flipped = packed;
    // XOR with a value other than zero changes the byte whatever it was.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    QByteArray badChecksum = packed;
    // Just the last byte changes, so the packed text before it is intact and the check at the end
    // has to notice.
    badChecksum[badChecksum.size() - 1] = static_cast<char>(badChecksum.back() ^ 1);

    struct Case {
        const char* name;
        QByteArray data;
        qint32 expected;
        qint32 limit;
    };
    // The stated length must match exactly, so one less and one more both fail. The last row
    // claims 62914560 bytes from 4 bytes of input; its size is given explicitly because the data
    // contain a zero byte, at which a plain string would end.
    const QList<Case> cases = {
        {"one byte changed", flipped, length, -1},
        {"checksum changed", badChecksum, length, -1},
        {"cut short", packed.left(packed.size() - 10), length, -1},
        {"cut to nothing", QByteArray(), length, -1},
        {"bytes after the end", packed + "junk", length, -1},
        {"not compressed at all", text, length, -1},
        {"length one less", packed, length - 1, -1},
        {"length one more", packed, length + 1, -1},
        {"negative length", packed, -1, -1},
        {"length over the cap", packed, kMaxUncompressedLength + 1, -1},
        {"length over the limit", packed, length, length - 1},
        {"length no input could give", QByteArray("\x78\x9C\x03\0", 4), 60 * 1024 * 1024, -1},
    };
    for (const Case& c : cases) {
        ErrorClear();
        QByteArray output("stale");
        EXPECT_TRUE(Decompress(c.data, output, c.expected, c.limit)) << c.name;
        EXPECT_TRUE(output.isEmpty()) << c.name;
        EXPECT_EQ(LastErrorNumber(), 20000) << c.name;
        EXPECT_EQ(LastErrorSource(), "KxRtxOle.Utility.Decompress") << c.name;
    }
}

TEST_F(CompressTest, EveryCutOfACompressedTextIsRefused) {
    const QByteArray text = QByteArray("Biblioteca civica, fondo antico. ").repeated(40);
    QByteArray packed;
    ASSERT_FALSE(Compress(text, packed));
    // Runs from the empty cut to the one lacking a single byte; the full length is left out
    // because it would succeed.
    for (qsizetype cut = 0; cut < packed.size(); ++cut) {
        QByteArray output;
        EXPECT_TRUE(Decompress(packed.left(cut), output, static_cast<qint32>(text.size()))) << cut;
    }
}

TEST_F(CompressTest, TransformIsItsOwnInverse) {
    for (const qsizetype n : {0, 1, 7, 4096, 100001}) {
        const QByteArray original = randomBytes(n, static_cast<quint32>(n));
        QByteArray buffer = original;
        BufferTransform(buffer, true);
        // An empty buffer comes back equal, so a visible change is asked of the longer ones alone.
        if (n > 16) {
            EXPECT_NE(buffer, original) << n;
        }
        BufferTransform(buffer, true);
        EXPECT_EQ(buffer, original) << n;
    }
}

// Stored records depend on the keystream: it must never change.
TEST_F(CompressTest, TransformKeystreamIsFixed) {
    // Zero bytes bring out the keystream itself, here its first 8 bytes as 16 hex digits.
    QByteArray zeros(8, '\0');
    BufferTransform(zeros);
    EXPECT_EQ(zeros.toHex(), "2bb9c928bb444f61");
}

TEST_F(CompressTest, TransformOfATextAtAnOffsetDiffers) {
    // The keystream depends on the position, so repeated blocks do not show through.
    QByteArray buffer = QByteArray("ABCDEFGH").repeated(2);
    BufferTransform(buffer);
    EXPECT_NE(buffer.left(8), buffer.mid(8));
}

}  // namespace
