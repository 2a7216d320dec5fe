// The TGA reader and writer: the variants read, origins, packets across
// rows, colour maps with their bounds, the writer's choice of form and its
// packets, and round trips.

#include "LProcessTGALoad.h"
#include "LProcessTGASave.h"
#include "support/ImageBytes.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe an uncompressed 2 x 2 true-colour image of 24 bits with its origin at the
// bottom left, which FourPixels fills exactly. A test then changes just the fields it is about.
struct TGAHeader {
    uint32_t idLength = 0, mapType = 0, imageType = 2, mapFirst = 0, mapLength = 0, mapEntrySize = 0;
    uint32_t width = 2, height = 2, depth = 24, descriptor = 0;

    // Gives the 18 fixed bytes and nothing after them. A test that sets idLength or mapLength must
    // append those bytes itself, in that order, before the pixels.
    Bytes Build() const
    {
        Bytes b;
        b.u8(idLength).u8(mapType).u8(imageType).le16(mapFirst).le16(mapLength).u8(mapEntrySize);
        b.le16(0).le16(0).le16(width).le16(height).u8(depth).u8(descriptor);
        return b;
    }
};

int32_t Load(LImageBuffer& buffer, const Bytes& file)
{
    // On success the result is the depth stored in the file, so a colour-mapped image of 8-bit
    // indices gives 8 although the buffer holds full colours. A refusal gives 0.
    return LoadBytes(buffer, file.data, LImage::kEncodingTGA);
}

// Four 24-bit pixels A B C D in file order.
Bytes FourPixels()
{
    // Only the blue byte is set, so a pixel reads back as a small number such as 0xA0 and a change
    // of order is easy to see.
    return Bytes().u8s({0xA0, 0, 0, 0xB0, 0, 0, 0xC0, 0, 0, 0xD0, 0, 0});
}

TEST(TGALoad, DescriptorChoosesTheOriginCorner)
{
    struct Case {
        uint32_t descriptor;
        ARGBPixels expected; // top row first
    };
    // Bit 0x20 means the top row is stored first and bit 0x10 means rows run from right to left.
    // With neither, the file's first row A B is the bottom one, so the top row is C D; 0x10 also
    // mirrors it to D C.
    const std::vector<Case> cases = {
        {0x00, {0xC0, 0xD0, 0xA0, 0xB0}}, // bottom-left
        {0x20, {0xA0, 0xB0, 0xC0, 0xD0}}, // top-left
        {0x10, {0xD0, 0xC0, 0xB0, 0xA0}}, // bottom-right
        {0x30, {0xB0, 0xA0, 0xD0, 0xC0}}, // top-right
    };
    for (const Case& c : cases) {
        TGAHeader h;
        h.descriptor = c.descriptor;
        LImageBuffer buffer;
        ASSERT_EQ(Load(buffer, h.Build().append(FourPixels())), 24) << c.descriptor;
        EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8);
        EXPECT_EQ(RGBOf(buffer), c.expected) << c.descriptor;
    }
}

TEST(TGALoad, ThirtyTwoBitAlphaDependsOnTheAlphaBits)
{
    const Bytes pixel = Bytes().u8s({1, 2, 3, 0x40});
    TGAHeader h;
    h.width = h.height = 1;
    h.depth = 32;
    // The low four bits of the descriptor give the number of alpha bits. With 8 the fourth byte is
    // kept as alpha.
    h.descriptor = 0x08;
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, h.Build().append(pixel)), 32);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8A8);
    EXPECT_EQ(PixelsOf(buffer), ARGBPixels{0x40030201});

    // With no alpha bits the fourth byte is ignored: 0x40 is dropped, the pixel is opaque and the
    // buffer format has no alpha, yet the depth returned is still that of the file.
    h.descriptor = 0;
    ASSERT_EQ(Load(buffer, h.Build().append(pixel)), 32);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8);
    EXPECT_EQ(PixelsOf(buffer), ARGBPixels{0xFF030201});

    // Four alpha bits do not match a 32-bit pixel, so the file is refused.
    h.descriptor = 0x04;
    EXPECT_EQ(Load(buffer, h.Build().append(pixel)), 0);
}

TEST(TGALoad, SixteenBitColourWidensFiveBitComponents)
{
    TGAHeader h;
    h.width = 4;
    h.height = 1;
    h.depth = 16;
    Bytes data = h.Build();
    // Red, green and blue take five bits each from bit 10 down. Red 16 must become 0x84, that is
    // 16 x 8 + 16 / 4 = 132; a plain shift would give 128 and could never turn 31 into 255. The
    // top bit of 0x8000 has no effect, as the descriptor declares no alpha.
    data.le16(0x7FFF).le16(0x8000).le16(0x001F).le16(16 << 10);
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, data), 16);
    EXPECT_EQ(PixelsOf(buffer), (ARGBPixels{0xFFFFFFFF, 0xFF000000, 0xFF0000FF, 0xFF840000}));
}

