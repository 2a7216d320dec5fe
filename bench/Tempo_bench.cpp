// Pitch-locked tempo change of 60 s of 44.1 kHz stereo music-like sound (chords of
// harmonics over a beat of noise bursts) at every speed a deck plays, 0.5, 0.75, 0.9,
// 1.1, 1.5 and 2.0: our phase vocoder beside Rubber Band (real-time mode, its faster
// engine) and SoundTouch.
// Each row prints the CPU seconds spent per second of audio played, that is of output
// ("cpu_s_per_s": a deck at that speed costs this share of one core), and the error of
// a 1 kHz sine's frequency after the stretch ("sine_err_pct").
// "helper_cpu_pct" is the share of that CPU time spent on threads other than the
// benchmark's own (0 where the library runs single-threaded, as all three do here).
// The ratio table compares the process's CPU time, which other programs loading the
// machine skew far less than wall time. Every run is preceded by an untimed run of the
// same work, so the first case in the process pays no cold-start cost (fresh heap
// pages, cold caches) the others do not.
// The argument is the speed in thousandths.
#include "BenchPairs.h"
#include "LSPPhaseVoc.h"

#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrames = kSeconds * kRate;
constexpr int kReadFrames = 8192;
constexpr int kPeerBlockFrames = 1024;
constexpr double kFullScale = 524288.0;  // 2^19, the graph's 0 dB
constexpr int kSineSeconds = 5;
constexpr double kSineHz = 1000.0;

// Interleaved stereo in the graph's scale.
std::vector<int> MusicLike(int frames)
{
    std::vector<int> out(static_cast<std::size_t>(frames) * kChannels);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const double roots[] = {110.0, 146.83, 164.81, 130.81};  // a chord per bar
    const int beatFrames = kRate / 2;                         // 120 beats per minute
    for (int f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / kRate;
        const double root = roots[(f / (4 * beatFrames)) % 4];
        double left = 0;
        double right = 0;
        for (double interval : {1.0, 1.26, 1.5}) {
            for (int h = 1; h <= 6; ++h) {
                const double v = std::sin(2 * M_PI * root * interval * h * t) / (h * 6.0);
                left += v;
                right += v * (h % 2 ? 0.8 : 1.1);
            }
        }
        const int sinceBeat = f % beatFrames;
        const double drum = sinceBeat < 4000 ? noise(random) * std::exp(-sinceBeat / 600.0) : 0;
        out[static_cast<std::size_t>(f) * 2] = static_cast<int>((0.4 * left + 0.5 * drum) * 0.5 * kFullScale);
        out[static_cast<std::size_t>(f) * 2 + 1] = static_cast<int>((0.4 * right + 0.5 * drum) * 0.5 * kFullScale);
    }
    return out;
}

std::vector<int> Sine(int frames)
{
    std::vector<int> out(static_cast<std::size_t>(frames) * kChannels);
    for (int f = 0; f < frames; ++f)
        out[2 * f] = out[2 * f + 1] = static_cast<int>(0.5 * kFullScale * std::sin(2 * M_PI * kSineHz * f / kRate));
    return out;
}

const std::vector<int>& Music()
{
    static const std::vector<int> music = MusicLike(kFrames);
    return music;
}

class MemorySource : public LSoundSourceBase {
public:
    explicit MemorySource(const std::vector<int>& samples)
        : LSoundSourceBase(kRate, kChannels, 0x7FFF0), values(samples)
    {
    }
    void Read(int* buffer, int frames) override
    {
        for (long i = 0; i < static_cast<long>(frames) * kChannels; ++i) {
            const std::size_t at = static_cast<std::size_t>(position) * kChannels + i;
            buffer[i] = at < values.size() ? values[at] : 0;
        }
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return static_cast<int>(values.size() / kChannels); }
    void Seek(int frame) override { position = frame; }

private:
    const std::vector<int>& values;
    int position = 0;
};

// A stretcher: the whole input in, the left channel of the output back as floats.
using Stretch = std::function<std::vector<float>(const std::vector<int>& input, double speed)>;

std::vector<float> StretchOurs(const std::vector<int>& input, double speed)
{
    LSoundSource upstream(new MemorySource(input));
    LSoundSource stage = LSPPhaseVoc(speed, true).OpenSource(upstream);
    const int total = stage.GetEndSample();
    std::vector<int> buffer(static_cast<std::size_t>(kReadFrames) * kChannels);
    std::vector<float> left;
    left.reserve(total);
    for (int done = 0; done < total; done += kReadFrames) {
        const int n = std::min(kReadFrames, total - done);
        stage.Read(buffer.data(), n);
        for (int f = 0; f < n; ++f)
            left.push_back(static_cast<float>(buffer[2 * f] / kFullScale));
    }
    return left;
}

