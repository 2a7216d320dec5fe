// Runs each delay and modulation effect over 60 s of 44.1 kHz stereo in process and
// prints its real-time factor ("x_realtime"). Where sox has the same kind of effect
// (echo, reverb, flanger, chorus, tremolo) the same file also goes through a whole
// sox process, so the two factors stand side by side; sox's time includes reading
// the file. The file is pink noise made by sox and read through our WAV reader.
#include "BenchPairs.h"
#include "BenchTempFolder.h"
#include "BenchProgram.h"
#include "LSPChorus.h"
#include "LSPDoppler.h"
#include "LSPEcho.h"
#include "LSPFlanger.h"
#include "LSPReverb3.h"
#include "LSPTremolo.h"
#include "LSPVibrato.h"
#include "LSPWahwah.h"
#include "LWaveFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Static initialisation of kRegistered registers the cases before main runs, so nothing is timed
// or generated until the benchmark runner calls them. An Ours case pulls the track block by block
// through a fresh effect fed by MusicSource, whose samples come from one shared in-memory copy; a
// Sox case hands the file behind that copy to a new process on each iteration. Both end in
// RealTimeFactor, so their figures share one scale.
constexpr int kSeconds = 60;
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrames = kSeconds * kRate;
constexpr int kBlockFrames = 8192;

using benchprogram::RunProgram;

// The function-local static makes sox write the file once per process, on first use; Music() and
// the Sox cases then share it.
const std::string& MusicFile()
{
    static const std::string path = [] {
        const std::string wav = benchtemp::Folder("vorn-delay-effects-bench") + "/pink.wav";
        RunProgram({"sox", "-q", "-n", "-r", std::to_string(kRate), "-c", std::to_string(kChannels), "-b", "16",
                        wav, "synth", std::to_string(kSeconds), "pinknoise", "vol", "0.5"});
        return wav;
    }();
    return path;
}

// The whole file in the graph's sample scale, read once.
const std::vector<int>& Music()
{
    static const std::vector<int> samples = [] {
        std::vector<int> all(static_cast<std::size_t>(kFrames) * kChannels, 0);
        LSoundSource file = LWaveFile::OpenSource(MusicFile().c_str());
        // A file that fails to open or has another channel count leaves full-length silence, so
        // the vector holds kFrames * kChannels samples either way.
        if (file.Error() || file.GetChannels() != kChannels)
            return all;
        for (int done = 0; done < kFrames; done += kBlockFrames)
            file.Read(all.data() + static_cast<std::size_t>(done) * kChannels, std::min(kBlockFrames, kFrames - done));
        return all;
    }();
    return samples;
}

// Plays the samples of Music() from memory.
class MusicSource : public LSoundSourceBase {
public:
    MusicSource() : LSoundSourceBase(kRate, kChannels, kPeakCeiling16Bit), music(Music()) {}
    void Read(int* buffer, int frames) override
    {
        // Positions count frames while the vector counts samples, hence the factor kChannels.
        // Clamping turns reads past the end into silence: at frame 2,637,824 a request for 8,192
        // frames copies the last 16,352 samples and zeroes the other 32.
        const std::size_t from = std::min(static_cast<std::size_t>(frame) * kChannels, music.size());
        const std::size_t count = std::min(static_cast<std::size_t>(frames) * kChannels, music.size() - from);
        std::copy_n(music.begin() + static_cast<long>(from), count, buffer);
        std::fill(buffer + count, buffer + static_cast<std::size_t>(frames) * kChannels, 0);
        frame += frames;
    }
    int GetPositionSample() const override { return frame; }
    int GetEndSample() const override { return kFrames; }
    void Seek(int to) override { frame = to; }

private:
    // Refers to the static vector in Music(), so a new source per iteration copies no samples and
    // only its position is its own.
    const std::vector<int>& music;
    int frame = 0;
};

void RealTimeFactor(benchmark::State& state)
{
    // kIsRate divides by the elapsed time: 10 iterations in 2 s give 60 * 10 / 2 = 300 times real
    // time.
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Ours(benchmark::State& state, const std::function<LSoundProcess*()>& make)
{
    // Fills the shared samples before the timed loop, so making and reading the file is not
    // counted.
    Music();
    std::vector<int> buffer(static_cast<std::size_t>(kBlockFrames) * kChannels);
    for (auto _ : state) {
        // A new effect each iteration keeps one pass's state out of the next. Declared first, it
        // is destroyed after the sources opened on it.
        std::unique_ptr<LSoundProcess> effect(make());
        LSoundSource upstream(new MusicSource);
        LSoundSource stage = effect->OpenSource(upstream);
        // 323 reads cover the track, the last one of 8,176 frames.
        for (int done = 0; done < kFrames; done += kBlockFrames)
            stage.Read(buffer.data(), std::min(kBlockFrames, kFrames - done));
        benchmark::DoNotOptimize(buffer.data());
    }
    RealTimeFactor(state);
}

void Sox(benchmark::State& state, const std::vector<std::string>& effect)
{
    // The null output -n spares sox from writing a result, as Ours writes none either.
    std::vector<std::string> arguments = {"sox", "-q", "-V1", "-D", MusicFile(), "-n"};
    arguments.insert(arguments.end(), effect.begin(), effect.end());
    for (auto _ : state)
        if (!RunProgram(arguments)) {
            state.SkipWithError("sox failed");
            break;
        }
    RealTimeFactor(state);
}

void Register(const char* task, const std::function<LSoundProcess*()>& make, std::vector<std::string> sox = {})
{
    // The lambdas capture by value because they run long after Register has returned. Wall-clock
    // time is needed since sox works in another process, whose processor time this thread's clock
    // would miss.
    benchmark::RegisterBenchmark((std::string(task) + "/Ours").c_str(), [make](benchmark::State& s) { Ours(s, make); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (!sox.empty())
        benchmark::RegisterBenchmark((std::string(task) + "/Sox").c_str(), [sox](benchmark::State& s) { Sox(s, sox); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

// Factory settings of each effect; sox's nearest effect at like settings.
const int kRegistered = [] {
    Register("Echo", [] { return new LSPEcho(50, 100); }, {"echo", "1", "1", "100", "0.5"});
    Register("Reverb", [] { return new LSPReverb3(100, 20, 0, 0); }, {"reverb", "50"});
    Register("Flanger", [] { return new LSPFlanger(5, 5.0, 70, 60); }, {"flanger", "5", "3.5", "0", "60", "5"});
    Register("Chorus", [] { return new LSPChorus(40, 0.5, 5, 70); },
             {"chorus", "0.7", "0.9", "40", "0.7", "0.375", "2", "-s", "40", "0.35", "0.625", "2", "-s"});
    Register("Tremolo", [] { return new LSPTremolo(1.0, 100); }, {"tremolo", "1", "100"});
    // With no sox arguments, this and the next two effects get only an Ours case.
    Register("Vibrato", [] { return new LSPVibrato(6.0, 0.5); });
    Register("Wahwah", [] { return new LSPWahwah(75, 100, 500, 5.0); });
    Register("Doppler", [] { return new LSPDoppler(100.0 / 3.6, 50, 75, true); });
    return 0;
}();

} // namespace

BENCH_PAIRS_MAIN()
