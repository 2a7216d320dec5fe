// The library codecs (JPEG, PNG, TIFF, JPEG 2000) through the image
// library's jobs: exact round trips where the format is lossless, JPEG's
// fidelity, damaged input, stops, the pixel cap, and ImageMagick as the peer
// that writes files for us and reads ours.

#include "LImageCodec.h"
#include "LProcessPlatformImageFormatLoad.h"
#include "LProcessPlatformImageSave.h"
#include "LProcessImageLoad.h"
#include "LProcessImageSave.h"
#include "support/ImageBytes.h"
#include "support/PeerProgram.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sides differ and neither is a multiple of four, so swapped axes or a misread row stride
// would change the pixels.
constexpr int32_t kWidth = 37;
constexpr int32_t kHeight = 23;

// An empty string stands for any result other than done, so callers check for emptiness. A caller
// that wants the status or error texts passes its own job; otherwise a local one is used and
// dropped.
std::string Save(const LImageBuffer& image, int32_t codec, const LImageEncodeSettings& settings = {},
                 RecordingJob* recording = nullptr)
{
    LSizedArray<unsigned char> array;
    array.Empty();
    LOutputStreamByteArray stream(&array);
    LProcessImageSave<LOutputStreamByteArray> record{image, codec, settings, stream};
    RecordingJob job;
    if (Process(recording ? *recording : job, record) != kProcessDone)
        return std::string();
    return std::string(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
}

// The depth is taken from the record after Process whatever the result, so a failed or stopped
// load overwrites the caller's value too. The stream reads directly from file, which must outlive
// the call.
LProcessResult Load(const std::string& file, int32_t codec, LImageBuffer& buffer, int32_t& depth,
                    RecordingJob& job)
{
    LProcessImageLoad<LInputStreamBuffer> record{LInputStreamBuffer(file.data(), file.size()), codec, buffer};
    const LProcessResult result = Process(job, record);
    depth = record.depth;
    return result;
}

// Folds the result and the depth into one number, with 0 for anything but done. A test can then
// assert success and the expected depth in a single comparison.
int32_t Load(const std::string& file, int32_t codec, LImageBuffer& buffer)
{
    RecordingJob job;
    int32_t depth = 0;
    return Load(file, codec, buffer, depth, job) == kProcessDone ? depth : 0;
}

// A smooth picture, as photographs are: what lossy coding is meant for.
ARGBPixels SmoothPixels(int32_t width, int32_t height)
{
    ARGBPixels pixels;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The sine keeps red between 28 and 228, and the cosine below keeps green between 38
            // and 218. Neither can turn negative or pass 255 when it is cast and shifted into
            // place.
            const double r = 128 + 100 * std::sin(x * 0.11 + y * 0.05);
            const double g = 128 + 90 * std::cos(y * 0.13 - x * 0.03);
            const double b = 60 + 2.5 * (x + y);
            pixels.push_back(0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
        }
    }
    return pixels;
}

