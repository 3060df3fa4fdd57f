/*
 * Checks how query rows are packed into one byte string and rebuilt from it: a row count comes
 * first, then ten values for each row. Rows start at index 1, with an unused element at 0, so
 * QueryArgs(1) is an array without rows while QueryArgs{} has not even been dimensioned. full()
 * fills a row and travelled() reduces it to what survives the trip. packet() builds packets by
 * hand, to give the reader odd or damaged input. Failures show as a true return and in the
 * last-error state.
 */
#include <gtest/gtest.h>

#include <QVariant>

#include "QueryFixture.h"
#include "client/query/QueryArgRecord.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"

using namespace qlcModule;

namespace {

class QueryArgRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last error outlives a call, so one left by an earlier test could be taken for this
        // test's own.
        Err::Clear();
        KxRtxOle::Utility::ErrorClear();
    }

    static QueryArgRecord full(qint32 seed) {
        QueryArgRecord r;
        r.FieldNo = seed;
        r.Conj = QueryConjAnd;
        r.Cmp = QueryCmpAtLeast;
        r.Trunc = -1;
        // The accented letter and the trailing NUL would both be lost by a packing that narrows
        // the text or stops at a zero character.
        r.Value = QStringLiteral("caf\u00e9 %1").arg(seed) + QChar(0);
        r.Hits = -1;
        r.Total = 1000000 + seed;
        r.Indexes = QStringLiteral("TITLES");
        r.RemoteTag = -7;
        r.Chained = 1;
        r.Reserved = 3;
        r.DropEnabled = -1;
        r.BrowseEnabled = -1;
        r.ListIndex = 9;
        r.Hidden = -1;
        return r;
    }

    // The row as it comes back: the fields that do not travel are 0.
    static QueryArgRecord travelled(QueryArgRecord r) {
        r.Reserved = 0;
        r.DropEnabled = 0;
        r.BrowseEnabled = 0;
        r.ListIndex = 0;
        r.Hidden = 0;
        return r;
    }

    static QByteArray packet(std::initializer_list<QVariant> values) {
        QByteArray out;
        // A fatal ASSERT can only be used in a function returning void, so a failed append is
        // reported here and the loop goes on.
        for (const QVariant& v : values)
            EXPECT_FALSE(KxRtxOle::Utility::PacketAppend(out, v));
        return out;
    }
};

TEST_F(QueryArgRecordTest, RowsRoundTripInTheirTravellingFields) {
    QueryArgs args(1);
    args.push_back(full(1));
    args.push_back(full(2));
    // A row of defaults must survive too, not just rows with every field filled.
    args.push_back(QueryArgRecord{});
    QByteArray text;
    ASSERT_FALSE(QueryArgPack(text, args));

    // The target starts with four other rows and must end with three: unpacking replaces the array
    // and neither appends nor leaves a tail.
    QueryArgs back(1);
    back.push_back(full(99));
    back.push_back(full(98));
    back.push_back(full(97));
    back.push_back(full(96));
    ASSERT_FALSE(QueryArgUnpack(text, back));
    ASSERT_EQ(QueryArgCount(back), 3);
    for (qint32 i = 1; i <= 3; ++i)
        EXPECT_EQ(back[static_cast<size_t>(i)], travelled(args[static_cast<size_t>(i)])) << i;
    // The value keeps its trailing NUL.
    EXPECT_TRUE(back[1].Value.endsWith(QChar(0)));
}

TEST_F(QueryArgRecordTest, OneRowPacksIntoTheCountAndTenValues) {
    QueryArgs args(1);
    args.push_back(full(5));
    QByteArray text;
    ASSERT_FALSE(QueryArgPack(text, args));
    std::vector<QVariant> values;
    // Packet positions count from 1, which is why reading everything ends at size + 1 below.
    qsizetype position = 1;
    QVariant v;
    while (KxRtxOle::Utility::PacketRead(text, position, v))
        values.push_back(v);
    // One count plus ten values for the single row. The row's values start at 1, so Value is at 5,
    // Indexes at 8 and Chained, the only short, at 10.
    ASSERT_EQ(values.size(), 11u);
    EXPECT_EQ(values[0], QVariant(1));
    EXPECT_EQ(values[1], QVariant(5));
    EXPECT_EQ(values[5], QVariant(args[1].Value));
    EXPECT_EQ(values[8], QVariant(QStringLiteral("TITLES")));
    EXPECT_EQ(values[10].metaType().id(), QMetaType::Short);
    EXPECT_EQ(position, text.size() + 1);
}

