/*
 * Passes the video feature's requests on to the window's video part and its tabs. Questions about
 * the picture and seeking go to the display, the position slider is reached through Visible(), and
 * the playlist commands go straight to m_video. Only the tab selection, the stored on/off setting
 * and the menu check marks are put together here.
 */
#include "MainVideoFeature.h"

#include <cstdint>

#include "MainDialogVideo.h"
#include "MainLayout.h"

#include "LDragDropHandler.h"
#include "LMenu.h"
#include "LTabBar.h"
#include "LUserSetting.h"

#include "MainCommandIds.h"

bool MainVideoFeature::IsVisible()
{
    return m_video.IsVideoDisplayVisible();
}

void MainVideoFeature::Open()
{
    m_video.OpenVideoDisplay();
}

void MainVideoFeature::Hide()
{
    m_video.CmHideVideoDisplay();
}

bool MainVideoFeature::ToggleFullscreen()
{
    return m_video.ToggleVideoFullscreen();
}

bool MainVideoFeature::IsFullscreen()
{
    return m_video.Display().IsFullscreen();
}

// Tells whether a video is loaded, which says nothing about the display being visible.
bool MainVideoFeature::HasVideo()
{
    return m_video.Display().IsVideoLoaded();
}

void MainVideoFeature::Seek(unsigned percent)
{
    m_video.Display().CmSeek(percent);
}

void MainVideoFeature::RebuildTabs()
{
    m_tabs.RebuildTabs();
}

void MainVideoFeature::SelectVideoTab()
{
    // With a single tab or none there is nothing to switch to.
    if (m_tabs.GetTabBar().GetTabCount() <= 1)
        return;
    m_tabs.GetTabBar().SelectTabWithDataTag(uint32_t(MainTabs::kVideo));
    // Called after the selection, so the handler finds the video tab already selected.
    m_tabs.EvTabChanged();
}

// Floating means that the separate controls window is visible; Undock opens that window and Dock
// hides it.
bool MainVideoFeature::ControlsFloating()
{
    return m_video.IsVideoControlsVisible();
}

void MainVideoFeature::Undock()
{
    m_video.CmOpenVideoControlsWindow();
}

void MainVideoFeature::Dock()
{
    m_video.CmHideVideoControlsWindow();
}

// The setting and the menu's check mark are written from the same flag, so the two agree after
// each call.
void MainVideoFeature::StoreEnabled(bool on)
{
    LUserSettingSetString("Settings", "VideoDisplayEnabled", on ? "1" : "0");
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdEnableVideo), on);
}

// Sets the check mark only; the display's mode is left as it is and nothing is stored.
void MainVideoFeature::CheckFullscreenItem(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdToggleVideoFullscreen), on);
}

void MainVideoFeature::Refresh()
{
    m_video.Refresh();
}

void MainVideoFeature::AddVideos()
{
    m_video.CmBrowseAddVideos();
}

void MainVideoFeature::DeleteSelected()
{
    m_video.CmDeleteVideos();
}

void MainVideoFeature::Clear()
{
    m_video.CmClearVideos();
}

void MainVideoFeature::SetFilePathOfSelected()
{
    m_video.CmSetVideoFilePath();
}

void MainVideoFeature::CheckLocations()
{
    m_video.CheckVideoPlaylistFiles();
}

void MainVideoFeature::ImportPlaylist()
{
    m_video.ImportVideoPlaylist();
}

void MainVideoFeature::ExportPlaylist()
{
    m_video.ExportVideoPlaylist();
}

void MainVideoFeature::PlaySelected()
{
    m_video.CmPlaySelectedVideo();
}

void MainVideoFeature::Pause()
{
    m_video.CmPauseVideo();
}

void MainVideoFeature::Stop()
{
    m_video.CmStopVideo();
}

// Takes a video's id, unlike SetComment and SetPlayCount, which take a row of the list.
void MainVideoFeature::Show(int id)
{
    m_video.CmShowVideo(id);
}

void MainVideoFeature::ShowPosition(int percent)
{
    m_video.Visible().SetSliderPosition(percent);
}

void MainVideoFeature::ShowEnded()
{
    m_video.ShowVideoEnded();
}

void MainVideoFeature::SetComment(long row, const char* text)
{
    m_video.CmSetVideoComment(row, text);
}

void MainVideoFeature::SetPlayCount(long row, const char* text)
{
    m_video.CmSetVideoPlaycount(row, text);
}

void MainVideoFeature::AddDropped(const void* files)
{
    // The pointer must be non-null and lead to an LDroppedFileData, since the cast checks nothing.
    // Its const is dropped because the drop handler takes a non-const reference.
    m_video.EvFilesDroppedOnVideoList(*static_cast<LDroppedFileData*>(const_cast<void*>(files)));
}

void MainVideoFeature::MoveRows(int from, int to)
{
    m_video.EvSwapVideoPositions(from, to);
}

void MainVideoFeature::SortCompleted()
{
    m_video.CmVideoSortCompleted();
}
