/*
 * Checks the browse cursors and record sets of qSrv against a small catalog built anew for each
 * test. A key list is opened either as a qlcBrowse that the caller holds or as the server's one
 * current browse; a filter file or a block of key numbers narrows it, and moves, seeks, links and
 * record openings are checked against what is left. The bool members that open, move or close
 * return true on failure, so EXPECT_FALSE there means success, while openings that return a shared
 * pointer give null on failure.
 */
#include <QtEndian>
#include <functional>
#include <limits>

#include "TestMemory.h"
#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcRecord.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/session/Registry.h"
#include "qSrvFixture.h"

namespace {

using Numbers = std::vector<qint32>;

// Lays the numbers end to end as four-byte little-endian integers, the block form used here for
// key and record numbers: packed({2, 4}) is 02 00 00 00 04 00 00 00. An empty list gives an empty
// block.
QByteArray packed(std::initializer_list<qint32> numbers) {
    QByteArray block;
    for (const qint32 n : numbers) {
        char bytes[4];
        qToLittleEndian<qint32>(n, bytes);
        block.append(bytes, 4);
    }
    return block;
}

// LETTERS: ten keys "K01".."K10", key k occurring in record k (and K05 also in 6 and 7).
// Browses A -> B -> C -> RECORDS link one to the next; each has ten keys.
class qSrvBrowseFixture : public QsrvFixture {
protected:
    void SetUp() override {
        QsrvFixture::SetUp();
        // The chain is added from its end backwards, so each index named as a link target already
        // exists. C and LETTERS name no target and link to the records.
        addIndex("LETTERS", "LET", keys("K"));
        addIndex("C", "IXC", keys("C"));
        addIndex("B", "IXB", keys("B"), 0, 1, "C");
        addIndex("A", "IXA", keys("A"), 0, 1, "B");
        // The set is sized to the ten keys, and its members are key numbers, not records: K03, K07
        // and K09.
        KxRtxOle::Bloom filter(10);
        for (const qint32 n : {3, 7, 9})
            EXPECT_FALSE(filter.SetMember(n, true));
        EXPECT_FALSE(filter.SaveFile(filterFile_));
        KxRtxOle::Bloom none(10);
        EXPECT_FALSE(none.SaveFile(emptyFile_));
    }

    // Numbers are padded to two digits so that text order and key number agree; unpadded, K10
    // would sort before K2 and the expected positions would shift.
    static std::vector<CatalogWriter::IndexKey> keys(const QByteArray& prefix) {
        std::vector<CatalogWriter::IndexKey> out;
        for (qint32 k = 1; k <= 10; ++k) {
            std::vector<qint32> records{k};
            // One key with several records lets a test tell the occurrence count (3) from the key
            // number (5), which would otherwise be hard to separate because key k holds record k.
            if (k == 5)
                records = {5, 6, 7};
            out.push_back(CatalogWriter::IndexKey::WithRecords(
                prefix + QByteArray::number(k).rightJustified(2, '0'), records));
        }
        return out;
    }

    // LETTERS restricted to the keys {3, 7, 9} of its ten.
    std::shared_ptr<qlcBrowse> openThreeOfTen(qint32 flags = qlcModule::FilterCombine) {
        // WebBrowseOpen takes the flags by address and may write a mode back; here that lands in
        // the by-value parameter, so callers of this helper don't see it.
        const QVariant filter(filterFile_);
        return server().WebBrowseOpen("LETTERS", &flags, &filter);
    }

    // Both paths are computed while the fixture is constructed, before SetUp writes the files.
    // They lie under filters/, a folder from which the server accepts set files.
    const QString filterFile_ = path("filters/three.qsf");
    const QString emptyFile_ = path("filters/none.qsf");
};

// The two families of cursor members over one interface, so that one walk checks both.
struct Cursor {
    // Cursor is filled by position in open(), so the order of these fields is binding: swapping
    // two of the same type, such as previous and next, would still compile and quietly test the
    // wrong member.
    std::function<bool()> first, previous, next, last;
    std::function<bool(qint32)> moveTo, goTo;
    std::function<qint32()> position;
    std::function<bool()> bof, eof;
};

// Every TEST_P of this suite runs once for each parameter value, so the Web members and the plain
// ones must give the same positions, flags and failures.
class qSrvBrowseWalkTest : public qSrvBrowseFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The cursor of a Web browse (the parameter true) or of the server's current browse.
    Cursor open(qint32 flags, const QString& filterFile) {
        qSrv& srv = server();
        const QVariant filter(filterFile);
        if (GetParam()) {
            brw_ = srv.WebBrowseOpen("LETTERS", &flags, &filter);
            // GoogleTest's ASSERT macros need a function returning void, so a failed opening is
            // only recorded here and the function goes on to return its cursor.
            EXPECT_TRUE(brw_) << errorText();
            qlcBrowse* b = brw_.get();
            return {[&srv, b] { return srv.WebBrowseMoveFirst(b); },
                    [&srv, b] { return srv.WebBrowseMovePrevious(b); },
                    [&srv, b] { return srv.WebBrowseMoveNext(b); },
                    [&srv, b] { return srv.WebBrowseMoveLast(b); },
                    [&srv, b](qint32 n) { return srv.WebBrowseMoveTo(b, n); },
                    [&srv, b](qint32 n) { return srv.WebBrowseGoto(b, n); },
                    [&srv, b] { return srv.WebBrowseAbsolutePosition(b); },
                    [&srv, b] { return srv.WbBrowseBOF(b); },
                    [&srv, b] { return srv.WebBrowseEOF(b); }};
        }
        EXPECT_FALSE(srv.Browse("LETTERS", &flags, &filter)) << errorText();
        // These functions act on whichever browse is current in the server, so opening another
        // browse during a walk would redirect the cursor.
        return {[&srv] { return srv.BrowseMoveFirst(); },
                [&srv] { return srv.BrowseMovePrevious(); },
                [&srv] { return srv.BrowseMoveNext(); },
                [&srv] { return srv.BrowseMoveLast(); },
                [&srv](qint32 n) { return srv.BrowseMoveTo(n); },
                [&srv](qint32 n) { return srv.BrowseGoto(n); },
                [&srv] { return srv.BrowseAbsolutePosition(); },
                [&srv] { return srv.BrowseBOF(); },
                [&srv] { return srv.BrowseEOF(); }};
    }
    // Builds the source text that an error is recorded under, which differs between the families:
    // "qSrv.WebBrowseMoveTo" for the parameter true, "qSrv.BrowseMoveTo" for false.
    QString member(const char* web, const char* plain) const {
        return QStringLiteral("qSrv.") + QLatin1String(GetParam() ? web : plain);
    }