TEST(TGALoad, GreyImagesWithAndWithoutAlpha)
{
    TGAHeader h;
    h.imageType = 3;
    h.width = 2;
    h.height = 1;
    h.depth = 8;
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, h.Build().u8s({0x10, 0x80})), 8);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x101010, 0x808080}));

    h.depth = 16;
    // Each pixel is a grey byte and then an alpha byte. The alpha is used although the descriptor
    // is 0, unlike the 32-bit colour case.
    ASSERT_EQ(Load(buffer, h.Build().u8s({0x10, 0x20, 0x80, 0xFF})), 16);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8A8);
    EXPECT_EQ(PixelsOf(buffer), (ARGBPixels{0x20101010, 0xFF808080}));
}

TEST(TGALoad, ColourMapFromItsFirstEntryWithIndicesChecked)
{
    TGAHeader h;
    h.mapType = 1;
    h.imageType = 1;
    h.mapFirst = 1;
    h.mapLength = 3;
    h.mapEntrySize = 32;
    h.width = 2;
    h.height = 1;
    h.depth = 8;
    h.descriptor = 0x20;
    // With mapFirst at 1, index 0 means the second stored entry and index 1 the third. The 0x80
    // shows that alpha comes from the 32-bit entries, since the descriptor declares no alpha bits.
    Bytes map = Bytes().le32(0xFF111111).le32(0x80222222).le32(0xFF333333); // the first is skipped
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, h.Build().append(map).u8s({1, 0})), 8);
    EXPECT_EQ(buffer.GetCode(), kPixelFormatB8G8R8A8);
    EXPECT_EQ(PixelsOf(buffer), (ARGBPixels{0xFF333333, 0x80222222}));

    // Two entries remain after the skipped one, so 0 and 1 are the valid indices even though the
    // map length is 3.
    EXPECT_EQ(Load(buffer, h.Build().append(map).u8s({2, 0})), 0) << "index past the entries read";

    TGAHeader past = h;
    past.mapFirst = 4;
    EXPECT_EQ(Load(buffer, past.Build().append(map).u8s({0, 0})), 0) << "first entry past the map";

    TGAHeader cut = h;
    // The map needs 3 x 4 = 12 bytes and the file holds 4.
    EXPECT_EQ(Load(buffer, cut.Build().append(Bytes().le32(0))), 0) << "map cut short";
}

TEST(TGALoad, LongColourMapIsPassedOverWhole)
{
    TGAHeader h;
    h.mapType = 1;
    h.imageType = 1;
    h.mapLength = 300;
    h.mapEntrySize = 24;
    h.width = 1;
    h.height = 1;
    h.depth = 8;
    Bytes file = h.Build();
    // An 8-bit index reaches 256 entries at most, but the pixels start after all 300, which is 900
    // bytes. A reader that stopped after entry 255 would take a byte of entry 256 as the pixel.
    for (uint32_t i = 0; i < 300; ++i)
        file.u8(i).u8(i).u8(i);
    file.u8(255);
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 8);
    EXPECT_EQ(RGBOf(buffer), ARGBPixels{0xFFFFFF});
}

TEST(TGALoad, TrueColourSkipsAColourMapAndTheIDField)
{
    TGAHeader h;
    h.idLength = 255;
    h.mapType = 1;
    h.mapLength = 2;
    h.mapEntrySize = 24;
    h.descriptor = 0x20;
    LImageBuffer buffer;
    // The pixels start at 18 + 255 + 6 = 279. The filler bytes are not zero, so reading from a
    // wrong place would change the colours.
    ASSERT_EQ(Load(buffer, h.Build().fill(255, 0x77).fill(6, 0x99).append(FourPixels())), 24);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0xA0, 0xB0, 0xC0, 0xD0}));
}

TEST(TGALoad, PacketsRunAcrossRows)
{
    TGAHeader h;
    h.imageType = 10;
    h.width = 4;
    h.height = 2;
    h.descriptor = 0x20;
    // A run of 6 (0x85), then a raw packet of 2 (0x01).
    Bytes file = h.Build().u8s({0x85, 0x11, 0, 0, 0x01, 0x22, 0, 0, 0x33, 0, 0});
    LImageBuffer buffer;
    ASSERT_EQ(Load(buffer, file), 24);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x22, 0x33}));

    // The last pixel now has two of its three bytes, and the whole load is refused.
    file.data.resize(file.size() - 1);
    EXPECT_EQ(Load(buffer, file), 0) << "pixel cut short";
}

