// The BMP and DIB reader on hand-made files: every supported layout, and the
// refusals that keep bad files from becoming wrong or stale pixels.

#include "LCODEC_DIB_MaskCode.h"
#include "LImageCodec.h"
#include "LProcessBMPLoad.h"
#include "support/ImageBytes.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

namespace {

// The fields of a file to build; the offset and sizes are worked out.
struct BMPFile {
    // The defaults describe a 2 x 2 uncompressed 24-bit file with its rows stored bottom to top; a
    // test changes the fields it is about and supplies the pixels.
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette;     // 0xAARRGGBB, written blue first
    std::vector<uint32_t> masks;       // written behind a 40-byte header, or inside a longer one
    int32_t offsetAdjust = 0;          // added to the true pixel data offset
    Bytes pixels;

    Bytes Build() const
    {
        Bytes dib;
        if (headerSize == 12) {
            dib.le32(12).le16(uint32_t(width)).le16(uint32_t(height)).le16(1).le16(bitsPerPixel);
        } else {
            dib.le32(headerSize).le32(uint32_t(width)).le32(uint32_t(height)).le16(1).le16(bitsPerPixel);
            dib.le32(compression).le32(0).le32(2835).le32(1417).le32(coloursUsed).le32(0);
            size_t used = 40;
            // Masks go in from byte 40 for as long as they fit: four end at byte 56, and a
            // 108-byte header is then filled up with 52 more bytes.
            for (size_t i = 0; i < masks.size() && headerSize > 40 && used + 4 <= headerSize; ++i, used += 4)
                dib.le32(masks[i]);
            if (headerSize > used)
                dib.fill(headerSize - used);
            // Behind a 40-byte header the masks are not counted in its size but do move the
            // palette and pixels: three masks put the pixel data at 14 + 40 + 12 = 66.
            if (headerSize == 40)
                for (uint32_t m : masks)
                    dib.le32(m);
        }
        // le32 puts the lowest byte first, so 0x102030 becomes 30 20 10 and a fourth byte; the
        // 12-byte header's entries stop after the third.
        for (uint32_t c : palette) {
            if (headerSize == 12)
                dib.u8(c).u8(c >> 8).u8(c >> 16);
            else
                dib.le32(c);
        }
        Bytes file;
        // The DIB part has to be complete by now, since its size gives the offset: 14 + 40 = 54
        // for a plain 24-bit file. A nonzero offsetAdjust makes the stored offset disagree with
        // where the pixels really are.
        const uint32_t offset = uint32_t(14 + dib.size() + offsetAdjust);
        file.u8('B').u8('M').le32(uint32_t(14 + dib.size() + pixels.size())).le32(0).le32(offset);
        return file.append(dib).append(pixels);
    }
};

// Returns the bits per pixel of the file, or 0 when it is refused, so the tests check success and
// depth in one comparison.
int32_t Load(LImageBuffer& buffer, const BMPFile& file)
{
    return LoadBytes(buffer, file.Build().data, LImage::kEncodingBMP);
}

// Two rows of two 24-bit pixels each, as stored (each row padded to 8).
Bytes TwoRowsOf24Bit()
{
    Bytes b;
    b.u8s({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0}); // first stored row
    b.u8s({0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0});
    return b;
}

TEST(BMPLoad, BottomUpFilePutsItsFirstRowAtTheBottom)
{
    BMPFile file;
    file.pixels = TwoRowsOf24Bit();
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 24);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8);
    // The reader turns the rows over while loading and does not mark the buffer bottom-up, so the
    // file's second row, 11 12 13, comes first as 0x131211.
    EXPECT_FALSE(buffer.IsBottomUp());
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x131211, 0x161514, 0x030201, 0x060504}));
    EXPECT_EQ(buffer.GetFormat().resolutionX, 2835);
    EXPECT_EQ(buffer.GetFormat().resolutionY, 1417);
}

