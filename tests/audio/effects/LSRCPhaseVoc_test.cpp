#include "LEffectMath.h"
#include "LFFT.h"
#include "LLoopSource.h"
#include "LPhaseVocAnalysis.h"
#include "LSPPhaseVoc.h"
#include "LSRCPhaseVoc.h"
#include "LSRCReverse.h"
#include "LSRCSpeed.h"
#include "TempoTestSignals.h"
#include "LVectorPath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

LSRCPhaseVoc* Vocoder(LSoundSource& source)
{
    return dynamic_cast<LSRCPhaseVoc*>(source.Get());
}

TEST(LSRCPhaseVoc, FrameAndHopsFollowRateAndRatio)
{
    struct Case {
        int rate;
        double ratio;
        int fftSize;
        int synthesisHop;
        int analysisHop;
        int latency;
    };
    const Case cases[] = {
        // The latency counts the upstream frames read beyond the frame played
        // next: half a frame less the analysis hop.
        {44100, 1.0, 2048, 256, 256, 768},
        {48000, 1.0, 2048, 256, 256, 768},
        {44100, 2.0, 2048, 256, 512, 512},
        {44100, 1.1, 2048, 256, 282, 742},
        {44100, 0.5, 2048, 256, 128, 896},
        {22050, 1.0, 1024, 128, 128, 384},
        {8000, 1.0, 256, 32, 32, 96},
    };
    for (const Case& c : cases) {
        LSoundSource upstream(new LValuesSource(SineValues(440, c.rate, 1, c.rate), 1, 0x7FFF0, c.rate));
        LSoundSource stage = LSPPhaseVoc(c.ratio, true).OpenSource(upstream);
        LSRCPhaseVoc* vocoder = Vocoder(stage);
        ASSERT_NE(vocoder, nullptr);
        EXPECT_EQ(vocoder->GetFFTSize(), c.fftSize) << c.rate << " " << c.ratio;
        EXPECT_EQ(vocoder->GetSynthesisHop(), c.synthesisHop) << c.rate << " " << c.ratio;
        EXPECT_EQ(vocoder->GetAnalysisHop(), c.analysisHop) << c.rate << " " << c.ratio;
        std::vector<int> out(1);
        stage.Read(out.data(), 1);  // the first read starts the stage
        EXPECT_EQ(vocoder->GetLatency(), c.latency) << c.rate << " " << c.ratio;
        EXPECT_EQ(stage.GetPeakCeiling(), 2 * 0x7FFF0);
    }
}

TEST(LSRCPhaseVoc, OutputLengthIsTheInputsOverTheRatio)
{
    for (double ratio : {0.5, 0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 2.0}) {
        LSoundSource upstream(new LValuesSource(SineValues(440, 88200, 2), 2));
        LSoundSource stage = LSPPhaseVoc(ratio, true).OpenSource(upstream);
        EXPECT_EQ(stage.GetEndSample(), static_cast<int>(88200 / ratio)) << ratio;
        // Reading the whole length consumes the input up to about its end.
        ReadAll(stage, stage.GetEndSample());
        EXPECT_NEAR(upstream.GetPositionSample(), 88200, 2048 + 2 * 512) << ratio;

        LSoundSource upstream2(new LValuesSource(SineValues(440, 88200, 2), 2));
        EXPECT_EQ(LSPPhaseVoc(ratio, false).OpenSource(upstream2).GetEndSample(), 88200) << ratio;
    }
}

// A clip synced from 120 to 100 BPM, a deck from 128 to 126, and ratios whose
// Hs x ratio is no whole number: the upstream is read at the ratio itself, not at
// the nearest one a whole hop gives, or a pitch-locked sound drifts off its beat
// (at 100/120 a whole hop alone would lose about 50 frames a beat).
TEST(LSRCPhaseVoc, LongPlayReadsTheUpstreamAtExactlyTheRatio)
{
    constexpr int kRate = 44100;
    for (double ratio : {100.0 / 120, 126.0 / 128, 0.9, 1.1, 1.0 + 1.0 / 3}) {
        LSoundSource upstream(new LValuesSource(SineValues(440, kRate * 40, 1), 1));
        LSoundSource stage = LSPPhaseVoc(ratio, true).OpenSource(upstream);
        ReadAll(stage, 100);
        const int from = upstream.GetPositionSample();
        constexpr int kPlayed = kRate * 20;
        ReadAll(stage, kPlayed);
        // Within a hop either way: where within a hop the reads stop.
        EXPECT_NEAR(upstream.GetPositionSample() - from, kPlayed * ratio, 256 * ratio + 1) << ratio;
        EXPECT_NEAR(stage.GetPositionSample(), 100 + kPlayed, 2) << ratio << ": the stage's own place";
    }
}

TEST(LSRCPhaseVoc, SineKeepsItsFrequencyAtEveryRatio)
{
    for (double hz : {220.0, 1000.0, 3000.0}) {
        for (double ratio : {0.5, 0.8, 0.9, 1.1, 1.25, 1.5, 2.0}) {
            LSoundSource upstream(new LValuesSource(SineValues(hz, 44100 * 2, 2), 2));
            LSoundSource stage = LSPPhaseVoc(ratio, true).OpenSource(upstream);
            const int frames = stage.GetEndSample();
            const std::vector<int> out = ReadAll(stage, frames, 1000);
            for (int c = 0; c < 2; ++c) {
                const double measured = MeasuredFrequency(out, 2, c, 4096, frames - 4096);
                EXPECT_NEAR(measured, hz, hz * 0.005) << hz << " Hz at " << ratio;
            }
            // The level stays near the input's (within 1.5 dB).
            const double level = RootMeanSquare(out, 2, 0, 4096, frames - 4096);
            EXPECT_NEAR(20 * std::log10(level / (kTestAmplitude / std::sqrt(2.0))), 0, 1.5) << hz << " " << ratio;
        }
    }
}

// Rising zero crossings of one channel, placed by linear interpolation.
std::vector<double> RisingCrossings(const std::vector<int>& values, int channelCount, int first, int last)
{
    std::vector<double> crossings;
    for (int f = first + 1; f < last; ++f) {
        const double a = values[static_cast<std::size_t>(f - 1) * channelCount];
        const double b = values[static_cast<std::size_t>(f) * channelCount];
        if (a < 0 && b >= 0)
            crossings.push_back(f - 1 + (-a) / (b - a));
    }
    return crossings;
}

// How far the crossings stray from evenly spaced ones (a least-squares line), in frames.
double CrossingFlutter(const std::vector<double>& crossings)
{
    const double count = static_cast<double>(crossings.size());
    double sumI = 0, sumC = 0, sumII = 0, sumIC = 0;
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        sumI += i, sumC += crossings[i], sumII += static_cast<double>(i) * i, sumIC += i * crossings[i];
    }
    const double slope = (count * sumIC - sumI * sumC) / (count * sumII - sumI * sumI);
    const double start = (sumC - slope * sumI) / count;
    double squares = 0;
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const double residual = crossings[i] - (start + slope * i);
        squares += residual * residual;
    }
    return std::sqrt(squares / count);
}

