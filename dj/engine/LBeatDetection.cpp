#include "LBeatDetection.h"

#include "LBPMBandFilters.h"
#include "LFFT.h"
#include "LFFTFrame.h"
#include "LFFTWindow.h"
#include "LMemorySource.h"
#include "LSPConvChannels.h"
#include "LSPFilterIIRBiquad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr double kHopSeconds = 0.0004;
constexpr double kWindowSeconds = 0.1;
constexpr double kThresholdSigmas = 0.7;
constexpr double kSmallestRise = 1.1920928955078125e-07;
constexpr double kWeakestStrengthPercent = 0.5;
constexpr int kSmoothingPoints = 31;
constexpr int kLargestTransformBits = 15;
constexpr int kLowestPeakBin = 2;
constexpr int kHighestPeakBin = 199;
constexpr int kMaxCandidates = 20;
constexpr double kRefineRangeBPM = 2;
constexpr double kRefineStepBPM = 0.05;
constexpr int kSquareShift = 13; // squares are summed as a high and a low part
constexpr double kBandProgressShare = 0.05;

struct BandFilter {
    const double (*table)[5];
    int sections;
    double gain;
    int riseConstant;
};

const BandFilter kBands[kBandCount] = {
    {iir_biquads_80, 2, kBPMBandGain80, 50},
    {iir_biquads_80to160, 4, iir_biquads_g_80to160, 50},
    {iir_biquads_160to320, 4, iir_biquads_g_160to320, 50},
    {iir_biquads_320to640, 4, iir_biquads_g_320to640, 50},
    {iir_biquads_640to1280, 4, iir_biquads_g_640to1280, 40},
    {iir_biquads_1280to2560, 4, iir_biquads_g_1280to2560, 30},
    {iir_biquads_2560to4000, 4, iir_biquads_g_2560to4000, 20},
    {iir_biquads_4000to6000, 4, iir_biquads_g_4000to6000, 20},
    {iir_biquads_6000to8000, 4, iir_biquads_g_6000to8000, 10},
    {iir_biquads_8000, 2, iir_biquads_g_8000, 10},
    {nullptr, 0, 0, 50},
};

// The running sum of squares of the envelope window, kept as the sums of the
// squares' high and low parts. 64-bit parts never wrap, also for sources
// louder than 16-bit full scale.
struct SquareSum {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    static std::uint64_t Square(int sample)
    {
        const std::int64_t s = sample >> 5;
        return std::uint64_t(s * s);
    }
    void Add(int sample)
    {
        const std::uint64_t q = Square(sample);
        high += q >> kSquareShift;
        low += q & ((1u << kSquareShift) - 1);
    }
    void Remove(int sample)
    {
        const std::uint64_t q = Square(sample);
        high -= q >> kSquareShift;
        low -= q & ((1u << kSquareShift) - 1);
    }
    double Mean(int window) const
    {
        const std::uint64_t S = high + (low >> kSquareShift);
        const std::uint64_t w = std::uint64_t(window);
        return double((S / w) << kSquareShift) + double(((S % w) << kSquareShift) / w);
    }
};

int LargestPowerOfTwoBits(int frames)
{
    int bits = 0;
    while (bits < kLargestTransformBits && (2 << bits) <= frames)
        ++bits;
    return bits;
}

} // namespace

LBeatDetection::LBeatDetection(LProcessSoundSourceBPMDetectionData& r, const LSoundSource& monoSource)
    : record(r),
      mono(monoSource),
      rate(monoSource.GetSampleRate()),
      hop(int(rate * kHopSeconds)),
      window(std::min(kBlockSamples - hop, int(rate * kWindowSeconds)))
{
}

bool LBeatDetection::HoldTrackInMemory(LProcessInterface& job)
{
    if (mono.Error() || mono.IsStreaming())
        return true;
    const int length = std::clamp(mono.GetEndSample(), 0, kAnalysedSamples);
    std::vector<int> samples(size_t(length) * mono.GetChannels());
    mono.Seek(0);
    for (int read = 0; read < length;) {
        if (job.IsToStop())
            return false;
        const int part = std::min(kBlockSamples, length - read);
        mono.Read(samples.data() + size_t(read) * mono.GetChannels(), part);
        read += part;
    }
    mono = LSoundSource(new LMemorySource(std::move(samples), rate, mono.GetChannels(), mono.GetPeakCeiling()));
    return true;
}

void LBeatDetection::SetProgress(double value) const { record.progress.store(value, std::memory_order_relaxed); }

double LBeatDetection::BinTempo(int bin, int points) const
{
    return double(rate) * bin * 60 / (double(points) * hop);
}

