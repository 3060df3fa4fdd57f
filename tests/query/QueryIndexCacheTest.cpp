/*
 * Tests the cache that keeps browses, record counts and working sets alive between searches.
 * Searches run through QueryStep with the cache attached to the context, and the tests then ask
 * the same cache for the browse: an equal pointer means the index stayed open, a different one
 * that it was opened again. Between lookups the tests rewrite index files, address files or
 * definitions, and the next lookup has to notice.
 */
#include <QFile>

#include "QueryFixture.h"
#include "client/database/qlcBrowse.h"
#include "client/query/QueryIndexCache.h"
#include "client/query/qlcModuleQueryStep.h"

using namespace qlcModule;

namespace {

class QueryIndexCacheTest : public QueryFixture {
protected:
    void SetUp() override {
        // The base fixture comes first: addIndex writes into its folder and registers with its
        // database.
        QueryFixture::SetUp();
        addIndex("NAMES", "NAM", {{"ANNA", {1}}, {"BRUNO", {2}}});
        cache_ = std::make_shared<QueryIndexCache>();
        // The test and the context share one cache, so what a search opened can be inspected
        // through cache_. A test that makes a new cache has to set both.
        context_.IndexCache = cache_;
    }

    qint32 search(const QString& value, const QString& index = "NAMES") {
        // QueryStep writes its counts into the rows, so each search gets rows of its own. The
        // return value is the number of hits, or -1 on failure.
        QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, value, index)});
        return QueryStep(context_, args, result_, QueryStepNoDialog, {}, nullptr, 0);
    }

    std::shared_ptr<QueryIndexCache> cache_;
    KxRtxOle::Bloom result_;
};

TEST_F(QueryIndexCacheTest, KeepsTheBrowseOpenBetweenSearches) {
    const std::shared_ptr<qlcBrowse> first = cache_->Browse(context_.Catalog, "NAMES", {});
    ASSERT_TRUE(first);
    // Case does not matter in the name, and an empty database name means the selected one, here
    // CAT, so both calls find the same entry.
    EXPECT_EQ(cache_->Browse(context_.Catalog, "names", "CAT"), first);
    EXPECT_EQ(search("BRUNO"), 1);
    EXPECT_EQ(cache_->Count(), 1);
    EXPECT_EQ(cache_->Browse(context_.Catalog, "NAMES", {}), first);
    EXPECT_TRUE(first->Local().IsOpen());
}

TEST_F(QueryIndexCacheTest, ReopensAnIndexWhoseFilesChanged) {
    // This search finds nothing but leaves the index open in the cache, so there is something
    // stale to detect.
    ASSERT_EQ(search("CARLO"), 0);
    const std::shared_ptr<qlcBrowse> before = cache_->Browse(context_.Catalog, "NAMES", {});
    ASSERT_FALSE(CatalogWriter::WriteIndex(path("CAT_I.NAM"),
                                           {CatalogWriter::IndexKey::WithRecords("ANNA", {1}),
                                            CatalogWriter::IndexKey::WithRecords("BRUNO", {2}),
                                            CatalogWriter::IndexKey::WithRecords("CARLO", {3, 4})},
                                           800, 0));
    EXPECT_EQ(search("CARLO"), 2);
    // Holding the old browse keeps its address taken, so a reopened one cannot match it by chance.
    EXPECT_NE(cache_->Browse(context_.Catalog, "NAMES", {}), before);
    // Whoever still holds the old browse can go on reading it.
    EXPECT_EQ(before->Keys, 2);
}

// Both roads: the files watched by the system, and their sizes and times compared.
TEST_F(QueryIndexCacheTest, ChangedFilesAreSeenWithAndWithoutWatches) {
    for (const bool watching : {true, false}) {
        SCOPED_TRACE(watching ? "watched" : "compared");
        // The setting is static and is made before the new cache, so that the whole pass runs in
        // one mode.
        QueryIndexCache::SetWatching(watching);
        cache_ = std::make_shared<QueryIndexCache>();
        context_.IndexCache = cache_;
        // Both passes share one database, so each defines an index under its own name and code.
        const QString name = watching ? "WORDS1" : "WORDS2";
        const QString code = watching ? "WD1" : "WD2";
        addIndex(name, code, {{"ANNA", {1}}});
        QueryArgs args = rows({row(QueryConjOr, QueryCmpEqual, "CARLO", name)});
        ASSERT_EQ(QueryStep(context_, args, result_, QueryStepNoDialog, {}, nullptr, 0), 0);
        EXPECT_EQ(result_.Size(), kRecords);
        const std::shared_ptr<qlcBrowse> before = cache_->Browse(context_.Catalog, name, {});
        // Record 30 lies beyond the first 20 records, so finding it takes both the new index and
        // the new record count.
        ASSERT_FALSE(CatalogWriter::WriteIndex(
            path("CAT_I." + code),
            {CatalogWriter::IndexKey::WithRecords("ANNA", {1}),
             CatalogWriter::IndexKey::WithRecords("CARLO", {3, 30})},
            800, 0));
        setRecordCount(kRecords + 10);
        // The first search has written its counts into the old rows.
        args = rows({row(QueryConjOr, QueryCmpEqual, "CARLO", name)});
        EXPECT_EQ(QueryStep(context_, args, result_, QueryStepNoDialog, {}, nullptr, 0), 2);
        EXPECT_EQ(result_.Size(), kRecords + 10);
        EXPECT_NE(cache_->Browse(context_.Catalog, name, {}), before);
        // Nothing changed since: the same browse and count.
        const std::shared_ptr<qlcBrowse> after = cache_->Browse(context_.Catalog, name, {});
        EXPECT_EQ(cache_->Browse(context_.Catalog, name, {}), after);
        qint32 count = 0;
        // The address file now holds 4 * 31 bytes, and its first entry belongs to no record, which
        // leaves 30.
        ASSERT_FALSE(cache_->RecordCount(path("CATREC.DBI"), "test", count));
        EXPECT_EQ(count, kRecords + 10);
        // The next pass expects to start from 20 records again.
        setRecordCount(kRecords);
    }
    // Being static, the setting would otherwise stay off for the tests that follow in this
    // process.
    QueryIndexCache::SetWatching(true);
}

