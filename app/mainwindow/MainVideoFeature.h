/*
 * Joins the video command logic to the window. One object implements the five interfaces that
 * VideoFeature works through and passes itself in for each of them, so a command enters through
 * Feature() and its effects come back out through the overrides, which have the video library and
 * the shell's tabs at hand.
 */
#pragma once
// Video's commands over the window: the ports reach the video library, its
// panels and the display (MainVideo) and the shell's tabs, and the menus.

#include "MainShellPorts.h"
#include "VideoFeature.h"

class MainVideo;

class MainVideoFeature final : public VideoDisplay,
                               public VideoWindow,
                               public VideoList,
                               public VideoPlayback,
                               public VideoListEdits {
public:
    // Members are initialised in the order of their declaration, so m_video and m_tabs are bound
    // before m_feature receives this object. Keep m_feature declared last.
    MainVideoFeature(MainVideo& video, ShellTabs& tabs)
        : m_video(video), m_tabs(tabs), m_feature(*this, *this, *this, *this, *this)
    {
    }
    // m_feature is built on this very object, so a memberwise copy would carry a feature tied to
    // the original.
    MainVideoFeature(const MainVideoFeature&) = delete;
    MainVideoFeature& operator=(const MainVideoFeature&) = delete;

    VideoFeature& Feature() { return m_feature; }
    const VideoFeature& Feature() const { return m_feature; }

    bool IsVisible() override;
    void Open() override;
    void Hide() override;
    bool ToggleFullscreen() override;
    bool IsFullscreen() override;
    bool HasVideo() override;
    void Seek(unsigned percent) override;

    void RebuildTabs() override;
    void SelectVideoTab() override;
    bool ControlsFloating() override;
    void Undock() override;
    void Dock() override;
    void StoreEnabled(bool on) override;
    void CheckFullscreenItem(bool on) override;

    void Refresh() override;
    void AddVideos() override;
    void DeleteSelected() override;
    void Clear() override;
    void SetFilePathOfSelected() override;
    void CheckLocations() override;
    void ImportPlaylist() override;
    void ExportPlaylist() override;

    void PlaySelected() override;
    void Pause() override;
    void Stop() override;
    void Show(int id) override;
    void ShowPosition(int percent) override;
    void ShowEnded() override;

    void SetComment(long row, const char* text) override;
    void SetPlayCount(long row, const char* text) override;
    void AddDropped(const void* files) override;
    void MoveRows(int from, int to) override;
    void SortCompleted() override;

private:
    // Both are borrowed and must outlive this object.
    MainVideo& m_video;
    ShellTabs& m_tabs;
    VideoFeature m_feature;
};
