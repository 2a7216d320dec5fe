/*
 * Turns and clips a planar 4:2:0 frame by running the shared kernel LRotateClipPlane once for each
 * of its three planes, treating each as an image of one byte per pixel. ProcessImage checks both
 * buffers, then derives a half-size rectangle for the chroma planes from the luma rectangle. The
 * angle, rectangle and fill values are read from the object, so they must be set before the call.
 */
#include "LImgProRotoClipYUV420P.h"

#include "LCreateBlankImage.h"
#include "LImgProRotoClip.h"
#include "LPixelRows.h"

namespace {

// Chroma size for a luma size, rounded up so that an odd last column or row keeps its sample: 5
// gives 3, 4 gives 2. The sum is taken in 64 bits so the largest int32_t does not overflow.
int32_t HalfUp(int32_t v)
{
    return int32_t((int64_t(v) + 1) / 2);
}

} // namespace

// The fill fields start at 0, so this has to be called, or the fields set by hand, before
// ProcessImage if uncovered parts are to be black.
void LImgProRotoClipYUV420P::InitBlankColor()
{
    fillY = kBlankLuma;
    fillU = kBlankChroma;
    fillV = kBlankChroma;
}

void LImgProRotoClipYUV420P::ProcessPlane(uint8_t* dst, int32_t dstWidth, unsigned long dstStride, int32_t dstHeight,
                                          const uint8_t* src, int32_t srcWidth, unsigned long srcStride,
                                          int32_t srcHeight, const LRectangle& r, int fill) const
{
    // Only the rectangle's left and top are used; the extent comes from dstWidth and dstHeight.
    // The fill is cut to its low 8 bits.
    LRotateClipPlane(dst, dstWidth, ptrdiff_t(dstStride), dstHeight, src, srcWidth, ptrdiff_t(srcStride), srcHeight,
                     angle, 1, r.left, r.top, uint8_t(fill));
}

void LImgProRotoClipYUV420P::ProcessImage(LImageBuffer& dst, const LImageBuffer& src) const
{
    const pixelformat_t code = src.GetCode();
    if (code != kPixelFormatYUV420P && code != kPixelFormatYUVJ420P)
        return;
    // Planes are walked from their first row: bottom-up frames are not turned.
    if (dst.IsBottomUp() || src.IsBottomUp() || !LPixelBufferUsable(dst, dst.GetCode()) ||
        !LPixelBufferUsable(src, code) || !LPixelFormatIsPlanar(dst.GetCode()))
        return;
    if (int64_t(dst.GetWidth()) != int64_t(rect.right) - rect.left ||
        int64_t(dst.GetHeight()) != int64_t(rect.bottom) - rect.top)
        return;

    // The turned luma plane's size.
    const bool sideways = angle == 90 || angle == 270;
    const int32_t rw = sideways ? src.GetHeight() : src.GetWidth();
    const int32_t rh = sideways ? src.GetWidth() : src.GetHeight();

    // A rectangle wholly outside the turned image is black.
    if (LRotateClipMisses(rect, rw, rh)) {
        // This path does not use fillY, fillU and fillV.
        LCreateBlankImage(dst, LGuiColorAlpha{0, 0, 0, 255});
        return;
    }

    // Luma, then each chroma plane with the halved rectangle.
    const LImageFormat& d = dst.GetFormat();
    const LImageFormat& s = src.GetFormat();
    ProcessPlane(dst.GetPlaneData(0), d.width, d.stride, d.height, src.GetPlaneData(0), s.width, s.stride, s.height,
                 rect, fillY);
    LRectangle chroma;
    // The shift rounds down for negative origins too, so -3 becomes -2. Right and bottom follow
    // from the destination's chroma size, not from halving the rectangle's own: left 3 and right 8
    // give a luma width of 5, hence chroma 1 to 4.
    chroma.left = rect.left >> 1;
    chroma.top = rect.top >> 1;
    chroma.right = chroma.left + HalfUp(d.width);
    chroma.bottom = chroma.top + HalfUp(d.height);
    ProcessPlane(dst.GetPlaneData(1), HalfUp(d.width), d.strideU, HalfUp(d.height), src.GetPlaneData(1),
                 HalfUp(s.width), s.strideU, HalfUp(s.height), chroma, fillU);
    ProcessPlane(dst.GetPlaneData(2), HalfUp(d.width), d.strideV, HalfUp(d.height), src.GetPlaneData(2),
                 HalfUp(s.width), s.strideV, HalfUp(s.height), chroma, fillV);
}
