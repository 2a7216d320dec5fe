/*
 * Mirrors images left to right, top to bottom or both, in place or into a second buffer.
 * LImgProFlip::ProcessImage picks the pixel layout from the source's code, then its mode picks one
 * of three flip classes; planar YUV goes to ProcessImageYUV420P, which treats each plane as rows
 * of bytes. When source and destination are the same object the in-place version runs. Work goes
 * row by row, and where the job is asked, a stop request ends it between rows with
 * kProcessStopped, leaving the rows done so far as they are.
 */
#include "LImgProFlip.h"

#include "LImageBufferCopy.h"
#include "LPixelFormatTags.h"
#include "LPixelRows.h"
#include "LProcessInterfaceVoid.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows are exchanged through a small stack block, so no flip allocates.
constexpr size_t kSwapChunkBytes = 256;

// Exchanges two byte ranges that must not overlap, since memcpy does not allow it. 600 bytes go as
// chunks of 256, 256 and 88; 0 bytes do nothing.
void SwapBytes(uint8_t* a, uint8_t* b, size_t bytes)
{
    uint8_t chunk[kSwapChunkBytes];
    while (bytes > 0) {
        const size_t n = std::min(bytes, kSwapChunkBytes);
        std::memcpy(chunk, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, chunk, n);
        a += n;
        b += n;
        bytes -= n;
    }
}

// Copying through bytes puts no alignment demand on the pixels, and the compile-time size lets the
// compiler use plain moves. The two pixels must be different ones.
template <int Size>
inline void SwapPixel(uint8_t* a, uint8_t* b)
{
    uint8_t t[Size];
    std::memcpy(t, a, Size);
    std::memcpy(a, b, Size);
    std::memcpy(b, t, Size);
}

// Reverses the pixels of one row in place.
template <int Size>
void MirrorRow(uint8_t* row, int32_t width)
{
    // Width 5 swaps pixels 0 and 4, then 1 and 3, and leaves pixel 2 alone. The left index stays
    // below the right one, so no pixel is swapped with itself.
    for (int32_t i = 0; i < width / 2; ++i)
        SwapPixel<Size>(row + ptrdiff_t(i) * Size, row + ptrdiff_t(width - 1 - i) * Size);
}

// Writes the pixels of `in` in reverse order to `out`.
template <int Size>
void MirrorRowInto(uint8_t* out, const uint8_t* in, int32_t width)
{
    // The two rows must not overlap, or pixels would be overwritten before they are read.
    for (int32_t i = 0; i < width; ++i)
        std::memcpy(out + ptrdiff_t(i) * Size, in + ptrdiff_t(width - 1 - i) * Size, Size);
}

// The job the B8G8R8A8 instances ask: they always run to the end.
template <class P>
LProcessInterface& StopSource(LProcessInterface& job)
{
    // The object is static so that the returned reference stays valid after the call. The real job
    // is not asked at all for this layout.
    static LProcessInterfaceVoid never;
    if constexpr (P::kCode == kPixelFormatB8G8R8A8)
        return never;
    else
        return job;
}

// A buffer that may be flipped in place: usable in its own code.
bool InPlaceUsable(const LImageBuffer& buffer)
{
    return LPixelBufferUsable(buffer, buffer.GetCode());
}

// A destination that can take the source's rows: its own pixels and the
// source's code, size and strides, and a usable source.
bool TargetMatches(const LImageBuffer& destination, const LImageBuffer& source)
{
    const LImageFormat& d = destination.GetFormat();
    const LImageFormat& s = source.GetFormat();
    // Equal strides matter beyond the geometry: the vertical flip copies whole strides from row to
    // row, and a shorter destination stride would make it write past a row.
    if (d.code != s.code || d.width != s.width || d.height != s.height || d.stride != s.stride)
        return false;
    // Chroma strides are compared for planar codes only, where the second and third planes are
    // used.
    if (LPixelFormatIsPlanar(s.code) && (d.strideU != s.strideU || d.strideV != s.strideV))
        return false;
    if (!InPlaceUsable(source) || !InPlaceUsable(destination))
        return false;
    // Two buffer objects over the same pixels are refused here, because a copying flip would
    // overwrite rows it has yet to read.
    return destination.GetPlaneData(0) != source.GetPlaneData(0);
}

