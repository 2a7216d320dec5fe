#pragma once
// The video list panel in a window of its own. Everything the panel sends
// goes on to the main window unchanged.

#include "LInterWinMessageHandler.h"
#include "VFloatingWindow.h"
#include "VVideoGUI.h"

class VFloatingVideoControls : public VFloatingWindow, public LInterWinMessageHandler {
public:
    static constexpr const char* kSection = "FloatingVideoControls";
    static constexpr int kCloseCommand = VideoCommand::kCmdDockVideo;
    static constexpr int kMessages[] = { VideoCommand::kMessageVideoComment,  VideoCommand::kMessageVideoPlayCount,
                                         VideoCommand::kMessageVideosDropped, VideoCommand::kMessageShowVideo,
                                         VideoCommand::kMessageSeekVideo,     VideoCommand::kMessageVideoPosition,
                                         VideoCommand::kMessageSwapVideos,    VideoCommand::kMessageVideoEnded,
                                         VideoCommand::kMessageVideoSortCompleted };

    ~VFloatingVideoControls() override;
    // The first call keeps the library the panel shows.
    void Open(LWindow* parent, const char* section, int command, LPlayList& library);

    void InitDialog() override;
    void DestroyDialog() override;
    const char* GetHelpPage() const override { return "videodisplay"; }
    void Command(int id, int value) override;
    void LayoutControls(int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;

    VVideoGUI& GetPanel() { return mPanel; }

private:
    VVideoGUI mPanel;
    LPlayList* pLibrary = nullptr;
};
