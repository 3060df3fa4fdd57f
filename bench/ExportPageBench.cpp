// An exported page's rewriting for a file over pages of nested and of unclosed program links, and
// of record rows of every kind of markup: the time grows with the page's length alone.
#include <benchmark/benchmark.h>

#include <QByteArray>

#include "client/output/ExportPage.h"

namespace {

// `count` program links inside each other around one word.
QByteArray NestedLinks(qint64 count) {
    QByteArray page;
    for (qint64 k = 0; k < count; ++k)
        page += "<a href=\"dvq:x\">";
    page += "t";
    for (qint64 k = 0; k < count; ++k)
        page += "</a>";
    return page;
}

// `count` program links none of which is closed but the last.
QByteArray UnclosedLinks(qint64 count) {
    QByteArray page;
    for (qint64 k = 0; k < count; ++k)
        page += "<a href=\"dvq:x\">t";
    return page + "</a>";
}

// `count` rows of a record page: tags with quoted values, a comment, a script, the program's
// links and others.
QByteArray RecordRows(qint64 count) {
    QByteArray page =
        "<html><head><meta charset=\"windows-1252\"><title>Notizie</title></head><body>";
    for (qint64 k = 0; k < count; ++k)
        page +=
            "<tr><td class=\"c\" title=\"a > b\"><!-- campo --><b>Autore</b></td><td>"
            "<a href=\"DVQ:LINK=3\">Manzoni, Alessandro</a> <a href='http://x/?a=1&b=2'>"
            "sito</a><script>var s = '<a href=\"dvq:1\">';</script></td></tr>\n";
    return page + "</body></html>";
}

// `count` rows of a record page each with an svg: its title and a group holding a program link.
QByteArray SvgRows(qint64 count) {
    QByteArray page = "<html><body>";
    for (qint64 k = 0; k < count; ++k)
        page +=
            "<div><svg><title>Mappa</title><g><a href=\"dvq:1\"><text>Sala</text></a></g>"
            "</svg><a href=\"DVQ:LINK=3\">Manzoni</a></div>\n";
    return page + "</body></html>";
}

void BM_ExportRecordRows(benchmark::State& state) {
    const QByteArray page = RecordRows(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportPage::ForFile(page));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExportRecordRows)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16000)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ExportNestedLinks(benchmark::State& state) {
    const QByteArray page = NestedLinks(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportPage::ForFile(page));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExportNestedLinks)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ExportUnclosedLinks(benchmark::State& state) {
    const QByteArray page = UnclosedLinks(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportPage::ForFile(page));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExportUnclosedLinks)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_ExportSvgRows(benchmark::State& state) {
    const QByteArray page = SvgRows(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportPage::ForFile(page));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExportSvgRows)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
