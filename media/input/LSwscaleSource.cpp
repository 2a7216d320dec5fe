#include "LSwscaleSource.h"

#include "LFFMPEGManager.h"
#include "LImageBufferCopy.h"
#include "LInscribeRect.h"

namespace {

// Bytes per pixel of the packed codes the centring copy handles; 0 for
// none. R8G8B8A8 is moved as 4-byte pixels like B8G8R8A8.
unsigned long PackedPixelBytes(pixelformat_t code)
{
    switch (code) {
    case kPixelFormatB8G8R8A8:
    case kPixelFormatR8G8B8A8: return 4;
    case kPixelFormatB8G8R8: return 3;
    case kPixelFormatB5G6R5:
    case kPixelFormatB5G5R5A1:
    case kPixelFormatB5G5R5X1:
    case kPixelFormatYUYV422: return 2;
    default: return 0;
    }
}

} // namespace

AVPixelFormat LSwscaleSource::GetFFmpegPixelFormat(pixelformat_t code)
{
    switch (code) {
    case kPixelFormatB8G8R8A8: return AV_PIX_FMT_BGRA;
    case kPixelFormatB8G8R8: return AV_PIX_FMT_BGR24;
    case kPixelFormatB5G6R5: return AV_PIX_FMT_RGB565LE;
    case kPixelFormatB5G5R5A1:
    case kPixelFormatB5G5R5X1: return AV_PIX_FMT_RGB555LE;
    case kPixelFormatR8G8B8A8: return AV_PIX_FMT_RGBA;
    case kPixelFormatYUYV422: return AV_PIX_FMT_YUYV422;
    case kPixelFormatYUV420P: return AV_PIX_FMT_YUV420P;
    case kPixelFormatYUVJ420P: return AV_PIX_FMT_YUVJ420P;
    default: return AV_PIX_FMT_NONE;
    }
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
    iInnerCode = inner.GetCode();
    iInnerWidth = inner.GetWidth();
    iInnerHeight = inner.GetHeight();
    mFormat = target;
    mFormat.planeLayout = kImageStoreModeBlock;
    if (target.GetCode() == iInnerCode && target.GetWidth() == iInnerWidth && target.GetHeight() == iInnerHeight &&
        LAspectRatioReduced(target.aspect) == LAspectRatioReduced(inner.aspect))
        return; // frames are copied through

    iScaledWidth = target.GetWidth();
    iScaledHeight = target.GetHeight();
    if (!stretch)
        LInscribeRect(iInnerWidth, iInnerHeight, target.GetWidth(), target.GetHeight(), iScaledWidth, iScaledHeight);
    if (m_ffmpeg.sws_getContext && m_ffmpeg.sws_scale && m_ffmpeg.sws_freeContext && inner.IsUsable() &&
        target.IsUsable() && iScaledWidth > 0 && iScaledHeight > 0)
        m_context = m_ffmpeg.sws_getContext(iInnerWidth, iInnerHeight, GetFFmpegPixelFormat(iInnerCode), iScaledWidth,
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
    if (!ReadInnerFrame(job, local, timeout))
        return false;
    // The scaler was made for the inner stream's format; a frame of any other
    // would be read past its planes.
    if (local.image.GetCode() != iInnerCode || local.image.GetWidth() != iInnerWidth ||
        local.image.GetHeight() != iInnerHeight)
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
    const unsigned long bytes = PackedPixelBytes(mFormat.GetCode());
    if (!pClip || bytes == 0)
        return false;
    RotateClipBuffer(frame.image, mIntermediate, pClip->angle, bytes, pClip->rect.left, pClip->rect.top,
                     pClip->rect.right, pClip->rect.bottom);
    return true;
}