TEST(BMPLoad, NegativeHeightKeepsTheRowsInFileOrder)
{
    BMPFile file;
    file.height = -2;
    file.pixels = TwoRowsOf24Bit();
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 24);
    EXPECT_EQ(buffer.GetHeight(), 2);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x030201, 0x060504, 0x131211, 0x161514}));
}

TEST(BMPLoad, CoreHeaderDecodesLikeTheLongForm)
{
    BMPFile file;
    file.headerSize = 12;
    file.pixels = TwoRowsOf24Bit();
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 24);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x131211, 0x161514, 0x030201, 0x060504}));
}

TEST(BMPLoad, CoreHeaderPaletteHasThreeByteEntries)
{
    BMPFile file;
    file.headerSize = 12;
    file.bitsPerPixel = 1;
    file.width = 3;
    file.height = 1;
    file.palette = {0x102030, 0xA0B0C0};
    // The highest bit is the leftmost pixel, so 101 picks entries 1, 0, 1; three more bytes pad
    // the row to four.
    file.pixels.u8s({0b10100000, 0, 0, 0});
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 1);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0xA0B0C0, 0x102030, 0xA0B0C0}));
}

TEST(BMPLoad, ThirtyTwoBitAlphaAllZeroBecomesOpaque)
{
    BMPFile file;
    file.bitsPerPixel = 32;
    file.width = 2;
    file.height = 1;
    file.pixels.u8s({1, 2, 3, 0, 4, 5, 6, 0});
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 32);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8A8);
    EXPECT_EQ(PixelsOf(buffer), (ARGBPixels{0xFF030201, 0xFF060504}));

    // One nonzero alpha byte is enough to make the channel count: the 9 keeps its value, and the
    // first pixel stays at alpha 0 and is not raised to 255.
    file.pixels = Bytes().u8s({1, 2, 3, 0, 4, 5, 6, 9});
    ASSERT_EQ(Load(buffer, file), 32);
    EXPECT_EQ(PixelsOf(buffer), (ARGBPixels{0x00030201, 0x09060504}));
}

TEST(BMPLoad, SixteenBitWithoutCompressionIs555WithTheTopBitIgnored)
{
    BMPFile file;
    file.bitsPerPixel = 16;
    file.width = 2;
    file.height = 1;
    // red 31 (top bit set, ignored), then green 16.
    file.pixels.le16(0x8000 | 31 << 10).le16(16 << 5);
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 16);
    // Five bits are scaled to eight with rounding: (16 * 255 + 15) / 31 = 132, which is 0x84. The
    // first word, 0xFC00, has red 31 and no green or blue.
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0xFF0000, 0x008400}));
}

TEST(BMPLoad, BitFieldsBehindAFortyByteHeaderAreRead)
{
    BMPFile file;
    file.bitsPerPixel = 16;
    file.compression = 3;
    file.width = 2;
    file.height = 1;
    file.masks = {0xF800, 0x07E0, 0x001F}; // 5-6-5
    file.pixels.le16(0xF800).le16(0x07E0 | 0x0010);
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 16);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0xFF0000, 0x00FF84}));
}

TEST(BMPLoad, BitFieldsWithAlphaMaskInALongHeader)
{
    BMPFile file;
    file.bitsPerPixel = 32;
    file.compression = 3;
    file.headerSize = 108;
    file.width = 1;
    file.height = 1;
    file.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    file.pixels.le32(0x80112233);
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 32);
    EXPECT_EQ(PixelsOf(buffer), (ARGBPixels{0x80112233}));
}

