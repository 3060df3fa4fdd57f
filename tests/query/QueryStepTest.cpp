/*
 * Runs QueryStep over small indexes with known keys and compares three outputs: the returned
 * count, the record set in result_, and what the search writes back into the rows. A test adds its
 * indexes first, builds rows that are numbered from 1, and passes them on, mostly through run().
 * Hits is a row's own count and Total the count accumulated up to that row, while Conj may be
 * rewritten by the search. A return of 0 means nothing was found, -1 means failure with details in
 * the Utility error state, and QueryCancelled means the user stopped it. The later tests watch the
 * progress dialog, its polling and the busy state through recording members of the fixture.
 */
#include <limits>

#include "QueryFixture.h"
#include "client/query/QueryIndexCache.h"
#include "client/query/qlcModuleQueryStep.h"
#include "platform/rtx/UtilityErrors.h"

using namespace qlcModule;

namespace {

using Numbers = std::vector<qint32>;

// Gives the numbers from 1 to size that are not in out, in ascending order, so the result compares
// directly with members(). With an empty out it is the whole table.
Numbers allBut(std::initializer_list<qint32> out, qint32 size) {
    Numbers all;
    for (qint32 n = 1; n <= size; ++n) {
        if (std::find(out.begin(), out.end(), n) == out.end())
            all.push_back(n);
    }
    return all;
}

// The keys of NAMES, in their stored order, and the records each occurs in.
class QueryStepTest : public QueryFixture {
protected:
    // CARLA and CARLO share record 5, so a union over both has 3 members and not 4, which shows
    // whether records are counted once. Records above 9 occur under no key and turn up only
    // through a NotEqual term.
    void addNames(qint16 sortFlags = 0) {
        addIndex("NAMES", "NAM",
                 {{"ANNA", {1, 2}},
                  {"BRUNO", {3}},
                  {"CARLA", {4, 5}},
                  {"CARLO", {5, 6}},
                  {"DARIO", {7}},
                  {"DAVIDE", {8, 9}}},
                 sortFlags);
    }

    // Both args and result_ are written by the call. Rows used for a second search therefore carry
    // the connectors and counts of the first, which is why most tests build new ones.
    qint32 run(QueryArgs& args, qint32 flags = QueryStepNoDialog,
               const KxRtxOle::Bloom* combine = nullptr, qint32 op = 0) {
        return QueryStep(context_, args, result_, flags, "CAT", combine, op);
    }