TEST(LSRCPhaseVoc, ToneKeepsAnEvenPhaseFromHopToHop)
{
    // A steady tone comes out with evenly spaced zero crossings: no phase flutter at the
    // hop rate, which would show as a pitch error over any stretch of the output.
    for (double hz : {220.0, 1000.0}) {
        for (double ratio : {0.9, 1.1, 1.5}) {
            LSoundSource upstream(new LValuesSource(SineValues(hz, 44100 * 3, 1), 1));
            LSoundSource stage = LSPPhaseVoc(ratio, true).OpenSource(upstream);
            const int frames = stage.GetEndSample();
            const std::vector<int> out = ReadAll(stage, frames);
            const std::vector<double> crossings = RisingCrossings(out, 1, frames / 5, frames * 4 / 5);
            ASSERT_GT(crossings.size(), 100u);
            EXPECT_LT(CrossingFlutter(crossings), 0.005) << hz << " Hz at " << ratio;
        }
    }
}

TEST(LSRCPhaseVoc, ReadSizesDoNotChangeTheOutput)
{
    const std::vector<int> input = SineValues(700, 44100, 2);
    LSoundSource a(new LValuesSource(input, 2));
    LSoundSource b(new LValuesSource(input, 2));
    LSoundSource stageA = LSPPhaseVoc(1.3, true).OpenSource(a);
    LSoundSource stageB = LSPPhaseVoc(1.3, true).OpenSource(b);
    EXPECT_EQ(ReadAll(stageA, 30000, 8192), ReadAll(stageB, 30000, 77));
}

// Three seconds of stereo music-like sound: a chord of harmonics, different on each
// channel, over a beat of noise bursts from a fixed generator, so that the output
// passes through peaks, regions, transients and silence alike.
std::vector<int> MusicValues()
{
    constexpr int kFrames = 44100 * 3;
    std::vector<int> values(static_cast<std::size_t>(kFrames) * 2);
    std::uint32_t noise = 12345;
    for (int f = 0; f < kFrames; ++f) {
        const double t = f / 44100.0;
        double left = 0;
        double right = 0;
        for (int h = 1; h <= 6; ++h) {
            left += std::sin(2 * M_PI * 110 * h * t) / h + std::sin(2 * M_PI * 164.81 * h * t) / (2 * h);
            right += std::sin(2 * M_PI * 146.83 * h * t) / h;
        }
        noise = noise * 1664525u + 1013904223u;
        const int sinceBeat = f % 22050;
        const double drum = sinceBeat < 4000 ? (static_cast<int>(noise >> 8) / 8388608.0 - 1) *
                                                   std::exp(-sinceBeat / 600.0)
                                             : 0;
        values[2 * static_cast<std::size_t>(f)] = static_cast<int>(kTestAmplitude * (0.2 * left + 0.4 * drum));
        values[2 * static_cast<std::size_t>(f) + 1] = static_cast<int>(kTestAmplitude * (0.2 * right + 0.4 * drum));
    }
    return values;
}

// FNV-1a over the samples' bytes.
std::uint64_t Checksum(const std::vector<int>& values)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (int v : values)
        for (int b = 0; b < 4; ++b) {
            hash ^= (static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF;
            hash *= 1099511628211ull;
        }
    return hash;
}

TEST(LSRCPhaseVoc, OutputStaysSampleForSampleWhatItWas)
{
    // The checksums of the stretched sound at every speed a deck plays, taken from the
    // vocoder before its work per frame was cut down: the faster forms must give the
    // same samples, bit for bit. (At 0.9 and 1.1 Hs x ratio is no whole number: those
    // two were taken again when the hops began to take turns around it.)
    struct Case {
        double ratio;
        std::uint64_t checksum;
    };
    const Case cases[] = {
        {0.5, 0x2b0aabf745f0cdfeull}, {0.75, 0x7a1d709bb0a359b9ull}, {0.9, 0x9d688b15ecb6f7d6ull},
        {1.1, 0x07c2ffb88bd1b859ull}, {1.5, 0x41116fc31a4a1a92ull}, {2.0, 0xdbbb0b65bd78b300ull},
    };
    const std::vector<int> input = MusicValues();
    // On every vector path this processor has, so that the narrower kernels a wider
    // processor never takes by itself are held to the same samples.
    for (LVectorPath path : {LVectorPath::kAvx512, LVectorPath::kAvx2, LVectorPath::kBaseline}) {
        if (static_cast<int>(path) > static_cast<int>(ProcessorVectorPath()))
            continue;
        CapVectorPath(path);
        for (const Case& c : cases) {
            LSoundSource upstream(new LValuesSource(input, 2));
            LSoundSource stage = LSPPhaseVoc(c.ratio, true).OpenSource(upstream);
            const std::vector<int> out = ReadAll(stage, stage.GetEndSample(), 1000);
            EXPECT_EQ(Checksum(out), c.checksum) << VectorPathName(path) << " path, speed " << c.ratio << ": 0x"
                                                 << std::hex << Checksum(out);
        }
    }
    CapVectorPath(LVectorPath::kAvx512);
}

TEST(LSRCPhaseVoc, OutputStaysSampleForSampleWhatItWasForOtherChannelCounts)
{
    // Mono, and channel counts whose last channel has no partner in the shared inverse
    // transform or that make several pairs: the checksums of the vocoder before its
    // arrays were taken over from frame to frame instead of copied.
    struct Case {
        int channels;
        double ratio;
        std::uint64_t checksum;
    };
    const Case cases[] = {
        {1, 0.75, 0x9e9da109dfeafcbbull}, {1, 1.5, 0x7030d11bcb4566b3ull}, {3, 0.75, 0x7bbf8f309952a716ull},
        {3, 1.5, 0x0178c0b9b6e92e30ull},  {6, 0.75, 0x7f19a26ef9be129cull}, {6, 1.5, 0xe5ee00c2fe84e205ull},
    };
    const std::vector<int> stereo = MusicValues();
    const int frames = static_cast<int>(stereo.size() / 2);
    for (const Case& c : cases) {
        // Left, right and their half difference, over and over.
        std::vector<int> values(static_cast<std::size_t>(frames) * c.channels);
        for (int f = 0; f < frames; ++f)
            for (int k = 0; k < c.channels; ++k) {
                const int left = stereo[2 * static_cast<std::size_t>(f)];
                const int right = stereo[2 * static_cast<std::size_t>(f) + 1];
                values[static_cast<std::size_t>(f) * c.channels + k] =
                    k % 3 == 0 ? left : k % 3 == 1 ? right : (left - right) / 2;
            }
        LSoundSource upstream(new LValuesSource(values, c.channels));
        LSoundSource stage = LSPPhaseVoc(c.ratio, true).OpenSource(upstream);
        const std::vector<int> out = ReadAll(stage, stage.GetEndSample(), 1000);
        EXPECT_EQ(Checksum(out), c.checksum)
            << c.channels << " channels, speed " << c.ratio << ": 0x" << std::hex << Checksum(out);
    }
}

