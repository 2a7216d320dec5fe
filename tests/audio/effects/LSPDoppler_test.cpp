/*
 * Checks an effect that imitates a sound source driving past a listener. The settings hold
 * velocity in metres per second, the position of the pass as a percentage of the track, and the
 * listener's distance in metres. Opening them gives a stage that turns each output frame into a
 * playback ratio, above 1 while approaching and below 1 afterwards, plus an optional level that
 * falls with distance. The tests query those two functions directly, then confirm them in the
 * audio by level and by counted pitch, and finish with parameters, presets and saved chunks.
 */
#include "EffectRun.h"
#include "LSPDoppler.h"
#include "LSRCDoppler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The cast is unchecked, so pass only a handle that an LSPDoppler opened.
const LSRCDoppler* Stage(const LSoundSource& stage) { return static_cast<const LSRCDoppler*>(stage.Get()); }

TEST(LSRCDoppler, ClosestFrameFollowsTheListenerPosition)
{
    struct Row {
        unsigned short horizontal;
        std::int64_t closest;
    };
    // The closest frame is length x percent / 100, so 33 gives 14553. A position above 100 is not
    // held back and puts the pass beyond the end. For 65535 the product is about 2.9 billion
    // before the division, too large for a 32-bit int.
    const Row rows[] = {{0, 0}, {50, 22050}, {100, 44100}, {33, 14553}, {65535, 28900935}};
    for (const Row& row : rows) {
        LSPDoppler doppler(10.0, row.horizontal, 10, true);
        LSoundSource stage = OpenOver(doppler, std::vector<int>(44100, 0), 1);
        EXPECT_EQ(Stage(stage)->GetClosestFrame(), row.closest) << row.horizontal;
    }
}

TEST(LSRCDoppler, RatioRisesWhileApproachingAndFallsAfterThePass)
{
    LSPDoppler strong(1000.0 * LSPDoppler::kMetresPerSecondPerKmh, 50, 100, false);
    // An endless source: the pass is half-way through 2^31 frames.
    LSoundSource upstream(new LValuesSource({0}, 1, 0x200000, 44100, true));
    LSoundSource stage = strong.OpenSource(upstream);
    const LSRCDoppler* doppler = Stage(stage);
    const std::int64_t closest = doppler->GetClosestFrame();
    EXPECT_EQ(closest, 1073741824);
    EXPECT_DOUBLE_EQ(doppler->RatioAt(closest), 1.0);
    // 1000 km/h is 277.8 m/s, about 0.81 of the speed of sound. Far away, nearly all of that
    // velocity points along the line to the listener, so the ratio nears 1.81 before the pass and
    // 0.19 after it.
    EXPECT_NEAR(doppler->RatioAt(0), 1.809, 0.001);  // far from the closest point: 1 + v/c
    EXPECT_NEAR(doppler->RatioAt(kEndlessFrame), 0.191, 0.001);
    // Walks each side in steps of ten million frames, since testing every frame would take far too
    // long. The closest frame is left out of both loops because its ratio is exactly 1.
    for (std::int64_t k = 0; k < closest; k += 10000000)
        ASSERT_GT(doppler->RatioAt(k), 1.0);
    for (std::int64_t k = closest + 1; k < kEndlessFrame; k += 10000000)
        ASSERT_LT(doppler->RatioAt(k), 1.0);
    // The callback gets the stage back through its user pointer, which is not const, hence the
    // cast. The 123.0 is arbitrary and must not change the ratio for the frame.
    EXPECT_DOUBLE_EQ(LSRCDoppler::GetRatiosCallback(static_cast<int>(closest), 123.0,
                                                    const_cast<LSRCDoppler*>(doppler)),
                     1.0);
}