TEST_F(QueryArgRecordTest, AnArrayWithoutRowsPacksTheCountZero) {
    QueryArgs none(1);
    QByteArray text;
    ASSERT_FALSE(QueryArgPack(text, none));
    QueryArgs back(1);
    // This row must be gone afterwards: a count of zero empties the target.
    back.push_back(full(1));
    ASSERT_FALSE(QueryArgUnpack(text, back));
    EXPECT_EQ(QueryArgCount(back), 0);
}

TEST_F(QueryArgRecordTest, AnUndimensionedArrayDoesNotPack) {
    QByteArray text;
    EXPECT_TRUE(QueryArgPack(text, QueryArgs{}));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.QueryArgPack");
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 9);
}

TEST_F(QueryArgRecordTest, ValuesOfOtherTypesConvertAsTheRunTimeDoes) {
    // After the count 1 come the ten fields in packing order, several in a foreign type: FieldNo
    // as a short, Conj as text, Cmp and Trunc as doubles, Value as a number.
    const QByteArray text =
        packet({QVariant(1), QVariant(short{3}), QVariant(QStringLiteral("2")), QVariant(2.5),
                QVariant(-1.0), QVariant(7), QVariant(8), QVariant(9),
                QVariant(QStringLiteral("X")), QVariant(10), QVariant(1)});
    // The target has no element 0 yet, so unpacking must dimension it as well.
    QueryArgs back;
    ASSERT_FALSE(QueryArgUnpack(text, back)) << errorText();
    ASSERT_EQ(QueryArgCount(back), 1);
    EXPECT_EQ(back[1].FieldNo, 3);
    EXPECT_EQ(back[1].Conj, 2);
    EXPECT_EQ(back[1].Cmp, 2);  // half to even
    EXPECT_EQ(back[1].Trunc, -1);
    EXPECT_EQ(back[1].Value, "7");
    EXPECT_EQ(back[1].Indexes, "X");
    EXPECT_EQ(back[1].RemoteTag, 10);
}

TEST_F(QueryArgRecordTest, DamagedPacketsAreRefusedAndLeaveTheRows) {
    const QueryArgRecord row = full(1);
    // The short packet promises two rows but ends after two values of the first. The text "x"
    // stands where FieldNo belongs, and 70000 does not fit the 16 bits of Chained, whose largest
    // value is 32767.
    const struct {
        const char* name;
        QByteArray text;
        qint32 error;
    } cases[] = {
        {"empty", {}, 20000},
        {"negative count", packet({QVariant(-1)}), 9},
        {"cut short", packet({QVariant(2), QVariant(1), QVariant(1)}), 20000},
        {"text for a number",
         packet({QVariant(1), QVariant(QStringLiteral("x")), QVariant(1), QVariant(1), QVariant(1),
                 QVariant(QStringLiteral("v")), QVariant(1), QVariant(1), QVariant(QString()),
                 QVariant(1), QVariant(short{0})}),
         13},
        {"chained overflows",
         packet({QVariant(1), QVariant(1), QVariant(1), QVariant(1), QVariant(1),
                 QVariant(QStringLiteral("v")), QVariant(1), QVariant(1), QVariant(QString()),
                 QVariant(1), QVariant(70000)}),
         6},
        {"huge count", packet({QVariant(2000000000)}), 20000},
    };
    for (const auto& c : cases) {
        // Without this, a case that set no error would pass on the number left by the case before
        // it.
        KxRtxOle::Utility::ErrorClear();
        QueryArgs args(1);
        args.push_back(row);
        EXPECT_TRUE(QueryArgUnpack(c.text, args)) << c.name;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), c.error) << c.name;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.QueryArgUnpack") << c.name;
        // A refused packet must not leave a half-read array, so the old row is compared whole.
        ASSERT_EQ(QueryArgCount(args), 1) << c.name;
        EXPECT_EQ(args[1], row) << c.name;
    }
}

TEST_F(QueryArgRecordTest, AddGrowsTheArrayByAFreshRow) {
    // The array starts undimensioned: the first add must create the unused element 0 as well as
    // row 1.
    QueryArgs args;
    QueryArgAdd(args).Value = "a";
    QueryArgAdd(args).Value = "b";
    ASSERT_EQ(QueryArgCount(args), 2);
    EXPECT_EQ(args[1].Value, "a");
    // Comparing with a default row that differs only in Value shows that the added row carries
    // nothing over from row 1.
    QueryArgRecord b;
    b.Value = "b";
    EXPECT_EQ(args[2], b);
}

}  // namespace