    // Keeps the Web browse alive for the whole test. The functions in the cursor capture only its
    // raw pointer, which would dangle if the last owner went away when open() returns. It stays
    // null for the plain form.
    std::shared_ptr<qlcBrowse> brw_;
};

// Where the cursor stands: key number, BOF, EOF.
struct At {
    // A key number of the unfiltered list, or a place outside it: 0 before the first key, and 11,
    // one more than the ten keys, after the last. A filter does not change that upper place.
    qint32 key;
    bool bof, eof;
    bool operator==(const At&) const = default;
};
// GoogleTest finds this by argument type when a comparison fails and would otherwise print raw
// bytes. A cursor past the end shows as {11 EOF}.
void PrintTo(const At& at, std::ostream* out) {
    *out << "{" << at.key << (at.bof ? " BOF" : "") << (at.eof ? " EOF" : "") << "}";
}
At at(const Cursor& c) {
    return {c.position(), c.bof(), c.eof()};
}

// Opening lands on the first member, 3, rather than on key 1. Stepping over an end is no failure:
// the cursor parks at 0 or 11, further steps the same way leave it there, and one step back
// returns to the nearest member, 9 from 11 or 3 from 0.
TEST_P(qSrvBrowseWalkTest, WalksTheKeySetForwardsAndBackwards) {
    const Cursor c = open(qlcModule::FilterCombine, filterFile_);
    EXPECT_EQ(at(c), (At{3, false, false}));
    const struct {
        // A pointer to a data member names the move without binding it to a cursor, so one table
        // serves both forms.
        std::function<bool()> Cursor::*move;
        At expected;
    } steps[] = {
        {&Cursor::next, {7, false, false}},     {&Cursor::next, {9, false, false}},
        {&Cursor::next, {11, false, true}},     {&Cursor::next, {11, false, true}},
        {&Cursor::previous, {9, false, false}}, {&Cursor::last, {9, false, false}},
        {&Cursor::first, {3, false, false}},    {&Cursor::previous, {0, true, false}},
        {&Cursor::previous, {0, true, false}},  {&Cursor::next, {3, false, false}},
    };
    for (const auto& step : steps) {
        // The inner parentheses are needed because a call binds tighter than the member-pointer
        // operator.
        EXPECT_FALSE((c.*step.move)());
        EXPECT_EQ(at(c), step.expected);
    }
}

TEST_P(qSrvBrowseWalkTest, MoveToAndGotoCheckTheirKeyAndLeaveTheCursorOnFailure) {
    const Cursor c = open(qlcModule::FilterCombine, filterFile_);
    // Steps to key 7 first, so that a refused move which wrongly reset the cursor to the first key
    // would show.
    ASSERT_FALSE(c.next());
    // Key 5 exists but the filter excludes it, which gives a different message from 11 and 0,
    // numbers that the ten-key list does not have.
    const struct {
        qint32 item;
        const char* description;
    } bad[] = {{5, "Item non valido."}, {11, "Item fuori range."}, {0, "Item fuori range."}};
    for (const auto& b : bad) {
        EXPECT_TRUE(c.moveTo(b.item));
        EXPECT_EQ(lastSource(), member("WebBrowseMoveTo", "BrowseMoveTo"));
        QVariant description;
        server().LastError(nullptr, nullptr, &description);
        EXPECT_EQ(description.toString(), QString::fromLatin1(b.description));
        EXPECT_EQ(at(c), (At{7, false, false}));
    }
    EXPECT_FALSE(c.moveTo(9));
    EXPECT_EQ(at(c), (At{9, false, false}));
    // goTo counts members while moveTo takes a key number. Among {3, 7, 9}, goTo(1) is key 3 and
    // goTo(2) is key 7; goTo(4) fails because there are only three members.
    EXPECT_FALSE(c.goTo(1));
    EXPECT_EQ(at(c), (At{3, false, false}));
    EXPECT_FALSE(c.goTo(2));
    EXPECT_EQ(at(c), (At{7, false, false}));
    EXPECT_TRUE(c.goTo(4));
    EXPECT_EQ(at(c), (At{7, false, false}));
}