TEST(LSRCDoppler, EdgePositionsGiveOnlyApproachOrOnlyRetreat)
{
    // With position 0 the pass is at the first frame, so the ratio starts at exactly 1 and can
    // only drop.
    LSPDoppler atStart(20.0, 0, 5, false);
    LSoundSource first = OpenOver(atStart, std::vector<int>(44100, 0), 1);
    EXPECT_DOUBLE_EQ(Stage(first)->RatioAt(0), 1.0);
    EXPECT_LT(Stage(first)->RatioAt(1000), 1.0);
    // Position 100 puts the closest frame at 44100, one past the last frame, so every frame of the
    // track is still approaching.
    LSPDoppler atEnd(20.0, 100, 5, false);
    LSoundSource last = OpenOver(atEnd, std::vector<int>(44100, 0), 1);
    for (int k = 0; k < 44100; k += 441)
        ASSERT_GT(Stage(last)->RatioAt(k), 1.0);
}

TEST(LSRCDoppler, EnvelopeFollowsTheDistance)
{
    const double velocity = 10.0;  // m/s
    // Two seconds of a constant level, the pass a quarter of the way in, so the
    // frames read stay clear of the end (a constant keeps its value through the
    // pitch change).
    LSPDoppler doppler(velocity, 25, 1, true);
    LSoundSource stage = OpenOver(doppler, std::vector<int>(88200 * 2, 400000), 2);
    ASSERT_EQ(Stage(stage)->GetClosestFrame(), 22050);
    const std::vector<int> out = ReadAll(stage, 44100, 4096);
    // Samples are interleaved stereo, so frame k starts at index 2 * k.
    EXPECT_NEAR(out[2 * 22050], 400000, 1);  // the level is 1 at the closest frame
    for (int k : {0, 11025, 30000, 44099}) {
        // The distance along the path in metres, divided by a listener distance of 1 m. At frame 0
        // it is 22050 / 44100 x 10 = 5, so the level is 1 / sqrt(26) and the sample about 78446.
        // Both channels must get the same factor.
        const double e = std::abs(k - 22050) / 44100.0 * velocity;
        EXPECT_NEAR(out[2 * k], 400000 / std::sqrt(1 + e * e), 2) << k;
        EXPECT_EQ(out[2 * k], out[2 * k + 1]);
    }

    LSPDoppler flat(velocity, 50, 1, false);
    // With the envelope off only the pitch moves, and a constant has none. At 10 m/s the ratio
    // stays within about 3% of 1, so 900 output frames use fewer than the 1000 given.
    LSoundSource plain = OpenOver(flat, std::vector<int>(1000, 400000), 1);
    for (int v : ReadAll(plain, 900))
        ASSERT_NEAR(v, 400000, 1);  // the interpolation may truncate a step down
}

// Zero crossings per second of a stretch of mono samples.
double CrossingRate(const std::vector<int>& samples, int from, int count)
{
    // A cycle crosses zero twice, so the count is halved and scaled to one second at 44100 Hz. A 1
    // kHz tone over 8820 frames crosses about 400 times: 400 / 2 x 44100 / 8820 = 1000. Zero
    // counts as positive, which keeps a sample of exactly 0 from adding a crossing of its own.
    int crossings = 0;
    for (int i = from + 1; i < from + count; ++i)
        if ((samples[static_cast<std::size_t>(i - 1)] < 0) != (samples[static_cast<std::size_t>(i)] < 0))
            ++crossings;
    return crossings / 2.0 * 44100.0 / count;
}