TEST(LibraryCodecs, LosslessFormatsRoundTripExactlyWithAlpha)
{
    // Mode 0 selects lossless coding. The low quality is there to show that it has no effect in
    // this mode: if it did, the exact comparison below would fail. PNG and TIFF receive the same
    // settings object.
    LCODEC_JPEG2000_EncodeSettings lossless;
    lossless.SetMode(0);
    lossless.SetQuality(10); // mode 0 ignores the quality
    LImageEncodeSettings settings;
    settings.jpeg2000 = lossless;
    struct Case {
        const char* what;
        int32_t codec;
        pixelformat_t code;
        int32_t depth;
    };
    const Case cases[] = {
        {"PNG with alpha", kImageCodecPNG, kPixelFormatB8G8R8A8, 32},
        {"PNG opaque", kImageCodecPNG, kPixelFormatB8G8R8, 24},
        {"TIFF with alpha", kImageCodecTIFF, kPixelFormatB8G8R8A8, 32},
        {"TIFF opaque", kImageCodecTIFF, kPixelFormatB8G8R8, 24},
        {"JPEG 2000 lossless with alpha", kImageCodecJPEG2000, kPixelFormatB8G8R8A8, 32},
        {"JPEG 2000 lossless opaque", kImageCodecJPEG2000, kPixelFormatB8G8R8, 24},
    };
    for (const Case& c : cases) {
        const bool alpha = c.code == kPixelFormatB8G8R8A8;
        LImageBuffer image;
        FillBuffer(image, c.code, kWidth, kHeight, PatternPixels(kWidth, kHeight, alpha));
        RecordingJob saveJob;
        const std::string file = Save(image, c.codec, settings, &saveJob);
        ASSERT_FALSE(file.empty()) << c.what;
        EXPECT_EQ(saveJob.lStatus.front().first, std::string("Encoding ") + LImageGetCodecName(c.codec) + " image");
        LImageBuffer back;
        ASSERT_EQ(Load(file, c.codec, back), c.depth) << c.what;
        // Loads produce a 32-bit buffer even for an opaque 24-bit source, and only the reported
        // depth tells the two apart. That is why the expected pixels of an opaque image get their
        // alpha set to 0xFF before the comparison.
        ASSERT_EQ(back.GetCode(), kPixelFormatB8G8R8A8) << c.what;
        ARGBPixels expected = PixelsOf(image);
        if (!alpha) {
            for (uint32_t& p : expected)
                p |= 0xFF000000;
        }
        EXPECT_EQ(PixelsOf(back), expected) << c.what;
    }
}

TEST(LibraryCodecs, LossyFormatsKeepTheirQuality)
{
    LImageBuffer image;
    // The pixels are fully opaque, so JPEG's loss of the alpha channel costs nothing in the
    // comparison.
    FillBuffer(image, kPixelFormatB8G8R8A8, 64, 48, SmoothPixels(64, 48));
    struct Case {
        const char* what;
        int32_t codec;
        int32_t quality;
        double leastPSNR;
    };
    const Case cases[] = {
        {"JPEG quality 90", kImageCodecJPEG, 90, 40.0},
        {"JPEG quality 100", kImageCodecJPEG, 100, 45.0},
        {"JPEG 2000 quality 90", kImageCodecJPEG2000, 90, 35.0},
    };
    for (const Case& c : cases) {
        // The quality goes to both lossy codecs and the codec number decides which settings count.
        // Mode 1 makes JPEG 2000 follow the quality, unlike mode 0 in the lossless test.
        LImageEncodeSettings settings;
        settings.jpeg.SetQuality(c.quality);
        settings.jpeg2000.SetMode(1);
        settings.jpeg2000.SetQuality(c.quality);
        const std::string file = Save(image, c.codec, settings);
        ASSERT_FALSE(file.empty()) << c.what;
        LImageBuffer back;
        ASSERT_GT(Load(file, c.codec, back), 0) << c.what;
        EXPECT_GE(PSNR(PixelsOf(back), PixelsOf(image)), c.leastPSNR) << c.what;
    }
    // Lower quality, smaller file.
    LImageEncodeSettings low, high;
    low.jpeg.SetQuality(30);
    high.jpeg.SetQuality(95);
    EXPECT_LT(Save(image, kImageCodecJPEG, low).size(), Save(image, kImageCodecJPEG, high).size());
    low.jpeg2000.SetQuality(30);
    high.jpeg2000.SetQuality(95);
    EXPECT_LT(Save(image, kImageCodecJPEG2000, low).size(), Save(image, kImageCodecJPEG2000, high).size());
}

TEST(LibraryCodecs, JPEGDropsAlphaAndPNGKeepsIt)
{
    LImageBuffer image;
    // With alpha 0x40 the two formats must give different results. JPEG reports 24 bits and comes
    // back opaque, while PNG returns the pixel bit for bit, so its colour can't have been scaled
    // by the alpha on the way.
    FillBuffer(image, kPixelFormatB8G8R8A8, 8, 8, ARGBPixels(64, 0x40FF8000));
    LImageBuffer back;
    ASSERT_EQ(Load(Save(image, kImageCodecJPEG), kImageCodecJPEG, back), 24);
    EXPECT_EQ(PixelsOf(back)[0] >> 24, 0xFFu);
    ASSERT_EQ(Load(Save(image, kImageCodecPNG), kImageCodecPNG, back), 32);
    EXPECT_EQ(PixelsOf(back)[0], 0x40FF8000u);
}

