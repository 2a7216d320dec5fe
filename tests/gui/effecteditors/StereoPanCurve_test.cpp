// The stereo pan curve without a window: pixels to pan values, the quick
// pans' reach, the built-in shapes, the deck's pan points, and the curve
// file read back whole, cut to 64 points, and read as far as whole points go.
#include "StereoPanCurve.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;
constexpr int kW = 568, kH = 400, kRate = 44100;

Points PointsOf(const LPointList& list)
{
    Points out;
    for (uint32_t i = 0; i < list.count; ++i)
        out.emplace_back(list.points[i].x, list.points[i].y);
    return out;
}

LPointList ListOf(const Points& points)
{
    LPointList list = LPointList::Empty();
    for (auto [x, y] : points)
        list.points[list.count++] = { uint16_t(x), uint16_t(y) };
    return list;
}

class CurveFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("vorn-pan");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Write(const std::vector<unsigned char>& bytes)
    {
        const std::string path = (folder / "stereopan.dat").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    static LPointList Read(const std::string& path)
    {
        LPointList curve = LPointList::Empty();
        curve.extentWidth = kW;
        curve.extentHeight = kH;
        StereoPanCurve::Load(path.c_str(), curve);
        return curve;
    }
    std::filesystem::path folder;
};

TEST(StereoPanCurve, HeightMapsFromFullLeftToFullRightTruncatingTowardZero)
{
    const struct {
        int y, pan;
    } rows[] = { { 400, 100 }, { 200, 0 }, { 1, -99 }, { 199, 0 }, { 0, -100 }, { 201, 0 }, { 399, 99 } };
    for (const auto& row : rows)
        EXPECT_EQ(StereoPanCurve::PanOf(row.y, kH), row.pan) << "y " << row.y;
}

TEST(StereoPanCurve, QuickPansReachThreeSecondsOrHalfAShortTrack)
{
    const struct {
        int frames, distance;
    } rows[] = {
        { 60 * kRate, 28 },  // trunc(3000 * 568 / 60000)
        { 4 * kRate, 284 },  // shorter than 6 s: half the width
        { 6 * kRate, 284 },
        { 0, 284 },          // no length at all: half, never a division by zero
        { 3600 * kRate, 1 }, // an hour: at least one pixel
    };
    for (const auto& row : rows)
        EXPECT_EQ(StereoPanCurve::FadeDistance(row.frames, kRate, kW), row.distance) << row.frames << " frames";
}

TEST(StereoPanCurve, BuiltInShapesAndTheirRecognition)
{
    const int d = 28;
    const Points expected[] = {
        { { 0, 200 }, { kW, 200 } },
        { { 0, 0 }, { kW, kH } },
        { { 0, kH }, { kW, 0 } },
        { { 0, 0 }, { d, kH }, { kW, kH } },
        { { 0, kH }, { d, 0 }, { kW, 0 } },
        { { 0, 0 }, { kW, 0 } },
        { { 0, kH }, { kW, kH } },
    };
    for (int i = 0; i < StereoPanCurve::kPresetCount; ++i) {
        const LPointList shape = StereoPanCurve::PresetPoints(i, kW, kH, d);
        EXPECT_EQ(PointsOf(shape), expected[i]) << StereoPanCurve::kPresetNames[i];
        EXPECT_EQ(StereoPanCurve::FindBuiltInPreset(shape, kW, kH, d), i);
    }
    EXPECT_EQ(StereoPanCurve::FindBuiltInPreset(ListOf({ { 0, 0 }, { 300, 10 }, { kW, kH } }), kW, kH, d), -1);
}

TEST(StereoPanCurve, CurveBecomesPanPointsOverTheTrackAndNoneForAnEmptyTrack)
{
    const LPointList curve = ListOf({ { 0, 0 }, { 284, 200 }, { kW, kH } });
    LList<LPanPoint> points;
    points.Append(new LPanPoint(5, 5)); // replaced, not added to
    StereoPanCurve::FillFadePoints(curve, kW, kH, 88200, points);
    std::vector<std::pair<int, int>> got;
    for (const LPanPoint* p = points.GetFirst(); p; p = p->next)
        got.emplace_back(p->position, p->pan);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>> { { 0, -100 }, { 44100, 0 }, { 88200, 100 } }));

    StereoPanCurve::FillFadePoints(curve, kW, kH, 0, points);
    EXPECT_TRUE(points.IsEmpty());
}

TEST_F(CurveFolder, FileKeepsTheCurveAndAMissingOrEmptyFileGivesTheCentredLine)
{
    const std::string path = (folder / "stereopan.dat").string();
    EXPECT_EQ(PointsOf(Read(path)), (Points { { 0, 200 }, { kW, 200 } })) << "no file";

    const LPointList curve = ListOf({ { 0, 17 }, { 300, 399 }, { 301, 0 }, { kW, 260 } });
    ASSERT_TRUE(StereoPanCurve::Save(path.c_str(), curve));
    EXPECT_EQ(std::filesystem::file_size(path), 1u + 4 * 4);
    EXPECT_EQ(PointsOf(Read(path)), PointsOf(curve));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "stereopan.dat") << "no temporary file left";

    EXPECT_EQ(PointsOf(Read(Write({}))), (Points { { 0, 200 }, { kW, 200 } })) << "empty file";
    EXPECT_EQ(PointsOf(Read(Write({ 0 }))), (Points { { 0, 200 }, { kW, 200 } })) << "count 0";
}

TEST_F(CurveFolder, HostileCountsAreReadAsFarAsWholePointsGo)
{
    // Count byte 200 over 200 points: the first 64.
    std::vector<unsigned char> many { 200 };
    for (int i = 0; i < 200; ++i)
        many.insert(many.end(), { uint8_t(i), 0, uint8_t(i % 50), 0 });
    const LPointList first64 = Read(Write(many));
    ASSERT_EQ(first64.count, 64u);
    EXPECT_EQ(first64.points[63].x, 63);
    EXPECT_EQ(first64.points[63].y, 13);

    // Count 5 over two and a half points: the two whole ones.
    EXPECT_EQ(PointsOf(Read(Write({ 5, 0, 0, 10, 0, 0x38, 2, 0x90, 1, 7, 7 }))), (Points { { 0, 10 }, { 568, 400 } }));

    // Points out of x order are held in order, not trusted.
    EXPECT_EQ(PointsOf(Read(Write({ 3, 0, 0, 0, 0, 100, 0, 1, 0, 50, 0, 2, 0 }))),
              (Points { { 0, 0 }, { 100, 1 }, { 100, 2 } }));
}

} // namespace