TEST(LSRCDoppler, PitchRisesBeforeThePassAndFallsAfterIt)
{
    // Four seconds of 1 kHz; 1000 km/h passing 100 m away half-way through.
    std::vector<int> sine(4 * 44100);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<int>(200000 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / 44100.0));
    LSPDoppler doppler(1000.0 * LSPDoppler::kMetresPerSecondPerKmh, 50, 100, false);
    LSoundSource stage = OpenOver(doppler, sine, 1);
    const LSRCDoppler* pass = Stage(stage);
    // The changing ratio alters the track's length, so the end has to come from the stage and not
    // from the input.
    const int end = stage.GetEndSample();
    const std::vector<int> out = ReadAll(stage, end, 4096);
    // The stretches cover the start, one second in, half a second after the pass, and the end. The
    // last one begins 13230 frames before the end and is 8820 long, which leaves a tenth of a
    // second unused.
    struct Stretch {
        int from;
        int count;
    } stretches[] = {{0, 8820}, {44100, 8820}, {static_cast<int>(pass->GetClosestFrame()) + 22050, 8820},
                     {end - 13230, 8820}};
    for (const Stretch& s : stretches) {
        SCOPED_TRACE(s.from);
        // The pitch keeps moving inside a stretch, so the ratio in its middle stands for the
        // average, with 3% allowed for the difference.
        const double ratio = pass->RatioAt(s.from + s.count / 2);
        EXPECT_NEAR(CrossingRate(out, s.from, s.count), 1000.0 * ratio, 1000.0 * ratio * 0.03);
    }
    EXPECT_GT(CrossingRate(out, 0, 8820), 1500.0);
    EXPECT_LT(CrossingRate(out, end - 13230, 8820), 500.0);

    // Approaching the whole way, the track ends sooner than without the effect.
    LSPDoppler approaching(100.0, 100, 10, false);
    LSoundSource sooner = OpenOver(approaching, sine, 1);
    // A ratio above 1 uses up the input faster than real time. At 100 m/s it stays below about
    // 1.3, so the result is shorter than the input but longer than half of it.
    EXPECT_LT(sooner.GetEndSample(), 4 * 44100);
    EXPECT_GT(sooner.GetEndSample(), 4 * 44100 / 2);
    // A seek lands where the ratio sequence puts it.
    sooner.Seek(1000);
    EXPECT_EQ(sooner.GetPositionSample(), 1000);
}

TEST(LSRCDoppler, HostileValuesKeepTheRatioPositiveAndDefined)
{
    struct Row {
        double velocity;
        unsigned short distance;
    };
    // These cover a velocity beyond the speed of sound and negative, an enormous one, one that is
    // not a number, and a listener standing on the path. In the last row frame 2205 is the closest
    // point, where both the path distance and the listener distance are 0.
    const Row rows[] = {{-500.0, 10}, {1e12, 1}, {NAN, 1}, {100.0, 0}};
    for (const Row& row : rows) {
        LSPDoppler doppler(row.velocity, 50, row.distance, true);
        LSoundSource stage = OpenOver(doppler, std::vector<int>(4410, 1000), 1);
        for (std::int64_t k : {0LL, 2205LL, 4409LL}) {
            const double ratio = Stage(stage)->RatioAt(k);
            EXPECT_TRUE(std::isfinite(ratio) && ratio > 0.0) << row.velocity << " " << k;
            EXPECT_TRUE(std::isfinite(Stage(stage)->LevelAt(k)));
        }
        // No samples are checked here; the read only has to get through the track with these
        // ratios.
        ReadAll(stage, 4410);
    }
}

TEST(LSPDoppler, ParametersPresetsAndCopy)
{
    LSPDoppler doppler;
    const char* names[] = {"Velocity (Km/h)", "Listener Horz Pos (%)", "Listener Vert Pos (m)", "Envelope Change"};
    const int types[] = {kParamDouble, kParamUInt16, kParamUInt16, kParamBool};
    for (int i = 0; i < 4; ++i) {
        LSoundProcessParameter p;
        doppler.GetParameterByIndex(i, &p);
        EXPECT_STREQ(p.name, names[i]);
        EXPECT_STREQ(p.unit, "");
        EXPECT_EQ(p.type, types[i]);
        if (i == 0) {
            // The parameter is in km/h while GetVelocity returns m/s, so each crossing converts by
            // 3.6. Setting 72 therefore stores 20, and the comparisons allow for rounding.
            EXPECT_NEAR(DoubleValue(p), 1.0, 1e-12);
        }
    }
    const double kmh = 72.0;
    doppler.SetParameterByIndex(0, &kmh);
    EXPECT_NEAR(doppler.GetVelocity(), 20.0, 1e-12);
    // The flag travels as one unsigned char, so the caller must not pass a wider type. It is
    // switched off here so the preset loop can show that it stays off.
    const unsigned char off = 0;
    doppler.SetParameterByIndex(3, &off);
    EXPECT_FALSE(doppler.GetEnvelope());

    struct Row {
        double kmh;
        unsigned short horizontal;
        unsigned short vertical;
    };
    const Row rows[] = {{1000, 50, 100}, {100, 50, 75}, {50, 50, 50}};
    const char* presets[] = {"Strong", "Medium", "Soft"};
    for (int i = 0; i < 3; ++i) {
        char name[kSoundProcessTextBytes] = {};
        doppler.GetPresetsName(i, name);
        EXPECT_STREQ(name, presets[i]);
        doppler.SetPreset(i);
        EXPECT_NEAR(doppler.GetVelocity() * 3.6, rows[i].kmh, 1e-9);
        EXPECT_EQ(doppler.GetHorizontal(), rows[i].horizontal);
        EXPECT_EQ(doppler.GetVertical(), rows[i].vertical);
        EXPECT_FALSE(doppler.GetEnvelope());  // presets leave the envelope
        EXPECT_EQ(doppler.GetIndexInPreset(), i);
    }
    // The last preset left the velocity at 50 km/h. A value 0.009 away must still be recognised as
    // that preset, because conversion and float storage shift it slightly.
    const double near = 50.009;
    doppler.SetParameterByIndex(0, &near);
    EXPECT_EQ(doppler.GetIndexInPreset(), 2);
    doppler.SetBypass(true);
    std::unique_ptr<LSoundProcess> copy(doppler.GetNewCopy());
    EXPECT_FALSE(copy->IsBypassed());
    EXPECT_EQ(copy->GetSoundProcessType(), 21);
    char name[kSoundProcessTextBytes];
    copy->GetName(name);
    EXPECT_STREQ(name, "Doppler");
}

