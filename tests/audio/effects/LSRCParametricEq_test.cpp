/*
 * Checks a peaking equaliser band, from its coefficients up to whole sounds. Filter opens a fresh
 * stage over a list of samples and reads it to the end, so runs can be compared by their output
 * vectors. Results are held against the design formulas, an analytic magnitude, the sox equalizer
 * run as an outside program and, for bands that must change nothing, the input itself. Such bands
 * skip the recursion in Read, and one test takes both paths by turns over a shared upstream to
 * show that they agree.
 */
#include "EffectResponse.h"
#include "EffectTestSources.h"
#include "LSPParametricEq.h"
#include "LSRCParametricEq.h"

#include <gtest/gtest.h>

#include <climits>
#include <complex>

namespace {

constexpr int kRate = 44100;

// Each call builds a new stage, so no filter history passes from one run to the next. The settings
// object is a temporary that dies with its statement, so the stage must hold what it needs from
// it. Samples are interleaved, and a partial last frame would not be read.
std::vector<int> Filter(const std::vector<int>& in, int channels, signed char gainDb, int centreHz, double q,
                        int block = 4096, int rate = kRate)
{
    LSoundSource upstream(new LValuesSource(in, static_cast<unsigned char>(channels), 0x7FFF0, rate));
    LSoundSource stage = LSPParametricEq(gainDb, centreHz, q).OpenSource(upstream);
    return ReadAll(stage, static_cast<int>(in.size()) / channels, block);
}

// Two tones, a different one in each channel.
std::vector<int> TwoTones(double leftHz, double rightHz, int frames, double amplitude = 50000)
{
    // The default amplitude leaves room for boosts: 50000 at +12 dB is about 199000, below the
    // 0x7FFF0 that Filter declares.
    std::vector<int> samples(static_cast<std::size_t>(frames) * 2);
    for (int n = 0; n < frames; ++n) {
        samples[2 * n] = static_cast<int>(amplitude * std::sin(kTwoPiTest * leftHz * n / kRate));
        samples[2 * n + 1] = static_cast<int>(amplitude * std::sin(kTwoPiTest * rightHz * n / kRate));
    }
    return samples;
}

TEST(LSRCParametricEq, CoefficientsFollowTheCookbookPeakingDesign)
{
    struct Case {
        signed char gainDb;
        int centreHz;
        double q;
    };
    const Case cases[] = {{12, 1000, 1.4}, {-12, 60, 1.4}, {-127, 400, 1.4}, {6, 12000, 5.0}, {0, 55, 5.0}};
    for (const Case& c : cases) {
        // No rate is passed, so the expected values below rely on the source's default being
        // kRate.
        LSoundSource upstream(new LValuesSource({0}, 1));
        LSoundSource stage = LSPParametricEq(c.gainDb, c.centreHz, c.q).OpenSource(upstream);
        const auto& k = static_cast<LSRCParametricEq*>(stage.Get())->GetCoefficients();
        // The exponent is dB / 40 because the gain at the centre is a squared: 12 dB gives a of
        // about 1.995 and a gain of about 3.98.
        const double a = std::pow(10.0, c.gainDb * 0.025);
        const double w0 = c.centreHz * 6.283185307179586 / kRate;
        const double alpha = std::sin(w0) / (2 * c.q);
        // Scales by the leading denominator term, 1 + alpha / a, which then becomes 1 and drops
        // out of the recursion.
        const double n = 1 / (1 + alpha / a);
        EXPECT_NEAR(k.b0, (1 + alpha * a) * n, 1e-12) << int(c.gainDb) << " dB " << c.centreHz;
        EXPECT_NEAR(k.b1, -2 * std::cos(w0) * n, 1e-12);
        // Both come from the same expression, so they must match to the last bit.
        EXPECT_EQ(k.a1, k.b1);
        EXPECT_NEAR(k.b2, (1 - alpha * a) * n, 1e-12);
        EXPECT_NEAR(k.a2, (1 - alpha / a) * n, 1e-12);
    }
}

TEST(LSRCParametricEq, ZeroDecibelBandPassesEverySampleUnchanged)
{
    std::vector<int> noise(20000);
    unsigned seed = 7;
    for (int& x : noise) {
        seed = seed * 1103515245u + 12345u;
        // The shift leaves 24 bits, so the cast cannot turn negative and samples run from 0 to
        // 0x7FFEF.
        x = static_cast<int>(seed >> 8) % 0x7FFF0;
    }
    for (int centre : {55, 1000, 12000})
        EXPECT_EQ(Filter(noise, 2, 0, centre, 5.0), noise) << centre;
}

// Read skips the recursion of a band that passes the sound: it must be
// exactly what the recursion gives. Every deck band and a few others, at
// several rates, over signals that reach the ends of the int range.
TEST(LSRCParametricEq, PassThroughBandsSkipARecursionThatGivesEveryInputBack)
{
    std::vector<std::pair<const char*, std::vector<int>>> signals;
    // Calls value once per index in rising order, which the noise needs because it advances the
    // captured seed. Each signal holds 6000 values, used as 6000 mono or 3000 stereo frames.
    auto add = [&](const char* name, auto value) {
        std::vector<int> v(6000);
        for (int n = 0; n < int(v.size()); ++n)
            v[n] = value(n);
        signals.emplace_back(name, std::move(v));
    };
    unsigned seed = 11;
    add("silence", [](int) { return 0; });
    // Index 1 is the second frame in mono, but the right channel of the first frame in stereo.
    add("impulse", [](int n) { return n == 1 ? 0x7FFF0 : 0; });
    add("dc", [](int) { return -0x7FFF0; });
    add("alternating extremes", [](int n) { return n % 2 ? INT_MAX : INT_MIN; });
    // The half period of 37 is odd, so in stereo the edges fall on the right and left channel by
    // turns.
    add("square", [](int n) { return (n / 37) % 2 ? 0x7FFF0 : -0x7FFF0; });
    add("sine", [](int n) { return static_cast<int>(0x7FFF0 * std::sin(n * 0.0371)); });
    add("noise", [&](int) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>(seed);
    });
    struct Band {
        int centreHz;
        double q;
    };
    // 12000 Hz is above half of 22050, and 30000 Hz is above half of every rate here but 96000.
    // The list therefore covers bands that are left out as well as real bands at 0 dB.
    const Band bands[] = {{60, 1.4}, {120, 1.4}, {400, 1.4}, {2000, 1.4}, {12000, 1.4}, {55, 5.0}, {30000, 1.4}};
    for (int rate : {22050, 44100, 48000, 96000})
        for (const Band& band : bands)
            for (int channels : {1, 2})
                for (const auto& [name, signal] : signals) {
                    LSoundSource upstream(
                        new LValuesSource(signal, static_cast<unsigned char>(channels), 0x7FFF0, rate));
                    LSoundSource stage = LSPParametricEq(0, band.centreHz, band.q).OpenSource(upstream);
                    auto* eq = static_cast<LSRCParametricEq*>(stage.Get());
                    ASSERT_TRUE(eq->IsPassThrough()) << band.centreHz << " Hz at " << rate;
                    std::vector<int> recursed = signal;
                    // Runs the recursion directly, around the shortcut in Read, on a copy so that
                    // signal stays as the reference. The upstream is not read here.
                    eq->Filter(recursed.data(), int(signal.size()) / channels);
                    ASSERT_EQ(recursed, signal) << name << ", " << band.centreHz << " Hz at " << rate << ", "
                                                << channels << " channels";
                    // Uneven pieces (one frame too), read through the stage
                    // (skipped) or through the recursion by turns: the history a
                    // skipped piece leaves is the one the recursion would have.
                    stage.Seek(0);
                    std::vector<int> read(signal.size());
                    const int frames = int(signal.size()) / channels;
                    bool skipped = true;
                    // Pieces grow as 1, 4, 13, 40, so at goes 0, 1, 5, 18, 58, and the last piece
                    // is cut to what remains. The step must add piece to at before changing piece,
                    // or the pieces would leave gaps. The continue below still runs this step.
                    for (int at = 0, piece = 1; at < frames; at += piece, piece = piece * 3 + 1, skipped = !skipped) {
                        int* to = read.data() + at * channels;
                        const int n = std::min(piece, frames - at);
                        if (skipped) {
                            stage.Read(to, n);
                            continue;
                        }
                        // The stage shares this upstream, so reading it directly also moves the
                        // stage's next read past this piece. That holds only while the stage reads
                        // no frames ahead.
                        upstream.Read(to, n);
                        eq->Filter(to, n);
                    }
                    ASSERT_EQ(read, signal) << name << ", " << band.centreHz << " Hz at " << rate;
                }
}

