// The PSD reader and writer: header and mode tables, PackBits decoding,
// damaged files, the writer's exact layout, round trips, and ImageMagick
// reading our files and we reading its files.

#include "LProcessPSDLoad.h"
#include "LProcessPSDSave.h"
#include "support/ImageBytes.h"
#include "support/PeerProgram.h"
#include "support/RecordingJob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the high byte first, the byte order PSD uses for its integers. The second call passes v
// unmasked, so it relies on u8 storing the low eight bits. It returns b, which lets Build chain
// further fields on the same line.
Bytes& be16(Bytes& b, uint32_t v)
{
    return b.u8(v >> 8).u8(v);
}

// The defaults describe a 1 x 1 RGB image of 8 bits per sample with no pixel data. That is enough
// for the header tests but not for a full load. A test changes the fields it cares about and then
// calls Build.
struct PSDFile {
    uint16_t channels = 3;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint16_t depth = 8;
    uint16_t mode = 3;
    Bytes colourData;
    Bytes resources;
    Bytes layers;
    uint16_t compression = 0;
    Bytes data;

    // Each section's length comes from its own content, so a built file is consistent by
    // construction, and tests that need damage edit the bytes afterwards. The fixed header takes 4
    // + 2 + 6 + 2 + 4 + 4 + 2 + 2 = 26 bytes. With the three sections empty, their lengths sit at
    // 26, 30 and 34, the compression field at 38 and the samples at 40, which are the offsets the
    // tests below use.
    Bytes Build() const
    {
        Bytes b;
        b.u8s({'8', 'B', 'P', 'S'});
        // Version 1 lands at offset 4 and the six reserved bytes at 6 to 11. The reader requires
        // those six to be zero.
        be16(b, 1).fill(6);
        be16(b, channels).be32(rows).be32(columns);
        be16(b, depth);
        be16(b, mode);
        b.be32(uint32_t(colourData.size())).append(colourData);
        b.be32(uint32_t(resources.size())).append(resources);
        b.be32(uint32_t(layers.size())).append(layers);
        be16(b, compression);
        return b.append(data);
    }
};

// Raw samples 1, 2, 3, ... for every sample of every channel in the file.
Bytes CountingSamples(size_t n)
{
    Bytes b;
    // The count passes 255 for larger images, such as the 3600 samples of the stop test. There the
    // values start again from 0, because only the low byte is kept.
    for (size_t i = 0; i < n; ++i)
        b.u8(uint32_t(i + 1));
    return b;
}

// The record reads straight from the bytes of file, so file has to live through the call. A
// temporary returned by Build() does. The depth is copied out whatever the result, which lets
// tests check what a failed load reports.
LProcessResult LoadPSD(const Bytes& file, LImageBuffer& buffer, int32_t& depth, RecordingJob& job)
{
    LProcessPSDLoad<LInputStreamBuffer> record(LInputStreamBuffer(file.data.data(), file.size()), buffer);
    const LProcessResult result = Process(job, record);
    depth = record.sourceBitsPerPixel;
    return result;
}

LProcessResult LoadPSD(const Bytes& file, LImageBuffer& buffer)
{
    RecordingJob job;
    int32_t depth = 0;
    return LoadPSD(file, buffer, depth, job);
}

// The stream writes into array through the pointer it is given, so array is declared first and
// read only after Process returns. The result goes back through the reference because the returned
// text alone can't tell a refusal from an empty file.
std::string SavePSD(const LImageBuffer& buffer, LProcessResult& result)
{
    LSizedArray<unsigned char> array;
    array.Empty();
    LOutputStreamByteArray stream(&array);
    LProcessPSDSave<LOutputStreamByteArray> record(buffer, stream);
    RecordingJob job;
    result = Process(job, record);
    // The explicit length matters: PSD data is full of zero bytes, and a string built from the
    // pointer alone would end at the first of them.
    return std::string(reinterpret_cast<const char*>(array.GetData()), array.GetLength());
}

// Each char goes through uint8_t first. Where char is signed, a byte such as 0xFF would otherwise
// widen to 0xFFFFFFFF and overwrite the higher bytes. Nothing checks the range, so at + 3 must lie
// inside the string.
uint32_t BE32At(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}
uint32_t BE16At(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 8 | uint8_t(s[at + 1]);
}

