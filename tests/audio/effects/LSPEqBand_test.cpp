/*
 * Tests two equalizers that describe a frequency response in different ways: one as bell-shaped
 * bands, the other as a line through points. Both turn their description into a curve with one
 * value per transform bin. The band tests cover the automatic spacing of centres, the limit of
 * twenty bands, the shape of a bell and the gain measured on a real tone. The line tests cover
 * sorting, interpolation and the flat ends. Both groups also save to chunks, compare the exact
 * bytes, and load damaged data.
 */
#include "EffectResponse.h"
#include "EffectSDF.h"
#include "EffectTestSources.h"
#include "LSPEq.h"
#include "LSPEqPointLine.h"
#include "LSPGraphicEqBand.h"
#include "LSPParametricEqBand.h"
#include "LSRCEq.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kRate = 44100;

std::vector<int> Centres(const LSPEqBand& eq)
{
    std::vector<int> centres;
    for (unsigned long i = 0; i < eq.GetBandsCount(); ++i)
        centres.push_back(eq.GetBand(i)->centre);
    return centres;
}

// Gives the transform bin nearest to a frequency. Bins are kRate / kTransformPoints apart, so a
// looked-up value can sit slightly off the requested frequency, which the tolerances below allow
// for.
int BinOf(double frequencyHz)
{
    return static_cast<int>(std::lround(frequencyHz * LSPEq::kTransformPoints / kRate));
}

TEST(LSPEqBand, CentresSpreadOverTenOctaves)
{
    struct Case {
        unsigned long bands;
        std::vector<int> centres;
    };
    // The ten octaves from 20 Hz are split into equal ratios, and a centre is the arithmetic
    // middle of its band, cut to an integer. With two bands the ratio is 32: the first spans 20 to
    // 640 Hz, so its centre is 330, and the next is 32 times higher at 10560. One band spans 20 to
    // 20480 and gives 10250.
    const Case cases[] = {
        {1, {10250}},
        {2, {330, 10560}},
        {3, {110, 1116, 11255}},
        {10, {30, 60, 120, 240, 480, 960, 1920, 3840, 7680, 15360}},
        {20, {24, 34, 48, 68, 96, 136, 193, 273, 386, 546, 772, 1092, 1545, 2185, 3090, 4370, 6180, 8740, 12360,
              17480}},
    };
    for (const Case& c : cases) {
        LSPParametricEqBand eq;
        // Asking for more bands than exist removes them all, which clears the three a new
        // equalizer starts with. Adding then spaces exactly the number under test.
        eq.DeleteBand(100);
        eq.AddBand(c.bands);
        EXPECT_EQ(Centres(eq), c.centres) << c.bands;
    }
}

TEST(LSPEqBand, AddingAndDeletingBandsKeepsTheLimitAndRespaces)
{
    LSPGraphicEqBand eq;
    EXPECT_EQ(Centres(eq), (std::vector<int>{110, 1116, 11255}));
    EXPECT_EQ(eq.GetBand(3), nullptr);
    eq.AddBand(15);
    EXPECT_EQ(eq.GetBandsCount(), 18u);
    eq.AddBand(5);
    EXPECT_EQ(eq.GetBandsCount(), 20u);
    // A centre moved by hand does not survive an AddBand call, even one that adds nothing because
    // the limit is reached. The odd value 1 makes the respacing visible.
    eq.GetBand(0)->centre = 1;
    eq.AddBand(1);
    EXPECT_EQ(eq.GetBandsCount(), 20u);
    EXPECT_EQ(eq.GetBand(0)->centre, 24);  // respaced all the same
    eq.GetBand(19)->gain = 7;
    eq.DeleteBand(1);
    EXPECT_EQ(eq.GetBandsCount(), 19u);
    eq.DeleteBand(100);
    EXPECT_EQ(eq.GetBandsCount(), 0u);
    // GetBand returns null for an index past the end, so callers must check it once bands have
    // been deleted.
    EXPECT_EQ(eq.GetBand(0), nullptr);
}

