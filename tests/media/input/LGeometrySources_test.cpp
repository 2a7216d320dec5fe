// Geometry sources and their openers: what each opener builds for a request
// (the sizes and aspects the stream then reports), where the picture lands
// on a canvas, quarter turns, R8G8B8A8 frames handled like B8G8R8A8, the
// fallback when the FFmpeg scaler is missing, and failed allocations.
#include "LChangeAspectSource.h"
#include "LFFMPEGManager.h"
#include "LRotoClipSource.h"
#include "LVPOpeners.h"
#include "LVideoResizeSource.h"
#include "LVideoScaleBiSource.h"
#include "VideoFixtures.h"
#include "VideoTestSources.h"

#include <gtest/gtest.h>

#include <optional>

using namespace videotest;

namespace {

class GeometrySources : public ::testing::Test {
protected:
    // Uses EXPECT_TRUE because the ASSERT macros need a function returning void. After a failed
    // read the test is marked as failed but goes on with whatever the frame holds.
    LVideoFrame Read(const LVideoSource& source)
    {
        LVideoFrame frame;
        EXPECT_TRUE(source->ReadFrame(job, frame, 10));
        return frame;
    }
    LProcessInterfaceVoid job;
};

// Byte x of screen row y.
uint8_t At(const LImageBuffer& image, int x, int y)
{
    // `x` counts bytes, not pixels, so callers with 4-byte pixels pass 4 * column + channel.
    return image.GetScreenRow(y)[x];
}

TEST_F(GeometrySources, OpenersReturnTheSourceItselfWhenNothingChanges)
{
    // The raw pointer is kept for Holds, which tells the very same source from a wrapper that
    // merely reports the same size. The requests match the pattern's 64x48, and the empty aspect
    // asks for no correction.
    auto* pattern = new PatternSource(kPixelFormatB8G8R8A8, 64, 48);
    LVideoSource source(pattern);
    EXPECT_TRUE(LVPResizeCanvas::OpenSource(source, 64, 48).Holds(pattern));
    EXPECT_TRUE(LVPScaleBi::OpenSource(source, 64, 48, true).Holds(pattern));
    EXPECT_TRUE(LVPLetterBox::OpenSource(source, 64, 48, false).Holds(pattern));
    EXPECT_TRUE(LVPFixAspect::OpenSource(source, LAspectRatio {}, false).Holds(pattern));
}

TEST_F(GeometrySources, OpenersOverAnErrorSourceGiveCode1)
{
    // A default-constructed handle is already in error. The openers have to answer with an error
    // handle of their own instead of building a wrapper over it.
    LVideoSource error;
    EXPECT_EQ(LVPResizeCanvas::OpenSource(error, 10, 10).GetErrorCode(), 1);
    EXPECT_EQ(LVPScaleBi::OpenSource(error, 10, 10, true).GetErrorCode(), 1);
    EXPECT_EQ(LVPFixAspect::OpenSource(error, {16, 9}, false).GetErrorCode(), 1);
    EXPECT_EQ(LVPLetterBox::OpenSource(error, 10, 10, false).GetErrorCode(), 1);
}

TEST_F(GeometrySources, CanvasResizeCentresWithTheOddBorderOnTheLeftAndTop)
{
    struct Row {
        int inWidth, inHeight, outWidth, outHeight;
        int left, top; // where the source's first column and row land (negative: cut)
    };
    // The offset is half the size difference, rounded away from zero. Going from 639 to 640
    // columns gives 1, so the single border column is on the left; from 640 to 639 gives -1, so
    // the first source column is cut. An even difference splits equally: 64 to 96 gives 16.
    const Row rows[] = {
        {639, 480, 640, 480, 1, 0},  {640, 480, 639, 480, -1, 0}, {64, 48, 96, 64, 16, 8},
        {96, 64, 64, 48, -16, -8},   {63, 47, 64, 48, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.inWidth << "x" << row.inHeight << " to " << row.outWidth);
        auto* pattern = new PatternSource(kPixelFormatB8G8R8A8, row.inWidth, row.inHeight);
        const LVideoSource resized = LVPResizeCanvas::OpenSource(LVideoSource(pattern), row.outWidth, row.outHeight);
        EXPECT_EQ(resized->GetFormat().GetWidth(), row.outWidth);
        const LVideoFrame frame = Read(resized);
        LImageBuffer source;
        // The reference picture comes straight from the pattern for frame 0, without passing
        // through the canvas code.
        pattern->Fill(source, 0);
        // The steps of 7 and 5 keep the loop short, yet row 0 and column 0 are always sampled.
        // That is where a border of one pixel shows whether it was put on the correct side.
        for (int y = 0; y < row.outHeight; y += 7)
            for (int x = 0; x < row.outWidth; x += 5) {
                const int sx = x - row.left;
                const int sy = y - row.top;
                const bool inside = sx >= 0 && sy >= 0 && sx < row.inWidth && sy < row.inHeight;
                // Outside the source all four bytes must be 0, the fourth channel included.
                for (int b = 0; b < 4; ++b)
                    ASSERT_EQ(At(frame.image, 4 * x + b, y), inside ? At(source, 4 * sx + b, sy) : 0)
                        << x << "," << y;
            }
    }
}

TEST_F(GeometrySources, CanvasResizeOfYuvPadsWithVideoBlack)
{
    const LVideoSource resized =
        LVPResizeCanvas::OpenSource(LVideoSource(new PatternSource(kPixelFormatYUV420P, 32, 16)), 48, 16);
    EXPECT_EQ(resized->GetFormat().GetCode(), kPixelFormatYUV420P);
    const LVideoFrame frame = Read(resized);
    // Black in studio-range YUV is luma 16 with chroma 128; zeros in the chroma planes would show
    // as green. Widening 32 to 48 puts 8 columns on the left, so luma byte 8 is the first one from
    // the source.
    EXPECT_EQ(frame.image.GetPlaneData(0)[0], 16);
    EXPECT_EQ(frame.image.GetPlaneData(1)[0], 128);
    EXPECT_EQ(frame.image.GetPlaneData(0)[8], PatternByte(0, 0, 0, 0));
}

TEST_F(GeometrySources, FormatsTheKernelsCannotTakeAreConvertedFirst)
{
    // `open` is a plain function pointer, which works because the lambdas in the rows capture
    // nothing.
    struct Row {
        const char* name;
        pixelformat_t code;
        pixelformat_t expected;
        LVideoSource (*open)(const LVideoSource&);
    };
    // The same YUYV input is converted for the canvas and the bilinear scaler but kept for the
    // FFmpeg scaler. For the bilinear scaler the range matters too: YUV420P stays as it is, while
    // the full-range YUVJ420P becomes B8G8R8A8.
    const Row rows[] = {
        {"canvas of YUYV", kPixelFormatYUYV422, kPixelFormatB8G8R8A8,
         [](const LVideoSource& s) { return LVPResizeCanvas::OpenSource(s, 40, 20); }},
        {"bilinear of YUYV", kPixelFormatYUYV422, kPixelFormatB8G8R8A8,
         [](const LVideoSource& s) { return LVPScaleBi::OpenSource(s, 40, 20, false); }},
        {"FFmpeg scaler keeps YUYV", kPixelFormatYUYV422, kPixelFormatYUYV422,
         [](const LVideoSource& s) { return LVPScaleBi::OpenSource(s, 40, 20, true); }},
        {"bilinear of full-range YUV", kPixelFormatYUVJ420P, kPixelFormatB8G8R8A8,
         [](const LVideoSource& s) { return LVPScaleBi::OpenSource(s, 40, 20, false); }},
        {"bilinear keeps studio YUV", kPixelFormatYUV420P, kPixelFormatYUV420P,
         [](const LVideoSource& s) { return LVPScaleBi::OpenSource(s, 40, 20, false); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LVideoSource opened = row.open(LVideoSource(new PatternSource(row.code, 32, 16)));
        ASSERT_FALSE(opened.Error());
        // The format is checked on the opened source and again on a delivered frame, since a
        // consumer sets itself up from the first and then receives the second.
        EXPECT_EQ(opened->GetFormat().GetCode(), row.expected);
        const LVideoFrame frame = Read(opened);
        EXPECT_EQ(frame.image.GetCode(), row.expected);
        EXPECT_EQ(frame.image.GetWidth(), 40);
        EXPECT_EQ(frame.image.GetHeight(), 20);
    }
}

TEST_F(GeometrySources, QuarterTurnsReportTheTurnedSize)
{
    struct Row {
        int angle;
        int width, height;
    };
    // Width and height swap for 90, -90 and 270 and stay for 0 and 180. The empty rectangle cuts
    // nothing off, so 640x480 turns into exactly 480x640.
    const Row rows[] = {{90, 480, 640}, {180, 640, 480}, {-90, 480, 640}, {270, 480, 640}, {0, 640, 480}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.angle);
        LVideoSource inner(new PatternSource(kPixelFormatB8G8R8A8, 640, 480));
        LRotoClipSource turned(inner, row.angle, LRectangle {});
        EXPECT_EQ(turned.GetFormat().GetWidth(), row.width);
        EXPECT_EQ(turned.GetFormat().GetHeight(), row.height);
    }
}

TEST_F(GeometrySources, MinusNinetyIsTwoSeventyAndTheAspectIsCleared)
{
    for (pixelformat_t code : {kPixelFormatB8G8R8A8, kPixelFormatYUV420P}) {
        SCOPED_TRACE(code);
        auto* a = new PatternSource(code, 32, 16);
        auto* b = new PatternSource(code, 32, 16);
        // Only one of the two sources gets an aspect. A 16:9 picture is no longer 16:9 after a
        // quarter turn, so the turned format must report none.
        a->SetAspect({16, 9});
        const LVideoSource minus(new LRotoClipSource(LVideoSource(a), -90, LRectangle {}));
        const LVideoSource plus(new LRotoClipSource(LVideoSource(b), 270, LRectangle {}));
        EXPECT_EQ(minus->GetFormat().aspect, (LAspectRatio {}));
        const LVideoFrame x = Read(minus);
        const LVideoFrame y = Read(plus);
        if (code == kPixelFormatYUV420P)
            EXPECT_EQ(PlanarPixels(x.image), PlanarPixels(y.image));
        else
            EXPECT_EQ(PackedPixels(x.image, 4), PackedPixels(y.image, 4));
        // Two blank pictures would compare equal as well, so the first byte must not be 0.
        EXPECT_NE(At(x.image, 0, 0), 0);
    }
}

TEST_F(GeometrySources, TurningAnUnusableSourceIsAnErrorWithCode2)
{
    // With no pixel format there is nothing to turn. The error is set as soon as the object is
    // constructed, before any read.
    LRotoClipSource turned(LVideoSource(new PatternSource(kPixelFormatNone, 32, 16)), 90, LRectangle {});
    EXPECT_EQ(turned.GetErrorCode(), kVideoErrorNoSink);
    LVideoFrame frame;
    EXPECT_FALSE(turned.ReadFrame(job, frame, 10));
}

TEST_F(GeometrySources, FixAspectGivesSquarePixels)
{
    struct Row {
        const char* name;
        LAspectRatio sourceAspect;
        LAspectRatio asked;
        int width;
        // `same` means that the opener hands back the source itself, not a wrapper.
        bool same;
    };
    // The height stays and the width follows the aspect: 576 * 16 / 9 = 1024. A request of {0, 0}
    // falls back to the source's own aspect. With 5:4 the width comes out as 576 * 5 / 4 = 720,
    // unchanged, but a new source is still needed because the result must no longer report an
    // aspect.
    const Row rows[] = {
        {"16:9 asked of a 720x576 without one", {0, 0}, {16, 9}, 1024, false},
        {"its own 16:9", {16, 9}, {0, 0}, 1024, false},
        {"its own 5:4 keeps the width", {5, 4}, {0, 0}, 720, false},
        {"nothing known", {0, 0}, {0, 0}, 720, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* pattern = new PatternSource(kPixelFormatB8G8R8A8, 720, 576, 1);
        pattern->SetAspect(row.sourceAspect);
        const LVideoSource fixed = LVPFixAspect::OpenSource(LVideoSource(pattern), row.asked, false);
        EXPECT_EQ(fixed.Holds(pattern), row.same);
        EXPECT_EQ(fixed->GetFormat().GetWidth(), row.width);
        EXPECT_EQ(fixed->GetFormat().GetHeight(), 576);
        EXPECT_EQ(fixed->GetFormat().aspect, (LAspectRatio {}));
        EXPECT_EQ(Read(fixed).image.GetWidth(), row.width);
    }
    EXPECT_EQ(LVPFixAspect::GetSquarePixelWidth(720, 576, {16, 9}), 1024);
    EXPECT_EQ(LVPFixAspect::GetSquarePixelWidth(720, 576, {5, 4}), 720);
}

TEST_F(GeometrySources, LetterBoxScalesToFitAndPadsBothSides)
{
    for (bool useSwscale : {false, true}) {
        SCOPED_TRACE(useSwscale);
        const LVideoSource boxed = LVPLetterBox::OpenSource(
            LVideoSource(new PatternSource(kPixelFormatB8G8R8A8, 640, 480, 1)), 1280, 720, useSwscale);
        ASSERT_FALSE(boxed.Error());
        // The result has two layers: a canvas resize on the outside and the scaled picture as its
        // inner source.
        auto* resize = dynamic_cast<LVideoResizeSource*>(boxed.Get());
        ASSERT_NE(resize, nullptr);
        // The smaller factor wins: 1280 / 640 = 2 but 720 / 480 = 1.5, so the picture becomes
        // 960x720. The remaining 320 columns are split into 160 per side. The rectangle is
        // relative to the picture, which is why its left edge is -160.
        EXPECT_EQ(resize->GetInner()->GetFormat().GetWidth(), 960);
        EXPECT_EQ(resize->GetInner()->GetFormat().GetHeight(), 720);
        EXPECT_EQ(resize->GetRectangle().left, -160);
        const LVideoFrame frame = Read(boxed);
        // The picture covers columns 160 to 1119, so 159 and 1120 are the border columns touching
        // it on either side. The + 1 picks the second byte of the pixel.
        for (int y : {0, 359, 719}) {
            EXPECT_EQ(At(frame.image, 4 * 159 + 1, y), 0);
            EXPECT_EQ(At(frame.image, 4 * 1120 + 1, y), 0);
        }
    }
}

TEST_F(GeometrySources, R8G8B8A8FramesAreProcessedLikeB8G8R8A8)
{
    struct Row {
        const char* name;
        LVideoSource (*open)(const LVideoSource&);
    };
    const Row rows[] = {
        {"canvas", [](const LVideoSource& s) { return LVPResizeCanvas::OpenSource(s, 48, 20); }},
        {"bilinear", [](const LVideoSource& s) { return LVPScaleBi::OpenSource(s, 50, 30, false); }},
        {"turn", [](const LVideoSource& s) { return LVideoSource(new LRotoClipSource(s, 90, LRectangle {})); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LVideoSource rgba = row.open(LVideoSource(new PatternSource(kPixelFormatR8G8B8A8, 32, 16)));
        const LVideoSource bgra = row.open(LVideoSource(new PatternSource(kPixelFormatB8G8R8A8, 32, 16)));
        EXPECT_EQ(rgba->GetFormat().GetCode(), kPixelFormatR8G8B8A8);
        LVideoFrame frame;
        const LImageFormat& f = rgba->GetFormat().image;
        frame.image.Create(f.code, f.width, f.height);
        // The frame gets a recognisable fill before the read, so a byte that the kernel skips
        // shows up as 0xEE in the comparison and not as a chance match.
        std::fill(frame.image.GetPlaneData(0), frame.image.GetPlaneData(0) + f.CalculateBufferSize(), 0xEE);
        ASSERT_TRUE(rgba->ReadFrame(job, frame, 10));
        // The bytes are compared without regard to channel order: the geometry code has to move
        // four bytes per pixel in the same way for both formats.
        EXPECT_EQ(PackedPixels(frame.image, 4), PackedPixels(Read(bgra).image, 4));
    }
}

TEST_F(GeometrySources, WithoutTheFFmpegScalerScalingFallsBackToBilinear)
{
    // The scaler is hidden only while the opener runs and is back before the first read. The
    // choice is thus made at opening time and stays bilinear afterwards.
    std::optional<HiddenSwscale> hidden(std::in_place);
    const LVideoSource scaled =
        LVPScaleBi::OpenSource(LVideoSource(new PatternSource(kPixelFormatB8G8R8A8, 64, 48)), 40, 30, true);
    hidden.reset();
    ASSERT_FALSE(scaled.Error());
    EXPECT_NE(dynamic_cast<LVideoScaleBiSource*>(scaled.Get()), nullptr);
    const LVideoSource direct(
        new LVideoScaleBiSource(LVideoSource(new PatternSource(kPixelFormatB8G8R8A8, 64, 48)), 40, 30));
    // The type alone would not show that the size was passed on correctly, so the pixels must also
    // match those of a directly built bilinear scaler.
    EXPECT_EQ(PackedPixels(Read(scaled).image, 4), PackedPixels(Read(direct).image, 4));
}

TEST_F(GeometrySources, AFailedFrameAllocationLeavesCode9)
{
    // At four bytes per pixel, 70000 x 70000 needs 19.6 billion bytes, far more than 32 bits can
    // count. Construction still succeeds, because the failure only appears when the first read
    // needs the frame.
    LVideoSource scaled(
        new LVideoScaleBiSource(LVideoSource(new PatternSource(kPixelFormatB8G8R8A8, 64, 48)), 70000, 70000));
    EXPECT_FALSE(scaled.Error());
    LVideoFrame frame;
    EXPECT_FALSE(scaled->ReadFrame(job, frame, 10));
    EXPECT_EQ(scaled.GetErrorCode(), kVideoErrorAllocation);
    EXPECT_EQ(scaled->GetFormat().GetCode(), kPixelFormatNone);
    // The failure lasts: a second read is refused too, while the position can still be queried.
    EXPECT_FALSE(scaled->ReadFrame(job, frame, 10));
    EXPECT_EQ(scaled->GetPosition(), 40);
}

} // namespace