// HeaderLoad is called directly, without Process, so each verdict depends on the 26 header bytes
// alone. That is why files without any pixel data can count as valid here.
TEST(PSDReader, HeaderChecksRefuseEachBadField)
{
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        LProcessResult expected;
    };
    // 0x7531 is 30001 and 0x7530 is 30000, so the limit is tested on both sides. The last case
    // writes eight bytes from offset 14 and so sets rows and columns together. Depth 1 is accepted
    // at this stage and refused later, when mode and depth are combined, as the next test shows.
    const Case cases[] = {
        {"valid", 0, {}, kProcessDone},
        {"signature", 0, {'8', 'B', 'P', 'B'}, kProcessFailed},
        {"version 2", 4, {0, 2}, kProcessFailed},
        {"reserved byte", 9, {1}, kProcessFailed},
        {"no channels", 12, {0, 0}, kProcessFailed},
        {"25 channels", 12, {0, 25}, kProcessFailed},
        {"no rows", 14, {0, 0, 0, 0}, kProcessFailed},
        {"30001 rows", 14, {0, 0, 0x75, 0x31}, kProcessFailed},
        {"no columns", 18, {0, 0, 0, 0}, kProcessFailed},
        {"30001 columns", 18, {0, 0, 0x75, 0x31}, kProcessFailed},
        {"depth 32", 22, {0, 32}, kProcessFailed},
        {"depth 1 passes the header", 22, {0, 1}, kProcessDone},
        {"30000 x 30000 passes the header", 14, {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30}, kProcessDone},
    };
    for (const Case& c : cases) {
        Bytes file = PSDFile().Build();
        // The bytes are overwritten in place, never inserted, so every other field keeps its
        // offset. An empty list leaves the file as built.
        std::copy(c.bytes.begin(), c.bytes.end(), file.data.begin() + long(c.offset));
        LImageBuffer buffer;
        LProcessPSDLoad<LInputStreamBuffer> record(LInputStreamBuffer(file.data.data(), file.size()), buffer);
        LCODEC_PSD_Header header;
        EXPECT_EQ(record.HeaderLoad(header), c.expected) << c.what;
    }
    const Bytes whole = PSDFile().Build();
    // The header is 26 bytes long, so cuts of 0 to 25 each lose at least its last byte. The stream
    // is given the shorter length while the underlying array stays whole.
    for (size_t cut = 0; cut < 26; ++cut) {
        LImageBuffer buffer;
        LProcessPSDLoad<LInputStreamBuffer> record(LInputStreamBuffer(whole.data.data(), cut), buffer);
        LCODEC_PSD_Header header;
        EXPECT_EQ(record.HeaderLoad(header), kProcessFailed) << "cut at " << cut;
    }
}

