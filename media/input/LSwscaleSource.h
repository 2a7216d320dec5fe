#pragma once
// Converts and scales in one step with the FFmpeg software scaler, when the
// FFmpeg libraries are loaded: the whole picture stretched to the target
// size, or fitted inside it with its proportions on a black canvas. Without
// the scaler the source is an error source with code 2 from the start (the
// openers then use the bilinear scaler).

#include "FFmpegLibrary.h"
#include "LImgProRotoClip.h"
#include "LImgProRotoClipYUV420P.h"
#include "LVideoProcessSourceBase.h"

#include <memory>

class LSwscaleSource : public LVideoProcessSourceBase {
public:
    LSwscaleSource(const LVideoSource& source, const LVideoFormat& target, bool stretch);
    ~LSwscaleSource() override;

    bool ReadFrame(LProcessInterface& job, LVideoFrame& frame, unsigned timeout) override;

    // The FFmpeg pixel format of a system code (AV_PIX_FMT_NONE for none).
    static AVPixelFormat GetFFmpegPixelFormat(pixelformat_t code);
    // Describes an image buffer's planes to FFmpeg without copying: a
    // bottom-up buffer as its last row with a negative line size. Touches
    // only the plane pointers and line sizes.
    static void CreateAVFrame(AVFrame* picture, const LImageBuffer& buffer);

    int GetScaledWidth() const { return iScaledWidth; }
    int GetScaledHeight() const { return iScaledHeight; }

private:
    const platform::FFmpegLibrary& m_ffmpeg;
    SwsContext* m_context = nullptr;
    int iScaledWidth = 0;
    int iScaledHeight = 0;
    std::unique_ptr<LImgProRotoClip> pClip;
    std::unique_ptr<LImgProRotoClipYUV420P> pClipYUV;
    LImageBuffer mIntermediate; // the scaled picture before centring, when fitting
};
