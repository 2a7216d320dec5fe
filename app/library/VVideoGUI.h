#pragma once
// The video list panel: the transport strip on top, the video library's
// list (1754) and the button strip at the bottom. It shows the library and
// passes every user action to its parent window as a command or a message;
// the main window does the work. Two exist: docked in the "Video Controls"
// tab and in the floating video controls window.

#include "DJTheme.h"
#include "LDragDropHandler.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LPaintBackground.h"
#include "VListViewPlaylistHandler.h"
#include "VVideoBottomPanel.h"
#include "VVideoCommandIds.h"
#include "VVideoControls.h"

#include <vector>

class LPlayList;

class VVideoGUI : public LEmbeddedWindow,
                  public LPaintBackground,
                  public DJThemeUser,
                  public VVideoPlaylistHandler,
                  public LInterWinMessageHandler,
                  public LDragDropHandler {
public:
    static constexpr int kListId = 1754;
    static constexpr const char* kColumnSettings = "LVVideoPlaylist";
    static constexpr int kStripHeight = 36, kBottomHeight = 28;
    static constexpr int kMessagePlayRow = VideoCommand::kMessageShowVideo,
                         kMessageDropped = VideoCommand::kMessageVideosDropped;
    // The list's messages, passed on to the parent.
    static constexpr int kMessages[] = { VideoCommand::kMessageSeekVideo, VideoCommand::kMessageSwapVideos,
                                         VideoCommand::kMessageVideoSortCompleted, VideoCommand::kMessageVideoComment,
                                         VideoCommand::kMessageVideoPlayCount };

    VVideoGUI();
    ~VVideoGUI() override;

    bool Init(LWindow& parent, LPlayList& list);
    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int x, int y, int width, int height) override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void EvInterWinMessage(int id, long a, long b) override;
    void EvDropFiles(LDroppedFileData& files) override;
    using LDragDropHandler::EvDragStarted;
    bool EvDragStarted(LDroppedListViewElement) override { return true; }

    void CmRefreshList();
    void UpdatePlayCount(unsigned id, int count);
    int GetSelectedPlaylistId() const;
    std::vector<int> GetSelectedRows() const;
    std::vector<int> GetRowItemData() const;
    void SelectRows(const std::vector<int>& rows);
    int GetRowCount() const;

    // Show playing / show stopped in the transport strip.
    void ShowPlaying();
    void ShowPaused();
    void ShowStopped();
    void SetSliderPosition(int percent);

    VVideoControlPanel& GetControlPanel() { return mControls; }
    VVideoBottomPanel& GetBottomPanel() { return mBottom; }
    bool bPlaying = false;
    bool bLoaded = false;
    // The loaded video's id, for the context menu (set by the main window).
    int iLoadedId = -1;

private:
    void CmContextMenu();

    VVideoControlPanel mControls;
    VVideoBottomPanel mBottom;
    LPlayList* pList = nullptr;
    bool bMade = false;
};