TEST(PSDReader, ModeDepthAndChannelsChooseTheBuffer)
{
    struct Case {
        uint16_t mode, depth, channels;
        pixelformat_t code; // kPixelFormatNone: refused
    };
    // The pattern in the table is a number of colour channels per mode: 1 for grey and indexed, 3
    // for RGB, 4 for CMYK. Fewer channels are refused. For grey, RGB and CMYK, one or more extra
    // channels select the format with alpha, while an indexed file must have exactly one channel.
    // Grey and indexed images also come out as 24-bit colour, so callers never receive a palette.
    const Case cases[] = {
        {0, 8, 1, kPixelFormatNone},   {1, 8, 1, kPixelFormatB8G8R8},   {1, 16, 1, kPixelFormatB8G8R8},
        {1, 8, 3, kPixelFormatB8G8R8A8}, {2, 8, 1, kPixelFormatB8G8R8}, {2, 16, 1, kPixelFormatNone},
        {2, 8, 2, kPixelFormatNone},   {3, 8, 2, kPixelFormatNone},     {3, 8, 3, kPixelFormatB8G8R8},
        {3, 16, 4, kPixelFormatB8G8R8A8}, {3, 8, 5, kPixelFormatB8G8R8A8}, {4, 8, 3, kPixelFormatNone},
        {4, 8, 4, kPixelFormatB8G8R8}, {4, 16, 5, kPixelFormatB8G8R8A8}, {9, 8, 3, kPixelFormatNone}, // Lab
        {3, 1, 3, kPixelFormatNone},   {1, 1, 1, kPixelFormatNone},
    };
    for (const Case& c : cases) {
        PSDFile f;
        f.mode = c.mode;
        f.depth = c.depth;
        f.channels = c.channels;
        f.rows = 2;
        f.columns = 3;
        // Without a full palette an indexed file would be refused for that reason, and the cases
        // for 16 bits and two channels would prove nothing.
        if (c.mode == 2)
            f.colourData.fill(768);
        // Six is 2 rows x 3 columns, and 16-bit samples take two bytes each, so RGB with alpha at
        // 16 bits needs 4 x 6 x 2 = 48 bytes. The 1-bit cases get more data than they need, so
        // their refusal can't come from missing samples.
        f.data = CountingSamples(size_t(c.channels) * 6 * (c.depth == 16 ? 2 : 1));
        LImageBuffer buffer;
        RecordingJob job;
        int32_t depth = 0;
        const LProcessResult result = LoadPSD(f.Build(), buffer, depth, job);
        const std::string what = "mode " + std::to_string(c.mode) + " depth " + std::to_string(c.depth) + " channels " +
                                 std::to_string(c.channels);
        if (c.code == kPixelFormatNone) {
            EXPECT_EQ(result, kProcessFailed) << what;
            continue;
        }
        ASSERT_EQ(result, kProcessDone) << what;
        EXPECT_EQ(buffer.GetCode(), c.code) << what;
        // The depth describes the file, not the buffer. Five 8-bit channels report 40 although the
        // buffer holds 32 bits per pixel.
        EXPECT_EQ(depth, c.depth * c.channels) << what;
        EXPECT_EQ(job.lStatus.front().first, "Decoding PSD image");
    }
}

// With a single pixel, planar data is simply one sample per channel in file order. Each list
// therefore reads as red, green, blue and then alpha, or as the four CMYK inks and then alpha.
TEST(PSDReader, SamplesLandInTheirChannels)
{
    struct Case {
        const char* what;
        uint16_t mode, depth, channels;
        std::vector<uint32_t> data; // one pixel
        uint32_t argb;
    };
    // CMYK samples are stored inverted, so 255 means no ink and each colour is sample x black /
    // 255. For black 128, 200 gives 100 (0x64), 100 gives 50 (0x32) and 50 gives 25 (0x19). In the
    // 16-bit case the pairs are high byte first, so 0x12FF becomes 0x12.
    const Case cases[] = {
        {"RGB", 3, 8, 3, {10, 20, 30}, 0xFF0A141E},
        {"RGB with alpha, fifth channel unread", 3, 8, 5, {10, 20, 30, 40, 99}, 0x280A141E},
        {"grey with alpha, third channel unread", 1, 8, 3, {77, 128, 5}, 0x804D4D4D},
        {"16-bit keeps the high byte", 3, 16, 3, {0x12, 0xFF, 0x34, 0x00, 0x56, 0x80}, 0xFF123456},
        {"CMYK black 255 leaves the colour", 4, 8, 4, {200, 100, 50, 255}, 0xFFC86432},
        {"CMYK black 0 makes it black", 4, 8, 4, {200, 100, 50, 0}, 0xFF000000},
        {"CMYK black 128 scales by 128/255", 4, 8, 4, {200, 100, 50, 128}, 0xFF643219},
        {"CMYK with alpha", 4, 8, 5, {200, 100, 50, 255, 7}, 0x07C86432},
    };
    for (const Case& c : cases) {
        PSDFile f;
        f.mode = c.mode;
        f.depth = c.depth;
        f.channels = c.channels;
        for (uint32_t v : c.data)
            f.data.u8(v);
        LImageBuffer buffer;
        ASSERT_EQ(LoadPSD(f.Build(), buffer), kProcessDone) << c.what;
        // A 24-bit buffer has no alpha to compare, so its top byte is forced to 0xFF to match the
        // opaque values in the table. With an alpha format nothing is added, and the loaded alpha
        // itself is checked.
        EXPECT_EQ(PixelsOf(buffer)[0] | (buffer.GetCode() == kPixelFormatB8G8R8 ? 0xFF000000 : 0), c.argb) << c.what;
    }
}