TEST(LSRCParametricEq, OnlyZeroDecibelsAndBandsLeftOutPassThrough)
{
    struct Case {
        signed char gainDb;
        int centreHz;
        double q;
        bool passes;
    };
    // One decibel either way already needs the recursion, while 12 dB passes if the centre is
    // above half the rate or Q is 0.
    const Case cases[] = {{0, 60, 1.4, true},     {0, 12000, 1.4, true},  {1, 60, 1.4, false},
                          {-1, 12000, 1.4, false}, {-30, 400, 1.4, false}, {12, 30000, 1.4, true},
                          {12, 1000, 0.0, true}};
    for (const Case& c : cases) {
        LSoundSource upstream(new LValuesSource({0, 0}, 2));
        LSoundSource stage = LSPParametricEq(c.gainDb, c.centreHz, c.q).OpenSource(upstream);
        EXPECT_EQ(static_cast<LSRCParametricEq*>(stage.Get())->IsPassThrough(), c.passes)
            << int(c.gainDb) << " dB at " << c.centreHz << " Hz";
    }
}

TEST(LSRCParametricEq, EachChannelHasTheAnalyticResponseOfItsOwnTone)
{
    struct Case {
        signed char gainDb;
        int centreHz;
        double q;
        double leftHz;
        double rightHz;
    };
    // The first three cases put one tone on the band's centre and the other off it; in the last,
    // both are off centre.
    const Case cases[] = {
        {12, 1000, 1.4, 1000, 5000},
        {-12, 120, 1.4, 120, 2000},
        {6, 6000, 5.0, 3000, 6000},
        {-20, 400, 1.4, 440, 60},
    };
    constexpr int kFrames = 44100;
    for (const Case& c : cases) {
        const std::vector<int> in = TwoTones(c.leftHz, c.rightHz, kFrames);
        const std::vector<int> out = Filter(in, 2, c.gainDb, c.centreHz, c.q);
        const double tones[2] = {c.leftHz, c.rightHz};
        for (int ch = 0; ch < 2; ++ch) {
            // Starting at 22050 skips the filter's settling. The half second measured holds whole
            // cycles of each tone, such as 220 at 440 Hz, so no partial cycle biases the result.
            const double measured = ToneAmplitude(out, 2, ch, tones[ch], kRate, 22050, 22050) /
                                    ToneAmplitude(in, 2, ch, tones[ch], kRate, 22050, 22050);
            const double expected = PeakingMagnitude(c.gainDb, c.centreHz, c.q, tones[ch], kRate);
            EXPECT_NEAR(ToDecibels(measured), ToDecibels(expected), 0.01)
                << int(c.gainDb) << " dB at " << c.centreHz << " Hz, channel " << ch;
        }
    }
}