    // Reused by successive searches in a test. A search replaces the earlier contents, so the
    // members compared after it belong to that search alone.
    KxRtxOle::Bloom result_;
};

// One comparison on NAMES and the records it must select. A trunc of -1 makes value a prefix and 0
// a whole key; records must be ascending, as they are compared in order.
struct RangeCase {
    const char* name;
    qint32 cmp;
    const char* value;
    qint32 trunc;
    Numbers records;
};

// The parameters are the comparison, the sort flags that choose the layout of the index, and
// whether the search runs with an index cache.
class QueryStepRangeTest
    : public QueryStepTest,
      public ::testing::WithParamInterface<std::tuple<RangeCase, qint16, bool>> {};

TEST_P(QueryStepRangeTest, EachComparisonSelectsItsKeysUpToTheEndsOfTheIndex) {
    const auto& [c, sortFlags, cached] = GetParam();
    addNames(sortFlags);
    // An identical search runs first with the cache in place, so that the checked one works from
    // whatever it left there. It has its own rows, and args below starts without counts.
    if (cached) {
        context_.IndexCache = std::make_shared<QueryIndexCache>();
        QueryArgs first = rows({row(QueryConjOr, c.cmp, c.value, "NAMES", c.trunc)});
        ASSERT_EQ(run(first), static_cast<qint32>(c.records.size()));
    }
    QueryArgs args = rows({row(QueryConjOr, c.cmp, c.value, "NAMES", c.trunc)});
    const qint32 n = run(args);
    // Asserted before the members are compared, so that a failed search reports its error text and
    // not merely a differing set.
    ASSERT_EQ(n, static_cast<qint32>(c.records.size())) << errorText();
    EXPECT_EQ(members(result_), c.records);
    // The set spans the records of the table even where the comparison selects none.
    EXPECT_EQ(result_.Size(), kRecords);
    // With a single row there is nothing to combine, so its own count, the running total and the
    // return value agree.
    EXPECT_EQ(args[1].Hits, n);
    EXPECT_EQ(args[1].Total, n);
}

// Truncated, keys with the prefix count as equal to the value. For CARL, AtMost therefore includes
// CARLA and CARLO and gives records 1 to 6, while Greater skips both and gives 7 to 9. Less than a
// truncated A is empty because ANNA itself has that prefix. Values that lie before the first key
// or after the last check both ends of the index.
const RangeCase kRanges[] = {
    {"LessBelowFirstKey", QueryCmpLess, "ANNA", 0, {}},
    {"AtMostFirstKey", QueryCmpAtMost, "ANNA", 0, {1, 2}},
    {"LessMiddle", QueryCmpLess, "BRUNO", 0, {1, 2}},
    {"LessTruncatedBelowEveryKey", QueryCmpLess, "A", -1, {}},
    {"AtMostTruncatedTakesEveryKeyWithThePrefix", QueryCmpAtMost, "CARL", -1, {1, 2, 3, 4, 5, 6}},
    {"AtMostAboveLastKey", QueryCmpAtMost, "ZZZ", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"EqualLastKey", QueryCmpEqual, "DAVIDE", 0, {8, 9}},
    {"EqualFirstKey", QueryCmpEqual, "ANNA", 0, {1, 2}},
    {"EqualTranslatesTheValue", QueryCmpEqual, "anna", 0, {1, 2}},
    {"EqualNoKey", QueryCmpEqual, "BEA", 0, {}},
    {"EqualTruncatedMiddle", QueryCmpEqual, "CARL", -1, {4, 5, 6}},
    // The matching keys run to the last key of the index: all of them count.
    {"EqualTruncatedUpToTheLastKey", QueryCmpEqual, "DA", -1, {7, 8, 9}},
    {"EqualTruncatedNoKey", QueryCmpEqual, "E", -1, {}},
    {"AtLeastLastKey", QueryCmpAtLeast, "DAVIDE", 0, {8, 9}},
    {"GreaterLastKey", QueryCmpGreater, "DAVIDE", 0, {}},
    {"AtLeastBelowFirstKey", QueryCmpAtLeast, "A", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"GreaterTruncated", QueryCmpGreater, "CARL", -1, {7, 8, 9}},
    {"AtLeastTruncatedAboveEveryKey", QueryCmpAtLeast, "Z", -1, {}},
    {"GreaterTruncatedAboveEveryKey", QueryCmpGreater, "Z", -1, {}},
    {"NotEqualKey", QueryCmpNotEqual, "BRUNO", 0, allBut({3}, QueryFixture::kRecords)},
    {"NotEqualNoKeyGivesEveryRecord", QueryCmpNotEqual, "BEA", 0,
     allBut({}, QueryFixture::kRecords)},
    {"NotEqualTruncatedToTheLastKey", QueryCmpNotEqual, "DA", -1,
     allBut({7, 8, 9}, QueryFixture::kRecords)},
};

// Each comparison runs four times, for two index layouts with and without a cache, and the
// expected records are the same in all four.
INSTANTIATE_TEST_SUITE_P(Ranges, QueryStepRangeTest,
                         ::testing::Combine(::testing::ValuesIn(kRanges),
                                            ::testing::Values(qint16{0}, qint16{0x200}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // The suffixes keep the four instances of a case apart, since test
                             // names must be unique within a suite: LessMiddle_Inline,
                             // LessMiddle_Apart, LessMiddle_Inline_Cached and
                             // LessMiddle_Apart_Cached. Names may hold only letters, digits and
                             // underscores.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Apart" : "_Inline") +
                                    (std::get<2>(info.param) ? "_Cached" : "");
                         });

// Finding nothing is a normal outcome with the value 0, distinct from the -1 of a failure.
TEST_F(QueryStepTest, AQueryWithNoHitsGivesZero) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "NOBODY", "NAMES"),
                           row(QueryConjOr, QueryCmpEqual, "NEITHER", "NAMES")});
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(args[1].Hits, 0);
    EXPECT_EQ(args[2].Total, 0);
}

