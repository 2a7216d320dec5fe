#pragma once
// The pieces of the video render control that need no display: the message
// ids a render control sends, one frame slot of its ring, and the rectangle
// a picture is shown in.

#include "LRecursiveMutex.h"
#include "LVideoFormat.h"
#include "LVideoFrame.h"

#include <cstdint>

// Inter-window message ids a video display sends to its window; -1 sends
// nothing. The render control reads the first six.
struct LVideoDisplaySinkCallbackInterWins {
    static constexpr int kCount = 13;
    enum Slot { kLeftDown, kLeftUp, kRightDown, kRightUp, kDoubleClick, kMouseMove };
    int32_t ids[kCount] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
};

// One slot of the ring: a B8G8R8A8 frame of the control's size with its own
// lock, allocated once and reused for every frame written into it.
class LVideoRenderFrame {
public:
    LVideoRenderFrame();
    LVideoRenderFrame(const LVideoRenderFrame&) = delete;
    LVideoRenderFrame& operator=(const LVideoRenderFrame&) = delete;

    // A store of the format's size (B8G8R8A8, default strides); time stamp
    // -1. False, with no store, when it cannot be had.
    bool InitFrame(const LVideoFormat& format);
    // Whether CopyFrom takes frame: a valid B8G8R8A8 frame.
    static bool CanCopy(const LVideoFrame& frame);
    // Copies frame clipped to the slot, rows in screen order, padding what
    // it does not cover with zero bytes; the slot takes its time stamp.
    // Allocates nothing. False, leaving the slot alone, for a frame CanCopy
    // refuses or a slot without a store.
    bool CopyFrom(const LVideoFrame& frame);

    // The rectangle a picture of format takes in a control of the given
    // size: fitted with bars, centred; the display aspect (both terms set)
    // gives the shown width at the format's height.
    static void FitTextureToControl(float controlWidth, float controlHeight, const LVideoFormat& format, float& x,
                                    float& y, float& width, float& height);

    // The slot's lock guards the frame.
    LRecursiveMutex& GetLock() { return mLock; }
    const LVideoFrame& GetFrame() const { return mFrame; }
    int32_t GetTimeMs() const { return mFrame.timeMs; }

private:
    LRecursiveMutex mLock;
    LVideoFrame mFrame;
};