// The result of a flip whose buffers cannot be worked on.
LProcessResult Refusal(const LImageBuffer& buffer)
{
    // A buffer without pixels has nothing to flip.
    return buffer.GetPlaneData(0) ? kProcessFailed : kProcessDone;
}

} // namespace

// Horizontal ------------------------------------------------------------------

template <class P>
LProcessResult LImgProFlipHorizontal::ProcessImage(LProcessInterface& job, LImageBuffer& buffer)
{
    // A buffer with pixels but another format, or one that is not usable, fails; one without
    // pixels counts as done.
    if (!LPixelBufferUsable(buffer, P::kCode))
        return Refusal(buffer);
    LProcessInterface& stop = StopSource<P>(job);
    const LPixelRowWalk rows = LImageRows(buffer);
    for (int32_t r = 0; r < buffer.GetHeight(); ++r) {
        // Asked before each row, so a stop never leaves a row half mirrored. The rows above are
        // already turned, and running the flip again would turn them back.
        if (stop.IsToStop())
            return kProcessStopped;
        MirrorRow<P::kBytesPerPixel>(rows.Row(r), buffer.GetWidth());
    }
    return kProcessDone;
}

template <class P>
LProcessResult LImgProFlipHorizontal::ProcessImage(LProcessInterface& job, LImageBuffer& destination,
                                                   const LImageBuffer& source)
{
    // The same object on both sides cannot go through the copying loop below, so it takes the
    // in-place overload.
    if (&destination == &source)
        return ProcessImage<P>(job, destination);
    if (source.GetCode() != P::kCode || !TargetMatches(destination, source))
        return kProcessFailed;
    LProcessInterface& stop = StopSource<P>(job);
    const LPixelRowWalk out = LImageRows(destination);
    const LPixelRowWalkConst in = LImageRows(source);
    for (int32_t r = 0; r < source.GetHeight(); ++r) {
        if (stop.IsToStop())
            return kProcessStopped;
        MirrorRowInto<P::kBytesPerPixel>(out.Row(r), in.Row(r), source.GetWidth());
    }
    return kProcessDone;
}

// Vertical --------------------------------------------------------------------

template <class P>
LProcessResult LImgProFlipVertical::ProcessImage(LProcessInterface& job, LImageBuffer& buffer)
{
    if (!LPixelBufferUsable(buffer, P::kCode))
        return Refusal(buffer);
    LProcessInterface& stop = StopSource<P>(job);
    uint8_t* first = buffer.GetPlaneData(0);
    // Held as size_t so that the row offsets below are computed in size_t and not in 32-bit int.
    const size_t stride = buffer.GetStride();
    const int32_t height = buffer.GetHeight();
    // Whole memory rows, padding included, so the orientation does not matter.
    for (int32_t i = 0; i < height / 2; ++i) {
        if (stop.IsToStop())
            return kProcessStopped;
        // Height 5 swaps rows 0 and 4, then 1 and 3; the middle row already has its place.
        SwapBytes(first + i * stride, first + (height - 1 - i) * stride, stride);
    }
    return kProcessDone;
}

template <class P>
LProcessResult LImgProFlipVertical::ProcessImage(LProcessInterface& job, LImageBuffer& destination,
                                                 const LImageBuffer& source)
{
    if (&destination == &source)
        return ProcessImage<P>(job, destination);
    if (source.GetCode() != P::kCode || !TargetMatches(destination, source))
        return kProcessFailed;
    LProcessInterface& stop = StopSource<P>(job);
    const LPixelRowWalk out = LImageRows(destination);
    const LPixelRowWalkConst in = LImageRows(source);
    const int32_t height = source.GetHeight();
    for (int32_t r = 0; r < height; ++r) {
        if (stop.IsToStop())
            return kProcessStopped;
        // Row takes image positions, so source row r lands at the mirrored position whatever way
        // each buffer stores its rows. The whole stride is copied, padding included, which fits
        // because TargetMatches required equal strides.
        std::memcpy(out.Row(height - 1 - r), in.Row(r), source.GetStride());
    }
    return kProcessDone;
}