TEST(PSDReader, IndexedFilesReadTheirPaletteInPlanes)
{
    // A palette is exactly 3 x 256 = 768 bytes. One byte less and one byte more are both refused,
    // so the reader has to compare for equality and not just for a minimum.
    for (uint32_t length : {767u, 769u}) {
        PSDFile f;
        f.mode = 2;
        f.channels = 1;
        f.colourData.fill(length);
        f.data.u8(0);
        LImageBuffer buffer;
        EXPECT_EQ(LoadPSD(f.Build(), buffer), kProcessFailed) << length;
    }
    PSDFile f;
    f.mode = 2;
    f.channels = 1;
    f.columns = 2;
    // Entry i has its red at i, its green at 256 + i and its blue at 512 + i. Reading the palette
    // as interleaved triples would give other colours. Entry 255 checks the end of the red plane,
    // and its green and blue stay zero, giving 0x110000.
    f.colourData.fill(768);
    f.colourData.data[5] = 0xAA;           // red of entry 5
    f.colourData.data[256 + 5] = 0xBB;     // green
    f.colourData.data[512 + 5] = 0xCC;     // blue
    f.colourData.data[255] = 0x11;         // red of entry 255
    f.data.u8s({5, 255});
    LImageBuffer buffer;
    ASSERT_EQ(LoadPSD(f.Build(), buffer), kProcessDone);
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0xAABBCC, 0x110000}));
}

TEST(PSDReader, PackBitsRunsCrossRowsAndSkipTheNoOpHeader)
{
    PSDFile f;
    f.mode = 1;
    f.channels = 1;
    f.rows = 2;
    f.columns = 3;
    f.compression = 1;
    f.data.fill(4);                       // row byte counts: skipped, never consulted
    f.data.u8s({0x01, 9, 8});              // literal of two
    f.data.u8s({0x80});                    // no-op header
    f.data.u8s({0xFE, 7});                 // repeat 7 three times, across the row end
    f.data.u8s({0x00, 6});                 // header 0: one byte
    LImageBuffer buffer;
    ASSERT_EQ(LoadPSD(f.Build(), buffer), kProcessDone);
    // A header h below 0x80 copies the next h + 1 bytes, and one above 0x80 repeats the next byte
    // 257 - h times, so 0xFE gives 257 - 254 = 3. The runs yield 9 8, then 7 7 7, then 6. Split
    // into rows of three, that is 9 8 7 and 7 7 6, so the decoder must carry a run over the row
    // end.
    EXPECT_EQ(RGBOf(buffer), (ARGBPixels{0x090909, 0x080808, 0x070707, 0x070707, 0x070707, 0x060606}));
}

TEST(PSDReader, DamagedFilesAreRefused)
{
    PSDFile raw;
    raw.rows = 2;
    raw.columns = 2;
    raw.data = CountingSamples(12);
    PSDFile packed = raw;
    packed.compression = 1;
    // packed starts as a copy of raw, so the raw samples have to be dropped before the packed ones
    // are added.
    packed.data = Bytes();
    // The first twelve bytes are the row counts: 2 rows x 3 channels x 2 bytes. Then 0xF5 repeats
    // its byte 257 - 245 = 12 times, so a single run fills all three channels.
    packed.data.fill(12).u8s({0xF5, 1}); // 12 samples from one repeat run
    struct Case {
        const char* what;
        Bytes file;
        size_t cut; // bytes removed from the end
    };
    PSDFile compression2 = raw;
    compression2.compression = 2;
    // The raw file is 40 + 12 bytes. Cutting 14 removes the samples and the two-byte compression
    // field, leaving a file that ends right after the layer length. Cutting one byte from the
    // packed file leaves the run header 0xF5 without the value it repeats.
    const Case cases[] = {
        {"raw data one byte short", raw.Build(), 1},
        {"raw data missing", raw.Build(), 12},
        {"packed run cut before its byte", packed.Build(), 1},
        {"compression 2", compression2.Build(), 0},
        {"no compression field", raw.Build(), 14},
    };
    for (const Case& c : cases) {
        Bytes file = c.file;
        file.data.resize(file.size() - c.cut);
        LImageBuffer buffer;
        RecordingJob job;
        int32_t depth = 0;
        EXPECT_EQ(LoadPSD(file, buffer, depth, job), kProcessFailed) << c.what;
        // LoadPSD overwrites depth even on failure, so this checks that the record reports no
        // depth for a refused file. The next check shows that the record adds no error text of its
        // own.
        EXPECT_EQ(depth, 0) << c.what;
        EXPECT_TRUE(job.lErrors.empty()) << c.what;
    }
    // Through the front end: one clear failure, and the caller's data intact.
    Bytes file = raw.Build();
    file.data.pop_back();
    const std::vector<uint8_t> before = file.data;
    LImageBuffer buffer;
    // LoadBytes returns 0 for a failure and the source depth for a success, so the other tests can
    // check both through one value.
    EXPECT_EQ(LoadBytes(buffer, file.data, LImage::kEncodingPSD), 0);
    EXPECT_EQ(file.data, before);

    // A header asking for a huge image with a few bytes of data never allocates it.
    PSDFile huge;
    // Both sides are at the limit, so the header check accepts them and the refusal has to come
    // later. The row counts alone would take 30000 x 3 x 2 = 180000 bytes, far more than the 64
    // supplied.
    huge.rows = 30000;
    huge.columns = 30000;
    huge.compression = 1;
    huge.data.fill(64);
    EXPECT_EQ(LoadPSD(huge.Build(), buffer), kProcessFailed);
}

