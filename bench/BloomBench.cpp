// Record-number sets: the set operations followed by a count, and a walk over every member, on
// sets of 2,000,000 numbers at 10% and 33% density, beside the same work done by CRoaring and
// by bare loops over a vector of 64-bit words.
//
// Every operation works in place, so each iteration starts from a fresh copy of the first
// operand, made outside the timed part (manual timing): CRoaring would otherwise turn a sparse
// AND result into array containers and time a different job from the second iteration on.
//
// The bare loops are built as the set builds its own (platform/rtx/WordLoopClones.h): AVX2 and
// POPCNT where the processor has them, so that they are a bound for the same instructions.
//
// Walks over every member: NextMember, the visiting call ForEachMember, CRoaring's iterator,
// and the bare loop over the words.

#include <benchmark/benchmark.h>
#include <roaring/roaring.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/rtx/Bloom.h"
#include "platform/rtx/WordLoopClones.h"

namespace {

constexpr qint32 kSize = 2'000'000;

enum class Op { And, Or, Xor, Exclude };

struct Data {
    KxRtxOle::Bloom a;
    KxRtxOle::Bloom b;
    std::vector<std::uint64_t> wa;
    std::vector<std::uint64_t> wb;
    roaring_bitmap_t* ra = nullptr;
    roaring_bitmap_t* rb = nullptr;
};

Data makeData(int densityPercent) {
    Data d;
    d.a = KxRtxOle::Bloom(kSize);
    d.b = KxRtxOle::Bloom(kSize);
    std::mt19937 rng(static_cast<unsigned>(densityPercent));
    std::bernoulli_distribution pick(densityPercent / 100.0);
    std::vector<std::uint32_t> na;
    std::vector<std::uint32_t> nb;
    for (qint32 n = 1; n <= kSize; ++n) {
        if (pick(rng)) {
            (void)d.a.SetMember(n, true);
            na.push_back(static_cast<std::uint32_t>(n));
        }
        if (pick(rng)) {
            (void)d.b.SetMember(n, true);
            nb.push_back(static_cast<std::uint32_t>(n));
        }
    }
    d.wa = d.a.Words();
    d.wb = d.b.Words();
    d.ra = roaring_bitmap_create();
    d.rb = roaring_bitmap_create();
    roaring_bitmap_add_many(d.ra, na.size(), na.data());
    roaring_bitmap_add_many(d.rb, nb.size(), nb.data());
    roaring_bitmap_run_optimize(d.ra);
    roaring_bitmap_run_optimize(d.rb);
    return d;
}

const Data& data(int densityPercent) {
    static const Data d10 = makeData(10);
    static const Data d33 = makeData(33);
    return densityPercent == 10 ? d10 : d33;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

template <Op op>
void BM_Bloom(benchmark::State& state) {
    const Data& d = data(static_cast<int>(state.range(0)));
    KxRtxOle::Bloom work = d.a;
    std::int64_t total = 0;
    for (auto _ : state) {
        work = d.a;
        const auto t0 = Clock::now();
        bool failed = false;
        if constexpr (op == Op::And)
            failed = work.And(d.b);
        else if constexpr (op == Op::Or)
            failed = work.Or(d.b);
        else if constexpr (op == Op::Xor)
            failed = work.Xor(d.b);
        else
            failed = work.Exclude(d.b);
        const qint32 count = work.Count();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(failed);
        total += count;
        state.SetIterationTime(seconds(t0, t1));
    }
    benchmark::DoNotOptimize(total);
}

template <Op op>
void BM_Roaring(benchmark::State& state) {
    const Data& d = data(static_cast<int>(state.range(0)));
    roaring_bitmap_t* work = roaring_bitmap_copy(d.ra);
    std::int64_t total = 0;
    for (auto _ : state) {
        roaring_bitmap_overwrite(work, d.ra);
        const auto t0 = Clock::now();
        if constexpr (op == Op::And)
            roaring_bitmap_and_inplace(work, d.rb);
        else if constexpr (op == Op::Or)
            roaring_bitmap_or_inplace(work, d.rb);
        else if constexpr (op == Op::Xor)
            roaring_bitmap_xor_inplace(work, d.rb);
        else
            roaring_bitmap_andnot_inplace(work, d.rb);
        const std::uint64_t count = roaring_bitmap_get_cardinality(work);
        const auto t1 = Clock::now();
        total += static_cast<std::int64_t>(count);
        state.SetIterationTime(seconds(t0, t1));
    }
    roaring_bitmap_free(work);
    benchmark::DoNotOptimize(total);
}

// One loop a case, each alone and unrolled as the compiler likes; the operands never overlap.
QR_WIDE_CLONES void bareOp(Op op, std::uint64_t* __restrict d, const std::uint64_t* __restrict s,
                           std::size_t n) {
    switch (op) {
        case Op::And:
            for (std::size_t i = 0; i < n; ++i)
                d[i] &= s[i];
            break;
        case Op::Or:
            for (std::size_t i = 0; i < n; ++i)
                d[i] |= s[i];
            break;
        case Op::Xor:
            for (std::size_t i = 0; i < n; ++i)
                d[i] ^= s[i];
            break;
        case Op::Exclude:
            for (std::size_t i = 0; i < n; ++i)
                d[i] &= ~s[i];
            break;
    }
}

QR_POPCNT_CLONES std::uint64_t bareCount(const std::uint64_t* s, std::size_t n) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < n; ++i)
        c += static_cast<std::uint64_t>(std::popcount(s[i]));
    return c;
}

