// The step executor over real records, beside the bound of the same work as bare set operations.
//
// Catalogues: "periouni" (the 3,064 records of periouni.mrc) and "copies" (the same records
// repeated to 1,000,000 with varied keys: copy c of a record gets "-c" on its identifier and the
// word "v<c>" at the end of its title proper). Queries: single terms, a truncated term, two- and
// three-term AND / OR / exclusion, a year range pair and a "<>". Each query runs through
// QueryStep as a query page's rows would (no dialog); its bound loads the same occurrence
// numbers, already in memory, into sets and combines them with the same set operations.
//
// The catalogues are built once into a folder kept between runs: $QR_QUERYBENCH_DIR, else
// "qrove-querybench" in the system's temp folder. `--write-mrc=FILE` writes the repeated records
// as ISO 2709 for the peer comparison, `--copies=N` sets the number of copies (326 gives
// 998,864 records), `--yaz=FILE` writes the queries in Zebra's PQF (bench/zebra-compare.sh).
// The step executor keeps its working sets between searches; bench/query-alone.sh runs each
// query in a process of its own as well, so that what ran before cannot change its figure.
// At the end a table gives each query's time beside its bound and their ratio, by catalogue
// (with --benchmark_repetitions, the median of the repetitions); a query that finds almost nothing
// costs the search's fixed part (seeks, look-ups), which its bound, a few set operations on empty
// sets, does not have.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/RepeatedRecords.h"
#include "client/query/QueryArgRecord.h"
#include "client/query/QueryContext.h"
#include "client/query/qlcModuleQueryStep.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/IndexDef.h"
#include "platform/session/Registry.h"
#include "tests/TestData.h"
#include "tools/mkcatalog/CatalogBuilder.h"
#include "tools/mkcatalog/IndexKeys.h"