TEST(LSPEqBand, NoBandsPassesTheSoundThroughTheFftStage)
{
    LSPParametricEqBand eq;
    eq.DeleteBand(10);
    std::vector<int> in(3000);
    // Scatters values over -30000 to 29999 so that a shift or a rounding error would show up in
    // the comparison.
    for (int n = 0; n < 3000; ++n)
        in[n] = (n * 7919) % 60000 - 30000;
    LSoundSource upstream(new LValuesSource(in, 1));
    LSoundSource stage = eq.OpenSource(upstream);
    // Even with no bands the sound goes through the transform. The output must still equal the
    // input sample for sample, so the stage's delay has to be made up for and its rounding must
    // restore every integer.
    EXPECT_NE(dynamic_cast<LSRCEq*>(stage.Get()), nullptr);
    EXPECT_EQ(ReadAll(stage, 3000), in);
}

TEST(LSPEqBand, BellIsItsGainAtTheCentreAndHalfOfItAtHalfTheWidth)
{
    LSPParametricEqBand eq;
    eq.DeleteBand(3);
    eq.AddBand(1);
    // AddBand sets a centre of its own, so gain, centre and width are filled in afterwards. With
    // width 5 at 1000 Hz the 12 dB bell is down to 6 dB at 900 and 1100 Hz, which are 200 Hz
    // apart, a fifth of the centre.
    eq.GetBand(0)->gain = 12;
    eq.GetBand(0)->centre = 1000;
    eq.GetBand(0)->width = 5.0f;
    double dB[LSPEq::kCurvePoints];
    eq.GetResponseDecibels(kRate, dB);
    struct Case {
        double frequencyHz;
        double dB;
    };
    for (const Case& c : {Case{1000, 12}, Case{900, 6}, Case{1100, 6}, Case{5000, 0}})
        EXPECT_NEAR(dB[BinOf(c.frequencyHz)], c.dB, 0.4) << c.frequencyHz;

    // And the stage gives that gain to a tone at the centre.
    constexpr int kFrames = 30000;
    std::vector<int> in(kFrames);
    for (int n = 0; n < kFrames; ++n)
        in[n] = static_cast<int>(60000 * std::sin(kTwoPiTest * 1000 * n / kRate));
    LSoundSource upstream(new LValuesSource(in, 1));
    LSoundSource stage = eq.OpenSource(upstream);
    const std::vector<int> out = ReadAll(stage, kFrames, 8192);
    // Output and input are measured over the same stretch, so the ratio does not depend on the
    // tone's own level. The stretch begins after the first frames, away from the start of the
    // sound. 12 dB is a factor of about 3.98.
    EXPECT_NEAR(ToDecibels(ToneAmplitude(out, 1, 0, 1000, kRate, 5000, 22050) /
                           ToneAmplitude(in, 1, 0, 1000, kRate, 5000, 22050)),
                12, 0.1);
}

