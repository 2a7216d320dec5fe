// One 8,192-frame pull of the console's whole mix with two worst-case decks:
// each plays an MP3 (made by sox and lame) through its equaliser, four deck
// effects (echo, flanger, chorus, reverb), the pitch-locked phase vocoder at
// rate 1.05 and a two-beat loop, summed by the mixer and passed through the
// master peak limiter. Prints the real-time factor ("x_realtime") and the
// share of one core the mix costs ("core_pct"); the goal is under 10 %.
// There is no peer for a whole DJ mix; the per-stage peers are in the
// tempo, delay-effect and MP3 benchmarks.
#include "DJConsole.h"
#include "BenchTempFolder.h"
#include "BenchProgram.h"
#include "LSPChorus.h"
#include "LSPEcho.h"
#include "LSPFlanger.h"
#include "LSPPeakLimit.h"
#include "LSPReverb3.h"
#include "VSoundProcessChain.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kPullFrames = 8192;
constexpr int kSeconds = 30;
constexpr double kRateLocked = 1.05;
constexpr double kLoopBeats = 2.0;
constexpr double kBPM = 120.0;
constexpr int kPeakCeiling = 0x7FFF0;

using benchprogram::RunProgram;

const std::string& TrackFile()
{
    static const std::string path = [] {
        const std::string& dir = benchtemp::Folder("vorn-console-mix-bench");
        const std::string wav = dir + "/music.wav";
        const std::string mp3 = dir + "/music.mp3";
        if (!std::filesystem::exists(mp3)) {
            RunProgram({"sox", "-q", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", wav, "synth",
                        std::to_string(kSeconds), "pinknoise", "vol", "0.5"});
            RunProgram({"lame", "--quiet", "-b", "192", wav, mp3});
        }
        return mp3;
    }();
    return path;
}

double CpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ConsoleMixTwoWorstCaseDecks(benchmark::State& state)
{
    DJConsole console;
    VSoundProcessChain effects;
    for (DJDeckPosition p : {kDeckA, kDeckB}) {
        effects.AddProcess(p, new VSoundProcess(new LSPEcho(), true));
        effects.AddProcess(p, new VSoundProcess(new LSPFlanger(), true));
        effects.AddProcess(p, new VSoundProcess(new LSPChorus(), true));
        effects.AddProcess(p, new VSoundProcess(new LSPReverb3(), true));
    }
    LAudioMixer& mixer = console.GetMixer();
    for (DJDeckPosition p : {kDeckA, kDeckB}) {
        DJDeck& deck = *console.AddDeck(p);
        if (!deck.Load(TrackFile().c_str(), 0, 0)) {
            state.SkipWithError("the MP3 track could not be made or opened");
            return;
        }
        deck.SetBPM(kBPM, 0);
        deck.effectChain = &effects;
        for (auto& gain : deck.equalizer.gains)
            gain = LdB<signed char>(3);
        deck.pitchLock = true;
        deck.SetPitch(kRateLocked);
        deck.SetBeatLoopWithStart(kLoopBeats, kRate);
        LSoundSource chain = deck.OpenSource();
        mixer.AddSource(chain, p);
        mixer.AddChannelDesignation(p, 0, 0);
        mixer.AddChannelDesignation(p, 1, 1);
    }
    LSoundSource mix = mixer.OpenSource();
    LSPPeakLimit limiter(kPeakCeiling);
    LSoundSource out = limiter.OpenSource(mix);
    std::vector<int> buffer(size_t(kPullFrames) * out.GetChannels());
    double cpu = 0;
    for (auto _ : state) {
        const double before = CpuSeconds();
        out.Read(buffer.data(), kPullFrames);
        cpu += CpuSeconds() - before;
        benchmark::DoNotOptimize(buffer.data());
    }
    const double audio = double(state.iterations()) * kPullFrames / kRate;
    state.counters["x_realtime"] = cpu > 0 ? audio / cpu : 0;
    state.counters["core_pct"] = audio > 0 ? 100.0 * cpu / audio : 0;
}
BENCHMARK(BM_ConsoleMixTwoWorstCaseDecks)->Unit(benchmark::kMillisecond);

} // namespace
