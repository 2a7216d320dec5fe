/*
 * Runs the PNM reader over small files held in strings and checks what it makes of them. Load
 * hands a string to the reader, runs it with a job and gathers the result, depth and pixels in a
 * Loaded. Two tables of cases feed the parameterised tests, one of files that must load and one of
 * files that must be refused, mostly before a buffer is allocated. The remaining tests look at an
 * existing buffer, empty sizes, status, progress and stop requests, for which RecordingJob notes
 * the calls it receives.
 */
#include "LImageConstIterator.h"
#include "LProcessPNMLoad.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Starts out as a failure with no pixels, so a load that does nothing can't pass for a good one.
struct Loaded {
    LProcessResult result = kProcessFailed;
    int32_t depth = 0;
    LImageBuffer buffer;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first
};

// Takes the job from the caller, so a test can ask for a stop or look at the reports afterwards.
Loaded Load(const std::string& file, LProcessInterface& job)
{
    Loaded loaded;
    LProcessPNMLoad<LInputStreamBuffer> record(LInputStreamBuffer(file.data(), file.size()), loaded.buffer);
    loaded.result = Process(job, record);
    // Read after Process, because the depth follows from the file's header.
    loaded.depth = record.sourceBitsPerPixel;
    // This also runs after a refused load, when the buffer may be invalid; the iterator must then
    // be off the picture at once. Alpha is masked away so that cases can list plain colours.
    for (LImageConstIterator it(loaded.buffer, kScanRowsTopDown); it.IsOnPixel(); ++it)
        loaded.pixels.push_back(it.Read().ToARGB() & 0xFFFFFF);
    return loaded;
}

Loaded Load(const std::string& file)
{
    RecordingJob job;
    return Load(file, job);
}

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// One file that must load. Strings with a zero byte need the s suffix, since a plain literal would
// end at the zero.
struct HeaderCase {
    const char* name;
    std::string file;
    int32_t width;
    int32_t height;
    int32_t depth;
    std::vector<uint32_t> pixels;
};

class PNMHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(PNMHeader, LoadsWithTheseSizesDepthAndPixels)
{
    const HeaderCase& c = GetParam();
    const Loaded loaded = Load(c.file);
    ASSERT_EQ(loaded.result, kProcessDone);
    EXPECT_EQ(loaded.buffer.GetWidth(), c.width);
    EXPECT_EQ(loaded.buffer.GetHeight(), c.height);
    // The buffer is 24 bits and top-down whatever the file's type; the file's own depth is
    // reported separately.
    EXPECT_EQ(loaded.buffer.GetCode(), kPixelFormatB8G8R8);
    EXPECT_FALSE(loaded.buffer.IsBottomUp());
    EXPECT_EQ(loaded.depth, c.depth);
    EXPECT_EQ(loaded.pixels, c.pixels);
}

