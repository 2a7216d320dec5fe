// LFFT and LFiltFFT beside FFTW 3 (estimate-mode plans) on the same sizes.
#include "BenchPairs.h"
#include "LFFT.h"
#include "LFiltFFT.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The filter's length is not a multiple of the block: 31 blocks hold 3968 taps and the last one
// holds 127. The 8192 samples are exactly 64 blocks, so each timed call does the same number of
// block transforms.
constexpr int kFilterTaps = 4095;      // the equaliser's filter
constexpr int kFilterBlock = 128;
constexpr int kFilterSamples = 8192;   // one feeder read

// Equal seeds give equal data, which is how the peers share input: 1 and 2 for the real and
// imaginary parts, 3 for the filter's input, 4 for its taps.
std::vector<double> Noise(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = value(random);
    return v;
}

void FFT_Ours(benchmark::State& state)
{
    const auto n = static_cast<unsigned long>(state.range(0));
    // LFFT is built from the exponent, not the size: 256 gives 8. The sizes registered below are
    // all powers of two, so the cast loses nothing.
    const LFFT fft(static_cast<unsigned long>(std::log2(n)));
    const std::vector<double> inRe = Noise(n, 1), inIm = Noise(n, 2);
    LAlignedArray<double> re(n), im(n);
    for (auto _ : state) {
        // The input is restored before each transform, and the two FFTW versions do the same, so
        // this copying is part of all three timings.
        std::memcpy(re.Data(), inRe.data(), n * sizeof(double));
        std::memcpy(im.Data(), inIm.data(), n * sizeof(double));
        fft.DoFFT(re.Data(), im.Data());
        benchmark::ClobberMemory();
    }
}