LSoundSource LBeatDetection::BandSignal(subband_t band) const
{
    if (band == kBandMono)
        return mono;
    LSoundSource upstream = mono;
    LSPFilterIIRBiquad filter(kBands[band].sections, kBands[band].table, kBands[band].gain);
    return filter.OpenSource(upstream);
}

bool LBeatDetection::Envelope(LProcessInterface& job, const LSoundSource& signal, int length, int band,
                              std::vector<double>& env) const
{
    std::vector<int> buffer(2 * kBlockSamples);
    signal.Seek(0);
    signal.Read(buffer.data(), kBlockSamples);
    SquareSum sum;
    for (int i = 0; i < window; ++i)
        sum.Add(buffer[size_t(i)]);
    env[0] = sum.Mean(window);
    size_t set = 1;
    int held = kBlockSamples;
    int read = kBlockSamples;
    int start = 0; // of the window, in the buffer
    const double progressBase = kBandProgressShare * band;
    while (read < length && set < env.size()) {
        if (job.IsToStop())
            return false;
        const int part = std::min(kBlockSamples, length - read);
        signal.Read(buffer.data() + kBlockSamples, part);
        read += part;
        held += part;
        while (start + hop + window < held && set < env.size()) {
            for (int i = 0; i < hop; ++i) {
                sum.Add(buffer[size_t(start + window + i)]);
                sum.Remove(buffer[size_t(start + i)]);
            }
            start += hop;
            env[set++] = sum.Mean(window);
        }
        if (length > kBlockSamples)
            SetProgress(progressBase + kBandProgressShare * read / double(length - kBlockSamples));
        std::copy(buffer.begin() + kBlockSamples, buffer.end(), buffer.begin());
        start -= kBlockSamples;
        held -= kBlockSamples;
    }
    return true;
}

void LBeatDetection::PickOnsets(const std::vector<double>& env, int W, int band)
{
    const int F = int(env.size());
    if (F <= W)
        return;
    std::vector<double> d(size_t(F), 0.0);
    double meanAbs = 0;
    for (int i = W; i < F; ++i) {
        d[size_t(i)] = env[size_t(i)] - env[size_t(i - W)];
        meanAbs += std::fabs(d[size_t(i)]);
    }
    const int count = F - W;
    meanAbs /= count;
    double variance = 0;
    for (int i = W; i < F; ++i) {
        const double dev = std::fabs(d[size_t(i)]) - meanAbs;
        variance += dev * dev;
    }
    const double threshold = kThresholdSigmas * std::sqrt(variance / count);

    LList<LBeat> found;
    double largest = kSmallestRise;
    int lastPeak = -1;
    for (int i = W; i < F;) {
        if (d[size_t(i)] < threshold) {
            ++i;
            continue;
        }
        int peak = i;
        double best = 0;
        for (int k = std::max(W, i - W); k < std::min(i + W, F); ++k) {
            if (d[size_t(k)] > best) {
                best = d[size_t(k)];
                peak = k;
            }
        }
        if (peak == lastPeak) {
            i = peak + W + 1;
            continue;
        }
        auto* beat = new LBeat;
        beat->frame = peak;
        beat->strength = d[size_t(i)];
        beat->band = band;
        found.Append(beat);
        largest = std::max(largest, std::max(d[size_t(peak)], 0.0));
        lastPeak = peak;
        i = std::min(i + W, F) + 1;
    }
    while (LBeat* beat = found.RemoveFirst()) {
        beat->strength = beat->strength * 100 / largest;
        beat->position = beat->frame * hop;
        if (beat->strength < kWeakestStrengthPercent)
            delete beat;
        else
            record.beats.Append(beat);
    }
}

bool LBeatDetection::ProcessBand(LProcessInterface& job, subband_t band)
{
    const LSoundSource signal = BandSignal(band);
    const int rise = std::min(int(kBands[band].riseConstant * 2.5 + 0.5), kBlockSamples / hop);
    const int length = std::min(signal.GetEndSample(), kAnalysedSamples);
    frames = length / hop;
    if (frames < 1)
        return true;
    std::vector<double> env(size_t(frames), 0.0);
    if (!Envelope(job, signal, length, band, env))
        return false;
    PickOnsets(env, rise, band);
    return true;
}

std::vector<double> LBeatDetection::OnsetSignal() const
{
    std::vector<double> o(size_t(frames), 0.0);
    for (const LBeat* beat = record.beats.GetFirst(); beat; beat = beat->next)
        if (beat->band != kBandMono && beat->frame >= 0 && beat->frame < frames)
            o[size_t(beat->frame)] = beat->strength;
    const LHammingWindow hamming(kSmoothingPoints);
    constexpr int half = kSmoothingPoints / 2;
    std::vector<double> q(size_t(frames), 0.0);
    for (int k = 0; k < frames; ++k) {
        if (o[size_t(k)] == 0)
            continue;
        for (int t = std::max(0, k - half); t <= std::min(frames - 1, k + half); ++t)
            q[size_t(t)] += hamming[unsigned(k - t + half)] * o[size_t(k)];
    }
    return q;
}

