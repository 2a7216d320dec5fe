#pragma once

// Runs the registered benchmarks and then prints, for every "<task>/<impl>/<size>",
// our time beside each peer's and the ratio ours / peer (below 1 means we are faster).
// Our implementation is named "Ours". Run with --benchmark_repetitions=5 on a noisy
// machine: the table then uses the medians. The table compares wall time unless the
// program asks for CPU time (BENCH_PAIRS_MAIN_CPU), which a loaded machine skews far
// less; such benchmarks should measure the process's CPU time (MeasureProcessCPUTime)
// so that any helper threads a peer starts are counted too.
// --vector-path=baseline|avx2|avx512 (or VORN_VECTOR_PATH) caps the vector
// instructions our kernels take, to measure a narrower processor's path on a wider
// one; the path that ran is printed first.

#include "LVectorPath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench_pairs {

struct Entry {
    double time;
    std::string unit;
};

enum class Clock { Wall, Cpu };

class PairReporter : public benchmark::ConsoleReporter {
public:
    explicit PairReporter(Clock clock = Clock::Wall) : clock(clock) {}

    // With --benchmark_repetitions the median is kept, otherwise the single run.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string key =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (median || !medians.count(key))
                times[key] = {clock == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime(),
                              benchmark::GetTimeUnitString(run.time_unit)};
            if (median)
                medians.insert(key);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        std::printf("\n%s time\n%-28s %14s %-10s %14s %8s\n", clock == Clock::Cpu ? "CPU" : "Wall", "task/size",
                    "ours", "peer", "peer time", "ratio");
        for (const auto& [name, ours] : times) {
            const size_t first = name.find('/');
            const size_t second = name.find('/', first + 1);
            if (first == std::string::npos || name.compare(first + 1, second - first - 1, "Ours") != 0)
                continue;
            const std::string task = name.substr(0, first);
            const std::string size = second == std::string::npos ? "" : name.substr(second);
            for (const auto& [peerName, peer] : times) {
                if (peerName.rfind(task + "/", 0) != 0 || peerName == name)
                    continue;
                const size_t peerSecond = peerName.find('/', first + 1);
                const std::string peerSize = peerSecond == std::string::npos ? "" : peerName.substr(peerSecond);
                if (peerSize != size)
                    continue;
                const std::string impl = peerName.substr(first + 1, peerSecond - first - 1);
                std::printf("%-28s %11.3f %-2s %-10s %11.3f %-2s %8.2f\n", (task + size).c_str(), ours.time,
                            ours.unit.c_str(), impl.c_str(), peer.time, peer.unit.c_str(), ours.time / peer.time);
            }
        }
    }

private:
    Clock clock;
    std::map<std::string, Entry> times;
    std::set<std::string> medians;
};

// Takes --vector-path=NAME out of the arguments (VORN_VECTOR_PATH when absent), caps the
// kernels' path and prints the one taken. False on a name it does not know.
inline bool ChooseVectorPath(int& argc, char** argv)
{
    const char* name = std::getenv("VORN_VECTOR_PATH");
    constexpr const char* kFlag = "--vector-path=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0)
            name = argv[i] + std::strlen(kFlag);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (name && *name) {
        LVectorPath path;
        if (!ParseVectorPath(name, path)) {
            std::fprintf(stderr, "unknown vector path \"%s\" (baseline, avx2 or avx512)\n", name);
            return false;
        }
        CapVectorPath(path);
    }
    std::printf("vector path: %s (processor: %s)\n", VectorPathName(VectorPathInUse()),
                VectorPathName(ProcessorVectorPath()));
    return true;
}

inline int Main(int argc, char** argv, Clock clock = Clock::Wall)
{
    if (!ChooseVectorPath(argc, argv))
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PairReporter reporter(clock);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_pairs

#define BENCH_PAIRS_MAIN()                                                                                             \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        return bench_pairs::Main(argc, argv);                                                                          \
    }

#define BENCH_PAIRS_MAIN_CPU()                                                                                         \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        return bench_pairs::Main(argc, argv, bench_pairs::Clock::Cpu);                                                 \
    }