namespace {

qint32 copies = 326;

// --- Catalogues --------------------------------------------------------------------------------

struct Catalogue;
// Every catalogue opened, so that main closes their indexes while the file table still exists.
std::vector<Catalogue*> opened;

struct Catalogue {
    QString folder;
    KxRegSvr::Registry registry;
    QueryContext context;
    qint32 records = 0;
};

std::unique_ptr<Catalogue> open(const QString& name, qint32 copyCount) {
    auto c = std::make_unique<Catalogue>();
    c->folder = BenchRecords::Folder() + "/" + name;
    if (BenchRecords::Build(c->folder, copyCount)) {
        std::fprintf(stderr, "cannot build the catalogue in %s: %s\n", qPrintable(c->folder),
                     qPrintable(KxRtxOle::Utility::LastErrorText()));
        std::abort();
    }
    auto database = std::make_shared<KxRegSvr::Database>();
    database->Name = "DEMO";
    database->Folder = c->folder + "/";
    database->FilePrefix = "DEMO";
    auto table = std::make_shared<KxRegSvr::IndexDef>();
    table->Name = "RECORDS";
    table->Code = "REC";
    table->Style = 2;
    (void)database->Indexes.Add(table, "RECORDS");
    for (const MkCatalog::IndexSpec& spec : MkCatalog::kIndexes) {
        auto index = std::make_shared<KxRegSvr::IndexDef>();
        index->Name = spec.Name;
        index->Code = spec.Code;
        (void)database->Indexes.Add(index, index->Name);
        auto browse = std::make_shared<KxRegSvr::BrowseDef>();
        browse->Name = spec.Name;
        browse->IndexName = spec.Name;
        browse->Action = 4;
        browse->ActionArg = "RECORDS";
        (void)database->Browses.Add(browse, browse->Name);
    }
    (void)c->registry.Databases().Add(database, "DEMO");
    (void)c->registry.SelectDatabase("DEMO");
    c->context.Catalog.Registry = &c->registry;
    c->context.Catalog.TempDir = c->folder;
    c->context.IndexCache = std::make_shared<QueryIndexCache>();
    opened.push_back(c.get());
    c->records = static_cast<qint32>(QFileInfo(c->folder + "/DEMOREC.DBI").size() / 4 - 1);
    return c;
}

Catalogue& periouni() {
    static const std::unique_ptr<Catalogue> c = open("periouni", 0);
    return *c;
}
Catalogue& repeated() {
    static const std::unique_ptr<Catalogue> c =
        open(QStringLiteral("copies%1").arg(copies), copies);
    return *c;
}

// --- Queries -----------------------------------------------------------------------------------

struct Term {
    qint32 Conj;
    qint32 Cmp;
    const char* Value;
    const char* Index = "TITLES";
    qint32 Trunc = 0;
};

struct Query {
    const char* Name;
    std::vector<Term> Terms;
    const char* Pqf;  // the same query for Zebra
};

const std::vector<Query>& queries() {
    static const std::vector<Query> list = {
        {"single", {{QueryConjOr, QueryCmpEqual, "JOURNAL"}}, "@attr 1=4 journal"},
        {"single_rare", {{QueryConjOr, QueryCmpEqual, "ANNUAIRE"}}, "@attr 1=4 annuaire"},
        {"none", {{QueryConjOr, QueryCmpEqual, "ZZZYZZY"}}, "@attr 1=4 zzzyzzy"},
        {"truncated",
         {{QueryConjOr, QueryCmpEqual, "STATIS", "TITLES", -1}},
         "@attr 1=4 @attr 5=1 statis"},
        {"and2",
         {{QueryConjOr, QueryCmpEqual, "JOURNAL"}, {QueryConjAnd, QueryCmpEqual, "INTERNATIONAL"}},
         "@and @attr 1=4 journal @attr 1=4 international"},
        {"or2",
         {{QueryConjOr, QueryCmpEqual, "BULLETIN"}, {QueryConjOr, QueryCmpEqual, "REVIEW"}},
         "@or @attr 1=4 bulletin @attr 1=4 review"},
        {"excl2",
         {{QueryConjOr, QueryCmpEqual, "JOURNAL"}, {QueryConjAnd, QueryCmpNotEqual, "REVIEW"}},
         "@not @attr 1=4 journal @attr 1=4 review"},
        {"and3",
         {{QueryConjOr, QueryCmpEqual, "JOURNAL"},
          {QueryConjAnd, QueryCmpEqual, "INTERNATIONAL"},
          {QueryConjAnd, QueryCmpEqual, "LAW"}},
         "@and @and @attr 1=4 journal @attr 1=4 international @attr 1=4 law"},
        {"or3",
         {{QueryConjOr, QueryCmpEqual, "BULLETIN"},
          {QueryConjOr, QueryCmpEqual, "REVIEW"},
          {QueryConjOr, QueryCmpEqual, "ANNUAIRE"}},
         "@or @or @attr 1=4 bulletin @attr 1=4 review @attr 1=4 annuaire"},
        {"range",
         {{QueryConjOr, QueryCmpAtLeast, "1990", "YEARS"},
          {QueryConjAnd, QueryCmpAtMost, "1995", "YEARS"}},
         "@and @attr 1=31 @attr 2=4 1990 @attr 1=31 @attr 2=2 1995"},
        {"not_equal",
         {{QueryConjOr, QueryCmpNotEqual, "JOURNAL"}},
         "@not @attr 1=_ALLRECORDS @attr 2=103 \"\" @attr 1=4 journal"},
    };
    return list;
}

QueryArgs rowsOf(const Query& q) {
    QueryArgs args(1);
    for (const Term& t : q.Terms) {
        QueryArgRecord& r = QueryArgAdd(args);
        r.Conj = t.Conj;
        r.Cmp = t.Cmp;
        r.Value = QString::fromLatin1(t.Value);
        r.Indexes = QString::fromLatin1(t.Index);
        r.Trunc = t.Trunc;
    }
    return args;
}

qint32 runQuery(Catalogue& c, const Query& q, KxRtxOle::Bloom& result) {
    QueryArgs args = rowsOf(q);
    return qlcModule::QueryStep(c.context, args, result, qlcModule::QueryStepNoDialog, {}, nullptr,
                                0);
}

// The bound: each term's occurrence numbers as the index holds them (packed blocks in memory),
// loaded into a set of the result's size and combined row by row with the same operations.
struct Bound {
    std::vector<QByteArray> blocks;  // per term, the numbers of the keys in its range
    std::vector<qint32> counts;
};

Bound boundOf(Catalogue& c, const Query& q) {
    Bound b;
    for (size_t i = 0; i < q.Terms.size(); ++i) {
        // A range pair is one term: its first row carries both ends.
        const Term& t = q.Terms[i];
        Query single{q.Name, {t}, ""};
        if (t.Cmp == QueryCmpAtLeast && i + 1 < q.Terms.size()) {
            single.Terms.push_back(q.Terms[i + 1]);
            ++i;
        }
        if (single.Terms[0].Cmp == QueryCmpNotEqual)
            single.Terms[0].Cmp = QueryCmpEqual;
        KxRtxOle::Bloom set;
        if (runQuery(c, single, set) < 0)
            std::abort();
        QByteArray block;
        qint32 count = 0;
        set.ForEachMember([&](qint32 n) {
            block.append(reinterpret_cast<const char*>(&n), 4);
            ++count;
        });
        b.blocks.push_back(block);
        b.counts.push_back(count);
    }
    return b;
}

// The sets of the bound, kept between its runs as the step executor keeps its own.
struct BoundSets {
    KxRtxOle::Bloom term;
    KxRtxOle::Bloom all;
};

void runBound(qint32 size, const Query& q, const Bound& b, BoundSets& sets,
              KxRtxOle::Bloom& result) {
    (void)result.Dimension(size);
    KxRtxOle::Bloom& term = sets.term;
    size_t block = 0;
    for (size_t i = 0; i < q.Terms.size(); ++i) {
        const Term& t = q.Terms[i];
        (void)term.Dimension(size);
        (void)term.AddPacked(b.blocks[block], b.counts[block]);
        ++block;
        if (t.Cmp == QueryCmpAtLeast && i + 1 < q.Terms.size())
            ++i;
        if (t.Cmp == QueryCmpNotEqual) {
            (void)sets.all.Dimension(size);
            (void)sets.all.Fill(size);
            (void)sets.all.Xor(term);
            std::swap(term, sets.all);
        }
        (void)(i == 0 || t.Conj == QueryConjOr ? result.Or(term) : result.And(term));
    }
}

void BM_Query(benchmark::State& state, Catalogue& (*catalogue)(), const Query* q) {
    Catalogue& c = catalogue();
    KxRtxOle::Bloom result;
    qint32 hits = 0;
    for (auto _ : state) {
        hits = runQuery(c, *q, result);
        if (hits < 0) {
            state.SkipWithError(qPrintable(KxRtxOle::Utility::LastErrorText()));
            return;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.counters["records"] = c.records;
}

void BM_Bound(benchmark::State& state, Catalogue& (*catalogue)(), const Query* q) {
    Catalogue& c = catalogue();
    const Bound b = boundOf(c, *q);
    BoundSets sets;
    KxRtxOle::Bloom result;
    for (auto _ : state) {
        runBound(c.records, *q, b, sets, result);
        benchmark::DoNotOptimize(result.Words().data());
    }
    state.counters["hits"] = result.Count();
    qint64 numbers = 0;
    for (const qint32 n : b.counts)
        numbers += n;
    state.counters["occurrences"] = static_cast<double>(numbers);
}

void registerAll() {
    for (const Query& q : queries()) {
        benchmark::RegisterBenchmark((std::string("periouni/query/") + q.Name).c_str(), BM_Query,
                                     periouni, &q)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("periouni/bound/") + q.Name).c_str(), BM_Bound,
                                     periouni, &q)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const Query& q : queries()) {
        benchmark::RegisterBenchmark((std::string("copies/query/") + q.Name).c_str(), BM_Query,
                                     repeated, &q)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("copies/bound/") + q.Name).c_str(), BM_Bound,
                                     repeated, &q)
            ->Unit(benchmark::kMicrosecond);
    }
}

