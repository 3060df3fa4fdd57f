/*
 * Checks a collection that keeps items in insertion order, counts positions from 1 and can find an
 * item by an optional key, whatever its case. Calls that fail return true or null and leave a
 * pending error in Utility, so the tests read the error number after a step and clear it before
 * the next. Most tests start from the three items that abc() adds, change them, and check that
 * positions, keys and error state still agree. The last test carries one CollectionHint through
 * adds, removals, clears, copies and moves, and compares it with a plain lookup.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <memory>

#include "platform/rtx/Collection.h"
#include "platform/rtx/UtilityErrors.h"

using KxRtxOle::Collection;
namespace Utility = KxRtxOle::Utility;

namespace {

class CollectionTest : public ::testing::Test {
protected:
    // The pending error is not part of a collection and outlives it, so an error left by one test
    // would spoil the checks for 0 in the next.
    void SetUp() override { Utility::ErrorClear(); }

    // Add returns false on success, hence EXPECT_FALSE. The ASSERT macros return without a value
    // and so cannot be used in a function that returns a collection.
    Collection<QString> abc() {
        Collection<QString> c;
        EXPECT_FALSE(c.Add(QStringLiteral("first"), QStringLiteral("Alpha")));
        EXPECT_FALSE(c.Add(QStringLiteral("second"), QStringLiteral("Beta")));
        EXPECT_FALSE(c.Add(QStringLiteral("third"), QStringLiteral("Gamma")));
        return c;
    }
};

TEST_F(CollectionTest, ItemsKeepInsertionOrderAndKeysIgnoreCase) {
    Collection<QString> c = abc();
    // Stops here on a wrong count, since Item gives null for a position out of range and the next
    // lines dereference its result.
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(*c.Item(1), QStringLiteral("first"));
    EXPECT_EQ(*c.Item(3), QStringLiteral("third"));
    EXPECT_EQ(*c.Item(QStringLiteral("BETA")), QStringLiteral("second"));
    EXPECT_TRUE(c.Exists(QStringLiteral("gamma")));
    EXPECT_FALSE(c.Exists(QStringLiteral("Delta")));
    EXPECT_EQ(c.KeyOf(2), QStringLiteral("Beta"));  // spelt as added

    QStringList seen;
    for (const QString& item : c)
        seen.append(item);
    EXPECT_EQ(seen, (QStringList{"first", "second", "third"}));
    // The miss on "Delta" above went through Exists, which records nothing; the same miss through
    // Item would have left an error.
    EXPECT_EQ(Utility::LastErrorNumber(), 0);
}

TEST_F(CollectionTest, AddFailsOnPresentKeyWhateverItsCase) {
    Collection<QString> c = abc();
    EXPECT_TRUE(c.Add(QStringLiteral("again"), QStringLiteral("ALPHA")));
    EXPECT_EQ(Utility::LastErrorNumber(), 457);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("KxRtxOle.Collection.Add"));
    // The refused add changes nothing: the count stays 3 and the key still leads to the item added
    // first.
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(*c.Item(QStringLiteral("alpha")), QStringLiteral("first"));
}

TEST_F(CollectionTest, MissingKeyOrPositionGivesNullAndPendingError) {
    Collection<QString> c = abc();
    EXPECT_EQ(c.Item(QStringLiteral("Delta")), nullptr);
    EXPECT_EQ(Utility::LastErrorNumber(), 5);
    Utility::ErrorClear();

    // With three items the valid positions are 1 to 3, so these are one below, a negative one and
    // one past the end.
    for (const qint32 position : {0, -1, 4}) {
        EXPECT_EQ(c.Item(position), nullptr) << position;
        EXPECT_EQ(Utility::LastErrorNumber(), 9) << position;
        // Without this clear, the 9 left by one position would satisfy the check for the next.
        Utility::ErrorClear();
    }
    // A failed Remove reports true and must leave all three items in place.
    EXPECT_TRUE(c.Remove(QStringLiteral("Delta")));
    EXPECT_TRUE(c.Remove(4));
    EXPECT_EQ(c.Count(), 3);
}

TEST_F(CollectionTest, FindGivesTheItemOrNullWithoutAnError) {
    Collection<QString> c = abc();
    const QString* found = c.Find(QStringLiteral("bETA"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, QStringLiteral("second"));
    EXPECT_EQ(c.Find(QStringLiteral("Delta")), nullptr);
    // A null key is an ordinary miss for Find, not an error.
    EXPECT_EQ(c.Find(QString()), nullptr);
    EXPECT_EQ(Utility::LastErrorNumber(), 0);
}

// Short ASCII keys are folded on the stack, others through the string: every kind finds its
// item whatever the case it is asked in, and no kind finds another's.
TEST_F(CollectionTest, KeysOfEveryKindAreFoundWhateverTheirCase) {
    // 68 characters with the mixed case in the last four, so a folding that stopped after 64 would
    // miss "TAIL" for "Tail".
    const QString longKey = QString(64, u'k') + QStringLiteral("Tail");
    const struct {
        QString added;
        QString asked;
    } cases[] = {
        {QStringLiteral("Periodici"), QStringLiteral("PERIODICI")},
        {QStringLiteral("a-1_Z"), QStringLiteral("A-1_z")},
        {QStringLiteral("Città"), QStringLiteral("CITTÀ")},
        {QStringLiteral("Œuvres"), QStringLiteral("œUVRES")},
        {QString(64, u'X'), QString(64, u'x')},
        {longKey, longKey.toUpper()},
    };
    Collection<qint32> c;
    // Both loops count n from 1 to 6 in row order, so the value found tells which row's key was
    // matched.
    qint32 n = 0;
    for (const auto& row : cases)
        ASSERT_FALSE(c.Add(++n, row.added)) << qPrintable(row.added);
    n = 0;
    for (const auto& row : cases) {
        const qint32* found = c.Find(row.asked);
        ASSERT_NE(found, nullptr) << qPrintable(row.asked);
        EXPECT_EQ(*found, ++n) << qPrintable(row.asked);
    }
    // Folding covers case but not accents, so "Citta" is not "Città"; and 63 letters must not
    // match the stored key of 64.
    EXPECT_EQ(c.Find(QStringLiteral("Citta")), nullptr);
    EXPECT_EQ(c.Find(QString(63, u'x')), nullptr);
    EXPECT_EQ(Utility::LastErrorNumber(), 0);
}

TEST_F(CollectionTest, KeylessItemsAreReachedByPositionOnly) {
    Collection<int> c;
    EXPECT_FALSE(c.Add(10));
    EXPECT_FALSE(c.Add(20));
    EXPECT_FALSE(c.Add(30, QStringLiteral("k")));
    EXPECT_FALSE(c.Add(40));  // two keyless items never clash
    EXPECT_EQ(c.Count(), 4);
    EXPECT_EQ(*c.Item(2), 20);
    // Three items have no key, yet asking for a null key must not match one of them.
    EXPECT_FALSE(c.Exists(QString()));
    // KeyOf gives an empty optional for a keyless item and also records error 5, unlike Exists
    // just above.
    EXPECT_FALSE(c.KeyOf(1).has_value());
    EXPECT_EQ(Utility::LastErrorNumber(), 5);
    EXPECT_EQ(c.KeyOf(3), QStringLiteral("k"));
}

// Removing shifts the positions after it; key lookups must follow the shift.
TEST_F(CollectionTest, RemoveKeepsLookupsOfLaterItemsRight) {
    Collection<QString> c = abc();
    ASSERT_FALSE(c.Add(QStringLiteral("fourth"), QStringLiteral("Delta")));
    ASSERT_FALSE(c.Remove(QStringLiteral("beta")));
    // The order is now first, third, fourth: Gamma went from position 3 to 2 and Delta from 4 to
    // 3.
    EXPECT_EQ(c.Count(), 3);
    EXPECT_FALSE(c.Exists(QStringLiteral("Beta")));
    EXPECT_EQ(*c.Item(QStringLiteral("Gamma")), QStringLiteral("third"));
    EXPECT_EQ(*c.Item(QStringLiteral("Delta")), QStringLiteral("fourth"));
    EXPECT_EQ(*c.Item(2), QStringLiteral("third"));

    ASSERT_FALSE(c.Remove(1));
    EXPECT_EQ(*c.Item(QStringLiteral("Delta")), QStringLiteral("fourth"));
    EXPECT_EQ(c.KeyOf(1), QStringLiteral("Gamma"));
    // A removed key may be added again.
    EXPECT_FALSE(c.Add(QStringLiteral("back"), QStringLiteral("ALPHA")));
    // A key added again goes to the end, after Gamma and Delta, and not back to its old first
    // place.
    EXPECT_EQ(*c.Item(3), QStringLiteral("back"));
}

TEST_F(CollectionTest, ClearEmptiesItemsAndKeys) {
    Collection<QString> c = abc();
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_FALSE(c.Exists(QStringLiteral("Alpha")));
    // Were the keys to survive Clear, this add would be refused as a duplicate.
    EXPECT_FALSE(c.Add(QStringLiteral("new"), QStringLiteral("Alpha")));
    EXPECT_EQ(c.Count(), 1);
}

TEST_F(CollectionTest, ItemsMayBeChangedInPlaceAndMayBeMoveOnly) {
    Collection<QString> c = abc();
    *c.Item(QStringLiteral("gamma")) = QStringLiteral("changed");
    EXPECT_EQ(*c.Item(3), QStringLiteral("changed"));

    // A unique_ptr cannot be copied, so that this compiles shows that Add, Item and Remove manage
    // with moves.
    Collection<std::unique_ptr<int>> owned;
    EXPECT_FALSE(owned.Add(std::make_unique<int>(7), QStringLiteral("seven")));
    EXPECT_EQ(**owned.Item(QStringLiteral("SEVEN")), 7);
    EXPECT_FALSE(owned.Remove(1));
}

TEST_F(CollectionTest, HasKeyWorksOnCollectionsAndOtherContainers) {
    const Collection<QString> c = abc();
    EXPECT_TRUE(Utility::HasKey(c, QStringLiteral("alpha")));
    EXPECT_FALSE(Utility::HasKey(c, "Delta"));

    QHash<qint32, QString> messages{{274, QStringLiteral("WM_SYSCOMMAND")}};
    EXPECT_TRUE(Utility::HasKey(messages, 274));
    EXPECT_FALSE(Utility::HasKey(messages, 256));
    EXPECT_EQ(Utility::LastErrorNumber(), 0);  // asking is no error
}

TEST_F(CollectionTest, ManyItemsStayReachableByKey) {
    Collection<qint32> c;
    for (qint32 i = 1; i <= 500; ++i)
        ASSERT_FALSE(c.Add(i, QStringLiteral("Field%1").arg(i)));
    for (qint32 i = 1; i <= 500; i += 7)
        ASSERT_FALSE(c.Remove(QStringLiteral("FIELD%1").arg(i)));
    for (qint32 i = 1; i <= 500; ++i) {
        const QString key = QStringLiteral("field%1").arg(i);
        // The loop above removed 1, 8, 15 and so on: 8 gives (8 - 1) % 7 == 0 and must be gone,
        // while 9 must still give 9.
        if ((i - 1) % 7 == 0)
            EXPECT_FALSE(c.Exists(key));
        else
            ASSERT_EQ(*c.Item(key), i);
    }
}

TEST_F(CollectionTest, AHintFindsWhatALookupFindsAfterEveryChange) {
    Collection<QString> c = abc();
    // One hint serves the whole test on purpose, so each step meets what the earlier ones left in
    // it.
    KxRtxOle::CollectionHint hint;
    const auto find = [&](Collection<QString>& in, const char* key) {
        const QString* hinted = in.Find(QString::fromLatin1(key), hint);
        // Compares addresses, not texts, so a hinted lookup must give the very item that the plain
        // one finds.
        EXPECT_EQ(hinted, in.Find(QString::fromLatin1(key))) << key;
        return hinted != nullptr ? *hinted : QStringLiteral("(none)");
    };
    EXPECT_EQ(find(c, "gamma"), "third");
    EXPECT_EQ(find(c, "gamma"), "third");  // through the hint
    EXPECT_EQ(find(c, "GAMMA"), "third");  // another spelling looks up afresh
    EXPECT_EQ(find(c, "Delta"), "(none)");
    EXPECT_EQ(find(c, "GAMMA"), "third");  // a miss leaves the hint as it was

    EXPECT_FALSE(c.Add(QStringLiteral("fourth"), QStringLiteral("Delta")));
    EXPECT_EQ(find(c, "GAMMA"), "third");
    *c.Item(QStringLiteral("gamma")) = QStringLiteral("changed");
    EXPECT_EQ(find(c, "GAMMA"), "changed");

    // Items move: the hint's position no longer holds its key.
    EXPECT_FALSE(c.Remove(QStringLiteral("alpha")));
    EXPECT_EQ(find(c, "GAMMA"), "changed");
    // Gamma stood at position 2, where "fourth" now moves in; a hint trusted by position alone
    // would return that for GAMMA.
    EXPECT_FALSE(c.Remove(QStringLiteral("gamma")));
    EXPECT_EQ(find(c, "GAMMA"), "(none)");
    EXPECT_EQ(find(c, "delta"), "fourth");
    c.Clear();
    EXPECT_EQ(find(c, "delta"), "(none)");

    // Another collection, or this one given other contents, never takes the hint.
    Collection<QString> other = abc();
    EXPECT_EQ(find(other, "beta"), "second");
    Collection<QString> copy = other;
    EXPECT_EQ(find(copy, "beta"), "second");
    EXPECT_FALSE(other.Remove(QStringLiteral("alpha")));
    EXPECT_EQ(find(other, "beta"), "second");
    // Before this assignment beta stood at position 1; after the next two calls it is at 3 with a
    // new item, and Alpha is at 1.
    other = abc();
    EXPECT_FALSE(other.Remove(QStringLiteral("beta")));
    EXPECT_FALSE(other.Add(QStringLiteral("new"), QStringLiteral("beta")));
    EXPECT_EQ(find(other, "beta"), "new");
    Collection<QString> moved = std::move(other);
    EXPECT_EQ(find(moved, "beta"), "new");
    other = std::move(moved);
    // The collection moved from is searched again, so a move must leave it usable and without its
    // keys.
    EXPECT_EQ(find(moved, "beta"), "(none)");
    EXPECT_EQ(find(other, "beta"), "new");
}

}  // namespace