TEST(LSRCParametricEq, MatchesSoxEqualizerSampleForSample)
{
    PeerFolder folder;
    const std::string in = folder.File("in.raw");
    const std::string out = folder.File("out.raw");
    // -D turns dither off, which would otherwise add random noise. The volume of 0.2 leaves room
    // for the +12 dB case, which brings it to about 0.8 of full scale.
    ASSERT_TRUE(RunPeer({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-e", "signed", "-b", "16", "-t", "raw", in,
                         "synth", "1", "sine", "1000", "pinknoise", "vol", "0.2"}));
    const std::vector<int> raw = ReadRawSamples(in, 2);
    // One second of stereo at 44100 Hz is 88200 samples.
    ASSERT_EQ(raw.size(), 88200u);
    // The factor 16 takes the largest 16-bit sample, 32767, to 524272, which is 0x7FFF0.
    std::vector<int> graph(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        graph[i] = raw[i] * 16;  // 16-bit audio in the graph's scale

    struct Case {
        signed char gainDb;
        int centreHz;
        double q;
    };
    const Case cases[] = {{12, 1000, 1.4}, {-12, 60, 1.4}, {-30, 2000, 1.4}, {9, 12000, 5.0}, {-6, 55, 5.0}};
    for (const Case& c : cases) {
        // 32-bit output keeps fractions of a graph unit that 16 bits would round away. The q
        // suffix makes sox read the width as a Q value.
        ASSERT_TRUE(RunPeer({"sox", "-D", "-t", "raw", "-r", "44100", "-c", "2", "-e", "signed", "-b", "16", in,
                             "-t", "raw", "-e", "signed", "-b", "32", out, "equalizer", std::to_string(c.centreHz),
                             std::to_string(c.q) + "q", std::to_string(c.gainDb)}));
        const std::vector<int> peer = ReadRawSamples(out, 4);
        // The loop below indexes peer by the length of our output, so unequal sizes must stop the
        // test.
        ASSERT_EQ(peer.size(), graph.size());
        const std::vector<int> ours = Filter(graph, 2, c.gainDb, c.centreHz, c.q);
        int worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // sox works 4096 times finer (16-bit input at the top of 32 bits).
            const double difference = std::abs(ours[i] - peer[i] / 4096.0);
            // Rounding up keeps the limit strict: a difference of 0.3 counts as 1 and passes,
            // while 1.2 counts as 2 and fails.
            worst = std::max(worst, static_cast<int>(std::ceil(difference)));
        }
        EXPECT_LE(worst, 1) << int(c.gainDb) << " dB at " << c.centreHz << " Hz";
    }
}

