// Mirroring of packed and planar buffers: every mode in place and into a
// second buffer against a pixel-by-pixel reference, refused destinations,
// stop requests and the planar special cases.
#include "LImgProFlip.h"
#include "PixelTestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace pixeltest;

namespace {

// Compares LImgProFlip with a plain per-pixel mirror. Flip runs one mode with a job of its own,
// Mirror says where a pixel must have come from, and ExpectMirrored checks a whole packed image
// against that. Passing one buffer as both destination and source selects the in-place path, so
// those tests keep a separate copy of the input. Where a refusal or stop must leave a destination
// unwritten, its bytes are compared with their earlier state. Planar images are checked plane by
// plane in tests of their own.
constexpr pixelformat_t kPackedCodes[] = {kPixelFormatB8G8R8A8, kPixelFormatB8G8R8, kPixelFormatB5G6R5,
                                          kPixelFormatB5G5R5A1, kPixelFormatB5G5R5X1};

// Asks to stop at the first poll, which separates the paths that poll before they write from those
// that run on.
class StopAtOnce : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return true; }
};

LProcessResult Flip(int mode, LImageBuffer& dst, const LImageBuffer& src)
{
    LProcessInterfaceVoid job;
    LImgProFlip flip;
    flip.mode = mode;
    return flip.ProcessImage(job, dst, src);
}

// Where pixel (x, y) of the flipped image comes from.
std::pair<int, int> Mirror(int mode, int x, int y, int w, int h)
{
    // Mirroring undoes itself, so source and destination may trade roles in the formula. In a 5 x
    // 3 image, kModeBoth pairs (0, 0) with (4, 2) and leaves the middle pixel (2, 1) in place;
    // mode 0 returns the coordinates unchanged.
    const bool horizontal = mode == LImgProFlip::kModeHorizontal || mode == LImgProFlip::kModeBoth;
    const bool vertical = mode == LImgProFlip::kModeVertical || mode == LImgProFlip::kModeBoth;
    return {horizontal ? w - 1 - x : x, vertical ? h - 1 - y : y};
}

// The buffer in must still hold the unflipped pixels, so an in-place result has to be compared
// with a copy taken before. A mismatch ends this function, not the calling test.
void ExpectMirrored(int mode, LImageBuffer& out, LImageBuffer& in)
{
    const int size = LPixelFormatBytesPerStep(in.GetCode());
    for (int y = 0; y < in.GetHeight(); ++y)
        for (int x = 0; x < in.GetWidth(); ++x) {
            const auto [sx, sy] = Mirror(mode, x, y, in.GetWidth(), in.GetHeight());
            ASSERT_EQ(std::memcmp(Pixel(out, x, y), Pixel(in, sx, sy), size), 0)
                << "code " << in.GetCode() << " mode " << mode << " " << in.GetWidth() << "x" << in.GetHeight()
                << " at " << x << "," << y;
        }
}

// A single pixel, a single column, a single row, and odd and even extents. In place, an odd extent
// has a middle row or column that is its own partner and is easily skipped or swapped twice.
const int kSizes[][2] = {{1, 1}, {5, 3}, {4, 2}, {3, 5}, {1, 4}, {6, 1}};

} // namespace

TEST(LImgProFlip, PackedModesIntoAnotherBufferMatchTheMirroredImage)
{
    for (pixelformat_t code : kPackedCodes)
        for (const auto& size : kSizes)
            for (bool bottomUp : {false, true})
                for (int mode : {1, 2, 3}) {
                    LImageBuffer src = MakeImage(code, size[0], size[1], bottomUp, 3);
                    FillRandom(src, uint32_t(code * 100 + mode));
                    LImageBuffer dst = MakeImage(code, size[0], size[1], bottomUp, 3, 0xEE);
                    ASSERT_EQ(Flip(mode, dst, src), kProcessDone);
                    ExpectMirrored(mode, dst, src);
                }
}

