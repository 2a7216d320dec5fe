#include "LVideoScaleBiSource.h"

#include "LApplyImageProcess.h"
#include "LScaleBiHelper.h"

LVideoScaleBiSource::LVideoScaleBiSource(const LVideoSource& source, int width, int height)
    : LVideoProcessSourceBase(source)
{
    const uint8_t* table = LScaleBiHelperGetDivTable();
    mScalerYUV.pDivTable = table;
    mScalerFast.pDivTable = table;
    mScaler.pDivTable = table;
    const bool bottomUp = mFormat.image.bottomUp;
    mFormat.image.width = width;
    mFormat.image.height = height;
    mFormat.image.SetDefaultAlignment();
    mFormat.image.bottomUp = bottomUp;
    mFormat.planeLayout = kImageStoreModeBlock;
}

bool LVideoScaleBiSource::ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    LVideoFrame local;
    if (!ReadInnerFrameOfItsFormat(job, local, timeout) || !PrepareOutputFrame(frame, local))
        return false;
    switch (mFormat.image.code) {
    case kPixelFormatYUV420P:
    case kPixelFormatYUVJ420P:
        // The kernel wants both in one orientation; YUV frames are top-down.
        if (local.image.IsBottomUp() != frame.image.IsBottomUp())
            frame.image.SetBottomUp(local.image.IsBottomUp());
        mScalerYUV.ScaleBiYUVP(frame.image, local.image);
        return true;
    case kPixelFormatB8G8R8A8:
    case kPixelFormatR8G8B8A8:
        LApplyScaleBiFast(frame.image, local.image, mScalerFast);
        return true;
    default:
        LApplyImageProcess(frame.image, local.image, mScaler);
        return true;
    }
}