// The first row leaves 19 of the 20 records. BRUNO to CARLA is then read as one range giving 3, 4
// and 5, and the AND keeps all three.
TEST_F(QueryStepTest, AtLeastFollowedByAndAtMostOnTheSameIndexIsOneRange) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpNotEqual, "DARIO", "NAMES"),
                           row(QueryConjAnd, QueryCmpAtLeast, "BRUNO", "NAMES"),
                           row(QueryConjAnd, QueryCmpAtMost, "CARLA", "NAMES")});
    ASSERT_EQ(run(args), 3);
    EXPECT_EQ(members(result_), (Numbers{3, 4, 5}));
    EXPECT_EQ(args[2].Conj, QueryConjAndFrom);
    // The opening row of a range has no count of its own and is marked with -1; the closing row
    // carries the count of the whole range. Both rows get the same total.
    EXPECT_EQ(args[2].Hits, -1);
    EXPECT_EQ(args[3].Conj, QueryConjTo);
    EXPECT_EQ(args[3].Hits, 3);
    EXPECT_EQ(args[2].Total, 3);
    EXPECT_EQ(args[3].Total, 3);
}

// The blank row between the two bounds does not keep them from pairing. Keys above ANNA and below
// the prefix CARLO are BRUNO and CARLA, so the range has 3 records; ORed with DAVIDE's 8 and 9
// they make 5.
TEST_F(QueryStepTest, ARangeOnAnOrRowIsMarkedOrFrom) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "DAVIDE", "NAMES"),
                           row(QueryConjOr, QueryCmpGreater, "ANNA", "NAMES"), QueryArgRecord{},
                           row(QueryConjAnd, QueryCmpLess, "CARLO", "NAMES", -1)});
    ASSERT_EQ(run(args), 5);
    EXPECT_EQ(members(result_), (Numbers{3, 4, 5, 8, 9}));
    EXPECT_EQ(args[2].Conj, QueryConjOrFrom);
    EXPECT_EQ(args[4].Conj, QueryConjTo);
    EXPECT_EQ(args[4].Hits, 3);
    // The blank row inside the range still receives the running total.
    EXPECT_EQ(args[3].Total, 5);
}

// AtLeast CARLA alone selects records 4 to 9, which is where the 6 hits come from. The second row
// is then combined as a separate term: OR with 1 to 3 gives nine records, AND with CARLA gives 4
// and 5, and AND with record 20 of OTHER gives none.
TEST_F(QueryStepTest, NoRangeIsFormedWithAnOrRowAnotherComparisonOrAnotherIndex) {
    addNames();
    addIndex("OTHER", "OTH", {{"CARLA", {20}}});
    struct Case {
        QueryArgRecord second;
        Numbers records;
    } cases[] = {
        {row(QueryConjOr, QueryCmpAtMost, "BRUNO", "NAMES"), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {row(QueryConjAnd, QueryCmpEqual, "CARLA", "NAMES"), {4, 5}},
        {row(QueryConjAnd, QueryCmpAtMost, "CARLA", "OTHER"), {}},
    };
    for (const Case& c : cases) {
        QueryArgs args = rows({row(QueryConjOr, QueryCmpAtLeast, "CARLA", "NAMES"), c.second});
        EXPECT_EQ(run(args), static_cast<qint32>(c.records.size()));
        EXPECT_EQ(members(result_), c.records);
        EXPECT_EQ(args[1].Conj, QueryConjOr);
        // A real count here, and one of at least 0 in the second row, shows that no range was
        // formed; the opening row of a range would hold -1.
        EXPECT_EQ(args[1].Hits, 6);
        EXPECT_EQ(args[2].Conj, c.second.Conj);
        EXPECT_GE(args[2].Hits, 0);
    }
}

// Both bounds lie past DAVIDE. The rows are still paired and marked as a range, and the empty span
// counts as 0 hits, not as an error.
TEST_F(QueryStepTest, ARangeStartingAboveTheLastKeyIsEmpty) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpAtLeast, "ZZZ", "NAMES"),
                           row(QueryConjAnd, QueryCmpAtMost, "ZZZZ", "NAMES")});
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(args[1].Hits, -1);
    EXPECT_EQ(args[2].Conj, QueryConjTo);
    EXPECT_EQ(args[2].Hits, 0);
}

