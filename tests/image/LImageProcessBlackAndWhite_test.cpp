/*
 * Checks the effect that turns an image grey in place, by running it on small buffers and
 * comparing the stored bytes. Colour and format tests go through LApplyImageProcess, which picks
 * the handling from the buffer's own format code. The progress, stop and wrong-format tests call
 * ProcessImagePixelEffect with a fixed pixel type and a RecordingJob, which records progress and
 * can ask for a stop at a chosen test.
 */
#include "LImageBuffer.h"
#include "LImageProcessBlackAndWhite.h"
#include "LImageProcessPixelEffect.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The pixel's bytes are given in memory order. At most 4 are passed, which a padded one-pixel row
// can hold.
std::vector<uint8_t> ApplyToOnePixel(pixelformat_t code, std::vector<uint8_t> pixel)
{
    LImageBuffer b;
    b.Create(code, 1, 1);
    std::memcpy(b.GetPlaneData(0), pixel.data(), pixel.size());
    LImageProcessBlackAndWhite effect;
    LApplyImageProcess(b, effect);
    return std::vector<uint8_t>(b.GetPlaneData(0), b.GetPlaneData(0) + pixel.size());
}

struct GreyCase {
    uint8_t red, green, blue, grey;
};

class BlackAndWhiteGrey : public testing::TestWithParam<GreyCase> {};

TEST_P(BlackAndWhiteGrey, WeighsRedGreenAndBlue)
{
    const GreyCase& c = GetParam();
    const uint8_t g = c.grey;
    // The case lists red first, but B8G8R8 stores blue first, so the order is turned round here.
    EXPECT_EQ(ApplyToOnePixel(kPixelFormatB8G8R8, {c.blue, c.green, c.red}), (std::vector<uint8_t>{g, g, g}));
}

// The greys of pure red, green and blue, 75, 154 and 24, add up to 253. Cutting each channel's
// share to a whole number before adding would therefore turn white into 253 and not 255.
INSTANTIATE_TEST_SUITE_P(Colours, BlackAndWhiteGrey,
                         testing::Values(GreyCase{255, 0, 0, 75}, GreyCase{0, 255, 0, 154}, GreyCase{0, 0, 255, 24},
                                         GreyCase{255, 255, 255, 255}, GreyCase{0, 0, 0, 0},
                                         GreyCase{100, 100, 100, 100}, GreyCase{10, 200, 30, 126}));

TEST(BlackAndWhite, KeepsTheAlphaByte)
{
    EXPECT_EQ(ApplyToOnePixel(kPixelFormatB8G8R8A8, {0, 0, 255, 0x42}), (std::vector<uint8_t>{75, 75, 75, 0x42}));
}

