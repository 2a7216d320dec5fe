// Runs each effect stage over 60 s of 44.1 kHz stereo in process and prints its
// real-time factor ("x_realtime"); where sox has a near effect (gain, overdrive,
// compand) the same file also goes through a whole sox process, spawned with an
// argument vector, so the two factors stand side by side.
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "LSPDRCSimple.h"
#include "LSPDistortion.h"
#include "LSPGain.h"
#include "LSPPan.h"
#include "LSPPeakLimit.h"
#include "LSPPeakLimitNoBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrames = kSeconds * kRate;
constexpr int kReadFrames = 8192;
constexpr int kSampleShift = 4;  // 16-bit samples in the graph's scale

bool Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string& Fixture()
{
    static const std::string path = [] {
        const std::string wav = benchtemp::Folder("vorn-effects-bench") + "/music.wav";
        Run({"sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(kSeconds),
                 "pinknoise", "vol", "0.5"});
        return wav;
    }();
    return path;
}

// The fixture's samples in the graph's scale (its data chunk, 16-bit stereo).
const std::vector<int>& Samples()
{
    static const std::vector<int> samples = [] {
        std::ifstream in(Fixture(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int> out(static_cast<std::size_t>(kFrames) * kChannels, 0);
        for (std::size_t at = 12; at + 8 <= bytes.size();) {
            std::uint32_t length;
            std::memcpy(&length, &bytes[at + 4], 4);
            if (std::memcmp(&bytes[at], "data", 4) == 0) {
                const std::size_t count = std::min<std::size_t>(length / 2, out.size());
                for (std::size_t i = 0; i < count && at + 8 + 2 * i + 1 < bytes.size(); ++i) {
                    std::int16_t v;
                    std::memcpy(&v, &bytes[at + 8 + 2 * i], 2);
                    out[i] = v << kSampleShift;
                }
                break;
            }
            at += 8 + length + (length & 1);
        }
        return out;
    }();
    return samples;
}

// The fixture as a source; scale makes it louder for the limiters.
class MemorySource : public LSoundSourceBase {
public:
    MemorySource(int scale, int ceiling) : LSoundSourceBase(kRate, kChannels, ceiling), factor(scale) {}
    void Read(int* buffer, int frames) override
    {
        const std::vector<int>& all = Samples();
        for (int i = 0; i < frames * kChannels; ++i) {
            const std::size_t at = static_cast<std::size_t>(position) * kChannels + i;
            buffer[i] = at < all.size() ? all[at] * factor : 0;
        }
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return kFrames; }
    void Seek(int frame) override { position = frame; }

private:
    int factor;
    int position = 0;
};

void RunOurs(benchmark::State& state, const std::function<LSoundSource(LSoundSource&)>& open, int scale = 1)
{
    Samples();
    std::vector<int> buffer(static_cast<std::size_t>(kReadFrames) * kChannels);
    for (auto _ : state) {
        LSoundSource upstream(new MemorySource(scale, scale == 1 ? 0x7FFF0 : 0x200000));
        LSoundSource stage = open(upstream);
        for (int done = 0; done < kFrames; done += kReadFrames)
            stage.Read(buffer.data(), std::min(kReadFrames, kFrames - done));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RunSox(benchmark::State& state, std::vector<std::string> effect)
{
    std::vector<std::string> arguments = {"sox", "-q", "-D", Fixture(), "-n"};
    arguments.insert(arguments.end(), effect.begin(), effect.end());
    for (auto _ : state)
        if (!Run(arguments)) {
            state.SkipWithError("sox failed");
            break;
        }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void GainOurs(benchmark::State& state)
{
    RunOurs(state, [](LSoundSource& s) { return LSPGain(LSPGain::kUnityQ24 / 2).OpenSource(s); });
}
void GainSox(benchmark::State& state) { RunSox(state, {"gain", "-6"}); }

void DistortionOurs(benchmark::State& state)
{
    RunOurs(state, [](LSoundSource& s) { return LSPDistortion().OpenSource(s); });
}
void DistortionSox(benchmark::State& state) { RunSox(state, {"overdrive", "20"}); }

void CompressorOurs(benchmark::State& state)
{
    RunOurs(state, [](LSoundSource& s) {
        return LSPDRCSimple(-20, LSPDRCSimple::FactorFromRatio(2.0), 20, 500, 0).OpenSource(s);
    });
}
void CompressorSox(benchmark::State& state) { RunSox(state, {"compand", "0.02,0.5", "-60,-60,-20,-20,0,-10"}); }

void PanOurs(benchmark::State& state)
{
    LList<LPanPoint> points;
    points.Append(new LPanPoint(0, -100));
    points.Append(new LPanPoint(kFrames, 100));
    RunOurs(state, [&](LSoundSource& s) { return LSPPan(points).OpenSource(s); });
}

void PeakLimitOurs(benchmark::State& state)
{
    RunOurs(state, [](LSoundSource& s) { return LSPPeakLimit(kPeakCeiling16Bit).OpenSource(s); }, 3);
}

void PeakLimitNoBufferOurs(benchmark::State& state)
{
    RunOurs(state, [](LSoundSource& s) { return LSPPeakLimitNoBuffer(kPeakCeiling16Bit).OpenSource(s); }, 3);
}

} // namespace

BENCHMARK(GainOurs)->Name("Gain/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GainSox)->Name("Gain/Sox")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DistortionOurs)->Name("Distortion/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DistortionSox)->Name("Distortion/Sox")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompressorOurs)->Name("Compressor/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompressorSox)->Name("Compressor/Sox")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PanOurs)->Name("Pan/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PeakLimitOurs)->Name("PeakLimit/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PeakLimitNoBufferOurs)->Name("PeakLimitNoBuffer/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCH_PAIRS_MAIN()
