/*
 * Writes small images with the PNM writer and compares the files byte by byte, then reads files
 * back with the PNM reader. Image builds a source from a list of colours, and Save runs the writer
 * into a byte array and returns the result with the bytes. Kinds 0 to 2 are the text forms of
 * bitmap, grey map and pixmap, and 3 to 5 the raw forms in the same order. Expected repeats the
 * writer's grey and threshold arithmetic, so the round trip can predict each pixel, including
 * those that lose colour.
 */
#include "LImageConstIterator.h"
#include "LImageIterator.h"
#include "LProcessPNMLoad.h"
#include "LProcessPNMSave.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// An image of the given format whose pixels, top row first, are `argb`.
LImageBuffer Image(pixelformat_t code, int32_t width, int32_t height, const std::vector<uint32_t>& argb,
                   bool bottomUp = false)
{
    LImageBuffer b;
    b.Create(code, width, height);
    // Set before the pixels are written, because the top-down iterator has to know which end of
    // the buffer holds the top row.
    b.SetBottomUp(bottomUp);
    size_t i = 0;
    // Takes one colour per pixel without a bounds check, so argb needs at least width * height
    // entries.
    for (LImageIterator it(b, kScanRowsTopDown); it.IsOnPixel(); ++it)
        it.Write(LPixelColour::FromARGB(argb[i++]));
    return b;
}

struct Saved {
    LProcessResult result = kProcessFailed;
    std::string file;
};

// The file is returned even when the save fails or is stopped, so a test can look at partial
// output.
Saved Save(const LImageBuffer& source, int32_t kind, LProcessInterface& job, int32_t threshold = 32)
{
    LSizedArray<unsigned char> array;
    Saved saved;
    {
        // The block ends the stream and the record before the array is copied.
        LOutputStreamByteArray stream(&array);
        LProcessPNMSave<LOutputStreamByteArray> record(source, kind, threshold, stream);
        saved.result = Process(job, record);
    }
    saved.file.assign(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
    return saved;
}

Saved Save(const LImageBuffer& source, int32_t kind, int32_t threshold = 32)
{
    RecordingJob job;
    return Save(source, kind, job, threshold);
}

TEST(PNMSave, RawBitmapPacksRowsFromTheMostSignificantBit)
{
    // Pixels 0 and 8 are black. Ten pixels take two bytes, and each black one falls on the top bit
    // of its byte, giving 0x80 twice; the six spare bits are 0.
    std::vector<uint32_t> pixels(10, 0xFFFFFFFF);
    pixels[0] = pixels[8] = 0xFF000000;
    const Saved saved = Save(Image(kPixelFormatB8G8R8, 10, 1, pixels), 3);
    EXPECT_EQ(saved.result, kProcessDone);
    EXPECT_EQ(saved.file, "P4\n10 1\n\x80\x80"s);
}

// A grey below the threshold is written as 1, black. The weights add up to 256, so a pixel with
// equal channels keeps its level exactly: 0x1F is 31, just under the default of 32, and 0xC8 is
// 200, white at threshold 200 and black at 201. Nothing is below 0, so that threshold turns the
// whole row white.
TEST(PNMSave, PlainBitmapThresholdsGreyLevels)
{
    const LImageBuffer grey = Image(kPixelFormatB8G8R8, 3, 1, {0xFF000000, 0xFFC8C8C8, 0xFF1F1F1F});
    EXPECT_EQ(Save(grey, 0).file, "P1\n3 1\n1 0 1\n");
    EXPECT_EQ(Save(grey, 0, 200).file, "P1\n3 1\n1 0 1\n");
    EXPECT_EQ(Save(grey, 0, 201).file, "P1\n3 1\n1 1 1\n");
    EXPECT_EQ(Save(grey, 0, 0).file, "P1\n3 1\n0 0 0\n");
}

TEST(PNMSave, PlainGreyMapWritesWeightedGreyOfEachPixel)
{
    // (76 r + 155 g + 25 b) >> 8: red 75, green 154, blue 24.
    const LImageBuffer colour = Image(kPixelFormatB8G8R8A8, 3, 2,
                                      {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0xFF000000, 0xFF0A141E});
    // Alpha plays no part: blue with alpha 0 still gives 24. The last pixel is (76 * 10 + 155 * 20
    // + 25 * 30) >> 8 = 4610 >> 8 = 18.
    EXPECT_EQ(Save(colour, 1).file, "P2\n3 2\n255\n75 154 24\n255 0 18\n");
}

TEST(PNMSave, RawGreyMapWritesOneBytePerPixel)
{
    const LImageBuffer colour = Image(kPixelFormatB8G8R8, 2, 1, {0xFFFF0000, 0xFF808080});
    // Red gives 75, which is 0x4B.
    EXPECT_EQ(Save(colour, 4).file, "P5\n2 1\n255\n\x4B\x80"s);
}

TEST(PNMSave, PixMapsWriteRedGreenBlueAndDropAlpha)
{
    const LImageBuffer colour = Image(kPixelFormatB8G8R8A8, 2, 1, {0x80FF0000, 0x000A141E});
    // The second pixel has alpha 0 and still keeps its colour.
    EXPECT_EQ(Save(colour, 2).file, "P3\n2 1\n255\n255 0 0 10 20 30\n");
    EXPECT_EQ(Save(colour, 5).file, "P6\n2 1\n255\n\xFF\x00\x00\x0A\x14\x1E"s);
}

TEST(PNMSave, WritesTheTopRowFirstWhateverTheOrientation)
{
    const std::vector<uint32_t> pixels = {0xFF010203, 0xFF040506};
    const std::string expected = "P6\n1 2\n255\n\x01\x02\x03\x04\x05\x06"s;
    EXPECT_EQ(Save(Image(kPixelFormatB8G8R8, 1, 2, pixels, false), 5).file, expected);
    EXPECT_EQ(Save(Image(kPixelFormatB8G8R8, 1, 2, pixels, true), 5).file, expected);
    // White in a 16-bit format has to widen to a full 255, not to 248 as a bare shift of five bits
    // would give.
    EXPECT_EQ(Save(Image(kPixelFormatB5G6R5, 1, 2, {0xFFFFFFFF, 0xFF000000}, true), 4).file,
              "P5\n1 2\n255\n\xFF\x00"s);
}

TEST(PNMSave, LeavesTheSourceUntouched)
{
    const LImageBuffer colour = Image(kPixelFormatB8G8R8, 1, 1, {0xFFFF0000});
    Save(colour, 1);
    EXPECT_EQ(LImageConstIterator(colour, kScanRowsTopDown).Read().ToARGB(), 0xFFFF0000u);
}

TEST(PNMSave, RefusesKindsOutsideTheSixTypes)
{
    const LImageBuffer colour = Image(kPixelFormatB8G8R8, 1, 1, {0xFFFF0000});
    // -1 and 6 lie just outside the valid range of 0 to 5.
    for (int32_t kind : {-1, 6, 100})
        EXPECT_EQ(Save(colour, kind).result, kProcessFailed) << kind;
}

TEST(PNMSave, FailsForASourceWithoutPixels)
{
    for (int32_t kind = 0; kind <= 5; ++kind)
        EXPECT_EQ(Save(LImageBuffer(), kind).result, kProcessFailed) << kind;
}

TEST(PNMSave, ReportsStatusAndProgressPerRowAndStopsWhenAsked)
{
    const LImageBuffer image = Image(kPixelFormatB8G8R8, 1, 4, std::vector<uint32_t>(4, 0xFF000000));
    RecordingJob job;
    Save(image, 5, job);
    ASSERT_EQ(job.lStatus.size(), 1u);
    EXPECT_EQ(job.lStatus[0].first, "Encoding PNM image");
    EXPECT_EQ(job.lStatus[0].second, 0);
    // One report follows each of the four rows. There is no opening 0, unlike in the reader.
    EXPECT_EQ(job.lProgress, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));

    // The stop test comes once per row, so the second one answers yes after two rows. The header
    // and two rows of three bytes are in the file by then.
    RecordingJob stopping(2);
    const Saved partial = Save(image, 5, stopping);
    EXPECT_EQ(partial.result, kProcessStopped);
    EXPECT_EQ(partial.file, "P6\n1 4\n255\n"s + std::string(6, '\0')); // two rows written
}