// Samples scale as value * 255 / maxval, rounded down: 7 of 15 gives 119, and 255 of 256 gives
// 254. A maxval above 255 means two bytes per sample, high byte first, and doubles the depth. In
// TokensThatTouch, P612 is P6 followed by width 12, with 36 bytes for 12 pixels. In
// RawHeaderEndsInOneSeparator the carriage return ends the header, so the line feed after it is
// the first pixel, 0x0A. In PBMRawRowsArePadded, nine pixels take two bytes per row and the last
// seven bits are skipped; a set bit is black.
INSTANTIATE_TEST_SUITE_P(
    Accepted, PNMHeader,
    testing::Values(
        HeaderCase{"TokensThatTouch", "P612 1 255\n"s + std::string(36, '\x80'), 12, 1, 24, std::vector<uint32_t>(12, 0x808080)},
        HeaderCase{"CommentsBetweenTokens", "P2 #a comment\n2 1 255 0 255\n", 2, 1, 8, {kBlack, kWhite}},
        HeaderCase{"CommentsEverywhere", "P3#a\n#b\n1#c\n1#d\n255#e\n10#f\n20 #g\n30#h", 1, 1, 24, {0x0A141E}},
        HeaderCase{"RawHeaderEndsInOneSeparator", "P5\n2 1\n255\r\n\x07"s, 2, 1, 8, {0x0A0A0A, 0x070707}},
        HeaderCase{"BitmapHasNoMaxval", "P4 9 1\n\xFF\x80"s, 9, 1, 1, std::vector<uint32_t>(9, kBlack)},
        HeaderCase{"BitmapCharactersRunTogether", "P1 3 1 101", 3, 1, 1, {kBlack, kWhite, kBlack}},
        HeaderCase{"AsciiEndingInACommentAfterTheLastPixel", "P2 2 1 255 0 255 # no line feed", 2, 1, 8, {kBlack, kWhite}},
        HeaderCase{"Maxval15", "P5 2 1 15\n\x0F\x07"s, 2, 1, 8, {0xFFFFFF, 0x777777}},       // 7 -> 119
        HeaderCase{"Maxval255IsOneByte", "P5 1 1 255\n\xFE"s, 1, 1, 8, {0xFEFEFE}},
        HeaderCase{"Maxval256IsTwoBytes", "P5 2 1 256\n\x01\x00\x00\xFF"s, 2, 1, 16, {0xFFFFFF, 0xFEFEFE}},
        HeaderCase{"Maxval65535", "P6 1 1 65535\n\xFF\xFF\x80\x00\x00\x00"s, 1, 1, 48, {0xFF7F00}},
        HeaderCase{"PixMapAsciiWide", "P3 1 1 1000\n1000 500 0\n", 1, 1, 48, {0xFF7F00}},
        HeaderCase{"GreyMapAsciiWide", "P2 1 1 65535\n257\n", 1, 1, 16, {0x010101}},
        HeaderCase{"SamplesAboveMaxvalAreClamped", "P2 3 1 10\n10 11 99999999999999\n", 3, 1, 8,
                   {kWhite, kWhite, kWhite}},
        HeaderCase{"RawSamplesAboveMaxvalAreClamped", "P5 2 1 100\n\xC8\x32"s, 2, 1, 8, {kWhite, 0x7F7F7F}},
        HeaderCase{"WideRawSamplesAboveMaxvalAreClamped", "P5 1 1 1000\n\xFF\xFF"s, 1, 1, 16, {kWhite}},
        HeaderCase{"PBMRawRowsArePadded", "P4 9 2\n\x80\x7F\x7F\x80"s, 9, 2, 1,
                   {kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite,
                    kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

struct RefusedCase {
    const char* name;
    std::string file;
    // False also covers files with too little data for the size in their header. True marks files
    // long enough to pass that check, whose fault shows up while the pixels are being read.
    bool failsInThePixels = false; // only bad header bytes are refused before allocating
};

class PNMRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(PNMRefused, Fails)
{
    // A new, empty buffer goes in, so a valid one afterwards must have been allocated during this
    // load.
    const Loaded loaded = Load(GetParam().file);
    EXPECT_EQ(loaded.result, kProcessFailed);
    if (!GetParam().failsInThePixels) {
        EXPECT_FALSE(loaded.buffer.IsValid()) << "allocated before refusing";
    }
}

// Several cases sit one step past a limit. 4294967297 is 2^32 + 1 and would wrap to a width of 1;
// 2147483648 is one more than an int32_t holds; maxval 65536 is one too many. The truncated raw
// files are each one byte short: RawTruncated has five bytes where two pixels of three samples
// need six. The last three cases claim huge pictures with a few bytes of data, and must fail
// without allocating for them.
INSTANTIATE_TEST_SUITE_P(
    Refused, PNMRefused,
    testing::Values(RefusedCase{"MagicDigit0", "P0 1 1 255\n\x01"s}, RefusedCase{"MagicDigit7", "P7 1 1 255\n\x01"s},
                    RefusedCase{"LeadingSpace", " P5 1 1 255\n\x01"s}, RefusedCase{"NotP", "Q5 1 1 255\n\x01"s},
                    RefusedCase{"Empty", ""}, RefusedCase{"MagicOnly", "P"},
                    RefusedCase{"WidthWithoutDigits", "P5 x 1 255\n\x01"s},
                    RefusedCase{"HeightWithoutDigits", "P5 1 \n"s},
                    RefusedCase{"Maxval65536", "P5 1 1 65536\n\x01\x01"s},
                    RefusedCase{"Maxval0", "P5 1 1 0\n\x00"s},
                    RefusedCase{"Maxval0Ascii", "P2 1 1 0\n0\n"s},
                    RefusedCase{"RawHeaderWithoutItsSeparator", "P5 1 1 255"},
                    RefusedCase{"RawHeaderEndingInAPrintableByte", "P5 1 1 255#\n\x01"s},
                    RefusedCase{"CommentRunningToTheEndOfTheHeader", "P5 1 #no line feed"},
                    RefusedCase{"WidthBeyond32Bits", "P5 4294967297 1 255\n\x01"s},
                    RefusedCase{"WidthBeyondInt32", "P4 2147483648 1\n\x01"s},
                    RefusedCase{"BitmapWithABadCharacter", "P1 3 1 1 2 1", true},
                    RefusedCase{"AsciiEndingInACommentBeforeTheLastPixel", "P2 2 1 255 0 # no line feed", true},
                    RefusedCase{"AsciiMissingSamples", "P3 2 1 255 1 2 3 4 5"},
                    RefusedCase{"CommentBetweenTheValuesOfAPixel", "P3 1 1 255 1 #no line feed", true},
                    RefusedCase{"RawTruncated", "P6 2 1 255\n\x01\x02\x03\x04\x05"s},
                    RefusedCase{"WideRawTruncated", "P5 2 1 65535\n\x01\x02\x03"s},
                    RefusedCase{"PBMRawTruncated", "P4 9 2\n\x80\x7F\x7F"s},
                    RefusedCase{"HeaderAsksForAGigapixel", "P5 40000 40000 255\n\x01"s},
                    RefusedCase{"HeaderAsksForMoreThanTheDataHolds", "P6 10000 10000 255\n\x01\x02\x03"s},
                    RefusedCase{"AsciiHeaderAsksForMoreThanTheDataHolds", "P2 10000 10000 255\n1 2 3"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// 100000 by 100000 is 10^10 pixels, more than 32 bits can count. The reader must check the size
// against the data before it touches the caller's buffer.
TEST(PNMLoad, AHugeHeaderLeavesAnExistingBufferAlone)
{
    LImageBuffer buffer;
    buffer.Create(kPixelFormatI8, 8, 8);
    const uint8_t* pixels = buffer.GetPlaneData(0);
    const std::string file = "P6 100000 100000 255\n\x01\x02\x03"s;
    LProcessPNMLoad<LInputStreamBuffer> record(LInputStreamBuffer(file.data(), file.size()), buffer);
    RecordingJob job;
    EXPECT_EQ(Process(job, record), kProcessFailed);
    // The same address and format show that the old picture was not replaced.
    EXPECT_EQ(buffer.GetPlaneData(0), pixels);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatI8);
}

// A result of done therefore doesn't promise a picture. Callers have to test IsValid before they
// use the buffer.
TEST(PNMLoad, AZeroSizePassesTheHeaderButGivesNoBuffer)
{
    for (const std::string& file : {"P6 0 5 255\n"s, "P1 5 0\n"s, "P4 0 0\n"s}) {
        const Loaded loaded = Load(file);
        EXPECT_EQ(loaded.result, kProcessDone) << file;
        EXPECT_FALSE(loaded.buffer.IsValid()) << file;
    }
}

TEST(PNMLoad, SetsItsStatusLine)
{
    RecordingJob job;
    Load("P5 1 1 255\n\x01"s, job);
    ASSERT_EQ(job.lStatus.size(), 1u);
    EXPECT_EQ(job.lStatus[0].first, "Decoding PNM image");
    EXPECT_EQ(job.lStatus[0].second, 0);
}

TEST(PNMLoad, ReportsProgressAboutEveryHundredthOfTheRows)
{
    // 200 rows: a step every 2 rows of 3 pixels.
    const std::string file = "P5 3 200 255\n"s + std::string(600, '\x10');
    RecordingJob job;
    const Loaded loaded = Load(file, job);
    ASSERT_EQ(loaded.result, kProcessDone);
    ASSERT_EQ(job.lProgress.size(), 102u); // 0, 100 steps, 1
    EXPECT_EQ(job.lProgress.front(), 0.0);
    // Entry 0 is the opening report, so entry 50 is the fiftieth step, after 100 of the 200 rows.
    EXPECT_NEAR(job.lProgress[50], 0.5, 1e-9);
    EXPECT_EQ(job.lProgress.back(), 1.0);
    // One stop test comes before the first pixel and one follows each of the 100 steps.
    EXPECT_EQ(job.iStopTests, 101);
}

// Packed bitmaps report on a different schedule from the other types: nothing is added at the end,
// so the last report may fall a little short of 1.
TEST(PNMLoad, RawBitmapsReportProgressPerHundredthWithoutAFinalOne)
{
    const std::string file = "P4 8 200\n"s + std::string(200, '\x0F');
    RecordingJob job;
    const Loaded loaded = Load(file, job);
    ASSERT_EQ(loaded.result, kProcessDone);
    EXPECT_EQ(job.lProgress.front(), 0.0);
    // A report every two rows, or three where rounding leaves the sum of
    // two steps just below a hundredth.
    EXPECT_GE(job.lProgress.size(), 67u);
    // With a report every three rows there would be 66 and the opening 0, which makes 67. Every
    // two rows gives 100 and the 0, which makes 101.
    EXPECT_LE(job.lProgress.size(), 101u);
    // The small allowance is for rounding in the added-up steps.
    EXPECT_LT(job.lProgress.back(), 1.0 + 1e-9);
    // The last report comes at most two rows before the end, and 198 / 200 is 0.99.
    EXPECT_GT(job.lProgress.back(), 0.98);
}

TEST(PNMLoad, AStopRequestEndsTheReadKeepingThePixelsRead)
{
    // The first stop test comes before any pixel.
    RecordingJob first(1);
    // The job's argument is the number of the stop test that answers yes.
    EXPECT_EQ(Load("P5 2 1 255\n\x01\x02"s, first).result, kProcessStopped);

    // 200 rows of one pixel: the second test follows the first two rows.
    std::string file = "P5 1 200 255\n"s;
    // Each row holds its own number, so a pixel's value tells which row it was read from.
    for (int row = 0; row < 200; ++row)
        file += char(row);
    RecordingJob second(2);
    // The buffer stays valid after the stop, so Load can still collect its pixels. Rows after the
    // second are not checked.
    const Loaded loaded = Load(file, second);
    EXPECT_EQ(loaded.result, kProcessStopped);
    EXPECT_EQ(loaded.pixels[0], 0x000000u);
    EXPECT_EQ(loaded.pixels[1], 0x010101u);
}

// The samples include the codes of space, line feed and #. Once the header has ended they must
// count as plain values, not as separators or comments.
TEST(PNMLoad, ScalesEveryOneByteSampleOfMaxval255Unchanged)
{
    std::string file = "P5 256 1 255\n"s;
    for (int s = 0; s < 256; ++s)
        file += char(s);
    const Loaded loaded = Load(file);
    ASSERT_EQ(loaded.result, kProcessDone);
    for (uint32_t s = 0; s < 256; ++s)
        ASSERT_EQ(loaded.pixels[s], s * 0x010101u);
}

} // namespace