TEST(LImgProFlip, PackedModesInPlaceMatchTheMirroredImage)
{
    for (pixelformat_t code : kPackedCodes)
        for (const auto& size : kSizes)
            for (bool bottomUp : {false, true})
                for (int mode : {0, 1, 2, 3}) {
                    // Mode 0 belongs here too: with one buffer it has to leave the pixels as they
                    // are, and Mirror then returns the same position.
                    LImageBuffer original = MakeImage(code, size[0], size[1], bottomUp, 2);
                    FillRandom(original, uint32_t(code * 10 + mode));
                    LImageBuffer buffer = MakeImage(code, size[0], size[1], bottomUp, 2);
                    LImageBufferCopy(buffer, original);
                    ASSERT_EQ(Flip(mode, buffer, buffer), kProcessDone);
                    ExpectMirrored(mode, buffer, original);
                }
}

TEST(LImgProFlip, VerticalFlipOfBottomUpBufferReversesMemoryRows)
{
    for (pixelformat_t code : kPackedCodes) {
        LImageBuffer src = MakeImage(code, 3, 4, true);
        FillRandom(src, 5);
        LImageBuffer dst = MakeImage(code, 3, 4, true);
        ASSERT_EQ(Flip(LImgProFlip::kModeVertical, dst, src), kProcessDone);
        // Turning the image over reverses the rows in memory whichever end is stored first, so
        // destination row 0 must equal source row 3. The comparison spans the whole stride, not
        // just the 3 pixels.
        const uint32_t stride = src.GetStride();
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(std::memcmp(dst.GetPlaneData(0) + row * stride, src.GetPlaneData(0) + (3 - row) * stride, stride),
                      0);
    }
}

TEST(LImgProFlip, DestinationsThatDoNotMatchAreNeverWritten)
{
    struct Case {
        const char* what;
        pixelformat_t code;
        int width, height;
        uint32_t padding;
    };
    // The source is 4 x 3 B8G8R8, and each entry departs from it. Even a larger destination is
    // refused, so the sizes have to match and not merely suffice; the entry with 4 bytes of
    // padding shows the same for the stride.
    const Case cases[] = {
        {"smaller", kPixelFormatB8G8R8, 4, 2, 0},     {"narrower", kPixelFormatB8G8R8, 3, 3, 0},
        {"other stride", kPixelFormatB8G8R8, 4, 3, 4}, {"other format", kPixelFormatB5G6R5, 4, 3, 0},
        {"larger", kPixelFormatB8G8R8, 5, 4, 0},
    };
    for (int mode : {1, 2, 3})
        for (const Case& c : cases) {
            LImageBuffer src = MakeImage(kPixelFormatB8G8R8, 4, 3);
            FillRandom(src, 1);
            LImageBuffer dst = MakeImage(c.code, c.width, c.height, false, c.padding, 0xEE);
            const std::vector<uint8_t> before = Bytes(dst);
            EXPECT_EQ(Flip(mode, dst, src), kProcessFailed) << c.what << " mode " << mode;
            EXPECT_EQ(Bytes(dst), before) << c.what;
        }
    // No storage at all: refused into another buffer, nothing to do in place.
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8A8, 4, 3);
    LImageBuffer empty;
    EXPECT_EQ(Flip(LImgProFlip::kModeVertical, empty, src), kProcessFailed);
    LImageBuffer storageless;
    // This buffer takes the source's format but has no memory behind it, so comparing formats is
    // not enough to refuse it. In place the same buffer counts as done, there being nothing to
    // write.
    storageless.AdoptStore(nullptr, kImageStoreModeBlock, src.GetFormat());
    EXPECT_EQ(Flip(LImgProFlip::kModeVertical, storageless, src), kProcessFailed);
    EXPECT_EQ(Flip(LImgProFlip::kModeHorizontal, storageless, storageless), kProcessDone);
    // A planar destination without a storage-backed source.
    LImageBuffer yuv = MakeImage(kPixelFormatYUV420P, 5, 3);
    LImageBuffer smallYuv = MakeImage(kPixelFormatYUV420P, 5, 2, false, 0, 0xEE);
    const std::vector<uint8_t> before = Bytes(smallYuv);
    EXPECT_EQ(Flip(LImgProFlip::kModeVertical, smallYuv, yuv), kProcessFailed);
    EXPECT_EQ(Bytes(smallYuv), before);
}