TEST(TGALoad, RefusesWhatItDoesNotRead)
{
    struct Case {
        const char* what;
        TGAHeader h;
    };
    std::vector<Case> cases;
    // Each case is the default header with one change, and the pixel data that follows fits the
    // default, so the refusal comes from that change.
    auto add = [&](const char* what, auto change) {
        TGAHeader h;
        change(h);
        cases.push_back({what, h});
    };
    add("zero width", [](TGAHeader& h) { h.width = 0; });
    add("zero height", [](TGAHeader& h) { h.height = 0; });
    add("image type 0", [](TGAHeader& h) { h.imageType = 0; });
    add("image type 16", [](TGAHeader& h) { h.imageType = 16; });
    add("image type 4", [](TGAHeader& h) { h.imageType = 4; });
    add("colour map type 2", [](TGAHeader& h) { h.mapType = 2; });
    add("map length without a map", [](TGAHeader& h) { h.mapLength = 2; });
    add("true colour of 8 bits", [](TGAHeader& h) { h.depth = 8; });
    add("colour-mapped without a map", [](TGAHeader& h) {
        h.imageType = 1;
        h.depth = 8;
    });
    // At 3 bytes a pixel this asks for 10,800,000,000 bytes, more than 32 bits can hold, while the
    // file has 12.
    add("sizes past the data", [](TGAHeader& h) { h.width = h.height = 60000; });
    for (const Case& c : cases) {
        LImageBuffer buffer;
        EXPECT_EQ(Load(buffer, c.h.Build().append(FourPixels())), 0) << c.what;
    }
}

// The packets the writer makes of one row of true-colour pixels.
std::string Packets(const ARGBPixels& row)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, int32_t(row.size()), 1, row);
    // One packet for every pixel is the longest encoding, a packet byte and three colour bytes
    // each, and this has room for it.
    std::vector<uint8_t> data(row.size() * 4 + 16);
    uint64_t length = 0;
    LProcessInterfaceVoid job;
    // The encoder is called directly so that the result holds packets alone, with no file header
    // to skip.
    const LProcessResult result = LProcessTGASave<LOutputStreamByteArray>::GetImageDataRunLengthEncoded(
        job, image, LProcessTGASave<LOutputStreamByteArray>::kImageTypeTrueColour, {}, false, data.data(), data.size(),
        length);
    // EXPECT is needed here, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(result, kProcessDone);
    return std::string(data.begin(), data.begin() + long(length));
}

TEST(TGASave, PacketsOfOneRow)
{
    const uint32_t a = 0x0A0B0C, b = 0x010203;
    const std::string pa("\x0C\x0B\x0A", 3), pb("\x03\x02\x01", 3);
    // A run leaves its last pixel to the packet after it: five of a give a run of 4 (0x83), then a
    // raw packet holding the fifth a and b.
    EXPECT_EQ(Packets({a, a, a, a, a, b}), "\x83" + pa + "\x01" + pa + pb);
    // A pair is too short for a run here, so all three pixels share one raw packet.
    EXPECT_EQ(Packets({a, a, b}), "\x02" + pa + pa + pb);
    // 200 equal pixels split into runs of 127 (0xFE) and 72 (0xC7), then a raw packet of 1. The
    // zero packet byte is built by count because a "\0" literal would add nothing to the string.
    EXPECT_EQ(Packets(ARGBPixels(200, a)), "\xFE" + pa + "\xC7" + pa + std::string(1, '\0') + pa);
    EXPECT_EQ(Packets({b, a, a, a, a}), std::string(1, '\0') + pb + "\x82" + pa + std::string(1, '\0') + pa);
}

struct Written {
    int imageType;
    int mapType;
    int mapLength;
    int entrySize;
    int depth;
    int descriptor;
};

// Reads as far as byte 17, so the file must hold at least the 18 header bytes.
Written HeaderOf(const std::string& file)
{
    // The cast through uint8_t keeps bytes of 0x80 and above from turning negative where char is
    // signed.
    auto u8 = [&](size_t at) { return int(uint8_t(file[at])); };
    return {u8(2), u8(1), u8(5) | u8(6) << 8, u8(7), u8(16), u8(17)};
}

