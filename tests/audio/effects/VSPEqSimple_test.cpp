/*
 * Tests equalisers that work as a chain of band filters, from the gains they are given to the
 * sound that comes out. OpenSource puts one filter stage per band on top of the upstream, so a
 * test can walk the chain back or compare a measured tone with the product of the band responses.
 * The same bands are also reached as numbered parameters and as saved chunks, and the tests check
 * that these views agree. LSPEqSimple keeps the centres and widths it is given, while VSPEqSimple
 * starts with seven fixed centres of width 5 and returns to them when copied.
 */
#include "EffectSDF.h"
#include "EffectResponse.h"
#include "EffectTestSources.h"
#include "LSRCParametricEq.h"
#include "VSPEqSimple.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A linear congruential generator with a fixed seed, so each run tests the same samples. Unsigned
// arithmetic wraps by definition, which a signed seed would not.
std::vector<int> Noise(int count)
{
    std::vector<int> samples(count);
    unsigned seed = 5;
    for (int& x : samples) {
        seed = seed * 1103515245u + 12345u;
        // The low 8 bits are dropped because they repeat after short periods in such a generator.
        // The remainder runs from 0 to 0xFFFDF, so samples lie between -0x7FFF0 and 0x7FFEF.
        x = static_cast<int>((seed >> 8) % 0xFFFE0) - 0x7FFF0;
    }
    return samples;
}

// The stages of a chain from its output back to its upstream.
int CountStages(const LSoundSource& output, const LSoundSource& upstream)
{
    int count = 0;
    // Nodes are compared by address, so the walk ends at the very upstream the chain was opened
    // on. A node of another type gives -1, a count no test expects, because there is no known way
    // to go further back from it.
    for (LSoundSourceBase* node = output.Get(); node != upstream.Get(); ++count) {
        auto* stage = dynamic_cast<LSRCParametricEq*>(node);
        if (!stage)
            return -1;
        node = stage->GetUpstream().Get();
    }
    return count;
}

TEST(VSPEqSimple, DefaultChainIsSevenFlatBandsAndPassesTheSound)
{
    VSPEqSimple eq;
    const int centres[] = {55, 150, 250, 1200, 3000, 6000, 12000};
    int i = 0;
    for (const LSPEqBandInfo* band = eq.GetBands().GetFirst(); band; band = band->next, ++i) {
        EXPECT_EQ(band->centre, centres[i]);
        EXPECT_EQ(band->gain.Get(), 0);
        EXPECT_EQ(band->width, 5.0f);
    }
    // Catches a band list that ends early, which the loop itself would accept.
    EXPECT_EQ(i, 7);
    const std::vector<int> in = Noise(2 * 20000);
    LSoundSource upstream(new LValuesSource(in, 2, 0x7FFF0));
    LSoundSource chain = eq.OpenSource(upstream);
    EXPECT_EQ(CountStages(chain, upstream), 7);
    const std::vector<int> out = ReadAll(chain, 20000, 8192);
    // Even flat bands calculate and round, so after seven stages a sample may differ by up to 2
    // units instead of having to match exactly.
    int worst = 0;
    for (std::size_t n = 0; n < in.size(); ++n)
        worst = std::max(worst, std::abs(out[n] - in[n]));
    EXPECT_LE(worst, 2);
}

TEST(VSPEqSimple, GainsShapeBothChannels)
{
    VSPEqSimple::Gains gains = {};
    gains[0] = -127;  // 55 Hz
    gains[6] = 12;    // 12 kHz
    VSPEqSimple eq(gains);
    constexpr int kFrames = 44100;
    std::vector<int> in(2 * kFrames);
    // Each channel carries one tone, so a single read measures the cut at 55 Hz and the boost at
    // 12 kHz. An amplitude of 50000 leaves headroom: 12 dB is a factor of about 4, giving roughly
    // 200000, well under the 0x7FFF0 passed to the source.
    for (int n = 0; n < kFrames; ++n) {
        in[2 * n] = static_cast<int>(50000 * std::sin(kTwoPiTest * 55 * n / 44100));
        in[2 * n + 1] = static_cast<int>(50000 * std::sin(kTwoPiTest * 12000 * n / 44100));
    }
    LSoundSource upstream(new LValuesSource(in, 2, 0x7FFF0));
    LSoundSource chain = eq.OpenSource(upstream);
    const std::vector<int> out = ReadAll(chain, kFrames, 8192);
    // Dividing by the input's amplitude, measured in the same way, cancels the scale of the
    // measurement and leaves the gain of the chain.
    const double low = ToneAmplitude(out, 2, 0, 55, 44100, 22050, 22050) /
                       ToneAmplitude(in, 2, 0, 55, 44100, 22050, 22050);
    const double high = ToneAmplitude(out, 2, 1, 12000, 44100, 22050, 22050) /
                        ToneAmplitude(in, 2, 1, 12000, 44100, 22050, 22050);
    // Each tone meets all seven bands in turn.
    double expectedHigh = 1;
    // Filters in series multiply their magnitudes, so the 12 dB band is not alone: the skirt of
    // the -127 dB band counts too, while bands at 0 dB contribute a factor of 1.
    for (int i = 0; i < 7; ++i) {
        expectedHigh *= PeakingMagnitude(gains[i].Get(), VSPEqSimple::arCentreFrequencies[i], 5.0, 12000, 44100);
    }
    // At -127 dB a tone of 50000 would be about 0.02, less than one integer step. Rounding decides
    // what is left, so the test asks for no more than a drop below -60 dB.
    EXPECT_LT(ToDecibels(low), -60);
    EXPECT_NEAR(ToDecibels(high), ToDecibels(expectedHigh), 0.02);
}