TEST(LSRCPhaseVoc, SeekMapsOutputFramesToUpstreamFrames)
{
    struct Case {
        double ratio;
        bool flag;
        int position;
        int upstreamSeek;
    };
    const Case cases[] = {
        {2.0, true, 1000, 2000}, {0.5, true, 1000, 500}, {2.0, false, 1000, 1000}, {1.1, true, 10000, 11000},
    };
    for (const Case& c : cases) {
        auto* node = new SeekLogSource(SineValues(440, 88200, 1), 1);
        LSoundSource upstream(node);
        LSoundSource stage = LSPPhaseVoc(c.ratio, c.flag).OpenSource(upstream);
        node->seeks.clear();
        stage.Seek(c.position);
        ASSERT_FALSE(node->seeks.empty());
        EXPECT_EQ(node->seeks.front(), c.upstreamSeek) << c.ratio;
        // Positions count output frames from the place sought (upstream frames without
        // the flag), and every frame read moves them on by one (by the ratio). The
        // analysis hop is a whole number of frames, so 1.1 runs at 282 / 256 = 1.1016.
        const double step = c.flag ? 1.0 : c.ratio;
        EXPECT_EQ(stage.GetPositionSample(), c.position) << c.ratio;
        int previous = stage.GetPositionSample();
        std::vector<int> frame(1);
        for (int f = 0; f < 5000; ++f) {
            stage.Read(frame.data(), 1);
            const int now = stage.GetPositionSample();
            ASSERT_GE(now - previous, 0) << c.ratio << " " << f;
            ASSERT_LE(now - previous, step + 1) << c.ratio << " " << f;
            previous = now;
        }
        EXPECT_NEAR(previous, c.position + 5000 * step, 10) << c.ratio;
    }
}

TEST(LSRCPhaseVoc, SeekThenReadPlaysFromThatPlace)
{
    // A tone that changes from 500 Hz to 1500 Hz at frame 44100: seeking to the output
    // frame of the change at ratio 2 gives the second tone at once.
    std::vector<int> input = SineValues(500, 88200, 1);
    const std::vector<int> high = SineValues(1500, 88200, 1);
    std::copy(high.begin() + 44100, high.end(), input.begin() + 44100);
    LSoundSource upstream(new LValuesSource(input, 1));
    LSoundSource stage = LSPPhaseVoc(2.0, true).OpenSource(upstream);
    stage.Seek(22050 + 2048);
    const std::vector<int> out = ReadAll(stage, 8192);
    EXPECT_NEAR(MeasuredFrequency(out, 1, 0, 2048, 8192), 1500, 8);
}

// The largest step between neighbouring frames of one channel, from `first` on.
double LargestStep(const std::vector<int>& values, int channelCount, int first)
{
    double largest = 0;
    for (std::size_t f = static_cast<std::size_t>(first) + 1; f < values.size() / channelCount; ++f)
        largest = std::max(largest, std::fabs(static_cast<double>(values[f * channelCount]) -
                                              values[(f - 1) * channelCount]));
    return largest;
}

TEST(LSRCPhaseVoc, SeeksWhilePlayingJoinWithoutAStep)
{
    // A 441 Hz tone (100 frames a cycle) moves by at most 2 pi / 100 of its
    // amplitude per frame. A seek that restarted the synthesis would cut from
    // one frame's phase to another's, a step of up to twice the amplitude.
    const double slope = kTestAmplitude * 2 * M_PI / 100;
    struct Case {
        double ratio;
        int loopFrames;  // a loop of this many output frames over the stage; 0: seeks by hand
    };
    const Case cases[] = {{1.0, 22000}, {1.05, 22000}, {0.9, 22000}, {1.0, 0}, {1.25, 0}, {0.8, 0}};
    for (const Case& c : cases) {
        LSoundSource upstream(new LValuesSource(SineValues(441, 44100 * 6, 1), 1));
        LSoundSource stage = LSPPhaseVoc(c.ratio, true).OpenSource(upstream);
        std::vector<int> out;
        if (c.loopFrames > 0) {
            // Whole cycles in the upstream at every ratio: the loop itself is seamless.
            LSoundSource loop = LLoopSource().OpenSource(stage, 10000, 10000 + c.loopFrames);
            loop.Seek(10000);
            out = ReadAll(loop, 5 * c.loopFrames, 1000);
        } else {
            stage.Seek(5000);
            std::mt19937 random(7);
            std::uniform_int_distribution<int> place(0, 150000);
            std::uniform_int_distribution<int> run(1, 3000);
            for (int i = 0; i < 40; ++i) {
                const std::vector<int> part = ReadAll(stage, run(random), 700);
                out.insert(out.end(), part.begin(), part.end());
                stage.Seek(place(random));
            }
        }
        // From the first full frame on (the start fades in from silence).
        EXPECT_LT(LargestStep(out, 1, 2048), 2 * slope) << c.ratio << " " << c.loopFrames;
    }
}

TEST(LSRCPhaseVoc, AStartFadesInFromSilence)
{
    // A tone that starts at its zero crossing (a sound clip, a track played
    // from a cue point): the stage's first frame has phases of its own, so
    // without a fade-in the sound would start mid-wave, with a click.
    const double slope = kTestAmplitude * 2 * M_PI * 550 / 44100;
    for (double ratio : {0.97, 1.0, 1.03, 1.25}) {
        LSoundSource upstream(new LValuesSource(SineValues(550, 44100, 1), 1));
        LSoundSource stage = LSPPhaseVoc(ratio, true).OpenSource(upstream);
        const std::vector<int> out = ReadAll(stage, 4096, 1000);
        EXPECT_LT(std::abs(out[0]), slope) << ratio;
        EXPECT_LT(LargestStep(out, 1, 0), 2 * slope) << ratio;
    }
}

