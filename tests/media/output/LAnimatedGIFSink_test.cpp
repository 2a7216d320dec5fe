// The animated GIF sink: delays, tables and the loop in the file it writes,
// what a failed picture leaves, the block walk on damaged GIFs, and the
// result read back by ffprobe, ffmpeg and gifsicle.

#include "LAnimatedGIFSink.h"
#include "LImage.h"
#include "LImageIterator.h"
#include "support/MuxPeers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using muxtest::TempFolder;
using Bytes = std::vector<unsigned char>;

// A frame of one colour, or of the B8G8R8A8 pixels given (top row first).
LVideoFrame MakeFrame(int32_t timeMs, int32_t width, int32_t height, uint32_t argb,
                      const std::vector<uint32_t>* pixels = nullptr)
{
    LVideoFrame frame;
    frame.timeMs = timeMs;
    frame.image.Create(kPixelFormatB8G8R8A8, width, height);
    // Counts pixels in step with the iterator. The scan runs top row first, so (*pixels)[i] needs
    // at least width * height entries, stored row by row from the top.
    size_t i = 0;
    for (LImageIterator it(frame.image, kScanRowsTopDown); it.IsOnPixel(); ++it, ++i)
        it.Write(LPixelColour::FromARGB(pixels ? (*pixels)[i] : argb));
    return frame;
}

// Builds the format each sink is opened with. The frames from MakeFrame use the same pixel format,
// so a test only has to keep the sizes equal.
LVideoFormat Format(int32_t width, int32_t height)
{
    LVideoFormat format;
    format.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, width, height);
    return format;
}

// What a walk over the written file finds.
struct FileBlocks {
    // Set only when the trailer is reached and is the very last byte, so both a missing trailer
    // and bytes after it leave this false.
    bool wellFormed = false;
    bool loops = false;              // NETSCAPE2.0 with loop count 0
    unsigned globalTableEntries = 0; // 0: none
    std::vector<unsigned> delays;    // hundredths, one per graphic control extension
    // One packed byte per image: bit 7 says a local table follows, the low three bits give its
    // size.
    std::vector<unsigned char> descriptorPacked;
    std::vector<Bytes> tables;       // the table each image is drawn with
};