// Both ------------------------------------------------------------------------

template <class P>
LProcessResult LImgProFlipHorizontalAndVertical::ProcessImage(LProcessInterface& job, LImageBuffer& buffer)
{
    if (!LPixelBufferUsable(buffer, P::kCode))
        return Refusal(buffer);
    constexpr int kSize = P::kBytesPerPixel;
    LProcessInterface& stop = StopSource<P>(job);
    const LPixelRowWalk rows = LImageRows(buffer);
    const int32_t width = buffer.GetWidth();
    const int32_t height = buffer.GetHeight();
    for (int32_t i = 0; i < height / 2; ++i) {
        if (stop.IsToStop())
            return kProcessStopped;
        uint8_t* upper = rows.Row(i);
        uint8_t* lower = rows.Row(height - 1 - i);
        // Swapping pixel j of the upper row with pixel width - 1 - j of the lower one does both
        // flips in a single pass. In a 3 by 2 image the top left pixel trades places with the
        // bottom right one, and the two rows are finished together.
        for (int32_t j = 0; j < width; ++j)
            SwapPixel<kSize>(upper + ptrdiff_t(j) * kSize, lower + ptrdiff_t(width - 1 - j) * kSize);
    }
    // The middle row of an odd height only turns left to right.
    if (height % 2 == 1)
        MirrorRow<kSize>(rows.Row(height / 2), width);
    return kProcessDone;
}

template <class P>
LProcessResult LImgProFlipHorizontalAndVertical::ProcessImage(LProcessInterface& job, LImageBuffer& destination,
                                                              const LImageBuffer& source)
{
    if (&destination == &source)
        return ProcessImage<P>(job, destination);
    if (source.GetCode() != P::kCode || !TargetMatches(destination, source))
        return kProcessFailed;
    LProcessInterface& stop = StopSource<P>(job);
    const LPixelRowWalk out = LImageRows(destination);
    const LPixelRowWalkConst in = LImageRows(source);
    const int32_t height = source.GetHeight();
    for (int32_t r = 0; r < height; ++r) {
        if (stop.IsToStop())
            return kProcessStopped;
        // Reversing the row while writing it to the mirrored position gives the half turn without
        // a second pass.
        MirrorRowInto<P::kBytesPerPixel>(out.Row(height - 1 - r), in.Row(r), source.GetWidth());
    }
    return kProcessDone;
}

// Dispatch --------------------------------------------------------------------

template <class P>
LProcessResult LImgProFlip::ProcessImage(LProcessInterface& job, LImageBuffer& destination,
                                         const LImageBuffer& source) const
{
    switch (mode) {
    case kModeCopy:
        // Copying a buffer onto itself would change nothing, so that case skips the call.
        if (&destination != &source)
            LImageBufferCopy(destination, source);
        return kProcessDone;
    case kModeHorizontal:
        return LImgProFlipHorizontal().ProcessImage<P>(job, destination, source);
    case kModeVertical:
        return LImgProFlipVertical().ProcessImage<P>(job, destination, source);
    case kModeBoth:
        return LImgProFlipHorizontalAndVertical().ProcessImage<P>(job, destination, source);
    default:
        return kProcessFailed;
    }
}