TEST(LSRCPhaseVoc, TheAudioAtAPlaceIsPlayedWhenThePositionSaysSo)
{
    // 500 Hz that turns into 1500 Hz at upstream frame 44100: the stage plays
    // the change when its position says it is there. A start that skipped the
    // first hop would play everything a hop early. Within a pair of frames the
    // older frame's audio lies up to Ha - Hs upstream frames behind the newer's.
    std::vector<int> input = SineValues(500, 88200, 1);
    const std::vector<int> high = SineValues(1500, 88200, 1);
    std::copy(high.begin() + 44100, high.end(), input.begin() + 44100);
    for (double ratio : {1.0, 2.0, 0.8}) {
        LSoundSource upstream(new LValuesSource(input, 1));
        LSoundSource stage = LSPPhaseVoc(ratio, true).OpenSource(upstream);
        stage.Seek(10000);
        EXPECT_EQ(stage.GetPositionSample(), 10000);
        const int change = static_cast<int>(44100 / ratio);
        std::vector<int> out;
        int said = -1;  // the output frame at which the position reached the change
        for (int frame = 0; frame < 60000 && (said < 0 || frame < said + 4000); ++frame) {
            if (said < 0 && stage.GetPositionSample() >= change)
                said = frame;
            out.push_back(0);
            stage.Read(&out.back(), 1);
        }
        ASSERT_GT(said, 0) << ratio;
        // Where the high tone's level passes the low tone's, in steps of 16 frames.
        int crossed = -1;
        for (int at = 0; at + 256 < static_cast<int>(out.size()) && crossed < 0; at += 16) {
            auto power = [&](double hz) {
                double re = 0, im = 0;
                for (int i = 0; i < 256; ++i) {
                    re += out[at + i] * std::cos(2 * M_PI * hz * i / 44100);
                    im += out[at + i] * std::sin(2 * M_PI * hz * i / 44100);
                }
                return re * re + im * im;
            };
            if (power(1500) > power(500))
                crossed = at + 128;
        }
        const auto* vocoder = Vocoder(stage);
        const double spread = std::abs(vocoder->GetAnalysisHop() - vocoder->GetSynthesisHop()) / ratio;
        EXPECT_NEAR(crossed, said, 64 + spread) << ratio;
    }
}

TEST(LSRCPhaseVoc, FarAndNegativeRatiosPickTheirStages)
{
    LSoundSource upstream(new LValuesSource(SineValues(440, 44100, 1), 1));
    LSoundSource far = LSPPhaseVoc(9.0, true).OpenSource(upstream);
    EXPECT_NE(dynamic_cast<LSRCSpeed*>(far.Get()), nullptr);
    LSoundSource farBack = LSPPhaseVoc(-9.0, true).OpenSource(upstream);
    EXPECT_NE(dynamic_cast<LSRCSpeed*>(farBack.Get()), nullptr);

    LSoundSource back = LSPPhaseVoc(-0.5, true).OpenSource(upstream);
    LSRCPhaseVoc* vocoder = Vocoder(back);
    ASSERT_NE(vocoder, nullptr);
    EXPECT_EQ(vocoder->GetRatio(), 0.5);
    EXPECT_NE(dynamic_cast<const LSRCReverse*>(vocoder->GetUpstream().Get()), nullptr);
}

TEST(LSRCPhaseVoc, BackwardsPlaysTheSoundInReverse)
{
    // A rising tone played backwards falls.
    std::vector<int> input = SineValues(500, 88200, 1);
    const std::vector<int> high = SineValues(1500, 88200, 1);
    std::copy(high.begin() + 44100, high.end(), input.begin() + 44100);
    LSoundSource upstream(new LValuesSource(input, 1));
    upstream.Seek(88200);
    LSoundSource stage = LSPPhaseVoc(-1.0, true).OpenSource(upstream);
    const std::vector<int> out = ReadAll(stage, 80000);
    EXPECT_NEAR(MeasuredFrequency(out, 1, 0, 5000, 35000), 1500, 8);
    EXPECT_NEAR(MeasuredFrequency(out, 1, 0, 50000, 75000), 500, 3);
}

TEST(LSRCPhaseVoc, SilenceAndSoundAfterItPassThrough)
{
    std::vector<int> input(44100, 0);
    const std::vector<int> tone = SineValues(1000, 44100, 1);
    input.insert(input.end(), tone.begin(), tone.end());
    LSoundSource upstream(new LValuesSource(input, 1));
    LSoundSource stage = LSPPhaseVoc(1.25, true).OpenSource(upstream);
    const std::vector<int> out = ReadAll(stage, stage.GetEndSample());
    for (int f = 0; f < 30000; ++f)
        ASSERT_EQ(out[f], 0) << f;
    EXPECT_NEAR(MeasuredFrequency(out, 1, 0, 40000, 65000), 1000, 5);
}

TEST(LSRCPhaseVoc, UnservableRatesAndFailedBuffersGiveAnErrorStatus)
{
    // 5 seconds of 255 channels at 768 kHz is more than a stage may hold.
    LSoundSource huge(new LValuesSource(std::vector<int>(255), 255, 0x7FFF0, 768000));
    LSoundSource refused = LSPPhaseVoc(1.1, true).OpenSource(huge);
    EXPECT_EQ(refused.GetStatus(), kSoundStatusErrorSource);

    LSoundSource tooFast(new LValuesSource(std::vector<int>(4), 1, 0x7FFF0, 2000000));
    LSoundSource unsupported = LSPPhaseVoc(1.1, true).OpenSource(tooFast);
    EXPECT_EQ(unsupported.GetStatus(), kSoundStatusUnsupported);
    for (LSoundSource* stage : {&refused, &unsupported}) {
        std::vector<int> out(static_cast<std::size_t>(100) * stage->GetChannels(), 9);
        stage->Read(out.data(), 100);
        stage->Seek(10);
        for (int v : out)
            ASSERT_EQ(v, 0);
    }

    LSoundSource broken;
    EXPECT_EQ(LSPPhaseVoc(1.1, true).OpenSource(broken).GetStatus(), kSoundStatusUpstreamError);
}

