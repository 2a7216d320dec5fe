#pragma once
// The small controls of the video panels: the seek slider, the transport
// strip (play, pause, stop and the slider) and the paint controls of the
// video display (the place of the picture, and the idle picture shown while
// nothing plays).

#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LGuiBrush.h"
#include "LInterWinMessageHandler.h"
#include "LPaintBackground.h"
#include "LPaintControl.h"
#include "VVideoCommandIds.h"

// A position 0..100 set by pressing and dragging; double click centres it.
class VHorizontalSlider : public LPaintControlPrePaint, public DJThemeUser {
public:
    static constexpr int kMessagePosition = 2;
    static constexpr int kInset = 4;

    VHorizontalSlider();
    void SetPosition(int position);
    int GetPosition() const { return iPosition; }
    bool IsDragging() const { return bDragging; }

    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvDoubleClick(int x, int y) override;

    // The position a press at x gives on a track of that many pixels.
    static int PositionFromX(int x, int track);

private:
    void SetFromX(int x);

    LGuiSolidBrush mBackground;
    LGuiSolidBrush mThumb;
    int iPosition = 0;
    int iTrack = 0;
    bool bDragging = false;
};

// The area of the video display: the picture's place, or the idle picture.
class VVideoSink : public LPaintControlPrePaint, public DJThemeUser {
public:
    static constexpr int kMessageToggleFullscreen = 1;
    explicit VVideoSink(bool idlePicture) : bShowIdlePicture(idlePicture) { }
    void Prepaint(LPaintContext& context) override;
    void EvDoubleClick(int x, int y) override;

    bool bShowIdlePicture;
};

// Play, pause and stop over the seek slider.
class VVideoControlPanel : public LEmbeddedWindow,
                           public LPaintBackground,
                           public LCoolButtonContainer,
                           public DJThemeUser,
                           public LInterWinMessageHandler {
public:
    // Each button's id is the command the panel sends its parent; the button
    // reports its release to the panel first as a command of its own.
    static constexpr int kIdPlay = VideoCommand::kCmdPlaySelectedVideo, kIdPause = VideoCommand::kCmdPauseVideo,
                         kIdStop = VideoCommand::kCmdStopVideo, kIdSlider = 1771;
    static constexpr int kCmdPlayReleased = 1764, kCmdPauseReleased = 1767, kCmdStopReleased = 1770;
    static constexpr int kMessageSeek = VideoCommand::kMessageSeekVideo;
    static constexpr int kButtonWidth = 57, kButtonHeight = 30;

    VVideoControlPanel();
    ~VVideoControlPanel() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int x, int y, int width, int height) override;
    void Command(int id, int value) override;
    void EvInterWinMessage(int id, long a, long b) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;
    void EnableControls() override;

    VHorizontalSlider& GetSlider() { return mSlider; }
    // The slider's width on a strip of that width.
    static int SliderWidthFor(int width);

    bool bPlayDown = false;
    bool bPauseDown = false;
    bool bStopDown = false;

private:
    VHorizontalSlider mSlider;
};