// The job answers yes at the stop test with the given number. The counter must then equal that
// number, which proves that the reader doesn't ask again or carry on after the yes. The 300 rows
// give it enough work to reach the fifth test.
TEST(PSDReader, StopsWhenAsked)
{
    PSDFile f;
    f.rows = 300;
    f.columns = 4;
    f.data = CountingSamples(3 * 300 * 4);
    LImageBuffer buffer;
    for (int stopAt : {1, 5}) {
        RecordingJob job(stopAt);
        int32_t depth = 0;
        EXPECT_EQ(LoadPSD(f.Build(), buffer, depth, job), kProcessStopped) << stopAt;
        EXPECT_EQ(job.iStopTests, stopAt);
    }
}

TEST(PSDWriter, NarrowRowsAreWrittenRaw)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 4, 3, ARGBPixels(12, 0xFF102030));
    LProcessResult result = kProcessFailed;
    const std::string file = SavePSD(image, result);
    ASSERT_EQ(result, kProcessDone);
    // The sum is the header, three empty section lengths, the compression field and 4 x 3 x 3
    // samples. Packing would not help: each row of four would need a two-byte count and a two-byte
    // run, four bytes again. The size is asserted before the fixed offsets below are read.
    ASSERT_EQ(file.size(), 26u + 12 + 2 + 36);
    EXPECT_EQ(file.substr(0, 4), "8BPS");
    EXPECT_EQ(BE16At(file, 12), 3u);
    EXPECT_EQ(BE16At(file, 38), 0u); // raw
    EXPECT_EQ(file.substr(40, 12), std::string(12, '\x10'));
}

TEST(PSDWriter, OneColourCompressesToOneRunPerRow)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 100, 100, ARGBPixels(10000, 0xFF112233));
    LProcessResult result = kProcessFailed;
    const std::string file = SavePSD(image, result);
    ASSERT_EQ(result, kProcessDone);
    // The 300 rows (100 for each of three channels) need 600 bytes of counts and 600 bytes of
    // runs. Each run is a header and a value, and 0x9D repeats its value 257 - 157 = 100 times, a
    // whole row. The runs start at 40 + 600 = 640, with all red rows first, then green, then blue.
    ASSERT_EQ(file.size(), 40u + 600 + 600);
    EXPECT_EQ(BE16At(file, 38), 1u);
    for (int row = 0; row < 300; ++row)
        ASSERT_EQ(BE16At(file, 40 + 2 * size_t(row)), 2u) << row;
    for (int row = 0; row < 300; ++row) {
        const size_t at = 640 + 2 * size_t(row);
        ASSERT_EQ(uint8_t(file[at]), 0x9D) << row;
        ASSERT_EQ(uint8_t(file[at + 1]), row < 100 ? 0x11 : row < 200 ? 0x22 : 0x33) << row;
    }
}

