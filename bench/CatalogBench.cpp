// The catalogue readers beside their bounds:
// - key seek: a halving search over an index of 1,000,000 keys, each probe read through the key
//   reader as a search reads it (ProbeKey: the key's address alone) and as a list pages (LoadKey,
//   through the address window), beside std::lower_bound over the same keys held in memory;
// - record read: 100,000 records read from the record table and unpacked into a field array,
//   beside a plain copy of the same stored bytes.
// The files are written once into a temporary folder by the catalogue writer.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "client/database/CatalogWriter.h"
#include "client/database/LocalIndexReader.h"
#include "client/database/RecordTable.h"

namespace {

constexpr qint32 kKeys = 1'000'000;
constexpr qint32 kRecords = 100'000;
constexpr qint32 kProbes = 4096;

QByteArray keyText(qint32 n) {
    return QByteArray("KEY") + QByteArray::number(n * 7).rightJustified(9, '0');
}

struct KeyData {
    QTemporaryDir dir;
    QString index;
    std::vector<QByteArray> keys;    // the same keys in memory, in order
    std::vector<QByteArray> sought;  // present and absent texts, in random order
};

const KeyData& keyData() {
    static const std::unique_ptr<KeyData> data = [] {
        auto d = std::make_unique<KeyData>();
        d->index = d->dir.filePath("BENCH_I.KEY");
        std::vector<CatalogWriter::IndexKey> keys;
        keys.reserve(kKeys);
        d->keys.reserve(kKeys);
        for (qint32 n = 1; n <= kKeys; ++n) {
            d->keys.push_back(keyText(n));
            keys.push_back(CatalogWriter::IndexKey::WithRecords(d->keys.back(), {n, n + kKeys}));
        }
        if (CatalogWriter::WriteIndex(d->index, keys, 800, 0x200))
            std::abort();
        std::mt19937 random(42);
        std::uniform_int_distribution<qint32> pick(0, kKeys * 7 + 7);
        for (qint32 i = 0; i < kProbes; ++i)
            d->sought.push_back(QByteArray("KEY") +
                                QByteArray::number(pick(random)).rightJustified(9, '0'));
        return d;
    }();
    return *data;
}

// The first key that is not below `text` (0 when none), by halving over the key numbers.
template <bool windowed>
qint32 seek(LocalIndexReader& reader, const QByteArray& text) {
    qint32 lo = 1;
    qint32 hi = reader.Keys();
    qint32 found = 0;
    QByteArray key;
    qint32 occs = 0;
    while (lo <= hi) {
        qint32 mid = lo + (hi - lo) / 2;
        qint32 keyNo = mid;
        const bool failed = windowed ? reader.LoadKey(keyNo, key, occs, nullptr)
                                     : reader.ProbeKey(keyNo, key, occs);
        if (failed)
            std::abort();
        if (key < text) {
            lo = mid + 1;
        } else {
            found = mid;
            hi = mid - 1;
        }
    }
    return found;
}

template <bool windowed>
void BM_KeySeek(benchmark::State& state) {
    const KeyData& data = keyData();
    LocalIndexReader reader;
    if (reader.Open(data.index, 800))
        std::abort();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(seek<windowed>(reader, data.sought[i]));
        i = (i + 1) % data.sought.size();
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_KeySeekReader(benchmark::State& state) {
    BM_KeySeek<false>(state);
}
BENCHMARK(BM_KeySeekReader);
void BM_KeySeekReaderWindowed(benchmark::State& state) {
    BM_KeySeek<true>(state);
}
BENCHMARK(BM_KeySeekReaderWindowed);

void BM_KeySeekBoundLowerBound(benchmark::State& state) {
    const KeyData& data = keyData();
    size_t i = 0;
    for (auto _ : state) {
        const auto it = std::lower_bound(data.keys.begin(), data.keys.end(), data.sought[i]);
        benchmark::DoNotOptimize(it);
        i = (i + 1) % data.sought.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeySeekBoundLowerBound);

struct RecordData {
    QTemporaryDir dir;
    QString table;
    RecordLayout layout;
    QByteArray dbr;                                      // the record file's bytes
    std::vector<std::pair<qsizetype, qsizetype>> spans;  // each stored record in dbr
};

// A record like a short UNIMARC description: a dozen fields of 5 to 120 bytes.
FieldArray sampleRecord(qint32 n) {
    FieldArray fields(1);
    const qint32 codes[] = {1, 10, 100, 101, 200, 205, 210, 215, 300, 676, 700, 801};
    for (const qint32 code : codes) {
        const qint32 length = 5 + (n * 31 + code * 17) % 116;
        QByteArray value =
            "Field " + QByteArray::number(code) + " of record " + QByteArray::number(n);
        value = value.leftJustified(length, '.', true);
        fields.push_back(FieldEntry{code, value, 0, 0, 0, 0});
    }
    return fields;
}

// Layouts: 0 new, 1 new compressed, 2 new transformed, 3 old.
const RecordData& recordData(qint32 kind) {
    static std::unique_ptr<RecordData> cache[4];
    std::unique_ptr<RecordData>& data = cache[kind];
    if (data)
        return *data;
    data = std::make_unique<RecordData>();
    data->table = data->dir.filePath("BENCHREC");
    const RecordLayout layouts[] = {{800, false, false, 0},
                                    {800, true, false, 0},
                                    {800, false, true, 0},
                                    {798, false, false, 0}};
    data->layout = layouts[kind];
    std::vector<FieldArray> records;
    records.reserve(kRecords);
    for (qint32 n = 1; n <= kRecords; ++n)
        records.push_back(sampleRecord(n));
    if (CatalogWriter::WriteRecords(data->table, records, data->layout))
        std::abort();
    RecordTable reader;
    if (reader.Open(data->table))
        std::abort();
    for (qint32 n = 1; n <= kRecords; ++n) {
        QByteArray stored;
        if (reader.ReadStored(n, data->layout, stored))
            std::abort();
        data->spans.emplace_back(data->dbr.size(), stored.size());
        data->dbr.append(stored);
    }
    return *data;
}

void BM_RecordReadUnpack(benchmark::State& state) {
    const RecordData& data = recordData(static_cast<qint32>(state.range(0)));
    RecordTable reader;
    if (reader.Open(data.table))
        std::abort();
    RecordImage record;
    for (auto _ : state) {
        for (qint32 n = 1; n <= kRecords; ++n) {
            if (reader.Read(n, data.layout, 0, 200, record))
                std::abort();
        }
        benchmark::DoNotOptimize(record.FieldsCount);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * data.dbr.size());
}
BENCHMARK(BM_RecordReadUnpack)->DenseRange(0, 3)->ArgName("layout")->Unit(benchmark::kMillisecond);

void BM_RecordBoundPlainCopy(benchmark::State& state) {
    const RecordData& data = recordData(static_cast<qint32>(state.range(0)));
    QByteArray copy;
    for (auto _ : state) {
        for (const auto& [offset, length] : data.spans) {
            copy = QByteArray(data.dbr.constData() + offset, length);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * data.dbr.size());
}
BENCHMARK(BM_RecordBoundPlainCopy)
    ->DenseRange(0, 3)
    ->ArgName("layout")
    ->Unit(benchmark::kMillisecond);

}  // namespace
