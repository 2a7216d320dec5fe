#include "LBeatDetection.h"

#include "LBPMBandFilters.h"
#include "LFFT.h"
#include "LFFTFrame.h"
#include "LFFTWindow.h"
#include "LSPConvChannels.h"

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
constexpr int kMaxSections = 4;
// Settling the beat grid.
constexpr int kLowBands = 4;          // below 640 Hz
constexpr int kFewestGridOnsets = 8;
constexpr double kBeatTolerance = 0.125; // of a beat, for an onset to be on it
constexpr double kRegularFit = 0.5;
constexpr double kFitMargin = 0.05;    // a grid other than the first must be this much better
constexpr double kGridPeriodSlack = 0.02;
constexpr double kRiseSpanSeconds = 0.01;
// Progress: the pass over the track, then picking onsets band by band.
constexpr double kAnalysisProgress = 0.44;
constexpr double kBandProgressShare = 0.01;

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

// ThreadSanitizer instruments the clones' resolver, which the loader runs
// before the sanitizer's runtime is up: that build keeps one version.
#ifdef __has_feature
#if __has_feature(thread_sanitizer)
#define VORN_BAND_CLONES
#endif
#endif
#ifndef VORN_BAND_CLONES
#define VORN_BAND_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif

// The ten band filters side by side. Every section of a band takes the
// sample its section before took one step earlier, so all sections of all
// bands run at once instead of one after the other: the eight bands of four
// sections are the eight lanes of one vector per section, the two bands of
// two sections share a vector of four lanes (section 0 of both, then
// section 1). A band's output thus comes sections - 1 samples late, and the
// stream is flushed by as many steps at its end. Each lane does the same
// operations in the same order as a band filtered on its own, never fused,
// so the energies do not depend on the machine. Sums the squares of every
// band and of the input per hop.
struct BandFilters {
    typedef double Eight __attribute__((vector_size(64)));
    typedef double Four __attribute__((vector_size(32)));
    static constexpr int kLongFirst = 1;  // bands 1..8 have kMaxSections sections
    static constexpr int kLongBands = 8;
    static constexpr int kShortBands[2] = {0, 9};  // two sections each
    static constexpr int kShortSections = 2;
    Eight b0[kMaxSections], b1[kMaxSections], b2[kMaxSections], a1[kMaxSections], a2[kMaxSections];
    Eight w1[kMaxSections] = {}, w2[kMaxSections] = {};
    Eight carried[kMaxSections - 1] = {};  // each section's last output, the next one's input
    Eight gain = {}, sum = {};
    Four shortB0, shortB1, shortB2, shortA1, shortA2;
    Four shortW1 = {}, shortW2 = {}, shortCarried = {}, shortGain = {}, shortSum = {};
    double monoSum = 0;
    // Samples of the hop under way at each group's output (negative: the
    // pipeline still fills), and the frames written.
    int inHop = 0, inHopLong = 1 - kMaxSections, inHopShort = 1 - kShortSections;
    size_t frameLong = 0, frameShort = 0;

    BandFilters()
    {
        for (int s = 0; s < kMaxSections; ++s)
            for (int l = 0; l < kLongBands; ++l) {
                const double* c = kBands[kLongFirst + l].table[s];
                b0[s][l] = c[0];
                b1[s][l] = c[1];
                b2[s][l] = c[2];
                a1[s][l] = c[3];
                a2[s][l] = c[4];
            }
        for (int l = 0; l < kLongBands; ++l)
            gain[l] = kBands[kLongFirst + l].gain;
        for (int s = 0; s < kShortSections; ++s)
            for (int b = 0; b < 2; ++b) {
                const int l = s * 2 + b;
                const double* c = kBands[kShortBands[b]].table[s];
                shortB0[l] = c[0];
                shortB1[l] = c[1];
                shortB2[l] = c[2];
                shortA1[l] = c[3];
                shortA2[l] = c[4];
            }
        shortGain[0] = kBands[kShortBands[0]].gain;
        shortGain[1] = kBands[kShortBands[1]].gain;
    }

