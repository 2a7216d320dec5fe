/*
 * Resamples packed images by blending at most two neighbouring source pixels or rows per output,
 * with integer error steppers choosing the positions and a division table supplying the weights.
 * ProcessImageAnyFormat picks the pixel type, and ProcessImage checks the buffers and hands a
 * PackedRows to LScaleBiRows. PackedRows lets that row stepper scale a source row through DrawLine
 * and mix two scaled rows through the blender for the type.
 */
#include "LImgProScaleBi.h"

#include "LPackedPixel.h"
#include "LPixelRows.h"
#include "LScaleBiHelper.h"

#include <cstring>

namespace {

// One channel: p + floor((q - p) * w / 256), w being q's share in 256ths.
inline uint32_t BlendChannel(uint32_t p, uint32_t q, uint32_t w)
{
    // The arithmetic is signed because q may be smaller than p. With p 20, q 10 and w 64 this is
    // (5120 - 640) >> 8 = 17; w 0 gives p and w 256 gives q exactly.
    return uint32_t((int32_t(p) * 256 + (int32_t(q) - int32_t(p)) * int32_t(w)) >> 8);
}

// Pixel blends per type. The byte formats blend byte by byte; the 16-bit
// formats widen each channel to 8 bits, blend and keep the top bits.
template <class P>
struct PixelBlend {
    static void Blend(uint8_t* out, const uint8_t* p, const uint8_t* q, uint32_t w)
    {
        for (int c = 0; c < P::kBytesPerPixel; ++c)
            out[c] = uint8_t(BlendChannel(p[c], q[c], w));
    }
    static void BlendRow(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w, int32_t width)
    {
        // All bytes of a pixel share one weight, so the row is blended as a plain run of bytes,
        // alpha included where the format has it.
        LScaleBiBlendBytes(out, a, b, w, size_t(width) * P::kBytesPerPixel);
    }
};

template <class P>
struct WordBlend {
    using Layout = LPackedPixel<P>;
    static constexpr uint16_t kXBit = 0x8000;

    static void Blend(uint8_t* out, const uint8_t* p, const uint8_t* q, uint32_t w)
    {
        const LPixelChannels a = Layout::Read(p);
        const LPixelChannels b = Layout::Read(q);
        LPixelChannels r;
        r.red = Narrow<Layout::kRedBits>(BlendChannel(Widen<Layout::kRedBits>(a.red), Widen<Layout::kRedBits>(b.red), w));
        r.green = Narrow<Layout::kGreenBits>(
            BlendChannel(Widen<Layout::kGreenBits>(a.green), Widen<Layout::kGreenBits>(b.green), w));
        r.blue =
            Narrow<Layout::kBlueBits>(BlendChannel(Widen<Layout::kBlueBits>(a.blue), Widen<Layout::kBlueBits>(b.blue), w));
        r.alpha = 0;
        // The one-bit alpha is blended as 0 or 255 and set again from 128 upwards. An exact tie, w
        // 128 with one side set, gives 127 and so a clear bit.
        if constexpr (Layout::kAlphaBits == 1)
            r.alpha = BlendChannel(a.alpha ? 255 : 0, b.alpha ? 255 : 0, w) >> 7;
        // Red sits above green and green above blue, so the shifts follow from the channel widths.
        // Formats without an alpha bit leave r.alpha at 0, which keeps the shift by 15 from
        // disturbing red's top bit.
        uint16_t word = uint16_t(r.red << (Layout::kGreenBits + Layout::kBlueBits) | r.green << Layout::kBlueBits |
                                 r.blue | r.alpha << 15);
        if constexpr (P::kCode == kPixelFormatB5G5R5X1)
            word |= kXBit; // a blended pixel is always marked
        LStoreWord(out, word);
    }
    static void BlendRow(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w, int32_t width)
    {
        for (int32_t x = 0; x < width; ++x)
            Blend(out + 2 * x, a + 2 * x, b + 2 * x, w);
    }