// Walks the file block by block without decoding any pixels. On anything unexpected it returns
// what was gathered so far with wellFormed still false, so a test should check that flag or the
// element counts before indexing into the vectors.
FileBlocks Walk(const Bytes& f)
{
    FileBlocks r;
    if (f.size() < 13 || std::string(f.begin(), f.begin() + 6) != "GIF89a")
        return r;
    // The blocks start after 6 signature bytes and 7 bytes of logical screen descriptor; byte 10
    // is the packed field of the latter.
    size_t p = 13;
    Bytes global;
    if (f[10] & 0x80) {
        // A size field of n means 2^(n+1) entries: 0 gives 2, 7 gives 256. Each entry takes three
        // bytes.
        r.globalTableEntries = 2u << (f[10] & 7);
        // The copy is clamped to the file's end, but p still advances by the full table size. A
        // truncated table therefore puts p past the end, the loop below never runs, and the file
        // counts as not well formed.
        global.assign(f.begin() + 13, f.begin() + 13 + std::min<size_t>(3 * r.globalTableEntries, f.size() - 13));
        p += 3 * r.globalTableEntries;
    }
    // Expects p on a length byte. Each step jumps over that byte and its data, and the last
    // increment passes the zero terminator: 03 a b c 00 moves p by 4, then by 1. On truncated data
    // p ends beyond the file, which stops the outer loop.
    auto skipSubBlocks = [&]() {
        while (p < f.size() && f[p] != 0)
            p += f[p] + 1;
        ++p;
    };
    while (p < f.size()) {
        if (f[p] == 0x3B) {
            r.wellFormed = p + 1 == f.size();
            return r;
        }
        if (f[p] == 0x21 && p + 2 < f.size()) {
            const unsigned char label = f[p + 1];
            // Layout from p: 21 F9 04, flags, delay low byte, delay high byte. The delay is
            // little-endian, hence offsets 4 and 5.
            if (label == 0xF9 && p + 6 < f.size())
                r.delays.push_back(unsigned(f[p + 4]) | unsigned(f[p + 5]) << 8);
            // The 11-byte application name sits at offsets 3 to 13, followed by a sub-block of
            // length 3 with the id 1, so the 16-bit loop count is at offsets 16 and 17. Zero means
            // repeat without end.
            if (label == 0xFF && p + 18 < f.size() && std::string(f.begin() + long(p) + 3, f.begin() + long(p) + 14) == "NETSCAPE2.0")
                r.loops = f[p + 16] == 0 && f[p + 17] == 0;
            // Past the introducer and label comes a length byte for every extension, so the
            // generic skip also works for labels not examined above.
            p += 2;
            skipSubBlocks();
        } else if (f[p] == 0x2C && p + 10 < f.size()) {
            // The image descriptor is ten bytes: the 2C introducer, four 16-bit values for
            // position and size, then this packed byte.
            const unsigned char packed = f[p + 9];
            r.descriptorPacked.push_back(packed);
            p += 10;
            if (packed & 0x80) {
                const size_t n = 3 * (size_t(2) << (packed & 7));
                // The start is in range because the branch required p + 10 < f.size(); only the
                // end needs clamping.
                r.tables.emplace_back(f.begin() + long(p), f.begin() + long(std::min(p + n, f.size())));
                p += n;
            } else {
                // Storing a copy of the global table keeps tables parallel to descriptorPacked,
                // one entry per image.
                r.tables.push_back(global);
            }
            ++p; // code size
            skipSubBlocks();
        } else {
            return r;
        }
    }
    return r;
}

// The frames come at 0, 40 and 120 ms, so the gaps are 4 and 8 hundredths. The last frame has no
// successor and gets 100. The inner scope matters: destroying the sink completes the file before
// it is read back.
TEST(AnimatedGIFSink, EachFrameShowsUntilTheNextAndTheLastForASecond)
{
    TempFolder folder;
    const std::string path = folder.Path("delays.gif");
    {
        LAnimatedGIFSink sink(path.c_str(), Format(8, 6));
        ASSERT_FALSE(sink.Error());
        for (int32_t t : {0, 40, 120})
            EXPECT_TRUE(sink.WriteFrame(MakeFrame(t, 8, 6, 0xFF000000u | uint32_t(t) * 0x010101)));
    }
    const FileBlocks blocks = Walk(muxtest::ReadFileBytes(path));
    EXPECT_TRUE(blocks.wellFormed);
    EXPECT_TRUE(blocks.loops);
    EXPECT_EQ(blocks.delays, (std::vector<unsigned>{4, 8, 100}));
}

