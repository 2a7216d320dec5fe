// Our sample-rate converter beside soxr (quick and medium quality) and libsamplerate
// (sinc fastest), stereo, one second of input per iteration. Each run also reports
// the converter's stopband rejection: a tone the conversion must remove (beyond the
// new band, or the image of raising the rate) is converted and what lands in the
// output band is measured; the counter "reject_dB" is the input level over that.
#include "BenchPairs.h"
#include "LSPConvertRate.h"
#include "LSoundSourceBase.h"

#include <samplerate.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 2;
constexpr int kBlockFrames = 4096;
constexpr double kLevel = 0x40000;  // graph scale, a quarter of full scale
constexpr int kSettleFrames = 2048; // skipped before measuring

struct Task {
    int inRate, outRate;
    double rejectHz;  // input tone that must not come through
    double aliasHz;   // where it would land in the output
};

const Task kUp{44100, 48000, 10000, 48000 - (44100 - 10000)};
const Task kDown{48000, 44100, 23500, 44100 - 23500};
const Task k192{192000, 44100, 30000, 44100 - 30000};

// One second of a stereo signal at the input rate: music-like partials for timing,
// or a single tone for the rejection figure.
std::vector<int> Signal(int rate, double toneHz)
{
    std::vector<int> v(static_cast<size_t>(rate) * kChannels);
    for (int f = 0; f < rate; ++f) {
        double x;
        if (toneHz > 0)
            x = kLevel * std::sin(2 * M_PI * toneHz * f / rate);
        else
            x = kLevel * 0.5 * (std::sin(2 * M_PI * 220.0 * f / rate) + std::sin(2 * M_PI * 3520.5 * f / rate));
        v[f * 2] = v[f * 2 + 1] = static_cast<int>(std::lround(x));
    }
    return v;
}

double AmplitudeAt(const std::vector<double>& left, double hz, int rate)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t f = kSettleFrames; f < left.size(); ++f) {
        const double w = 2 * M_PI * hz * f / rate, s = std::sin(w), c = std::cos(w), y = left[f];
        ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return std::sqrt(a * a + b * b);
}

// The input looped endlessly as a graph source.
class LLoopedVectorSource : public LSoundSourceBase {
public:
    LLoopedVectorSource(const std::vector<int>& values, int rate)
        : LSoundSourceBase(rate, kChannels, kPeakCeiling16Bit), data(values), frames(static_cast<int>(values.size() / 2))
    {
    }
    void Read(int* buffer, int n) override
    {
        while (n > 0) {
            const int at = ((position % frames) + frames) % frames;
            const int piece = std::min(n, frames - at);
            std::copy(data.begin() + at * 2L, data.begin() + (at + piece) * 2L, buffer);
            buffer += piece * 2L;
            position += piece;
            n -= piece;
        }
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return kEndlessFrame; }
    void Seek(int frame) override { position = frame; }

private:
    const std::vector<int>& data;
    int frames;
    int position = 0;
};

// Each converter: feed one second of input, return the left channel of the output.
using Converter = std::function<std::vector<double>(const std::vector<int>&)>;

Converter MakeOurs(const Task& t)
{
    auto holder = std::make_shared<std::vector<int>>();
    auto converted = std::make_shared<LSoundSource>();
    return [t, holder, converted](const std::vector<int>& input) {
        if (holder->empty()) {
            *holder = input;
            LSoundSource source(new LLoopedVectorSource(*holder, t.inRate));
            LSPConvertRate convert(t.outRate, false);
            *converted = convert.OpenSource(source);
        }
        std::vector<int> out(static_cast<size_t>(kBlockFrames) * kChannels);
        std::vector<double> left;
        left.reserve(t.outRate);
        for (int done = 0; done < t.outRate; done += kBlockFrames) {
            const int n = std::min(kBlockFrames, t.outRate - done);
            converted->Read(out.data(), n);
            for (int i = 0; i < n; ++i)
                left.push_back(out[i * 2]);
        }
        return left;
    };
}

