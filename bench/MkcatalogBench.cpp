// The catalogue builder over real records: the 3,064 records of periouni.mrc, and a catalogue of
// 101,112 records made by repeating that file 33 times (record table, eight indexes). Both are
// skipped when the test data are not there.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/TestData.h"
#include "tools/mkcatalog/CatalogBuilder.h"

namespace {

const QString kPeriouni = TestData::Path(QStringLiteral("unimarc/periouni.mrc"));

QByteArray periouni() {
    QFile file(kPeriouni);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void build(benchmark::State& state, int repeats) {
    const QByteArray one = periouni();
    if (one.isEmpty()) {
        state.SkipWithError(TestData::SkipText().c_str());
        return;
    }
    const QByteArray data = one.repeated(repeats);
    qint64 records = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        MkCatalog::BuildOptions options;
        options.OutputFolder = dir.path();
        MkCatalog::CatalogBuilder builder(options);
        if (builder.Begin() || builder.AddData(data, QStringLiteral("periouni")) ||
            builder.Finish()) {
            state.SkipWithError("the build failed");
            return;
        }
        records = builder.Summary().Written;
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records),
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_BuildPeriouni(benchmark::State& state) {
    build(state, 1);
}
BENCHMARK(BM_BuildPeriouni)->Unit(benchmark::kMillisecond);

void BM_Build100k(benchmark::State& state) {
    build(state, 33);
}
BENCHMARK(BM_Build100k)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