template <Op op>
void BM_Bare(benchmark::State& state) {
    const Data& d = data(static_cast<int>(state.range(0)));
    std::vector<std::uint64_t> work = d.wa;
    std::int64_t total = 0;
    for (auto _ : state) {
        work = d.wa;
        const auto t0 = Clock::now();
        bareOp(op, work.data(), d.wb.data(), work.size());
        const std::uint64_t count = bareCount(work.data(), work.size());
        const auto t1 = Clock::now();
        total += static_cast<std::int64_t>(count);
        state.SetIterationTime(seconds(t0, t1));
    }
    benchmark::DoNotOptimize(total);
}

void BM_BloomIterate(benchmark::State& state) {
    const Data& d = data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (qint32 n = d.a.NextMember(0); n != 0; n = d.a.NextMember(n))
            sum += n;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_BloomVisit(benchmark::State& state) {
    const Data& d = data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::int64_t sum = 0;
        d.a.ForEachMember([&sum](qint32 n) { sum += n; });
        benchmark::DoNotOptimize(sum);
    }
}

void BM_RoaringIterate(benchmark::State& state) {
    const Data& d = data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::int64_t sum = 0;
        roaring_uint32_iterator_t it;
        roaring_init_iterator(d.ra, &it);
        while (it.has_value) {
            sum += it.current_value;
            roaring_advance_uint32_iterator(&it);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_BareIterate(benchmark::State& state) {
    const Data& d = data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::size_t w = 0; w < d.wa.size(); ++w) {
            for (std::uint64_t word = d.wa[w]; word != 0; word &= word - 1)
                sum += static_cast<std::int64_t>(
                    w * 64 + static_cast<std::size_t>(std::countr_zero(word)) + 1);
        }
        benchmark::DoNotOptimize(sum);
    }
}

#define QR_SET_BENCH(fn) \
    BENCHMARK(fn)->Arg(10)->Arg(33)->UseManualTime()->Unit(benchmark::kMicrosecond)

QR_SET_BENCH(BM_Bloom<Op::And>);
QR_SET_BENCH(BM_Roaring<Op::And>);
QR_SET_BENCH(BM_Bare<Op::And>);
QR_SET_BENCH(BM_Bloom<Op::Or>);
QR_SET_BENCH(BM_Roaring<Op::Or>);
QR_SET_BENCH(BM_Bare<Op::Or>);
QR_SET_BENCH(BM_Bloom<Op::Xor>);
QR_SET_BENCH(BM_Roaring<Op::Xor>);
QR_SET_BENCH(BM_Bare<Op::Xor>);
QR_SET_BENCH(BM_Bloom<Op::Exclude>);
QR_SET_BENCH(BM_Roaring<Op::Exclude>);
QR_SET_BENCH(BM_Bare<Op::Exclude>);

BENCHMARK(BM_BloomIterate)->Arg(10)->Arg(33)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BloomVisit)->Arg(10)->Arg(33)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoaringIterate)->Arg(10)->Arg(33)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareIterate)->Arg(10)->Arg(33)->Unit(benchmark::kMicrosecond);

}  // namespace