TEST(LSPEqBand, NamesTypesAndEditors)
{
    struct Case {
        std::unique_ptr<LSPEqBand> eq;
        const char* name;
        int type;
        bool showWidth;
    };
    // The plain base class can be created too and takes part with its own name and type 0. The
    // entries own their objects, so the loop must take them by reference.
    Case cases[] = {{std::make_unique<LSPParametricEqBand>(), "Parametric EQ", 10, true},
                    {std::make_unique<LSPGraphicEqBand>(), "Graphic EQ", 11, false},
                    {std::make_unique<LSPEqBand>(), "Unnamed Effect", 0, true}};
    for (Case& c : cases) {
        char text[kSoundProcessTextBytes];
        c.eq->GetName(text);
        EXPECT_STREQ(text, c.name);
        EXPECT_EQ(c.eq->GetSoundProcessType(), c.type);
        EXPECT_EQ(c.eq->IsShowBandWidth(), c.showWidth);
        EXPECT_EQ(c.eq->GetEditorType(), kEditorTypeBandEq);
        int width = 0, height = 0;
        c.eq->GetEditorSize(width, height);
        EXPECT_EQ(width, 500);
        EXPECT_EQ(height, 250);
        EXPECT_EQ(c.eq->GetIndexInPreset(), -1);
        // The preset number is stored as given even though there are no presets. The copy does not
        // take it over and goes back to -1.
        c.eq->SetPreset(4);
        EXPECT_EQ(c.eq->GetIndexInPreset(), 4);
        EXPECT_EQ(c.eq->GetNumPresets(), 0);
        // Edits a band before copying, so the check on the copy shows that band values are carried
        // over and not set up afresh.
        c.eq->GetBand(1)->gain = -4;
        c.eq->SetBypass(true);
        std::unique_ptr<LSoundProcess> copy(c.eq->GetNewCopy());
        EXPECT_EQ(copy->GetSoundProcessType(), c.type);
        EXPECT_FALSE(copy->IsBypassed());
        EXPECT_EQ(copy->GetIndexInPreset(), -1);
        EXPECT_EQ(static_cast<LSPEqBand*>(copy.get())->GetBand(1)->gain, -4);
    }
}

TEST(LSPEqBand, BandsSurviveTheChunkStreamInTheirOuterContainer)
{
    LSPParametricEqBand saved;
    saved.GetBand(0)->gain = -5;
    saved.GetBand(2)->width = 2.5f;
    saved.SetPreset(2);
    // Everything sits inside one outer container: the base container first, then the preset number
    // in 4103 within 4102, then one 2457 container per band with centre, gain and width. The order
    // matters because the bytes are compared exactly.
    std::string inner = BaseContainer(false) +
                        ChunkBytes(4102, kSDFKindContainer, ChunkBytes(4103, kSDFKindInt, IntBody(2)));
    const int centres[] = {110, 1116, 11255};
    const int gains[] = {-5, 0, 0};
    const float widths[] = {5.0f, 5.0f, 2.5f};
    for (int i = 0; i < 3; ++i)
        inner += ChunkBytes(2457, kSDFKindContainer,
                            ChunkBytes(4097, kSDFKindInt, IntBody(centres[i])) +
                                ChunkBytes(4098, kSDFKindInt, IntBody(gains[i])) +
                                ChunkBytes(4099, kSDFKindReal, FloatBody(widths[i])));
    const std::string chunks = SavedChunks(saved);
    EXPECT_EQ(chunks, ChunkBytes(4100, kSDFKindContainer, inner));

    LSPParametricEqBand loaded;
    // Seven bands exist before loading, and three must be left after it, so the bands from the
    // file replace the old ones.
    loaded.AddBand(4);
    ASSERT_TRUE(LoadChunks(loaded, chunks));
    EXPECT_EQ(Centres(loaded), (std::vector<int>{110, 1116, 11255}));
    EXPECT_EQ(loaded.GetBand(0)->gain, -5);
    EXPECT_EQ(loaded.GetBand(2)->width, 2.5f);
    EXPECT_EQ(loaded.GetIndexInPreset(), 2);

    // The graphic form looks only in its own container.
    LSPGraphicEqBand graphic;
    // The load succeeds but finds nothing for this class, so the three default bands stay. A file
    // of one kind thus does no harm to the other.
    ASSERT_TRUE(LoadChunks(graphic, chunks));
    EXPECT_EQ(graphic.GetBandsCount(), 3u);
    EXPECT_EQ(graphic.GetBand(0)->gain, 0);
    EXPECT_EQ(SavedChunks(graphic).substr(0, 2), std::string("\x05\x10", 2));  // 4101, little-endian
}

