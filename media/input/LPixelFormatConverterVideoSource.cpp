#include "LPixelFormatConverterVideoSource.h"

#include "LConvertPixelFormat.h"

namespace {

bool IsTableCode(pixelformat_t code)
{
    return code >= 0 && code < kPixelFormatCodeCount;
}

} // namespace

LPixelFormatConverterVideoSource::LPixelFormatConverterVideoSource(const LVideoSource& source, pixelformat_t target)
    : LVideoProcessSourceBase(source)
{
    const pixelformat_t inner = mFormat.image.code;
    LImageFormat& image = mFormat.image;
    image.code = target;
    image.SetDefaultAlignment();
    if (target == kPixelFormatYUYV422 || LPixelFormatIsPlanar(target))
        image.bottomUp = false;
    mFormat.planeLayout = kImageStoreModeBlock;
    bTwoStep = IsTableCode(inner) && IsTableCode(target) &&
        LPFConvertFunc[inner * kPixelFormatCodeCount + target] == nullptr;
}

bool LPixelFormatConverterVideoSource::ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    LVideoFrame local;
    if (!ReadInnerFrame(job, local, timeout))
        return false;
    if (local.image.GetCode() == mFormat.image.code) {
        // Nothing to convert: the frame moves over, store and all.
        frame.image = std::move(local.image);
        frame.timeMs = local.timeMs;
        frame.auxiliary = local.auxiliary;
        return true;
    }
    if (local.image.GetWidth() != mFormat.image.width || local.image.GetHeight() != mFormat.image.height)
        return false; // a stream that changed size mid-way is not converted into the old size
    if (!PrepareOutputFrame(frame, local))
        return false;
    if (!bTwoStep)
        return LConvertPixelFormat(frame.image, local.image);
    mIntermediate.CreateIfChanged(kPixelFormatB8G8R8A8, mFormat.image.width, mFormat.image.height);
    mIntermediate.SetBottomUp(mFormat.image.bottomUp);
    if (!mIntermediate.IsValid()) {
        SetAllocationFailed();
        return false;
    }
    return LConvertPixelFormat(mIntermediate, local.image) && LConvertPixelFormat(frame.image, mIntermediate);
}