LProcessResult LImgProFlip::ProcessImage(LProcessInterface& job, LImageBuffer& destination,
                                         const LImageBuffer& source) const
{
    // Turns the run-time format code into a compile-time layout, so the pixel size is a constant
    // in the inner loops. Codes not listed, YUYV among them, fail whatever the mode is.
    switch (source.GetCode()) {
    case kPixelFormatB8G8R8A8:
        return ProcessImage<LPFB8G8R8A8>(job, destination, source);
    case kPixelFormatB8G8R8:
        return ProcessImage<LPFB8G8R8>(job, destination, source);
    case kPixelFormatB5G6R5:
        return ProcessImage<LPFB5G6R5>(job, destination, source);
    case kPixelFormatB5G5R5A1:
        return ProcessImage<LPFB5G5R5A1>(job, destination, source);
    case kPixelFormatB5G5R5X1:
        return ProcessImage<LPFB5G5R5X1>(job, destination, source);
    case kPixelFormatYUV420P:
    case kPixelFormatYUVJ420P:
        return ProcessImageYUV420P(job, destination, source);
    default:
        return kProcessFailed;
    }
}

// YUV 4:2:0 -------------------------------------------------------------------

namespace {

struct PlanarGeometry {
    int32_t width, height;          // luma
    int32_t chromaWidth, chromaRows;
};

PlanarGeometry Geometry(const LImageBuffer& buffer)
{
    const int32_t w = buffer.GetWidth();
    const int32_t h = buffer.GetHeight();
    // Chroma sizes round up, so a 5 by 3 image has chroma planes of 3 by 2 samples. The sum is
    // done in 64 bits because adding 1 to the largest int32_t would overflow.
    return {w, h, int32_t((int64_t(w) + 1) / 2), int32_t((int64_t(h) + 1) / 2)};
}

void ReverseBytes(uint8_t* row, int32_t count)
{
    std::reverse(row, row + count);
}

} // namespace

LProcessResult LImgProFlip::ProcessImageYUV420P(LProcessInterface& job, LImageBuffer& buffer) const
{
    // Copy and unknown modes leave an in-place image as it is, so they return before the buffer is
    // even checked.
    if (mode != kModeHorizontal && mode != kModeVertical && mode != kModeBoth)
        return kProcessDone;
    if (!InPlaceUsable(buffer) || !LPixelFormatIsPlanar(buffer.GetCode()))
        return Refusal(buffer);
    const PlanarGeometry g = Geometry(buffer);
    const LImageFormat& f = buffer.GetFormat();
    uint8_t* planes[3] = {buffer.GetPlaneData(0), buffer.GetPlaneData(1), buffer.GetPlaneData(2)};
    // Each plane has its own stride; the chroma strides are not derived from the luma one.
    const size_t strides[3] = {f.stride, f.strideU, f.strideV};

    // Vertical part: memory rows exchanged, luma first.
    if (mode == kModeVertical || mode == kModeBoth) {
        for (int32_t i = 0; i < g.height / 2; ++i) {
            if (job.IsToStop())
                return kProcessStopped;
            // Only the visible bytes are exchanged, one per luma sample, so row padding stays
            // where it was.
            SwapBytes(planes[0] + i * strides[0], planes[0] + (g.height - 1 - i) * strides[0], size_t(g.width));
        }
        for (int plane = 1; plane <= 2; ++plane)
            for (int32_t k = 0; k < g.chromaRows / 2; ++k) {
                // A stop here leaves the luma plane flipped and the chroma planes flipped in part
                // or not at all, so the image must not be used as a finished result.
                if (job.IsToStop())
                    return kProcessStopped;
                SwapBytes(planes[plane] + k * strides[plane], planes[plane] + (g.chromaRows - 1 - k) * strides[plane],
                          size_t(g.chromaWidth));
            }
    }
    // Horizontal part, run to the end.
    if (mode == kModeHorizontal || mode == kModeBoth) {
        // Works on the rows where the vertical part left them. The two flips do not depend on each
        // other's order, so for kModeBoth the planes end up turned by half a turn.
        for (int32_t r = 0; r < g.height; ++r)
            ReverseBytes(planes[0] + r * strides[0], g.width);
        for (int plane = 1; plane <= 2; ++plane)
            for (int32_t r = 0; r < g.chromaRows; ++r)
                ReverseBytes(planes[plane] + r * strides[plane], g.chromaWidth);
    }
    return kProcessDone;
}

