/*
 * Drives the query server through the abstract interface that other components are given, instead
 * of through its own class. Queries, record sets and browses are reached from a QObject by way of
 * qobject_cast. Record numbers cross in both directions: the server lends its own set by
 * reference, and takes sets that a component implements itself after checking them. Browses and
 * record sets that belong to the caller cross as shared handles, and the server tells its own
 * handles from foreign ones.
 */
#include <limits>

#include "client/database/qlcModuleBrowse.h"
#include "platform/components/QueryServer.h"
#include "qSrvFixture.h"

namespace {

// A set a component builds itself: the numbers given, within `size`.
class OwnNumbers final : public Components::RecordNumbers {
public:
    // The numbers are not checked against the size, so a test can build a set that contradicts
    // itself.
    OwnNumbers(qint32 size, std::vector<qint32> numbers)
        : size_(size), numbers_(std::move(numbers)) {}
    qint32 Size() const override { return size_; }
    qint32 Count() const override { return static_cast<qint32>(numbers_.size()); }
    bool IsMember(qint32 n) const override {
        return std::find(numbers_.begin(), numbers_.end(), n) != numbers_.end();
    }
    qint32 NextMember(qint32 n) const override {
        // Returns the first larger number in list order, so the numbers must be given in ascending
        // order. 0 means there is no further member, as record numbers start at 1.
        for (const qint32 m : numbers_)
            if (m > n)
                return m;
        return 0;
    }
    qint32 PreviousMember(qint32) const override { return 0; }

private:
    qint32 size_;
    std::vector<qint32> numbers_;
};

// A browse handle the server did not make.
class StrayBrowse final : public Components::QueryBrowse {};

class qSrvComponentTest : public QsrvFixture {
protected:
    // What a loan server is handed: a QObject it reads through the component interface only.
    Components::QueryServer& component() {
        // The cast yields null if the object does not declare the interface to Qt, which the check
        // reports before the dereference.
        auto* query = qobject_cast<Components::QueryServer*>(server().Component());
        EXPECT_NE(query, nullptr);
        return *query;
    }
};

}  // namespace

TEST_F(qSrvComponentTest, ALoanServerRunsAQueryAndWalksItsRecordNumbers) {
    Components::QueryServer& q = component();
    EXPECT_EQ(server().Component(), server().Component()) << "one object for the session";
    ASSERT_EQ(q.QueryEx(QStringLiteral("RECORDS"), line("OR", "NAMES", "=", "CARL*")), 3)
        << errorText();
    // A reference to the server's live set, not a snapshot: it is read again after CloseQuery
    // below and is empty by then.
    const Components::RecordNumbers& numbers = q.Filter();
    EXPECT_EQ(numbers.Count(), 3);
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(numbers.NextMember(0), 4);
    // 0 serves as the starting point in both directions: next of 0 is the first member, previous
    // of 0 is the last.
    EXPECT_EQ(numbers.PreviousMember(0), 6);
    EXPECT_TRUE(numbers.IsMember(5));
    EXPECT_FALSE(q.BOF());
    EXPECT_EQ(q.AbsolutePosition(), 4);
    ASSERT_FALSE(q.MoveLast());
    EXPECT_EQ(q.AbsolutePosition(), 6);
    ASSERT_FALSE(q.MovePrevious());
    ASSERT_FALSE(q.MoveTo(4));
    // The query hit 4, 5 and 6. Moving to a number outside the set is an error, not a move to the
    // nearest one.
    EXPECT_TRUE(q.MoveTo(7)) << "not one of the numbers";
    EXPECT_EQ(lastSource(), "qSrv.MoveTo");

    // The numbers go back as the record set of the table; the server's own need no copy.
    ASSERT_FALSE(q.RecordBloom(numbers, QStringLiteral("RECORDS"))) << errorText();
    EXPECT_EQ(q.RecordCount(), 3);
    // A set the component made: only its numbers within the query's.
    const OwnNumbers five(kRecords, {5});
    // The return value is still the 3 hits of the query; the set passed last narrows just the
    // record set, here to record 5.
    ASSERT_EQ(q.QueryEx2(QStringLiteral("RECORDS"), line("OR", "NAMES", "=", "CARL*"), {}, nullptr,
                         0, &five),
              3);
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.AbsolutePosition(), 5);
    // Records 1 and 2 are not among the hits of the last query, so RecordBloom replaces the record
    // set and does not narrow it. TidsCount stays at the size of the table.
    ASSERT_FALSE(q.RecordBloom(OwnNumbers(kRecords, {1, 2}), QStringLiteral("RECORDS")));
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.TidsCount(), kRecords);

    EXPECT_FALSE(q.CloseQuery());
    EXPECT_EQ(numbers.Count(), 0) << "the numbers are read where they stand";
    EXPECT_FALSE(q.OpenDatabase());
    EXPECT_FALSE(q.ShutDown());
    EXPECT_EQ(q.Registry(), server().Registry());
}