TEST(AnimatedGIFSink, DelaysCarryTheirLeftoverSoTheFileLastsAsLongAsItsSource)
{
    // Frame times as a converter delivers them (whole milliseconds).
    struct Case {
        const char* name;
        // Zero selects the 30000/1001 formula below, since that rate has no whole number.
        int fps;
        int frames;
    } cases[] = {{"30 fps", 30, 31}, {"29.97 fps as 30000/1001", 0, 31}, {"24 fps", 24, 25}, {"25 fps", 25, 26}};
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.Path("rate.gif");
        std::vector<int32_t> times;
        // Truncates to whole milliseconds, so the gaps are uneven: 30 fps gives 0, 33, 66, 100.
        // The product is formed in 64 bits before dividing.
        for (int i = 0; i < c.frames; ++i)
            times.push_back(c.fps > 0 ? int32_t(int64_t(i) * 1000 / c.fps) : int32_t(int64_t(i) * 1001 / 30));
        {
            LAnimatedGIFSink sink(path.c_str(), Format(4, 4));
            for (int32_t t : times)
                EXPECT_TRUE(sink.WriteFrame(MakeFrame(t, 4, 4, 0xFF000000u | uint32_t(t & 0xFF))));
        }
        const FileBlocks blocks = Walk(muxtest::ReadFileBytes(path));
        ASSERT_EQ(blocks.delays.size(), times.size()) << c.name;
        EXPECT_EQ(blocks.delays.back(), 100u) << c.name << ": the last frame still holds for a second";
        // Sums the delays as a viewer would live through them. Cutting each 33 ms gap to 3
        // hundredths on its own would reach only 900 ms after 30 gaps; delays such as 3, 3, 4 hit
        // 100 ms exactly. The final frame's fixed second is left out because no source gap
        // corresponds to it.
        unsigned shownMs = 0;
        for (size_t i = 0; i + 1 < blocks.delays.size(); ++i) {
            shownMs += blocks.delays[i] * 10;
            // Every frame is shown by the time the source shows the next one
            // (within the one hundredth a GIF can tell apart).
            EXPECT_LE(std::abs(int(shownMs) - times[i + 1]), 9) << c.name << " frame " << i;
        }
        // Both sides are cut to hundredths, as 30000/1001 ends at 1001 ms and the odd millisecond
        // cannot be stored.
        EXPECT_EQ(shownMs / 10, unsigned(times.back() / 10)) << c.name << ": total time equals the source's";
    }
}

TEST(AnimatedGIFSink, LongDelaysKeepTheLowSixteenBitsOfTheirHundredths)
{
    struct Case {
        int32_t delayMs;
        unsigned stored;
    };
    // 655350 ms is 65535 hundredths, the largest 16-bit value. One hundredth more wraps to 0, and
    // 70000 wraps to 4464. A negative gap is stored as 0, not as the wrapped 65532 that -4 would
    // give.
    const Case cases[] = {{655350, 65535}, {655360, 0}, {700000, 70000 - 65536}, {-40, 0}};
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.Path("long.gif");
        {
            LAnimatedGIFSink sink(path.c_str(), Format(4, 4));
            // Starting at 1000 keeps the second time positive even for the -40 case, where it is
            // 960.
            EXPECT_TRUE(sink.WriteFrame(MakeFrame(1000, 4, 4, 0xFF102030)));
            EXPECT_TRUE(sink.WriteFrame(MakeFrame(1000 + c.delayMs, 4, 4, 0xFF302010)));
        }
        const FileBlocks blocks = Walk(muxtest::ReadFileBytes(path));
        ASSERT_EQ(blocks.delays.size(), 2u) << c.delayMs;
        EXPECT_EQ(blocks.delays[0], c.stored) << c.delayMs;
    }
}

TEST(AnimatedGIFSink, ASinkWithoutFramesLeavesSignatureAndTrailer)
{
    TempFolder folder;
    const std::string path = folder.Path("empty.gif");
    { LAnimatedGIFSink sink(path.c_str(), Format(16, 16)); }
    const Bytes file = muxtest::ReadFileBytes(path);
    // Six signature bytes and the trailer 0x3B, which is ';'. The bytes are compared directly
    // because Walk gives up on anything under 13 bytes.
    EXPECT_EQ(std::string(file.begin(), file.end()), "GIF89a;");
}

