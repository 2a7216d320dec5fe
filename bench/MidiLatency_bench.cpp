// From a MIDI controller's event to the main window's command while the
// console plays: a note from an in-process source goes through the MIDI
// input, the recorder's hand-over to the main thread and the monitor's
// command lookup, every 5 ms, while the console soak (both decks playing
// through pitch lock and effects on the null output's real clock, the
// crossfader and other controls moving, BPM workers and a waveform reader)
// serves the main loop. Prints the latencies' median, 90th and 99th
// percentiles and maximum, and the main thread's longest stretches (wall and
// CPU time); there is no peer for a whole console.
//   MidiLatency_bench [SECONDS]   (default 10)
// VORN_CPU_HOG=1 keeps every core busy meanwhile (BenchCpuHog.h).
// Exits 1 when the 99th percentile is 3 ms or more, 2 when it could not run.
#include "BenchCpuHog.h"
#include "BenchTempFolder.h"
#include "LUserSetting.h"
#include "MidiInput.h"
#include "NullAudioDevice.h"
#include "VKeyCommands.h"
#include "VMidiMonitor.h"
#include "support/ConsoleSoak.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCommand = 1433;
constexpr auto kEvery = std::chrono::milliseconds(5);
constexpr double kGoalMs = 3.0;

// Send times by the sequence number the note's velocity carries.
std::array<std::atomic<int64_t>, 128> gSentNs;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

class LatencyTarget : public VMidiCommandTarget {
public:
    LatencyTarget() { latenciesMs.reserve(1 << 16); }
    void MidiCommand(int command, const LMidiEvent& event) override
    {
        if (command == kCommand && latenciesMs.size() < latenciesMs.capacity())
            latenciesMs.push_back(double(NowNs() - gSentNs[event.data2].load()) / 1e6);
    }
    void MidiDeviceFailed() override { failed = true; }
    std::vector<double> latenciesMs;
    bool failed = false;
};

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds < 2 || seconds > 3600) {
        std::fprintf(stderr, "usage: MidiLatency_bench [SECONDS (2..3600)]\n");
        return 2;
    }
    const benchtemp::TempFolder folder("vorn-midi-latency-bench");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "no private folder under TMPDIR\n");
        return 2;
    }
    setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder.Path() + "/data").c_str(), 1);

    VKeyCommands keys, midi;
    DefineKeyCommands(keys, midi);
    midi.SetMidiWord(const_cast<VKeyCommand&>(*midi.FindByCommand(kCommand)), MidiWord(0x90, 60));
    platform::MidiVirtualSource source("Bench Controller");
    LUserSettingSetString("Settings", "MidiControl", "Bench Controller");
    LatencyTarget target;
    VMidiMonitor monitor(midi, target);
    monitor.StartMidiMonitor();
    if (!monitor.IsRunning() || target.failed) {
        std::fprintf(stderr, "the MIDI monitor did not start on the in-process source\n");
        return 2;
    }

    // Notes start once the console plays and stop a second before its end.
    std::atomic<bool> stop { false };
    std::thread sender([&] {
        while (!stop && platform::NullAudioDevice::RenderedFrames() < uint64_t(consolesoak::kRate))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto end = Clock::now() + std::chrono::seconds(seconds - 2);
        for (uint8_t n = 0; !stop && Clock::now() < end; n = uint8_t((n + 1) & 0x7F)) {
            gSentNs[n].store(NowNs());
            source.Send({ 0x90, 60, n });
            std::this_thread::sleep_for(kEvery);
        }
    });
    const consolesoak::Figures soak = [&] {
        const benchhog::CpuHog hog;
        return consolesoak::Run(folder.Path(), seconds);
    }();
    stop = true;
    sender.join();
    monitor.StopMidiMonitor();
    if (!soak.error.empty()) {
        std::fprintf(stderr, "%s\n", soak.error.c_str());
        return 2;
    }
    if (target.latenciesMs.empty()) {
        std::fprintf(stderr, "no MIDI event reached the command target\n");
        return 2;
    }
    const double p99 = Percentile(target.latenciesMs, 0.99);
    // Wall time (what a MIDI event waits behind) and the main thread's own
    // CPU time: on a busy host a stretch can be long only because the
    // thread waited to be scheduled.
    int slowChanges = 0, cpuHeavy = 0;
    const consolesoak::Change* mostCpu = nullptr;
    for (const consolesoak::Change& change : soak.changes) {
        if (change.tookMs >= kGoalMs && ++slowChanges <= 10)
            std::printf("main thread busy %.1f ms (CPU %.1f ms): %s\n", change.tookMs, change.cpuMs, change.what);
        if (change.cpuMs >= kGoalMs)
            ++cpuHeavy;
        if (!mostCpu || change.cpuMs > mostCpu->cpuMs)
            mostCpu = &change;
    }
    std::printf("main-thread stretches of %.0f ms or more: %d (of them %d by the thread's own CPU time; the most CPU "
                "%.2f ms: %s)\n",
                kGoalMs, slowChanges, cpuHeavy, mostCpu ? mostCpu->cpuMs : 0.0, mostCpu ? mostCpu->what : "none");
    benchhog::PrintRealtime();
    std::printf("MIDI event to command while both decks play: %zu events, p50 %.3f ms, p90 %.3f ms, p99 %.3f ms, "
                "max %.3f ms (goal: p99 under %.0f ms)\nconsole: %s\n",
                target.latenciesMs.size(), Percentile(target.latenciesMs, 0.5), Percentile(target.latenciesMs, 0.9),
                p99, *std::max_element(target.latenciesMs.begin(), target.latenciesMs.end()), kGoalMs,
                soak.Summary().c_str());
    return p99 < kGoalMs ? 0 : 1;
}
