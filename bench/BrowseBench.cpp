// The browse procedures beside their bounds:
// - key search: BrowseSeek, exact (mode 2) and truncated (mode 3 with a prefix), over an index of
//   1,000,000 keys, beside std::lower_bound over the same keys held in memory;
// - record-number sets: BrowseTidsLoad of one key with 10 to 100,000 occurrences into a set of
//   2,000,000 numbers, beside a plain copy of the same occurrence bytes.
// The catalogue is written once into a temporary folder by the catalogue writer.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "client/database/CatalogWriter.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "platform/rtx/Bloom.h"
#include "platform/session/Registry.h"

namespace {

constexpr qint32 kKeys = 1'000'000;
constexpr qint32 kTargetKeys = 2'000'000;
constexpr qint32 kProbes = 4096;
// Each count divides kTargetKeys evenly. The position in this array plus one is the key number in
// "OCCS", and the DenseRange(1, 5) of the occurrence benchmarks must match its length.
constexpr qint32 kOccurrences[] = {10, 100, 1000, 10'000, 100'000};

// Number 1 gives "KEY000000007" and number 1,000,000 gives "KEY007000000". The fixed width makes
// byte order equal to number order, and the step of 7 leaves gaps from which absent texts can be
// drawn.
QByteArray keyText(qint32 n) {
    return QByteArray("KEY") + QByteArray::number(n * 7).rightJustified(9, '0');
}

// Lives on the heap and is not moved after it is filled, because the context keeps a pointer to
// the registry beside it. The temporary folder is declared first and so is removed last.
struct Catalogue {
    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcContext context;
    std::vector<QByteArray> keys;    // the keys in memory, in order
    std::vector<QString> sought;     // present and absent texts, in random order
    std::vector<QString> prefixes;   // the first 8 characters of each sought text
    std::vector<QByteArray> blocks;  // the occurrence bytes of each key of "OCCS"
};

// Add returns true on failure. A catalogue that is only partly set up would give meaningless
// timings, so the set-up helpers abort.
void addIndex(KxRegSvr::Database& database, const QString& name) {
    auto index = std::make_shared<KxRegSvr::IndexDef>();
    index->Name = name;
    index->Code = name;
    if (database.Indexes.Add(index, name))
        std::abort();
}

// The browse has the same name as its index. The action argument names a further browse: "KEYS"
// and "OCCS" both point to "IDS", whose header supplies the set extent.
void addBrowse(KxRegSvr::Database& database, const QString& name, const QString& actionArg) {
    auto browse = std::make_shared<KxRegSvr::BrowseDef>();
    browse->Name = name;
    browse->IndexName = name;
    browse->ActionArg = actionArg;
    if (database.Browses.Add(browse, name))
        std::abort();
}

// An index whose header says `keys` keys: the set extent of BrowseTidsLoad comes from there,
// and no key of it is ever read.
void writeHeaderOnly(const QString& indexPath, qint32 keys) {
    QFile index(indexPath);
    if (!index.open(QIODevice::WriteOnly))
        std::abort();
    // For 2,000,000 keys this makes 8,000,006 bytes, all zero but for the key count that is copied
    // into the first four in the machine's byte order.
    QByteArray header(6 + qint64{keys} * 4, '\0');
    std::memcpy(header.data(), &keys, 4);
    index.write(header);
    // Opening for writing is enough to create the companion file, "B_L.IDS" beside "B_I.IDS"; it
    // stays empty.
    QFile list(QString(indexPath).replace("_I.", "_L."));
    if (!list.open(QIODevice::WriteOnly))
        std::abort();
}

// Builds everything on the first call and returns the same object afterwards. The benchmarks call
// it ahead of their timed loops, so the cost of writing the files stays out of the results.
Catalogue& catalogue() {
    static const std::unique_ptr<Catalogue> data = [] {
        auto c = std::make_unique<Catalogue>();
        const QString folder = c->dir.path() + "/";
        auto database = std::make_shared<KxRegSvr::Database>();
        database->Name = "BENCH";
        database->Folder = folder;
        database->FilePrefix = "B";

        std::vector<CatalogWriter::IndexKey> keys;
        keys.reserve(kKeys);
        c->keys.reserve(kKeys);
        for (qint32 n = 1; n <= kKeys; ++n) {
            c->keys.push_back(keyText(n));
            // Each key holds one record, its own number. The texts are produced in ascending
            // order, which std::lower_bound relies on later.
            keys.push_back(CatalogWriter::IndexKey::WithRecords(c->keys.back(), {n}));
        }
        if (CatalogWriter::WriteIndex(folder + "B_I.KEYS", keys, 800, 0))
            std::abort();
        addIndex(*database, "KEYS");
        addBrowse(*database, "KEYS", "IDS");

        std::vector<CatalogWriter::IndexKey> occs;
        for (const qint32 count : kOccurrences) {
            std::vector<qint32> records;
            // Spreads the records evenly over the whole extent: 10 occurrences have a stride of
            // 200,000 and run from 1 to 1,800,001, while 100,000 have a stride of 20 and end at
            // 1,999,981. None exceeds kTargetKeys.
            const qint32 stride = kTargetKeys / count;
            for (qint32 i = 0; i < count; ++i)
                records.push_back(1 + i * stride);
            // Padding to seven digits keeps the keys in the order of their counts, "OCC0000010" to
            // "OCC0100000", so that key numbers and array positions agree.
            occs.push_back(CatalogWriter::IndexKey::WithRecords(
                "OCC" + QByteArray::number(count).rightJustified(7, '0'), records));
            c->blocks.push_back(occs.back().Block);
        }
        if (CatalogWriter::WriteIndex(folder + "B_I.OCCS", occs, 800, 0))
            std::abort();
        addIndex(*database, "OCCS");
        addBrowse(*database, "OCCS", "IDS");

        writeHeaderOnly(folder + "B_I.IDS", kTargetKeys);
        addIndex(*database, "IDS");
        addBrowse(*database, "IDS", {});

        // The order matters: the database must be in the registry before it can be selected by
        // name.
        if (c->registry.Databases().Add(database, "BENCH") || c->registry.SelectDatabase("BENCH"))
            std::abort();
        c->context.Registry = &c->registry;
        c->context.TempDir = c->dir.path();

        // The fixed seed repeats the same probes in every run. Numbers from 0 to 7,000,007 are
        // drawn, so about one in seven is a multiple of 7 and thus a present key; a few may fall
        // before the first key or after the last.
        std::mt19937 random(42);
        std::uniform_int_distribution<qint32> pick(0, kKeys * 7 + 7);
        for (qint32 i = 0; i < kProbes; ++i) {
            const QByteArray text =
                QByteArray("KEY") + QByteArray::number(pick(random)).rightJustified(9, '0');
            c->sought.push_back(QString::fromLatin1(text));
            // Eight characters keep "KEY" and five digits. "KEY00123" therefore covers the numbers
            // 1,230,000 to 1,239,999, some 1,430 keys.
            c->prefixes.push_back(QString::fromLatin1(text.left(8)));
        }
        return c;
    }();
    return *data;
}

void open(qlcBrowse& browse, const QString& name) {
    Catalogue& c = catalogue();
    if (qlcModule::BrowseOpen(c.context, name, 0, browse) != 0)
        std::abort();
}

void BM_BrowseSeekExact(benchmark::State& state) {
    Catalogue& c = catalogue();
    qlcBrowse browse;
    open(browse, "KEYS");
    size_t i = 0;
    for (auto _ : state) {
        // The seek gets its own QString each time, leaving the shared table of probes unchanged.
        // The copy only shares the data, so it adds little to the timing.
        QString text = c.sought[i];
        benchmark::DoNotOptimize(qlcModule::BrowseSeek(c.context, browse, text, 0, {}, 2));
        // Wraps round after kProbes texts, so any number of iterations can run.
        i = (i + 1) % c.sought.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowseSeekExact);

void BM_BrowseSeekTruncated(benchmark::State& state) {
    Catalogue& c = catalogue();
    qlcBrowse browse;
    open(browse, "KEYS");
    size_t i = 0;
    for (auto _ : state) {
        QString text = c.prefixes[i];
        benchmark::DoNotOptimize(
            qlcModule::BrowseSeek(c.context, browse, text, qlcModule::SeekPrefix, {}, 3));
        i = (i + 1) % c.prefixes.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowseSeekTruncated);

// The bound searches the same texts in memory without any file access. They are converted to
// Latin-1 beforehand, so that the loop times the binary search alone.
void BM_BrowseSeekBoundLowerBound(benchmark::State& state) {
    Catalogue& c = catalogue();
    std::vector<QByteArray> sought;
    for (const QString& text : c.sought)
        sought.push_back(text.toLatin1());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::lower_bound(c.keys.begin(), c.keys.end(), sought[i]));
        i = (i + 1) % sought.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowseSeekBoundLowerBound);

// The argument is a key number counted from 1, not a number of occurrences: key 4 loads 10,000 of
// them. The set is declared outside the loop and is reused by each load.
void BM_BrowseTidsLoad(benchmark::State& state) {
    Catalogue& c = catalogue();
    const auto key = static_cast<qint32>(state.range(0));
    qlcBrowse browse;
    open(browse, "OCCS");
    KxRtxOle::Bloom set;
    QString file;
    for (auto _ : state) {
        if (qlcModule::BrowseTidsLoad(c.context, browse, key, key, 0, file, {}, &set) != 0)
            std::abort();
        benchmark::DoNotOptimize(set.Words().data());
    }
    const qint64 count = kOccurrences[key - 1];
    state.counters["occurrences"] = static_cast<double>(count);
    // Items are occurrences and bytes are four for each one, so the rates compare directly with
    // those of the plain copy.
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(BM_BrowseTidsLoad)->DenseRange(1, 5)->ArgName("key");

void BM_BrowseTidsBoundPlainCopy(benchmark::State& state) {
    Catalogue& c = catalogue();
    const auto key = static_cast<qint32>(state.range(0));
    const QByteArray& block = c.blocks[static_cast<size_t>(key - 1)];
    QByteArray copy;
    for (auto _ : state) {
        // The constructor taking a pointer and a size copies the bytes. Assigning the block itself
        // would only share its data and time nothing but a reference count.
        copy = QByteArray(block.constData(), block.size());
        benchmark::DoNotOptimize(copy.data());
    }
    const qint64 count = kOccurrences[key - 1];
    state.counters["occurrences"] = static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * count * 4);
}
BENCHMARK(BM_BrowseTidsBoundPlainCopy)->DenseRange(1, 5)->ArgName("key");

}  // namespace