TEST(AnimatedGIFSink, TheFirstPaletteIsGlobalAndLaterFramesCarryTheirOwn)
{
    TempFolder folder;
    const std::string path = folder.Path("tables.gif");
    {
        LAnimatedGIFSink sink(path.c_str(), Format(6, 4));
        EXPECT_TRUE(sink.WriteFrame(MakeFrame(0, 6, 4, 0xFFFF0000)));
        EXPECT_TRUE(sink.WriteFrame(MakeFrame(40, 6, 4, 0xFF00FF00)));
        EXPECT_TRUE(sink.WriteFrame(MakeFrame(80, 6, 4, 0xFF0000FF)));
        // Finishing explicitly lets the next line test a write to a closed sink. The counts of
        // three below also show that the refused frame left nothing in the file.
        EXPECT_TRUE(sink.Finish());
        EXPECT_FALSE(sink.WriteFrame(MakeFrame(120, 6, 4, 0xFF0000FF))); // the file is closed
    }
    const FileBlocks blocks = Walk(muxtest::ReadFileBytes(path));
    ASSERT_TRUE(blocks.wellFormed);
    // A single-colour picture needs just the smallest table, two entries, for which the size field
    // is 0.
    EXPECT_EQ(blocks.globalTableEntries, 2u);
    ASSERT_EQ(blocks.descriptorPacked.size(), 3u);
    EXPECT_EQ(blocks.descriptorPacked[0], 0);
    EXPECT_EQ(blocks.descriptorPacked[1] & 0x80, 0x80);
    EXPECT_EQ(blocks.descriptorPacked[2] & 0x80, 0x80);
    const Bytes red = {0xFF, 0, 0}, green = {0, 0xFF, 0}, blue = {0, 0, 0xFF};
    ASSERT_EQ(blocks.tables.size(), 3u);
    // Only the first entry is compared, as that is where the picture's one colour is expected.
    EXPECT_EQ(Bytes(blocks.tables[0].begin(), blocks.tables[0].begin() + 3), red);
    EXPECT_EQ(Bytes(blocks.tables[1].begin(), blocks.tables[1].begin() + 3), green);
    EXPECT_EQ(Bytes(blocks.tables[2].begin(), blocks.tables[2].begin() + 3), blue);
}

TEST(AnimatedGIFSink, AFrameThatCannotBeEncodedLeavesTheOneBeforeWrittenOnce)
{
    TempFolder folder;
    const std::string path = folder.Path("failed.gif");
    {
        LAnimatedGIFSink sink(path.c_str(), Format(4, 4));
        EXPECT_TRUE(sink.WriteFrame(MakeFrame(0, 4, 4, 0xFFFF0000)));
        LVideoFrame broken; // no pixels
        broken.timeMs = 40;
        EXPECT_FALSE(sink.WriteFrame(broken));
        EXPECT_TRUE(sink.WriteFrame(MakeFrame(80, 4, 4, 0xFF0000FF)));
    }
    const FileBlocks blocks = Walk(muxtest::ReadFileBytes(path));
    EXPECT_TRUE(blocks.wellFormed);
    // The red frame gets 4 hundredths, not 8: the failed call at 40 ms still ended its display
    // time. The blue frame then follows directly, without red being written a second time.
    EXPECT_EQ(blocks.delays, (std::vector<unsigned>{4, 100}));
    EXPECT_EQ(blocks.descriptorPacked.size(), 2u);
}

TEST(AnimatedGIFSink, AFileThatCannotBeOpenedIsAnErrorSink)
{
    TempFolder folder;
    // The parent folders do not exist and the sink is expected not to create them. Later calls
    // must fail as well, not only the constructor.
    LAnimatedGIFSink sink(folder.Path("missing/folder/out.gif").c_str(), Format(4, 4));
    EXPECT_TRUE(sink.Error());
    EXPECT_EQ(sink.GetErrorCode(), 2);
    EXPECT_FALSE(sink.WriteFrame(MakeFrame(0, 4, 4, 0xFF000000)));
    EXPECT_FALSE(sink.Finish());
}

TEST(AnimatedGIFSink, YUVFormatsAreTakenAsPackedRGB)
{
    TempFolder folder;
    LVideoFormat yuv;
    yuv.image = LImageFormat::WithDefaultAlignment(kPixelFormatYUV420P, 16, 8);
    // Set so the test can tell that the sink replaces the row order along with the pixel format,
    // while width and height are kept.
    yuv.image.bottomUp = true;
    LAnimatedGIFSink sink(folder.Path("yuv.gif").c_str(), yuv);
    EXPECT_EQ(sink.GetFormat().GetCode(), kPixelFormatB8G8R8A8);
    EXPECT_FALSE(sink.GetFormat().image.bottomUp);
    EXPECT_EQ(sink.GetFormat().GetWidth(), 16);
    EXPECT_EQ(sink.GetFormat().GetHeight(), 8);
}