    // One step: x enters every band's first section, every other section
    // takes its predecessor's last output.
    [[gnu::always_inline]] inline void Step(double x)
    {
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
        Eight v = gain * x;
        for (int s = 0; s < kMaxSections; ++s) {
            const Eight w = v - a1[s] * w1[s] - a2[s] * w2[s];
            const Eight y = b0[s] * w + b1[s] * w1[s] + b2[s] * w2[s];
            w2[s] = w1[s];
            w1[s] = w;
            if (s + 1 < kMaxSections) {
                v = carried[s];
                carried[s] = y;
            } else {
                sum += y * y;
            }
        }
        const Four in = {shortGain[0] * x, shortGain[1] * x, shortCarried[0], shortCarried[1]};
        const Four w = in - shortA1 * shortW1 - shortA2 * shortW2;
        const Four y = shortB0 * w + shortB1 * shortW1 + shortB2 * shortW2;
        shortW2 = shortW1;
        shortW1 = w;
        shortCarried = y;
        shortSum += y * y;
    }

    // Writes the hops the delayed groups completed with the last step.
    [[gnu::always_inline]] inline void EndOfStep(int hop, float* const* out)
    {
        if (++inHopLong == hop) {
            for (int l = 0; l < kLongBands; ++l)
                out[kLongFirst + l][frameLong] = float(sum[l]);
            sum = Eight{};
            inHopLong = 0;
            ++frameLong;
        }
        if (++inHopShort == hop) {
            out[kShortBands[0]][frameShort] = float(shortSum[2]);
            out[kShortBands[1]][frameShort] = float(shortSum[3]);
            shortSum = Four{};
            inHopShort = 0;
            ++frameShort;
        }
    }

    // Filters count samples; every completed hop of the input adds one value
    // to out[kBandMono] at frame onwards, and the bands' values follow as
    // their outputs come. Returns the hops of the input completed.
    // Built for AVX-512 and AVX2 too, where the machine has it: the same
    // operations in the same order, so the results do not depend on the
    // machine.
    VORN_BAND_CLONES size_t Run(const int* samples, int count, int hop, float* const* out, size_t frame)
    {
        const size_t first = frame;
        for (int i = 0; i < count; ++i) {
            const double x = samples[i];
            monoSum += x * x;
            Step(x);
            EndOfStep(hop, out);
            if (++inHop == hop) {
                out[kBandMono][frame] = float(monoSum);
                monoSum = 0;
                inHop = 0;
                ++frame;
            }
        }
        return frame - first;
    }

    // After the last sample: the steps that bring its output out of every
    // section.
    void Flush(int hop, float* const* out)
    {
        for (int i = 1; i < kMaxSections; ++i) {
            Step(0);
            EndOfStep(hop, out);
        }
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
      window(hop > 0 ? std::min(kBlockSamples - hop, int(rate * kWindowSeconds)) / hop * hop : 0)
{
}

bool LBeatDetection::AnalyseBands(LProcessInterface& job)
{
    frames = 0;
    if (mono.Error() || hop <= 0)
        return true;
    const int length = std::clamp(mono.GetEndSample(), 0, kAnalysedSamples);
    if (length / hop < 1)
        return true;
    const int total = length / hop * hop;
    for (auto& e : energy)
        e.reset(new float[size_t(length / hop)]); // every value is written below

    BandFilters filters;
    float* out[kBandCount];
    for (int band = 0; band < kBandCount; ++band)
        out[band] = energy[band].get();
    std::vector<int> block(size_t(kBlockSamples) * std::max<int>(1, mono.GetChannels()));
    mono.Seek(0);
    size_t frame = 0;
    for (int read = 0; read < total;) {
        if (job.IsToStop())
            return false;
        const int part = std::min(kBlockSamples, total - read);
        mono.Read(block.data(), part);
        frame += filters.Run(block.data(), part, hop, out, frame);
        read += part;
        SetProgress(kAnalysisProgress * read / total);
    }
    filters.Flush(hop, out);
    frames = int(frame);
    return true;
}

void LBeatDetection::SetProgress(double value) const { record.progress.store(value, std::memory_order_relaxed); }

double LBeatDetection::BinTempo(int bin, int points) const
{
    return double(rate) * bin * 60 / (double(points) * hop);
}

void LBeatDetection::PickOnsets(const std::vector<double>& env, int W, int band)
{
    const int F = int(env.size());
    if (F <= W)
        return;
    // Reused from band to band; every value read is written first.
    std::vector<double>& d = rises;
    d.resize(size_t(F));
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
        // The rise at frame k is the energy of the W hops that entered the
        // window since frame k - W less that of the W hops that left it; it
        // is largest when the entered part begins at the sound, that is
        // (k - W) * hop + window samples in, not at the window's start.
        beat->position = (beat->frame - W) * hop + window;
        if (beat->strength < kWeakestStrengthPercent)
            delete beat;
        else
            record.beats.Append(beat);
    }
}

bool LBeatDetection::ProcessBand(LProcessInterface& job, subband_t band)
{
    if (frames < 1 || !energy[band])
        return true;
    SetProgress(kAnalysisProgress + kBandProgressShare * int(band));
    if (job.IsToStop())
        return false;
    const int rise = std::min(int(kBands[band].riseConstant * 2.5 + 0.5), kBlockSamples / hop);
    // env[k]: the energy of samples k * hop to k * hop + window - 1; values
    // whose window runs past the end stay 0.
    std::vector<double>& env = envelope; // reused from band to band
    env.resize(size_t(frames));
    const int span = window / hop;
    const float* e = energy[band].get();
    double sum = 0;
    for (int j = 0; j < std::min(span, frames); ++j)
        sum += e[j];
    int k = 0;
    for (; k + span <= frames; ++k) {
        env[size_t(k)] = sum / window;
        sum += (k + span < frames ? double(e[k + span]) : 0.0) - e[k];
    }
    std::fill(env.begin() + k, env.end(), 0.0);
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
    // The onsets of each band with their strengths, so every tempo tried
    // walks flat arrays.
    for (const LBeat* beat = record.beats.GetFirst(); beat; beat = beat->next) {
        positions[beat->band].push_back(beat->position);
        strengths[beat->band].push_back(beat->strength);
    }
    bool stopped = false;
    Refine(job, candidates, stopped);
    if (stopped)
        return false;
    if (bestBand >= 0)
        SettleBeat();
    return true;
}

void LBeatDetection::Refine(LProcessInterface& job, const std::vector<double>& candidates, bool& stopped)
{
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
                        bestBand = band;
                    }
                }
            }
        }
        progress += progressStep;
        SetProgress(progress);
    }
}