TEST(BMPLoad, RefusesBadFiles)
{
    struct Case {
        const char* what;
        BMPFile file;
    };
    auto base = [] {
        BMPFile f;
        f.pixels = TwoRowsOf24Bit();
        return f;
    };
    std::vector<Case> cases;
    {
        BMPFile f = base();
        f.bitsPerPixel = 16;
        f.compression = 3;
        // 0xF800 and 0x0FE0 share bit 0x0800, so one bit would count for both red and green.
        f.masks = {0xF800, 0x0FE0, 0x001F};
        cases.push_back({"overlapping masks", f});
    }
    {
        BMPFile f = base();
        f.bitsPerPixel = 16;
        f.compression = 3;
        f.headerSize = 56;
        // The 56-byte header holds all four masks inside. 0x1F0000 needs bits 16 to 20, which a
        // 16-bit pixel does not have.
        f.masks = {0x1F0000, 0x07E0, 0x001F, 0};
        cases.push_back({"16-bit mask above 0xFFFF", f});
    }
    {
        BMPFile f = base();
        f.offsetAdjust = 2;
        cases.push_back({"pixel data offset past the palette", f});
    }
    {
        BMPFile f = base();
        f.width = 0;
        cases.push_back({"zero width", f});
    }
    {
        BMPFile f = base();
        f.height = 0;
        cases.push_back({"zero height", f});
    }
    {
        BMPFile f = base();
        f.pixels.data.resize(f.pixels.size() - 8);
        cases.push_back({"truncated rows", f});
    }
    {
        BMPFile f = base();
        f.bitsPerPixel = 8;
        f.coloursUsed = 2;
        f.palette = {0, 0xFFFFFF};
        f.pixels = Bytes().u8s({0, 1, 0, 0, 1, 2, 0, 0}); // index 2 names no entry
        cases.push_back({"palette index past the colours used", f});
    }
    {
        BMPFile f = base();
        f.width = 30000;
        f.height = 30000;
        cases.push_back({"size past the pixel cap", f});
    }
    {
        BMPFile f = base();
        f.bitsPerPixel = 2;
        cases.push_back({"2 bits per pixel", f});
    }
    {
        BMPFile f = base();
        f.compression = 4;
        cases.push_back({"JPEG compression", f});
    }
    {
        BMPFile f = base();
        // Build still writes all 40 bytes; only the size field says 20, which is neither the
        // 12-byte form nor as long as the 40-byte one.
        f.headerSize = 20;
        cases.push_back({"header size between the forms", f});
    }
    for (const Case& c : cases) {
        LImageBuffer buffer;
        EXPECT_EQ(Load(buffer, c.file), 0) << c.what;
    }

    Bytes notBM = base().Build();
    notBM.data[0] = 'X';
    LImageBuffer buffer;
    EXPECT_EQ(LoadBytes(buffer, notBM.data, LImage::kEncodingBMP), 0) << "type not BM";
    Bytes headerOnly = base().Build();
    headerOnly.data.resize(30);
    EXPECT_EQ(LoadBytes(buffer, headerOnly.data, LImage::kEncodingBMP), 0) << "cut inside the DIB header";
}

// An 8-bit RLE file of 4 x 2 pixels with a four-colour palette.
BMPFile RLE8(const Bytes& commands, int32_t height = 2, int32_t width = 4)
{
    BMPFile f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = 8;
    f.compression = 1;
    f.coloursUsed = 4;
    // Index 1 is blue, 2 green and 3 red. The first index without an entry is 4.
    f.palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    f.pixels = commands;
    return f;
}

TEST(BMPLoad, RLE8DecodesRunsAndAbsoluteRunsWithPadding)
{
    // Bottom row: run of 3 x index 1, absolute run of 1 cannot exist (3 is
    // the least), so the row ends with a run of 1 x index 3.
    // Top row: absolute run of 3 (one padding byte), run of 1.
    const Bytes commands = Bytes().u8s({3, 1, 1, 3, 0, 0, 0, 3, 2, 3, 1, 0, 1, 2, 0, 0, 0, 1});
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, RLE8(commands)), 8);
    // The first row of commands ends up at the bottom, so the expected list starts with the
    // second: 2, 3, 1 from the absolute run, whose three bytes are padded to four, then 2 from the
    // run.
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x00FF00, 0xFF0000, 0x0000FF, 0x00FF00, 0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000}));

    // The last row may end with end of bitmap alone.
    const Bytes noFinalEOL = Bytes().u8s({3, 1, 1, 3, 0, 0, 4, 2, 0, 1});
    ASSERT_EQ(Load(buffer, RLE8(noFinalEOL)), 8);
}