// One picture's GIF from the encoder, with an extension before the image.
Bytes OnePictureGIF()
{
    LImageBuffer image;
    image.Create(kPixelFormatB8G8R8A8, 5, 3);
    int i = 0;
    // Cycles through three colours, 000000, 405060 and 80A0C0; doubling never carries from one
    // channel into the next. The width of 5 is no multiple of 3, so the rows differ.
    for (LImageIterator it(image, kScanRowsTopDown); it.IsOnPixel(); ++it, ++i)
        it.Write(LPixelColour::FromARGB(0xFF000000u | uint32_t(i % 3) * 0x405060));
    LSizedArray<unsigned char> array;
    LImage::Save(image, array, LImage::kEncodingGIF);
    Bytes gif(array.GetData(), array.GetData() + array.GetLength());
    // The first block boundary after the header and global table, the same place the test below
    // computes again from vColourTable.
    const size_t image_at = 13 + 3 * (size_t(2) << (gif[10] & 7));
    // A comment extension of seven bytes: introducer, label, length 3, the text and the
    // terminator. The damage offsets in the test below rely on this length.
    const Bytes comment = {0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x00};
    gif.insert(gif.begin() + long(image_at), comment.begin(), comment.end());
    return gif;
}

TEST(AnimatedGIFFrame, TheBlockWalkTakesWellFormedPicturesAndRefusesDamagedOnes)
{
    const Bytes good = OnePictureGIF();
    LAnimatedGIFFrame frame;
    ASSERT_TRUE(frame.SetGIF(good.data(), good.size()));
    // Seven bytes without the signature; the image descriptor's ten include its 2C introducer, and
    // the image data keeps its closing zero sub-block.
    EXPECT_EQ(frame.vScreenDescriptor.size(), 7u);
    EXPECT_EQ(frame.vImageDescriptor.size(), 10u);
    EXPECT_EQ(frame.vColourTable.size(), 3u * (2u << (good[10] & 7)));
    EXPECT_EQ(frame.vImageData.back(), 0);
    const size_t image_at = 13 + frame.vColourTable.size();

    // Every cut before the trailer is refused and leaves nothing pending.
    for (size_t length = 0; length < good.size(); ++length) {
        // The same frame object is reused after the successful call above, so a refusal must also
        // clear what an earlier picture left. The longest cut lacks nothing but the trailer byte.
        EXPECT_FALSE(frame.SetGIF(good.data(), length)) << length;
        EXPECT_FALSE(frame.IsPending()) << length;
    }

    struct Damage {
        const char* name;
        size_t at;
        unsigned char value;
    };
    // The offsets count from the inserted comment: +0 is its introducer, +2 its length byte, and
    // +7 the image descriptor, whose packed byte is 9 further on. There 0x87 announces a local
    // table of 256 entries, or 768 bytes, far more than this small picture has left.
    const Damage damages[] = {
        {"unknown block introducer", image_at, 0x42},
        {"sub-block longer than the data", image_at + 2, 0xF0},
        {"local table larger than the data", image_at + 7 + 9, 0x87},
    };
    for (const Damage& d : damages) {
        // A fresh copy for each case, so that the damages do not add up and each refusal has one
        // cause.
        Bytes bad = good;
        bad[d.at] = d.value;
        EXPECT_FALSE(frame.SetGIF(bad.data(), bad.size())) << d.name;
        EXPECT_FALSE(frame.IsPending()) << d.name;
    }

    // Keeps the signature, screen descriptor and colour table but drops the comment too, leaving
    // the trailer straight after the table.
    Bytes noImage(good.begin(), good.begin() + long(image_at));
    noImage.push_back(0x3B);
    EXPECT_FALSE(frame.SetGIF(noImage.data(), noImage.size())) << "a trailer without an image";
}