TEST(LibraryCodecs, BadInputFailsWithOneTextAndLeavesTheDataAlone)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8A8, kWidth, kHeight, PatternPixels(kWidth, kHeight, true));
    LImageEncodeSettings settings;
    settings.jpeg2000.SetMode(0);
    // A run of 0x33 bytes matches the signature of none of the four formats.
    const std::string garbage(3000, '\x33');
    for (int32_t codec : {kImageCodecJPEG, kImageCodecPNG, kImageCodecTIFF, kImageCodecJPEG2000}) {
        const std::string good = Save(image, codec, settings);
        ASSERT_FALSE(good.empty()) << codec;
        // The last input has a valid header and part of its pixels. It must fail as a whole and
        // not count as a partly decoded success.
        const std::vector<std::string> inputs = {
            garbage,
            good.substr(0, 8),                 // the magic and little more
            good.substr(0, good.size() / 2),   // cut in the middle of the pixels
        };
        for (const std::string& input : inputs) {
            const std::string copy = input;
            LImageBuffer buffer;
            RecordingJob job;
            // Starting from -1 shows that the 0 checked below was written by the load and wasn't
            // simply left over.
            int32_t depth = -1;
            EXPECT_EQ(Load(input, codec, buffer, depth, job), kProcessFailed) << codec << " " << input.size();
            EXPECT_EQ(depth, 0);
            // Comparing the whole list requires exactly one error, so a codec that reported its
            // own message as well would fail here.
            EXPECT_EQ(job.lErrors, std::vector<std::string>{"The image could not be loaded."}) << codec;
            EXPECT_EQ(input, copy);
        }
    }
}

TEST(LibraryCodecs, AStopBeforeDecodingLeavesTheBufferUntouched)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 4, 4, PatternPixels(4, 4));
    const std::string png = Save(image, kImageCodecPNG);
    LImageBuffer buffer;
    // The buffer starts with a format and size that the 4 x 4 PNG would never give it. Finding
    // both unchanged proves that the stop came before the buffer was created anew.
    buffer.Create(kPixelFormatI8, 3, 3);
    RecordingJob job(1);
    int32_t depth = 0;
    EXPECT_EQ(Load(png, kImageCodecPNG, buffer, depth, job), kProcessStopped);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatI8);
    EXPECT_EQ(buffer.GetWidth(), 3);
    EXPECT_TRUE(job.lErrors.empty());
    // A stop while rows arrive ends the decode too.
    LImageBuffer big;
    // The 400 rows give each codec enough work to reach a third stop test.
    FillBuffer(big, kPixelFormatB8G8R8, 50, 400, PatternPixels(50, 400));
    for (int32_t codec : {kImageCodecJPEG, kImageCodecPNG, kImageCodecTIFF, kImageCodecJPEG2000}) {
        RecordingJob later(3);
        LImageBuffer into;
        // The save inside this call uses its own job, so the three stop tests are counted by the
        // load alone.
        EXPECT_EQ(Load(Save(big, codec), codec, into, depth, later), kProcessStopped) << codec;
    }
}