TEST(PhaseVocAnalysis, PeaksAreLocalMaximaAboveTheThreshold)
{
    struct Case {
        std::vector<double> magnitudes;
        std::vector<int> peaks;
    };
    const Case cases[] = {
        {{0, 1, 0, 2, 0}, {1, 3}},
        {{0, 1, 1, 0}, {2}},              // a flat top counts at its right end
        {{0, 100, 0, 0.5, 0}, {1}},       // -46 dB is below -40 dB
        {{0, 100, 0, 1.07, 0}, {1, 3}},   // -39.4 dB rounds to -39
        {{0, 100, 0, 1.05, 0}, {1}},      // -39.6 dB rounds to -40
        {{5, 4, 3, 2, 1}, {}},            // the ends never count
        {{0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> peaks(c.magnitudes.size());
        int count = -1;
        FindPeaks(c.magnitudes.data(), static_cast<int>(c.magnitudes.size()), peaks.data(), count,
                  LdB<signed char>(-40));
        peaks.resize(count);
        EXPECT_EQ(peaks, c.peaks);
    }
}

TEST(PhaseVocAnalysis, PeaksOfALongSpectrumAreThoseOfABinByBinSearch)
{
    // A spectrum of 1025 bins with ties, flat tops and peaks on both sides of every
    // 256-bin and 8-bin boundary; checked against the rule written out bin by bin.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 6);
    std::vector<double> m(1025);
    for (double& v : m)
        v = level(random) < 2 ? 0.5 : std::pow(2.0, level(random));
    m[300] = 1000;  // puts the -40 dB floor (10.6) between the levels
    for (int edge : {255, 256, 257, 511, 512, 513, 768, 1023})
        m[edge] = 64 + edge % 7;
    const double floor = 1000 * std::pow(10.0, -39.5 / 20);
    std::vector<int> expected;
    for (int k = 1; k + 1 < static_cast<int>(m.size()); ++k) {
        const double rising = m[k] - m[k - 1];
        const bool top = rising > 0 || (rising == 0 && k >= 2 && m[k - 1] - m[k - 2] > 0);
        if (m[k + 1] - m[k] < 0 && top && m[k] > floor)
            expected.push_back(k);
    }
    ASSERT_GT(expected.size(), 50u);
    std::vector<int> peaks(m.size());
    int count = -1;
    FindPeaks(m.data(), static_cast<int>(m.size()), peaks.data(), count, LdB<signed char>(-40));
    peaks.resize(count);
    EXPECT_EQ(peaks, expected);
}

// The peak rule written out bin by bin: above the right neighbour, above the left one
// or level with it where that one rose, and above the floor threshold dB under the
// largest magnitude (the level rounded half away from zero).
std::vector<int> PeaksBinByBin(const std::vector<double>& m, int threshold)
{
    std::vector<int> peaks;
    double largest = 0;
    for (double v : m)
        largest = v > largest ? v : largest;
    if (!(largest > 0) || threshold >= 127)
        return peaks;
    const double floor = largest * std::pow(10.0, (threshold < -127 ? -HUGE_VAL : threshold + 0.5) / 20);
    for (int k = 1; k + 1 < static_cast<int>(m.size()); ++k) {
        const double rising = m[k] - m[k - 1];
        const double before = k >= 2 ? m[k - 1] - m[k - 2] : 0.0;
        if (m[k + 1] - m[k] < 0 && (rising > 0 || (rising == 0 && before > 0)) && m[k] > floor)
            peaks.push_back(k);
    }
    return peaks;
}

// Spectra drawn from each pool (its first value in every other bin of odd lengths), of
// every length from 3 to lastCount bins and of the extra counts, searched at each
// threshold in the pool's precision: the peaks of the bin-by-bin rule over their doubles.
template <class T>
void ExpectPeaksOfTheRuleBinByBin(const std::vector<std::vector<T>>& pools, const std::vector<int>& thresholds,
                                  int lastCount, const std::vector<int>& extraCounts, unsigned seed)
{
    std::vector<int> counts;
    for (int count = 3; count <= lastCount; ++count)
        counts.push_back(count);
    counts.insert(counts.end(), extraCounts.begin(), extraCounts.end());
    // On every vector path this processor has, each with its own word and tail forms.
    for (LVectorPath path : {LVectorPath::kAvx512, LVectorPath::kAvx2, LVectorPath::kBaseline}) {
        if (static_cast<int>(path) > static_cast<int>(ProcessorVectorPath()))
            continue;
        CapVectorPath(path);
        std::mt19937 random(seed);
        for (const std::vector<T>& pool : pools)
            for (int threshold : thresholds)
                for (int count : counts) {
                    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
                    std::vector<T> m(count);
                    for (T& v : m)
                        v = pick(random) == 0 && count % 2 ? pool[0] : pool[pick(random)];
                    std::vector<int> peaks(m.size());
                    int found = -1;
                    FindPeaks(m.data(), count, peaks.data(), found, LdB<signed char>(threshold));
                    ASSERT_GE(found, 0);
                    peaks.resize(found);
                    ASSERT_EQ(peaks, PeaksBinByBin(std::vector<double>(m.begin(), m.end()), threshold))
                        << VectorPathName(path) << " path, " << count << " bins, threshold " << threshold
                        << ", first value " << pool[0];
                }
    }
    CapVectorPath(LVectorPath::kAvx512);
}

TEST(PhaseVocAnalysis, PeaksOfUnusualSpectraAreThoseOfABinByBinSearch)
{
    // Every length from 3 to 200 bins (partial vectors, words of 64 bins and their
    // ends), over magnitudes a frame can hold and some it should not: zeros of both
    // signs, subnormals, the largest finite values, infinity and NaN, level runs and
    // alternating bins, at thresholds from none to all.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> pools = {
        {0.0, -0.0, 1.0, 2.0},
        {tiny, 2 * tiny, 3 * tiny, 0.0, 1e-310},
        {huge, huge / 2, 1.0, 0.0},
        {inf, 1.0, 2.0, 0.0},
        {nan, 1.0, 2.0, 3.0},
        {1.0, 1.0, 1.0, 2.0},  // mostly level runs
        {1e-3, 1e3, 1e-300, 1e300},
    };
    ExpectPeaksOfTheRuleBinByBin(pools, {-128, -127, -40, 0, 126, 127}, 200, {}, 5);
}

TEST(PhaseVocAnalysis, PeaksOfSinglePrecisionMagnitudesAreThoseOfTheirDoubles)
{
    // The same in single precision (as the vocoder makes its magnitudes), also at the
    // 1024 bins of 44.1 kHz, with levels of infinity, and floors that fall between two
    // floats (the largest times an irrational power of ten).
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> pools = {
        {0.0f, -0.0f, 1.0f, 2.0f},
        {tiny, 2 * tiny, 3 * tiny, 0.0f, 1e-40f},
        {huge, huge / 2, 1.0f, 0.0f},
        {inf, inf, 1.0f, 2.0f, 0.0f},
        {nan, 1.0f, 2.0f, 3.0f},
        {1.0f, 1.0f, 1.0f, 2.0f},
        {1e-3f, 1e3f, 1e-30f, 1e30f},
        // Under a largest of 99 the -40 and -39 dB floors round up to the float next to
        // them: the floats that lie just above them.
        {99.0f, 1.04866123f, 1.17661726f, 1.0f, 0.5f},
    };
    ExpectPeaksOfTheRuleBinByBin(pools, {-128, -127, -40, -39, 0, 1, 126, 127}, 200, {1024}, 9);
}

TEST(PhaseVocAnalysis, StereoCrossFadeIsTruncatedFrameByFrame)
{
    // Every count up to past two vectors of eight (the remainders), over sums that
    // truncate toward zero, lie beyond the range of int or are not numbers: each
    // sample as LTruncToInt makes it from the same products and sum.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 0.75, -0.75, 1e5 + 0.5, -1e5 - 0.5, 2147483647.5, 3e9, -2147483648.9,
                             -3e9, nan, inf, -inf, 524287.99};
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
    for (int count = 0; count <= 19; ++count) {
        std::vector<double> fade(count), older0(count), older1(count), newer0(count), newer1(count);
        for (int i = 0; i < count; ++i) {
            fade[i] = static_cast<double>(count - i) / (count + 1);
            older0[i] = values[pick(random)];
            older1[i] = values[pick(random)];
            newer0[i] = values[pick(random)];
            newer1[i] = values[pick(random)];
        }
        std::vector<int> out(2 * static_cast<std::size_t>(count) + 1, 7);
        CrossFadeStereo(fade.data(), older0.data(), older1.data(), newer0.data(), newer1.data(), count, out.data());
        for (int i = 0; i < count; ++i) {
            const double h = fade[i];
            const double left = h * older0[i];
            const double right = h * older1[i];
            EXPECT_EQ(out[2 * i], LTruncToInt(left + (1 - h) * newer0[i])) << count << " " << i;
            EXPECT_EQ(out[2 * i + 1], LTruncToInt(right + (1 - h) * newer1[i])) << count << " " << i;
        }
        EXPECT_EQ(out.back(), 7) << "written past the frames, count " << count;
    }
}