TEST(LSRCParametricEq, BandsTheFiltersCannotHoldPassTheSound)
{
    // With 12 dB or more asked at each call, equal output means that the band was left out. In the
    // design formulas a Q of 0 would divide by zero, and a centre at half the rate would make
    // alpha vanish.
    const std::vector<int> in = TwoTones(1000, 3000, 4000);
    EXPECT_EQ(Filter(in, 2, 12, 22050, 1.4), in);  // at half the rate
    EXPECT_EQ(Filter(in, 2, 12, 30000, 1.4), in);  // above it
    EXPECT_EQ(Filter(in, 2, 12, 1000, 0.0), in);   // Q of 0
    EXPECT_EQ(Filter(in, 2, 12, 1000, -1.0), in);
    EXPECT_EQ(Filter(in, 2, 12, 0, 1.4), in);
}

TEST(LSRCParametricEq, ReadSizesDoNotChangeTheOutputAndHistoryCarriesAcrossReads)
{
    const std::vector<int> in = TwoTones(440, 90, 30000);
    // One read of all 30000 frames is the reference. In single-frame reads each sample rests on
    // stored history, so anything lost between reads would show.
    const std::vector<int> whole = Filter(in, 2, -9, 300, 1.4, 30000);
    EXPECT_EQ(Filter(in, 2, -9, 300, 1.4, 1), whole);
    EXPECT_EQ(Filter(in, 2, -9, 300, 1.4, 8192), whole);
    EXPECT_EQ(Filter(in, 2, -9, 300, 1.4, 8193), whole);
}

TEST(LSRCParametricEq, EveryChannelIsFilteredAsIfItWereAloneWhateverTheCount)
{
    constexpr int kFrames = 5000;
    for (int channels : {1, 2, 3, 6}) {
        std::vector<std::vector<int>> alone(channels);
        std::vector<int> interleaved(static_cast<std::size_t>(kFrames) * channels);
        for (int c = 0; c < channels; ++c) {
            // The chained assignment below puts the same value in the lone channel and in its slot
            // of the frame. Tones differ by 700 Hz and offsets by 1000 per channel, so history
            // taken from a neighbour would show.
            std::vector<int> mono(kFrames);
            for (int n = 0; n < kFrames; ++n)
                mono[n] = interleaved[static_cast<std::size_t>(n) * channels + c] =
                    static_cast<int>(40000 * std::sin(kTwoPiTest * (200 + 700 * c) * n / kRate)) + 1000 * c;
            alone[c] = Filter(mono, 1, 9, 900, 1.4);
        }
        const std::vector<int> out = Filter(interleaved, channels, 9, 900, 1.4, 3000);
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < kFrames; n += 97)
                ASSERT_EQ(out[static_cast<std::size_t>(n) * channels + c], alone[c][n]) << channels << " " << c;
    }
}

TEST(LSRCParametricEq, StageTakesTheUpstreamFormatAndErrorStatus)
{
    LSoundSource upstream(new LValuesSource({0, 0, 0}, 3, 0x7FFF0, 22050));
    LSPParametricEq eq(3, 1000, 1.4);
    LSoundSource stage = eq.OpenSource(upstream);
    EXPECT_EQ(stage.GetSampleRate(), 22050);
    EXPECT_EQ(stage.GetChannels(), 3);
    // The reported ceiling stays the upstream's although the band boosts by 3 dB.
    EXPECT_EQ(stage.GetPeakCeiling(), 0x7FFF0);
    EXPECT_EQ(stage.GetStatus(), kSoundStatusOk);
    LSoundSource broken;
    EXPECT_EQ(eq.OpenSource(broken).GetStatus(), kSoundStatusUpstreamError);
    char name[kSoundProcessTextBytes];
    eq.GetName(name);
    EXPECT_STREQ(name, "Unnamed Effect");
    EXPECT_EQ(eq.GetSoundProcessType(), 0);
    EXPECT_EQ(eq.GetNumParameters(), 0);
}

} // namespace