TEST(LibraryCodecs, SavesRefuseFormatsWithoutAPlatformImage)
{
    // For these formats the save must return nothing and report exactly one error.
    for (pixelformat_t code : {kPixelFormatB5G6R5, kPixelFormatB5G5R5A1, kPixelFormatI8}) {
        LImageBuffer image;
        image.Create(code, 4, 4);
        RecordingJob job;
        EXPECT_EQ(Save(image, kImageCodecPNG, {}, &job), "") << code;
        EXPECT_EQ(job.lErrors, std::vector<std::string>{"The image could not be saved"});
    }
    // B5G5R5X1 widens its fields.
    LImageBuffer image;
    image.Create(kPixelFormatB5G5R5X1, 1, 1);
    image.GetScreenRow(0)[0] = 0x1F;
    image.GetScreenRow(0)[1] = 0x7C; // red 31, green 0, blue 31
    LImageBuffer back;
    ASSERT_GT(Load(Save(image, kImageCodecPNG), kImageCodecPNG, back), 0);
    // Five bits of 31 widen to 255, and the unused top bit, which is 0 here, must not be taken for
    // alpha: the pixel comes back opaque.
    EXPECT_EQ(PixelsOf(back)[0], 0xFFFF00FFu);
}

// A PNG whose header asks for a huge image: refused before anything is
// allocated for it.
uint32_t CRC32(const std::string& bytes)
{
    // This is the CRC that PNG stores after each chunk, computed bit by bit from the lowest bit
    // up. The register starts as all ones and is inverted at the end. Bytes are read as unsigned
    // char, so values above 127 don't extend into the upper bits.
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

TEST(LibraryCodecs, HugeDeclaredSizesAreRefused)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 4, 4, PatternPixels(4, 4));
    std::string png = Save(image, kImageCodecPNG);
    // The signature and the whole IHDR chunk take 8 + 4 + 4 + 13 + 4 = 33 bytes, and the
    // replacements below stay within them.
    ASSERT_GT(png.size(), 33u);
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC at 29.
    const std::string side = "\x00\x01\x00\x00"; // 65536 x 65536: past the cap
    png.replace(16, 4, side);
    png.replace(20, 4, side);
    const uint32_t crc = CRC32(png.substr(12, 17));
    const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    png.replace(29, 4, crcBytes, 4);
    LImageBuffer buffer;
    EXPECT_EQ(Load(png, kImageCodecPNG, buffer), 0);
    EXPECT_FALSE(buffer.IsValid());
}