Converter MakeSoxr(const Task& t, unsigned long recipe)
{
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT32_I, SOXR_INT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
    soxr_error_t error = nullptr;
    std::shared_ptr<struct soxr> converter(soxr_create(t.inRate, t.outRate, kChannels, &error, &io, &quality, nullptr),
                                    soxr_delete);
    return [t, converter](const std::vector<int>& input) {
        std::vector<int> out(static_cast<size_t>(kBlockFrames) * 4 * kChannels);
        std::vector<double> left;
        left.reserve(t.outRate + kBlockFrames);
        for (size_t at = 0; at < input.size() / 2; at += kBlockFrames) {
            const size_t n = std::min<size_t>(kBlockFrames, input.size() / 2 - at);
            size_t used = 0, made = 0;
            soxr_process(converter.get(), input.data() + at * 2, n, &used, out.data(), out.size() / 2, &made);
            for (size_t i = 0; i < made; ++i)
                left.push_back(out[i * 2]);
        }
        return left;
    };
}

Converter MakeSamplerate(const Task& t)
{
    int error = 0;
    std::shared_ptr<SRC_STATE> converter(src_new(SRC_SINC_FASTEST, kChannels, &error), src_delete);
    auto floats = std::make_shared<std::vector<float>>();
    return [t, converter, floats](const std::vector<int>& input) {
        if (floats->empty()) {  // its native format, converted once outside the timing
            floats->resize(input.size());
            for (size_t i = 0; i < input.size(); ++i)
                (*floats)[i] = static_cast<float>(input[i]);
        }
        std::vector<float> out(static_cast<size_t>(kBlockFrames) * 4 * kChannels);
        std::vector<double> left;
        left.reserve(t.outRate + kBlockFrames);
        for (size_t at = 0; at < floats->size() / 2; at += kBlockFrames) {
            SRC_DATA data{};
            data.data_in = floats->data() + at * 2;
            data.input_frames = static_cast<long>(std::min<size_t>(kBlockFrames, floats->size() / 2 - at));
            data.data_out = out.data();
            data.output_frames = static_cast<long>(out.size() / 2);
            data.src_ratio = static_cast<double>(t.outRate) / t.inRate;
            src_process(converter.get(), &data);
            for (long i = 0; i < data.output_frames_gen; ++i)
                left.push_back(out[i * 2]);
        }
        return left;
    };
}

// Converts the rejection tone twice (the first second settles the filter) and
// measures what leaked through.
double RejectionDb(const Task& t, Converter convert)
{
    const std::vector<int> tone = Signal(t.inRate, t.rejectHz);
    convert(tone);
    const std::vector<double> left = convert(tone);
    const double leak = AmplitudeAt(left, t.aliasHz, t.outRate);
    return 20 * std::log10(kLevel / std::max(leak, 1e-6));
}

template <class Make>
void Run(benchmark::State& state, const Task& t, Make make)
{
    const double rejection = RejectionDb(t, make());
    Converter convert = make();
    const std::vector<int> input = Signal(t.inRate, 0);
    for (auto _ : state) {
        std::vector<double> left = convert(input);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * t.inRate);
    state.counters["reject_dB"] = rejection;
    state.counters["out_frames_per_s"] =
        benchmark::Counter(static_cast<double>(t.outRate), benchmark::Counter::kIsIterationInvariantRate);
}

#define RATE_TASK(name, task)                                                                                          \
    void name##_Ours(benchmark::State& s) { Run(s, task, [] { return MakeOurs(task); }); }                            \
    void name##_SoxrQuick(benchmark::State& s) { Run(s, task, [] { return MakeSoxr(task, SOXR_QQ); }); }              \
    void name##_SoxrMedium(benchmark::State& s) { Run(s, task, [] { return MakeSoxr(task, SOXR_MQ); }); }             \
    void name##_SrcSincFastest(benchmark::State& s) { Run(s, task, [] { return MakeSamplerate(task); }); }            \
    BENCHMARK(name##_Ours)->Name(#name "/Ours")->Unit(benchmark::kMillisecond);                                       \
    BENCHMARK(name##_SoxrQuick)->Name(#name "/SoxrQuick")->Unit(benchmark::kMillisecond);                             \
    BENCHMARK(name##_SoxrMedium)->Name(#name "/SoxrMedium")->Unit(benchmark::kMillisecond);                           \
    BENCHMARK(name##_SrcSincFastest)->Name(#name "/SrcSincFastest")->Unit(benchmark::kMillisecond);

RATE_TASK(Up44to48, kUp)
RATE_TASK(Down48to44, kDown)
RATE_TASK(Down192to44, k192)

} // namespace

BENCH_PAIRS_MAIN()