TEST(LImgProFlip, UnsupportedFormatsAndModesWriteNothing)
{
    for (pixelformat_t code : {kPixelFormatR8G8B8A8, kPixelFormatYUYV422, kPixelFormatI8}) {
        LImageBuffer src = MakeImage(code, 4, 3, false, 0, 0x11);
        LImageBuffer dst = MakeImage(code, 4, 3, false, 0, 0xEE);
        const std::vector<uint8_t> before = Bytes(dst);
        EXPECT_EQ(Flip(LImgProFlip::kModeVertical, dst, src), kProcessFailed) << code;
        EXPECT_EQ(Bytes(dst), before);
    }
    LImageBuffer src = MakeImage(kPixelFormatB8G8R8, 4, 3, false, 0, 0x11);
    LImageBuffer dst = MakeImage(kPixelFormatB8G8R8, 4, 3, false, 0, 0xEE);
    // 7 is outside the modes 0 to 3, and the buffers are otherwise acceptable, as the copy below
    // shows.
    EXPECT_EQ(Flip(7, dst, src), kProcessFailed);
    EXPECT_EQ(Bytes(dst), std::vector<uint8_t>(Bytes(dst).size(), 0xEE));
    // Mode 0 copies into another buffer.
    EXPECT_EQ(Flip(LImgProFlip::kModeCopy, dst, src), kProcessDone);
    EXPECT_EQ(Bytes(dst), Bytes(src));
}

TEST(LImgProFlip, StopRequestsEndBeforeTheFirstRow)
{
    StopAtOnce stop;
    for (pixelformat_t code : kPackedCodes)
        for (int mode : {1, 2, 3}) {
            LImgProFlip flip;
            flip.mode = mode;
            LImageBuffer src = MakeImage(code, 4, 3);
            FillRandom(src, 3);
            LImageBuffer dst = MakeImage(code, 4, 3, false, 0, 0xEE);
            LImageBuffer inPlace = MakeImage(code, 4, 3);
            LImageBufferCopy(inPlace, src);
            const LProcessResult into = flip.ProcessImage(stop, dst, src);
            const LProcessResult alone = flip.ProcessImage(stop, inPlace, inPlace);
            // B8G8R8A8 does not heed the request and must deliver the complete image. The other
            // four formats ask before the first row, so they return kProcessStopped with no byte
            // changed.
            if (code == kPixelFormatB8G8R8A8) { // runs to the end
                EXPECT_EQ(into, kProcessDone);
                EXPECT_EQ(alone, kProcessDone);
                ExpectMirrored(mode, dst, src);
                continue;
            }
            EXPECT_EQ(into, kProcessStopped) << code << " " << mode;
            EXPECT_EQ(alone, kProcessStopped);
            EXPECT_EQ(Bytes(dst), std::vector<uint8_t>(Bytes(dst).size(), 0xEE));
            EXPECT_EQ(Bytes(inPlace), Bytes(src));
        }
    // A single row flipped both ways in place has no row pair to ask before.
    LImgProFlip both;
    both.mode = LImgProFlip::kModeBoth;
    LImageBuffer row = MakeImage(kPixelFormatB8G8R8, 3, 1);
    Pixel(row, 0, 0)[0] = 1;
    EXPECT_EQ(both.ProcessImage(stop, row, row), kProcessDone);
    // The marked byte moved from pixel 0 to pixel 2, so the row was mirrored in spite of the
    // pending stop.
    EXPECT_EQ(Pixel(row, 2, 0)[0], 1);
}