class LibraryCodecPeers : public testing::Test {
protected:
    // The check for the program comes first because everything after it runs convert. The
    // reference picture is made anew for each test, and the PNM reader, which is not one of the
    // codecs tested here, turns it into pixels.
    void SetUp() override
    {
        if (!PeerProgramExists("convert"))
            FAIL() << "convert is missing: install imagemagick (scripts/setup-deps.sh)";
        sReference = Convert({"-size", "29x17", "-seed", "5", "plasma:", "-depth", "8", "ppm:-"}, "");
        ASSERT_GT(LoadBytes(mReference, sReference, LImage::kEncodingPNM), 0);
    }
    // Returns whatever the program wrote, even after a failed run, which is recorded without
    // ending the test. The arguments must not be empty, because the failure message reads the
    // first and the last.
    static std::string Convert(const std::vector<std::string>& arguments, const std::string& input)
    {
        std::vector<std::string> command = {"convert"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::string output;
        EXPECT_TRUE(RunPeerProgram(command, input, output)) << arguments.front() << " -> " << arguments.back();
        return output;
    }
    // The PPM bytes are what convert receives as input, and mReference holds the same picture
    // decoded, for comparing with what our codecs load.
    std::string sReference;
    LImageBuffer mReference;
};

TEST_F(LibraryCodecPeers, WeReadImageMagicksFiles)
{
    struct Case {
        int32_t codec;
        std::vector<std::string> options;
        const char* format;
        bool exact;
    };
    // The palette case can't be exact because it cuts the picture to 200 colours, and JPEG is
    // lossy. The 16-bit cases can be, since an 8-bit value v becomes v x 257 and its high byte is
    // v again.
    const Case cases[] = {
        {kImageCodecPNG, {}, "png", true},
        {kImageCodecPNG, {"-depth", "16"}, "png", true},
        {kImageCodecPNG, {"-colors", "200", "-type", "Palette"}, "png8", false},
        {kImageCodecPNG, {"-interlace", "PNG"}, "png", true},
        {kImageCodecTIFF, {"-compress", "LZW"}, "tiff", true},
        {kImageCodecTIFF, {"-depth", "16"}, "tiff", true},
        {kImageCodecTIFF, {"-interlace", "Plane"}, "tiff", true},
        {kImageCodecTIFF, {"-define", "tiff:tile-geometry=16x16"}, "tiff", true},
        {kImageCodecJPEG, {"-quality", "95"}, "jpeg", false},
        {kImageCodecJPEG, {"-quality", "95", "-interlace", "JPEG"}, "jpeg", false},
        {kImageCodecJPEG, {"-quality", "95", "-colorspace", "CMYK"}, "jpeg", false},
        {kImageCodecJPEG2000, {"-quality", "0"}, "jp2", true}, // quality 0 is lossless
        {kImageCodecJPEG2000, {"-quality", "0"}, "j2k", true},
    };
    for (const Case& c : cases) {
        // The order matters to convert: the input is read first, the options then apply to it, and
        // the output format comes last.
        std::vector<std::string> arguments = {"ppm:-"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(std::string(c.format) + ":-");
        const std::string file = Convert(arguments, sReference);
        LImageBuffer image;
        ASSERT_GT(Load(file, c.codec, image), 0) << c.format << " " << (c.options.empty() ? "" : c.options[0]);
        if (c.exact)
            EXPECT_EQ(RGBOf(image), RGBOf(mReference)) << c.format << " " << (c.options.empty() ? "" : c.options[0]);
        else
            EXPECT_GE(PSNR(PixelsOf(image), PixelsOf(mReference)), 30.0) << c.format;
    }
    // Grey with alpha, and alpha in TIFF.
    const std::string greyAlpha =
        Convert({"ppm:-", "-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "+channel",
                 "png:-"},
                sReference);
    LImageBuffer image;
    // Grey with alpha is two 8-bit channels, hence 16. An alpha of 40 % is 0.4 x 255 = 102.
    ASSERT_EQ(Load(greyAlpha, kImageCodecPNG, image), 16);
    EXPECT_EQ(PixelsOf(image)[0] >> 24, 102u);
    const std::string tiffAlpha =
        Convert({"ppm:-", "-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "+channel", "tiff:-"}, sReference);
    ASSERT_EQ(Load(tiffAlpha, kImageCodecTIFF, image), 32);
    EXPECT_EQ(PixelsOf(image)[0] >> 24, 102u);
    // At alpha 102 the colours must still equal the opaque reference, so a load that left them
    // multiplied by alpha would fail here.
    EXPECT_EQ(RGBOf(image), RGBOf(mReference));
}

TEST_F(LibraryCodecPeers, ImageMagickReadsOurFiles)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8A8, kWidth, kHeight, PatternPixels(kWidth, kHeight, true));
    LImageEncodeSettings settings;
    settings.jpeg2000.SetMode(0);
    // JPEG is left out of this loop because it is lossy and has no alpha, so an exact RGBA
    // comparison could not hold.
    for (const auto& [codec, format] : std::vector<std::pair<int32_t, std::string>>{
             {kImageCodecPNG, "png"}, {kImageCodecTIFF, "tiff"}, {kImageCodecJPEG2000, "jp2"}}) {
        // The 8-bit depth fixes the raw output at four bytes per pixel, 37 x 23 x 4 = 3404 in all,
        // which is the layout ARGBFromRGBABytes needs.
        const std::string rgba = Convert({format + ":-", "-depth", "8", "rgba:-"}, Save(image, codec, settings));
        EXPECT_EQ(ARGBFromRGBABytes(rgba), PixelsOf(image)) << format;
    }
    settings.jpeg.SetQuality(90);
    const std::string ppm = Convert({"jpeg:-", "ppm:-"}, Save(image, kImageCodecJPEG, settings));
    LImageBuffer back;
    ASSERT_GT(LoadBytes(back, ppm, LImage::kEncodingPNM), 0);
    // For JPEG the test only asks that ImageMagick can decode the file and finds the right width.
    // The fidelity of the pixels is measured in the lossy test above.
    EXPECT_EQ(back.GetWidth(), kWidth);
}

} // namespace
