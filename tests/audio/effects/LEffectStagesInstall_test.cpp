// The limiters the program installs into the graph's players and copy jobs
// keep loud material within 16-bit full scale.
#include "EffectTestSources.h"
#include "LCopyJobStages.h"
#include "LEffectStagesInstall.h"
#include "LSoundPlayerTemplate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// 32767 × 16 = 524272, the largest 16-bit sample on a scale where one 16-bit step is 16 units.
constexpr int kFullScale16 = 0x7FFF0;

LSoundSource LoudSource()
{
    std::vector<int> values;
    // Magnitudes run from 0x100000 to at most 0x1FFFFE, so each sample is at least twice full
    // scale yet under the declared ceiling of 0x200000. The sign follows a pattern of three up and
    // four down.
    for (int i = 0; i < 2 * 20000; ++i)
        values.push_back((i % 7 < 3 ? 1 : -1) * (0x100000 + (i * 37) % 0xFFFFF));
    return LSoundSource(new LValuesSource(values, 2, 0x200000));
}

int PeakOf(LSoundSource& source, int frames)
{
    std::vector<int> buffer(size_t(frames) * 2);
    source.Read(buffer.data(), frames);
    int peak = 0;
    for (int v : buffer)
        peak = std::max(peak, std::abs(v));
    return peak;
}

} // namespace

TEST(EffectStagesInstall, PlayersAndCopiesGetLimitersThatHoldFullScale)
{
    // The hooks are shared by the whole process, so this test needs to run before anything else
    // installs them.
    ASSERT_EQ(gSoundPlayerLimiterOpen.load(), nullptr);
    ASSERT_EQ(LGetCopyJobStages().peakLimit, nullptr);
    LEffectsInstallGraphStages();

    LSoundSource loud = LoudSource();
    ASSERT_NE(gSoundPlayerLimiterOpen.load(), nullptr);
    LSoundSource played = gSoundPlayerLimiterOpen.load()(loud, kFullScale16);
    ASSERT_FALSE(played.Error());
    EXPECT_LE(PeakOf(played, 20000), kFullScale16);

    LSoundSource loudCopy = LoudSource();
    ASSERT_NE(LGetCopyJobStages().peakLimit, nullptr);
    LSoundSource copied = LGetCopyJobStages().peakLimit(loudCopy, kFullScale16);
    ASSERT_FALSE(copied.Error());
    EXPECT_LE(PeakOf(copied, 20000), kFullScale16);

    // Copies that ask for it blend the partner into both ends.
    ASSERT_NE(LGetCopyJobStages().crossMix, nullptr);
    // With ten frames of blend, frame 0 is all partner, frame 50 all body, and frame 95 lies
    // halfway through the closing blend, where equal shares of 1000 and -1000 cancel.
    LSoundSource body(new LValuesSource(std::vector<int>(100, 1000), 1));
    LSoundSource partner(new LValuesSource(std::vector<int>(100, -1000), 1));
    LSoundSource mixed = LGetCopyJobStages().crossMix(body, partner, 10);
    std::vector<int> frames(100);
    mixed.Read(frames.data(), 100);
    EXPECT_EQ(frames[0], -1000);
    EXPECT_EQ(frames[50], 1000);
    EXPECT_EQ(frames[95], 0);
}
