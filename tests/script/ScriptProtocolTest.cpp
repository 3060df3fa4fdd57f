/*
 * Pins down the script protocol byte by byte, in both directions. Expected messages are written as
 * hex and compared with what Encode and EncodeReply make; the same bytes, without the four-byte
 * length in front, then go through DecodeRequest or DecodeReply and must give the values back.
 * Bodies with false counts, damaged fields or too deep a nesting must be refused by both decoders.
 * Carries is asked about such values before sending, so that a sender learns of them without a
 * decoder.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <string>

#include "platform/script/ScriptProtocol.h"

namespace {

// fromHex skips whatever is no hex digit, so the spaces in the literals only set the fields apart.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Bytes as hex digits, for readable failures.
std::string Digits(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

// A reply's fields before its result: number 5, source "S", no description, line 2, column 3.
const QByteArray kReplyHead = Hex("00000005 00000002 0053 00000000 00000002 00000003");

// Its fields before the result encode to kReplyHead, so the two must change together. The
// description is empty but not null: a null QString would be written as length ffffffff instead of
// 00000000.
ScriptProtocol::Reply ErrorReply(const QVariant& result) {
    ScriptProtocol::Reply reply;
    reply.Error.Number = 5;
    reply.Error.Source = QStringLiteral("S");
    reply.Error.Description = QLatin1String("");
    reply.Error.Line = 2;
    reply.Error.Column = 3;
    reply.Result = result;
    return reply;
}

TEST(ScriptProtocolTest, ARequestIsALittleEndianLengthAndItsFields) {
    // The length counts what follows it and is little-endian, while the fields are big-endian: 1
    // byte of op, 4 of string length and 4 of UTF-16 text make 9. The string length is in bytes,
    // so two characters give 4.
    const QByteArray run = Hex("09000000 03 00000004 0061 0062");
    EXPECT_EQ(Digits(ScriptProtocol::Encode(quint8{ScriptProtocol::Run}, QStringLiteral("ab"))),
              Digits(run));
    ScriptProtocol::Request request;
    ASSERT_TRUE(ScriptProtocol::DecodeRequest(run.mid(4), request));
    EXPECT_EQ(request.Op, ScriptProtocol::Run);
    EXPECT_EQ(request.Source, "ab");

    // 0x14 is 20: op 1, name 4 + 2, then the variant's type 4, null flag 1, string length 4 and
    // text 4.
    const QByteArray add = Hex("14000000 02 00000002 0076 0000000a 00 00000004 0078 0079");
    EXPECT_EQ(Digits(ScriptProtocol::Encode(quint8{ScriptProtocol::AddValue}, QStringLiteral("v"),
                                            QVariant(QStringLiteral("xy")))),
              Digits(add));
    ASSERT_TRUE(ScriptProtocol::DecodeRequest(add.mid(4), request));
    EXPECT_EQ(request.Op, ScriptProtocol::AddValue);
    EXPECT_EQ(request.Name, "v");
    EXPECT_EQ(request.Value, QVariant(QStringLiteral("xy")));

    const QByteArray reset = Hex("01000000 01");
    EXPECT_EQ(Digits(ScriptProtocol::Encode(quint8{ScriptProtocol::Reset})), Digits(reset));
    ASSERT_TRUE(ScriptProtocol::DecodeRequest(reset.mid(4), request));
    EXPECT_EQ(request.Op, ScriptProtocol::Reset);
}

TEST(ScriptProtocolTest, EveryCarriedResultKeepsItsBytesBothWays) {
    const QDate day(2000, 1, 1);
    const QTime hour(1, 0);
    // A date is its Julian day, 2451545 or 0x256859 for 1 January 2000, and a time its
    // milliseconds since midnight, 3600000 or 0x36ee80 for one o'clock. A date-time adds a byte
    // for its kind, 01 for UTC and 02 for an offset, whose seconds follow (0xe10 is 3600). A null
    // string has length ffffffff, an empty one 00000000, both with null flag 00.
    const struct {
        QVariant Value;
        const char* Bytes;  // the result field: type, null flag, value
    } cases[] = {
        {QVariant(), "00000000 01"},
        {QVariant(true), "00000001 00 01"},
        {QVariant(qint32{-2}), "00000002 00 fffffffe"},
        {QVariant(quint32{7}), "00000003 00 00000007"},
        {QVariant(qint64{-1}), "00000004 00 ffffffffffffffff"},
        {QVariant(quint64{1} << 40), "00000005 00 0000010000000000"},
        {QVariant(1.5), "00000006 00 3ff8000000000000"},
        {QVariant(QString::fromUtf8("\xc3\xa9")), "0000000a 00 00000002 00e9"},
        {QVariant(QString()), "0000000a 00 ffffffff"},
        {QVariant(QLatin1String("")), "0000000a 00 00000000"},
        {QVariant(QByteArray("x")), "0000000c 00 00000001 78"},
        {QVariant(QStringList{QStringLiteral("a")}), "0000000b 00 00000001 00000002 0061"},
        {QVariant(QVariantList{1, QStringLiteral("a")}),
         "00000009 00 00000002 00000002 00 00000001 0000000a 00 00000002 0061"},
        {QVariant(QVariantMap{{QStringLiteral("k"), true}}),
         "00000008 00 00000001 00000002 006b 00000001 00 01"},
        {QVariant(day), "0000000e 00 0000000000256859"},
        {QVariant(hour), "0000000f 00 0036ee80"},
        {QVariant(QDateTime(day, hour, Qt::UTC)), "00000010 00 0000000000256859 0036ee80 01"},
        {QVariant(QDateTime(day, hour, Qt::OffsetFromUTC, 3600)),
         "00000010 00 0000000000256859 0036ee80 02 00000e10"},
    };
    for (const auto& c : cases) {
        const QByteArray body = kReplyHead + Hex(c.Bytes);
        EXPECT_EQ(Digits(ScriptProtocol::EncodeReply(ErrorReply(c.Value))),
                  Digits(ScriptProtocol::Frame(body)))
            << c.Bytes;
        EXPECT_TRUE(ScriptProtocol::Carries(c.Value)) << c.Bytes;
        ScriptProtocol::Reply reply;
        ASSERT_TRUE(ScriptProtocol::DecodeReply(body, reply)) << c.Bytes;
        EXPECT_EQ(reply.Error.Number, 5);
        EXPECT_EQ(reply.Error.Source, "S");
        EXPECT_EQ(reply.Error.Line, 2);
        EXPECT_EQ(reply.Error.Column, 3);
        // Variants of different numeric types can compare equal, so the equality below would not
        // notice an int that comes back as a 64-bit one.
        EXPECT_EQ(reply.Result.typeId(), c.Value.typeId()) << c.Bytes;
        EXPECT_EQ(reply.Result.toString().toStdString(), c.Value.toString().toStdString())
            << c.Bytes;
        EXPECT_TRUE(reply.Result == c.Value) << c.Bytes;
        // A null and an empty string compare equal too, so the null state needs its own check.
        EXPECT_EQ(reply.Result.toString().isNull(), c.Value.toString().isNull()) << c.Bytes;
    }
}

// Nested lists, `levels` deep, around an invalid value.
QByteArray NestedLists(int levels) {
    // Each level takes 9 bytes: the list type, the null flag and a count of 1. Repeating them flat
    // builds even 100000 levels without recursion on this side.
    return Hex("00000009 00 00000001").repeated(levels) + Hex("00000000 01");
}

TEST(ScriptProtocolTest, LengthsBeyondTheBodyAndDamagedFieldsAreRefused) {
    QFile crash(QStringLiteral(QR_SOURCE_DIR
                               "/fuzz/corpus/script-protocol/regress-list-count-beyond-body"));
    ASSERT_TRUE(crash.open(QIODevice::ReadOnly));
    const QByteArray crashing = crash.readAll();

    // The string length 7ffffffe is even, so the odd-length rule cannot be what refuses it. The
    // map's count of 0x100000 has just 9 bytes behind it. The byte left over follows a complete
    // invalid value: a body must be used up to its end.
    const struct {
        const char* Case;
        QByteArray Result;  // after kReplyHead
    } refused[] = {
        {"a list count beyond the body", Hex("00000009 00 ffffffff")},
        {"a string list count beyond the body", Hex("0000000b 00 7fffffff 00000000")},
        {"a map count beyond the body", Hex("00000008 00 00100000 00000000 00000000 00")},
        {"a string beyond the body", Hex("0000000a 00 7ffffffe 0061")},
        {"a string of odd length", Hex("0000000a 00 00000001 61")},
        {"a byte array beyond the body", Hex("0000000c 00 fffffffe 78")},
        {"a list of byte arrays", Hex("00000031 2b b5b5b5b5 b5")},
        {"a named type", Hex("00010000 00 00000004 51526f76")},
        {"a date-time in a time zone", Hex("00000010 00 0000000000256859 0036ee80 03 00000000")},
        {"a value cut short", Hex("00000002 00 0000")},
        {"a byte left over", Hex("00000000 01 00")},
        {"lists nested too deep", NestedLists(ScriptProtocol::kMaxDepth + 1)},
        {"lists nested a hundred thousand deep", NestedLists(100000)},
    };
    for (const auto& r : refused) {
        ScriptProtocol::Reply reply;
        EXPECT_FALSE(ScriptProtocol::DecodeReply(kReplyHead + r.Result, reply)) << r.Case;
        ScriptProtocol::Request request;
        // The same bytes serve as the value of an AddValue named "v", so requests are held to the
        // same limits as replies.
        EXPECT_FALSE(ScriptProtocol::DecodeRequest(Hex("02 00000002 0076") + r.Result, request))
            << r.Case;
    }
    ScriptProtocol::Reply reply;
    // The limit itself is still accepted; one level more is refused in the table above.
    EXPECT_TRUE(
        ScriptProtocol::DecodeReply(kReplyHead + NestedLists(ScriptProtocol::kMaxDepth), reply));
    // The file's bytes are taken as a whole reply body, so no kReplyHead goes before them.
    EXPECT_FALSE(ScriptProtocol::DecodeReply(crashing, reply));
    ScriptProtocol::Request request;
    EXPECT_FALSE(ScriptProtocol::DecodeRequest(Hex("04"), request));
    // The text claims 6 bytes and has 2.
    EXPECT_FALSE(ScriptProtocol::DecodeRequest(Hex("03 00000006 0061"), request));
}

TEST(ScriptProtocolTest, WhatIsNotCarriedIsKnownBeforeSending) {
    // This is one list already, so kMaxDepth turns of the loop make kMaxDepth + 1 levels, the
    // first depth that DecodeReply refuses.
    QVariantList deep{QVariant()};
    for (int level = 0; level < ScriptProtocol::kMaxDepth; ++level)
        deep = QVariantList{QVariant(deep)};
    EXPECT_FALSE(ScriptProtocol::Carries(QVariant(deep)));
    EXPECT_FALSE(ScriptProtocol::Carries(QVariant::fromValue(QByteArrayList{"a"})));
    // The inner list is empty, so its type alone must bar it, and it must be found inside the
    // outer list.
    EXPECT_FALSE(
        ScriptProtocol::Carries(QVariant(QVariantList{QVariant::fromValue(QByteArrayList{})})));
    // Only the named zone is the obstacle: the same day and hour in UTC or at a fixed offset are
    // carried.
    EXPECT_FALSE(ScriptProtocol::Carries(
        QVariant(QDateTime(QDate(2000, 1, 1), QTime(1, 0), QTimeZone("Europe/Paris")))));
}

}  // namespace
