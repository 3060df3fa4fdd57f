// One long word of another script (tests/rtx/ScriptRuns.h): its stored form, and its index
// words with the words as written (what the query runner asks for each row), from 256 letters
// to 16,000: a row holds at most 4,000, a field's value more. The stored form of each length costs
// the same for each letter. A few letters of each script are cut into words before any row, so
// that the first row a process runs does not pay for setting up ICU's romanisation.

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityText.h"
#include "tests/rtx/ScriptRuns.h"

namespace {

using ScriptRuns::Script;

// Sets up ICU's romanisation of the script's letters and the words' splitter, once for the process
// before any row.
void warm(const Script& script) {
    QStringList written;
    benchmark::DoNotOptimize(
        KxRtxOle::Utility::IndexWords(ScriptRuns::LongWord(script, 64), &written));
}

void BM_StoredForm(benchmark::State& state, const Script& script) {
    const QString text = ScriptRuns::LongWord(script, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(KxRtxOle::Utility::StoredForm(text));
}

void BM_IndexWordsAsWritten(benchmark::State& state, const Script& script) {
    const QString text = ScriptRuns::LongWord(script, state.range(0));
    for (auto _ : state) {
        QStringList written;
        benchmark::DoNotOptimize(KxRtxOle::Utility::IndexWords(text, &written));
        benchmark::DoNotOptimize(written);
    }
}

int registerAll() {
    for (const Script& script : ScriptRuns::kScripts) {
        warm(script);
        for (const auto& [kind, function] :
             {std::pair{"StoredForm", &BM_StoredForm},
              std::pair{"IndexWordsAsWritten", &BM_IndexWordsAsWritten}}) {
            benchmark::RegisterBenchmark(
                (std::string(kind) + "/" + script.name).c_str(),
                [function, &script](benchmark::State& state) { function(state, script); })
                ->Arg(256)
                ->Arg(1000)
                ->Arg(2048)
                ->Arg(4000)
                ->Arg(16000)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}

const int kRegistered = registerAll();

}  // namespace