TEST(PSDWriter, IncompressibleAlphaImageIsWrittenRawWithOneLayer)
{
    constexpr int32_t kSide = 16;
    constexpr uint32_t n = kSide * kSide;
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8A8, kSide, kSide, PatternPixels(kSide, kSide, true));
    // Well-compressible colour planes, an incompressible alpha plane.
    ARGBPixels pixels = PatternPixels(kSide, kSide, true);
    // Only the alpha pattern survives here. The checks below expect the same sizes for both
    // images, so one plane that doesn't pack is enough to keep the flat colour planes raw as well.
    for (uint32_t& p : pixels)
        p = (p & 0xFF000000) | 0x00445566;
    LImageBuffer flat;
    FillBuffer(flat, kPixelFormatB8G8R8A8, kSide, kSide, pixels);
    for (const LImageBuffer* source : {&image, &flat}) {
        LProcessResult result = kProcessFailed;
        const std::string file = SavePSD(*source, result);
        ASSERT_EQ(result, kProcessDone);
        EXPECT_EQ(BE16At(file, 12), 4u);
        const uint32_t section = BE32At(file, 34);
        // Each layer channel is a two-byte compression field followed by n raw samples, and 76
        // bytes of layer description come before them. For n = 256 that gives 76 + 4 x 258 = 1108.
        // The section length doesn't count its own four bytes, and neither does the inner length
        // at 38, so the two differ by 4.
        EXPECT_EQ(section, 76 + 4 * (n + 2));
        EXPECT_EQ(BE32At(file, 38), section - 4);
        EXPECT_EQ(BE16At(file, 42), 1u);                // one layer
        EXPECT_EQ(BE16At(file, 60), 4u);                // four channels
        // The channel entries start at 62 and take six bytes each, an id and a length, so the
        // fourth is at 62 + 18 and the blend signature follows at 62 + 24 = 86. The id is -1 as a
        // signed value, hence 0xFFFF.
        EXPECT_EQ(BE16At(file, 62 + 18), 0xFFFFu);      // the transparency channel's id
        EXPECT_EQ(file.substr(86, 8), "8BIMnorm");
        EXPECT_EQ(BE16At(file, 38 + section), 0u);      // raw composite
        EXPECT_EQ(file.size(), 38 + section + 2 + 4 * n);
    }
}

TEST(PSDWriter, PackedPixelFormatsWidenTheirFields)
{
    struct Case {
        pixelformat_t code;
        uint16_t pixel;
        uint32_t argb;
    };
    // Widening repeats a field's top bits at the bottom, so full fields become 255. In 0x0700 the
    // six-bit green is 56, and 56 x 4 + (56 >> 4) = 227, or 0xE3. The one-bit alpha becomes 0 or
    // 255, and 0x7C00 keeps its red although it is fully transparent.
    const Case cases[] = {
        {kPixelFormatB5G6R5, 0xFFFF, 0xFFFFFFFF}, {kPixelFormatB5G6R5, 0x0700, 0xFF00E300},
        {kPixelFormatB5G5R5A1, 0x801F, 0xFF0000FF}, {kPixelFormatB5G5R5A1, 0x7C00, 0x00FF0000},
    };
    for (const Case& c : cases) {
        LImageBuffer image;
        image.Create(c.code, 1, 1);
        // The 16-bit pixel is stored low byte first, whatever the byte order of the host.
        image.GetScreenRow(0)[0] = uint8_t(c.pixel);
        image.GetScreenRow(0)[1] = uint8_t(c.pixel >> 8);
        LProcessResult result = kProcessFailed;
        const std::string file = SavePSD(image, result);
        ASSERT_EQ(result, kProcessDone);
        LImageBuffer back;
        ASSERT_GT(LoadBytes(back, file, LImage::kEncodingPSD), 0);
        EXPECT_EQ(PixelsOf(back)[0] | (back.GetCode() == kPixelFormatB8G8R8 ? 0xFF000000 : 0), c.argb) << c.pixel;
    }
}

TEST(PSDWriter, RefusesFormatsAndSizesItCannotWrite)
{
    for (pixelformat_t code : {kPixelFormatB5G5R5X1, kPixelFormatR8G8B8A8, kPixelFormatI8}) {
        LImageBuffer image;
        image.Create(code, 2, 2);
        // The result starts out as done, so the expected failure can only come from the save
        // itself.
        LProcessResult result = kProcessDone;
        SavePSD(image, result);
        EXPECT_EQ(result, kProcessFailed) << code;
    }
    // A version-1 file holds at most 30000 pixels a side.
    LImageBuffer wide;
    wide.Create(kPixelFormatB8G8R8, 30001, 1);
    LProcessResult result = kProcessDone;
    // The empty text shows that the size is refused before a single header byte is written.
    EXPECT_EQ(SavePSD(wide, result), "");
    EXPECT_EQ(result, kProcessFailed);
}

