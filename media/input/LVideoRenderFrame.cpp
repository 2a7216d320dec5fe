/*
 * Keeps one picture as a B8G8R8A8 image behind a lock and works out where such a picture is drawn.
 * InitFrame must succeed before CopyFrom takes anything, because copying only fills the store made
 * there, clipping or zero-padding the frame to fit. The fit calculation is static: it uses no slot
 * and takes no lock.
 */
#include "LVideoRenderFrame.h"

#include <algorithm>
#include <cstring>

LVideoRenderFrame::LVideoRenderFrame()
{
    mFrame.timeMs = -1;
}

bool LVideoRenderFrame::InitFrame(const LVideoFormat& format)
{
    LRecursiveMutexLocker locker(mLock);
    if (mFrame.image.GetStoreMode() != kImageStoreModeBlock)
        mFrame.Reset();
    mFrame.image.Create(kPixelFormatB8G8R8A8, format.GetWidth(), format.GetHeight());
    if (!mFrame.image.IsValid())
        mFrame.Reset();
    mFrame.timeMs = -1;
    mFrame.auxiliary = 0;
    return mFrame.image.IsValid();
}

bool LVideoRenderFrame::CanCopy(const LVideoFrame& frame)
{
    // The product is widened to 64 bits so that a huge width cannot wrap and pass; CopyFrom relies
    // on rows holding that many bytes.
    return frame.image.GetCode() == kPixelFormatB8G8R8A8 && frame.IsValid() &&
           frame.image.GetStride() >= uint64_t(frame.image.GetWidth()) * 4;
}

bool LVideoRenderFrame::CopyFrom(const LVideoFrame& frame)
{
    if (!CanCopy(frame))
        return false;
    LRecursiveMutexLocker locker(mLock);
    LImageBuffer& slot = mFrame.image;
    if (!slot.IsValid())
        return false;
    const LImageBuffer& from = frame.image;
    const int32_t rows = std::min(from.GetHeight(), slot.GetHeight());
    const uint32_t slotStride = slot.GetStride();
    // One memcpy needs identical row layout; a bottom-up source goes row by row so that
    // GetScreenRow can put it in screen order.
    if (from.GetWidth() == slot.GetWidth() && from.GetHeight() == slot.GetHeight() &&
        from.GetStride() == slotStride && !from.IsBottomUp()) {
        memcpy(slot.GetPlaneData(0), from.GetPlaneData(0), size_t(slotStride) * size_t(rows));
    } else {
        // Only the pixels of a row are copied: a narrower frame's padding
        // would otherwise show as a stripe.
        const size_t fromBytes = size_t(from.GetWidth()) * 4;
        // With a slot stride of 256, a 100-pixel row (400 bytes) is cut to 256, and a 32-pixel row
        // copies 128 and clears 128.
        const size_t copied = std::min(fromBytes, size_t(slotStride));
        for (int32_t row = 0; row < rows; ++row) {
            uint8_t* to = slot.GetScreenRow(row);
            memcpy(to, from.GetScreenRow(row), copied);
            if (copied < slotStride)
                memset(to + copied, 0, slotStride - copied);
        }
        // Rows below a shorter frame are cleared, or the slot's previous picture would stay
        // visible there.
        for (int32_t row = rows; row < slot.GetHeight(); ++row)
            memset(slot.GetScreenRow(row), 0, slotStride);
    }
    mFrame.timeMs = frame.timeMs;
    mFrame.auxiliary = frame.auxiliary;
    return true;
}

void LVideoRenderFrame::FitTextureToControl(float controlWidth, float controlHeight, const LVideoFormat& format,
                                            float& x, float& y, float& width, float& height)
{
    const int32_t formatWidth = format.GetWidth();
    const int32_t formatHeight = format.GetHeight();
    x = y = 0;
    width = controlWidth;
    height = controlHeight;
    if (formatWidth <= 0 || formatHeight <= 0 || controlWidth <= 0 || controlHeight <= 0)
        return;
    int32_t shownWidth = formatWidth;
    if (LAspectRatioIsSet(format.aspect)) {
        const double stretch =
            double(format.aspect.num) * formatHeight / (double(format.aspect.den) * formatWidth);
        // Adding 3.5, truncating and clearing the low two bits gives a multiple of 4: 720x576 at
        // 16:9 stays at 1024, while 853.3 becomes 856.
        const double shown = formatWidth * stretch + 3.5;
        // A ratio too far off to mean anything leaves the width alone.
        if (shown >= 4.0 && shown < double(1 << 30))
            shownWidth = int32_t(shown) & ~3;
    }
    const float picture = float(shownWidth) / float(formatHeight);
    const float control = controlWidth / controlHeight;
    // 1024x576 in an 800x800 control: 1.78 > 1, so height becomes 450 and y 175.
    if (picture > control)
        height = control / picture * controlHeight;
    else if (picture < control)
        width = picture / control * controlWidth;
    x = (controlWidth - width) * 0.5f;
    y = (controlHeight - height) * 0.5f;
}