// Round trips

struct RoundTripCase {
    // The digit in magic is kind + 1.
    int32_t kind;
    const char* magic;
};

class PNMRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Gives the colour that a pixel should have after saving as kind and loading again.
uint32_t Expected(int32_t kind, uint32_t argb)
{
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    const uint32_t grey = (76 * r + 155 * g + 25 * b) >> 8;
    // The text and raw forms of a type are three apart, so they share a remainder: 0 and 3 give 1
    // for bitmaps, 1 and 4 give 2 for grey maps, 2 and 5 give 0 for pixmaps.
    switch ((kind + 1) % 3) {
    // 32 is the default threshold of Save, which the round trip uses; change both together.
    case 1: return grey < 32 ? 0x000000 : 0xFFFFFF;
    case 2: return grey * 0x010101;
    default: return argb & 0xFFFFFF;
    }
}

TEST_P(PNMRoundTrip, ReadsBackWhatItWrote)
{
    const int32_t kind = GetParam().kind;
    // Thirteen pixels leave three unused bits in each raw bitmap row, so a slip in the padding
    // would shift the following rows.
    const int32_t width = 13, height = 7;
    std::vector<uint32_t> pixels;
    // Red reaches 12 * 19 = 228 and green 6 * 37 = 222, so both fit a byte. Blue can reach 792 and
    // is masked.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(0xFF000000u | uint32_t(x * 19) << 16 | uint32_t(y * 37) << 8 | uint32_t((x * y * 11) & 0xFF));

    const Saved saved = Save(Image(kPixelFormatB8G8R8A8, width, height, pixels), kind);
    ASSERT_EQ(saved.result, kProcessDone);
    ASSERT_EQ(saved.file.substr(0, 2), GetParam().magic);

    LImageBuffer loaded;
    LProcessPNMLoad<LInputStreamBuffer> record(LInputStreamBuffer(saved.file.data(), saved.file.size()), loaded);
    RecordingJob job;
    ASSERT_EQ(Process(job, record), kProcessDone);
    ASSERT_EQ(loaded.GetWidth(), width);
    ASSERT_EQ(loaded.GetHeight(), height);
    size_t i = 0;
    // The loaded pixels are opaque, so alpha 255 is added to the expected colour.
    for (LImageConstIterator it(loaded, kScanRowsTopDown); it.IsOnPixel(); ++it, ++i)
        ASSERT_EQ(it.Read().ToARGB(), 0xFF000000u | Expected(kind, pixels[i])) << "pixel " << i;
    // Without this count, a loop that ended early would pass with pixels left unchecked.
    EXPECT_EQ(i, size_t(width * height));
}

// The magic also serves as the test's name, which must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(AllSixTypes, PNMRoundTrip,
                         testing::Values(RoundTripCase{0, "P1"}, RoundTripCase{1, "P2"}, RoundTripCase{2, "P3"},
                                         RoundTripCase{3, "P4"}, RoundTripCase{4, "P5"}, RoundTripCase{5, "P6"}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.magic); });

} // namespace