// The console's report, and each run's time kept for the table at the end.
class TableReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, a query's figure is the median of its runs, not the last one.
        std::set<std::string> withMedian;
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate &&
                run.aggregate_name == "median")
                withMedian.insert(run.run_name.str());
        }
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && (run.run_type != Run::RT_Iteration || withMedian.count(name) > 0))
                continue;
            // "<catalogue>/<query|bound>/<name>"
            const size_t a = name.find('/');
            const size_t b = name.find('/', a + 1);
            if (a == std::string::npos || b == std::string::npos)
                continue;
            Row& row = rows_[{name.substr(0, a), name.substr(b + 1)}];
            (name.compare(a + 1, b - a - 1, "query") == 0 ? row.query : row.bound) =
                run.GetAdjustedRealTime();
            if (const auto hits = run.counters.find("hits"); hits != run.counters.end())
                row.hits = hits->second;
        }
    }

    void PrintTable() const {
        if (rows_.empty())
            return;
        std::printf("\n%-10s %-12s %9s %12s %12s %7s\n", "catalogue", "query", "hits", "query us",
                    "bound us", "ratio");
        for (const auto& [key, row] : rows_) {
            std::printf("%-10s %-12s %9.0f %12.2f %12.2f", key.first.c_str(), key.second.c_str(),
                        row.hits, row.query, row.bound);
            if (row.query > 0 && row.bound > 0)
                std::printf(" %7.2f\n", row.query / row.bound);
            else
                std::printf(" %7s\n", "-");
        }
    }

private:
    struct Row {
        double query = 0;
        double bound = 0;
        double hits = 0;
    };
    std::map<std::pair<std::string, std::string>, Row> rows_;
};

bool writeMrc(const QString& path) {
    QFile in(BenchRecords::Periouni());
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return true;
    const auto records = BenchRecords::ReadRecords(in.readAll());
    for (qint32 c = 0; c < copies; ++c) {
        if (out.write(BenchRecords::CopyOf(records, c)) < 0)
            return true;
    }
    return false;
}

bool writeYaz(const QString& path) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return true;
    QTextStream s(&out);
    for (const Query& q : queries())
        s << "find " << q.Pqf << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("--copies=")) {
            copies = arg.mid(9).toInt();
        } else if (arg.startsWith("--write-mrc=")) {
            return writeMrc(arg.mid(12)) ? 1 : 0;
        } else if (arg.startsWith("--yaz=")) {
            return writeYaz(arg.mid(6)) ? 1 : 0;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    // Every benchmark here runs over catalogues built from the shared records.
    if (!QFile::exists(BenchRecords::Periouni())) {
        std::fprintf(stderr, "query_bench: skipped: %s\n", TestData::SkipText().c_str());
        return 0;
    }
    registerAll();
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    for (Catalogue* c : opened)
        c->context.IndexCache->Clear();
    return 0;
}