void FFT_FFTW(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const std::vector<double> inRe = Noise(n, 1), inIm = Noise(n, 2);
    // FFTW's complex type is a pair of doubles, real part first.
    std::vector<double> interleaved(2 * n);
    for (int i = 0; i < n; ++i) {
        interleaved[2 * i] = inRe[i];
        interleaved[2 * i + 1] = inIm[i];
    }
    fftw_complex* data = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    for (auto _ : state) {
        // The plan works in place and FFTW does not normalise. Fed its own output, a 1024-point
        // transform would grow the values about 32 times a pass and overflow a double after some
        // 200 passes.
        std::memcpy(data, interleaved.data(), 2 * n * sizeof(double));
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
}

// FFTW on our layout: separate real and imaginary arrays.
void FFT_FFTWSplit(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const std::vector<double> inRe = Noise(n, 1), inIm = Noise(n, 2);
    double* re = fftw_alloc_real(n);
    double* im = fftw_alloc_real(n);
    // One dimension of n points with stride 1 in and out; the rank of 0 with a null pointer after
    // it asks for a single transform, not a batch. The split interface takes no direction, as it
    // computes the forward transform.
    fftw_iodim dim{n, 1, 1};
    fftw_plan plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_ESTIMATE);
    for (auto _ : state) {
        std::memcpy(re, inRe.data(), n * sizeof(double));
        std::memcpy(im, inIm.data(), n * sizeof(double));
        fftw_execute_split_dft(plan, re, im, re, im);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(re);
    fftw_free(im);
}

std::vector<int> FilterInput()
{
    const std::vector<double> noise = Noise(kFilterSamples, 3);
    std::vector<int> in(kFilterSamples);
    // Scales the noise from -1..1 to the integer range; the cast drops the fraction towards zero.
    for (int i = 0; i < kFilterSamples; ++i)
        in[i] = static_cast<int>(noise[i] * 0x7FFF0);
    return in;
}

void Filter_Ours(benchmark::State& state)
{
    const std::vector<double> taps = Noise(kFilterTaps, 4);
    LFiltFFT filter;
    // The order is one less than the number of taps: 4095 taps make order 4094.
    filter.SetOrder(kFilterTaps - 1);
    filter.SetBlkSize(kFilterBlock);
    filter.SetCoeff(taps.data(), kFilterTaps - 1);
    const std::vector<int> in = FilterInput();
    std::vector<int> out(kFilterSamples);
    for (auto _ : state) {
        filter.ApplyFilter(out.data(), in.data(), kFilterSamples, 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFilterSamples);
}

// The same partitioned overlap-save over FFTW's real transforms: 32 partitions of 128
// taps, 256-point transforms, but with 128 samples of latency (no direct part).
class FftwPartitionedFilter {
public:
    // Cuts the taps into blocks of 128, rounding up: (4095 + 127) / 128 = 32. Each block is padded
    // with zeros to 256 points and its spectrum kept, so FinishBlock only has to multiply.
    explicit FftwPartitionedFilter(const std::vector<double>& taps)
        : partitions((static_cast<int>(taps.size()) + kFilterBlock - 1) / kFilterBlock),
          frame(fftw_alloc_real(kSize)), spectrum(fftw_alloc_complex(kBins)), sum(fftw_alloc_complex(kBins)),
          coefficients(static_cast<size_t>(partitions) * kBins), history(static_cast<size_t>(partitions) * kBins),
          forward(fftw_plan_dft_r2c_1d(kSize, frame, spectrum, FFTW_ESTIMATE)),
          inverse(fftw_plan_dft_c2r_1d(kSize, sum, frame, FFTW_ESTIMATE)), input(kSize, 0.0)
    {
        for (int m = 0; m < partitions; ++m) {
            std::fill_n(frame, kSize, 0.0);
            // The second bound stops at the last tap, leaving the rest of the final block zero.
            // Dividing by kSize here cancels the factor of 256 that FFTW's forward and inverse
            // transforms add together.
            for (int k = 0; k < kFilterBlock && m * kFilterBlock + k < static_cast<int>(taps.size()); ++k)
                frame[k] = taps[m * kFilterBlock + k] / kSize;
            fftw_execute(forward);
            std::memcpy(&coefficients[static_cast<size_t>(m) * kBins], spectrum, sizeof(fftw_complex) * kBins);
        }
    }
    ~FftwPartitionedFilter()
    {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(inverse);
        fftw_free(frame);
        fftw_free(spectrum);
        fftw_free(sum);
    }

    // Stores each sample in the newer half of the input and hands out a result of the previous
    // block, hence the delay of 128 samples; the first 128 results are 0. The position carries
    // over between calls, so count need not be a multiple of the block.
    void Process(int* out, const int* in, int count)
    {
        for (int i = 0; i < count; ++i) {
            input[kFilterBlock + position] = in[i];
            out[i] = static_cast<int>(output[position]);
            if (++position == kFilterBlock)
                FinishBlock();
        }
    }

private:
    static constexpr int kSize = 2 * kFilterBlock;
    // A real transform of 256 points has 256 / 2 + 1 = 129 distinct bins; the others are their
    // conjugates.
    static constexpr int kBins = kFilterBlock + 1;

    void FinishBlock()
    {
        position = 0;
        // The frame holds the previous 128 samples and then the new 128. It must be copied before
        // the memmove, which overwrites the older half with the newer one for the next block.
        std::memcpy(frame, input.data(), kSize * sizeof(double));
        std::memmove(input.data(), input.data() + kFilterBlock, kFilterBlock * sizeof(double));
        fftw_execute(forward);
        newest = (newest + 1) % partitions;
        std::memcpy(&history[static_cast<size_t>(newest) * kBins], spectrum, sizeof(fftw_complex) * kBins);
        // The sum starts from zero for each block, as the loop accumulates into it and the inverse
        // transform may destroy its input.
        std::fill_n(&sum[0][0], 2 * kBins, 0.0);
        for (int m = 0; m < partitions; ++m) {
            const std::complex<double>* c = &coefficients[static_cast<size_t>(m) * kBins];
            // Partition m needs the spectrum from m blocks ago. Adding partitions keeps the index
            // from going negative: with newest 1 and m 3, (1 - 3 + 32) % 32 = 30.
            const std::complex<double>* h = &history[static_cast<size_t>((newest - m + partitions) % partitions) * kBins];
            auto* s = reinterpret_cast<std::complex<double>*>(sum);
            for (int k = 0; k < kBins; ++k)
                s[k] += c[k] * h[k];
        }
        fftw_execute(inverse);
        // Only the second half is a true convolution; the first 128 points contain wrapped-round
        // products and are discarded.
        std::memcpy(output, frame + kFilterBlock, kFilterBlock * sizeof(double));
    }

    // Members are initialised in this order, and the plans need the buffers, so the buffers must
    // stay declared before them.
    int partitions;
    double* frame;
    fftw_complex* spectrum;
    fftw_complex* sum;
    std::vector<std::complex<double>> coefficients;
    std::vector<std::complex<double>> history;
    fftw_plan forward;
    fftw_plan inverse;
    std::vector<double> input;
    double output[kFilterBlock] = {};
    int position = 0;
    int newest = 0;
};

void Filter_FFTWLatency128(benchmark::State& state)
{
    FftwPartitionedFilter filter(Noise(kFilterTaps, 4));
    const std::vector<int> in = FilterInput();
    std::vector<int> out(kFilterSamples);
    for (auto _ : state) {
        filter.Process(out.data(), in.data(), kFilterSamples);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFilterSamples);
}

void Filter_Direct(benchmark::State& state)
{
    const std::vector<double> taps = Noise(kFilterTaps, 4);
    const std::vector<int> in = FilterInput();
    std::vector<double> history(kFilterTaps + kFilterSamples, 0.0);
    std::vector<int> out(kFilterSamples);
    for (auto _ : state) {
        // Keeps the last 4094 samples of the previous pass in front of the new ones, so the oldest
        // tap of the first output, x[-4094], reads history[0].
        std::memmove(history.data(), history.data() + kFilterSamples, (kFilterTaps - 1) * sizeof(double));
        for (int i = 0; i < kFilterSamples; ++i)
            history[kFilterTaps - 1 + i] = in[i];
        for (int i = 0; i < kFilterSamples; ++i) {
            const double* x = &history[kFilterTaps - 1 + i];
            double y = 0;
            for (int t = 0; t < kFilterTaps; ++t)
                y += taps[t] * x[-t];
            out[i] = static_cast<int>(y);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFilterSamples);
}

} // namespace

BENCHMARK(FFT_Ours)->Name("FFT/Ours")->RangeMultiplier(2)->Range(256, 4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(FFT_FFTW)->Name("FFT/FFTW")->RangeMultiplier(2)->Range(256, 4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(FFT_FFTWSplit)->Name("FFT/FFTWSplit")->RangeMultiplier(2)->Range(256, 4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(Filter_Ours)->Name("Filter4095x8192/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Filter_FFTWLatency128)->Name("Filter4095x8192/FFTWLatency128")->Unit(benchmark::kMicrosecond);
BENCHMARK(Filter_Direct)->Name("Filter4095x8192/Direct")->Unit(benchmark::kMicrosecond);

BENCH_PAIRS_MAIN()