bool LBeatDetection::FitGrid(const int* positions, const double* strengths, size_t n, Grid& grid)
{
    // A quarter of a beat first takes in onsets of a guess whose tempo is a
    // little off (it drifts away from the beats towards the track's ends);
    // the eighth then keeps only onsets near the fitted beats.
    for (double tolerance : {0.25, 0.125}) {
        const double P = grid.period;
        if (!(P > 0))
            return false;
        double sw = 0, sn = 0, sx = 0, snn = 0, snx = 0;
        double lowest = 0, highest = 0;
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            const double x = positions[i] - grid.beat;
            const double beat = std::round(x / P);
            if (std::fabs(x - beat * P) > tolerance * P)
                continue;
            const double w = strengths[i];
            sw += w;
            sn += w * beat;
            sx += w * x;
            snn += w * beat * beat;
            snx += w * beat * x;
            lowest = any ? std::min(lowest, beat) : beat;
            highest = any ? std::max(highest, beat) : beat;
            any = true;
        }
        const double det = sw * snn - sn * sn;
        if (!any || lowest == highest || !(det > 0))
            return false;
        const double period = (sw * snx - sn * sx) / det;
        const double at = (sx - period * sn) / sw;
        if (std::fabs(period - P) > kGridPeriodSlack * P)
            return false;
        grid.period = period;
        grid.beat += at;
    }
    return true;
}

struct LBeatDetection::Fit {
    double score = 0; // share of the onsets' strength on the beats x share of beats with an onset
    Grid grid;
};

LBeatDetection::Fit LBeatDetection::FitBand(int band, double tempo) const
{
    Fit fit;
    const std::vector<int>& pos = positions[band];
    const std::vector<double>& str = strengths[band];
    if (pos.size() < size_t(kFewestGridOnsets) || !(tempo > 0))
        return fit;
    const int P = int(1.0 / tempo * 60 * rate);
    const int step = P / kPhases;
    if (step <= 0)
        return fit;
    double scores[kPhases];
    ScorePhases(pos.data(), str.data(), pos.size(), P, step, scores);
    const int phase = int(std::max_element(scores, scores + kPhases) - scores);
    Grid grid{60.0 * rate / tempo, double(phase * step)};
    if (!FitGrid(pos.data(), str.data(), pos.size(), grid))
        return fit;
    const double first = std::round((pos.front() - grid.beat) / grid.period);
    const double last = std::round((pos.back() - grid.beat) / grid.period);
    std::vector<char> covered(size_t(last - first) + 1, 0);
    double on = 0, all = 0;
    for (size_t i = 0; i < pos.size(); ++i) {
        const double x = pos[i] - grid.beat;
        const double beat = std::round(x / grid.period);
        all += str[i];
        if (std::fabs(x - beat * grid.period) <= kBeatTolerance * grid.period) {
            on += str[i];
            covered[size_t(std::clamp(beat - first, 0.0, last - first))] = 1;
        }
    }
    const double recall = double(std::count(covered.begin(), covered.end(), 1)) / double(covered.size());
    fit.score = all > 0 ? on / all * recall : 0;
    fit.grid = grid;
    return fit;
}

