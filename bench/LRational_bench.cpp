// Rescaling timestamps: ours against libavutil's av_rescale_rnd, on the
// common 31-bit time bases and on factors that need the 128-bit path.
#include "BenchPairs.h"
#include "LRational.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {

constexpr int kInputCount = 4096;

struct Input {
    long long a, b, c;
};

std::vector<Input> MakeInputs(bool wide)
{
    std::mt19937_64 random(42);
    std::vector<Input> inputs(kInputCount);
    for (Input& in : inputs) {
        // Shifting by 20 leaves 44 bits. With b at most 192000 the product stays below 2^62 and
        // fits 64 bits; the wide b has up to 62 bits, which makes products of up to 106 bits.
        in.a = static_cast<long long>(random() >> 20);
        in.b = wide ? static_cast<long long>(random() >> 2) : static_cast<long long>(random() % 192000 + 1);
        // Both forms keep the divisor from being zero: the wide one sets the lowest bit, the
        // narrow one adds 1.
        in.c = wide ? static_cast<long long>(random() >> 2) | 1 : static_cast<long long>(random() % 90000 + 1);
    }
    return inputs;
}

// Taking the callable as a type of its own lets the compiler inline it, so both sides pay the same
// loop. The sum keeps every result in use.
template <class Rescale>
void Run(benchmark::State& state, Rescale rescale)
{
    const std::vector<Input> inputs = MakeInputs(state.range(0) != 0);
    for (auto _ : state) {
        long long sum = 0;
        for (const Input& in : inputs)
            sum += rescale(in.a, in.b, in.c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kInputCount);
}

void BM_LRescaleWithRounding(benchmark::State& state)
{
    Run(state, [](long long a, long long b, long long c) { return LRescaleWithRounding(a, b, c, kRoundNearest); });
}

void BM_av_rescale_rnd(benchmark::State& state)
{
    Run(state, [](long long a, long long b, long long c) { return av_rescale_rnd(a, b, c, AV_ROUND_NEAR_INF); });
}

} // namespace

// Argument 0: 31-bit factors; 1: factors that need 128 bits.
BENCHMARK(BM_LRescaleWithRounding)->Name("Rescale/Ours")->Arg(0)->Arg(1);
BENCHMARK(BM_av_rescale_rnd)->Name("Rescale/avutil")->Arg(0)->Arg(1);

BENCH_PAIRS_MAIN()
