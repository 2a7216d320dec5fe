#pragma once
// The video display's picture: a control of a window that is a video sink.
// Frames written from any thread go into the ring; the main thread shows the
// newest through OpenGL, fitted to the control with black bars. Without
// OpenGL the sink reports error 6, still takes frames and the pane shows
// black. Created and destroyed on the main thread (a worker gets a proxy,
// LVideoRenderOpenGLControlHandler.h).

#include "LGLContext.h"
#include "LGLTexture.h"
#include "LPaintControl.h"
#include "LVideoRenderTemplate.h"

#include <atomic>
#include <cstdint>

class LWindow;

class LVideoRenderGLControl : public LVideoRenderTemplate<LPaintControl>, private LGLRenderer {
public:
    // Main thread. The sink's format is format as B8G8R8A8 with default
    // strides; its size is the size of every slot.
    LVideoRenderGLControl(LWindow& window, int controlId, const LVideoDisplaySinkCallbackInterWins& ids,
                          const LVideoFormat& format);
    ~LVideoRenderGLControl() override;

    // Any thread. Dropped (true, position kept) while the window is hidden;
    // false for a frame that is not a valid B8G8R8A8 frame.
    bool WriteFrame(const LVideoFrame& frame) override;

    void Paint(LPaintContext& context) override;
    void EvSize() override;
    void EvShow(bool shown) override;

    bool InitGL();
    // The drawing size: a height of 0 counts as 1 unless the width is 0 too,
    // which changes nothing (false).
    bool ResizeGLScene(int width, int height);

    bool IsOpenGLReady() const { return bOpenGLReady; }
    int GetSceneWidth() const { return iSceneWidth; }
    int GetSceneHeight() const { return iSceneHeight; }
    // Frames the main thread has drawn.
    uint64_t GetRenderCount() const { return iRenders.load(); }
    const LVideoDisplaySinkCallbackInterWins& GetMessageIds() const { return mControlIds; }

private:
    void RenderGL() override;
    void GLContextLost() override;
    void GLViewShown(bool shown) override;

    bool bOpenGLReady = false;
    LGLContext mContext;
    LGLTexture mTexture;
    LVideoDisplaySinkCallbackInterWins mControlIds;
    // Whether frames are taken: the control is on screen (main thread writes,
    // any thread reads).
    std::atomic<bool> bShown { false };
    int iSceneWidth = 0, iSceneHeight = 0;
    // Which write a slot holds, so a repaint without a new frame uploads nothing.
    uint64_t iSlotSerial[kSlots] = { 0, 0, 0, 0 };
    uint64_t iWrites = 0;        // the writer's count (under the slot's lock when stored)
    uint64_t iUploadedSerial = 0; // main thread
    std::atomic<uint64_t> iRenders { 0 };
};