class AnimatedGIFPeers : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing program shows up as
    // one clear failure instead of a silent skip.
    void SetUp() override
    {
        for (const char* program : {"ffmpeg", "ffprobe", "gifsicle"}) {
            if (!muxtest::HaveProgram(program))
                FAIL() << program << " is missing: install ffmpeg and gifsicle (scripts/setup-deps.sh)";
        }
    }
};

TEST_F(AnimatedGIFPeers, PeersReadThreeLoopingFramesCloseToTheSource)
{
    // Must agree with the size in the testsrc2 argument below; the rate of 25 there matches the 40
    // ms steps used when writing.
    constexpr int32_t kWidth = 320, kHeight = 240;
    TempFolder folder;
    const std::string raw = folder.Path("source.bgra");
    ASSERT_EQ(muxtest::RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                   "testsrc2=size=320x240:rate=25", "-frames:v", "3", "-f", "rawvideo",
                                   "-pix_fmt", "bgra", raw})
                  .exitCode,
              0);
    const Bytes source = muxtest::ReadFileBytes(raw);
    // Guards the indexing below: three frames of 320 x 240 x 4 bytes make 921600.
    ASSERT_EQ(source.size(), size_t(3 * kWidth * kHeight * 4));

    const std::string path = folder.Path("testsrc2.gif");
    std::vector<uint32_t> first;
    {
        LAnimatedGIFSink sink(path.c_str(), Format(kWidth, kHeight));
        for (int n = 0; n < 3; ++n) {
            std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
            for (size_t i = 0; i < pixels.size(); ++i) {
                // Frame n starts n * 76800 pixels into the raw file. The bytes lie in the order B,
                // G, R, A, so p[2] is red; alpha is forced to opaque.
                const unsigned char* p = &source[(size_t(n) * pixels.size() + i) * 4];
                pixels[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            if (n == 0)
                first = pixels;
            // The colour argument 0 is unused here because the pixels are given.
            EXPECT_TRUE(sink.WriteFrame(MakeFrame(n * 40, kWidth, kHeight, 0, &pixels)));
        }
    }
    muxtest::KeepSample(path, "testsrc2.gif");

    // With -count_frames ffprobe reads through the stream, so the 3 checked below is a count of
    // frames it found, not a header value.
    const muxtest::ProgramRun probe = muxtest::RunProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,nb_read_frames,width,height", "-of", "flat", path});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    auto fields = muxtest::FlatFields(probe.out);
    EXPECT_EQ(fields["streams.stream.0.codec_name"], "gif");
    EXPECT_EQ(fields["streams.stream.0.nb_read_frames"], "3");
    EXPECT_EQ(fields["streams.stream.0.width"], "320");

    const muxtest::ProgramRun info = muxtest::RunProgram({"gifsicle", "--info", path});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("3 images"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("loop forever"), std::string::npos) << info.out;

    const std::string decoded = folder.Path("first.rgb");
    // Decodes only the first picture, which is why only the first source frame was kept for
    // comparison.
    ASSERT_EQ(muxtest::RunProgram({"ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo",
                                   "-pix_fmt", "rgb24", decoded})
                  .exitCode,
              0);
    const Bytes rgb = muxtest::ReadFileBytes(decoded);
    ASSERT_EQ(rgb.size(), size_t(kWidth * kHeight * 3));
    double sum = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            // The shift is 16, 8, 0 for c = 0, 1, 2, matching the R, G, B order of rgb24. The
            // shift binds tighter than the mask, so one channel is isolated.
            const double d = double(first[i] >> (16 - 8 * c) & 0xFF) - double(rgb[3 * i + size_t(c)]);
            sum += d * d;
        }
    }
    const double mse = sum / double(first.size() * 3);
    // Identical pictures would divide by zero, so they get a fixed 99. A palette of at most 256
    // colours rules out expecting an exact match; the 28 dB floor allows a mean squared error of
    // about 103, or roughly 10 levels per channel.
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    EXPECT_GE(psnr, 28.0);
}

} // namespace
