// The cross-mix: the partner's head fades into the source, the source fades into
// the partner's tail, and the fades follow the frames delivered, however the
// reads are cut.
#include "EffectTestSources.h"
#include "LSPCrossMix.h"
#include "LSRCCrossMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<int> Ramp(int frames, int channels, int start, int step)
{
    std::vector<int> values;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            values.push_back(start + step * f + 7 * c);
    return values;
}

// What frame k of the result must be, from the two sources' frames. B goes to its
// tail between the fades; when they overlap it just reads on.
std::vector<int> Expected(const std::vector<int>& a, const std::vector<int>& b, int channels, int n)
{
    const int endA = static_cast<int>(a.size()) / channels;
    const int endB = static_cast<int>(b.size()) / channels;
    const int closing = endA - n;
    std::vector<int> out;
    for (int k = 0; k < endA; ++k)
        for (int c = 0; c < channels; ++c) {
            const float x = static_cast<float>(a[static_cast<std::size_t>(k * channels + c)]);
            if (k < n) {
                const float in = static_cast<float>(k) * (1.0f / static_cast<float>(n));
                const float y = static_cast<float>(b[static_cast<std::size_t>(k * channels + c)]);
                out.push_back(static_cast<int>(std::trunc(x * in + y * (1.0f - in))));
            } else if (k >= closing) {
                const int j = k - closing;
                const float in = static_cast<float>(j) * (1.0f / static_cast<float>(n));
                const int from = n < closing ? endB - n + j : k;
                const float y = static_cast<float>(b[static_cast<std::size_t>(from * channels + c)]);
                out.push_back(static_cast<int>(std::trunc(x * (1.0f - in) + y * in)));
            } else {
                out.push_back(static_cast<int>(x));
            }
        }
    return out;
}

LSoundSource Mixed(const std::vector<int>& a, const std::vector<int>& b, int channels, int n)
{
    LSoundSource first(new LValuesSource(a, static_cast<unsigned char>(channels)));
    LSPCrossMix mix(n, LSoundSource(new LValuesSource(b, static_cast<unsigned char>(channels))));
    return mix.OpenSource(first);
}

TEST(LSRCCrossMix, FadeWeights)
{
    LSoundSource a(new LValuesSource(Ramp(100, 1, 0, 1), 1));
    LSRCCrossMix stage(a, LSoundSource(new LValuesSource(Ramp(100, 1, 0, 1), 1)), 4);
    const float in[] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(stage.GetFadeInWeight(i), in[i]) << i;
        EXPECT_FLOAT_EQ(stage.GetFadeOutWeight(i), 1.0f - in[i]) << i;
    }
}

TEST(LSRCCrossMix, BlendsBothEndsWhateverTheReadSizes)
{
    struct Case {
        int frames, partnerFrames, channels, fade, block;
    } cases[] = {
        {1000, 600, 2, 100, 1000},  // one read
        {1000, 600, 2, 100, 7},     // reads that stop inside both fades
        {1000, 600, 1, 1, 13},      // N = 1: the first frame is B's, then A alone
        {20000, 9000, 2, 4410, 8192},
        {50, 80, 2, 40, 3},         // the fades overlap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, fade " << c.fade << ", blocks of " << c.block);
        const std::vector<int> a = Ramp(c.frames, c.channels, 1000, 3);
        const std::vector<int> b = Ramp(c.partnerFrames, c.channels, -50000, -11);
        LSoundSource mixed = Mixed(a, b, c.channels, c.fade);
        EXPECT_EQ(ReadAll(mixed, c.frames, c.block), Expected(a, b, c.channels, c.fade));
    }
}

TEST(LSRCCrossMix, FirstFramesAreThePartnersAndTheClosingFadeStartsOnTheSource)
{
    const std::vector<int> a = Ramp(100, 1, 1000, 1);
    const std::vector<int> b = Ramp(100, 1, 5, 1);
    LSoundSource mixed = Mixed(a, b, 1, 10);
    const std::vector<int> out = ReadAll(mixed, 100, 100);
    EXPECT_EQ(out[0], b[0]);
    EXPECT_EQ(out[89], a[89]);
    EXPECT_EQ(out[90], a[90]);  // w_out[0] = 1
    // With N = 1 the last frame is A's alone as well.
    LSoundSource single = Mixed(a, b, 1, 1);
    const std::vector<int> one = ReadAll(single, 100, 100);
    EXPECT_EQ(one[0], b[0]);
    EXPECT_EQ(one[99], a[99]);
}

TEST(LSRCCrossMix, PastTheEndIsSilenceAndAPartnerOfOtherChannelsFits)
{
    // A stereo source with a mono partner: the partner is made stereo first.
    const std::vector<int> a = Ramp(200, 2, 100, 1);
    LSoundSource first(new LValuesSource(a, 2));
    LSPCrossMix mix(20, LSoundSource(new LValuesSource(Ramp(300, 1, 0, 2), 1)));
    LSoundSource mixed = mix.OpenSource(first);
    EXPECT_EQ(mixed.GetChannels(), 2);
    std::vector<int> out = ReadAll(mixed, 200, 64);
    EXPECT_EQ(out[2 * 100], a[2 * 100]);
    std::vector<int> after(2 * 50, 12345);
    mixed.Read(after.data(), 50);
    EXPECT_EQ(after, std::vector<int>(2 * 50, 0));
    // Without a partner the fades go to silence.
    LSoundSource alone(new LValuesSource(a, 2));
    LSPCrossMix noPartner(20);
    LSoundSource quiet = noPartner.OpenSource(alone);
    EXPECT_EQ(ReadAll(quiet, 1, 1), (std::vector<int>{0, 0}));
}

} // namespace