// ANNA gives 1 and 2, and the caller's set holds 2 and 10. The AND stored in row 1 is used to
// combine the two and leaves 2, although the row itself is evaluated as OR and comes back
// rewritten. The connector has to be taken before that rewriting.
TEST_F(QueryStepTest, TheFirstEvaluatedRowIsOredAndCombineOpZeroTakesRowOnesStoredConnector) {
    addNames();
    KxRtxOle::Bloom combine(kRecords);
    ASSERT_FALSE(combine.SetMember(2, true));
    ASSERT_FALSE(combine.SetMember(10, true));
    QueryArgs args = rows({row(QueryConjAnd, QueryCmpEqual, "ANNA", "NAMES")});
    EXPECT_EQ(run(args, QueryStepNoDialog, &combine, 0), 1);
    EXPECT_EQ(members(result_), (Numbers{2}));
    EXPECT_EQ(args[1].Conj, QueryConjOr);
    // Totals are counted before the caller's set is applied, hence 2 here against a return value
    // of 1.
    EXPECT_EQ(args[1].Total, 2);

    // An empty first row: the second is the first evaluated.
    args = rows({row(QueryConjAnd, QueryCmpEqual, "", "NAMES"),
                 row(QueryConjAnd, QueryCmpEqual, "BRUNO", "NAMES")});
    // ANDed with the empty starting set, BRUNO would give 0. The skipped first row keeps its AND,
    // and the rewriting falls on the row that is evaluated first.
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(args[1].Conj, QueryConjAnd);
    EXPECT_EQ(args[2].Conj, QueryConjOr);
}

TEST_F(QueryStepTest, CombinesTheResultWithTheCallersSet) {
    addNames();
    KxRtxOle::Bloom combine(kRecords);
    for (const qint32 n : {1, 3, 7, 15})
        ASSERT_FALSE(combine.SetMember(n, true));
    // The rows give 1, 2, 3 and 7, and the caller's set holds 1, 3, 7 and 15. Exclude removes the
    // caller's records from the result, leaving 2. An operation that is not known, here 9, leaves
    // the result as the rows made it.
    const std::pair<qint32, Numbers> cases[] = {
        {QueryCombineAnd, {1, 3, 7}},
        {QueryCombineOr, {1, 2, 3, 7, 15}},
        {QueryCombineXor, {2, 15}},
        {QueryCombineExclude, {2}},
        {9, {1, 2, 3, 7}},
    };
    for (const auto& [op, expected] : cases) {
        QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "ANNA", "NAMES"),
                               row(QueryConjOr, QueryCmpEqual, "BRUNO", "NAMES"),
                               row(QueryConjOr, QueryCmpEqual, "DARIO", "NAMES")});
        EXPECT_EQ(run(args, QueryStepNoDialog, &combine, op), static_cast<qint32>(expected.size()));
        EXPECT_EQ(members(result_), expected) << "op " << op;
        // The last row's total stays at the 4 records of the rows whatever the operation does
        // afterwards.
        EXPECT_EQ(args[3].Total, 4);
    }
}

// A value ends at its first NUL, so the one that starts with NUL is empty in spite of the text
// behind it.
TEST_F(QueryStepTest, RowsWithEmptyValuesEvaluateNothing) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, QString(QChar(0)) + "ANNA", "NAMES"),
                           row(QueryConjAnd, QueryCmpEqual, "", "NAMES")});
    // Marker counts that the search must leave alone: a row with an empty value is not evaluated,
    // so its Hits stays, while its Total is still written.
    args[1].Hits = 77;
    args[2].Hits = 78;
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(args[1].Hits, 77);
    EXPECT_EQ(args[2].Hits, 78);
    EXPECT_EQ(args[1].Total, 0);
    EXPECT_EQ(args[2].Total, 0);
    EXPECT_EQ(result_.Size(), kRecords);
}

// The value is cut to BRUNO. Compared whole, it would match no key and give 0.
TEST_F(QueryStepTest, ATrailingNulEndsTheValue) {
    addNames();
    QueryArgs args =
        rows({row(QueryConjOr, QueryCmpEqual, QString("BRUNO") + QChar(0) + "X", "NAMES")});
    EXPECT_EQ(run(args), 1);
}

// BEA finds nothing, ANNA's 2 records are ANDed away, and DARIO's record 7 is ORed in afterwards.
// The second row is still evaluated on the empty result, so its Hits is 2 with a Total of 0.
TEST_F(QueryStepTest, AnAndRowOnAnEmptyResultDoesNotStopLaterOrRows) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "BEA", "NAMES"),
                           row(QueryConjAnd, QueryCmpEqual, "ANNA", "NAMES"),
                           row(QueryConjOr, QueryCmpEqual, "DARIO", "NAMES")});
    // Preset to -1 so that the counts checked below can come only from this search.
    args[2].Hits = -1;
    args[3].Hits = -1;
    ASSERT_EQ(run(args), 1);
    EXPECT_EQ(members(result_), (Numbers{7}));
    EXPECT_EQ(args[2].Hits, 2);
    EXPECT_EQ(args[2].Total, 0);
    EXPECT_EQ(args[3].Hits, 1);
    EXPECT_EQ(args[3].Total, 1);
}