TEST(LSPDopplerSDF, GoldenBytesShortValuesAndTheOlderForm)
{
    // The file holds the velocity in m/s as a 32-bit float. 27.5 is exact in that format, so
    // saving the loaded effect again gives identical bytes.
    LSPDoppler doppler(27.5, 50, 75, true);
    const std::string golden = BaseContainer(false) + ChunkBytes(8193, kSDFKindReal, FloatBody(27.5f)) +
                               ChunkBytes(8194, kSDFKindInt, IntBody(50)) + ChunkBytes(8195, kSDFKindInt, IntBody(75)) +
                               ChunkBytes(8196, kSDFKindBool, std::string(1, 1));
    EXPECT_EQ(SavedChunks(doppler), golden);
    LSPDoppler loaded(1.0, 1, 1, false);
    ASSERT_TRUE(LoadChunks(loaded, golden));
    EXPECT_EQ(SavedChunks(loaded), golden);

    LSPDoppler shortValues(1.0, 1, 1, true);
    // Short numbers become 0, and an oversized position keeps its low 16 bits: 0x70010 reads as
    // 0x10. An empty flag is treated differently and does not turn the envelope off.
    ASSERT_TRUE(LoadChunks(shortValues, ChunkBytes(8193, kSDFKindReal, "") + ChunkBytes(8194, kSDFKindInt, IntBody(0x70010)) +
                                            ChunkBytes(8195, kSDFKindInt, "") + ChunkBytes(8196, kSDFKindBool, "")));
    EXPECT_EQ(shortValues.GetVelocity(), 0.0);
    EXPECT_EQ(shortValues.GetHorizontal(), 0x10);
    EXPECT_EQ(shortValues.GetVertical(), 0);
    EXPECT_TRUE(shortValues.GetEnvelope());

    LSPDoppler old;
    // The older form numbers the same four values 1 to 4 and has no base container. 13.75 is exact
    // as a float, so plain equality is enough.
    LoadOlderForm(old, ChunkBytes(1, kSDFKindReal, FloatBody(13.75f)) + ChunkBytes(2, kSDFKindInt, IntBody(50)) +
                           ChunkBytes(3, kSDFKindInt, IntBody(50)) + ChunkBytes(4, kSDFKindBool, std::string(1, 0)));
    EXPECT_EQ(old.GetVelocity(), 13.75);
    EXPECT_EQ(old.GetVertical(), 50);
    EXPECT_FALSE(old.GetEnvelope());

    // Takes 1, 5, 9 and so on up to 29 bytes off the end, so the break falls at various places
    // within the chunks; each must be reported as a failed load.
    for (std::size_t cut = 1; cut < 30; cut += 4) {
        LSPDoppler cutShort;
        EXPECT_FALSE(LoadCutShort(cutShort, golden, cut)) << cut;
    }
}

} // namespace
