// The equalisers and one-pole filters over 60 s of 44.1 kHz stereo, each with its
// real-time factor ("x_realtime"). The FFT equaliser runs beside an FFTW
// overlap-save convolution with the same 4094-tap kernel; the peaking bands, the
// seven-band equaliser and the one-pole filters beside a whole sox process
// (equalizer, lowpass -1, highpass -1) on a file of the same length.
#include "BenchPairs.h"
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "LSPEq.h"
#include "LSPHighPass.h"
#include "LSPLowPass.h"
#include "LSPParametricEq.h"
#include "LSRCEq.h"
#include "VSPEqSimple.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrames = kSeconds * kRate;
constexpr int kReadFrames = 8192;

using benchprogram::RunProgram;

// Pink noise at -6 dB as a 16-bit stereo WAV for sox, made once.
const std::string& NoiseFile()
{
    static const std::string path = [] {
        const std::string& folder = benchtemp::Folder("vorn-equalisers-bench");
        const std::string wav = folder + "/noise.wav";
        if (!std::filesystem::exists(wav))
            RunProgram({"sox", "-q", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", wav, "synth",
                        std::to_string(kSeconds), "pinknoise", "vol", "0.5"});
        return wav;
    }();
    return path;
}

// Endless white noise at about -6 dB in the graph's scale.
class NoiseSource : public LSoundSourceBase {
public:
    NoiseSource() : LSoundSourceBase(kRate, kChannels, kPeakCeiling16Bit) {}
    void Read(int* buffer, int frames) override
    {
        for (int i = 0; i < frames * kChannels; ++i) {
            seed = seed * 1103515245u + 12345u;
            buffer[i] = static_cast<int>((seed >> 8) % 0x7FFF0) - 0x3FFF8;
        }
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return kEndlessFrame; }

private:
    unsigned seed = 1;
    int position = 0;
};