TEST(LSPEqBand, DamagedBandsLoadWithDefaultsAndAtMostTwentyBands)
{
    std::string inner = BaseContainer(true) +
                        ChunkBytes(2457, kSDFKindContainer,
                                   ChunkBytes(4098, kSDFKindInt, IntBody(6)) + ChunkBytes(4099, kSDFKindReal, "ab"));
    // With the damaged one first, the file holds 31 bands and those after the twentieth are
    // dropped. Index 19 is therefore the one written with i = 18, centre 118.
    for (int i = 0; i < 30; ++i)
        inner += ChunkBytes(2457, kSDFKindContainer, ChunkBytes(4097, kSDFKindInt, IntBody(100 + i)));
    LSPParametricEqBand eq;
    ASSERT_TRUE(LoadChunks(eq, ChunkBytes(4100, kSDFKindContainer, inner)));
    EXPECT_TRUE(eq.IsBypassed());
    ASSERT_EQ(eq.GetBandsCount(), 20u);
    // Missing or short values are handled field by field: no centre gives 0, and a width of two
    // bytes falls back to 5.0, while the intact gain of 6 is kept.
    EXPECT_EQ(eq.GetBand(0)->centre, 0);
    EXPECT_EQ(eq.GetBand(0)->gain, 6);
    EXPECT_EQ(eq.GetBand(0)->width, 5.0f);
    EXPECT_EQ(eq.GetBand(19)->centre, 118);
    // A band at 0 Hz (and one of width 0) still gives a finite response.
    eq.GetBand(1)->width = 0.0f;
    double dB[LSPEq::kCurvePoints];
    eq.GetResponseDecibels(kRate, dB);
    for (double value : dB)
        EXPECT_TRUE(std::isfinite(value));
}

TEST(LSPEqPointLine, ResponseIsTheLineBetweenThePoints)
{
    LSPEqPointLine line;
    // A new line has two points at 0 dB, which makes the whole curve 100 percent.
    EXPECT_EQ(line.GetPoints().size(), 2u);
    double percent[LSPEq::kCurvePoints];
    line.GetResponsePercent(kRate, percent);
    for (double value : percent)
        EXPECT_DOUBLE_EQ(value, 100.0);

    line.Clear();
    line.Insert({10, 0});
    line.Insert({20000, -6});
    // Inserted last but expected at index 1: points are kept sorted by frequency, which the
    // interpolation relies on.
    line.Insert({1000, 6});
    ASSERT_EQ(line.GetPoints()[1].frequency, 1000.0f);
    line.GetResponsePercent(kRate, percent);
    EXPECT_NEAR(ToDecibels(percent[BinOf(1000)] / 100), 6, 0.2);
    // 500 Hz lies about half-way between the points at 10 and 1000 Hz, giving roughly 150 percent.
    // A line straight in decibels would give about 3 dB, or 141 percent, which is outside the
    // tolerance.
    EXPECT_NEAR(percent[BinOf(500)], (100 + 199.5) / 2, 4);  // straight in percent
    // Bins above the last point keep its level; the line is not continued downwards.
    EXPECT_NEAR(ToDecibels(percent[LSPEq::kCurvePoints - 1] / 100), -6, 0.01);
}

TEST(LSPEqPointLine, OnePointIsFlatAndBinsBelowTheFirstPointTakeItsLevel)
{
    LSPEqPointLine line;
    line.Clear();
    // A single point has no neighbour to draw a line to, so its level applies to every bin, 0 Hz
    // included.
    line.Insert({440, -12});
    double percent[LSPEq::kCurvePoints];
    line.GetResponsePercent(kRate, percent);
    for (double value : percent)
        EXPECT_NEAR(ToDecibels(value / 100), -12, 1e-6);

    line.Insert({5000, 0});
    line.GetResponsePercent(kRate, percent);
    EXPECT_NEAR(ToDecibels(percent[0] / 100), -12, 1e-6);
    EXPECT_NEAR(ToDecibels(percent[BinOf(100)] / 100), -12, 1e-6);
    EXPECT_NEAR(percent[LSPEq::kCurvePoints - 1], 100, 1e-4);

    line.Clear();
    LSoundSource upstream(new LValuesSource({1, 2, 3}, 1));
    // Without points there is nothing to filter, and the source itself is returned with no stage
    // in between. The band equalizer, by contrast, opens its stage even when it has no bands.
    EXPECT_TRUE(line.OpenSource(upstream).IsSameNode(upstream));
}