TEST(BMPLoad, RLERefusals)
{
    struct Case {
        const char* what;
        BMPFile file;
    };
    // The commands fill two rows of four correctly, so the negative height alone is the reason for
    // the refusal.
    BMPFile topDown = RLE8(Bytes().u8s({4, 1, 0, 0, 4, 1, 0, 1}));
    topDown.height = -2;
    // With four 8-bit pixels a row has no padding, so a fifth pixel is not forgiven here as it is
    // for rows of three.
    const std::vector<Case> cases = {
        {"run longer than the row", RLE8(Bytes().u8s({5, 1, 0, 0, 4, 1, 0, 1}))},
        {"end of line before the row is full", RLE8(Bytes().u8s({3, 1, 0, 0, 4, 1, 0, 1}))},
        {"end of bitmap before the last pixel", RLE8(Bytes().u8s({4, 1, 0, 0, 3, 1, 0, 1}))},
        {"delta escape", RLE8(Bytes().u8s({0, 2, 1, 0, 4, 1, 0, 0, 4, 1, 0, 1}))},
        {"no end of bitmap", RLE8(Bytes().u8s({4, 1, 0, 0, 4, 1, 0, 0}))},
        {"index past the palette", RLE8(Bytes().u8s({4, 4, 0, 0, 4, 1, 0, 1}))},
        {"top-down RLE", topDown},
    };
    for (const Case& c : cases) {
        LImageBuffer buffer;
        EXPECT_EQ(Load(buffer, c.file), 0) << c.what;
    }
}

// Writers that encode each row's padding as pixels (3 pixels wide, rows
// padded to 4 bytes) are read without the padding; beyond it stays refused.
TEST(BMPLoad, RLE8PixelsInTheRowPaddingAreDropped)
{
    struct Case {
        const char* what;
        Bytes commands;
        ARGBPixels pixels; // top row first; empty: refused
    };
    // The bottom row's run of 4 loses its last pixel to the padding. On top, 2 2 and 2 3 give
    // green, green, red and a second red that is dropped.
    const ARGBPixels mixedTop = {0x00FF00, 0x00FF00, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF};
    // The absolute run 1 1 1 3 has its index 3 in the padding, so no red appears.
    const ARGBPixels greenTop = {0x00FF00, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0x0000FF};
    const Case cases[] = {
        {"runs over the padding", Bytes().u8s({4, 1, 0, 0, 2, 2, 2, 3, 0, 1}), mixedTop},
        {"absolute run over the padding", Bytes().u8s({0, 4, 1, 1, 1, 3, 0, 0, 4, 2, 0, 1}), greenTop},
        {"exact rows", Bytes().u8s({3, 1, 0, 0, 2, 2, 1, 3, 0, 1}), mixedTop},
        {"run past the padding", Bytes().u8s({5, 1, 0, 0, 4, 2, 0, 1}), {}},
        {"short row", Bytes().u8s({2, 1, 0, 0, 4, 2, 0, 1}), {}},
    };
    for (const Case& c : cases) {
        LImageBuffer buffer;
        ASSERT_EQ(Load(buffer, RLE8(c.commands, 2, 3)) != 0, !c.pixels.empty()) << c.what;
        if (!c.pixels.empty()) {
            EXPECT_EQ(RGBOf(buffer), c.pixels) << c.what;
        }
    }
}

