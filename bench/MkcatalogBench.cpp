// The catalogue builder over real records: the 3,064 records of periouni.mrc, and catalogues of
// 101,112 and 998,864 records made by repeating that file 33 and 326 times (record table, eight
// indexes), read from a file as the command reads them. Skipped when the test data are not there.
// "peak MB" is the process's peak resident memory so far: the benchmarks run from the smallest,
// so each figure is its own build's peak unless an earlier one was larger (bench/mkcatalog-scale.sh
// measures each size in a process of its own).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>

#include "bench/RepeatedRecords.h"
#include "tests/TestData.h"
#include "tools/mkcatalog/CatalogBuilder.h"

namespace {

const QString kPeriouni = TestData::Path(QStringLiteral("unimarc/periouni.mrc"));

QByteArray periouni() {
    QFile file(kPeriouni);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void build(benchmark::State& state, int repeats) {
    const QByteArray one = periouni();
    if (one.isEmpty()) {
        state.SkipWithError(TestData::SkipText().c_str());
        return;
    }
    QTemporaryDir inputs;
    const QString input = inputs.filePath(QStringLiteral("records.mrc"));
    {
        QFile file(input);
        bool failed = !file.open(QIODevice::WriteOnly);
        for (int i = 0; !failed && i < repeats; ++i)
            failed = file.write(one) != one.size();
        if (failed) {
            state.SkipWithError("the input could not be written");
            return;
        }
    }
    qint64 records = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        MkCatalog::BuildOptions options;
        options.OutputFolder = dir.path();
        MkCatalog::CatalogBuilder builder(options);
        if (builder.Begin() || builder.AddFile(input) || builder.Finish()) {
            state.SkipWithError("the build failed");
            return;
        }
        records = builder.Summary().Written;
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records),
                                                     benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak MB"] = peakMegabytes();
    state.SetBytesProcessed(state.iterations() * one.size() * repeats);
}

void BM_BuildPeriouni(benchmark::State& state) {
    build(state, 1);
}
BENCHMARK(BM_BuildPeriouni)->Unit(benchmark::kMillisecond);

// The 3,064 records, each title proper followed by a word of 1,000 letters of another script,
// whose stored form the builder romanises.
void buildWithRun(benchmark::State& state, const char16_t* letters) {
    const QByteArray one = periouni();
    if (one.isEmpty()) {
        state.SkipWithError(TestData::SkipText().c_str());
        return;
    }
    const QString run = QString::fromUtf16(letters);
    QString word;
    while (word.size() < 1000)
        word += run.at(word.size() % run.size());
    const QByteArray records =
        BenchRecords::WithTitleRun(BenchRecords::ReadRecords(one), word.toUtf8());
    for (auto _ : state) {
        QTemporaryDir dir;
        MkCatalog::BuildOptions options;
        options.OutputFolder = dir.path();
        MkCatalog::CatalogBuilder builder(options);
        if (builder.Begin() || builder.AddData(records, QStringLiteral("runs")) ||
            builder.Finish()) {
            state.SkipWithError("the build failed");
            return;
        }
    }
}

void BM_BuildPeriouniGreekRun(benchmark::State& state) {
    buildWithRun(state, u"\u03BB\u03CC\u03B3\u03BF\u03C2\u1F01\u03B3\u03B9\u03BF\u03C3");
}
BENCHMARK(BM_BuildPeriouniGreekRun)->Unit(benchmark::kMillisecond);

void BM_BuildPeriouniCyrillicRun(benchmark::State& state) {
    buildWithRun(state, u"\u0444\u0438\u043B\u043E\u0441\u043E\u0444\u0456\u044F");
}
BENCHMARK(BM_BuildPeriouniCyrillicRun)->Unit(benchmark::kMillisecond);

void BM_Build100k(benchmark::State& state) {
    build(state, 33);
}
BENCHMARK(BM_Build100k)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Build1M(benchmark::State& state) {
    build(state, 326);
}
BENCHMARK(BM_Build1M)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
