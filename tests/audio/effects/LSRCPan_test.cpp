#include "EffectTestSources.h"
#include "LSPPan.h"
#include "LSRCPan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kLevel = 400000;

// Reads frames of a constant stereo level at a starting frame through a pan list.
std::vector<int> Pan(const std::vector<std::pair<int, int>>& points, int start, int frames, int end = 44100)
{
    LList<LPanPoint> list;
    for (const auto& [position, pan] : points)
        list.Append(new LPanPoint(position, static_cast<signed char>(pan)));
    LSPPan settings(list);
    std::vector<int> values(static_cast<std::size_t>(end) * 2, kLevel);
    LSoundSource upstream(new LValuesSource(values, 2));
    LSoundSource stage = settings.OpenSource(upstream);
    stage.Seek(start);
    return ReadAll(stage, frames);
}

double Left(const std::vector<int>& out, int frame = 0) { return out[2 * frame] / double(kLevel); }
double Right(const std::vector<int>& out, int frame = 0) { return out[2 * frame + 1] / double(kLevel); }

TEST(LSRCPan, EnvelopeTable)
{
    struct Case {
        std::vector<std::pair<int, int>> points;
        int start;
        double left;
        double right;
    };
    const double c = std::sqrt(0.5);
    const Case cases[] = {
        {{}, 100, 1.0, 1.0},                           // empty list: untouched
        {{{0, 0}, {44100, 0}}, 2000, c, c},            // centred: -3 dB
        {{{0, -100}, {44100, 100}}, 0, 1.0, 0.0},      // left at the start
        {{{0, -100}, {44100, 100}}, 22050, c, c},      // halfway
        {{{0, -128}, {44100, 127}}, 0, 1.0, 0.0},      // clamped ends
        {{{0, -100}, {44000, 100}}, 44050, 0.0, 1.0},  // past the last point: held
        {{{0, 100}}, 30000, 0.0, 1.0},                 // a single point holds everywhere
        {{{10000, 100}}, 5000, std::cos(3 * M_PI / 8), std::sin(3 * M_PI / 8)},  // from centre at 0
    };
    for (const Case& k : cases) {
        const std::vector<int> out = Pan(k.points, k.start, 1);
        EXPECT_NEAR(Left(out), k.left, 1e-4) << k.start;
        EXPECT_NEAR(Right(out), k.right, 1e-4) << k.start;
    }
}

TEST(LSRCPan, ConstantPowerAtEveryFrame)
{
    const std::vector<int> out = Pan({{0, -100}, {44100, 100}}, 0, 4096);
    for (int f = 0; f < 4096; f += 97)
        EXPECT_NEAR(Left(out, f) * Left(out, f) + Right(out, f) * Right(out, f), 1.0, 1e-4) << f;
}

TEST(LSRCPan, SegmentIsChosenOncePerRead)
{
    // The block starts 10 frames before the point at 1000 where the pan turns back.
    const std::vector<int> out = Pan({{0, -100}, {1000, 100}, {2000, -100}}, 990, 20);
    EXPECT_LT(Left(out, 19), Left(out, 10));  // the angle still rises past frame 1000
    const std::vector<int> next = Pan({{0, -100}, {1000, 100}, {2000, -100}}, 1010, 2);
    EXPECT_GT(Left(next, 1), Left(next, 0));  // the next block turns back
}

TEST(LSRCPan, MonoPassesUnchanged)
{
    LList<LPanPoint> list;
    list.Append(new LPanPoint(0, -100));
    LSPPan settings(list);
    LSoundSource upstream(new LValuesSource({5000, 6000}, 1));
    LSoundSource stage = settings.OpenSource(upstream);
    EXPECT_EQ(ReadAll(stage, 2), (std::vector<int>{5000, 6000}));
}

TEST(LSRCPan, StageKeepsItsOwnPoints)
{
    LList<LPanPoint> list;
    list.Append(new LPanPoint(0, -100));
    LSPPan settings(list);
    list.Clear();
    LSoundSource upstream(new LValuesSource({kLevel, kLevel}, 2));
    LSoundSource stage = settings.OpenSource(upstream);
    const std::vector<int> out = ReadAll(stage, 1);
    EXPECT_EQ(out[0], kLevel);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(settings.GetSoundProcessType(), 0);
}

} // namespace
