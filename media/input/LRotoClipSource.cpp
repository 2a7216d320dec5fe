#include "LRotoClipSource.h"

#include "LApplyImageProcess.h"

LRotoClipSource::LRotoClipSource(const LVideoSource& source, int angle, const LRectangle& rect)
    : LVideoProcessSourceBase(source)
{
    LRectangle clip = rect;
    if (!mFormat.IsUsable()) {
        iErrorCode = kVideoErrorNoSink;
        mFormat.Reset();
        pClip = std::make_unique<LImgProRotoClip>();
        pClip->angle = angle;
        pClip->rect = clip;
        return;
    }
    const int innerWidth = mFormat.image.width;
    const int innerHeight = mFormat.image.height;
    if (clip == LRectangle {}) {
        const bool sideways = angle % 180 != 0;
        clip.right = sideways ? innerHeight : innerWidth;
        clip.bottom = sideways ? innerWidth : innerHeight;
    }
    LImgProRotoClip::NormalizeRect(clip);
    const int normalized = LImgProRotoClip::NormalizeAngle(angle);
    int width = 0;
    int height = 0;
    if (LPixelFormatIsPlanar(mFormat.image.code)) {
        pClipYUV = std::make_unique<LImgProRotoClipYUV420P>();
        pClipYUV->angle = normalized;
        pClipYUV->rect = clip;
        pClipYUV->InitBlankColor();
    } else {
        pClip = std::make_unique<LImgProRotoClip>();
        pClip->angle = normalized;
        pClip->rect = clip;
    }
    LImgProRotoClip dimensions;
    dimensions.angle = normalized;
    dimensions.rect = clip;
    dimensions.GetOutputDimensions(width, height);
    mFormat.image.width = width;
    mFormat.image.height = height;
    const bool bottomUp = mFormat.image.bottomUp;
    mFormat.image.SetDefaultAlignment();
    mFormat.image.bottomUp = bottomUp;
    mFormat.planeLayout = kImageStoreModeBlock;
    if (LAspectRatioIsSet(mFormat.aspect))
        mFormat.aspect = LAspectRatio {};
}

bool LRotoClipSource::ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    LVideoFrame local;
    // A frame read while the source is in error is dropped.
    return ReadInnerFrameOfItsFormat(job, local, timeout) && !Error() && PrepareOutputFrame(frame, local) &&
        LApplyRotoClip(frame.image, local.image, pClip.get(), pClipYUV.get(), job);
}