void LBeatDetection::SettleBeat()
{
    // The mean weight over a band's onsets scores a grid of twice the tempo
    // as high as the right one (every onset still lies on a beat), and a band
    // of off-beat hats puts the beat between the kicks. So the beat is taken
    // from the lowest bands, kick drum and bass, at the tempo, its half or
    // its double, whichever grid has both its onsets on beats and its beats
    // on onsets; only when no low band is regular does the best band of the
    // refinement give it.
    const double tempo = record.bpm;
    std::vector<double> tempos{tempo};
    if (tempo / 2 >= kLowestBPM)
        tempos.push_back(tempo / 2);
    if (tempo * 2 <= kHighestBPM)
        tempos.push_back(tempo * 2);
    Fit best;
    for (int band = 0; band < kLowBands; ++band)
        for (double t : tempos) {
            const Fit fit = FitBand(band, t);
            if (fit.score > best.score + kFitMargin)
                best = fit;
        }
    if (best.score < kRegularFit) {
        best = Fit();
        for (double t : tempos) {
            const Fit fit = FitBand(bestBand, t);
            if (fit.score > best.score + kFitMargin)
                best = fit;
        }
    }
    if (!(best.grid.period > 0))
        return;
    const Grid grid = best.grid;
    const double beat = grid.beat + SharpestRise(grid);
    double offset = std::fmod(beat, grid.period);
    if (offset < 0)
        offset += grid.period;
    record.bpm = 60.0 * rate / grid.period;
    const int period = int(1.0 / record.bpm * 60 * rate);
    record.offset = std::clamp(int(offset), 0, std::max(0, period - 1));
}

double LBeatDetection::SharpestRise(const Grid& grid) const
{
    // The mono signal's energy folded over the beat period: hundreds of beats
    // add up to one sharp profile of a beat, hop by hop, free of the band
    // filters' delays and the coarse envelope. The beat is where it rises
    // most within a fifth of a beat of the grid.
    const float* e = energy[kBandMono].get();
    const int bins = int(std::ceil(grid.period / hop));
    if (!e || bins < 5)
        return 0;
    std::vector<double> profile(size_t(bins), 0.0);
    for (int j = 0; j < frames; ++j) {
        double phase = std::fmod(j * double(hop) + hop * 0.5 - grid.beat, grid.period);
        if (phase < 0)
            phase += grid.period;
        profile[size_t(std::min(bins - 1, int(phase / hop)))] += e[j];
    }
    // The rise at a bin: the energy of the span after it less that of the
    // span before it. Spans of about 10 ms smooth out the ripple of low notes
    // (a 50 Hz kick rises anew every half cycle) and still put a decaying
    // sound's rise where it begins.
    const int span = std::clamp(int(kRiseSpanSeconds * rate / hop + 0.5), 1, bins / 4);
    auto at = [&](int b) { return profile[size_t(((b % bins) + bins) % bins)]; };
    double after = 0, before = 0;
    const int reach = bins / 5;
    for (int i = 0; i < span; ++i) {
        after += at(-reach + i);
        before += at(-reach - 1 - i);
    }
    double largest = -1;
    int shift = 0;
    for (int d = -reach; d <= reach; ++d) {
        const double rise = after - before;
        if (rise > largest) {
            largest = rise;
            shift = d;
        }
        after += at(d + span) - at(d);
        before += at(d) - at(d - span);
    }
    return double(shift) * hop;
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
    if (job.IsToStop() || !detection.AnalyseBands(job))
        return kProcessStopped;
    for (int band = 0; band < kBandCount; ++band) {
        job.SetProgress(record.progress);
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
