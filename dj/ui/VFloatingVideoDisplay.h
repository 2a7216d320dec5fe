#pragma once
// The video display: a window of its own that owns the player, shows the
// picture in the OpenGL render control (1752) or, while nothing plays, the
// idle picture (1753), runs play, pause, stop and seek for the main window,
// reports the playing position (message 67) and the end (70) and switches
// to full screen.

#include "LInterWinMessageHandler.h"
#include "LVideoRenderOpenGLControlHandler.h"
#include "VFloatingWindow.h"
#include "VVideoCommandIds.h"
#include "VVideoControls.h"
#include "VVideoPlayer.h"

#include <cstdint>

class VFloatingVideoDisplay : public VFloatingWindow,
                              public LInterWinMessageHandler,
                              public VVideoNotify,
                              public LVideoRenderOpenGLControlHandler {
public:
    static constexpr const char* kSection = "FloatingVideoDisplay";
    static constexpr int kCloseCommand = VideoCommand::kCmdCloseVideoDisplay;
    static constexpr int kIdVideo = 1752, kIdIdle = 1753;
    static constexpr int kMessagePosition = VideoCommand::kMessageVideoPosition,
                         kMessageEnd = VideoCommand::kMessageVideoEnded;
    static constexpr int kCommandFullscreenChanged = VideoCommand::kCmdVideoFullscreenChanged;
    static constexpr int kPathBytes = 260;

    VFloatingVideoDisplay();
    ~VFloatingVideoDisplay() override;

    void OpenDisplay(LWindow* parent);
    // Loads under a progress dialog; the current video stays when the load
    // is stopped or fails. length: ms from the video library (0: unknown).
    bool OpenVideo(const char* path, int id, int length);
    // What OpenVideo does once the source is open (tests give their own).
    void TakeSource(const LVideoSource& source, const char* path, int id, int length);

    void CmPlay();
    void CmPause();
    void CmStop();
    void CmSeek(unsigned percent);
    void ToggleFullscreen();
    void CmStartFullscreen();
    void CmStopFullscreen();

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmCancel() override;
    // Escape leaves full screen.
    bool EvKeyDown(LKey key) override;
    const char* GetHelpPage() const override { return "videodisplay"; }
    void LayoutControls(int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;

    void vpntfTime(int positionMs, int id) override;
    void vpntfEndOfStream(int id) override;
    void vpntfSeekFinished() override;
    void EvControlCreate(const LVideoDisplaySinkCallbackInterWins& ids, const LVideoFormat& format) override;

    // The whole percentage of length a position is (0 for length 0).
    static uint32_t PercentOf(int positionMs, int lengthMs);
    // The milliseconds a seek to percent of length asks for.
    static int SeekTarget(unsigned percent, int lengthMs);

    VVideoPlayer& GetPlayer() { return mPlayer; }
    bool IsVideoLoaded() const { return szPath[0] != 0; }
    const char* GetPath() const { return szPath; }
    int iCurrentVideoId = -1;
    bool IsFullscreen() const { return bFullscreen; }
    bool IsIdlePictureShown() const { return bIdleShown; }
    int GetLength() const { return iLength; }

private:
    void ShowVideoControl(bool video);

    VVideoPlayer mPlayer;
    VVideoSink mIdle { true };
    char szPath[kPathBytes] = {};
    int iLength = 0;
    bool bFullscreen = false;
    bool bEndOfStream = false;
    bool bIdleShown = true;
};
