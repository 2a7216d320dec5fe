/*
 * Checks a pair of frames and hands them to a turn-and-clip operation or a bilinear scaler. Packed
 * turn-and-clip needs only the pixel size, while the scalers get R8G8B8A8 frames through temporary
 * views labelled B8G8R8A8, which share the frame's memory, so results land directly in the output.
 * A pair that fails the checks is left unwritten.
 */
#include "LApplyImageProcess.h"

#include <memory>

namespace {

// Another buffer's pixels, not owned.
class BorrowedStore : public LImageBufferStore {
public:
    // The cast lets one class serve both directions; a view made from an input must only be read.
    explicit BorrowedStore(const uint8_t* data) { pData = const_cast<uint8_t*>(data); }
};

// The pixels of a valid 4-byte R8G8B8A8 buffer seen as B8G8R8A8, without a copy.
LImageBuffer AsB8G8R8A8(const LImageBuffer& buffer)
{
    // Size, strides and orientation carry over and only the code changes. The view holds a bare
    // pointer, so it must not outlive the buffer.
    LImageFormat format = buffer.GetFormat();
    format.code = kPixelFormatB8G8R8A8;
    LImageBuffer view;
    view.AdoptStore(std::make_unique<BorrowedStore>(buffer.GetPlaneData(0)), kImageStoreModeBlock, format);
    return view;
}

bool BothValid(const LImageBuffer& out, const LImageBuffer& in)
{
    return out.IsValid() && in.IsValid();
}

} // namespace

unsigned long LRotoClipPixelBytes(pixelformat_t code)
{
    switch (code) {
    case kPixelFormatB8G8R8A8:
    case kPixelFormatR8G8B8A8: return 4;
    case kPixelFormatB8G8R8: return 3;
    case kPixelFormatB5G6R5:
    case kPixelFormatB5G5R5A1:
    case kPixelFormatB5G5R5X1: return 2;
    default: return 0;
    }
}

void LApplyImageProcess(LImageBuffer& out, const LImageBuffer& in, LImgProRotoClip& op)
{
    LProcessInterfaceVoid job;
    LApplyImageProcess(out, in, op, job);
}

LProcessResult LApplyImageProcess(LImageBuffer& out, const LImageBuffer& in, LImgProRotoClip& op,
                                  LProcessInterface& /*job*/)
{
    const unsigned long bytes = LRotoClipPixelBytes(in.GetCode());
    // One pixel size is passed for both buffers, so their codes must be equal.
    if (bytes == 0 || !BothValid(out, in) || out.GetCode() != in.GetCode())
        return kProcessFailed;
    RotateClipBuffer(out, in, op.angle, bytes, op.rect.left, op.rect.top, op.rect.right, op.rect.bottom);
    return kProcessDone;
}

bool LApplyRotoClip(LImageBuffer& out, const LImageBuffer& in, LImgProRotoClip* packed,
                    const LImgProRotoClipYUV420P* yuv, LProcessInterface& job)
{
    // A planar operation takes precedence without fallback: a packed frame then returns false even
    // when packed is set.
    if (yuv) {
        if (!BothValid(out, in) || !LPixelFormatIsPlanar(in.GetCode()))
            return false;
        yuv->ProcessImage(out, in);
        return true;
    }
    return packed && LApplyImageProcess(out, in, *packed, job) == kProcessDone;
}

void LApplyImageProcess(LImageBuffer& out, const LImageBuffer& in, LImgProScaleBi& scaler)
{
    if (!BothValid(out, in) || out.GetCode() != in.GetCode())
        return;
    LProcessInterfaceVoid job;
    if (in.GetCode() == kPixelFormatR8G8B8A8) {
        // The output view is a named variable because the scaler writes through it; the input view
        // lasts until the call ends.
        LImageBuffer outView = AsB8G8R8A8(out);
        scaler.ProcessImageAnyFormat(job, outView, AsB8G8R8A8(in));
        return;
    }
    scaler.ProcessImageAnyFormat(job, out, in);
}

void LApplyScaleBiFast(LImageBuffer& out, const LImageBuffer& in, const LImgProScaleBiFast& scaler)
{
    if (!BothValid(out, in) || out.GetCode() != in.GetCode())
        return;
    if (in.GetCode() == kPixelFormatR8G8B8A8) {
        LImageBuffer outView = AsB8G8R8A8(out);
        scaler.ScaleBiB8G8R8A8(outView, AsB8G8R8A8(in));
        return;
    }
    scaler.ScaleBiB8G8R8A8(out, in);
}