// With no member the position is 0 throughout and EOF stays set, so a loop that runs until EOF
// reads nothing. Only BOF tells the moves apart: last() clears it, first() sets it again.
TEST_P(qSrvBrowseWalkTest, AnEmptyKeySetHasNoFirstAndNoLastKey) {
    const Cursor c = open(0x2, emptyFile_);
    EXPECT_EQ(at(c), (At{0, true, true}));
    EXPECT_FALSE(c.last());
    EXPECT_EQ(at(c), (At{0, false, true}));
    EXPECT_FALSE(c.first());
    EXPECT_EQ(at(c), (At{0, true, true}));
}

// The name generator makes the two runs end in Web and Plain instead of an index, so a failure
// shows which family broke.
INSTANTIATE_TEST_SUITE_P(Forms, qSrvBrowseWalkTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Web" : "Plain"; });

class qSrvBrowseTest : public qSrvBrowseFixture {};

// Before any opening both flags are false; after a failed opening or a close both are true. Code
// that loops until EOF can therefore not take a fresh server for an empty browse.
TEST_F(qSrvBrowseTest, AFreshServerHasNoBrowseCursor) {
    qSrv& srv = server();
    EXPECT_EQ(srv.BrowseAbsolutePosition(), 0);
    EXPECT_FALSE(srv.BrowseBOF());
    EXPECT_FALSE(srv.BrowseEOF());
}

TEST_F(qSrvBrowseTest, KeyReadGivesTheKeyItsOccurrencesAndItsNumber) {
    qSrv& srv = server();
    auto brw = srv.WebBrowseOpen("LETTERS");
    ASSERT_TRUE(brw) << errorText();
    // The Web cursor stands on key 5 and the current browse on key 1, so a read that took the
    // wrong cursor would return the other key.
    ASSERT_FALSE(srv.WebBrowseMoveTo(brw.get(), 5));
    ASSERT_FALSE(srv.Browse("LETTERS"));
    QString key;
    qint32 occs = 0;
    // The variant goes in holding a byte array and comes back with the records of K05 packed,
    // twelve bytes for 5, 6 and 7.
    QVariant tids = QByteArray();
    QVariant absPos = 0;
    EXPECT_EQ(srv.WebBrowseKeyRead(brw.get(), qlcModule::KeyRaw, key, occs, &tids, &absPos), 0);
    EXPECT_EQ(key, "K05");
    EXPECT_EQ(occs, 3);
    EXPECT_EQ(tids.toByteArray(), packed({5, 6, 7}));
    EXPECT_EQ(absPos.toInt(), 5);
    EXPECT_EQ(srv.WebBrowseAbsolutePosition(brw.get()), 5);

    QVariant text = QString();
    EXPECT_EQ(srv.BrowseKeyReadEx(qlcModule::KeyRaw, key, occs, &text, &absPos), 0);
    EXPECT_EQ(key, "K01");
    ASSERT_EQ(text.typeId(), QMetaType::QString);
    // The text form has one character for each byte of the block, so the single record number 1
    // gives four characters, and TextToBytes turns them back into the packed bytes.
    EXPECT_EQ(text.toString().size(), 4);
    EXPECT_EQ(qSrv::TextToBytes(text.toString()), packed({1}));
    EXPECT_EQ(absPos.toInt(), 1);
    EXPECT_EQ(srv.BrowseKeyRead(qlcModule::KeyRaw, key, occs), 0);
}

TEST_F(qSrvBrowseTest, KeyReadBeforeTheFirstKeyFailsAndChangesNothing) {
    qSrv& srv = server();
    auto brw = srv.WebBrowseOpen("LETTERS");
    ASSERT_FALSE(srv.WebBrowseMovePrevious(brw.get()));
    // The odd starting values show that a failed read, reported as -1, writes to neither output.
    QString key = "kept";
    qint32 occs = -5;
    EXPECT_EQ(srv.WebBrowseKeyRead(brw.get(), 0, key, occs), -1);
    EXPECT_EQ(key, "kept");
    EXPECT_EQ(occs, -5);
}

// With a filter and mode 0 the server picks a mode and writes 4 back to the caller. The three
// filter keys then join the ten instead of cutting them down, hence a count of 10. A mode already
// given, 8, comes back as it was, and without a filter 0 stays 0.
TEST_F(qSrvBrowseTest, AFilterWithoutAModeWidensAndTellsTheCaller) {
    qSrv& srv = server();
    const QVariant filter(filterFile_);
    qint32 flags = 0;
    auto widened = srv.WebBrowseOpen("LETTERS", &flags, &filter);
    ASSERT_TRUE(widened);
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(widened->BloSet.Count(), 10);
    flags = 8;
    ASSERT_TRUE(srv.WebBrowseOpen("LETTERS", &flags, &filter));
    EXPECT_EQ(flags, 8);
    flags = 0;
    ASSERT_TRUE(srv.WebBrowseOpen("LETTERS", &flags));
    EXPECT_EQ(flags, 0);
}

TEST_F(qSrvBrowseTest, AnUnknownBrowseOpensNothing) {
    qSrv& srv = server();
    EXPECT_FALSE(srv.WebBrowseOpen("NOSUCH"));
    EXPECT_EQ(lastNumber(), 20016) << errorText();
    EXPECT_TRUE(srv.Browse("NOSUCH"));
    // A failed plain opening leaves the server at both ends at position 0, so there is no key to
    // read.
    EXPECT_EQ(srv.BrowseAbsolutePosition(), 0);
    EXPECT_TRUE(srv.BrowseBOF());
    EXPECT_TRUE(srv.BrowseEOF());
}

TEST_F(qSrvBrowseTest, AMissingBrowseIsRecordedUnderTheMember) {
    qSrv& srv = server();
    // A null browse is an error to count or move, reported as -1 and true, but closing one
    // succeeds, so a caller may close without checking first.
    EXPECT_EQ(srv.WebBrowseCount(nullptr), -1);
    EXPECT_EQ(lastSource(), "qSrv.WebBrowseCount");
    EXPECT_TRUE(srv.WebBrowseMoveNext(nullptr));
    EXPECT_EQ(lastSource(), "qSrv.WebBrowseMoveNext");
    EXPECT_FALSE(srv.WebBrowseClose(nullptr));
}

TEST_F(qSrvBrowseTest, CountAndLinkComeFromTheBrowse) {
    qSrv& srv = server();
    auto brw = openThreeOfTen();
    // The keys that the list holds after its filter.
    EXPECT_EQ(srv.WebBrowseCount(brw.get()), 3);
    QString table;
    qint32 linkType = 0;
    EXPECT_FALSE(srv.WebBrowseLinkedTable(brw.get(), table, linkType));
    EXPECT_EQ(table, "RECORDS");
    // The link type tells the kinds of target apart: 4 comes with the record table, 1 with another
    // browse, as for A below.
    EXPECT_EQ(linkType, 4);
    ASSERT_FALSE(srv.Browse("A"));
    EXPECT_FALSE(srv.BrowseLinkedTable(table, linkType));
    EXPECT_EQ(table, "B");
    EXPECT_EQ(linkType, 1);
}

TEST_F(qSrvBrowseTest, SeeksFindTheKeyAndPutTheCursorOnIt) {
    qSrv& srv = server();
    auto brw = srv.WebBrowseOpen("LETTERS");
    QString value = "K07";
    EXPECT_EQ(srv.WebBrowseSeek(brw.get(), value, false, true), 1) << errorText();
    EXPECT_EQ(srv.WebBrowseAbsolutePosition(brw.get()), 7);
    // Part of a key is enough: K10 is the one key that begins with K1, so the cursor goes to 10.
    value = "K1";
    EXPECT_EQ(srv.WebBrowseSeek(brw.get(), value), 1);
    EXPECT_EQ(srv.WebBrowseAbsolutePosition(brw.get()), 10);

    ASSERT_FALSE(srv.Browse("LETTERS"));
    value = "K04";
    EXPECT_EQ(srv.BrowseSeekEx(value, false, true), 1);
    EXPECT_EQ(srv.BrowseAbsolutePosition(), 4);
    value = "K08";
    // BrowseSeek returns the key number itself, 8, where the other two seeks return 1 for a hit
    // and leave the number to be read from the cursor. A miss returns 0 and does not move the
    // cursor.
    EXPECT_EQ(srv.BrowseSeek(value), 8);
    EXPECT_EQ(srv.BrowseAbsolutePosition(), 8);
    value = "K085";
    EXPECT_EQ(srv.BrowseSeek(value), 0);
    EXPECT_EQ(srv.BrowseAbsolutePosition(), 8);
}

TEST_F(qSrvBrowseTest, NavigatesTwoLevelsOfLinksAndClosesTheChain) {
    qSrv& srv = server();
    auto a = srv.WebBrowseOpen("A");
    ASSERT_TRUE(a);
    // The order of the numbers in the block does not matter: {4, 2} gives the set {2, 4}, and the
    // new browse starts on its lowest member.
    ASSERT_FALSE(srv.WebBrowseNavigate(a.get(), packed({4, 2}))) << errorText();
    // Each browse owns the next level through WebBrowse. The local copies of b and c keep those
    // objects alive, so their state can still be examined once the chain is closed.
    std::shared_ptr<qlcBrowse> b = a->WebBrowse;
    ASSERT_TRUE(b);
    EXPECT_EQ(b->BrowseRef->Name, "B");
    EXPECT_EQ(members(b->BloSet), (Numbers{2, 4}));
    EXPECT_EQ(srv.WebBrowseAbsolutePosition(b.get()), 2);
    // The text form of a block works as the bytes do.
    ASSERT_FALSE(srv.WebBrowseNavigate(b.get(), qSrv::BytesToText(packed({9}))));
    std::shared_ptr<qlcBrowse> c = b->WebBrowse;
    ASSERT_TRUE(c);
    EXPECT_EQ(c->BrowseRef->Name, "C");
    EXPECT_EQ(members(c->BloSet), (Numbers{9}));
    EXPECT_EQ(srv.WebBrowseAbsolutePosition(c.get()), 9);
    // C links to the record table: no browse to navigate to.
    EXPECT_TRUE(srv.WebBrowseNavigate(c.get(), packed({1})));
    EXPECT_FALSE(c->WebBrowse);
    // And back: closing A closes the chain.
    EXPECT_FALSE(srv.WebBrowseClose(a.get()));
    // A closed browse is back at number 0 with both flags set and its index handle zero. Closing
    // only A must do this for B and C too.
    for (const auto& brw : {a, b, c}) {
        EXPECT_EQ(brw->WebItemNo, 0);
        EXPECT_TRUE(brw->WebBOF);
        EXPECT_TRUE(brw->WebEOF);
        EXPECT_EQ(brw->IdxHndl, 0);
    }
}

TEST_F(qSrvBrowseTest, ThePlainNavigationReplacesTheCurrentBrowse) {
    qSrv& srv = server();
    ASSERT_FALSE(srv.Browse("A"));
    ASSERT_FALSE(srv.BrowseNavigate(qSrv::BytesToText(packed({6, 3}))));
    QString table;
    qint32 linkType = 0;
    // The server has a single current browse, so after navigating from A the current one is B, and
    // the linked table reported is B's target, C.
    ASSERT_FALSE(srv.BrowseLinkedTable(table, linkType));
    EXPECT_EQ(table, "C");
    EXPECT_EQ(members(srv.CurrentBrowse().BloSet), (Numbers{3, 6}));
    EXPECT_EQ(srv.BrowseAbsolutePosition(), 3);
    ASSERT_FALSE(srv.BrowseNavigateEx(packed({10})));
    EXPECT_EQ(srv.CurrentBrowse().BrowseRef->Name, "C");
    EXPECT_EQ(srv.BrowseAbsolutePosition(), 10);
    // C links to the record table: there is no browse to navigate to.
    EXPECT_TRUE(srv.BrowseNavigateEx(packed({1})));
    EXPECT_EQ(lastNumber(), 20016) << errorText();
}

TEST_F(qSrvBrowseTest, ACircularChainIsClosedOnce) {
    qSrv& srv = server();
    auto a = srv.WebBrowseOpen("A");
    auto b = srv.WebBrowseOpen("B");
    // Makes each browse the next level of the other. A close that simply followed the links would
    // go round without end.
    a->WebBrowse = b;
    b->WebBrowse = a;
    EXPECT_FALSE(srv.WebBrowseClose(a.get()));
    EXPECT_TRUE(b->WebBOF);
    // Two shared pointers that own each other are never freed by themselves; dropping one link
    // lets both objects go at the end of the test.
    b->WebBrowse.reset();
}

// The query and the browse are separate states of the server. Closing the browse resets its
// position and flags, while the record handle stays open and the query stays on its first hit,
// record 1.
TEST_F(qSrvBrowseTest, CloseBrowseLeavesTheRecordSetOpen) {
    qSrv& srv = server();
    ASSERT_EQ(srv.Query("RECORDS", line("OR", "NAMES", "=", "ANNA")), 2);
    ASSERT_FALSE(srv.Browse("LETTERS"));
    EXPECT_FALSE(srv.CloseBrowse());
    EXPECT_TRUE(srv.BrowseBOF());
    EXPECT_TRUE(srv.BrowseEOF());
    EXPECT_EQ(srv.BrowseAbsolutePosition(), 0);
    EXPECT_NE(srv.CurrentRecord().DbiHndl, 0);
    EXPECT_EQ(srv.AbsolutePosition(), 1);
}

// --- Record sets ---------------------------------------------------------------------------------

class qSrvRecordSetTest : public qSrvBrowseFixture {};

TEST_F(qSrvRecordSetTest, BrowseRecordOpenMakesOneRecordCurrent) {
    qSrv& srv = server();
    ASSERT_FALSE(srv.Browse("LETTERS"));
    ASSERT_FALSE(srv.BrowseRecordOpen(12)) << errorText();
    // RecordCount gives the members of the set, here one, whereas TidsCount gives the set's size,
    // which reaches up to the record number 12.
    EXPECT_EQ(srv.RecordCount(), 1);
    EXPECT_EQ(srv.TidsCount(), 12);
    EXPECT_EQ(srv.AbsolutePosition(), 12);
    EXPECT_FALSE(srv.BOF());
    EXPECT_FALSE(srv.EOF_());
    EXPECT_EQ(currentIdentifier(), identifier(12));
}

// A record number that a page gives sizes the record sets only once the table has been found to
// hold it: any other is refused before anything is allocated, and the server keeps its set.
TEST_F(qSrvRecordSetTest, ARecordNumberTheTableDoesNotHoldCostsNothing) {
    qSrv& srv = server();
    ASSERT_FALSE(srv.Browse("LETTERS"));
    // Sets up a known record set whose size and count are compared after each refused number.
    ASSERT_FALSE(srv.BrowseRecordOpen(12)) << errorText();
    auto brw = srv.WebBrowseOpen("LETTERS");
    for (const qint32 number :
         {std::numeric_limits<qint32>::max(), 100000, 0, -1, std::numeric_limits<qint32>::min()}) {
        SCOPED_TRACE(number);
        // Constructed inside the loop so that each number is measured by itself.
        const TestMemory::PeakGrowth growth;
        EXPECT_TRUE(srv.BrowseRecordOpen(number));
        // The table's own answer: no such record.
        EXPECT_EQ(lastNumber(), CatalogErrors::ErrSubscript) << errorText();
        EXPECT_FALSE(srv.WebBrowseRecordOpen(brw.get(), number));
        if (growth.Available()) {
            // The limit is 1 MiB. Even at one bit for each record, a set sized to the largest
            // qint32 would take 256 MiB, so allocating before the check would show here.
            EXPECT_LT(growth.Bytes(), 1 << 20);
        }
        EXPECT_EQ(srv.TidsCount(), 12);
        EXPECT_EQ(srv.RecordCount(), 1);
    }
}

// The chain is A, B, C, RECORDS. From B the opening passes through one further browse and reaches
// the table; from A it would need two, which is refused with a message of its own.
TEST_F(qSrvRecordSetTest, OneLevelOfIndirectionIsResolved) {
    qSrv& srv = server();
    // B links to browse C, which links to the table.
    ASSERT_FALSE(srv.Browse("B"));
    ASSERT_FALSE(srv.BrowseRecordOpen(3)) << errorText();
    EXPECT_EQ(currentIdentifier(), identifier(3));
    // A links to B: one link too many.
    ASSERT_FALSE(srv.Browse("A"));
    EXPECT_TRUE(srv.BrowseRecordOpen(3));
    EXPECT_EQ(lastSource(), "QRove.qSrv.BrowseRecordOpen");
    QVariant description;
    srv.LastError(nullptr, nullptr, &description);
    EXPECT_EQ(description.toString(), "Gli indici indiretti non sono gestiti.");
}

TEST_F(qSrvRecordSetTest, WebBrowseRecordOpenLeavesTheServerAlone) {
    qSrv& srv = server();
    ASSERT_EQ(srv.Query("RECORDS", line("OR", "NAMES", "=", "DAVIDE")), 2);
    auto brw = srv.WebBrowseOpen("LETTERS");
    std::shared_ptr<qlcRecord> rec = srv.WebBrowseRecordOpen(brw.get(), 15);
    ASSERT_TRUE(rec) << errorText();
    EXPECT_EQ(rec->WebCurrRec, 15);
    EXPECT_FALSE(rec->WebBOF);
    EXPECT_EQ(rec->RecordNum, 15);
    // The query for DAVIDE found records 8 and 9. Opening record 15 through the Web form returns a
    // separate qlcRecord and must change neither that set nor the cursor in it.
    EXPECT_EQ(srv.AbsolutePosition(), 8);
    EXPECT_EQ(members(srv.Filter()), (Numbers{8, 9}));
    EXPECT_FALSE(srv.WebBrowseRecordOpen(nullptr, 15));
}

// A caller's record set whose set holds no record is at both ends after WebMoveFirst: a page
// that reads while not WebEOF reads nothing.
TEST_F(qSrvRecordSetTest, WebMoveFirstOnAnEmptySetIsAtBothEnds) {
    qSrv& srv = server();
    auto brw = srv.WebBrowseOpen("LETTERS");
    std::shared_ptr<qlcRecord> rec = srv.WebBrowseRecordOpen(brw.get(), 15);
    ASSERT_TRUE(rec) << errorText();
    ASSERT_FALSE(rec->WebBOF);
    ASSERT_FALSE(rec->WebEOF);
    // Takes out the only member directly in the set, so the flags still describe the earlier state
    // and WebMoveFirst has to work them out afresh.
    ASSERT_FALSE(rec->WebBloom.SetMember(15, false));
    EXPECT_FALSE(srv.WebMoveFirst(rec.get())) << errorText();
    EXPECT_EQ(rec->WebCurrRec, 0);
    EXPECT_TRUE(rec->WebBOF);
    EXPECT_TRUE(rec->WebEOF);
}

TEST_F(qSrvRecordSetTest, RecordBloomOfAnEmptySetIsAtBothEnds) {
    qSrv& srv = server();
    // A set with room for fifty records but no member opens without error. As with a browse,
    // MoveLast on it then clears BOF and keeps EOF.
    ASSERT_FALSE(srv.RecordBloom(KxRtxOle::Bloom(50), "RECORDS")) << errorText();
    EXPECT_TRUE(srv.BOF());
    EXPECT_TRUE(srv.EOF_());
    EXPECT_EQ(srv.AbsolutePosition(), 0);
    EXPECT_FALSE(srv.MoveLast());
    EXPECT_TRUE(srv.EOF_());
    EXPECT_FALSE(srv.BOF());
}

TEST_F(qSrvRecordSetTest, TheRecordCursorRunsOffBothEndsAndComesBack) {
    qSrv& srv = server();
    KxRtxOle::Bloom set(kRecords);
    for (const qint32 n : {2, 5, 11})
        ASSERT_FALSE(set.SetMember(n, true));
    QByteArray text;
    // BloomToText reports success with a positive result, unlike the bool members around it.
    ASSERT_GT(KxRtxOle::Utility::BloomToText(set, text), 0);
    ASSERT_FALSE(srv.RecordBloom2(QString::fromLatin1(text), "RECORDS")) << errorText();
    EXPECT_EQ(srv.AbsolutePosition(), 2);
    ASSERT_FALSE(srv.MoveLast());
    EXPECT_EQ(srv.AbsolutePosition(), 11);
    EXPECT_FALSE(srv.MoveNext());
    EXPECT_TRUE(srv.EOF_());
    // The place after the end comes from the size of the set, kRecords, and not from its last
    // member, so it is kRecords + 1 rather than 12.
    EXPECT_EQ(srv.AbsolutePosition(), kRecords + 1);
    EXPECT_FALSE(srv.MoveNext());
    EXPECT_EQ(srv.AbsolutePosition(), kRecords + 1);
    EXPECT_FALSE(srv.MovePrevious());
    EXPECT_EQ(srv.AbsolutePosition(), 11);
    EXPECT_EQ(currentIdentifier(), identifier(11));
    ASSERT_FALSE(srv.MoveFirst());
    EXPECT_FALSE(srv.MovePrevious());
    EXPECT_TRUE(srv.BOF());
    EXPECT_EQ(srv.AbsolutePosition(), 0);
    EXPECT_FALSE(srv.MoveNext());
    EXPECT_EQ(srv.AbsolutePosition(), 2);
    // Record 3 is within the size but not in {2, 5, 11}, so the move fails and the cursor stays on
    // 2.
    EXPECT_TRUE(srv.MoveTo(3));
    EXPECT_EQ(srv.AbsolutePosition(), 2);
    EXPECT_TRUE(srv.RecordBloom2("not a set", "RECORDS"));
}

// Filter files named by a page are set files of the program's own folders only: never the
// saved-sets database beside them, a link out of them or a name that climbs out.
TEST_F(qSrvRecordSetTest, FilterFilesOutsideTheSetFileFoldersAreRefused) {
    qSrv& srv = server();
    KxRtxOle::Bloom three(10);
    for (const qint32 n : {3, 7, 9})
        ASSERT_FALSE(three.SetMember(n, true));
    const QString outside = path("outside.qsf");
    const QString database = path("filters/Filters.qfa");
    const QString link = path("tmp/link.qsf");
    // The files hold a valid set, the same keys as the accepted filter, so a refusal comes from
    // where a file lies or what it is called and not from its content.
    ASSERT_FALSE(three.SaveFile(outside));
    ASSERT_FALSE(three.SaveFile(database));
    ASSERT_TRUE(QFile::link(outside, link));
    // One refused name spoils a whole list: the fifth entry joins a permitted file with one
    // outside, and nothing is opened.
    const QString names[] = {
        outside,    database, link, path("tmp/../outside.qsf"), filterFile_ + "; " + outside,
        "/dev/zero"};
    // Each name is tried through the Web opening, the plain one and the record set. The flags are
    // declared anew each time because an opening may write to them.
    for (const QString& name : names) {
        const QVariant filter(name);
        qint32 flags = qlcModule::FilterCombine;
        EXPECT_FALSE(srv.WebBrowseOpen("LETTERS", &flags, &filter)) << name.toStdString();
        EXPECT_TRUE(srv.Browse("LETTERS", &flags, &filter)) << name.toStdString();
        QString browse = "LETTERS";
        EXPECT_TRUE(srv.OpenRecordSet(browse, "RECORDS", {}, name, flags)) << name.toStdString();
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000) << name.toStdString();
    }
    // The folders' own set files still open.
    const QVariant inside(filterFile_ + "; " + emptyFile_);
    qint32 flags = qlcModule::FilterCombine;
    const auto brw = srv.WebBrowseOpen("LETTERS", &flags, &inside);
    ASSERT_TRUE(brw) << errorText();
    // Several files in one list are united: {3, 7, 9} with an empty set still gives three keys,
    // where an intersection would give none.
    EXPECT_EQ(brw->BloSet.Count(), 3);
}