// A final argument of 1 ties a row to the one above it, so rows 2 to 4 form a group. ANNA or CARLA
// gives 1, 2, 4 and 5; without CARLO's 5 and 6 that leaves 1, 2 and 4. The closed group is then
// ANDed with the 19 records of row 1, which contain all three.
TEST_F(QueryStepTest, ChainedRowsAreCombinedAmongThemselvesFirst) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpNotEqual, "DARIO", "NAMES"),
                           row(QueryConjAnd, QueryCmpEqual, "ANNA", "NAMES", 0, 0),
                           row(QueryConjOr, QueryCmpEqual, "CARLA", "NAMES", 0, 1),
                           row(QueryConjAnd, QueryCmpNotEqual, "CARLO", "NAMES", 0, 1)});
    ASSERT_EQ(run(args), 3);
    EXPECT_EQ(members(result_), (Numbers{1, 2, 4}));
    EXPECT_EQ(args[1].Total, 19);
    EXPECT_EQ(args[2].Total, 2);  // the group's own count while it is open
    EXPECT_EQ(args[3].Total, 4);
    EXPECT_EQ(args[4].Total, 3);
    EXPECT_EQ(args[4].Hits, kRecords - 2);
}

// CARLA and CARLO share only record 5, which is ORed with BRUNO's 3. Taken strictly from left to
// right the rows would give just 5, so the count of 2 depends on the grouping.
TEST_F(QueryStepTest, AnOrGroupIsOredIntoTheResult) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "BRUNO", "NAMES"),
                           row(QueryConjOr, QueryCmpEqual, "CARLA", "NAMES", 0, 0),
                           row(QueryConjAnd, QueryCmpEqual, "CARLO", "NAMES", 0, 1)});
    ASSERT_EQ(run(args), 2);
    EXPECT_EQ(members(result_), (Numbers{3, 5}));
}

TEST_F(QueryStepTest, AnEmptyValueClosesAGroup) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "ANNA", "NAMES"),
                           row(QueryConjOr, QueryCmpEqual, "BRUNO", "NAMES", 0, 0),
                           row(QueryConjAnd, QueryCmpEqual, "", "NAMES", 0, 1),
                           row(QueryConjAnd, QueryCmpEqual, "CARLA", "NAMES", 0, 1)});
    // Closed at the empty row, the group (BRUNO) joins the result; CARLA then ANDs the result.
    EXPECT_EQ(run(args), 0);
    // Row 3 shows the result after the group was closed: 1, 2 and 3. Had the group stayed open,
    // BRUNO and CARLA would have cancelled out inside it and the search would have returned ANNA's
    // 2 records.
    EXPECT_EQ(args[3].Total, 3);
}

// A reference names its target by key number, counted from 1 in stored order, or by key text. BETA
// thus stands for ALFA and GAMMA for DELTA.
TEST_F(QueryStepTest, ReferenceKeysGiveTheOccurrencesOfTheKeyTheyStandFor) {
    addIndex("REFS", "REF",
             {CatalogWriter::IndexKey::WithRecords("ALFA", {1}),
              CatalogWriter::IndexKey::ReferenceByNumber("BETA", 1),
              CatalogWriter::IndexKey::WithRecords("DELTA", {4, 5}),
              CatalogWriter::IndexKey::ReferenceByText("GAMMA", "DELTA"),
              CatalogWriter::IndexKey::ReferenceByText("OMEGA", "NOWHERE")});
    const std::pair<const char*, Numbers> cases[] = {
        {"BETA", {1}}, {"GAMMA", {4, 5}}, {"ALFA", {1}}};
    for (const auto& [value, expected] : cases) {
        QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, value, "REFS")});
        EXPECT_EQ(run(args), static_cast<qint32>(expected.size())) << value;
        EXPECT_EQ(members(result_), expected) << value;
    }
    // The range passes ALFA, BETA, DELTA and GAMMA, and each reference repeats records already
    // found. The count is 3, for 1, 4 and 5, since a record counts once.
    QueryArgs range = rows({row(QueryConjOr, QueryCmpAtMost, "GAMMA", "REFS")});
    EXPECT_EQ(run(range), 3);

    // A reference whose target text is not in the index makes the search fail; it is not treated
    // as a key without records.
    QueryArgs broken = rows({row(QueryConjOr, QueryCmpEqual, "OMEGA", "REFS")});
    EXPECT_EQ(run(broken), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), "qlcModule.QueryStep");
}

