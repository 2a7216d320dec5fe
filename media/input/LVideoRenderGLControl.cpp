/*
 * Passes frames from a writing thread to OpenGL drawing on the main thread. WriteFrame copies into
 * the next ring slot, stamps it with a serial, makes it the display slot and asks for a repaint;
 * RenderGL uploads that slot if its serial is new and draws it fitted to the scene size. The show
 * and size events keep the shown flag and scene size current, and drawing starts only after InitGL
 * has succeeded.
 */
#include "LVideoRenderGLControl.h"

#include "LWindow.h"

LVideoRenderGLControl::LVideoRenderGLControl(LWindow& window, int controlId,
                                             const LVideoDisplaySinkCallbackInterWins& ids,
                                             const LVideoFormat& format)
{
    mMessageIds = ids;
    mControlIds = ids;
    // The pane becomes the GL area first, so the paint control binds to it.
    mContext.SetRenderer(this);
    const bool haveContext = mContext.InitIfNeeded(window, controlId);
    Init(window, controlId);
    bShown.store(mContext.GetView() != nullptr ? mContext.IsViewShown() : window.IsWindowVisible());

    mFormat = format;
    mFormat.image.code = kPixelFormatB8G8R8A8;
    mFormat.image.bottomUp = false;
    mFormat.image.SetDefaultAlignment();
    mFormat.planeLayout = kImageStoreModeBlock;
    // InitFrame stands left of the && so that the remaining slots are still tried after one fails.
    bool slotsMade = true;
    for (LVideoRenderFrame& slot : mSlots)
        slotsMade = slot.InitFrame(mFormat) && slotsMade;
    if (!slotsMade)
        iErrorCode = kVideoErrorAllocation;

    // An allocation error recorded above is kept in preference to the OpenGL one.
    if (!haveContext || !InitGL()) {
        if (iErrorCode == kVideoErrorNone)
            iErrorCode = kVideoErrorOpenGL;
    }
}

LVideoRenderGLControl::~LVideoRenderGLControl()
{
    // The texture goes before its context, and is destroyed through GL only when that context can
    // be made current.
    if (mContext.MakeCurrent())
        mTexture.Destroy();
    else
        mTexture.Forget();
    mContext.Destroy();
    DestroyPaintControl();
}

bool LVideoRenderGLControl::InitGL()
{
    if (!mContext.MakeCurrent())
        return false;
    if (!mTexture.Create(mContext.HasNonPowerOfTwoTextures())) {
        mTexture.Destroy();
        mContext.Destroy();
        return false;
    }
    ResizeGLScene(GetWidth(), GetHeight());
    bOpenGLReady = true;
    return true;
}

bool LVideoRenderGLControl::ResizeGLScene(int width, int height)
{
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    if (width == 0 && height == 0)
        return false;
    iSceneWidth = width;
    // (320, 0) gives 320x1 and (-5, 20) gives 0x20.
    iSceneHeight = height == 0 ? 1 : height;
    return true;
}

void LVideoRenderGLControl::EvShow(bool shown)
{
    GLViewShown(shown);
}

void LVideoRenderGLControl::GLViewShown(bool shown)
{
    // Stored before the readiness test because WriteFrame depends on it even without OpenGL.
    bShown.store(shown);
    if (!bOpenGLReady)
        return;
    mContext.SetEnabled(shown);
    if (shown)
        EvSize();
    else
        ResizeGLScene(10, 10);
}

void LVideoRenderGLControl::EvSize()
{
    if (!bOpenGLReady)
        return;
    mContext.SetEnabled(IsBound() && bShown.load());
    ResizeGLScene(GetWidth(), GetHeight());
}

void LVideoRenderGLControl::Paint(LPaintContext&)
{
    // The GL area draws itself in its render step (RenderGL); the toolkit's
    // drawing pass has nothing to add.
}

void LVideoRenderGLControl::RenderGL()
{
    if (!bOpenGLReady || !bShown.load())
        return;
    if (mTexture.GetName() == 0 && !mTexture.Create(mContext.HasNonPowerOfTwoTextures()))
        return;
    const int scale = mContext.GetScaleFactor();
    mContext.SetViewport(iSceneWidth * scale, iSceneHeight * scale);
    mContext.SetClearColour(0, 0, 0, 1);
    if (!mContext.Begin())
        return;
    const int shown = GetDisplaySlot();
    bool havePicture = false;
    if (shown != kNoSlot) {
        LVideoRenderFrame& slot = mSlots[shown];
        // Held through the upload so that the writer cannot overwrite the pixels midway.
        LRecursiveMutexLocker locker(slot.GetLock());
        // An unchanged serial means the texture already holds this write. A failed upload leaves
        // the old serial in place, so the next render tries again.
        if (iSlotSerial[shown] == iUploadedSerial && mTexture.GetImageWidth() > 0)
            havePicture = true;
        else if (mTexture.LoadFromImageBuffer(slot.GetFrame().image)) {
            iUploadedSerial = iSlotSerial[shown];
            havePicture = true;
        }
    }
    if (havePicture) {
        float x = 0, y = 0, width = 0, height = 0;
        LVideoRenderFrame::FitTextureToControl(float(iSceneWidth), float(iSceneHeight), mFormat, x, y, width, height);
        mContext.DrawTexture(mTexture, x, y, width, height, float(mTexture.GetImageWidth()),
                             float(mTexture.GetImageHeight()), float(iSceneWidth), float(iSceneHeight));
    }
    mContext.End();
    iRenders.fetch_add(1);
}

void LVideoRenderGLControl::GLContextLost()
{
    mTexture.Destroy();
    // Serials of written slots start at 1, so 0 matches none of them and forces a fresh upload.
    iUploadedSerial = 0;
}

bool LVideoRenderGLControl::WriteFrame(const LVideoFrame& frame)
{
    if (IsBound() && !bShown.load())
        return true;
    // Tested before the ring advances, so a refused frame uses up no slot.
    if (!LVideoRenderFrame::CanCopy(frame))
        return false;
    const int slot = AdvanceWriteSlot();
    {
        LVideoRenderFrame& target = mSlots[slot];
        LRecursiveMutexLocker locker(target.GetLock());
        if (!target.CopyFrom(frame))
            return false;
        // Set under the same lock as the pixels, so RenderGL cannot pair a new picture with an old
        // serial.
        iSlotSerial[slot] = ++iWrites;
    }
    iPosition = frame.timeMs;
    // Published only after the copy succeeded; until then the painter keeps showing the previous
    // slot.
    SetDisplaySlot(slot);
    if (bShown.load())
        Update();
    return true;
}
