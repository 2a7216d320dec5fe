// The pixel-format converter and the FFmpeg scaler as processing sources:
// direct and two-step conversion, frames that pass through untouched,
// orientation, the nothing-to-do copy, fitting on a black canvas, and the
// scaler missing.
#include "LConvertPixelFormat.h"
#include "LFFMPEGManager.h"
#include "LPixelFormatConverterVideoSource.h"
#include "LSwscaleSource.h"
#include "VideoFixtures.h"
#include "VideoTestSources.h"

#include <gtest/gtest.h>

#include <optional>

using namespace videotest;

namespace {

// Sets only the pixel code, the size and the default alignment; the other fields stay as
// LVideoFormat constructs them.
LVideoFormat TargetFormat(pixelformat_t code, int width, int height)
{
    LVideoFormat format;
    format.image.code = code;
    format.image.width = width;
    format.image.height = height;
    format.image.SetDefaultAlignment();
    return format;
}

// One job object serves the reads of a test, and googletest builds a new fixture, and so a new
// job, for each test.
class PixelFormatSources : public ::testing::Test {
protected:
    LProcessInterfaceVoid job;
};

// Each row reads two frames through the converter and compares them with LConvertPixelFormat
// applied directly to the same pattern. So the two-step path must give the same bytes as the plain
// conversion, not merely similar ones. At 34 by 18 the chroma planes are 17 by 9, so their odd
// sizes are exercised too.
TEST_F(PixelFormatSources, ConvertsDirectlyOrThroughB8G8R8A8)
{
    struct Row {
        pixelformat_t from;
        pixelformat_t to;
        bool twoStep;
    };
    const Row rows[] = {
        {kPixelFormatYUV420P, kPixelFormatB8G8R8A8, false},
        {kPixelFormatYUV420P, kPixelFormatR8G8B8A8, true},
        {kPixelFormatB8G8R8, kPixelFormatYUV420P, true},
        {kPixelFormatYUYV422, kPixelFormatB8G8R8A8, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " to " << row.to);
        // The raw pointer is kept because Fill is needed later to draw the expected picture again.
        // The LVideoSource handle made from it holds the node, so it is not deleted here.
        auto* pattern = new PatternSource(row.from, 34, 18);
        LVideoSource inner(pattern);
        LPixelFormatConverterVideoSource converter(inner, row.to);
        EXPECT_EQ(converter.IsTwoStep(), row.twoStep);
        EXPECT_EQ(converter.GetFormat().GetCode(), row.to);
        EXPECT_EQ(converter.GetFormat().GetWidth(), 34);
        LVideoFrame frame;
        // The same frame object takes both pictures, so the second read has to replace the first
        // picture completely.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(converter.ReadFrame(job, frame, 10));
            LImageBuffer source, expected;
            pattern->Fill(source, i);
            expected.Create(row.to, 34, 18);
            ASSERT_TRUE(LConvertPixelFormat(expected, source));
            // Zero marks the planar target, which is compared plane by plane. The packed targets
            // in the table both have four bytes per pixel.
            const int bytes = row.to == kPixelFormatYUV420P ? 0 : 4;
            if (bytes)
                EXPECT_EQ(PackedPixels(frame.image, bytes), PackedPixels(expected, bytes));
            else
                EXPECT_EQ(PlanarPixels(frame.image), PlanarPixels(expected));
        }
    }
}

// The source is bottom-up, but the YUV result must be upright. The converter has to promise this
// in its format before any read and then keep the promise in the frame. The final comparison of
// planes catches a picture that is only marked upright while its rows are still reversed.
TEST_F(PixelFormatSources, YuvTargetsAreTopDownAndUpright)
{
    auto* pattern = new PatternSource(kPixelFormatB8G8R8, 20, 10, 1, true);
    LPixelFormatConverterVideoSource converter{LVideoSource(pattern), kPixelFormatYUV420P};
    EXPECT_FALSE(converter.GetFormat().image.bottomUp);
    LVideoFrame frame;
    ASSERT_TRUE(converter.ReadFrame(job, frame, 10));
    EXPECT_FALSE(frame.image.IsBottomUp());
    LImageBuffer source, expected;
    pattern->Fill(source, 0);
    expected.Create(kPixelFormatYUV420P, 20, 10);
    ASSERT_TRUE(LConvertPixelFormat(expected, source));
    EXPECT_EQ(PlanarPixels(frame.image), PlanarPixels(expected));
}

