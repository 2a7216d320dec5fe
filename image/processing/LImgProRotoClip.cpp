/*
 * Copies a rectangle out of a quarter-turned source by finding, for each covered destination
 * pixel, the source pixel it comes from, so no turned intermediate image is built.
 * RotateClipBuffer checks the two buffers and expresses bottom-up storage as a negative stride.
 * LRotateClipPlane then splits the destination into a covered part, copied through SourceMap, and
 * a remainder that gets the fill byte. The free functions take angle and rectangle as arguments
 * and never read an LImgProRotoClip object.
 */
#include "LImgProRotoClip.h"

#include "LCreateBlankImage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kFullTurn = 360;
constexpr int32_t kTile = 6; // quarter turns move 6 x 6 pixel tiles
constexpr unsigned long kMaxPixelSize = 4;

bool IsQuarterTurn(int angle)
{
    return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

bool Sideways(int angle)
{
    return angle == 90 || angle == 270;
}

// Where pixel (x, y) of the turned image comes from in the source.
struct SourceMap {
    int angle;
    int32_t w, h; // source size

    std::pair<int32_t, int32_t> operator()(int32_t x, int32_t y) const
    {
        // For a 4 x 3 source at 90 degrees, turned pixel (0, 0) comes from source (0, 2), the
        // bottom left corner, so angles count clockwise. At 270 it comes from (3, 0), the top
        // right corner.
        switch (angle) {
        case 90:
            return {y, h - 1 - x};
        case 180:
            return {w - 1 - x, h - 1 - y};
        case 270:
            return {w - 1 - y, x};
        default:
            return {x, y};
        }
    }
};

// The covered part [x0, x1) x [y0, y1) of the destination, in its own
// coordinates; empty when x0 >= x1 or y0 >= y1.
struct Cover {
    int32_t x0, x1, y0, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

Cover Covered(int32_t dstWidth, int32_t dstHeight, int32_t rw, int32_t rh, int32_t left, int32_t top)
{
    // Solves 0 <= origin + i < turned for i and clamps the result to the destination. With size
    // 10, turned 8 and origin -3 the span is 3 to 10; with origin 5 it is 0 to 3. The 64-bit
    // arithmetic keeps the negation and the subtraction from overflowing for extreme origins.
    auto span = [](int32_t size, int32_t turned, int32_t origin, int32_t& from, int32_t& to) {
        from = int32_t(std::clamp<int64_t>(-int64_t(origin), 0, size));
        to = int32_t(std::clamp<int64_t>(int64_t(turned) - origin, 0, size));
    };
    Cover c{};
    span(dstWidth, rw, left, c.x0, c.x1);
    span(dstHeight, rh, top, c.y0, c.y1);
    return c;
}

// Copies the covered pixels only. Size is a template argument so that the per-pixel memcpy calls
// have a constant length. The caller must pass a cover that is not empty, since runBytes is
// computed from its width.
template <int Size>
void CopyCovered(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, const SourceMap& map,
                 const Cover& c, int32_t left, int32_t top)
{
    auto in = [&](int32_t x, int32_t y) {
        // There is no bounds check here: Covered has already dropped every x and y for which left
        // + x or top + y would leave the turned image.
        const auto [sx, sy] = map(left + x, top + y);
        return src + ptrdiff_t(sy) * srcStride + ptrdiff_t(sx) * Size;
    };
    auto out = [&](int32_t x, int32_t y) { return dst + ptrdiff_t(y) * dstStride + ptrdiff_t(x) * Size; };
    const size_t runBytes = size_t(c.x1 - c.x0) * Size;

    // Without a turn, neighbours in a destination row are neighbours in the source row too, so a
    // whole run is copied at once.
    if (map.angle == 0) {
        for (int32_t y = c.y0; y < c.y1; ++y)
            std::memcpy(out(c.x0, y), in(c.x0, y), runBytes);
        return;
    }
    if (map.angle == 180) {
        for (int32_t y = c.y0; y < c.y1; ++y) {
            const uint8_t* from = in(c.x0, y); // walks leftwards in the source
            uint8_t* to = out(c.x0, y);
            for (int32_t x = c.x0; x < c.x1; ++x, to += Size, from -= Size)
                std::memcpy(to, from, Size);
        }
        return;
    }
    // Quarter turns: a destination row is a source column, so tiles keep
    // both sides' rows in cache.
    for (int32_t ty = c.y0; ty < c.y1; ty += kTile) {
        // The last tile in each direction is cut at the cover's edge: a cover 14 pixels wide gives
        // tiles of 6, 6 and 2.
        const int32_t tyEnd = std::min(ty + kTile, c.y1);
        for (int32_t tx = c.x0; tx < c.x1; tx += kTile) {
            const int32_t txEnd = std::min(tx + kTile, c.x1);
            for (int32_t y = ty; y < tyEnd; ++y) {
                uint8_t* to = out(tx, y);
                for (int32_t x = tx; x < txEnd; ++x, to += Size)
                    std::memcpy(to, in(x, y), Size);
            }
        }
    }
}

// Everything outside the covered part: whole rows above and below, runs to
// the left and right.
void FillUncovered(uint8_t* dst, ptrdiff_t dstStride, int32_t dstWidth, int32_t dstHeight, int pixelSize,
                   const Cover& c, uint8_t fill)
{
    const size_t rowBytes = size_t(dstWidth) * pixelSize;
    if (c.Empty()) {
        for (int32_t y = 0; y < dstHeight; ++y)
            std::memset(dst + y * dstStride, fill, rowBytes);
        return;
    }
    for (int32_t y = 0; y < dstHeight; ++y) {
        uint8_t* row = dst + y * dstStride;
        if (y < c.y0 || y >= c.y1) {
            std::memset(row, fill, rowBytes);
            continue;
        }
        // The covered run between x0 and x1 is left alone. In a row of 10 pixels with a cover of 3
        // to 8, this fills 3 pixels on the left and 2 on the right; a run of zero length writes
        // nothing.
        std::memset(row, fill, size_t(c.x0) * pixelSize);
        std::memset(row + ptrdiff_t(c.x1) * pixelSize, fill, size_t(dstWidth - c.x1) * pixelSize);
    }
}

// A packed buffer whose first plane holds width x height pixels of pixelSize.
bool PlaneFits(const LImageBuffer& buffer, unsigned long pixelSize)
{
    // The product is formed in 64 bits so that a large width cannot wrap around and pass the test.
    return buffer.IsValid() && buffer.GetPlaneData(0) &&
           uint64_t(buffer.GetStride()) >= uint64_t(buffer.GetWidth()) * pixelSize;
}

} // namespace

int LImgProRotoClip::NormalizeAngle(int angle)
{
    // The % operator keeps the sign of its left operand, so -90 stays -90 and needs one full turn
    // added to become 270. An angle of 450 gives 90 directly.
    int turned = angle % kFullTurn;
    if (turned < 0)
        turned += kFullTurn;
    return turned;
}

// Changes the caller's rectangle in place and returns the same object. The two axes are handled
// independently.
LRectangle& LImgProRotoClip::NormalizeRect(LRectangle& rect)
{
    if (rect.right < rect.left)
        std::swap(rect.left, rect.right);
    if (rect.bottom < rect.top)
        std::swap(rect.top, rect.bottom);
    return rect;
}

// Uses the rectangle as it stands, so swapped sides give negative sizes unless NormalizeRect has
// been applied first.
void LImgProRotoClip::GetOutputDimensions(int& width, int& height) const
{
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

bool LRotateClipMisses(const LRectangle& r, int32_t rw, int32_t rh)
{
    return (r.left < 0 && r.right < 0) || (r.top < 0 && r.bottom < 0) || (r.left >= rw && r.right >= rw) ||
           (r.top > rh && r.bottom >= rh);
}

void LRotateClipPlane(uint8_t* dst, int32_t dstWidth, ptrdiff_t dstStride, int32_t dstHeight, const uint8_t* src,
                      int32_t srcWidth, ptrdiff_t srcStride, int32_t srcHeight, int angle, int pixelSize, int32_t left,
                      int32_t top, uint8_t fill)
{
    if (!dst || !src || dstWidth < 1 || dstHeight < 1 || srcWidth < 1 || srcHeight < 1 || !IsQuarterTurn(angle) ||
        pixelSize < 1 || pixelSize > int(kMaxPixelSize))
        return;
    // A quarter turn exchanges the source's width and height; rw and rh are the turned image's
    // size, in which left and top are expressed.
    const int32_t rw = Sideways(angle) ? srcHeight : srcWidth;
    const int32_t rh = Sideways(angle) ? srcWidth : srcHeight;
    const Cover cover = Covered(dstWidth, dstHeight, rw, rh, left, top);
    // Filling comes before the test for an empty cover, so a destination without any covered pixel
    // is still written in full. Source and destination must not share memory, because these writes
    // precede the reads.
    FillUncovered(dst, dstStride, dstWidth, dstHeight, pixelSize, cover, fill);
    if (cover.Empty())
        return;
    const SourceMap map{angle, srcWidth, srcHeight};
    switch (pixelSize) {
    case 1:
        CopyCovered<1>(dst, dstStride, src, srcStride, map, cover, left, top);
        break;
    case 2:
        CopyCovered<2>(dst, dstStride, src, srcStride, map, cover, left, top);
        break;
    case 3:
        CopyCovered<3>(dst, dstStride, src, srcStride, map, cover, left, top);
        break;
    // The check at the top admits sizes 1 to 4 only, so this case is size 4.
    default:
        CopyCovered<4>(dst, dstStride, src, srcStride, map, cover, left, top);
        break;
    }
}

int RotateClipBuffer(LImageBuffer& dst, const LImageBuffer& src, const int& angle, unsigned long pixelSize, int left,
                     int top, int right, int bottom)
{
    // The angle must already be reduced: 450 or -90 is refused here, while NormalizeAngle would
    // turn them into 90 and 270. The result is 0 on every path, so a caller cannot tell a refusal
    // from a finished copy.
    if (!IsQuarterTurn(angle) || pixelSize < 1 || pixelSize > kMaxPixelSize)
        return 0;
    if (!PlaneFits(dst, pixelSize) || !PlaneFits(src, pixelSize))
        return 0;
    if (int64_t(dst.GetWidth()) != int64_t(right) - left || int64_t(dst.GetHeight()) != int64_t(bottom) - top)
        return 0;

    // Rows in image order, each buffer by its own flag.
    const int32_t w = src.GetWidth();
    const int32_t h = src.GetHeight();
    const int32_t rw = Sideways(angle) ? h : w;
    const int32_t rh = Sideways(angle) ? w : h;

    // A rectangle wholly outside the turned image is opaque black.
    if (LRotateClipMisses(LRectangle{left, top, right, bottom}, rw, rh)) {
        LCreateBlankImage(dst, LGuiColorAlpha{0, 0, 0, 255});
        return 0;
    }
    // 3 and 4. Covered pixels copied, the rest zero bytes.
    const ptrdiff_t dstStride = dst.IsBottomUp() ? -ptrdiff_t(dst.GetStride()) : ptrdiff_t(dst.GetStride());
    const ptrdiff_t srcStride = src.IsBottomUp() ? -ptrdiff_t(src.GetStride()) : ptrdiff_t(src.GetStride());
    LRotateClipPlane(dst.GetScreenRow(0), dst.GetWidth(), dstStride, dst.GetHeight(), src.GetScreenRow(0), w,
                     srcStride, h, angle, int(pixelSize), left, top, 0);
    return 0;
}
