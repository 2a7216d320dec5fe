#pragma once
// The main window's video: the video library, its two list panels (docked
// in the "Video Controls" tab and floating), the video display, and the
// commands and messages that act on them. Main thread only.

#include <string>

#include "MainDialogServices.h"

#include "LPlayList.h"
#include "VFloatingVideoControls.h"
#include "VVideoGUI.h"

#include "VFloatingVideoDisplay.h"

class InfoBarQueue;
class LProcessInterface;
class MainVideoShell;
class ShellTabs;
class ShellTimers;
struct LDroppedFileData;

class MainVideo : public MainDockedPanel {
public:
    MainVideo(MainVideoShell& shell, ShellTabs& tabs, ShellTimers& timers, InfoBarQueue& infoRows, LWindow& window);
    ~MainVideo() override;

    // The docked panel.
    bool InitPanel(LWindow& host) override;
    void DestroyPanel() override;
    void MovePanel(int x, int y, int width, int height) override;
    void ShowPanel(bool show) override;
    // The windows go (their geometry stored) before the main window.
    void CloseWindows();

    LPlayList& Library() { return m_library; }
    VVideoGUI& Visible();
    VFloatingVideoDisplay& Display() { return m_display; }
    VFloatingVideoControls& FloatingControls() { return m_floating; }

    // Library files.
    bool LoadVideoLibrary(LProcessInterface& job);
    bool SaveVideoLibrary();

    // Commands and messages.
    void CmShowVideo(int id);
    void CmPlaySelectedVideo();
    void CmPauseVideo();
    void CmStopVideo();
    void CmHideVideoDisplay();
    void OpenVideoDisplay();
    bool IsVideoDisplayVisible();
    bool ToggleVideoFullscreen();
    void IncrementVideoPlayCount(int id);
    void CmSetVideoComment(long row, const char* text);
    void CmSetVideoPlaycount(long row, const char* text);
    void CmDeleteVideos();
    void CmClearVideos();
    void EvSwapVideoPositions(int from, int to);
    void CmVideoSortCompleted();
    bool IsVideoControlsVisible();
    void CmOpenVideoControlsWindow();
    void CmHideVideoControlsWindow();
    void CmBrowseAddVideos();
    void ImportVideoPlaylist();
    void ExportVideoPlaylist();
    void CheckVideoPlaylistFiles();
    void EvFilesDroppedOnVideoList(LDroppedFileData& files);
    // The chooser for the selected video's moved file.
    void CmSetVideoFilePath();
    // The panel's buttons after a video played to its end.
    void ShowVideoEnded();
    // The shown list again, the loaded video marked.
    void Refresh();
    // Adds these files as the drop does (also used by tests).
    void AddDroppedPaths(const std::vector<std::string>& paths);

    bool bCountNextPlay = false;

private:
    // The docked panel, built first when the main window has not yet.
    VVideoGUI& Docked();
    LWindow* DialogParent();
    bool AskUnload(const char* path);
    void ShowStopped();
    bool Playing() { return m_display.GetPlayer().GetState() == VVideoPlayer::kPlaying; }

    MainVideoShell& m_shell;
    ShellTabs& m_tabs;
    ShellTimers& m_timers;
    InfoBarQueue& m_infoRows;
    LWindow& m_window;
    LPlayList m_library;
    VVideoGUI m_docked;
    VFloatingVideoControls m_floating;
    VFloatingVideoDisplay m_display;
    bool bDockedMade = false;
};