std::vector<float> StretchRubberBand(const std::vector<int>& input, double speed)
{
    using RubberBand::RubberBandStretcher;
    RubberBandStretcher stretcher(kRate, kChannels,
                                  RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFaster,
                                  1.0 / speed, 1.0);
    const int frames = static_cast<int>(input.size() / kChannels);
    std::vector<float> in[kChannels], out[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        in[c].resize(kPeerBlockFrames);
        out[c].resize(8 * kPeerBlockFrames);
    }
    std::vector<float> left;
    left.reserve(static_cast<std::size_t>(frames / speed) + kRate);
    for (int done = 0; done < frames; done += kPeerBlockFrames) {
        const int n = std::min(kPeerBlockFrames, frames - done);
        for (int f = 0; f < n; ++f)
            for (int c = 0; c < kChannels; ++c)
                in[c][f] = static_cast<float>(input[static_cast<std::size_t>(done + f) * kChannels + c] / kFullScale);
        const float* inputs[kChannels] = {in[0].data(), in[1].data()};
        stretcher.process(inputs, n, done + n >= frames);
        for (int available; (available = stretcher.available()) > 0;) {
            float* outputs[kChannels] = {out[0].data(), out[1].data()};
            const std::size_t got = stretcher.retrieve(outputs, std::min<int>(available, 8 * kPeerBlockFrames));
            left.insert(left.end(), out[0].begin(), out[0].begin() + static_cast<long>(got));
        }
    }
    return left;
}

std::vector<float> StretchSoundTouch(const std::vector<int>& input, double speed)
{
    soundtouch::SoundTouch touch;
    touch.setSampleRate(kRate);
    touch.setChannels(kChannels);
    touch.setTempo(speed);
    const int frames = static_cast<int>(input.size() / kChannels);
    std::vector<float> in(static_cast<std::size_t>(kPeerBlockFrames) * kChannels);
    std::vector<float> out(static_cast<std::size_t>(8 * kPeerBlockFrames) * kChannels);
    std::vector<float> left;
    left.reserve(static_cast<std::size_t>(frames / speed) + kRate);
    auto drain = [&] {
        for (unsigned got; (got = touch.receiveSamples(out.data(), 8 * kPeerBlockFrames)) > 0;)
            for (unsigned f = 0; f < got; ++f)
                left.push_back(out[2 * f]);
    };
    for (int done = 0; done < frames; done += kPeerBlockFrames) {
        const int n = std::min(kPeerBlockFrames, frames - done);
        for (int i = 0; i < n * kChannels; ++i)
            in[i] = static_cast<float>(input[static_cast<std::size_t>(done) * kChannels + i] / kFullScale);
        touch.putSamples(in.data(), n);
        drain();
    }
    touch.flush();
    drain();
    return left;
}

// Rising zero crossings over the middle of the output, placed by interpolation.
double FrequencyOf(const std::vector<float>& left)
{
    const std::size_t first = left.size() / 5;
    const std::size_t last = left.size() * 4 / 5;
    double firstCrossing = -1;
    double lastCrossing = -1;
    int crossings = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (left[i - 1] < 0 && left[i] >= 0) {
            const double at = static_cast<double>(i - 1) + -left[i - 1] / (left[i] - left[i - 1]);
            if (firstCrossing < 0)
                firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * kRate / (lastCrossing - firstCrossing);
}

double ClockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

void RunStretch(benchmark::State& state, const Stretch& stretch)
{
    const double speed = static_cast<double>(state.range(0)) / 1000;
    const std::vector<int>& music = Music();
    benchmark::DoNotOptimize(stretch(music, speed).data());  // untimed: before the loop starts the clock
    double cpu = 0;
    double ownThread = 0;
    for (auto _ : state) {
        const double start = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double threadStart = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
        std::vector<float> out = stretch(music, speed);
        ownThread += ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
        cpu += ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
        benchmark::DoNotOptimize(out.data());
    }
    const double frequency = FrequencyOf(stretch(Sine(kSineSeconds * kRate), speed));
    const double playedSeconds = kSeconds / speed;
    state.counters["cpu_s_per_s"] = cpu / (playedSeconds * static_cast<double>(state.iterations()));
    state.counters["helper_cpu_pct"] = cpu > 0 ? std::max(0.0, 100 * (cpu - ownThread) / cpu) : 0;
    state.counters["sine_err_pct"] = 100 * std::fabs(frequency - kSineHz) / kSineHz;
}

// Each speed's cases run one after another, ours first, so that ours and each peer are
// measured close together in time, under much the same load from other programs; the
// fast cases repeat and the table takes their medians.
const bool kRegistered = [] {
    for (int speed : {500, 750, 900, 1100, 1500, 2000}) {
        const struct {
            const char* name;
            Stretch stretch;
            int repetitions;
        } cases[] = {{"Stretch/Ours", StretchOurs, 5},
                     {"Stretch/SoundTouch", StretchSoundTouch, 5},
                     {"Stretch/RubberBand", StretchRubberBand, 1}};
        for (const auto& c : cases)
            benchmark::RegisterBenchmark(c.name, [stretch = c.stretch](benchmark::State& state) {
                RunStretch(state, stretch);
            })
                ->Arg(speed)
                ->Repetitions(c.repetitions)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
    }
    return true;
}();

} // namespace

BENCH_PAIRS_MAIN_CPU()