TEST(PhaseVocAnalysis, UnwrapOfUnusualPhasesIsThatOfOneBinAtATime)
{
    // Every length from 0 to 100 bins (partial vectors and their ends), over phases a
    // frame holds and values it should not: jumps exactly at the cut and just past it,
    // zeros of both signs, subnormals, huge values, infinities and NaN. Checked value by
    // value against the rule written out bin by bin.
    const double cut = M_PI + kSignFlipToleranceRadians;
    const double lowCut = -M_PI + kSignFlipToleranceRadians;
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> pools[] = {
        {0.0, -0.0, cut, -cut, lowCut, -lowCut, std::nextafter(cut, 10.0), std::nextafter(lowCut, -10.0)},
        {M_PI, -M_PI, 3.0, -3.0, 0.5, -0.5},
        {std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), 1e-300, 0.0},
        {1e300, -1e300, 1.0, std::numeric_limits<double>::max()},
        {inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1.0, -2.5},
    };
    for (LVectorPath path : {LVectorPath::kAvx512, LVectorPath::kAvx2, LVectorPath::kBaseline}) {
        if (static_cast<int>(path) > static_cast<int>(ProcessorVectorPath()))
            continue;
        CapVectorPath(path);
        std::mt19937 random(9);
        for (const std::vector<double>& pool : pools)
            for (int count = 0; count <= 100; ++count) {
                std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
                std::vector<double> phases(count);
                for (double& v : phases)
                    v = pool[pick(random)];
                std::vector<double> expected(count);
                int turns = 0;
                for (int i = 0; i < count; ++i) {
                    if (i == 0) {
                        expected[i] = phases[i];  // the first bin as it is (a zero keeps its sign)
                        continue;
                    }
                    const double jump = phases[i] - phases[i - 1];
                    turns += (jump < lowCut) - (jump > cut);
                    const double shift = 2 * M_PI * turns;
                    expected[i] = phases[i] + shift;
                }
                std::vector<double> unwrapped(count);
                UnwrapPhase(phases.data(), unwrapped.data(), count);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(unwrapped[i]), std::bit_cast<std::uint64_t>(expected[i]))
                        << VectorPathName(path) << " path, bin " << i << " of " << count << ": " << unwrapped[i]
                        << " for " << expected[i];
            }
    }
    CapVectorPath(LVectorPath::kAvx512);
}

TEST(PhaseVocAnalysis, SplitOfTwoFramesTransformedTogetherGivesEachOnesSpectrum)
{
    for (int bits : {3, 8, 11}) {
        const int n = 1 << bits;
        std::mt19937 random(bits);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::vector<double> a(n), b(n), re(n), im(n);
        for (int i = 0; i < n; ++i)
            re[i] = a[i] = value(random), im[i] = b[i] = value(random);
        const LFFT fft(bits);
        fft.DoFFTToBitReversed(re.data(), im.data());
        std::vector<double> aRe(n / 2 + 1), aIm(n / 2 + 1), bRe(n / 2 + 1), bIm(n / 2 + 1);
        SplitPairSpectra(re.data(), im.data(), fft.GetBitReverse(), n, 0.5 / n, aRe.data(), aIm.data(), bRe.data(),
                         bIm.data());
        // Each against the scaled transform of that frame alone.
        std::vector<double> zero(n, 0.0), onlyA = a, onlyB = b, zeroA = zero, zeroB = zero;
        fft.DoFFT(onlyA.data(), zeroA.data());
        fft.DoFFT(onlyB.data(), zeroB.data());
        for (int k = 0; k <= n / 2; ++k) {
            ASSERT_NEAR(aRe[k], onlyA[k], 1e-14) << bits << " " << k;
            ASSERT_NEAR(aIm[k], zeroA[k], 1e-14) << bits << " " << k;
            ASSERT_NEAR(bRe[k], onlyB[k], 1e-14) << bits << " " << k;
            ASSERT_NEAR(bIm[k], zeroB[k], 1e-14) << bits << " " << k;
        }
    }
}

TEST(PhaseVocAnalysis, UnwrapRemovesTurnsBetweenNeighbours)
{
    const std::vector<double> phases = {3.0, -3.0, 2.9, -2.0, 0.5};
    std::vector<double> unwrapped(phases.size());
    UnwrapPhase(phases.data(), unwrapped.data(), 5);
    const std::vector<double> expected = {3.0, -3.0 + 2 * M_PI, 2.9, -2.0 + 2 * M_PI, 0.5 + 2 * M_PI};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(unwrapped[i], expected[i], 1e-12) << i;
    for (double x : {0.0, 3.0, -3.0, 7.0, -7.0, 100.0})
        EXPECT_NEAR(std::remainder(PrincipalArgument(x) - x, 2 * M_PI), 0, 1e-9) << x;
    EXPECT_GE(PrincipalArgument(M_PI), -M_PI);
    EXPECT_LE(PrincipalArgument(M_PI), M_PI);
}

TEST(PhaseVocAnalysis, UnwrapTakesHalfTurnsBetweenNeighboursOneWay)
{
    // Neighbours half a turn apart (the sidelobes of a windowed tone), a hair either
    // side of it, unwrap to the same +pi wherever the pair lies on the circle.
    for (double base = -3.1; base < 3.15; base += 0.1) {
        for (double hair : {-1e-7, 0.0, 1e-7, 0.05}) {
            const double phases[2] = {base, std::remainder(base + M_PI + hair, 2 * M_PI)};
            double unwrapped[2];
            UnwrapPhase(phases, unwrapped, 2);
            ASSERT_NEAR(unwrapped[1] - unwrapped[0], M_PI + hair, 1e-9) << base << " " << hair;
        }
    }
    // Jumps clearly past a half turn still lose or gain a whole turn.
    const double phases[3] = {0.0, M_PI + 0.3, 0.0};
    double unwrapped[3];
    UnwrapPhase(phases, unwrapped, 3);
    EXPECT_NEAR(unwrapped[1], -M_PI + 0.3, 1e-12);
    EXPECT_NEAR(unwrapped[2], 0.0, 1e-12);
}