TEST(LSPEqPointLine, PointsSurviveTheChunkStreamAndUnusablePointsAreLeftOut)
{
    LSPEqPointLine saved;
    saved.Insert({1000, 3.5f});
    saved.SetLogScale(true);
    std::string expected = BaseContainer(false) + ChunkBytes(4099, kSDFKindBool, std::string(1, 1));
    // Builds the expected bytes from the points held, so the two default end points need not be
    // spelled out. Each point becomes one container with its frequency and gain as floats.
    for (const auto& p : saved.GetPoints())
        expected += ChunkBytes(8192, kSDFKindContainer,
                               ChunkBytes(4097, kSDFKindReal, FloatBody(p.frequency)) +
                                   ChunkBytes(4098, kSDFKindReal, FloatBody(p.gain)));
    const std::string chunks = SavedChunks(saved);
    EXPECT_EQ(chunks, expected);

    LSPEqPointLine loaded;
    ASSERT_TRUE(LoadChunks(loaded, chunks));
    // Three points, not five: the defaults of the new object are replaced by those from the file.
    ASSERT_EQ(loaded.GetPoints().size(), 3u);
    EXPECT_EQ(loaded.GetPoints()[1].frequency, 1000.0f);
    EXPECT_EQ(loaded.GetPoints()[1].gain, 3.5f);
    EXPECT_TRUE(loaded.IsLogScale());
    std::unique_ptr<LSoundProcess> copy(loaded.GetNewCopy());
    // The copy keeps the points but not the logarithmic scale setting, which goes back to off.
    EXPECT_FALSE(static_cast<LSPEqPointLine*>(copy.get())->IsLogScale());
    EXPECT_EQ(static_cast<LSPEqPointLine*>(copy.get())->GetPoints().size(), 3u);

    // Out of order in the file, one not a number, one with a truncated gain.
    const std::string damaged =
        ChunkBytes(4102, kSDFKindContainer, ChunkBytes(4103, kSDFKindInt, IntBody(5))) +
        ChunkBytes(8192, kSDFKindContainer,
                   ChunkBytes(4097, kSDFKindReal, FloatBody(8000)) + ChunkBytes(4098, kSDFKindReal, FloatBody(-3))) +
        ChunkBytes(8192, kSDFKindContainer, ChunkBytes(4097, kSDFKindReal, FloatBody(std::nanf("")))) +
        ChunkBytes(8192, kSDFKindContainer,
                   ChunkBytes(4097, kSDFKindReal, FloatBody(200)) + ChunkBytes(4098, kSDFKindReal, "x"));
    LSPEqPointLine hostile;
    ASSERT_TRUE(LoadChunks(hostile, damaged));
    // The point whose frequency is not a number is dropped, since it could not be sorted. The
    // other two come out in rising order, and the truncated gain counts as 0 dB.
    ASSERT_EQ(hostile.GetPoints().size(), 2u);
    EXPECT_EQ(hostile.GetPoints()[0].frequency, 200.0f);
    EXPECT_EQ(hostile.GetPoints()[0].gain, 0.0f);
    EXPECT_EQ(hostile.GetPoints()[1].frequency, 8000.0f);
    // The preset number is read from chunk 4103 inside 4102, as for the bands, although the saved
    // stream above contains no such chunk.
    EXPECT_EQ(hostile.GetIndexInPreset(), 5);
    char text[kSoundProcessTextBytes];
    hostile.GetName(text);
    EXPECT_STREQ(text, "Visual EQ");
    EXPECT_EQ(hostile.GetSoundProcessType(), 12);
    EXPECT_EQ(hostile.GetEditorType(), kEditorTypeVisualEq);
}

} // namespace
