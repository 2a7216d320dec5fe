/*
 * Reads a frame from the inner source and copies a centred rectangle of it into a frame of the new
 * size. The constructor fixes the rectangle and the clip object once; ReadFrame reuses them for
 * every frame.
 */
#include "LVideoResizeSource.h"

#include "LApplyImageProcess.h"

LVideoResizeSource::LVideoResizeSource(const LVideoSource& source, int width, int height)
    : LVideoProcessSourceBase(source)
{
    // Read before the output size overwrites these fields.
    const int innerWidth = mFormat.image.width;
    const int innerHeight = mFormat.image.height;
    mFormat.image.width = width;
    mFormat.image.height = height;
    mFormat.image.SetDefaultAlignment();
    mFormat.planeLayout = kImageStoreModeBlock;
    // Each half truncated on its own: an odd border goes to the left and top.
    mRect.left = innerWidth / 2 - width / 2;
    // 720x576 to 640x480 gives left 40, top 48, right 680, bottom 528; padding 640 to 720 wide
    // gives left -40.
    mRect.top = innerHeight / 2 - height / 2;
    mRect.right = mRect.left + width;
    mRect.bottom = mRect.top + height;
    if (LPixelFormatIsPlanar(mFormat.image.code)) {
        pClipYUV = std::make_unique<LImgProRotoClipYUV420P>();
        // A copy is normalised, so GetRectangle still reports the exact centred rectangle.
        LRectangle rect = mRect;
        pClipYUV->rect = LImgProRotoClip::NormalizeRect(rect);
        pClipYUV->InitBlankColor();
    } else {
        pClip = std::make_unique<LImgProRotoClip>();
        pClip->rect = mRect;
    }
}

bool LVideoResizeSource::ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    LVideoFrame local;
    // Each step runs only if the one before succeeded; exactly one of the two clip pointers is
    // set.
    return ReadInnerFrameOfItsFormat(job, local, timeout) && PrepareOutputFrame(frame, local) &&
        LApplyRotoClip(frame.image, local.image, pClip.get(), pClipYUV.get(), job);
}