TEST(BlackAndWhite, SixteenBitFormats)
{
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(ApplyToOnePixel(kPixelFormatB5G6R5, {0xFF, 0xFF}), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(ApplyToOnePixel(kPixelFormatB5G6R5, {0x00, 0x00}), (Bytes{0x00, 0x00}));
    // Pure red 0xF800: grey 75 -> (9 << 11) | (18 << 5) | 9.
    EXPECT_EQ(ApplyToOnePixel(kPixelFormatB5G6R5, {0x00, 0xF8}), (Bytes{0x49, 0x4A}));
    // The alpha variant comes out opaque; the other keeps its top bit.
    EXPECT_EQ(ApplyToOnePixel(kPixelFormatB5G5R5A1, {0xFF, 0x7F}), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(ApplyToOnePixel(kPixelFormatB5G5R5X1, {0xFF, 0x7F}), (Bytes{0xFF, 0x7F}));
    EXPECT_EQ(ApplyToOnePixel(kPixelFormatB5G5R5X1, {0x00, 0x80}), (Bytes{0x00, 0x80}));
    // Pure red 0x7C00: grey 75 -> 9 in every field.
    EXPECT_EQ(ApplyToOnePixel(kPixelFormatB5G5R5A1, {0x00, 0x7C}), (Bytes{0x29, 0xA5}));
}

TEST(BlackAndWhite, LeavesFormatsItDoesNotCoverUnchanged)
{
    for (pixelformat_t code : {kPixelFormatR8G8B8A8, kPixelFormatYUV420P, kPixelFormatI8, kPixelFormatYUYV422}) {
        LImageBuffer b;
        b.Create(code, 4, 2);
        // The size covers the chroma planes too, so a change in any plane of the planar format is
        // noticed.
        const uint32_t size = b.GetFormat().CalculateBufferSize();
        for (uint32_t i = 0; i < size; ++i)
            b.GetPlaneData(0)[i] = uint8_t(i * 37);
        LImageProcessBlackAndWhite effect;
        LApplyImageProcess(b, effect);
        for (uint32_t i = 0; i < size; ++i)
            ASSERT_EQ(b.GetPlaneData(0)[i], uint8_t(i * 37)) << code;
    }
}

TEST(BlackAndWhite, LeavesRowPaddingAlone)
{
    for (bool bottomUp : {false, true}) {
        LImageBuffer b;
        b.Create(kPixelFormatB8G8R8, 5, 3); // 15 bytes of pixels in a 16-byte row
        std::memset(b.GetPlaneData(0), 0xAB, 48);
        b.SetBottomUp(bottomUp);
        LImageProcessBlackAndWhite effect;
        LApplyImageProcess(b, effect);
        // Rows are taken in memory order here; byte 15 of each 16-byte row is padding in either
        // orientation.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(b.GetPlaneData(0)[row * 16 + 15], 0xAB);
    }
}

std::vector<double> ProgressOfRows(int32_t height)
{
    LImageBuffer b;
    b.Create(kPixelFormatB8G8R8, 1, height);
    RecordingJob job;
    LImageProcessBlackAndWhite effect;
    EXPECT_EQ(ProcessImagePixelEffect<LPFB8G8R8>(effect, b, job), kProcessDone);
    // The job is asked about stopping once for each row, even for rows that report no progress.
    EXPECT_EQ(job.iStopTests, height);
    return job.lProgress;
}

TEST(BlackAndWhite, ReportsProgressAboutEveryTenthOfTheRows)
{
    const std::vector<double> nine = ProgressOfRows(9);
    ASSERT_EQ(nine.size(), 10u);
    EXPECT_EQ(nine[0], 0.0);
    for (int row = 1; row <= 9; ++row)
        EXPECT_DOUBLE_EQ(nine[size_t(row)], row / 9.0);

    // With 100 rows a report comes every 11 rows: 0, 0.11 and so on up to 0.99. The value 1.0 is
    // not reported.
    const std::vector<double> hundred = ProgressOfRows(100);
    ASSERT_EQ(hundred.size(), 10u);
    EXPECT_EQ(hundred[0], 0.0);
    for (int i = 1; i <= 9; ++i)
        EXPECT_DOUBLE_EQ(hundred[size_t(i)], 0.11 * i);
}

TEST(BlackAndWhite, AStopKeepsTheRowsDoneGrey)
{
    LImageBuffer b;
    b.Create(kPixelFormatB8G8R8, 1, 4);
    for (int32_t row = 0; row < 4; ++row) {
        uint8_t* p = b.GetScreenRow(row);
        p[0] = 0, p[1] = 0, p[2] = 255;
    }
    // The stop test comes before a row is worked on. Stopping at the third test leaves rows 0 and
    // 1 grey and rows 2 and 3 red.
    RecordingJob job(3);
    LImageProcessBlackAndWhite effect;
    EXPECT_EQ(ProcessImagePixelEffect<LPFB8G8R8>(effect, b, job), kProcessStopped);
    EXPECT_EQ(b.GetScreenRow(1)[0], 75);
    EXPECT_EQ(b.GetScreenRow(2)[0], 0);
}

TEST(BlackAndWhite, RefusesABufferOfAnotherFormat)
{
    LImageBuffer b;
    b.Create(kPixelFormatI8, 3, 1);
    std::memset(b.GetPlaneData(0), 0x10, 4);
    RecordingJob job;
    LImageProcessBlackAndWhite effect;
    // Three pixels of 4 bytes would need 12 bytes, but this I8 row has 4, so the format must be
    // compared before any row is touched. A mismatch counts as done, without any progress report.
    EXPECT_EQ(ProcessImagePixelEffect<LPFB8G8R8A8>(effect, b, job), kProcessDone);
    EXPECT_TRUE(job.lProgress.empty());
    EXPECT_EQ(b.GetPlaneData(0)[0], 0x10);
}

} // namespace
