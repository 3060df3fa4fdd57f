/*
 * Checks the copies table that LoanFieldsCollect makes of a record: one tab-separated line per
 * inventory number, with its filters, the note of serials, the old layout and a failing read. A
 * test composes a record from copy groups in memory, passes it through `collect` and compares the
 * text and what is left of the lists. The tested call returns true on failure, so the result
 * carries that flag beside the text. LoanLoadField, which looks up a single key and value pair, is
 * tested directly at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "LoanRecordFixture.h"
#include "client/loans/qlcModuleLoanFields.h"

namespace Utility = KxRtxOle::Utility;
using qlcModule::LoanFieldsCollect;

namespace {

class LoanFieldsCollectTest : public LoanRecordFixture {
protected:
    struct Result {
        bool failed;
        QString text;
        QString shelves, inventories;
    };
    // The lists are taken by value because the call edits the shelf and inventory lists in place;
    // what remains of those two goes into the result.
    Result collect(qlcRecord& r, QString shelves = {}, QString inventories = {},
                   QString libraries = {}, qint32 copyNo = 0, const QString& kind = {}) {
        Result out;
        // The text starts out filled, so a call that only appended to it, or left it alone on an
        // early exit, would show "stale" in the comparison.
        out.text = QStringLiteral("stale");
        out.failed =
            LoanFieldsCollect(r, out.text, 0, shelves, inventories, libraries, {}, copyNo, kind);
        out.shelves = shelves;
        out.inventories = inventories;
        return out;
    }
};

// The groups hold the gaps the table must bear: blanks around a library and a shelf mark, a group
// without a shelf mark, an inventory without its middle value and one with no values. A `{}` value
// is null and leaves its field out of the record altogether.
const Fields kThreeCopies =
    Fields{{29999, "300"}, {1, "ID1"}} +
    Copy("LIB1 ", " A 1", {{"I1", {"on loan", "good", "B1"}}, {"I2", {"free", {}, "B2"}}}) +
    Copy("LIB2", {}, {{"I3", {"free", "poor", "B3"}}}) +
    Copy("LIB1", "C 3", {{"I4", {{}, {}, "B4"}}, {"I5", {"x", "y", "z"}}, {"I6", {}}});

TEST_F(LoanFieldsCollectTest, HandWrittenTableOfThreeCopies) {
    const Result r = collect(record(kThreeCopies));
    EXPECT_FALSE(r.failed);
    // The columns are library, shelf mark, inventory number, note and the values keyed e5, e6 and
    // e7, with a tab closing the line. Blanks around "LIB1 " and " A 1" are trimmed, but a missing
    // value keeps its column: I2 has no e6, so two tabs stand between "free" and B2.
    EXPECT_EQ(r.text,
              "LIB1\tA 1\tI1\t\ton loan\tgood\tB1\t\r\n"
              "LIB1\tA 1\tI2\t\tfree\t\tB2\t\r\n"
              "LIB2\t\tI3\t\tfree\tpoor\tB3\t\r\n"
              "LIB1\tC 3\tI4\t\t\t\tB4\t\r\n"
              "LIB1\tC 3\tI5\t\tx\ty\tz\t\r\n"
              "LIB1\tC 3\tI6\t\t\t\t\t\r\n");
}

TEST_F(LoanFieldsCollectTest, NoCopiesGiveAnEmptyTextAndGroupsWithoutLibraryGiveNoLine) {
    EXPECT_EQ(collect(record({{29999, "300"}, {1, "ID"}})).text, "");
    // I9 stands in a group without a library field, and the group of library L has no inventory
    // number; neither counts as an error.
    const Result r =
        collect(record(Fields{{1, "ID"}} + Copy({}, "S", {{"I9", {"a"}}}) + Copy("L", "S", {})));
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.text, "");
}

// Groups are counted from 1: number 2 takes LIB2, 4 lies past the last group and gives an empty
// text without failing, and 0 takes all six lines. The null text marks that last case.
TEST_F(LoanFieldsCollectTest, CopyNumberTakesOneGroup) {
    const struct {
        qint32 copyNo;
        const char* text;
    } cases[] = {{2, "LIB2\t\tI3\t\tfree\tpoor\tB3\t\r\n"}, {4, ""}, {0, nullptr}};
    for (const auto& c : cases) {
        const Result r = collect(record(kThreeCopies), {}, {}, {}, c.copyNo);
        EXPECT_FALSE(r.failed);
        if (c.text != nullptr)
            EXPECT_EQ(r.text, QLatin1String(c.text)) << c.copyNo;
        else
            EXPECT_EQ(r.text.count("\r\n"), 6);
    }
}

TEST_F(LoanFieldsCollectTest, InventoryListIsConsumedAndEndsTheTable) {
    // I1 and I3 stand in the first and second group: the second line ends the call.
    Result r = collect(record(kThreeCopies), {}, QStringLiteral("I3\tI1"));
    // The lines follow the record's order, I1 before I3, though the list names I3 first.
    EXPECT_EQ(r.text, "LIB1\tA 1\tI1\t\ton loan\tgood\tB1\t\r\nLIB2\t\tI3\t\tfree\tpoor\tB3\t\r\n");
    // A list whose entries were all found comes back as one tab, not as an empty string.
    EXPECT_EQ(r.inventories, "\t");
    // What was not found is left for the caller.
    r = collect(record(kThreeCopies), {}, QStringLiteral("\tI5\tNOPE\t"));
    EXPECT_EQ(r.text, "LIB1\tC 3\tI5\t\tx\ty\tz\t\r\n");
    EXPECT_EQ(r.inventories, "\tNOPE\t");
}

TEST_F(LoanFieldsCollectTest, SameInventoryInTwoCopiesGivesOneLine) {
    const Fields twice =
        Fields{{1, "ID"}} + Copy("L1", "S1", {{"DUP", {"a"}}}) + Copy("L2", "S2", {{"DUP", {"b"}}});
    // The list names DUP once: the copy in L1 uses up that entry, so the one in L2 has nothing
    // left to match.
    const Result r = collect(record(twice), {}, QStringLiteral("DUP"));
    EXPECT_EQ(r.text, "L1\tS1\tDUP\t\ta\t\t\t\r\n");
    // Without the list both copies give their line.
    EXPECT_EQ(collect(record(twice)).text.count("DUP"), 2);
}

TEST_F(LoanFieldsCollectTest, ShelfAndLibraryListsFilter) {
    Result r = collect(record(kThreeCopies), QStringLiteral("C 3"));
    EXPECT_EQ(r.text.count("\r\n"), 3);
    EXPECT_TRUE(r.text.startsWith("LIB1\tC 3\tI4"));
    // The entry served all three lines of its group, so it is used up per group and not per
    // inventory number.
    EXPECT_EQ(r.shelves, "\t");
    // The library list compares the code as stored: "LIB1 " is not "LIB1".
    r = collect(record(kThreeCopies), {}, {}, QStringLiteral("LIB1\tLIB2"));
    // One line comes from LIB2 and three from the third group; the two of the first group are lost
    // to the trailing blank.
    EXPECT_EQ(r.text.count("\r\n"), 4);
    EXPECT_FALSE(r.text.contains("I1"));
    // The library comparison also minds the case, so "lib2" does not find LIB2.
    r = collect(record(kThreeCopies), {}, {}, QStringLiteral("\tlib2\t"));
    EXPECT_EQ(r.text, "");
}

TEST_F(LoanFieldsCollectTest, ExcludedLibraryCountsOnlyBeforeTheFirstKeptCopy) {
    library("XL", 8);
    library("OK", 4);
    const Fields first = Fields{{1, "ID"}} + Copy("XL", "S", {{"I1", {}}}) +
                         Copy("OK", "S", {{"I2", {}}}) + Copy("XL", "S", {{"I3", {}}});
    // XL carries flag 8 and its I1 is left out, but once OK has given a line, I3 of the same XL is
    // listed too.
    const Result r = collect(record(first));
    EXPECT_EQ(r.text, "OK\tS\tI2\t\t\t\t\t\r\nXL\tS\tI3\t\t\t\t\t\r\n");
}

TEST_F(LoanFieldsCollectTest, SerialNoteRepeatsE7UntilAnEmptyInventory) {
    const Fields serial = Fields{{1, "ID"}} + Copy("L", "S", {{"I1", {{}, {}, "1990-1995"}}}) +
                          Copy("L", "S", {{"", {}}, {"I2", {{}, {}, "1996-"}}}) +
                          Copy("L", "S", {{"I3", {{}, {}, "2000"}}});
    // The kind is accepted in either case. I1 has its e7 in the note column as well; the empty
    // inventory number then gives no line and ends the notes, so I2 and I3 show their e7 in its
    // own column only.
    EXPECT_EQ(collect(record(serial), {}, {}, {}, 0, QStringLiteral("s")).text,
              "L\tS\tI1\t1990-1995\t\t\t1990-1995\t\r\n"
              "L\tS\tI2\t\t\t\t1996-\t\r\n"
              "L\tS\tI3\t\t\t\t2000\t\r\n");
    // A group without inventory numbers clears the note too.
    const Fields bare =
        Fields{{1, "ID"}} + Copy("L", "S", {}) + Copy("L", "S", {{"I1", {{}, {}, "v"}}});
    EXPECT_EQ(collect(record(bare), {}, {}, {}, 0, QStringLiteral("S")).text,
              "L\tS\tI1\t\t\t\tv\t\r\n");
}

TEST_F(LoanFieldsCollectTest, ValuesDoNotComeFromTheNextInventory) {
    // I1 has no e7: the table must not lend it I2's.
    const Fields f = Fields{{1, "ID"}} + Copy("L", "S", {{"I1", {"a"}}, {"I2", {"b", {}, "B2"}}});
    EXPECT_EQ(collect(record(f)).text, "L\tS\tI1\t\ta\t\t\t\r\nL\tS\tI2\t\tb\t\tB2\t\r\n");
}

TEST_F(LoanFieldsCollectTest, GroupsPastField32000AreReadToTheirEnd) {
    Fields f{{1, "ID"}};
    for (qint32 i = 0; i < 32100; ++i)
        f.push_back({1999, "x"});
    f = f + Copy("L", "S", {{"I1", {"a", "b", "c"}}, {"I2", {"d"}}});
    // The copy group starts at field 32102, after the ID and 32100 fillers, so a search that
    // stopped at 32000 would find no line at all.
    ASSERT_GT(f.size(), 32000u);
    const Result r = collect(record(f));
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.text, "L\tS\tI1\t\ta\tb\tc\t\r\nL\tS\tI2\t\td\t\t\t\r\n");
}

TEST_F(LoanFieldsCollectTest, OldLayoutLeavesNoteAndSeventhColumnEmpty) {
    const Fields old{{1, "ID"},       {kOldStart, ""},      {kOldLib, " OLD "}, {kOldShelf, "S 1"},
                     {kOldInv, "V1"}, {kOldNote, "a note"}, {kOldValue1, "p"},  {kOldValue2, "q"},
                     {kOldInv, "V2"}, {kOldValue1, "r"},    {kOldStart, ""},    {kOldLib, "OLD2"},
                     {kOldInv, "V3"}};
    const Result r = collect(record(old, 256));
    EXPECT_FALSE(r.failed) << Utility::LastErrorText().toStdString();
    // The note column stays empty although V1 has a note field, and a line has six tabs where the
    // current layout has seven. The second group has no shelf mark and does not inherit "S 1".
    EXPECT_EQ(r.text,
              "OLD\tS 1\tV1\t\tp\tq\t\r\n"
              "OLD\tS 1\tV2\t\tr\t\t\r\n"
              "OLD2\t\tV3\t\t\t\t\r\n");
}

TEST_F(LoanFieldsCollectTest, FailedFieldReadFailsWithTheLinesSoFar) {
    qlcRecord& r = record(kThreeCopies);
    r.Name = QStringLiteral("NOSUCH");  // old layout reads by definitions: none
    r.Version = 256;
    const Result out = collect(r);
    EXPECT_TRUE(out.failed);
    // The read fails before the first line is done, so there are no lines to keep; the "stale"
    // text is gone all the same.
    EXPECT_TRUE(out.text.isEmpty());
    EXPECT_NE(Utility::LastErrorNumber(), 0);
}

TEST_F(LoanFieldsCollectTest, LoadFieldFindsThePairWithinItsRange) {
    qlcRecord& r = record(kThreeCopies);
    QString value;
    // The first e7 key lies at position 11 and its value B1 at 12; the next, B2, at 19.
    const qint32 first = qlcModule::LoanLoadField(r, QStringLiteral("e7"), value, 1, 0, 1);
    // An end of 0 does not cut the search short, so the pair is found from position 1 on.
    EXPECT_GT(first, 0);
    EXPECT_EQ(value, "B1");
    // An end past the last field is accepted too. The result moves on by seven, as both the key
    // (11 to 18) and the value (12 to 19) do.
    EXPECT_EQ(qlcModule::LoanLoadField(r, QStringLiteral("e7"), value, first + 1, 100000, 1),
              first + 7);
    EXPECT_EQ(value, "B2");
    // A missing key gives 0 and also empties the value, which still held B2.
    EXPECT_EQ(qlcModule::LoanLoadField(r, QStringLiteral("e9"), value, 1, 0, 1), 0);
    EXPECT_TRUE(value.isEmpty());
    // Here the range ends before the first e7 pair, so the key is not found though the record has
    // it.
    EXPECT_EQ(qlcModule::LoanLoadField(r, QStringLiteral("e7"), value, 1, first - 2, 1), 0);
}

}  // namespace