TEST_F(QueryStepTest, ARangeOverAnIndexWithBlocksApartFollowsReferenceKeys) {
    // BETA's block holds the number 3 of the key it stands for, GAMMA's the text "ALFA": read
    // as record numbers they would add record 3 and nothing of DELTA's.
    addIndex("REFS", "REF",
             {CatalogWriter::IndexKey::WithRecords("ALFA", {1}),
              CatalogWriter::IndexKey::ReferenceByNumber("BETA", 3),
              CatalogWriter::IndexKey::WithRecords("DELTA", {4, 5}),
              CatalogWriter::IndexKey::ReferenceByText("GAMMA", "ALFA"),
              CatalogWriter::IndexKey::ReferenceByNumber("OMEGA", 9)},
             0x200);
    // DELTA itself lies above BETA, outside the range, yet its records belong to the result
    // because BETA refers to it by number.
    QueryArgs upToBeta = rows({row(QueryConjOr, QueryCmpAtMost, "BETA", "REFS")});
    ASSERT_EQ(run(upToBeta), 3) << errorText();
    EXPECT_EQ(members(result_), (Numbers{1, 4, 5}));
    // This range stops before OMEGA, whose target number 9 exceeds the five keys, and therefore
    // succeeds. Only a range that reaches OMEGA fails, as the last search here does.
    QueryArgs upToGamma = rows({row(QueryConjOr, QueryCmpAtMost, "GAMMA", "REFS")});
    ASSERT_EQ(run(upToGamma), 3) << errorText();
    EXPECT_EQ(members(result_), (Numbers{1, 4, 5}));

    // A reference to a key the index does not have fails the search.
    QueryArgs all = rows({row(QueryConjOr, QueryCmpAtMost, "ZZZ", "REFS")});
    EXPECT_EQ(run(all), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
}

// AUTHORS (records) <- LINKAUT (keys of AUTHORS) <- LINK2 (keys of LINKAUT).
class QueryStepChainTest : public QueryStepTest, public ::testing::WithParamInterface<qint16> {
protected:
    // The numbers listed for LINKAUT and LINK2 are key numbers in the index each links to, not
    // records. Only those of AUTHORS are records of the table. All three indexes share the layout
    // under test.
    void SetUp() override {
        QueryStepTest::SetUp();
        const qint16 flags = GetParam();
        addIndex("AUTHORS", "AUT", {{"A1", {1, 2}}, {"A2", {3}}, {"A3", {10, 11}}, {"A4", {12}}},
                 flags);
        addIndex("LINKAUT", "LKA", {{"ROSSI", {1, 3, 4}}, {"VERDI", {2}}}, flags, 0, "AUTHORS");
        addIndex("LINK2", "LK2", {{"X", {1}}, {"Y", {1, 2}}}, flags, 0, "LINKAUT");
    }
};

// ROSSI holds the key numbers 1, 3 and 4, that is A1, A3 and A4, whose records are 1, 2, 10, 11
// and 12. Hits counts these final records, not the three keys.
TEST_P(QueryStepChainTest, ALinkingIndexGivesTheRecordsReachedThroughTheChain) {
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "ROSSI", "LINKAUT")});
    ASSERT_EQ(run(args), 5) << errorText();
    EXPECT_EQ(members(result_), (Numbers{1, 2, 10, 11, 12}));
    EXPECT_EQ(args[1].Hits, 5);
}

