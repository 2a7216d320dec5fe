#include "LSwscaleSource.h"

#include "LApplyImageProcess.h"
#include "LFFMPEGManager.h"
#include "LFFMPEGSourceManager.h"
#include "LImageBufferCopy.h"
#include "LInscribeRect.h"

AVPixelFormat LSwscaleSource::GetFFmpegPixelFormat(pixelformat_t code)
{
    return LFFMPEGSourceManager::ToFFmpegPixelFormat(code);
}

void LSwscaleSource::CreateAVFrame(AVFrame* picture, const LImageBuffer& buffer)
{
    const LImageFormat& f = buffer.GetFormat();
    uint8_t* first = const_cast<uint8_t*>(buffer.GetPlaneData(0));
    if (first && f.bottomUp && f.height > 0) {
        picture->data[0] = first + ptrdiff_t(f.height - 1) * f.stride;
        picture->linesize[0] = -int(f.stride);
    } else {
        picture->data[0] = first;
        picture->linesize[0] = int(f.stride);
    }
    if (LPixelFormatIsPlanar(f.code)) {
        picture->data[1] = const_cast<uint8_t*>(buffer.GetPlaneData(1));
        picture->data[2] = const_cast<uint8_t*>(buffer.GetPlaneData(2));
        picture->linesize[1] = int(f.strideU);
        picture->linesize[2] = int(f.strideV);
    }
}

LSwscaleSource::LSwscaleSource(const LVideoSource& source, const LVideoFormat& target, bool stretch)
    : LVideoProcessSourceBase(source), m_ffmpeg(LFFMPEGManager::Get())
{
    const LVideoFormat& inner = source->GetFormat();
    const pixelformat_t innerCode = inner.GetCode();
    const int innerWidth = inner.GetWidth();
    const int innerHeight = inner.GetHeight();
    mFormat = target;
    mFormat.planeLayout = kImageStoreModeBlock;
    if (target.GetCode() == innerCode && target.GetWidth() == innerWidth && target.GetHeight() == innerHeight &&
        LAspectRatioReduced(target.aspect) == LAspectRatioReduced(inner.aspect))
        return; // frames are copied through

    iScaledWidth = target.GetWidth();
    iScaledHeight = target.GetHeight();
    if (!stretch)
        LInscribeRect(innerWidth, innerHeight, target.GetWidth(), target.GetHeight(), iScaledWidth, iScaledHeight);
    if (m_ffmpeg.sws_getContext && m_ffmpeg.sws_scale && m_ffmpeg.sws_freeContext && inner.IsUsable() &&
        target.IsUsable() && iScaledWidth > 0 && iScaledHeight > 0)
        m_context = m_ffmpeg.sws_getContext(innerWidth, innerHeight, GetFFmpegPixelFormat(innerCode), iScaledWidth,
                                            iScaledHeight, GetFFmpegPixelFormat(target.GetCode()), SWS_BICUBIC,
                                            nullptr, nullptr, nullptr);
    if (!m_context) {
        iErrorCode = kVideoErrorNoSink;
        mFormat.Reset();
        return;
    }
    if (iScaledWidth == target.GetWidth() && iScaledHeight == target.GetHeight())
        return;

    // Fitting: the scaled picture is centred on the target canvas.
    const pixelformat_t code = target.GetCode();
    mIntermediate.Create(code, iScaledWidth, iScaledHeight);
    LRectangle rect;
    rect.left = iScaledWidth / 2 - target.GetWidth() / 2;
    rect.top = iScaledHeight / 2 - target.GetHeight() / 2;
    rect.right = rect.left + target.GetWidth();
    rect.bottom = rect.top + target.GetHeight();
    if (LPixelFormatIsPlanar(code)) {
        pClipYUV = std::make_unique<LImgProRotoClipYUV420P>();
        pClipYUV->rect = LImgProRotoClip::NormalizeRect(rect);
        pClipYUV->InitBlankColor();
    } else {
        pClip = std::make_unique<LImgProRotoClip>();
        pClip->rect = rect;
    }
}

LSwscaleSource::~LSwscaleSource()
{
    if (m_context)
        m_ffmpeg.sws_freeContext(m_context);
}

bool LSwscaleSource::ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout)
{
    LVideoFrame local;
    if (!ReadInnerFrameOfItsFormat(job, local, timeout))
        return false;
    if (Error() || !PrepareOutputFrame(frame, local))
        return false;
    if (!m_context) {
        LImageBufferCopy(frame.image, local.image);
        return true;
    }
    const bool fitting = pClip || pClipYUV;
    if (fitting && !mIntermediate.IsValid()) {
        SetAllocationFailed();
        return false;
    }
    LImageBuffer& scaled = fitting ? mIntermediate : frame.image;
    AVFrame in {};
    AVFrame out {};
    CreateAVFrame(&in, local.image);
    CreateAVFrame(&out, scaled);
    if (m_ffmpeg.sws_scale(m_context, in.data, in.linesize, 0, local.image.GetHeight(), out.data, out.linesize) <= 0)
        return false;
    if (!fitting)
        return true;
    if (pClipYUV) {
        pClipYUV->ProcessImage(frame.image, mIntermediate);
        return true;
    }
    const unsigned long bytes = LRotoClipPixelBytes(mFormat.GetCode());
    if (!pClip || bytes == 0)
        return false;
    RotateClipBuffer(frame.image, mIntermediate, pClip->angle, bytes, pClip->rect.left, pClip->rect.top,
                     pClip->rect.right, pClip->rect.bottom);
    return true;
}