TEST(VSPEqSimple, ParametersNameEachBandByItsFrequency)
{
    VSPEqSimple eq;
    char text[kSoundProcessTextBytes];
    eq.GetName(text);
    EXPECT_STREQ(text, "7 Band Equalizer");
    EXPECT_EQ(eq.GetSoundProcessType(), 16);
    ASSERT_EQ(eq.GetNumParameters(), 7);
    const char* names[] = {"Gain (55 Hz)",   "Gain (150 Hz)",  "Gain (250 Hz)",  "Gain (1200 Hz)",
                           "Gain (3000 Hz)", "Gain (6000 Hz)", "Gain (12000 Hz)"};
    for (int i = 0; i < 7; ++i) {
        // The values run from -3 to 3, a different one for each band, so a mixed-up index would
        // show.
        const signed char value = static_cast<signed char>(i - 3);
        eq.SetParameterByIndex(i, &value);
        LSoundProcessParameter record;
        eq.GetParameterByIndex(i, &record);
        EXPECT_EQ(record.type, kParamDecibels);
        EXPECT_STREQ(record.name, names[i]);
        EXPECT_STREQ(record.unit, "dB");
        EXPECT_EQ(*static_cast<signed char*>(record.min), -127);
        EXPECT_EQ(*static_cast<signed char*>(record.max), 12);
        EXPECT_EQ(*static_cast<signed char*>(record.value), i - 3);
    }
    // The band follows its parameter at once.
    EXPECT_EQ(eq.GetBands().GetFirst()->gain.Get(), -3);
    const signed char ignored = 9;
    // The first index past each end. The loop that closes the test shows that no band took the 9.
    eq.SetParameterByIndex(7, &ignored);
    eq.SetParameterByIndex(-1, &ignored);
    // After a bad index the record can still be read: the name is empty and the value pointer
    // leads to a zero.
    LSoundProcessParameter outside;
    eq.GetParameterByIndex(7, &outside);
    EXPECT_STREQ(outside.name, "");
    EXPECT_EQ(*static_cast<signed char*>(outside.value), 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(eq.GetAttenuation()[i].Get(), i - 3);
}

TEST(VSPEqSimple, GainsSurviveTheChunkStreamUnderTheSameNames)
{
    VSPEqSimple::Gains gains = {};
    gains[0] = -6;
    gains[6] = 12;
    VSPEqSimple saved(gains);
    const std::string chunks = SavedChunks(saved);
    // The order is part of the format: the container of the base class, the number of bands, then
    // centre, gain and width for each band in turn.
    std::string expected = BaseContainer(false) + ChunkBytes(8192, kSDFKindInt, IntBody(7));
    const int centres[] = {55, 150, 250, 1200, 3000, 6000, 12000};
    for (int i = 0; i < 7; ++i)
        expected += ChunkBytes(8194, kSDFKindInt, IntBody(centres[i])) +
                    ChunkBytes(8195, kSDFKindInt, IntBody(gains[i].Get())) +
                    ChunkBytes(8196, kSDFKindReal, FloatBody(5.0f));
    EXPECT_EQ(chunks, expected);

    VSPEqSimple loaded;
    ASSERT_TRUE(LoadChunks(loaded, chunks));
    LSoundProcessState state = loaded.GetCurrentState();
    LSoundProcessState original = saved.GetCurrentState();
    ASSERT_EQ(state.count, 7);
    for (int i = 0; i < 7; ++i) {
        // The names are built from the centre frequencies, so equal names show that the centres
        // came back as well as the gains.
        EXPECT_STREQ(state.parameters[i].name, original.parameters[i].name);
        EXPECT_EQ(*static_cast<signed char*>(state.parameters[i].value), gains[i].Get());
    }
}

TEST(LSPEqSimple, LoadedWidthsSurviveACopyButTheSevenBandFormResetsThem)
{
    LList<LSPEqBandInfo> bands;
    bands.Append(new LSPEqBandInfo(100, -3, 2.5f));
    bands.Append(new LSPEqBandInfo(5000, 4, 0.7f));
    const std::string chunks = SavedChunks(LSPEqSimple(bands));
    LSPEqSimple loaded;
    ASSERT_TRUE(LoadChunks(loaded, chunks));
    // The copy is taken from the loaded effect, not from the list above, so the widths have to
    // pass through both the stream and the copy.
    std::unique_ptr<LSoundProcess> copy(loaded.GetNewCopy());
    const LSPEqBandInfo* band = static_cast<LSPEqSimple*>(copy.get())->GetBands().GetFirst();
    ASSERT_TRUE(band && band->next);
    EXPECT_EQ(band->centre, 100);
    EXPECT_EQ(band->gain.Get(), -3);
    EXPECT_EQ(band->width, 2.5f);
    EXPECT_EQ(band->next->width, 0.7f);
    EXPECT_EQ(loaded.GetNumParameters(), 2);

    // The seven-band form accepts a stream of two bands and takes their gains as its first two
    // attenuations.
    VSPEqSimple seven;
    ASSERT_TRUE(LoadChunks(seven, chunks));
    EXPECT_EQ(seven.GetAttenuation()[0].Get(), -3);
    EXPECT_EQ(seven.GetAttenuation()[1].Get(), 4);
    // This copy is rebuilt from the gains alone: the loaded centre 100 and width 2.5 turn back
    // into 55 and 5, while the gain of -3 stays.
    std::unique_ptr<LSoundProcess> reset(seven.GetNewCopy());
    const LSPEqBandInfo* first = static_cast<LSPEqSimple*>(reset.get())->GetBands().GetFirst();
    EXPECT_EQ(first->centre, 55);
    EXPECT_EQ(first->gain.Get(), -3);
    EXPECT_EQ(first->width, 5.0f);
}

TEST(LSPEqSimple, NoBandsReturnsTheUpstreamItself)
{
    LSPEqSimple empty;
    LSoundSource upstream(new LValuesSource({1, 2, 3}, 1));
    // With no band there is no stage to add, so the caller gets the upstream node itself and not a
    // wrapper around it.
    EXPECT_TRUE(empty.OpenSource(upstream).IsSameNode(upstream));
    char text[kSoundProcessTextBytes];
    empty.GetName(text);
    EXPECT_STREQ(text, "Unnamed Effect");
}

TEST(LSPEqSimple, DamagedBandChunksLoadWhatTheyHold)
{
    LSPEqSimple eq;
    // A short gain body gives 0 dB; the stream ends before the width.
    const std::string chunks = BaseContainer(true) + ChunkBytes(8192, kSDFKindInt, IntBody(3)) +
                               ChunkBytes(8194, kSDFKindInt, IntBody(400)) + ChunkBytes(8195, kSDFKindInt, "z") +
                               ChunkBytes(8196, kSDFKindReal, FloatBody(1.5f)) +
                               ChunkBytes(8194, kSDFKindInt, IntBody(900)) +
                               ChunkBytes(8195, kSDFKindInt, IntBody(0x1F4));  // low byte -12
    // The count promises three bands but the stream ends inside the second; the load still
    // succeeds and keeps what arrived.
    ASSERT_TRUE(LoadChunks(eq, chunks));
    EXPECT_TRUE(eq.IsBypassed());
    const LSPEqBandInfo* band = eq.GetBands().GetFirst();
    ASSERT_TRUE(band && band->next);
    EXPECT_EQ(band->centre, 400);
    EXPECT_EQ(band->gain.Get(), 0);
    EXPECT_EQ(band->width, 1.5f);
    EXPECT_EQ(band->next->centre, 900);
    // 0x1F4 is cut to its low byte 0xF4, which as a signed byte is 244 - 256 = -12.
    EXPECT_EQ(band->next->gain.Get(), -12);
    EXPECT_EQ(band->next->width, 0.0f);
    // A width of 0 from a file is a band that passes the sound, not a broken filter.
    LSoundSource upstream(new LValuesSource(Noise(2000), 1));
    LSoundSource chain = eq.OpenSource(upstream);
    EXPECT_EQ(ReadAll(chain, 2000).size(), 2000u);
}

} // namespace
