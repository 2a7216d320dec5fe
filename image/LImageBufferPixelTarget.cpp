/*
 * Sizes the buffer for a decoder, hands over its top row and carries row progress and stop
 * requests between decoder and job.
 */
#include "LImageBufferPixelTarget.h"

#include "LImageCodec.h"

uint8_t* LImageBufferPixelTarget::BeginImage(int32_t width, int32_t height, size_t& stride)
{
    if (width < 1 || height < 1 || !LImageSizeWithinPixelCap(width, height))
        return nullptr;
    mBuffer.CreateIfChanged(kPixelFormatB8G8R8A8, width, height);
    if (!mBuffer.IsValid())
        return nullptr;
    // Rows go top row first into memory; a kept buffer's flag follows them.
    mBuffer.SetBottomUp(false);
    stride = mBuffer.GetStride();
    mProgress.emplace(mJob, height);
    if (!mProgress->Start()) {
        bStopped = true;
        return nullptr;
    }
    return mBuffer.GetScreenRow(0);
}

bool LImageBufferPixelTarget::RowDone()
{
    // Without a progress object, which BeginImage creates only for a valid buffer, a finished row
    // counts as a stop.
    if (mProgress && mProgress->Row())
        return true;
    bStopped = true;
    return false;
}

bool LImageBufferPixelTarget::ShouldStop()
{
    if (mJob.IsToStop())
        bStopped = true;
    // Nothing clears the flag, so a stop seen earlier keeps being reported.
    return bStopped;
}