bool LBeatDetection::CombineBeats(LProcessInterface& job)
{
    job.SetProgress(0);
    if (frames < 1)
        return true;
    record.beats.Sort([](const LBeat& a, const LBeat& b) { return a.position < b.position; });
    const std::vector<double> q = OnsetSignal();
    SetProgress(0.55);
    job.SetProgress(0.55);

    const int bits = LargestPowerOfTwoBits(frames);
    const int N = 1 << bits;
    if (N / 2 <= kHighestPeakBin + 1)
        return true;
    const LFFT fft{static_cast<unsigned long>(bits)};
    const LRectangularWindow rectangular{static_cast<unsigned long>(N)};
    LFFTFrame frame{static_cast<unsigned long>(N)};
    std::vector<double> M(size_t(N / 2), 0.0);
    for (int m = 0; (m + 1) * std::int64_t(N) <= frames; ++m) {
        if (job.IsToStop())
            return false;
        frame.LoadRealSamples(q.data() + size_t(m) * N, unsigned(N), rectangular);
        fft.DoFFT(frame.Re(), frame.Im());
        for (int j = 0; j < N / 2; ++j)
            M[size_t(j)] += std::sqrt(frame.Re()[j] * frame.Re()[j] + frame.Im()[j] * frame.Im()[j]);
    }

    std::vector<int> peaks;
    for (int j = kLowestPeakBin; j <= kHighestPeakBin; ++j) {
        const double v = M[size_t(j)];
        if (v > M[size_t(j - 2)] && v > M[size_t(j - 1)] && v > M[size_t(j + 1)] && v > M[size_t(j + 2)])
            peaks.push_back(j);
    }
    std::stable_sort(peaks.begin(), peaks.end(), [&](int a, int b) { return M[size_t(a)] > M[size_t(b)]; });
    if (peaks.size() > size_t(kMaxCandidates))
        peaks.resize(size_t(kMaxCandidates));
    // Each candidate is refined over at least half the spacing of two bins on
    // either side, so together the candidates cover every tempo of the range;
    // a fixed +-2 BPM left gaps (140 BPM lay between the windows of two bins
    // and came out as 139.7).
    refineHalfRange = std::max(kRefineRangeBPM, BinTempo(1, N) / 2 + kRefineStepBPM);
    std::vector<double> candidates;
    for (int bin : peaks) {
        const double tempo = BinTempo(bin, N);
        if (tempo + refineHalfRange > kLowestBPM && tempo - refineHalfRange < kHighestBPM)
            candidates.push_back(tempo);
    }
    if (candidates.empty())
        return true;
    SetProgress(0.7);
    job.SetProgress(0.7);
    bool stopped = false;
    Refine(job, candidates, stopped);
    return !stopped;
}

void LBeatDetection::Refine(LProcessInterface& job, const std::vector<double>& candidates, bool& stopped)
{
    // The onsets of each band with their strengths, so every tempo tried
    // walks flat arrays.
    std::vector<int> positions[kBandCount];
    std::vector<double> strengths[kBandCount];
    for (const LBeat* beat = record.beats.GetFirst(); beat; beat = beat->next) {
        positions[beat->band].push_back(beat->position);
        strengths[beat->band].push_back(beat->strength);
    }
    const double progressStep = 0.29 / double(candidates.size());
    double progress = 0.7;
    double bestScore = 0;
    std::vector<double> scores(size_t(kPhases) * kBandCount);
    for (double t0 : candidates) {
        if ((stopped = job.IsToStop()))
            return;
        job.SetProgress(progress);
        const double hi = t0 + refineHalfRange <= kLowestBPM ? kLowestBPM : std::min(t0 + refineHalfRange, kHighestBPM);
        const double lo = t0 - refineHalfRange <= kLowestBPM ? kLowestBPM : std::min(t0 - refineHalfRange, kHighestBPM);
        for (double t = lo; t < hi; t += kRefineStepBPM) {
            if ((stopped = job.IsToStop()))
                return;
            const int P = int(1.0 / t * 60 * rate);
            const int step = P / kPhases;
            if (P <= 0)
                continue;
            // Every band's score at every phase; the best is then taken in
            // the order phase by phase, band by band.
            for (int band = 0; band < kBandCount; ++band) {
                double bandScores[kPhases];
                ScorePhases(positions[band].data(), strengths[band].data(), positions[band].size(), P, step,
                            bandScores);
                for (int p = 0; p < kPhases; ++p)
                    scores[size_t(p) * kBandCount + size_t(band)] = bandScores[p];
            }
            for (int p = 0; p < kPhases; ++p) {
                if ((stopped = job.IsToStop()))
                    return;
                for (int band = 0; band < kBandCount; ++band) {
                    if (positions[band].empty())
                        continue;
                    const double score = scores[size_t(p) * kBandCount + size_t(band)];
                    if (score > bestScore) {
                        bestScore = score;
                        record.bpm = t;
                        record.offset = p * step;
                    }
                }
            }
        }
        progress += progressStep;
        SetProgress(progress);
    }
}