TEST(PSDWriter, RoundTripsWithAndWithoutAlpha)
{
    struct Case {
        pixelformat_t code;
        int32_t width, height;
    };
    // LoadBytes has to report 24 or 32, three or four 8-bit channels. The sizes cover an odd
    // width, a single row and a row of 300 samples, longer than the 128 that one PackBits run can
    // hold.
    for (const Case& c : {Case{kPixelFormatB8G8R8, 37, 23}, Case{kPixelFormatB8G8R8A8, 37, 23},
                          Case{kPixelFormatB8G8R8, 300, 2}, Case{kPixelFormatB8G8R8A8, 5, 1}}) {
        const bool alpha = c.code == kPixelFormatB8G8R8A8;
        LImageBuffer image;
        FillBuffer(image, c.code, c.width, c.height, PatternPixels(c.width, c.height, alpha));
        const std::string file = SaveBytes(image, LImage::kEncodingPSD);
        LImageBuffer back;
        ASSERT_EQ(LoadBytes(back, file, LImage::kEncodingPSD), alpha ? 32 : 24);
        EXPECT_EQ(back.GetCode(), c.code);
        EXPECT_EQ(PixelsOf(back), PixelsOf(image)) << c.width << "x" << c.height;
    }
}

TEST(PSDWriter, BottomUpBuffersAreWrittenUpright)
{
    LImageBuffer image;
    FillBuffer(image, kPixelFormatB8G8R8, 6, 3, PatternPixels(6, 3));
    LImageBuffer flipped;
    flipped.Create(kPixelFormatB8G8R8, 6, 3);
    // The orientation is set before the rows are filled, and both buffers are then addressed by
    // screen row, so they show the same picture with different memory layouts. Each row is 6 x 3 =
    // 18 bytes, and any padding is left alone.
    flipped.SetBottomUp(true);
    for (int32_t y = 0; y < 3; ++y)
        std::copy_n(image.GetScreenRow(y), 18, flipped.GetScreenRow(y));
    LImageBuffer back;
    ASSERT_GT(LoadBytes(back, SaveBytes(flipped, LImage::kEncodingPSD), LImage::kEncodingPSD), 0);
    EXPECT_EQ(PixelsOf(back), PixelsOf(image));
}

class PSDImageMagick : public testing::Test {
protected:
    // A missing program is a failure and not a skip, so these tests can't drop out unnoticed. FAIL
    // in SetUp also keeps the test body from running.
    void SetUp() override
    {
        if (!PeerProgramExists("convert"))
            FAIL() << "convert is missing: install imagemagick (scripts/setup-deps.sh)";
    }
    // The input goes to the program's standard input and the result comes from its output, which
    // is why the callers use names such as psd:-. A failed run is recorded without ending the
    // test, and the output is returned either way. The argument list must not be empty, because
    // the message reads its first and last entries.
    static std::string Convert(const std::vector<std::string>& arguments, const std::string& input)
    {
        std::vector<std::string> command = {"convert"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::string output;
        EXPECT_TRUE(RunPeerProgram(command, input, output)) << arguments.front() << " -> " << arguments.back();
        return output;
    }
};

// Pixels in bands, so that the writer's channels compress (to odd lengths too).
ARGBPixels BandedPixels(int32_t width, int32_t height, bool alpha)
{
    ARGBPixels pixels;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t a = alpha ? uint32_t(y * 11 + (x / 9) * 40) & 0xFF : 0xFF;
            // Red changes every 6 columns, while green and blue are constant along a row. Only
            // alpha is masked, so the sizes must stay small: red would spill into alpha from
            // column 54 (9 x 30 = 270) and green into red from row 26. At 37 x 23 the largest
            // values are 180 and 220.
            pixels.push_back(a << 24 | uint32_t(x / 6 * 30) << 16 | uint32_t(y * 10) << 8 | 0x40);
        }
    }
    return pixels;
}

