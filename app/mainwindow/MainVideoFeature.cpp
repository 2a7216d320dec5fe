#include "MainVideoFeature.h"

#include <cstdint>

#include "MainComposition.h"
#include "MainDialog.h"
#include "MainDialogVideo.h"
#include "MainLayout.h"

#include "LDragDropHandler.h"
#include "LMenu.h"
#include "LUserSetting.h"

bool MainDialog::IsVideoEnabled() const
{
    return m_features && m_features->videoFeature && m_features->videoFeature->Feature().IsEnabled();
}

void MainDialog::SetVideoEnabled(bool on)
{
    if (m_features && m_features->videoFeature)
        m_features->videoFeature->Feature().SetEnabled(on);
}

bool MainDialog::IsVideoFullscreen() const
{
    return m_features && m_features->videoFeature && m_features->videoFeature->Feature().IsFullscreen();
}

VideoFeature& MainDialog::GetVideoFeature()
{
    return m_features->videoFeature->Feature();
}

bool MainVideoFeature::IsVisible()
{
    return m_main.GetVideo().IsVideoDisplayVisible();
}

void MainVideoFeature::Open()
{
    m_main.GetVideo().OpenVideoDisplay();
}

void MainVideoFeature::Hide()
{
    m_main.GetVideo().CmHideVideoDisplay();
}

bool MainVideoFeature::ToggleFullscreen()
{
    return m_main.GetVideo().ToggleVideoFullscreen();
}

bool MainVideoFeature::IsFullscreen()
{
    return m_main.GetVideo().Display().IsFullscreen();
}

bool MainVideoFeature::HasVideo()
{
    return m_main.GetVideo().Display().IsVideoLoaded();
}

void MainVideoFeature::Seek(unsigned percent)
{
    m_main.GetVideo().Display().CmSeek(percent);
}

void MainVideoFeature::RebuildTabs()
{
    m_main.RebuildTabs();
}

void MainVideoFeature::SelectVideoTab()
{
    if (m_main.GetTabBar().GetTabCount() <= 1)
        return;
    m_main.GetTabBar().SelectTabWithDataTag(uint32_t(MainTabs::kVideo));
    m_main.EvTabChanged();
}

bool MainVideoFeature::ControlsFloating()
{
    return m_main.GetVideo().IsVideoControlsVisible();
}

void MainVideoFeature::Undock()
{
    m_main.GetVideo().CmOpenVideoControlsWindow();
}

void MainVideoFeature::Dock()
{
    m_main.GetVideo().CmHideVideoControlsWindow();
}

void MainVideoFeature::StoreEnabled(bool on)
{
    LUserSettingSetString("Settings", "VideoDisplayEnabled", on ? "1" : "0");
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdEnableVideo), on);
}

void MainVideoFeature::CheckFullscreenItem(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdToggleVideoFullscreen), on);
}

void MainVideoFeature::Refresh()
{
    m_main.GetVideo().Refresh();
}

void MainVideoFeature::AddVideos()
{
    m_main.GetVideo().CmBrowseAddVideos();
}

void MainVideoFeature::DeleteSelected()
{
    m_main.GetVideo().CmDeleteVideos();
}

void MainVideoFeature::Clear()
{
    m_main.GetVideo().CmClearVideos();
}

void MainVideoFeature::SetFilePathOfSelected()
{
    m_main.GetVideo().CmSetVideoFilePath();
}

void MainVideoFeature::CheckLocations()
{
    m_main.GetVideo().CheckVideoPlaylistFiles();
}

void MainVideoFeature::ImportPlaylist()
{
    m_main.GetVideo().ImportVideoPlaylist();
}

void MainVideoFeature::ExportPlaylist()
{
    m_main.GetVideo().ExportVideoPlaylist();
}

void MainVideoFeature::PlaySelected()
{
    m_main.GetVideo().CmPlaySelectedVideo();
}

void MainVideoFeature::Pause()
{
    m_main.GetVideo().CmPauseVideo();
}

void MainVideoFeature::Stop()
{
    m_main.GetVideo().CmStopVideo();
}

void MainVideoFeature::Show(int id)
{
    m_main.GetVideo().CmShowVideo(id);
}

void MainVideoFeature::ShowPosition(int percent)
{
    m_main.GetVideo().Visible().SetSliderPosition(percent);
}

void MainVideoFeature::ShowEnded()
{
    m_main.GetVideo().ShowVideoEnded();
}

void MainVideoFeature::SetComment(long row, const char* text)
{
    m_main.GetVideo().CmSetVideoComment(row, text);
}

void MainVideoFeature::SetPlayCount(long row, const char* text)
{
    m_main.GetVideo().CmSetVideoPlaycount(row, text);
}

void MainVideoFeature::AddDropped(const void* files)
{
    m_main.GetVideo().EvFilesDroppedOnVideoList(*static_cast<LDroppedFileData*>(const_cast<void*>(files)));
}

void MainVideoFeature::MoveRows(int from, int to)
{
    m_main.GetVideo().EvSwapVideoPositions(from, to);
}

void MainVideoFeature::SortCompleted()
{
    m_main.GetVideo().CmVideoSortCompleted();
}
