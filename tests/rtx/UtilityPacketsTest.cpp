/*
 * Checks the byte formats behind packets and buffers by writing values, comparing the exact bytes
 * and reading them back. A packet holds self-describing values, each led by a type byte, while a
 * buffer holds bare fields whose reader must know their order. Positions count from 1 and are
 * passed by reference, so a successful call moves them to the next free or unread byte. The append
 * functions return true on failure, whereas the readers return true on success, which is why
 * ASSERT_FALSE guards writes and ASSERT_TRUE guards reads. Failures are also reported through a
 * last error that outlives the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "rtx/AllBytes.h"

using namespace KxRtxOle::Utility;

namespace {

class UtilityPacketsTest : public ::testing::Test {
protected:
    // The last error is kept outside the fixture, so without this a test could see the number left
    // by an earlier one.
    void SetUp() override { ErrorClear(); }
};

// Values go in and come back with their type and value.
TEST_F(UtilityPacketsTest, EveryValueTypeRoundTrips) {
    const QList<QVariant> values = {
        QVariant(),
        QVariant(true),
        QVariant(false),
        QVariant::fromValue(qint16(-32768)),
        QVariant::fromValue(qint16(32767)),
        QVariant(qint32(0)),
        QVariant(std::numeric_limits<qint32>::min()),
        QVariant(std::numeric_limits<qint32>::max()),
        QVariant(3.25),
        QVariant(-1e300),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(QString()),
        QVariant(QStringLiteral("Città del Vaticano € — “Œuvre” 漢字 😀")),
        QVariant(QByteArray()),
        QVariant(AllBytes()),
        QVariant(QByteArray("\0\0\x05", 3)),
    };
    QByteArray packet;
    for (const QVariant& v : values)
        ASSERT_FALSE(PacketAppend(packet, v)) << v.typeName();

    qsizetype position = 1;
    for (const QVariant& expected : values) {
        QVariant got;
        ASSERT_TRUE(PacketRead(packet, position, got)) << LastErrorText().toStdString();
        // The type is compared separately because QVariant equality converts between numeric
        // types, so a qint16 that came back as a qint32 would still compare equal.
        EXPECT_EQ(got.typeId(), expected.typeId()) << expected.typeName();
        EXPECT_EQ(got, expected) << expected.typeName();
    }
    // After the last value the position is one past the final byte, which is the normal end of a
    // read loop.
    EXPECT_EQ(position, packet.size() + 1);
    // Starts out valid so that the check below proves a refused read resets the variant instead of
    // leaving the old value.
    QVariant beyond = 5;
    EXPECT_FALSE(PacketRead(packet, position, beyond));
    EXPECT_FALSE(beyond.isValid());
    EXPECT_EQ(position, packet.size() + 1);
}

// Kept apart from the other round trips because NaN is unequal to itself, so comparing for
// equality would fail even on a correct result.
TEST_F(UtilityPacketsTest, NotANumberRoundTrips) {
    QByteArray packet;
    ASSERT_FALSE(PacketAppend(packet, std::numeric_limits<double>::quiet_NaN()));
    qsizetype position = 1;
    QVariant got;
    ASSERT_TRUE(PacketRead(packet, position, got));
    EXPECT_TRUE(std::isnan(got.toDouble()));
}

TEST_F(UtilityPacketsTest, LayoutIsTypeByteThenLittleEndianValue) {
    QByteArray packet;
    ASSERT_FALSE(PacketAppend(packet, qint32(0x01020304)));
    ASSERT_FALSE(PacketAppend(packet, QByteArray("ab")));
    ASSERT_FALSE(PacketAppend(packet, QStringLiteral("é")));
    // The length counts UTF-8 bytes, not characters: "é" is stored with length 2. The total is 5 +
    // 7 + 7 = 19, given explicitly because the zero bytes would otherwise end the literal early.
    EXPECT_EQ(packet, QByteArray("\x03\x04\x03\x02\x01"
                                 "\x06\x02\0\0\0ab"
                                 "\x05\x02\0\0\0\xC3\xA9",
                                 19));
}

TEST_F(UtilityPacketsTest, ABytesHeadFollowedByItsBytesIsTheBytesValue) {
    // 258 is 0x0102, so the low byte 02 comes first, then 01 and two zeros, after the type byte
    // 06.
    EXPECT_EQ(PacketBytesHead(258), QByteArray("\x06\x02\x01\0\0", 5));
    QByteArray packet;
    ASSERT_FALSE(PacketAppend(packet, QByteArray("abc")));
    EXPECT_EQ(PacketBytesHead(3) + "abc", packet);
}

TEST_F(UtilityPacketsTest, WideAndNarrowIntegersTravelWhenTheyFit) {
    QByteArray packet;
    ASSERT_FALSE(PacketAppend(packet, qint64(-7)));
    ASSERT_FALSE(PacketAppend(packet, quint32(2147483647u)));
    // 65535 is too large for a qint16, so it comes back as a qint32 rather than as -1.
    ASSERT_FALSE(PacketAppend(packet, quint16(65535)));
    qsizetype position = 1;
    QVariant v;
    ASSERT_TRUE(PacketRead(packet, position, v));
    EXPECT_EQ(v, QVariant(qint32(-7)));
    ASSERT_TRUE(PacketRead(packet, position, v));
    EXPECT_EQ(v, QVariant(qint32(2147483647)));
    ASSERT_TRUE(PacketRead(packet, position, v));
    EXPECT_EQ(v, QVariant(qint32(65535)));
}

TEST_F(UtilityPacketsTest, ValuesWithoutPacketFormAreRefusedAndLeaveThePacket) {
    // The first three exceed the qint32 maximum of 2147483647, and a string list has no packet
    // type at all.
    const QList<QVariant> refused = {
        QVariant(qint64(1) << 40),
        QVariant(quint32(4000000000u)),
        QVariant(std::numeric_limits<quint64>::max()),
        QVariant(QStringList{QStringLiteral("a")}),
    };
    for (const QVariant& v : refused) {
        // Already holds one complete qint32, so a type byte written before the refusal would show
        // up as a change.
        QByteArray packet("\x03\x01\0\0\0", 5);
        const QByteArray before = packet;
        ErrorClear();
        EXPECT_TRUE(PacketAppend(packet, v)) << v.typeName();
        EXPECT_EQ(packet, before);
        EXPECT_EQ(LastErrorNumber(), 20000);
        EXPECT_EQ(LastErrorSource(), "KxRtxOle.Utility.PacketAppend");
    }
}

// A packet cut anywhere gives back its complete values and then refuses, never reading past
// its end.
TEST_F(UtilityPacketsTest, TruncatedPacketsAreRefused) {
    QByteArray full;
    ASSERT_FALSE(PacketAppend(full, QStringLiteral("database")));
    ASSERT_FALSE(PacketAppend(full, qint32(42)));
    ASSERT_FALSE(PacketAppend(full, QByteArray("\x01\x02\x03\x04", 4)));
    ASSERT_FALSE(PacketAppend(full, 2.5));
    ASSERT_FALSE(PacketAppend(full, true));
    ASSERT_FALSE(PacketAppend(full, QVariant::fromValue(qint16(9))));
    // Running totals of type byte plus content: text 1 + 4 + 8 = 13, qint32 5 more, bytes 1 + 4 +
    // 4 = 9, double 9, truth value 2, qint16 3.
    const QList<qsizetype> ends = {13, 18, 27, 36, 38, 41};  // where each value ends
    ASSERT_EQ(full.size(), ends.back());

    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        // A detached copy, so that a read past the end would show under a sanitizer.
        const QByteArray packet(full.constData(), cut);
        qsizetype position = 1;
        QVariant v;
        int complete = 0;
        // A failed read leaves the position at the value it could not complete, so the loop ends
        // there.
        while (PacketRead(packet, position, v))
            ++complete;
        int expected = 0;
        // A value counts only if its last byte survived the cut. With cut 20, the ends 13 and 18
        // fit and 27 does not, so two values are expected.
        while (expected < ends.size() && ends[expected] <= cut)
            ++expected;
        EXPECT_EQ(complete, expected) << "cut at " << cut;
        EXPECT_LE(position, packet.size() + 1);
        EXPECT_EQ(LastErrorNumber(), 20000);
    }
}

TEST_F(UtilityPacketsTest, DamagedPacketsAreRefused) {
    struct Case {
        const char* name;
        QByteArray packet;
    };
    // The negative length is -1 and the huge one 2147483647, which must be refused without
    // overflowing a sum with the position. The third case announces 5 bytes but carries 4. In the
    // last, C3 opens a two-byte sequence that 28 cannot continue.
    const QList<Case> cases = {
        {"unknown type", QByteArray("\x7F\0\0\0\0", 5)},
        {"negative length", QByteArray("\x06\xFF\xFF\xFF\xFF", 5)},
        {"length past the end", QByteArray("\x05\x05\0\0\0abcd", 9)},
        {"huge length", QByteArray("\x06\xFF\xFF\xFF\x7F", 5)},
        {"truth value 2", QByteArray("\x01\x02", 2)},
        {"text not UTF-8", QByteArray("\x05\x02\0\0\0\xC3\x28", 7)},
    };
    for (const Case& c : cases) {
        ErrorClear();
        qsizetype position = 1;
        QVariant v = 1;
        EXPECT_FALSE(PacketRead(c.packet, position, v)) << c.name;
        // The position stays on the damaged value, so a caller can tell where reading stopped.
        EXPECT_EQ(position, 1) << c.name;
        EXPECT_FALSE(v.isValid()) << c.name;
        EXPECT_EQ(LastErrorNumber(), 20000) << c.name;
        EXPECT_EQ(LastErrorSource(), "KxRtxOle.Utility.PacketRead") << c.name;
    }
}

TEST_F(UtilityPacketsTest, PositionsOutsideThePacketAreRefused) {
    QByteArray packet;
    ASSERT_FALSE(PacketAppend(packet, 1));
    // The packet is 5 bytes long, so 6 is already outside for reading. The largest qsizetype
    // catches a bounds check that adds to the position and wraps around.
    for (const qsizetype start :
         {qsizetype(-1), qsizetype(0), packet.size() + 1, std::numeric_limits<qsizetype>::max()}) {
        qsizetype position = start;
        QVariant v;
        EXPECT_FALSE(PacketRead(packet, position, v)) << start;
        EXPECT_EQ(position, start);
    }
}

TEST_F(UtilityPacketsTest, BufferWritesAtAMovingPositionAndIsCutOnce) {
    QByteArray buffer;
    qsizetype position = 1;
    ASSERT_FALSE(BufferAppend(buffer, position, qint32(2)));
    ASSERT_FALSE(BufferAppend(buffer, position, qint16(-2)));
    ASSERT_FALSE(BufferAppend(buffer, position, QByteArray("abc")));
    ASSERT_FALSE(BufferAppend(buffer, position, QByteArray()));
    ASSERT_FALSE(BufferAppendRaw(buffer, position, QByteArray("xy")));
    // Fields carry no type byte. The terms are qint32, qint16, length and "abc", the length of the
    // empty array, raw "xy" without a length, and 1 because positions start there.
    EXPECT_EQ(position, 4 + 2 + 4 + 3 + 4 + 2 + 1);
    // The buffer may be larger than what was written, so its size says nothing about the content
    // until BufferFinish cuts it.
    EXPECT_GE(buffer.size(), position - 1);
    BufferFinish(buffer, position);
    EXPECT_EQ(buffer, QByteArray("\x02\0\0\0"
                                 "\xFE\xFF"
                                 "\x03\0\0\0abc"
                                 "\0\0\0\0"
                                 "xy",
                                 19));

    // The writer of packed fields corrects the count in place afterwards.
    buffer.replace(0, 4, LongToBytes(1));
    qint32 count = 0;
    ASSERT_TRUE(BytesToLong(buffer, 1, count));
    EXPECT_EQ(count, 1);
}

TEST_F(UtilityPacketsTest, ManySmallAppendsGiveTheSameAsOneText) {
    QByteArray buffer;
    QByteArray expected;
    qsizetype position = 1;
    // Writes 40000 bytes in steps of four, so bytes lost or misplaced while the buffer grows would
    // break the comparison with plain concatenation.
    for (qint32 i = 0; i < 10000; ++i) {
        ASSERT_FALSE(BufferAppend(buffer, position, i));
        expected += LongToBytes(i);
    }
    BufferFinish(buffer, position);
    EXPECT_EQ(buffer, expected);
}

TEST_F(UtilityPacketsTest, BufferAppendOutsideTheBufferFails) {
    // For four bytes the valid positions are 1 to 5; 6 would leave a gap at the fifth byte.
    for (const qsizetype start : {qsizetype(0), qsizetype(-3), qsizetype(6)}) {
        QByteArray buffer("abcd");
        qsizetype position = start;
        ErrorClear();
        EXPECT_TRUE(BufferAppend(buffer, position, qint32(1))) << start;
        EXPECT_TRUE(BufferAppend(buffer, position, QByteArray("z"))) << start;
        EXPECT_EQ(position, start);
        EXPECT_EQ(buffer, "abcd");
        EXPECT_EQ(LastErrorNumber(), 20000);
    }
    // Right after the end is where appending goes on.
    QByteArray buffer("abcd");
    qsizetype position = 5;
    // The low byte 0x45 is "E" and goes first, followed by 0x46, "F".
    EXPECT_FALSE(BufferAppend(buffer, position, qint16(0x4645)));
    BufferFinish(buffer, position);
    EXPECT_EQ(buffer, "abcdEF");
}

TEST_F(UtilityPacketsTest, BufferFinishCutsToWhatWasWritten) {
    QByteArray buffer("abcdef");
    // The position names the next free byte, so 1 means nothing was written and 4 keeps three
    // bytes. Zero also empties the buffer, and a position past the end neither cuts nor extends
    // it.
    BufferFinish(buffer, 1);
    EXPECT_TRUE(buffer.isEmpty());
    buffer = "abcdef";
    BufferFinish(buffer, 0);
    EXPECT_TRUE(buffer.isEmpty());
    buffer = "abcdef";
    BufferFinish(buffer, 4);
    EXPECT_EQ(buffer, "abc");
    BufferFinish(buffer, 100);
    EXPECT_EQ(buffer, "abc");
}

TEST_F(UtilityPacketsTest, ByteConvertersAtTheirBounds) {
    struct Short {
        qint16 value;
        QByteArray bytes;
    };
    // Literals containing a zero byte need an explicit size; the others can rely on the
    // terminator.
    for (const Short& c : {Short{0, QByteArray("\0\0", 2)}, Short{1, QByteArray("\x01\0", 2)},
                           Short{-1, QByteArray("\xFF\xFF")}, Short{32767, QByteArray("\xFF\x7F")},
                           Short{-32768, QByteArray("\0\x80", 2)}}) {
        EXPECT_EQ(IntegerToBytes(c.value), c.bytes) << c.value;
        qint16 back = 0;
        EXPECT_TRUE(BytesToInteger(c.bytes, 1, back));
        EXPECT_EQ(back, c.value);
    }
    struct Long {
        qint32 value;
        QByteArray bytes;
    };
    for (const Long& c :
         {Long{0, QByteArray("\0\0\0\0", 4)}, Long{-1, QByteArray("\xFF\xFF\xFF\xFF")},
          Long{0x12345678, QByteArray("\x78\x56\x34\x12")},
          Long{std::numeric_limits<qint32>::max(), QByteArray("\xFF\xFF\xFF\x7F")},
          Long{std::numeric_limits<qint32>::min(), QByteArray("\0\0\0\x80", 4)}}) {
        EXPECT_EQ(LongToBytes(c.value), c.bytes) << c.value;
        qint32 back = 0;
        EXPECT_TRUE(BytesToLong(c.bytes, 1, back));
        EXPECT_EQ(back, c.value);
    }
}

TEST_F(UtilityPacketsTest, ByteReadersRefuseWhatIsNotThere) {
    const QByteArray bytes("\x01\x02\x03\x04\x05", 5);
    // A nonzero start value makes it visible that a failed read sets the result to 0.
    qint32 l = 7;
    EXPECT_TRUE(BytesToLong(bytes, 2, l));
    EXPECT_EQ(l, 0x05040302);
    // A qint32 needs four bytes, so 2 is the last usable position among five; from 3 only three
    // bytes remain.
    for (const qsizetype position : {qsizetype(-1), qsizetype(0), qsizetype(3), qsizetype(6),
                                     std::numeric_limits<qsizetype>::max()}) {
        l = 7;
        EXPECT_FALSE(BytesToLong(bytes, position, l)) << position;
        EXPECT_EQ(l, 0);
    }
    qint16 s = 7;
    // Position 4 is the last with two bytes left, 04 and 05, which give 0x0504.
    EXPECT_TRUE(BytesToInteger(bytes, 4, s));
    EXPECT_EQ(s, 0x0504);
    EXPECT_FALSE(BytesToInteger(bytes, 5, s));
    EXPECT_EQ(s, 0);
    EXPECT_FALSE(BytesToInteger(QByteArray(), 1, s));
    EXPECT_EQ(LastErrorNumber(), 20000);
}

}  // namespace
