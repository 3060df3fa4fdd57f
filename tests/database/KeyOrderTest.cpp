/*
 * Checks that KeyOrder compares a stored key with a sought text exactly as one would by loading
 * the key in its comparison form and comparing the strings. The fixture writes a small index of
 * awkward keys and opens a browse on it. One shared routine then runs the keys against the sought
 * texts, whole and as prefixes, and the tests repeat it under different sort tables and index
 * flags. Loading through BrowseKeyLoad is the reference, so no expected order is written down.
 */
#include "client/database/KeyOrder.h"

#include "BrowseTestFixture.h"
#include "platform/rtx/SortTable.h"

using namespace qlcModule;

namespace {

// Only the direction of a comparison is promised, so both results are reduced to -1, 0 or 1 before
// they are compared.
int sign(int order) {
    return (order > 0) - (order < 0);
}

// Keys stored as they are and as they are not their own comparison form: lower case, accents,
// blanks at the ends or doubled, a Windows-1252 byte above 127 that stands for a character
// above 255, a dropped control character.
const std::vector<QByteArray> kOrderKeys = {
    "ANNA",
    "anna",
    "ANNA  B",
    " ANNA",
    "ANNA ",
    "ANNA B",
    "\xC9T\xC9",
    "ETE",
    "\x80URO",
    "A\x01"
    "B",
    "AB",
    "ZZ",
    "\xE9t\xE9s",
    "A-B",
    "Q",
    "ANNAB",
    "ANN",
    "\xFF",
};
// These texts equal some keys, begin others, fall between them or lie past them, and some need
// folding first.
const std::vector<QString> kSought = {
    "ANNA", "ann", "ANNA B", "\u00c9t\u00e9", "ETE",    "\u20acURO", "AB",
    "A B",  "",    "Z",      "ZZZ",           "\u00ff", "ANNAB",     "anna  b",
};

class KeyOrderTest : public BrowseTestFixture {
protected:
    // Keys are written in list order, not sorted, so key number n is element n - 1 of kOrderKeys
    // and has record n as its only occurrence.
    void open(qint32 indexFlags) {
        std::vector<CatalogWriter::IndexKey> keys;
        qint32 record = 0;
        for (const QByteArray& text : kOrderKeys)
            keys.push_back(CatalogWriter::IndexKey::WithRecords(text, {++record}));
        addIndex("KEYS", "KEY", keys, 0, 1, indexFlags);
        addBrowse("KEYS", "KEYS");
        ASSERT_EQ(BrowseOpen(context_, "KEYS", 0, browse_), 0);
    }

    // Every key against every text, whole and as a prefix, as the loading road orders them.
    void expectTheLoadingOrder() {
        // The order object is made here, after the caller has set the sort tables, so each run
        // compares under the tables then in force.
        KeyOrder order(context_, browse_, {}, true);
        // The text is taken by value because the next call rewrites it into the form in which keys
        // are compared.
        for (QString sought : kSought) {
            ASSERT_FALSE(BrowseTranslDelimKey(browse_, sought));
            for (qint32 keyNo = 1; keyNo <= static_cast<qint32>(kOrderKeys.size()); ++keyNo) {
                for (const bool prefix : {false, true}) {
                    QString key;
                    qint32 occs = 0;
                    // The loader takes the key number by reference, so it gets a copy and the loop
                    // counter stays untouched.
                    qint32 k = keyNo;
                    ASSERT_EQ(
                        BrowseKeyLoad(context_, browse_, k, KeyCompare, key, occs, {}, nullptr), 0);
                    // A prefix match looks at no more characters than the sought text has. With
                    // the forms "ANNAB" and "ANNA" the whole key sorts after the text, but cut to
                    // four characters it is equal.
                    if (prefix && key.size() > sought.size())
                        key.truncate(sought.size());
                    int got = 0;
                    ASSERT_FALSE(order.Compare(keyNo, sought, prefix, got));
                    EXPECT_EQ(sign(got), sign(key.compare(sought)))
                        << "key " << keyNo << " against \"" << sought.toStdString() << "\""
                        << (prefix ? " as a prefix" : "");
                    EXPECT_EQ(browse_.LastAccessed, keyNo);
                }
            }
        }
    }

    // Replaces the tables of the open browse with copies of the given ones, in the given order.
    void useTables(std::initializer_list<KxRtxOle::SortTable> tables) {
        browse_.SortTables.Clear();
        for (const KxRtxOle::SortTable& table : tables)
            ASSERT_FALSE(browse_.SortTables.Add(std::make_shared<KxRtxOle::SortTable>(table)));
    }

    qlcBrowse browse_;
};

TEST_F(KeyOrderTest, TheDefaultSortFormOrdersAsLoading) {
    open(0);
    expectTheLoadingOrder();
}

TEST_F(KeyOrderTest, SortTablesOfTheIndexOrderAsLoading) {
    open(0);
    KxRtxOle::SortTable identity;  // blanks kept, lower case kept
    KxRtxOle::SortTable folding;
    folding.SetCode(u'a', u'A');
    folding.SetCode(u'n', u'N');
    folding.SetDropped(u'-');
    // One character becomes two, so a comparison form can be longer than its key: "\xC9T\xC9" has
    // three characters and its form five.
    folding.SetCodes(0xC9, QStringLiteral("EE"));
    folding.SetCollapseBlanks(true);
    for (const auto& tables : {std::initializer_list<KxRtxOle::SortTable>{identity},
                               std::initializer_list<KxRtxOle::SortTable>{folding},
                               std::initializer_list<KxRtxOle::SortTable>{identity, folding}}) {
        useTables(tables);
        expectTheLoadingOrder();
    }
}

TEST_F(KeyOrderTest, KeysInTheDosCodePageOrderAsLoading) {
    open(1);
    expectTheLoadingOrder();
}

TEST_F(KeyOrderTest, AKeyNumberOutsideTheListFailsAsLoading) {
    open(0);
    KeyOrder order(context_, browse_, {}, true);
    int got = 0;
    // The list has 18 keys, so this asks for number 19. The error must carry the number and source
    // of BrowseKeyLoad, so that callers see the same failure whichever way they compare.
    EXPECT_TRUE(order.Compare(static_cast<qint32>(kOrderKeys.size()) + 1, "ANNA", false, got));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20026);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.BrowseKeyLoad");
}

}  // namespace