TEST(PhaseVocAnalysis, LoadedFrameIsTheChannelRotatedUnderBothWindows)
{
    // Mono, stereo and a count of channels without a loop of its own.
    for (int channels : {1, 2, 3}) {
        const int n = 16;
        std::vector<int> samples(static_cast<std::size_t>(n) * channels);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int>(i * 37 % 101) - 50;
        std::vector<double> window(n), weighted(n), re(n), im(n);
        for (int i = 0; i < n; ++i)
            window[i] = 0.5 + i * 0.01, weighted[i] = window[i] * i;
        const int channel = channels - 1;
        LoadRotatedFrame(samples.data() + channel, channels, window.data(), weighted.data(), n, re.data(), im.data());
        for (int i = 0; i < n; ++i) {
            const int from = (i + n / 2) % n;
            const double x = samples[static_cast<std::size_t>(from) * channels + channel];
            ASSERT_EQ(re[i], x * window[from]) << channels << " " << i;
            ASSERT_EQ(im[i], x * weighted[from]) << channels << " " << i;
        }
    }
}

TEST(PhaseVocAnalysis, JoinedSpectraTransformBackToBothFrames)
{
    // The spectra of two real frames, each transformed alone, joined and transformed
    // back together: the inverse leaves sample i at the bit-reversed place of i. Without
    // a second frame the imaginary part comes back silent.
    for (int bits : {3, 8, 9, 11}) {
        const int n = 1 << bits;
        std::mt19937 random(bits + 100);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::vector<double> frames[2], spectraRe[2], spectraIm[2];
        const LFFT fft(bits);
        for (int f = 0; f < 2; ++f) {
            frames[f].resize(n);
            for (double& v : frames[f])
                v = value(random);
            spectraRe[f] = frames[f];
            spectraIm[f].assign(n, 0.0);
            fft.DoFFT(spectraRe[f].data(), spectraIm[f].data());
        }
        std::vector<double> re(n), im(n);
        for (bool second : {true, false}) {
            JoinPairSpectra(spectraRe[0].data(), spectraIm[0].data(), second ? spectraRe[1].data() : nullptr,
                            second ? spectraIm[1].data() : nullptr, n, re.data(), im.data());
            fft.DoInverseFFTToBitReversed(re.data(), im.data());
            for (int i = 0; i < n; ++i) {
                const unsigned at = fft.GetBitReverse()[i];
                ASSERT_NEAR(re[at], frames[0][i], 1e-12) << bits << " " << i;
                ASSERT_NEAR(im[at], second ? frames[1][i] : 0.0, 1e-12) << bits << " " << i << " " << second;
            }
        }
    }
}

// The single-precision forms of the frame loading, the split and the join give the
// double-precision results (from the same values), rounded to float where they write
// float.
TEST(PhaseVocAnalysis, SinglePrecisionFramesAndSpectraMatchTheDoubleOnes)
{
    for (int bits : {3, 4, 9, 11}) {
        const int n = 1 << bits;
        std::mt19937 random(bits + 200);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (int channels : {1, 2, 3}) {
            std::vector<int> samples(static_cast<std::size_t>(n) * channels);
            for (int& s : samples)
                s = static_cast<int>(value(random) * 524288);
            std::vector<double> window(n), weighted(n), re(n), im(n);
            for (int i = 0; i < n; ++i)
                window[i] = 0.5 + value(random) * 0.5, weighted[i] = window[i] * i;
            std::vector<float> reFloat(n), imFloat(n);
            LoadRotatedFrame(samples.data() + 1 % channels, channels, window.data(), weighted.data(), n, re.data(),
                             im.data());
            LoadRotatedFrame(samples.data() + 1 % channels, channels, window.data(), weighted.data(), n,
                             reFloat.data(), imFloat.data());
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(reFloat[i], static_cast<float>(re[i])) << bits << " " << channels << " " << i;
                ASSERT_EQ(imFloat[i], static_cast<float>(im[i])) << bits << " " << channels << " " << i;
            }
        }
        std::vector<float> reFloat(n), imFloat(n);
        std::vector<double> re(n), im(n);
        for (int i = 0; i < n; ++i) {
            reFloat[i] = static_cast<float>(value(random)), imFloat[i] = static_cast<float>(value(random));
            re[i] = reFloat[i], im[i] = imFloat[i];
        }
        const LFFT fft(bits);
        std::vector<double> split[2][4];
        for (auto& half : split)
            for (auto& v : half)
                v.resize(n / 2 + 1);
        SplitPairSpectra(re.data(), im.data(), fft.GetBitReverse(), n, 0.5 / n, split[0][0].data(),
                         split[0][1].data(), split[0][2].data(), split[0][3].data());
        SplitPairSpectra(reFloat.data(), imFloat.data(), fft.GetBitReverse(), n, 0.5 / n, split[1][0].data(),
                         split[1][1].data(), split[1][2].data(), split[1][3].data());
        for (int part = 0; part < 4; ++part)
            for (int k = 0; k <= n / 2; ++k)
                ASSERT_EQ(split[1][part][k], split[0][part][k]) << bits << " " << part << " " << k;
        for (bool second : {true, false}) {
            const double* bRe = second ? split[0][2].data() : nullptr;
            const double* bIm = second ? split[0][3].data() : nullptr;
            JoinPairSpectra(split[0][0].data(), split[0][1].data(), bRe, bIm, n, re.data(), im.data());
            JoinPairSpectra(split[0][0].data(), split[0][1].data(), bRe, bIm, n, reFloat.data(), imFloat.data());
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(reFloat[i], static_cast<float>(re[i])) << bits << " " << second << " " << i;
                ASSERT_EQ(imFloat[i], static_cast<float>(im[i])) << bits << " " << second << " " << i;
            }
        }
    }
}

// The per-bin arrays a locked frame reads and updates, filled at random.
struct RandomLockedBins {
    RandomLockedBins(int bins, unsigned seed)
        : unwrapped(bins), phase(bins), magnitude(bins), synthesis(bins), analysis(bins), stored(bins), last(bins)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(-3.0, 3.0);
        for (int j = 0; j < bins; ++j) {
            unwrapped[j] = value(random) * 3, phase[j] = value(random), magnitude[j] = value(random) + 3;
            synthesis[j] = value(random) * 100, analysis[j] = value(random), stored[j] = value(random) / 10;
            last[j] = value(random) + 3;
        }
    }
    std::vector<double> unwrapped, phase, magnitude, synthesis, analysis, stored, last;
};

