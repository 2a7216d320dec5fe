#pragma once

// A busy loop on every core at ordinary priority, for benchmarks that measure the audio
// and MIDI threads on a machine other programs keep busy. Started by VORN_CPU_HOG=1;
// stopped and joined when the object goes.

#include "LThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace benchhog {

class CpuHog {
public:
    CpuHog()
    {
        const char* wanted = std::getenv("VORN_CPU_HOG");
        if (!wanted || std::atoi(wanted) <= 0)
            return;
        const unsigned cores = std::thread::hardware_concurrency() > 0 ? std::thread::hardware_concurrency() : 1;
        for (unsigned i = 0; i < cores; ++i)
            threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
        std::printf("CPU hog: %u busy threads at ordinary priority\n", cores);
    }
    ~CpuHog()
    {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
    }
    CpuHog(const CpuHog&) = delete;
    CpuHog& operator=(const CpuHog&) = delete;

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

// Whether the audio threads were refused the real-time policy during the run.
inline void PrintRealtime()
{
    std::printf("real-time priority: %s\n", LTakeRealtimeRefusal() ? "refused (ran at the highest nice)" : "granted");
}

} // namespace benchhog