    template <int Bits>
    static uint32_t Widen(uint32_t v)
    {
        return LConvertChannel<Bits, 8>(v);
    }
    template <int Bits>
    static uint32_t Narrow(uint32_t v)
    {
        return v >> (8 - Bits);
    }
};

// Two-byte pixels have channels that straddle byte borders and must be unpacked before blending;
// other sizes can be blended byte by byte.
template <class P>
using Blender = std::conditional_t<P::kBytesPerPixel == 2, WordBlend<P>, PixelBlend<P>>;

template <class P>
inline void CopyPixel(uint8_t* dst, const uint8_t* src)
{
    std::memcpy(dst, src, P::kBytesPerPixel);
}

// Whether a buffer may be scaled: usable in its own code, which is P's.
template <class P>
bool Usable(const LImageBuffer& buffer)
{
    return LPixelBufferUsable(buffer, P::kCode);
}

// The vertical scheme's view of one scaling call.
template <class P>
struct PackedRows {
    const LImgProScaleBi& scaler;
    LPixelRowWalk dst;
    LPixelRowWalkConst src;
    int32_t dstWidth;
    int32_t srcWidth;

    uint8_t* Row(int32_t d) { return dst.Row(d); }
    // DrawLine takes the index of the last pixel, not the width, hence the - 1 on both sides.
    void Scale(uint8_t* out, int32_t s) { scaler.DrawLine<P>(out, src.Row(s), dstWidth - 1, srcWidth - 1); }
    void Blend(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w)
    {
        Blender<P>::BlendRow(out, a, b, w, dstWidth);
    }
};

} // namespace

// Scales one row with a Bresenham-style stepper whose error term e decides, step by step, whether
// the longer side advances alone or both advance. The arguments are last indices, and a negative
// one means an empty row that is left unwritten. Without a table of its own the object falls back
// to arScaleBiHelperDivTable.
template <class P>
void LImgProScaleBi::DrawLine(uint8_t* dst, const uint8_t* src, int32_t dstLast, int32_t srcLast) const
{
    constexpr int kSize = P::kBytesPerPixel;
    const uint8_t* table = pDivTable ? pDivTable : arScaleBiHelperDivTable;
    if (dstLast < 0 || srcLast < 0)
        return;
    auto out = [&](int32_t i) { return dst + ptrdiff_t(i) * kSize; };
    auto in = [&](int32_t i) { return src + ptrdiff_t(i) * kSize; };

    // The first pixel is copied.
    CopyPixel<P>(dst, src);

    if (dstLast < srcLast) {
        // Shrinking: each output follows the source pixels skipped before it.
        int64_t e = 2 * int64_t(dstLast) - srcLast;
        // n counts the source pixels skipped since the last output, d is the last output written
        // and s the current source pixel. Going from 5 pixels to 3, output 1 copies source 1,
        // source 2 is skipped, and output 2 blends sources 2 and 3 with n = 1.
        int32_t n = 0, d = 0, s = 0;
        for (int32_t i = 0; i < srcLast; ++i) {
            ++s;
            if (e < 0) {
                ++n;
                e += 2 * int64_t(dstLast);
            } else {
                ++d;
                if (n == 0)
                    CopyPixel<P>(out(d), in(s));
                else
                    Blender<P>::Blend(out(d), in(s - 1), in(s), LScaleBiStep(table, n));
                n = 0;
                e += 2 * (int64_t(dstLast) - srcLast);
            }
        }
        // By now d equals dstLast. When 2 * dstLast is below srcLast the error ends negative, and
        // the last output is written again from the final two source pixels. From 5 pixels to 2,
        // output 1 first blends sources 1 and 2, then is replaced by a blend of 3 and 4.
        if (e < 0) {
            if (n == 0)
                CopyPixel<P>(out(d), in(s));
            else
                Blender<P>::Blend(out(d), in(s - 1), in(s), LScaleBiStep(table, n));
        }
        return;
    }

    // Growing or equal: anchors take source pixels, the positions pending
    // between two anchors get blends of them.
    int64_t e = 2 * int64_t(srcLast) - dstLast;
    // a is the last anchor's output position, and n counts the outputs pending after it. From 2
    // pixels to 4, output 2 becomes the anchor for source 1, output 1 blends sources 0 and 1, and
    // output 3 is left for the tail loop. With equal widths e never goes negative, so each pixel
    // is copied.
    int32_t n = 0, a = 0, s = 0;
    for (int32_t i = 0; i < dstLast; ++i) {
        if (e < 0) {
            ++n;
            e += 2 * int64_t(srcLast);
        } else {
            ++s;
            CopyPixel<P>(out(a + n + 1), in(s));
            for (int32_t k = 1; k <= n; ++k)
                Blender<P>::Blend(out(a + k), in(s - 1), in(s), LScaleBiWeight(table, k, n));
            a += n + 1;
            n = 0;
            e += 2 * (int64_t(srcLast) - dstLast);
        }
    }
    // Outputs after the last anchor have no right-hand neighbour to blend with, so they repeat the
    // last source pixel.
    for (int32_t k = 1; k <= n; ++k)
        CopyPixel<P>(out(a + k), in(s));
}