TEST_F(qSrvRecordSetTest, OpenRecordSetTakesTheKeyNumbersOfTheBrowse) {
    qSrv& srv = server();
    QString name = "LETTERS";
    ASSERT_FALSE(srv.OpenRecordSet(name, "RECORDS")) << errorText();
    EXPECT_EQ(members(srv.Filter()), (Numbers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(srv.AbsolutePosition(), 1);
    EXPECT_EQ(currentIdentifier(), identifier(1));
    // The opening must leave no files behind in the temporary folder; the failed opening in the
    // last test is held to the same rule.
    EXPECT_TRUE(QDir(context_.Catalog.TempDir).entryList(QDir::Files).isEmpty());
}

TEST_F(qSrvRecordSetTest, TidsRestrictTheKeysInAnyForm) {
    qSrv& srv = server();
    QString name = "LETTERS";
    ASSERT_FALSE(
        srv.OpenRecordSetEx(name, "RECORDS", {}, {}, 0, qSrv::BytesToText(packed({2, 4}))));
    EXPECT_EQ(members(srv.Filter()), (Numbers{2, 4}));
    const QVariant bytes(packed({2, 4}));
    ASSERT_FALSE(srv.OpenRecordSetExEx(name, "RECORDS", {}, {}, 0, &bytes));
    EXPECT_EQ(members(srv.Filter()), (Numbers{2, 4}));
    // A blank or a null text means no restriction, so all ten keys come back, rather than an empty
    // set of numbers that would select nothing.
    for (const QString& none : {QString(" "), QString()}) {
        ASSERT_FALSE(srv.OpenRecordSetEx(name, "RECORDS", {}, {}, 0, none));
        EXPECT_EQ(srv.RecordCount(), 10);
    }
}

TEST_F(qSrvRecordSetTest, TidsAboveTheCountOfAFilteredBrowseAreKept) {
    qSrv& srv = server();
    QString name = "LETTERS";
    // The filter leaves 3 of the 10 keys; the numbers 7 and 9 lie above that count.
    const QVariant bytes(packed({7, 9, 4}));
    ASSERT_FALSE(srv.OpenRecordSetExEx(name, "RECORDS", {}, filterFile_, 0x2, &bytes))
        << errorText();
    // Key 4 drops out because the filter {3, 7, 9} excludes it, and 3 because the block does not
    // name it. Checking the numbers against the filtered count of 3 would wrongly discard 7 and 9.
    EXPECT_EQ(members(srv.Filter()), (Numbers{7, 9}));
}

TEST_F(qSrvRecordSetTest, AnEmptyBrowseNameTakesTheCurrentBrowsesLink) {
    qSrv& srv = server();
    ASSERT_FALSE(srv.Browse("B"));
    QString name;
    ASSERT_FALSE(srv.OpenRecordSet(name, "RECORDS")) << errorText();
    // The name is an in-out argument: given empty, it returns the browse actually used, C, to
    // which the current browse B links.
    EXPECT_EQ(name, "C");
    EXPECT_EQ(srv.RecordCount(), 10);
}

TEST_F(qSrvRecordSetTest, ANamedDatabaseIsLeftAtCloseQuery) {
    addDatabase("OTHER");
    qSrv& srv = server();
    QString name = "LETTERS";
    ASSERT_FALSE(srv.OpenRecordSet(name, "RECORDS", "OTHER")) << errorText();
    // Naming a database switches the whole session to it, not just this query, and the switch
    // lasts until CloseQuery restores CAT.
    EXPECT_EQ(registry_.CurrentDatabaseName(), "OTHER");
    EXPECT_FALSE(srv.CloseQuery());
    EXPECT_EQ(registry_.CurrentDatabaseName(), "CAT");
}

// A second opening that names the other database while the first is still open closes the
// first query before it switches: the session's own database is still the one put back.
TEST_F(qSrvRecordSetTest, ASecondOpenNamingADatabaseKeepsTheSessionsOwn) {
    addDatabase("OTHER");
    qSrv& srv = server();
    QString name = "LETTERS";
    ASSERT_FALSE(srv.OpenRecordSet(name, "RECORDS", "OTHER")) << errorText();
    // If this opening noted the current database as the one to restore without closing the first
    // query, it would note OTHER, and CloseQuery would leave the session there.
    ASSERT_FALSE(srv.OpenRecordSet(name, "RECORDS", "OTHER")) << errorText();
    EXPECT_EQ(registry_.CurrentDatabaseName(), "OTHER");
    EXPECT_EQ(srv.RecordCount(), 10);
    EXPECT_FALSE(srv.CloseQuery());
    EXPECT_EQ(registry_.CurrentDatabaseName(), "CAT");
    // An opening without a database after one that named it: back in the session's own.
    ASSERT_FALSE(srv.OpenRecordSet(name, "RECORDS", "OTHER")) << errorText();
    ASSERT_FALSE(srv.OpenRecordSet(name, "RECORDS")) << errorText();
    EXPECT_EQ(registry_.CurrentDatabaseName(), "CAT");
}

// An unknown browse name fails the opening and leaves BOF and EOF both true, so a caller that goes
// on to read until EOF reads nothing.
TEST_F(qSrvRecordSetTest, AFailedOpenLeavesBothFlagsSet) {
    qSrv& srv = server();
    QString name = "NOSUCH";
    EXPECT_TRUE(srv.OpenRecordSet(name, "RECORDS"));
    EXPECT_TRUE(srv.BOF());
    EXPECT_TRUE(srv.EOF_());
    EXPECT_EQ(lastNumber(), 20016);
    // OpenRecordSet was called, yet the trail names OpenRecordSetExEx: the short form passes
    // through the long one, which does the recording.
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains("qSrv.OpenRecordSetExEx"));
    EXPECT_TRUE(QDir(context_.Catalog.TempDir).entryList(QDir::Files).isEmpty());
}

}  // namespace
