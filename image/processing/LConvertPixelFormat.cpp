/*
 * Picks a converter for two image buffers from an 11 x 11 table of function pointers, where the
 * source code selects the row and the destination code the column. A filled entry is called
 * directly and its result is returned as it stands. For an empty entry the table is read twice
 * more, for the step into B8G8R8A8 and the step out of it, and both must exist before a temporary
 * image is made. The order of the entries must therefore follow the numeric format codes.
 */
#include "LConvertPixelFormat.h"

#include "LConvertPixelFormatRGB.h"
#include "LConvertRGBToYUV.h"
#include "LConvertYUVToRGB.h"
#include "LImageBuffer.h"
#include "LImageBufferCopy.h"

namespace {

// The plain copy of the diagonal, with the converters' report.
bool CopySameFormat(LImageBuffer& dst, const LImageBuffer& src)
{
    // The source's code is demanded of both buffers, so a destination of another format is
    // refused. Two buffers with the same store also get false, and nothing is copied.
    if (!LPixelBuffersMatch(dst, src.GetCode(), src, src.GetCode()) || dst.GetStore() == src.GetStore())
        return false;
    LImageBufferCopy(dst, src);
    return true;
}

using B8G8R8A8 = LPFB8G8R8A8;
using B8G8R8 = LPFB8G8R8;
using B5G6R5 = LPFB5G6R5;
using B5G5R5A1 = LPFB5G5R5A1;
using B5G5R5X1 = LPFB5G5R5X1;
using R8G8B8A8 = LPFR8G8B8A8;
using Studio = LConvertYUVBaseCCIR;
using Full = LConvertYUVBase;

// The destination comes first here, while the table's rows are sources: row 1, column 2 holds
// RGB<B5G6R5, B8G8R8>.
template <class Dst, class Src>
constexpr LPFConvertFuncType RGB = LConvertPixelFormatRGB<Dst, Src>;

constexpr LPFConvertFuncType copy = CopySameFormat;
// Both names are null, so the table alone does not tell them apart at run time. What makes a pair
// work through the temporary is that its row has an entry in column 0 and its column has one in
// row 0.
constexpr LPFConvertFuncType via = nullptr; // through B8G8R8A8
constexpr LPFConvertFuncType none = nullptr;

} // namespace