// X leads to ROSSI and from there to the same five records, of which the AND with A3 keeps 10 and
// 11. The result has the size of the table, not that of an index on the way.
TEST_P(QueryStepChainTest, ChainsOfSeveralLinksReachTheRecords) {
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "X", "LINK2"),
                           row(QueryConjAnd, QueryCmpEqual, "A3", "AUTHORS")});
    ASSERT_EQ(run(args), 2) << errorText();
    EXPECT_EQ(members(result_), (Numbers{10, 11}));
    EXPECT_EQ(args[1].Hits, 5);
    EXPECT_EQ(result_.Size(), kRecords);

    // The complement is taken before the links have led to records: what is left is VERDI, then
    // A2, then record 3. A complement over the records themselves would give the other 15.
    QueryArgs complement = rows({row(QueryConjOr, QueryCmpNotEqual, "ROSSI", "LINKAUT")});
    EXPECT_EQ(run(complement), 1);
    EXPECT_EQ(members(result_), (Numbers{3}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, QueryStepChainTest, ::testing::Values(qint16{0}, qint16{0x200}));

// CYC1 and CYC2 link to each other, so following them never arrives at records. The search has to
// notice this and fail, whether the cycle is met in the first row or in a later one.
TEST_F(QueryStepTest, IndexLinksThatFormACycleEndTheSearch) {
    addNames();
    addIndex("CYC1", "CY1", {{"K", {1}}}, 0, 0, "CYC2");
    addIndex("CYC2", "CY2", {{"K", {1}}}, 0, 0, "CYC1");
    // Row 1 sets the result's size through its links.
    QueryArgs first = rows({row(QueryConjOr, QueryCmpEqual, "K", "CYC1")});
    EXPECT_EQ(run(first), -1);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("ciclo"));
    EXPECT_EQ(debug_.last(), "QSTP:ERR");

    // A later row follows its links when its term is loaded.
    KxRtxOle::Utility::ErrorClear();
    QueryArgs later = rows({row(QueryConjOr, QueryCmpEqual, "ANNA", "NAMES"),
                            row(QueryConjOr, QueryCmpEqual, "K", "CYC1")});
    EXPECT_EQ(run(later), -1);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains("ciclo"));
}

// The index has one key but refers to records 18 and 20. A set sized by the number of keys would
// have no room for them.
TEST_F(QueryStepTest, TheResultHoldsEveryRecordOfTheTableNotOnlyAsManyAsTheIndexHasKeys) {
    addIndex("FEW", "FEW", {{"ONLY", {18, 20}}});
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "ONLY", "FEW")});
    EXPECT_EQ(run(args), 2);
    EXPECT_EQ(members(result_), (Numbers{18, 20}));
}

TEST_F(QueryStepTest, UnknownIndexesEndTheSearch) {
    addNames();
    QueryArgs first = rows({row(QueryConjOr, QueryCmpEqual, "ANNA", "NOSUCH")});
    EXPECT_EQ(run(first), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);

    KxRtxOle::Utility::ErrorClear();
    QueryArgs later = rows({row(QueryConjOr, QueryCmpEqual, "ANNA", "NAMES"),
                            row(QueryConjAnd, QueryCmpEqual, "ANNA", "NOSUCH")});
    EXPECT_EQ(run(later), -1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
    // A failure in a later row leaves the earlier work in place: row 1 keeps its count and result_
    // still holds ANNA's records. A caller must go by the return value, not by the contents of the
    // set.
    EXPECT_EQ(later[1].Hits, 2);
    EXPECT_EQ(members(result_), (Numbers{1, 2}));
}

TEST_F(QueryStepTest, NoRowsIsAFailure) {
    addNames();
    // Element 0 is not a row, so an array of one element has no rows, just like an array without
    // elements.
    QueryArgs none(1);
    EXPECT_EQ(run(none), -1);
    QueryArgs undimensioned;
    EXPECT_EQ(run(undimensioned), -1);
}

TEST_F(QueryStepTest, WritesTheDebugLines) {
    addNames();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "ANNA", "NAMES")});
    // Operation 3 appears at the end of the debug line, but with no set to combine with it does
    // not change the 2 records found.
    EXPECT_EQ(QueryStep(context_, args, result_, QueryStepNoDialog, "CAT", nullptr, 3), 2);
    EXPECT_EQ(debug_, QStringList{"QSTP:CAT::3"});
    context_.DebugFlag = false;
    EXPECT_EQ(run(args), 2);
    // Still the one line from the first search, as the second ran with the flag off.
    EXPECT_EQ(debug_.size(), 1);
}