TEST(LImgProFlip, PlanarInPlaceFlipsEachPlane)
{
    for (const auto& size : kSizes)
        for (int mode : {1, 2, 3}) {
            LImageBuffer buffer = MakeImage(kPixelFormatYUV420P, size[0], size[1], false, 2);
            FillRandom(buffer, uint32_t(mode));
            LImageBuffer original = MakeImage(kPixelFormatYUV420P, size[0], size[1], false, 2);
            LImageBufferCopy(original, buffer);
            ASSERT_EQ(Flip(mode, buffer, buffer), kProcessDone);
            // Chroma sizes round up, so 5 x 3 luma has 3 x 2 chroma. Each plane is mirrored within
            // its own size: luma column 0 comes from column 4, chroma column 0 from column 2.
            const int w = size[0], h = size[1], cw = (w + 1) / 2, ch = (h + 1) / 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const auto [sx, sy] = Mirror(mode, x, y, w, h);
                    ASSERT_EQ(Luma(buffer, x, y), Luma(original, sx, sy));
                }
            for (int plane = 1; plane <= 2; ++plane)
                for (int y = 0; y < ch; ++y)
                    for (int x = 0; x < cw; ++x) {
                        const auto [sx, sy] = Mirror(mode, x, y, cw, ch);
                        ASSERT_EQ(Chroma(buffer, plane, x, y), Chroma(original, plane, sx, sy));
                    }
        }
}

TEST(LImgProFlip, PlanarIntoAnotherBufferIsVerticalOnly)
{
    LImageBuffer src = MakeImage(kPixelFormatYUVJ420P, 5, 3, false, 1);
    FillRandom(src, 9);
    // Mode 1: refused, nothing written.
    LImageBuffer dst = MakeImage(kPixelFormatYUVJ420P, 5, 3, false, 1, 0xEE);
    const std::vector<uint8_t> untouched = Bytes(dst);
    EXPECT_EQ(Flip(LImgProFlip::kModeHorizontal, dst, src), kProcessFailed);
    EXPECT_EQ(Bytes(dst), untouched);
    // Modes 2 and 3 write the vertical flip; 3 then reports 2.
    for (int mode : {2, 3}) {
        LImageBuffer out = MakeImage(kPixelFormatYUVJ420P, 5, 3, false, 1, 0xEE);
        // For mode 3 kProcessFailed does not mean an untouched destination: the vertical flip has
        // been written by then, as the loops below check for both modes.
        EXPECT_EQ(Flip(mode, out, src), mode == 2 ? kProcessDone : kProcessFailed);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(Luma(out, x, y), Luma(src, x, 2 - y));
        // Height 3 gives two chroma rows, which trade places, while luma row 1 stays in the
        // middle.
        for (int plane = 1; plane <= 2; ++plane)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(Chroma(out, plane, x, y), Chroma(src, plane, x, 1 - y));
    }
}

// Two luma rows share one chroma row, (2 + 1) / 2 = 1. The vertical flip swaps the luma rows,
// whereas that chroma row is its own mirror image and has to keep its samples.
TEST(LImgProFlip, PlanarHeightTwoKeepsTheSingleChromaRow)
{
    LImageBuffer buffer = MakeImage(kPixelFormatYUV420P, 5, 2);
    FillRandom(buffer, 4);
    LImageBuffer original = MakeImage(kPixelFormatYUV420P, 5, 2);
    LImageBufferCopy(original, buffer);
    ASSERT_EQ(Flip(LImgProFlip::kModeVertical, buffer, buffer), kProcessDone);
    EXPECT_EQ(Luma(buffer, 0, 0), Luma(original, 0, 1));
    EXPECT_EQ(Luma(buffer, 4, 1), Luma(original, 4, 0));
    for (int plane = 1; plane <= 2; ++plane)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Chroma(buffer, plane, x, 0), Chroma(original, plane, x, 0));
}
