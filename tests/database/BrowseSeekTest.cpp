/*
 * Pins down which key number BrowseSeek returns for different modes, flags and kinds of list. A
 * test opens a small index through openNames, then looks texts up, often from tables of SeekCase
 * rows. Exact searches answer from the whole index, while a prefix search moves on to a key that
 * the list shows unless SeekNoAdjust is set. A result of 0 means that no key fits, and ErrorValue
 * that the search itself failed, so the two must be told apart.
 */
#include "BrowseTestFixture.h"
#include "platform/rtx/Constants.h"

using namespace qlcModule;
using KxRtxOle::Utility::LastErrorSource;
using KxRtxOle::Utility::LastErrorTrail;

namespace {

class BrowseSeekTest : public BrowseTestFixture {
protected:
    void openNames(std::initializer_list<Key> keys, const QString& filter = {}) {
        addIndex("NAMES", "NAM", keys);
        addBrowse("NAMES", "NAMES");
        ASSERT_EQ(BrowseOpen(context_, "NAMES", 0, browse_, filter), 0);
    }

    qint32 seek(QString text, qint32 flags, qint32 mode, bool raw = false) {
        return BrowseSeek(context_, browse_, text, flags, {}, mode, raw);
    }

    qlcBrowse browse_;
};

struct SeekCase {
    const char* sought;
    qint32 flags;
    qint32 mode;
    bool raw;
    qint32 expected;
};

TEST_F(BrowseSeekTest, ModesOverThreeKeys) {
    openNames({{"ANNA", {1}}, {"BRUNO", {2}}, {"CARLO", {3}}});
    // Mode 0 asks for the last key below the text, 1 for the last at or below it, 2 for an equal
    // one, 3 for the first at or above and 4 for the first above. BRUNO gives 1, 2, 2, 2 and 3.
    // With raw, a miss in mode 2 gives the last probed key as a negative number: DARIO is compared
    // with key 2, then 3, and returns -3.
    const SeekCase cases[] = {
        // A key that is there.
        {"BRUNO", 0, 0, false, 1},
        {"BRUNO", 0, 1, false, 2},
        {"BRUNO", 0, 2, false, 2},
        {"BRUNO", 0, 3, false, 2},
        {"BRUNO", 0, 4, false, 3},
        {"bruno", 0, 2, false, 2},
        // Between two keys: the probes are key 2, then key 1.
        {"BEA", 0, 0, false, 1},
        {"BEA", 0, 1, false, 1},
        {"BEA", 0, 2, false, 0},
        {"BEA", 0, 2, true, -1},
        {"BEA", 0, 3, false, 2},
        {"BEA", 0, 4, false, 2},
        // Beyond the last key and before the first.
        {"DARIO", 0, 3, false, 0},
        {"DARIO", 0, 4, false, 0},
        {"DARIO", 0, 1, false, 3},
        {"DARIO", 0, 2, true, -3},
        {"CARLO", 0, 4, false, 0},
        {"CARLO", 0, 3, false, 3},
        {"AAA", 0, 0, false, 0},
        {"AAA", 0, 1, false, 0},
        {"AAA", 0, 2, true, -1},
        {"AAA", 0, 3, false, 1},
        {"ANNA", 0, 0, false, 0},
        // Truncated: the nearest listed key, or the exact position with 0x200.
        {"B", SeekPrefix, 2, false, 2},
        {"B", SeekPrefix, 3, false, 2},
        {"D", SeekPrefix, 3, false, 3},
        {"D", SeekPrefix, 2, false, 3},
        {"0", SeekPrefix, 2, false, 1},
        {"0", SeekPrefix, 0, false, 1},
        {"D", SeekPrefix | SeekNoAdjust, 3, false, 0},
        {"B", SeekPrefix | SeekNoAdjust, 2, false, 2},
        {"BZ", SeekPrefix | SeekNoAdjust, 2, false, 0},
        {"A", SeekPrefix | SeekNoAdjust, 4, false, 2},
        // Untranslated: lower case sorts after every upper-case key.
        {"bruno", SeekNoTranslation, 2, false, 0},
        {"bruno", SeekNoTranslation, 1, false, 3},
    };
    for (const SeekCase& c : cases) {
        EXPECT_EQ(seek(c.sought, c.flags, c.mode, c.raw), c.expected)
            << c.sought << " flags " << c.flags << " mode " << c.mode << " raw " << c.raw;
    }
}

TEST_F(BrowseSeekTest, EqualKeysAndPrefixes) {
    openNames({{"ROMA", {1}}, {"ROMANZO", {2}}, {"ROMANZO", {3}}, {"ROSSI", {4}}});
    // With SeekPrefix ROMA matches keys 1 to 3, so mode 1 and SeekLastEqual give 3 and mode 4
    // gives 4. Without it only key 1 is equal and mode 4 gives 2. Of the two equal ROMANZO keys
    // the first is returned, unless SeekLastEqual asks for the last.
    const SeekCase cases[] = {
        {"ROMANZO", 0, 2, false, 2},       {"ROMANZO", SeekLastEqual, 2, false, 3},
        {"ROMA", SeekPrefix, 2, false, 1}, {"ROMA", SeekPrefix | SeekLastEqual, 2, false, 3},
        {"ROMA", SeekPrefix, 1, false, 3}, {"ROMA", SeekPrefix, 4, false, 4},
        {"ROMA", 0, 4, false, 2},          {"RO", SeekPrefix | SeekLastEqual, 2, false, 4},
    };
    for (const SeekCase& c : cases) {
        EXPECT_EQ(seek(c.sought, c.flags, c.mode, c.raw), c.expected)
            << c.sought << " flags " << c.flags << " mode " << c.mode;
    }
}

TEST_F(BrowseSeekTest, PrefixSeekLandsOnAListedKey) {
    const QString keep145 = setFile("K145.SET", 5, {1, 4, 5});
    openNames({{"ALBA", {1}}, {"BEA", {2}}, {"BRUNO", {3}}, {"CARLO", {4}}, {"DARIO", {5}}},
              keep145);
    ASSERT_EQ(browse_.Keys, 3);
    // BRUNO (3) is filtered out: the nearest listed key below it, or above it in modes 3, 4.
    EXPECT_EQ(seek("BR", SeekPrefix, 2), 1);
    EXPECT_EQ(seek("BR", SeekPrefix, 3), 4);
    // Without adjustment the whole index answers.
    EXPECT_EQ(seek("BR", SeekPrefix | SeekNoAdjust, 2), 3);
    // A search without SeekPrefix is not adjusted: mode 3 returns key 3 although the list hides
    // it.
    EXPECT_EQ(seek("BR", 0, 2), 0);
    EXPECT_EQ(seek("BR", 0, 3), 3);
    EXPECT_EQ(seek("BRUNO", 0, 2), 3);
    // Above every key: the last listed key.
    EXPECT_EQ(seek("Z", SeekPrefix, 3), 5);
    EXPECT_EQ(seek("", SeekNoTranslation | SeekPrefix, 2), 1);

    const QString keep45 = setFile("K45.SET", 5, {4, 5});
    ASSERT_EQ(BrowseFilter(context_, browse_, keep45, 0), 0);
    // The search finds key 3, and no shown key lies below it, so mode 2 turns upwards to 4.
    EXPECT_EQ(seek("BR", SeekPrefix, 2), 4);
    EXPECT_EQ(seek("", SeekNoTranslation | SeekPrefix, 2), 4);
    const QString keep14 = setFile("K14.SET", 5, {1, 4});
    // A semicolon joins several files; with FilterWiden their members are added to the 4 and 5
    // already shown.
    ASSERT_EQ(BrowseFilter(context_, browse_, keep14 + ";" + keep145, FilterWiden), 0);
    ASSERT_EQ(members(browse_.BloSet), (std::vector<qint32>{1, 4, 5}));
    ASSERT_EQ(BrowseFilter(context_, browse_, keep14, 0), 0);
    EXPECT_EQ(seek("Z", SeekPrefix, 3), 4);
}

TEST_F(BrowseSeekTest, EmptyIndexFindsNothing) {
    openNames({});
    ASSERT_EQ(browse_.Keys, 0);
    // There is no key to probe, so each mode and flag must give 0, not an error.
    for (qint32 mode = 0; mode <= 4; ++mode) {
        for (const qint32 flags : {0, SeekPrefix, SeekPrefix | SeekNoAdjust, SeekLastEqual}) {
            EXPECT_EQ(seek("ANNA", flags, mode), 0) << mode << " " << flags;
            EXPECT_EQ(seek("", flags | SeekNoTranslation, mode), 0) << mode << " " << flags;
        }
    }
    EXPECT_EQ(seek("ANNA", 0, 2, true), 0);
}

TEST_F(BrowseSeekTest, AListThatShowsNoKey) {
    openNames({{"ANNA", {1}}, {"BRUNO", {2}}, {"CARLO", {3}}}, setFile("NONE.SET", 3, {}));
    ASSERT_EQ(browse_.Keys, 0);
    // Exact positions come from the whole index; a prefix search has no key to land on.
    EXPECT_EQ(seek("BRUNO", 0, 2), 2);
    EXPECT_EQ(seek("BEA", 0, 3), 2);
    EXPECT_EQ(seek("B", SeekPrefix | SeekNoAdjust, 2), 2);
    for (qint32 mode = 0; mode <= 4; ++mode) {
        EXPECT_EQ(seek("B", SeekPrefix, mode), 0) << mode;
        EXPECT_EQ(seek("Z", SeekPrefix, mode), 0) << mode;
    }
}

TEST_F(BrowseSeekTest, ReturnsTheComparisonFormOnRequest) {
    openNames({{"ANNA", {1}}, {"BRUNO", {2}}});
    QString text = "  bruno ";
    EXPECT_EQ(BrowseSeek(context_, browse_, text, SeekReturnKey, {}, 2, false), 2);
    // The comparison form is trimmed and in upper case, and it is written back on SeekReturnKey;
    // the second search, without that flag, leaves the caller's text alone.
    EXPECT_EQ(text, "BRUNO");
    text = "bruno";
    EXPECT_EQ(BrowseSeek(context_, browse_, text, 0, "CAT", 2, false), 2);
    EXPECT_EQ(text, "bruno");
}

TEST_F(BrowseSeekTest, AKeyThatCannotBeReadFailsTheSearch) {
    openNames({{"ANNA", {1}}, {"BRUNO", {2}}});
    // Closing the files under a list that still has its sets and counters makes the first key read
    // fail.
    browse_.CloseFiles();
    QString text = "ANNA";
    EXPECT_EQ(BrowseSeek(context_, browse_, text, 0, {}, 2, false),
              KxRtxOle::Constants::ErrorValue);
    // The source names the call that failed, qlcBrowse.LoadKey, while the trail also holds
    // BrowseSeek, which passed the error on.
    EXPECT_EQ(LastErrorSource(), "qlcBrowse.LoadKey");
    EXPECT_TRUE(LastErrorTrail().contains("qlcModule.BrowseSeek"));
    // Nothing of the list changed.
    EXPECT_EQ(browse_.Keys, 2);
}

TEST_F(BrowseSeekTest, AnUnknownDatabaseFailsTheSearch) {
    openNames({{"ANNA", {1}}});
    QString text = "ANNA";
    // The list is already open, yet the database name is still looked up, and an unknown one fails
    // the search instead of giving 0.
    EXPECT_EQ(BrowseSeek(context_, browse_, text, 0, "NOWHERE", 2, false),
              KxRtxOle::Constants::ErrorValue);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
}

}  // namespace