TEST_F(QueryStepTest, TheProgressDialogIsUpWhileTheSearchRuns) {
    addNames();
    useDialog();
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "ANNA", "NAMES")});
    // At each poll only the first change of the frame has been recorded. The second, checked
    // further down, must therefore come after the last poll.
    dialog_.OnPoll = [this] { EXPECT_EQ(frame_, std::vector<bool>{false}); };
    EXPECT_EQ(run(args, 0), 2);
    EXPECT_EQ(dialog_.Shows, 1);
    EXPECT_EQ(dialog_.Closes, 1);
    EXPECT_GT(dialog_.Polls, 0);
    EXPECT_EQ(dialog_.Title, "Ricerca");
    EXPECT_EQ(dialog_.Buttons, "Interrompi");
    EXPECT_EQ(dialog_.Message, "Ricerca in corso. Per annullare l'operazione premere il pulsante.");
    EXPECT_EQ(dialog_.AviFile, context_.Catalog.TempDir + "/Search.Avi");
    EXPECT_EQ(dialog_.Style, 0);
    EXPECT_EQ(dialog_.Options, 36);
    EXPECT_EQ(frame_, (std::vector<bool>{false, true}));

    // Without the dialog nothing is shown and the frame stays as it is.
    dialog_ = {};
    frame_.clear();
    EXPECT_EQ(run(args, QueryStepNoDialog), 2);
    EXPECT_EQ(dialog_.Shows, 0);
    EXPECT_TRUE(frame_.empty());
}

TEST_F(QueryStepTest, TheButtonCancelsTheSearch) {
    addNames();
    useDialog();
    // The fourth poll comes after ANNA has been combined and before the second row is done. That
    // row would select all nine records, but what it had gathered so far is dropped.
    dialog_.CancelAtPoll = 4;
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "ANNA", "NAMES"),
                           row(QueryConjOr, QueryCmpAtLeast, "A", "NAMES"),
                           row(QueryConjOr, QueryCmpEqual, "DARIO", "NAMES")});
    EXPECT_EQ(run(args, 0), QueryCancelled);
    EXPECT_EQ(debug_.last(), "QSTP:USRQUIT");
    EXPECT_EQ(dialog_.Closes, 1);
    // Cancelling goes through the same ending as a finished search: the dialog is closed, the
    // frame gets its second change and the busy state is cleared.
    EXPECT_EQ(frame_, (std::vector<bool>{false, true}));
    // What had been combined stays.
    EXPECT_EQ(members(result_), (Numbers{1, 2}));
    EXPECT_EQ(args[1].Total, 2);
    EXPECT_EQ(args[3].Hits, 0);
    EXPECT_FALSE(QuerySearchBusy());
}

TEST_F(QueryStepTest, TheCancelStateIsPolledAtMostOnceAPollInterval) {
    addNames();
    useDialog();
    // With an interval of an hour only the first poll can fall within the search, however many
    // rows and keys follow.
    context_.CancelPollMs = 3600 * 1000;
    QueryArgs args = rows({row(QueryConjOr, QueryCmpAtLeast, "A", "NAMES"),
                           row(QueryConjOr, QueryCmpAtLeast, "B", "NAMES")});
    EXPECT_EQ(run(args, 0), 9);
    EXPECT_EQ(dialog_.Polls, 1);

    dialog_ = {};
    context_.CancelPollMs = 0;
    EXPECT_EQ(run(args, 0), 9);
    // The two rows pass 6 and 5 keys; with one poll for each row as well that makes 13.
    EXPECT_GT(dialog_.Polls, 12);  // every row and every key
}

// The poll callback plays the part of an event handler that starts another search while the first
// is still running.
TEST_F(QueryStepTest, NoSearchStartsWhileOneRunsWithItsDialog) {
    addNames();
    useDialog();
    bool busy = false;
    qint32 nested = 0;
    dialog_.OnPoll = [&] {
        // The inner search is tried once, at the second poll, when the outer one is under way.
        if (dialog_.Polls != 2)
            return;
        busy = QuerySearchBusy();
        QueryArgs inner = rows({row(QueryConjOr, QueryCmpEqual, "BRUNO", "NAMES")});
        // A separate set keeps the inner call away from result_, which the outer search is still
        // filling.
        KxRtxOle::Bloom other;
        nested = QueryStep(context_, inner, other, QueryStepNoDialog, "CAT", nullptr, 0);
    };
    QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "ANNA", "NAMES"),
                           row(QueryConjOr, QueryCmpEqual, "DARIO", "NAMES")});
    // The refused inner search does not disturb the outer one, which still finds ANNA's two
    // records and DARIO's one.
    EXPECT_EQ(run(args, 0), 3);
    EXPECT_TRUE(busy);
    EXPECT_EQ(nested, -1);
    EXPECT_FALSE(QuerySearchBusy());
    // A search without a dialog lets no events run, so it does not block the next one.
    EXPECT_EQ(run(args, QueryStepNoDialog), 3);
}

}  // namespace