TEST(TGASave, PicksTheSmallestFormAndReadsBack)
{
    struct Case {
        const char* what;
        pixelformat_t code;
        int32_t width, height;
        ARGBPixels pixels;
        int imageType, depth, descriptor, entrySize;
    };
    ARGBPixels fewColours, fewWithAlpha, grey, noise = PatternPixels(16, 16), many;
    for (int i = 0; i < 64; ++i) {
        // Four colours need 12 bytes of map and one byte a pixel, far below the 192 bytes of true
        // colour.
        fewColours.push_back(0xFF000000u | uint32_t((i % 4) * 0x401020));
        grey.push_back(0xFF000000u | uint32_t(i / 8 % 3) * 0x050505); // rows of one level
    }
    fewWithAlpha = fewColours;
    // One pixel with alpha 254 is enough to need 32-bit map entries and the alpha bits in the
    // descriptor.
    fewWithAlpha[5] = (fewWithAlpha[5] & 0xFFFFFF) | 0xFE000000;
    // Values 0 to 255 are greys, but 256 gives 0x01010100, whose top byte vanishes in the alpha
    // and leaves 0x010100. So the image is not grey, and its 257 colours are one too many for an
    // 8-bit index.
    for (uint32_t i = 0; i < 257 * 2; ++i)
        many.push_back(0xFF000000u | (i % 257) * 0x10101u);
    // Descriptor 0x20 is a top-left origin and 0x28 adds eight alpha bits. An entry size of 0
    // means that no map is written.
    const std::vector<Case> cases = {
        {"few colours", kPixelFormatB8G8R8, 8, 8, fewColours, 9, 8, 0x20, 24},
        {"few colours, one alpha", kPixelFormatB8G8R8A8, 8, 8, fewWithAlpha, 9, 8, 0x28, 32},
        {"grey", kPixelFormatB8G8R8, 8, 8, grey, 11, 8, 0x20, 0},
        {"noise", kPixelFormatB8G8R8, 16, 16, noise, 2, 24, 0x20, 0},
        {"257 colours", kPixelFormatB8G8R8, 257, 2, many, 2, 24, 0x20, 0},
        {"noise with alpha", kPixelFormatB8G8R8A8, 16, 16, PatternPixels(16, 16, true), 2, 32, 0x28, 0},
    };
    for (const Case& c : cases) {
        LImageBuffer image;
        FillBuffer(image, c.code, c.width, c.height, c.pixels);
        const std::string file = SaveBytes(image, LImage::kEncodingTGA);
        ASSERT_GT(file.size(), 18u) << c.what;
        const Written h = HeaderOf(file);
        EXPECT_EQ(h.imageType, c.imageType) << c.what;
        EXPECT_EQ(h.depth, c.depth) << c.what;
        EXPECT_EQ(h.descriptor, c.descriptor) << c.what;
        EXPECT_EQ(h.entrySize, c.entrySize) << c.what;
        EXPECT_EQ(h.mapType, c.entrySize ? 1 : 0) << c.what;

        LImageBuffer back;
        ASSERT_EQ(LoadBytes(back, file, LImage::kEncodingTGA), c.depth) << c.what;
        EXPECT_EQ(PixelsOf(back), c.pixels) << c.what; // opaque images read back with alpha 255
    }
}

TEST(TGASave, PaletteIsSortedByColourValue)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 4, 4,
               {0x300000, 0x100000, 0x200000, 0x300000, 0x100000, 0x200000, 0x300000, 0x100000, 0x200000, 0x300000,
                0x100000, 0x200000, 0x300000, 0x100000, 0x200000, 0x300000});
    const std::string file = SaveBytes(image, LImage::kEncodingTGA);
    ASSERT_EQ(HeaderOf(file).mapLength, 3);
    // The colours first appear as 0x30, 0x10, 0x20 but are stored in rising order, blue byte
    // first. The map follows the header at byte 18, as there is no ID field.
    EXPECT_EQ(file.substr(18, 9), std::string("\0\0\x10\0\0\x20\0\0\x30", 9));
}

TEST(TGASave, RefusesSizesTheHeaderCannotHold)
{
    LImageBuffer wide;
    // The width field has 16 bits, so 65536 would be stored as 0.
    wide.Create(kPixelFormatB8G8R8, 65536, 1);
    ASSERT_TRUE(wide.IsValid());
    wide.Clear(LPixelColour{0, 0, 0, 255});
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(&array);
    LProcessTGASave<LOutputStreamByteArray> record(wide, stream);
    RecordingJob job;
    EXPECT_EQ(Process(job, record), kProcessFailed);
    // The size must be checked before the header goes out, so that a refused save leaves the
    // stream empty.
    EXPECT_EQ(array.GetLength(), 0u);
}

TEST(TGASave, StopDuringTheDataEndsTheJob)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 16, 16, PatternPixels(16, 16));
    LSizedArray<unsigned char> array;
    LOutputStreamByteArray stream(&array);
    LProcessTGASave<LOutputStreamByteArray> record(image, stream);
    RecordingJob job(1);
    // A stop has to be told apart from a failure. Nothing is asked of the bytes already written.
    EXPECT_EQ(Process(job, record), kProcessStopped);
}

} // namespace