TEST_F(PSDImageMagick, ReadsOurFiles)
{
    struct Case {
        bool alpha;
        bool banded;
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        const std::string what = std::string(c.alpha ? "alpha" : "opaque") + (c.banded ? ", banded" : ", noisy");
        LImageBuffer image;
        FillBuffer(image, c.alpha ? kPixelFormatB8G8R8A8 : kPixelFormatB8G8R8, 37, 23,
                   c.banded ? BandedPixels(37, 23, c.alpha) : PatternPixels(37, 23, c.alpha));
        const std::string file = SaveBytes(image, LImage::kEncodingPSD);
        if (c.banded) {
            // An opaque file has an empty layer section, so its compression field is at 38 and the
            // low byte at 39. With alpha the field moves back by the length of the section.
            EXPECT_EQ(uint8_t(file[c.alpha ? 38 + BE32At(file, 34) + 1 : 39]), 1) << what; // PackBits composite
        }
        // ImageMagick shows the composite first and then the layer, which
        // carries the transparency.
        const std::string composite = Convert({"psd:-[0]", "-depth", "8", "rgb:-"}, file);
        ASSERT_EQ(composite.size(), 37u * 23 * 3) << what;
        const ARGBPixels expected = PixelsOf(image);
        for (size_t i = 0; i < expected.size(); ++i) {
            const uint32_t got = uint32_t(uint8_t(composite[3 * i])) << 16 | uint32_t(uint8_t(composite[3 * i + 1])) << 8 |
                                 uint8_t(composite[3 * i + 2]);
            // The composite holds the plain colours, not blended with alpha, so they must match
            // the source exactly once its alpha is masked off.
            ASSERT_EQ(got, expected[i] & 0xFFFFFF) << "pixel " << i << ", " << what;
        }
        if (!c.alpha)
            continue;
        EXPECT_EQ(ARGBFromRGBABytes(Convert({"psd:-[1]", "-depth", "8", "rgba:-"}, file)), expected) << what;
    }
}

TEST_F(PSDImageMagick, WeReadItsFiles)
{
    const std::string ppm = Convert({"-size", "29x17", "plasma:", "-seed", "5", "-depth", "8", "ppm:-"}, "");
    LImageBuffer reference;
    ASSERT_GT(LoadBytes(reference, ppm, LImage::kEncodingPNM), 0);
    struct Case {
        std::vector<std::string> options;
        bool alpha;
        bool exact;
    };
    // The 16-bit case can be exact because an 8-bit value v widens to v x 257, whose high byte is
    // v again. A case that isn't exact needs at least two options, since its failure message
    // prints the second.
    const Case cases[] = {
        {{"-compress", "RLE"}, false, true},
        {{"-compress", "None"}, false, true},
        {{"-depth", "16"}, false, true},
        {{"-alpha", "set", "-channel", "A", "-evaluate", "set", "60%", "+channel"}, true, true},
        {{"-colorspace", "CMYK"}, false, false}, // colours round through CMYK
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"ppm:-"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("psd:-");
        const std::string psd = Convert(arguments, ppm);
        LImageBuffer image;
        ASSERT_GT(LoadBytes(image, psd, LImage::kEncodingPSD), 0) << c.options.front();
        if (c.exact)
            EXPECT_EQ(RGBOf(image), RGBOf(reference)) << c.options.front();
        else
            EXPECT_GE(PSNR(PixelsOf(image), PixelsOf(reference)), 40.0) << c.options[1];
        if (c.alpha) {
            ASSERT_EQ(image.GetCode(), kPixelFormatB8G8R8A8);
            EXPECT_EQ(PixelsOf(image)[0] >> 24, 153u); // 60 % of 255
        }
    }
    // Grey files load as the grey levels ImageMagick itself gives.
    const std::string greyPPM = Convert({"ppm:-", "-colorspace", "Gray", "-depth", "8", "ppm:-"}, ppm);
    LImageBuffer grey, expected;
    ASSERT_GT(LoadBytes(expected, greyPPM, LImage::kEncodingPNM), 0);
    // The depth is 8 because the file has a single grey channel, although the pixels are compared
    // as RGB. Both sides start from the same grey PPM, so ImageMagick's grey conversion can't make
    // them differ.
    ASSERT_EQ(LoadBytes(grey, Convert({"ppm:-", "-colorspace", "Gray", "psd:-"}, greyPPM), LImage::kEncodingPSD), 8);
    EXPECT_EQ(RGBOf(grey), RGBOf(expected));
}

} // namespace