TEST(BMPLoad, RLE4AbsoluteRunsArePaddedToEvenBytes)
{
    struct Case {
        int pixels;
        Bytes data; // absolute-run data bytes with the padding the run needs
    };
    // Each byte holds two pixels, high half first: 0x12 0x31 0x20 is 1 2 3 1 2 with the last half
    // unused. If the 0xEE after it were not skipped, EE 00 would be taken for a run of 238 pixels
    // and the end marker would be lost.
    const std::vector<Case> cases = {
        {2, Bytes().u8s({0x12, 0xEE})},             // one data byte, one padding byte (never read as pixels)
        {3, Bytes().u8s({0x12, 0x30})},             // two data bytes, no padding
        {5, Bytes().u8s({0x12, 0x31, 0x20, 0xEE})}, // three data bytes, one padding byte
    };
    for (const Case& c : cases) {
        BMPFile f;
        f.width = c.pixels;
        f.height = 1;
        f.bitsPerPixel = 4;
        f.compression = 2;
        f.coloursUsed = 4;
        f.palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
        // Two-pixel absolute runs do not exist (1 and 2 are escapes); a run
        // of 2 is written as run 0x12 here, and the padding test uses 3 and 5.
        if (c.pixels == 2)
            f.pixels = Bytes().u8s({2, 0x12, 0, 1});
        else
            f.pixels = Bytes().u8(0).u8(uint32_t(c.pixels)).append(c.data).u8s({0, 1});
        LImageBuffer buffer;
        ASSERT_EQ(Load(buffer, f), 4) << c.pixels << " pixels";
        const ARGBPixels all = {0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF, 0x00FF00};
        EXPECT_EQ(RGBOf(buffer), ARGBPixels(all.begin(), all.begin() + c.pixels)) << c.pixels << " pixels";
    }
}

TEST(BMPLoad, ReportsDecodingStatusOnItsOwnLineAndHonoursStop)
{
    BMPFile file;
    file.pixels = TwoRowsOf24Bit();
    const Bytes data = file.Build();
    LImageBuffer buffer;
    RecordingJob job;
    LProcessBMPLoad<LInputStreamBuffer> record(LInputStreamBuffer(data.data.data(), data.size()), buffer);
    ASSERT_EQ(Process(job, record), kProcessDone);
    EXPECT_EQ(record.bitsPerPixel, 24);
    ASSERT_EQ(job.lStatus.size(), 2u);
    // The pair is the message and the line it goes on: the outer reader uses 0 and the DIB step 1,
    // so neither replaces the other.
    EXPECT_EQ(job.lStatus[0], std::make_pair(std::string("Decoding BMP image"), 0));
    EXPECT_EQ(job.lStatus[1], std::make_pair(std::string("Decoding DIB image"), 1));
    EXPECT_TRUE(job.lErrors.empty());

    RecordingJob stopping(1);
    LProcessBMPLoad<LInputStreamBuffer> stopped(LInputStreamBuffer(data.data.data(), data.size()), buffer);
    EXPECT_EQ(Process(stopping, stopped), kProcessStopped);
    // A stopped load leaves the depth at 0, the same value as a refusal, so only the returned
    // kProcessStopped tells the two apart.
    EXPECT_EQ(stopped.bitsPerPixel, 0);
}

TEST(DIBMaskCode, ScalesEveryFieldWidthWithRounding)
{
    LCODEC_DIB_MaskCode five;
    five = 0x001F;
    EXPECT_EQ(five.Read(31), 255);
    EXPECT_EQ(five.Read(16), 132);
    EXPECT_EQ(five.Read(0), 0);

    LCODEC_DIB_MaskCode full;
    full = 0xFFFFFFFF;
    EXPECT_EQ(full.Read(0xFFFFFFFF), 255);
    // This is 127.5 and a trace, so it rounds up to 128. 255 times a full 32-bit value no longer
    // fits in 32 bits, so the scaling needs wider arithmetic.
    EXPECT_EQ(full.Read(0x80000000), 128);

    // Scattered bits 0, 2 and 4 form a 3-bit number, lowest first.
    LCODEC_DIB_MaskCode scattered;
    scattered = 0b10101;
    EXPECT_EQ(scattered.Read(0b10101), 255);
    // Bit 2 is the middle one of the three, so it counts as 2 of 7: (510 + 3) / 7 = 73.
    EXPECT_EQ(scattered.Read(0b00100), (2 * 255 + 3) / 7);

    LCODEC_DIB_MaskCode none;
    EXPECT_FALSE(none.Exists());
    none = 0;
    EXPECT_FALSE(none.Exists());
    // 33 is outside the 32 bits of a mask, whether they are counted from 0 or from 1, so it cannot
    // be taken for a real bit.
    EXPECT_EQ(none.GetLowestBit(), 33);
}

} // namespace