// The clip is encoded once and shared by the tests of this suite, so they must not change it. It
// holds 0.4 s at 25 frames per second, which is ten frames.
class DecodedSources : public PixelFormatSources {
protected:
    static void SetUpTestSuite()
    {
        scratch = new fixtures::ScratchFolder;
        h264 = MakeVideo(*scratch, "clip.mp4",
                         {"-f", "lavfi", "-i", "testsrc2=size=160x96:rate=25:duration=0.4", "-c:v", "libx264",
                          "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    }
    static void TearDownTestSuite()
    {
        delete scratch;
        scratch = nullptr;
    }
    static fixtures::ScratchFolder* scratch;
    static std::string h264;
};

fixtures::ScratchFolder* DecodedSources::scratch = nullptr;
std::string DecodedSources::h264;

// When no conversion is needed the frame must still refer to the decoder's own planes. A copy
// would show the same picture, so the test looks at the kind of store and at the plane pointers
// instead of the pixels.
TEST_F(DecodedSources, AFrameAlreadyInTheTargetFormatKeepsTheDecodersStore)
{
    OpenedVideo video = OpenVideo(h264);
    ASSERT_TRUE(video.initialised);
    LPixelFormatConverterVideoSource converter(video.source, kPixelFormatYUV420P);
    LVideoFrame frame;
    ASSERT_TRUE(converter.ReadFrame(job, frame, kVideoReadTimeoutMs));
    EXPECT_EQ(frame.image.GetStore()->GetStoreID(), kImageStoreVideoFrame);
    EXPECT_EQ(frame.image.GetStoreMode(), kImageStoreModePlanePointers);
}

TEST_F(DecodedSources, DecodedPicturesInB8G8R8A8MatchTheProgramsConversion)
{
    OpenedVideo video = OpenVideo(h264);
    ASSERT_TRUE(video.initialised);
    LPixelFormatConverterVideoSource converter(video.source, kPixelFormatB8G8R8A8);
    LVideoFrame frame;
    // All ten frames are read, since the source hands them out in order, but only frames 0, 3, 6
    // and 9 are compared with the peer's picture.
    for (int n = 0; n < 10; ++n) {
        ASSERT_TRUE(converter.ReadFrame(job, frame, kVideoReadTimeoutMs));
        if (n % 3 != 0)
            continue;
        const Bytes peer = PeerPicture(*scratch, h264, n, "bgra");
        const Bytes ours = PackedPixels(frame.image, 4);
        // The loop below indexes both pictures with one counter, so unequal sizes must end the
        // test here.
        ASSERT_EQ(ours.size(), peer.size());
        // The program's fast YUV path rounds a few values one step further.
        size_t overTwo = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            overTwo += std::abs(int(ours[i]) - int(peer[i])) > 2;
        EXPECT_LE(MaxDifference(ours, peer), 3) << "frame " << n;
        // Fewer than one byte in a hundred may differ by more than 2. A picture has 160 * 96 * 4 =
        // 61440 bytes, so at most 614 of them may be off by 3.
        EXPECT_LT(overTwo * 100, ours.size()) << "frame " << n;
    }
}

// The target is the source's own format, bottom-up rows included, so no scaling is set up and the
// scaled width stays 0. The pixels must then be equal, without the tolerance that the real scaling
// path gets.
TEST_F(PixelFormatSources, ScalerWithNothingToDoCopiesFramesExactly)
{
    auto* pattern = new PatternSource(kPixelFormatB8G8R8, 30, 12, 2, true);
    LVideoSource inner(pattern);
    LVideoFormat target = inner->GetFormat();
    LSwscaleSource scaler(inner, target, true);
    EXPECT_FALSE(scaler.Error());
    EXPECT_EQ(scaler.GetScaledWidth(), 0);
    LVideoFrame frame;
    ASSERT_TRUE(scaler.ReadFrame(job, frame, 10));
    LImageBuffer expected;
    pattern->Fill(expected, 0);
    EXPECT_EQ(PackedPixels(frame.image, 3), PackedPixels(expected, 3));
}

// The size stays the same but the pixel code changes, so this frame does go through the scaler. A
// difference of 1 per byte is allowed for rounding, far less than a flipped picture would give.
TEST_F(PixelFormatSources, ABottomUpFrameComesOutOfTheScalerUpright)
{
    auto* pattern = new PatternSource(kPixelFormatB8G8R8, 32, 16, 1, true);
    LVideoSource inner(pattern);
    LSwscaleSource scaler(inner, TargetFormat(kPixelFormatB8G8R8A8, 32, 16), true);
    ASSERT_FALSE(scaler.Error());
    LVideoFrame frame;
    ASSERT_TRUE(scaler.ReadFrame(job, frame, 10));
    EXPECT_FALSE(frame.image.IsBottomUp());
    LImageBuffer source, expected;
    pattern->Fill(source, 0);
    expected.Create(kPixelFormatB8G8R8A8, 32, 16);
    ASSERT_TRUE(LConvertPixelFormat(expected, source));
    EXPECT_LE(MaxDifference(PackedPixels(frame.image, 4), PackedPixels(expected, 4)), 1);
}

// Columns [from, to) of every row are all zero bytes.
bool ColumnsAreBlack(const LImageBuffer& image, int from, int to, int bytesPerPixel)
{
    // The column bounds are turned into byte offsets, so the fourth byte of a 32-bit pixel counts
    // as well: an opaque black bar would not pass. An empty column range passes.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = from * bytesPerPixel; x < to * bytesPerPixel; ++x)
            if (image.GetScreenRow(y)[x] != 0)
                return false;
    return true;
}

// The picture may grow by 1280 / 640 = 2 or 720 / 480 = 1.5, and the smaller factor wins, which
// gives 960 by 720. The 320 columns left over are split into two bars of 160, so the picture
// covers columns 160 to 1119.
TEST_F(PixelFormatSources, FittingCentresThePictureBetweenBlackBars)
{
    for (pixelformat_t code : {kPixelFormatB8G8R8A8, kPixelFormatR8G8B8A8}) {
        SCOPED_TRACE(code);
        LVideoSource inner(new PatternSource(code, 640, 480, 1));
        LSwscaleSource scaler(inner, TargetFormat(code, 1280, 720), false);
        ASSERT_FALSE(scaler.Error());
        EXPECT_EQ(scaler.GetScaledWidth(), 960);
        EXPECT_EQ(scaler.GetScaledHeight(), 720);
        LVideoFrame frame;
        frame.image.Create(code, 1280, 720);
        frame.image.Clear(LPixelColour {255, 255, 255, 255}); // no stale pixels may show through
        ASSERT_TRUE(scaler.ReadFrame(job, frame, 10));
        EXPECT_EQ(frame.image.GetWidth(), 1280);
        EXPECT_TRUE(ColumnsAreBlack(frame.image, 0, 160, 4));
        EXPECT_TRUE(ColumnsAreBlack(frame.image, 1120, 1280, 4));
        // The two columns just inside each bar must show picture. Together with the black checks
        // this pins both edges to within two columns.
        EXPECT_FALSE(ColumnsAreBlack(frame.image, 160, 162, 4));
        EXPECT_FALSE(ColumnsAreBlack(frame.image, 1118, 1120, 4));
    }
}

// Here 64 by 48 grows by 1.5 to 96 by 72, which leaves bars of 16 luma columns on each side. Black
// in video range is luma 16 with both chroma values at 128; planes filled with zeros would look
// green.
TEST_F(PixelFormatSources, FittingYuvFillsWithVideoBlack)
{
    LVideoSource inner(new PatternSource(kPixelFormatYUV420P, 64, 48, 1));
    LSwscaleSource scaler(inner, TargetFormat(kPixelFormatYUV420P, 128, 72), false);
    ASSERT_FALSE(scaler.Error());
    LVideoFrame frame;
    ASSERT_TRUE(scaler.ReadFrame(job, frame, 10));
    EXPECT_EQ(frame.image.GetPlaneData(0)[0], 16);
    EXPECT_EQ(frame.image.GetPlaneData(1)[0], 128);
    EXPECT_EQ(frame.image.GetPlaneData(2)[0], 128);
    // Index 127 is the last luma sample of the first row, so the right bar is checked as well as
    // the left one.
    EXPECT_EQ(frame.image.GetPlaneData(0)[127], 16);
}

// The scaler is built while the library is hidden, and the library is back before the first read.
// The failure must therefore last: the error, the empty format and the refused read all come from
// what happened at construction.
TEST_F(PixelFormatSources, WithoutTheScalerLibraryTheSourceReportsCode2)
{
    const LVideoSource inner(new PatternSource(kPixelFormatB8G8R8A8, 64, 48, 1));
    // The optional lets the hiding end at a chosen line instead of at the end of the test.
    std::optional<HiddenSwscale> hidden(std::in_place);
    LSwscaleSource scaler(inner, TargetFormat(kPixelFormatB8G8R8A8, 32, 24), true);
    hidden.reset();
    EXPECT_TRUE(scaler.Error());
    EXPECT_EQ(scaler.GetErrorCode(), kVideoErrorNoSink);
    EXPECT_EQ(scaler.GetFormat().GetCode(), kPixelFormatNone);
    LVideoFrame frame;
    EXPECT_FALSE(scaler.ReadFrame(job, frame, 10));
}

// The AVFrame only points into the image buffer, so the buffer must outlive any use of it. For 10
// by 6 the luma plane takes 60 bytes and each chroma plane 5 * 3 = 15, so the planes begin at 0,
// 60 and 75.
TEST_F(PixelFormatSources, CreateAVFrameDescribesPlanesInPlace)
{
    LImageBuffer planar;
    planar.Create(kPixelFormatYUV420P, 10, 6);
    AVFrame picture {};
    LSwscaleSource::CreateAVFrame(&picture, planar);
    EXPECT_EQ(picture.data[0], planar.GetPlaneData(0));
    EXPECT_EQ(picture.data[1], planar.GetPlaneData(0) + 60);
    EXPECT_EQ(picture.data[2], planar.GetPlaneData(0) + 60 + 3 * 5);
    EXPECT_EQ(picture.linesize[1], 5);

    LImageBuffer bottomUp;
    bottomUp.Create(kPixelFormatB8G8R8, 10, 6);
    bottomUp.SetBottomUp(true);
    LSwscaleSource::CreateAVFrame(&picture, bottomUp);
    // A row of ten 3-byte pixels takes 30 bytes, padded to 32. The top row of a bottom-up image is
    // stored last, at 5 * 32 = 160, and the negative line size walks back from there to the bottom
    // row.
    EXPECT_EQ(picture.data[0], bottomUp.GetPlaneData(0) + 5 * 32);
    EXPECT_EQ(picture.linesize[0], -32);
}

} // namespace