void LBeatDetection::ScorePhases(const int* positions, const double* strengths, size_t n, int P, int step,
                                 double scores[kPhases])
{
    std::fill(scores, scores + kPhases, 0.0);
    if (n == 0 || P <= 0 || step <= 0)
        return;
    // The phases p whose point c = p * step has 2c below limit.
    const long long twoStep = 2LL * step;
    auto countBelow = [twoStep](long long limit) {
        return limit <= 0 ? 0 : int(std::min<long long>(kPhases, (limit - 1) / twoStep + 1));
    };
    // Runs of constant and slope, summed by differences: score(p) = A(p) + B(p) * p.
    double constant[kPhases + 1] = {};
    double slope[kPhases + 1] = {};
    auto addRun = [&](int from, int to, double a, double b) {
        if (from >= to)
            return;
        constant[from] += a;
        constant[to] -= a;
        slope[from] += b;
        slope[to] -= b;
    };
    const double half = P * 0.5;
    for (size_t i = 0; i < n; ++i) {
        long long r = positions[i] % P;
        if (r < 0)
            r += P;
        const double s = strengths[i];
        const double k = s / half;  // the share falls by k per sample of distance
        const double perPhase = k * step;
        // d = |r - c| up to half a beat, P - |r - c| beyond; integer bounds
        // (2|r - c| against P) keep the exact split of the direct sum.
        const int b1 = countBelow(2 * r - P);      // c < r - P/2: d = P - r + c
        const int b2 = countBelow(2 * r + 1);      // ... c <= r: d = r - c
        const int b3 = countBelow(2 * r + P + 1);  // ... c <= r + P/2: d = c - r; beyond: d = P - c + r
        addRun(0, b1, s - k * double(P - r), -perPhase);
        addRun(b1, b2, s - k * double(r), perPhase);
        addRun(b2, b3, s + k * double(r), -perPhase);
        addRun(b3, kPhases, s - k * double(P + r), perPhase);
    }
    double a = 0;
    double b = 0;
    for (int p = 0; p < kPhases; ++p) {
        a += constant[p];
        b += slope[p];
        scores[p] = (a + b * p) / double(n);
    }
}

LProcessResult Process(LProcessInterface& job, LProcessSoundSourceBPMDetectionData& record)
{
    record.beats.Clear();
    record.bpm = LProcessSoundSourceBPMDetectionData::kNoBPM;
    record.offset = 0;
    record.progress = 0.0;
    job.SetStatus("Detecting beats...", 0);
    record.sampleRate = record.source.GetSampleRate();
    LSPConvChannels toMono(1);
    LSoundSource mono = toMono.OpenSource(record.source);
    LBeatDetection detection(record, mono);
    // A hop of 0 (rates below 2500 Hz) or a source in error cannot be analysed.
    if (record.source.Error() || detection.GetHop() <= 0)
        return kProcessFailed;
    if (job.IsToStop() || !detection.HoldTrackInMemory(job))
        return kProcessStopped;
    for (int band = 0; band < kBandCount; ++band) {
        if (band > 0) {
            record.progress = kBandProgressShare * band;
            job.SetProgress(record.progress);
        }
        if (!detection.ProcessBand(job, subband_t(band)) || job.IsToStop())
            return kProcessStopped;
    }
    record.progress = 0.55;
    job.SetProgress(1.0);
    job.SetStatus("Combining beats...", 0);
    job.SetProgress(0);
    if (!detection.CombineBeats(job) || job.IsToStop())
        return kProcessStopped;
    record.progress = 1.0;
    job.SetProgress(1.0);
    if (!record.beats.IsEmpty())
        return kProcessDone;
    // No onset at all: a track shorter than 2 s counts as one beat.
    record.offset = 0;
    const int length = mono.GetEndSample();
    if (length > 0 && length < 2 * record.sampleRate) {
        record.bpm = double(record.sampleRate) * 60 / length;
        return kProcessDone;
    }
    record.bpm = LProcessSoundSourceBPMDetectionData::kNoBPM;
    return kProcessFailed;
}
