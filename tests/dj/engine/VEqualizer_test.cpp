// The deck's equaliser: five peaking stages always present, flat at 0 dB, and
// a band at -127 dB removes its frequencies from both channels only.
#include "LSoundProcessBase.h"
#include "VEqualizer.h"
#include "support/DeckTestKit.h"

namespace {

// Stereo: a sine on the left, another on the right.
LSoundSource TwoTones(double leftHz, double rightHz, double peak)
{
    std::vector<int> data(size_t(44100) * 2);
    for (int f = 0; f < 44100; ++f) {
        data[size_t(f) * 2] = int(peak * std::sin(2 * M_PI * leftHz * f / 44100.0));
        data[size_t(f) * 2 + 1] = int(peak * std::sin(2 * M_PI * rightHz * f / 44100.0));
    }
    return MakeMemorySource(std::move(data));
}

// Root mean square of one channel of interleaved stereo, counted from fromFrame on so that the
// filters' start-up transient can be left out. fromFrame must lie below the frame count, otherwise
// n stays 0 and the result is NaN.
double ChannelRms(const std::vector<int>& stereo, int channel, int fromFrame)
{
    double sum = 0;
    size_t n = 0;
    for (size_t f = size_t(fromFrame); f < stereo.size() / 2; ++f, ++n)
        sum += double(stereo[f * 2 + size_t(channel)]) * stereo[f * 2 + size_t(channel)];
    return std::sqrt(sum / double(n));
}

// Walks upstream from the end of the chain until it meets the very node that input holds, compared
// by pointer. A node that is not a LSoundProcessBase, or a null one, gives -1, so a broken chain
// cannot pass for a count.
int StageCount(const LSoundSource& chain, const LSoundSource& input)
{
    int count = 0;
    const LSoundSourceBase* node = chain.Get();
    while (node != input.Get()) {
        const auto* stage = dynamic_cast<const LSoundProcessBase*>(node);
        if (!stage)
            return -1;
        node = stage->GetUpstream().Get();
        ++count;
    }
    return count;
}

TEST(DeckEqualizer, FlatGainsKeepFiveStagesAndPassTheSound)
{
    VEqualizer eq;
    LSoundSource input = TwoTones(60, 3000, 300000);
    const LSoundSource chain = eq.OpenSource(input);
    EXPECT_EQ(5, StageCount(chain, input));
    const std::vector<int> out = ReadFrames(chain, 44100);
    // Reading the chain has already pulled this input forward, so it must be rewound before the
    // reference is read.
    input.Seek(0);
    const std::vector<int> in = ReadFrames(input, 44100);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(in[i], out[i], 2) << i;
}

TEST(DeckEqualizer, ABandAtTheBottomRemovesItsFrequenciesOnBothChannels)
{
    struct Case {
        int band;
        double removedHz;
        double keptHz;
    };
    for (const Case& c : {Case{0, 60, 3000}, Case{4, 12000, 400}}) {
        VEqualizer eq;
        eq.gains[c.band] = LdB<signed char>(-127);
        // Swapping the tones between channels shows that the cut follows frequency, not channel.
        for (int removedOn : {0, 1}) {
            LSoundSource input = removedOn == 0 ? TwoTones(c.removedHz, c.keptHz, 300000)
                                                : TwoTones(c.keptHz, c.removedHz, 300000);
            const std::vector<int> out = ReadFrames(eq.OpenSource(input), 44100);
            const double removed = ChannelRms(out, removedOn, 22050);
            const double kept = ChannelRms(out, 1 - removedOn, 22050);
            // A sine of peak 300000 has an RMS of about 212132, so the removed tone must fall
            // below about 21213, at least 20 dB down, while the kept one may stray by 9000.
            EXPECT_LT(removed, 300000 / std::sqrt(2.0) * 0.1) << c.removedHz << " Hz on channel " << removedOn;
            EXPECT_NEAR(kept, 300000 / std::sqrt(2.0), 300000 * 0.03) << c.keptHz << " Hz on channel " << 1 - removedOn;
        }
    }
}

TEST(DeckEqualizer, ResetFlattensTheGainsButBuiltStagesKeepTheirs)
{
    VEqualizer eq;
    eq.gains[0] = LdB<signed char>(-127);
    LSoundSource input = TwoTones(60, 60, 300000);
    const LSoundSource built = eq.OpenSource(input);
    // Reset comes after OpenSource but before any frame is read, so a stage that looked up its
    // gain while reading would let the 60 Hz tone through.
    eq.Reset();
    for (const LdB<signed char>& gain : eq.gains)
        EXPECT_EQ(0, gain.Get());
    const std::vector<int> out = ReadFrames(built, 44100);
    EXPECT_LT(ChannelRms(out, 0, 22050), 300000 * 0.1);
}

}  // namespace