TEST_F(QueryIndexCacheTest, AMissingAddressFileFailsEachTime) {
    ASSERT_TRUE(QFile::remove(path("CATREC.DBI")));
    qint32 count = -1;
    EXPECT_TRUE(cache_->RecordCount(path("CATREC.DBI"), "test", count));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 53);
    // The failure must not be remembered: once the file is back, its 16 bytes give 16 / 4 - 1 = 3
    // records.
    setRecordCount(3);
    ASSERT_FALSE(cache_->RecordCount(path("CATREC.DBI"), "test", count));
    EXPECT_EQ(count, 3);
}

// A search works in the cache's sets; one that finds them held works in its own.
TEST_F(QueryIndexCacheTest, TheWorkingSetsServeOneSearchAtATime) {
    QueryIndexCache::WorkSets::Lease held = cache_->Sets().Take();
    ASSERT_TRUE(held);
    // While the lease is out, a second request gets an empty one instead of waiting.
    EXPECT_FALSE(cache_->Sets().Take());
    EXPECT_EQ(search("BRUNO"), 1);
    // The search still found its record, yet the leased set has not been sized, so it worked
    // elsewhere.
    EXPECT_EQ(held->Term.Size(), 0);
    held.reset();
    EXPECT_EQ(search("BRUNO"), 1);
    // With the lease returned, the search used the cache's own set and sized it to the 20 records.
    // The last check shows that it gave the sets back.
    EXPECT_EQ(cache_->Sets().Term.Size(), kRecords);
    EXPECT_TRUE(cache_->Sets().Take());
}

TEST_F(QueryIndexCacheTest, ReopensAnIndexWhoseDefinitionChanged) {
    const std::shared_ptr<qlcBrowse> before = cache_->Browse(context_.Catalog, "NAMES", {});
    // The copy has the same contents as the original, so only its identity can tell the cache that
    // the definition was replaced.
    auto other = std::make_shared<KxRegSvr::BrowseDef>(**database_->Browses.Item("NAMES"));
    // The collection is rebuilt with just NAMES exchanged, then moved over the old one.
    KxRegSvr::BrowseDefs browses;
    for (const auto& b : database_->Browses)
        ASSERT_FALSE(browses.Add(b->Name == "NAMES" ? other : b, b->Name));
    database_->Browses = std::move(browses);
    const std::shared_ptr<qlcBrowse> after = cache_->Browse(context_.Catalog, "NAMES", {});
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->BrowseRef, other);
}

TEST_F(QueryIndexCacheTest, AnUnknownBrowseIsNotOpened) {
    EXPECT_FALSE(cache_->Browse(context_.Catalog, "NOSUCH", {}));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
    EXPECT_EQ(search("ANNA", "NOSUCH"), -1);
    // A failed open leaves no entry behind, neither from the direct call nor from the search.
    EXPECT_EQ(cache_->Count(), 0);
}

TEST_F(QueryIndexCacheTest, ChainsAndRangesGiveTheSameResultsAsWithoutTheCache) {
    // LINK leads to keys of NAMES, not to records. The first two rows both give records 1 and 2,
    // and the third adds all records but 1, so the union is all 20.
    addIndex("LINK", "LNK", {{"X", {1, 2}}, {"Y", {2}}}, 0x200, 0, "NAMES");
    QueryArgs args = rows({row(QueryConjOr, QueryCmpAtLeast, "A", "LINK"),
                           row(QueryConjAnd, QueryCmpAtMost, "X", "LINK"),
                           row(QueryConjOr, QueryCmpNotEqual, "ANNA", "NAMES")});
    // Copied before the first run, because QueryStep changes the rows it is given.
    QueryArgs uncached = args;
    ASSERT_EQ(QueryStep(context_, args, result_, QueryStepNoDialog, {}, nullptr, 0), kRecords);
    EXPECT_EQ(cache_->Count(), 2);
    // Only the context lets go of the cache, so the second run has to open its browses itself.
    context_.IndexCache.reset();
    KxRtxOle::Bloom other;
    ASSERT_EQ(QueryStep(context_, uncached, other, QueryStepNoDialog, {}, nullptr, 0), kRecords);
    EXPECT_EQ(args, uncached);
    EXPECT_EQ(result_, other);
    // Index 2 is the second row: key X links to ANNA and BRUNO, which hold one record each.
    EXPECT_EQ(args[2].Hits, 2);
}

TEST_F(QueryIndexCacheTest, ClearClosesEveryBrowse) {
    const std::shared_ptr<qlcBrowse> browse = cache_->Browse(context_.Catalog, "NAMES", {});
    cache_->Clear();
    EXPECT_EQ(cache_->Count(), 0);
    // The old browse is still held here, so a different pointer proves that the cache opened a new
    // one.
    EXPECT_NE(cache_->Browse(context_.Catalog, "NAMES", {}), browse);
}

}  // namespace