// clang-format off
const LPFConvertFuncType LPFConvertFunc[kPixelFormatCodeCount * kPixelFormatCodeCount] = {
    // 0 B8G8R8A8
    copy, RGB<B8G8R8, B8G8R8A8>, RGB<B5G6R5, B8G8R8A8>, RGB<B5G5R5A1, B8G8R8A8>, RGB<B5G5R5X1, B8G8R8A8>,
    RGB<R8G8B8A8, B8G8R8A8>, LConvertB8G8R8A8ToYUYV422, LConvertB8G8R8A8ToYUV420P<LConvertRGBToYUV420PBase>,
    LConvertB8G8R8A8ToYUV420P<LConvertRGBToYUVJ420PBase>, none, none,
    // 1 B8G8R8
    LConvertPixelFormatRGBtoRGBA, copy, RGB<B5G6R5, B8G8R8>, RGB<B5G5R5A1, B8G8R8>, RGB<B5G5R5X1, B8G8R8>,
    RGB<R8G8B8A8, B8G8R8>, via, via, via, none, none,
    // 2 B5G6R5
    RGB<B8G8R8A8, B5G6R5>, RGB<B8G8R8, B5G6R5>, copy, RGB<B5G5R5A1, B5G6R5>, RGB<B5G5R5X1, B5G6R5>,
    RGB<R8G8B8A8, B5G6R5>, via, via, via, none, none,
    // 3 B5G5R5A1
    RGB<B8G8R8A8, B5G5R5A1>, RGB<B8G8R8, B5G5R5A1>, RGB<B5G6R5, B5G5R5A1>, copy, RGB<B5G5R5X1, B5G5R5A1>,
    RGB<R8G8B8A8, B5G5R5A1>, via, via, via, none, none,
    // 4 B5G5R5X1
    RGB<B8G8R8A8, B5G5R5X1>, RGB<B8G8R8, B5G5R5X1>, RGB<B5G6R5, B5G5R5X1>, RGB<B5G5R5A1, B5G5R5X1>, copy,
    RGB<R8G8B8A8, B5G5R5X1>, via, via, via, none, none,
    // 5 R8G8B8A8
    RGB<B8G8R8A8, R8G8B8A8>, RGB<B8G8R8, R8G8B8A8>, RGB<B5G6R5, R8G8B8A8>, RGB<B5G5R5A1, R8G8B8A8>,
    RGB<B5G5R5X1, R8G8B8A8>, copy, via, via, via, none, none,
    // 6 YUYV 4:2:2
    LConvertYUYV422To<B8G8R8A8>, LConvertYUYV422To<B8G8R8>, LConvertYUYV422To<B5G6R5>, LConvertYUYV422To<B5G5R5A1>,
    LConvertYUYV422To<B5G5R5X1>, via, copy, LConvertYUYV422ToYUV420P, via, none, none,
    // 7 YUV 4:2:0 studio range
    LConvertYUV420PToB8G8R8A8CCIR, LConvertYUV420PTo<B8G8R8, Studio>, LConvertYUV420PTo<B5G6R5, Studio>,
    LConvertYUV420PTo<B5G5R5A1, Studio>, LConvertYUV420PTo<B5G5R5X1, Studio>, via, LConvertYUV420PToYUYV422, copy,
    LConvertYUV420PToYUVJ420P, none, none,
    // 8 YUV 4:2:0 full range
    LConvertYUVJ420PToB8G8R8A8, LConvertYUV420PTo<B8G8R8, Full>, LConvertYUV420PTo<B5G6R5, Full>,
    LConvertYUV420PTo<B5G5R5A1, Full>, LConvertYUV420PTo<B5G5R5X1, Full>, via, via, LConvertYUVJ420PToYUV420P, copy,
    none, none,
    // 9 4-bit
    none, none, none, none, none, none, none, none, none, none, none,
    // 10 I8
    none, none, none, none, none, none, none, none, none, none, none,
};
// clang-format on

bool LConvertPixelFormat(LImageBuffer& dst, const LImageBuffer& src)
{
    // Codes as unsigned numbers, so -1 is out of range too.
    const uint32_t from = static_cast<uint32_t>(src.GetCode());
    const uint32_t to = static_cast<uint32_t>(dst.GetCode());
    // This must come before any table access. A code of -1 has become 4294967295 and fails here,
    // while the largest accepted pair, 10 and 10, gives index 120, the last entry.
    if (from >= kPixelFormatCodeCount || to >= kPixelFormatCodeCount)
        return false;

    // A direct converter.
    if (const LPFConvertFuncType direct = LPFConvertFunc[from * kPixelFormatCodeCount + to])
        return direct(dst, src);

    // 3-4. Two steps through B8G8R8A8. A destination without a converter
    // from B8G8R8A8 (4-bit, I8) would only drop the result, so the
    // temporary is not even made.
    const LPFConvertFuncType toIntermediate = LPFConvertFunc[from * kPixelFormatCodeCount + kPixelFormatB8G8R8A8];
    // For B8G8R8 (1) to YUYV (6), entry 17 is null, so entry 11 supplies the first step and entry
    // 6 the second.
    const LPFConvertFuncType fromIntermediate = LPFConvertFunc[kPixelFormatB8G8R8A8 * kPixelFormatCodeCount + to];
    if (!toIntermediate || !fromIntermediate)
        return false;
    // The second step would refuse such a destination as well, but only after the temporary had
    // been allocated and filled.
    if (dst.GetWidth() != src.GetWidth() || dst.GetHeight() != src.GetHeight() || !dst.IsValid())
        return false;
    LImageBuffer intermediate;
    // If this gets no storage, the first converter returns false and the second is not run, so dst
    // stays unchanged.
    intermediate.Create(kPixelFormatB8G8R8A8, src.GetWidth(), src.GetHeight());
    intermediate.SetBottomUp(src.IsBottomUp());
    // The temporary's storage goes with it on return.
    return toIntermediate(intermediate, src) && fromIntermediate(dst, intermediate);
}