TEST(PhaseVocAnalysis, LockedRegionsFollowTheirPeaksBinByBin)
{
    // Regions of odd lengths (so the vector loops end part-way), a transient one and
    // one that starts again after a transient, against the rule written out per bin.
    const int bins = 40;
    // On every vector path this processor has: the region loops differ in their tails.
    for (LVectorPath path : {LVectorPath::kAvx512, LVectorPath::kAvx2, LVectorPath::kBaseline}) {
        if (static_cast<int>(path) > static_cast<int>(ProcessorVectorPath()))
            continue;
        CapVectorPath(path);
        RandomLockedBins random(bins, 3);
        auto& [unwrapped, phase, magnitude, synthesis, analysis, stored, last] = random;
        std::vector<double> level(bins), angle(bins);
        const std::vector<LockedRegion> regions = {
            {1, 2, unwrapped[1], 5.5, 0.11, false, false},  {2, 11, unwrapped[6], -7.25, 0.2, false, false},
            {11, 14, unwrapped[12], 1.0, 0.3, true, false}, {14, 27, unwrapped[20], 42.0, 0.4, false, true},
            {27, bins, unwrapped[30], 0.5, 0.5, false, false},
        };
        const double beta = 0.9;
        const double hop = 256;
        std::vector<double> expectSynthesis = synthesis, expectAnalysis = analysis, expectStored = stored;
        std::vector<double> expectLast = last, expectLevel(bins), expectAngle(bins);
        for (const LockedRegion& r : regions) {
            for (int j = r.start; j < r.end; ++j) {
                const double theta = r.transient ? hop * stored[j] + synthesis[j]
                                                 : (unwrapped[j] - r.peakUnwrapped) * beta + r.peakTheta;
                expectAngle[j] = theta;
                expectLevel[j] = r.transient ? last[j] : magnitude[j];
                expectSynthesis[j] = r.restart ? 0.0 : theta;
                expectAnalysis[j] = r.restart ? 0.0 : phase[j];
                expectStored[j] = r.frequency;
                expectLast[j] = magnitude[j];
            }
        }
        const LockedBins arrays = {unwrapped.data(), phase.data(), magnitude.data(), synthesis.data(), analysis.data(),
                                   stored.data(),    last.data(),  level.data(),     angle.data()};
        LockRegions(regions.data(), static_cast<int>(regions.size()), arrays, beta, hop);
        for (int j = 1; j < bins; ++j) {
            ASSERT_DOUBLE_EQ(angle[j], expectAngle[j]) << VectorPathName(path) << " " << j;
            ASSERT_EQ(level[j], expectLevel[j]) << VectorPathName(path) << " " << j;
            ASSERT_DOUBLE_EQ(synthesis[j], expectSynthesis[j]) << VectorPathName(path) << " " << j;
            ASSERT_EQ(analysis[j], expectAnalysis[j]) << VectorPathName(path) << " " << j;
            ASSERT_EQ(stored[j], expectStored[j]) << VectorPathName(path) << " " << j;
            ASSERT_EQ(last[j], expectLast[j]) << VectorPathName(path) << " " << j;
        }
    }
    CapVectorPath(LVectorPath::kAvx512);
}

TEST(PhaseVocAnalysis, LockingInPlaceLeavesTheSameStateOnceTheArraysAreTakenOver)
{
    // The vocoder's form: no copies of the state kept, the frame's magnitudes and phases
    // taken over as the next frame's, restart regions zeroed after; with and without a
    // transient region (without one the levels are read from the magnitudes in place).
    const int bins = 40;
    for (bool withTransient : {true, false}) {
        RandomLockedBins random(bins, 5);
        auto& [unwrapped, phase, magnitude, synthesis, analysis, stored, last] = random;
        std::vector<double> level(bins), angle(bins);
        const std::vector<LockedRegion> regions = {
            {1, 3, unwrapped[2], 5.5, 0.11, false, false},
            {3, 12, unwrapped[6], -7.25, 0.2, false, true},
            {12, 15, unwrapped[13], 1.0, 0.3, withTransient, false},
            {15, bins, unwrapped[30], 0.5, 0.5, false, true},
        };
        std::vector<double> expectSynthesis = synthesis, expectAnalysis = analysis, expectStored = stored;
        std::vector<double> expectLast = last, expectLevel(bins), expectAngle(bins);
        const LockedBins reference = {unwrapped.data(),      phase.data(),        magnitude.data(),
                                      expectSynthesis.data(), expectAnalysis.data(), expectStored.data(),
                                      expectLast.data(),      expectLevel.data(),  expectAngle.data()};
        LockRegions(regions.data(), static_cast<int>(regions.size()), reference, 0.9, 256);

        std::vector<double> frameMagnitude = magnitude, framePhase = phase;
        double* levels = withTransient ? level.data() : frameMagnitude.data();
        const LockedBins arrays = {unwrapped.data(), framePhase.data(), frameMagnitude.data(),
                                   synthesis.data(), analysis.data(),   stored.data(),
                                   last.data(),      levels,            angle.data()};
        LockRegionsInPlace(regions.data(), static_cast<int>(regions.size()), arrays, 0.9, 256);
        for (int j = 1; j < bins; ++j) {
            ASSERT_EQ(angle[j], expectAngle[j]) << withTransient << " " << j;
            ASSERT_EQ(levels[j], expectLevel[j]) << withTransient << " " << j;
            ASSERT_EQ(synthesis[j], expectSynthesis[j]) << withTransient << " " << j;
            ASSERT_EQ(stored[j], expectStored[j]) << withTransient << " " << j;
        }
        // The frame's arrays are now the state kept: as LockRegions wrote it.
        std::swap(frameMagnitude, last);
        std::swap(framePhase, analysis);
        RestartAnalysisPhases(regions.data(), static_cast<int>(regions.size()), analysis.data());
        for (int j = 1; j < bins; ++j) {
            ASSERT_EQ(last[j], expectLast[j]) << withTransient << " " << j;
            ASSERT_EQ(analysis[j], expectAnalysis[j]) << withTransient << " " << j;
        }
    }
}

TEST(PhaseVocAnalysis, FastAnglesMatchTheLibrary)
{
    for (double y = -3.7; y < 4; y += 0.37) {
        for (double x = -5.3; x < 5; x += 0.41)
            ASSERT_NEAR(PhaseAngle(y, x), std::atan2(y, x), 1e-9) << y << " " << x;
        ASSERT_NEAR(PhaseAngle(y, 0), std::atan2(y, 0), 1e-9) << y;
        ASSERT_NEAR(PhaseAngle(0, y), std::atan2(0, y), 1e-9) << y;
    }
    EXPECT_EQ(PhaseAngle(0, 0), 0);
    for (double angle : {0.0, 0.3, -0.3, 1.0, M_PI / 4, 2.0, -2.5, M_PI, 10.0, -123.456, 98765.4321, 3.0e7}) {
        double sine;
        double cosine;
        SineCosine(angle, sine, cosine);
        EXPECT_NEAR(sine, std::sin(angle), 1e-8) << angle;
        EXPECT_NEAR(cosine, std::cos(angle), 1e-8) << angle;
    }
}

} // namespace