// The job is not consulted, so a call that passes the checks runs to the end. A null pDivTable is
// refused here although DrawLine has a fallback, because the same pointer also goes to
// LScaleBiRows.
template <class P>
LProcessResult LImgProScaleBi::ProcessImage(LProcessInterface&, LImageBuffer& dst, const LImageBuffer& src) const
{
    // Sizes of 1 and unusable buffers are refused before anything is written.
    if (dst.GetWidth() == 1 || src.GetWidth() == 1 || dst.GetHeight() == 1 || src.GetHeight() == 1)
        return kProcessFailed;
    if (!Usable<P>(dst) || !Usable<P>(src) || !pDivTable)
        return kProcessFailed;

    // Rows in image order in each buffer by its own flag.
    PackedRows<P> rows{*this, LImageRows(dst), LImageRows(src), dst.GetWidth(), src.GetWidth()};
    // 3 and 4. Rows placed by the midpoint stepper.
    LScaleBiRows(rows, pDivTable, dst.GetHeight(), src.GetHeight());
    return kProcessDone;
}

LProcessResult LImgProScaleBi::ProcessImageAnyFormat(LProcessInterface& job, LImageBuffer& dst,
                                                     const LImageBuffer& src) const
{
    // No conversion takes place: the two codes must be equal, and the single code then selects the
    // instance for both buffers.
    if (dst.GetCode() != src.GetCode())
        return kProcessFailed;
    switch (src.GetCode()) {
    case kPixelFormatB8G8R8A8:
        return ProcessImage<LPFB8G8R8A8>(job, dst, src);
    case kPixelFormatB8G8R8:
        return ProcessImage<LPFB8G8R8>(job, dst, src);
    case kPixelFormatB5G6R5:
        return ProcessImage<LPFB5G6R5>(job, dst, src);
    case kPixelFormatB5G5R5A1:
        return ProcessImage<LPFB5G5R5A1>(job, dst, src);
    case kPixelFormatB5G5R5X1:
        return ProcessImage<LPFB5G5R5X1>(job, dst, src);
    default:
        return kProcessFailed;
    }
}

// The template bodies are defined in this source file, so other files can link only to the
// instances listed here. A new pixel type needs an entry here as well as a case in
// ProcessImageAnyFormat.
#define SCALEBI_INSTANCE(P)                                                                                         \
    template LProcessResult LImgProScaleBi::ProcessImage<P>(LProcessInterface&, LImageBuffer&, const LImageBuffer&) \
        const;                                                                                                      \
    template void LImgProScaleBi::DrawLine<P>(uint8_t*, const uint8_t*, int32_t, int32_t) const;
SCALEBI_INSTANCE(LPFB8G8R8A8)
SCALEBI_INSTANCE(LPFB8G8R8)
SCALEBI_INSTANCE(LPFB5G6R5)
SCALEBI_INSTANCE(LPFB5G5R5A1)
SCALEBI_INSTANCE(LPFB5G5R5X1)
#undef SCALEBI_INSTANCE