LProcessResult LImgProFlip::ProcessImageYUV420P(LProcessInterface& job, LImageBuffer& destination,
                                                const LImageBuffer& source) const
{
    // In place, a copy is already done; the other modes go to the overload above.
    if (&destination == &source)
        return mode == kModeCopy ? kProcessDone : ProcessImageYUV420P(job, destination);
    if (mode == kModeCopy) {
        LImageBufferCopy(destination, source);
        return kProcessDone;
    }
    if (mode == kModeHorizontal)
        return kProcessFailed;
    if (mode != kModeVertical && mode != kModeBoth)
        return kProcessDone;
    // Matching strides, sizes and codes are required before the row walks below, which use the
    // source's geometry for both buffers.
    if (!LPixelFormatIsPlanar(source.GetCode()) || !TargetMatches(destination, source))
        return kProcessFailed;

    // Luma by each buffer's flag, chroma in memory order.
    const PlanarGeometry g = Geometry(source);
    const LPixelRowWalk out = LImageRows(destination);
    const LPixelRowWalkConst in = LImageRows(source);
    for (int32_t r = 0; r < g.height; ++r) {
        if (job.IsToStop())
            return kProcessStopped;
        // Only g.width bytes are copied, unlike the packed vertical flip, so the destination's row
        // padding keeps its old content.
        std::memcpy(out.Row(g.height - 1 - r), in.Row(r), size_t(g.width));
    }
    for (int plane = 1; plane <= 2; ++plane) {
        const LPixelRowWalk outChroma = LChromaRows(destination, plane);
        const LPixelRowWalkConst inChroma = LChromaRows(source, plane);
        for (int32_t k = 0; k < g.chromaRows; ++k) {
            if (job.IsToStop())
                return kProcessStopped;
            // With 3 chroma rows, source rows 0, 1 and 2 go to rows 2, 1 and 0; the middle one is
            // copied too, since the destination starts without it.
            std::memcpy(outChroma.Row(g.chromaRows - 1 - k), inChroma.Row(k), size_t(g.chromaWidth));
        }
    }
    // Into another buffer a half turn is flipped vertically only.
    return mode == kModeVertical ? kProcessDone : kProcessFailed;
}

// Instantiates the flip templates for one pixel layout. Their bodies are in this source file, so
// code elsewhere can link only against layouts listed below. A new packed layout needs a line
// there and a case in the format switch of LImgProFlip::ProcessImage.
#define FLIP_INSTANCE(P)                                                                                          \
    template LProcessResult LImgProFlip::ProcessImage<P>(LProcessInterface&, LImageBuffer&, const LImageBuffer&)  \
        const;                                                                                                    \
    template LProcessResult LImgProFlipHorizontal::ProcessImage<P>(LProcessInterface&, LImageBuffer&);            \
    template LProcessResult LImgProFlipHorizontal::ProcessImage<P>(LProcessInterface&, LImageBuffer&,             \
                                                                   const LImageBuffer&);                          \
    template LProcessResult LImgProFlipVertical::ProcessImage<P>(LProcessInterface&, LImageBuffer&);              \
    template LProcessResult LImgProFlipVertical::ProcessImage<P>(LProcessInterface&, LImageBuffer&,               \
                                                                 const LImageBuffer&);                            \
    template LProcessResult LImgProFlipHorizontalAndVertical::ProcessImage<P>(LProcessInterface&, LImageBuffer&); \
    template LProcessResult LImgProFlipHorizontalAndVertical::ProcessImage<P>(LProcessInterface&, LImageBuffer&,  \
                                                                              const LImageBuffer&);
FLIP_INSTANCE(LPFB8G8R8A8)
FLIP_INSTANCE(LPFB8G8R8)
FLIP_INSTANCE(LPFB5G6R5)
FLIP_INSTANCE(LPFB5G5R5A1)
FLIP_INSTANCE(LPFB5G5R5X1)
#undef FLIP_INSTANCE
