#include <gtest/gtest.h>

#include "client/mainwindow/QueryBackFile.h"
#include "platform/rtx/UtilityErrors.h"

namespace Utility = KxRtxOle::Utility;

namespace {

QueryArgRecord rossi() {
    QueryArgRecord r;
    r.FieldNo = 3;
    r.Conj = 2;
    r.Cmp = 2;
    r.Trunc = 1;
    r.Value = QStringLiteral("ROSSI") + QChar(0);
    r.Hits = 7;
    r.Total = 7;
    r.Indexes = QStringLiteral("AUTHORS");
    return r;
}

// The file of a query Q over TITLES that ran with 7 hits, as the older layout wrote it: one row,
// ROSSI truncated in AUTHORS, texts in Windows-1252 ("\xe0" an "à").
const QByteArray kRanOnceWindows1252 = QByteArray::fromHex(
    "01000000"
    "51"  // form name "Q"
    "06000000"
    "5449544c4553"  // browse "TITLES"
    "07000000"      // hit count 7
    "0000"          // combo flag
    "01000000"
    "01000000"  // rows 1 to 1
    "03000000"
    "02000000"
    "02000000"
    "01000000"  // FieldNo, Conj, Cmp, Trunc
    "0600"
    "524f5353e000"  // Value "ROSSà" and its NUL
    "07000000"
    "07000000"  // Hits, Total
    "0700"
    "415554484f5253"  // Indexes "AUTHORS"
    "00000000"        // Reserved32
    "0000"
    "0000"  // Chained, Reserved16
    "0000"
    "0000"      // DropEnabled, BrowseEnabled
    "00000000"  // ListIndex
    "0000");    // Hidden

// The same run in the UTF-8 layout, its value "Dvořák": the mark, then Int32 lengths throughout.
const QByteArray kRanOnce = QByteArray::fromHex(
    "feffffff"  // the UTF-8 layout
    "01000000"
    "51"  // form name "Q"
    "06000000"
    "5449544c4553"  // browse "TITLES"
    "07000000"      // hit count 7
    "0000"          // combo flag
    "01000000"
    "01000000"  // rows 1 to 1
    "03000000"
    "02000000"
    "02000000"
    "01000000"  // FieldNo, Conj, Cmp, Trunc
    "09000000"
    "44766fc599c3a16b00"  // Value "Dvořák" and its NUL
    "07000000"
    "07000000"  // Hits, Total
    "07000000"
    "415554484f5253"  // Indexes "AUTHORS"
    "00000000"        // Reserved32
    "0000"
    "0000"  // Chained, Reserved16
    "0000"
    "0000"      // DropEnabled, BrowseEnabled
    "00000000"  // ListIndex
    "0000");    // Hidden

QueryArgRecord dvorak() {
    QueryArgRecord r = rossi();
    r.Value = QStringLiteral("Dvořák") + QChar(0);
    return r;
}

TEST(QueryBackFileTest, ARunWritesTheRowsFromOneInUtf8) {
    QueryBackFileData data;
    data.FormName = QStringLiteral("Q");
    data.FormBrowse = QStringLiteral("TITLES");
    data.HitCount = 7;
    data.LowBound = 1;
    data.Records = {QueryArgRecord{}, dvorak()};
    QByteArray bytes;
    ASSERT_FALSE(QueryBackFile::Compose(data, bytes));
    EXPECT_EQ(bytes.toHex(), kRanOnce.toHex());
    EXPECT_EQ(bytes.size(), 4 + 1 + 4 + 6 + 4 + 4 + 2 + 4 + 4 + 50 + 9 + 7);

    QueryBackFileData back;
    ASSERT_FALSE(QueryBackFile::Parse(kRanOnce, back));
    EXPECT_EQ(back.FormName, "Q");
    EXPECT_EQ(back.FormBrowse, "TITLES");
    EXPECT_EQ(back.HitCount, 7);
    EXPECT_EQ(back.ComboFlag, 0);
    EXPECT_EQ(back.LowBound, 1);
    ASSERT_EQ(back.Records.size(), 2u);
    EXPECT_EQ(back.Records[1], dvorak());
}

TEST(QueryBackFileTest, AFileOfTheWindows1252LayoutReadsAsBefore) {
    QueryBackFileData back;
    ASSERT_FALSE(QueryBackFile::Parse(kRanOnceWindows1252, back));
    EXPECT_EQ(back.FormName, "Q");
    EXPECT_EQ(back.FormBrowse, "TITLES");
    EXPECT_EQ(back.HitCount, 7);
    EXPECT_EQ(back.LowBound, 1);
    ASSERT_EQ(back.Records.size(), 2u);
    QueryArgRecord expected = rossi();
    expected.Value = QStringLiteral("ROSSà") + QChar(0);
    EXPECT_EQ(back.Records[1], expected);
}

// What a reader types in any script comes back as typed.
TEST(QueryBackFileTest, TextOfEveryScriptComesBackAsTyped) {
    for (const QString& typed : {QStringLiteral("Достоевский"), QStringLiteral("Dvořák"),
                                 QStringLiteral("東京"), QStringLiteral("Città")}) {
        QueryBackFileData data;
        data.FormName = QStringLiteral("SIMPLE");
        QueryArgRecord r = rossi();
        r.Value = typed + QChar(0);
        data.Records = {QueryArgRecord{}, r};
        QByteArray bytes;
        ASSERT_FALSE(QueryBackFile::Compose(data, bytes));
        EXPECT_NE(bytes.indexOf(typed.toUtf8() + QByteArray(1, '\0')), -1);
        QueryBackFileData back;
        ASSERT_FALSE(QueryBackFile::Parse(bytes, back));
        EXPECT_EQ(back.Records, data.Records) << typed.toStdString();
    }
}

TEST(QueryBackFileTest, AnUnrunFormKeepsRowZeroAndEveryMember) {
    QueryArgRecord odd = rossi();
    odd.Hits = -1;
    odd.RemoteTag = -2;
    odd.Chained = 1;
    odd.Reserved = -3;
    odd.DropEnabled = -1;
    odd.BrowseEnabled = -1;
    odd.ListIndex = 65537;
    odd.Hidden = -1;
    odd.Value = QStringLiteral("Città") + QChar(0);
    QueryBackFileData data;
    data.FormName = QStringLiteral("SIMPLE");
    data.ComboFlag = -1;
    data.LowBound = 0;
    data.Records = {QueryArgRecord{}, QueryArgRecord{}, odd};
    QByteArray bytes;
    ASSERT_FALSE(QueryBackFile::Compose(data, bytes));
    // Empty browse name: a length 0 and no bytes; bounds 0 and 2; "à" two bytes.
    EXPECT_EQ(bytes.mid(14, 4 + 4 + 2 + 4 + 4).toHex(), QByteArray("00000000"
                                                                   "00000000"
                                                                   "ffff"
                                                                   "00000000"
                                                                   "02000000"));
    EXPECT_NE(bytes.indexOf(QByteArray("Citt\xc3\xa0\0", 7)), -1);
    QueryBackFileData back;
    ASSERT_FALSE(QueryBackFile::Parse(bytes, back));
    EXPECT_EQ(back.LowBound, 0);
    EXPECT_EQ(back.ComboFlag, -1);
    EXPECT_EQ(back.Records, data.Records);
}

TEST(QueryBackFileTest, AnArrayWithoutRowsIsTheEmptyRangeOneToZero) {
    QueryBackFileData data;
    data.FormName = QStringLiteral("Q");
    data.LowBound = 0;  // as a quiet save hands it; no rows at all
    data.Records.clear();
    QByteArray bytes;
    ASSERT_FALSE(QueryBackFile::Compose(data, bytes));
    EXPECT_EQ(bytes.right(8).toHex(), QByteArray("0100000000000000"));
    QueryBackFileData back;
    back.Records = {QueryArgRecord{}, rossi()};
    ASSERT_FALSE(QueryBackFile::Parse(bytes, back));
    EXPECT_TRUE(back.Records.empty());
    EXPECT_EQ(back.LowBound, 1);
}

TEST(QueryBackFileTest, DamagedFilesAreRefusedAndLeaveTheDataAlone) {
    const QByteArray badLow = QByteArray(kRanOnce).replace(25, 4, QByteArray::fromHex("05000000"));
    const QByteArray badHigh = QByteArray(kRanOnce).replace(29, 4, QByteArray::fromHex("ffffff7f"));
    const QByteArray oldBadLow =
        QByteArray(kRanOnceWindows1252).replace(21, 4, QByteArray::fromHex("05000000"));
    const QByteArray negativeText = QByteArray::fromHex("ffffffff");
    const QByteArray negativeUtf8Text = QByteArray::fromHex("feffffffffffffff");
    for (const QByteArray& bytes :
         {kRanOnce.left(kRanOnce.size() - 1), kRanOnce.left(3), kRanOnce.left(7), badLow, badHigh,
          kRanOnceWindows1252.left(kRanOnceWindows1252.size() - 1), oldBadLow, negativeText,
          negativeUtf8Text}) {
        QueryBackFileData back;
        back.FormName = QStringLiteral("kept");
        EXPECT_TRUE(QueryBackFile::Parse(bytes, back)) << bytes.toHex().toStdString();
        EXPECT_EQ(back.FormName, "kept");
        EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.QueryLoad");
        Utility::ErrorClear();
    }
}

// A value longer than the older layout's 16-bit lengths could say is kept whole.
TEST(QueryBackFileTest, ALongTextIsStoredWhole) {
    QueryBackFileData data;
    data.FormName = QStringLiteral("Q");
    QueryArgRecord r = rossi();
    r.Value = QString(40000, QChar(0x0416)) + QChar(0);
    data.Records = {QueryArgRecord{}, r};
    QByteArray bytes;
    ASSERT_FALSE(QueryBackFile::Compose(data, bytes));
    QueryBackFileData back;
    ASSERT_FALSE(QueryBackFile::Parse(bytes, back));
    EXPECT_EQ(back.Records, data.Records);
}

}  // namespace