void SetRealTimeFactor(benchmark::State& state)
{
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RunOurs(benchmark::State& state, const std::function<LSoundSource(LSoundSource&)>& open)
{
    std::vector<int> buffer(static_cast<std::size_t>(kReadFrames) * kChannels);
    for (auto _ : state) {
        LSoundSource upstream(new NoiseSource);
        LSoundSource stage = open(upstream);
        for (int done = 0; done < kFrames; done += kReadFrames)
            stage.Read(buffer.data(), std::min(kReadFrames, kFrames - done));
        benchmark::DoNotOptimize(buffer.data());
    }
    SetRealTimeFactor(state);
}

void RunSox(benchmark::State& state, const std::vector<std::string>& effects)
{
    std::vector<std::string> arguments = {"sox", "-q", "-D", NoiseFile(), "-n"};
    arguments.insert(arguments.end(), effects.begin(), effects.end());
    for (auto _ : state)
        if (!RunProgram(arguments)) {
            state.SkipWithError("sox failed");
            break;
        }
    SetRealTimeFactor(state);
}

// A 12 dB bell at 1 kHz and an 18 dB dip at 8 kHz.
void ShapeCurve(LSPEq& eq)
{
    for (int k = 0; k < LSPEq::kCurvePoints; ++k) {
        const double f = k * static_cast<double>(kRate) / LSPEq::kTransformPoints;
        eq.curve[k] = LSPEq::PercentFromDecibels(12 * std::exp(-std::pow((f - 1000) / 300, 2)) -
                                                 18 * std::exp(-std::pow((f - 8000) / 2000, 2)));
    }
}

void FftEqOurs(benchmark::State& state)
{
    LSPEq eq;
    ShapeCurve(eq);
    RunOurs(state, [&](LSoundSource& s) { return eq.OpenSource(s); });
}

// The same kernel by textbook overlap-save: 8192-point real transforms, 4099 new
// samples per transform and channel.
void FftEqFftw(benchmark::State& state)
{
    constexpr int kPoints = 8192;
    constexpr int kTaps = LSRCEq::kTaps;
    constexpr int kHop = kPoints - kTaps + 1;
    constexpr int kBins = kPoints / 2 + 1;
    LSPEq eq;
    ShapeCurve(eq);
    LSoundSource kernelSource(new NoiseSource);
    LSoundSource stage = eq.OpenSource(kernelSource);
    const double* kernel = static_cast<LSRCEq*>(stage.Get())->GetKernel();

    double* time = fftw_alloc_real(kPoints);
    fftw_complex* spectrum = fftw_alloc_complex(kBins);
    fftw_complex* response = fftw_alloc_complex(kBins);
    fftw_plan forward = fftw_plan_dft_r2c_1d(kPoints, time, spectrum, FFTW_MEASURE);
    fftw_plan inverse = fftw_plan_dft_c2r_1d(kPoints, spectrum, time, FFTW_MEASURE);
    std::fill_n(time, kPoints, 0.0);
    for (int n = 0; n < kTaps; ++n)
        time[n] = kernel[n] / kPoints;  // the inverse is unscaled
    fftw_execute(forward);
    std::memcpy(response, spectrum, sizeof(fftw_complex) * kBins);

    std::vector<int> input(static_cast<std::size_t>(kHop) * kChannels);
    std::vector<int> output(static_cast<std::size_t>(kHop) * kChannels);
    std::vector<std::vector<double>> history(kChannels, std::vector<double>(kTaps - 1, 0.0));
    for (auto _ : state) {
        NoiseSource noise;
        for (int done = 0; done < kFrames; done += kHop) {
            const int n = std::min(kHop, kFrames - done);
            noise.Read(input.data(), n);
            for (int c = 0; c < kChannels; ++c) {
                std::copy(history[c].begin(), history[c].end(), time);
                for (int i = 0; i < kHop; ++i)
                    time[kTaps - 1 + i] = i < n ? input[static_cast<std::size_t>(i) * kChannels + c] : 0;
                std::copy(time + kHop, time + kPoints, history[c].begin());
                fftw_execute(forward);
                for (int k = 0; k < kBins; ++k) {
                    const double re = spectrum[k][0] * response[k][0] - spectrum[k][1] * response[k][1];
                    const double im = spectrum[k][0] * response[k][1] + spectrum[k][1] * response[k][0];
                    spectrum[k][0] = re;
                    spectrum[k][1] = im;
                }
                fftw_execute(inverse);
                for (int i = 0; i < n; ++i)
                    output[static_cast<std::size_t>(i) * kChannels + c] = static_cast<int>(time[kTaps - 1 + i]);
            }
            benchmark::DoNotOptimize(output.data());
        }
    }
    SetRealTimeFactor(state);
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    fftw_free(time);
    fftw_free(spectrum);
    fftw_free(response);
}

void PeakingOurs(benchmark::State& state)
{
    RunOurs(state, [](LSoundSource& s) { return LSPParametricEq(12, 1000, 1.4).OpenSource(s); });
}
void PeakingSox(benchmark::State& state)
{
    RunSox(state, {"equalizer", "1000", "1.4q", "12"});
}

void SevenBandsOurs(benchmark::State& state)
{
    VSPEqSimple::Gains gains = {};
    for (int i = 0; i < VSPEqSimple::kBandCount; ++i)
        gains[i] = static_cast<signed char>(i - 3);
    RunOurs(state, [&](LSoundSource& s) { return VSPEqSimple(gains).OpenSource(s); });
}
void SevenBandsSox(benchmark::State& state)
{
    std::vector<std::string> effects;
    for (int i = 0; i < VSPEqSimple::kBandCount; ++i) {
        const std::vector<std::string> band = {"equalizer", std::to_string(VSPEqSimple::arCentreFrequencies[i]), "5q",
                                               std::to_string(i - 3)};
        effects.insert(effects.end(), band.begin(), band.end());
    }
    RunSox(state, effects);
}

void LowPassOurs(benchmark::State& state)
{
    RunOurs(state, [](LSoundSource& s) { return LSPLowPass(1600).OpenSource(s); });
}
void LowPassSox(benchmark::State& state)
{
    RunSox(state, {"lowpass", "-1", "1600"});
}

void HighPassOurs(benchmark::State& state)
{
    RunOurs(state, [](LSoundSource& s) { return LSPHighPass(200, 100).OpenSource(s); });
}
void HighPassSox(benchmark::State& state)
{
    RunSox(state, {"highpass", "-1", "200"});
}

} // namespace

BENCHMARK(FftEqOurs)->Name("FftEq/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FftEqFftw)->Name("FftEq/FFTW")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PeakingOurs)->Name("Peaking/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PeakingSox)->Name("Peaking/Sox")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SevenBandsOurs)->Name("SevenBands/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SevenBandsSox)->Name("SevenBands/Sox")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LowPassOurs)->Name("LowPass/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LowPassSox)->Name("LowPass/Sox")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassOurs)->Name("HighPass/Ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HighPassSox)->Name("HighPass/Sox")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCH_PAIRS_MAIN()