TEST_F(qSrvComponentTest, SetsAComponentCannotMeanAreRefused) {
    Components::QueryServer& q = component();
    struct Case {
        const char* name;
        OwnNumbers numbers;
    };
    // Each set breaks one rule: a size beyond any catalogue, a size below zero, and member 9 in a
    // set of size 3.
    const Case cases[] = {
        {"larger than a catalogue", OwnNumbers(std::numeric_limits<qint32>::max(), {1})},
        {"negative size", OwnNumbers(-1, {})},
        {"a member above its size", OwnNumbers(3, {2, 9})},
    };
    for (const Case& c : cases) {
        // The same set is refused on both ways in, by RecordBloom and as the limiting set of a
        // query, and neither leaves a record set open.
        EXPECT_TRUE(q.RecordBloom(c.numbers, QStringLiteral("RECORDS"))) << c.name;
        EXPECT_EQ(lastSource(), "QRove.qSrv.RecordBloom") << c.name;
        EXPECT_EQ(q.QueryEx2(QStringLiteral("RECORDS"), line("OR", "NAMES", "=", "CARL*"), {},
                             nullptr, 0, &c.numbers),
                  -1)
            << c.name;
        EXPECT_EQ(q.RecordCount(), 0) << c.name;
    }
}

TEST_F(qSrvComponentTest, BrowsesOfTheCallersOwnCrossAsHandles) {
    Components::QueryServer& q = component();
    std::shared_ptr<Components::QueryBrowse> names = q.WebBrowseOpen(QStringLiteral("NAMES"));
    ASSERT_TRUE(names) << errorText();
    EXPECT_EQ(q.WebBrowseCount(names.get()), 6);
    // The keys stand in sorted order and positions count from 1, so CARLA is third and DARIO fifth
    // of the six.
    ASSERT_FALSE(q.WebBrowseMoveTo(names.get(), 3));
    QString key;
    qint32 occs = 0;
    ASSERT_EQ(q.WebBrowseKeyRead(names.get(), qlcModule::KeyRaw, key, occs), 0) << errorText();
    EXPECT_EQ(key, "CARLA");
    EXPECT_EQ(occs, 2);
    ASSERT_FALSE(q.WebBrowseMoveNext(names.get()));
    EXPECT_EQ(q.WebBrowseAbsolutePosition(names.get()), 4);
    ASSERT_FALSE(q.WebBrowseMoveLast(names.get()));
    // Stepping past the last key succeeds and sets the end state; it is not reported as a failure.
    // The seek that follows works from there.
    ASSERT_FALSE(q.WebBrowseMoveNext(names.get()));
    EXPECT_TRUE(q.WebBrowseEOF(names.get()));
    QString seek = QStringLiteral("DARIO");
    EXPECT_EQ(q.WebBrowseSeek(names.get(), seek, false, true), 1);
    EXPECT_EQ(q.WebBrowseAbsolutePosition(names.get()), 5);

    // Its record, in a record set of the caller's own; the server's own cursor stays.
    std::shared_ptr<Components::QueryRecordSet> record = q.WebBrowseRecordOpen(names.get(), 7);
    ASSERT_TRUE(record) << errorText();
    EXPECT_FALSE(q.WebMoveFirst(record.get())) << errorText();
    // Opening the caller's record set must not touch the server's own, which has had no query in
    // this test.
    EXPECT_EQ(q.RecordCount(), 0);

    // The server's own browse goes through the plain members.
    ASSERT_FALSE(q.Browse(QStringLiteral("NAMES")));
    EXPECT_EQ(q.BrowseCount(), 6);
    ASSERT_FALSE(q.BrowseMoveNext());
    // Browse starts on the first key, so one step gives 2.
    EXPECT_EQ(q.BrowseAbsolutePosition(), 2);
    EXPECT_FALSE(q.CloseBrowse());

    // A handle of another maker, or none, is no browse of this server.
    StrayBrowse stray;
    // Failure shows differently by return type: -1 for a count, true for a move, and an empty
    // handle for an opened record.
    EXPECT_EQ(q.WebBrowseCount(&stray), -1);
    EXPECT_TRUE(q.WebBrowseMoveNext(&stray));
    EXPECT_EQ(lastSource(), "qSrv.WebBrowseMoveNext");
    EXPECT_TRUE(q.WebBrowseMoveNext(nullptr));
    EXPECT_FALSE(q.WebBrowseRecordOpen(&stray, 7));
    EXPECT_FALSE(q.WebBrowseClose(names.get()));
}
