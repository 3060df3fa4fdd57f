// An exported page's rewriting for a file over pages of nested and of unclosed program links, of
// record rows of every kind of markup, of rows that each hold an svg or a math, and of pages
// whose link ends close the svg they hold or that keep many elements open inside svg, and of text
// that keeps the breaking of the program's scheme busiest (a reference's start at every few bytes,
// a run to break at every fourth): the time grows with the page's length alone.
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

// `count` rows of a record page each with a math: text elements, one holding a program link.
QByteArray MathRows(qint64 count) {
    QByteArray page = "<html><body>";
    for (qint64 k = 0; k < count; ++k)
        page +=
            "<div><math><mi>x</mi><mo>=</mo><mtext><a href=\"dvq:1\">Sala</a></mtext></math>"
            "<a href=\"DVQ:LINK=3\">Manzoni</a></div>\n";
    return page + "</body></html>";
}

// `count` program links each holding an svg its end closes, then a title: with the link's end
// taken out the svg stays open, and the next link stands in svg's title instead of a title's
// text.
QByteArray LinkEndsClosingSvg(qint64 count) {
    QByteArray page;
    for (qint64 k = 0; k < count; ++k)
        page += "<a href=\"dvq:x\"><svg></a><title>";
    return page;
}

// An svg holding `count` elements inside each other, then as many end tags of names none of them
// has and their own end tags: every end tag looks for its element among all those open.
QByteArray DeepSvg(qint64 count) {
    QByteArray page = "<div><svg>";
    for (qint64 k = 0; k < count; ++k)
        page += "<g>";
    for (qint64 k = 0; k < count; ++k)
        page += "</x></div2><a href=\"dvq:1\">t</a>";
    for (qint64 k = 0; k < count; ++k)
        page += "</g>";
    return page + "</svg></div>";
}

// `count` starts of a hexadecimal reference with no digit.
QByteArray HexReferenceStarts(qint64 count) {
    return QByteArray("&#x").repeated(count);
}

// `count` times a "d", then a reference of zeros that makes no character of the scheme: every
// byte is read, and each reference to its end.
QByteArray ZeroReferencesAfterD(qint64 count) {
    return QByteArray("d&#0000").repeated(count);
}

// `count` addresses of the program in text, each to be broken.
QByteArray AddressesInText(qint64 count) {
    return "<p>" + QByteArray("dvq:").repeated(count);
}

// `count` addresses of the program written as references, tabs inside, each to be broken.
QByteArray AddressesAsReferences(qint64 count) {
    return "<p title=\"" + QByteArray("&#100;&Tab;&#x76;Q&colon;").repeated(count) + "\">";
}

// The page `make` writes at the benchmark's length, rewritten for a file.
void Export(benchmark::State& state, QByteArray (*make)(qint64)) {
    const QByteArray page = make(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportPage::ForFile(page));
    state.SetComplexityN(state.range(0));
}

// Every page from 256 items to 16 000, before the longer lengths of each.
void ShortLengths(benchmark::internal::Benchmark* bench) {
    for (const int64_t length : {256, 1024, 4096, 16000})
        bench->Arg(length);
    bench->Unit(benchmark::kMillisecond)->Complexity();
}

void BM_ExportRecordRows(benchmark::State& state) {
    Export(state, RecordRows);
}
BENCHMARK(BM_ExportRecordRows)->Apply(ShortLengths)->Arg(1000)->Arg(3000)->Arg(10000);

void BM_ExportNestedLinks(benchmark::State& state) {
    Export(state, NestedLinks);
}
BENCHMARK(BM_ExportNestedLinks)->Apply(ShortLengths)->Arg(10000)->Arg(30000)->Arg(100000);

void BM_ExportUnclosedLinks(benchmark::State& state) {
    Export(state, UnclosedLinks);
}
BENCHMARK(BM_ExportUnclosedLinks)->Apply(ShortLengths)->Arg(10000)->Arg(30000)->Arg(100000);

void BM_ExportSvgRows(benchmark::State& state) {
    Export(state, SvgRows);
}
BENCHMARK(BM_ExportSvgRows)->Apply(ShortLengths);

void BM_ExportMathRows(benchmark::State& state) {
    Export(state, MathRows);
}
BENCHMARK(BM_ExportMathRows)->Apply(ShortLengths);

void BM_ExportLinkEndsClosingSvg(benchmark::State& state) {
    Export(state, LinkEndsClosingSvg);
}
BENCHMARK(BM_ExportLinkEndsClosingSvg)->Apply(ShortLengths);

void BM_ExportDeepSvg(benchmark::State& state) {
    Export(state, DeepSvg);
}
BENCHMARK(BM_ExportDeepSvg)->Apply(ShortLengths);

void BM_ExportHexReferenceStarts(benchmark::State& state) {
    Export(state, HexReferenceStarts);
}
BENCHMARK(BM_ExportHexReferenceStarts)->Apply(ShortLengths)->Arg(22000)->Arg(66000);

void BM_ExportZeroReferencesAfterD(benchmark::State& state) {
    Export(state, ZeroReferencesAfterD);
}
BENCHMARK(BM_ExportZeroReferencesAfterD)->Apply(ShortLengths)->Arg(9400)->Arg(28000);

void BM_ExportAddressesInText(benchmark::State& state) {
    Export(state, AddressesInText);
}
BENCHMARK(BM_ExportAddressesInText)->Apply(ShortLengths)->Arg(48000);

void BM_ExportAddressesAsReferences(benchmark::State& state) {
    Export(state, AddressesAsReferences);
}
BENCHMARK(BM_ExportAddressesAsReferences)->Apply(ShortLengths)->Arg(2600)->Arg(7800);

}  // namespace
