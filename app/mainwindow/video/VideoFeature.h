#pragma once
// Video in the main window: whether it is on (the "Video Controls" tab and
// the video commands), the display's full screen mode as the menu shows it,
// showing and hiding the display, docking the controls, and the video list's
// commands and panel messages, each carried out over small ports; its
// command rows and messages.

class CommandTable;

// The window the videos play in.
class VideoDisplay {
public:
    virtual ~VideoDisplay() = default;
    virtual bool IsVisible() = 0;
    virtual void Open() = 0;
    // Stops the video, hides the window and shows the list's panel stopped.
    virtual void Hide() = 0;
    // The display's own mode after the toggle.
    virtual bool ToggleFullscreen() = 0;
    virtual bool IsFullscreen() = 0;
    virtual bool HasVideo() = 0;
    // The loaded video to percent of its length.
    virtual void Seek(unsigned percent) = 0;
};

// The window around the video: its tabs, the controls' docking, its menus
// and settings.
class VideoWindow {
public:
    virtual ~VideoWindow() = default;
    // The tab bar again, with or without the "Video Controls" tab.
    virtual void RebuildTabs() = 0;
    // The "Video Controls" tab, when the bar holds more than one.
    virtual void SelectVideoTab() = 0;
    // The controls in a window of their own.
    virtual bool ControlsFloating() = 0;
    virtual void Undock() = 0;
    virtual void Dock() = 0;
    // "VideoDisplayEnabled" and the item's check mark.
    virtual void StoreEnabled(bool on) = 0;
    virtual void CheckFullscreenItem(bool on) = 0;
};

// The video list (the docked or the floating one, whichever shows) and the
// video library behind it; the choosers, questions and alerts are theirs.
class VideoList {
public:
    virtual ~VideoList() = default;
    virtual void Refresh() = 0;
    virtual void AddVideos() = 0;
    virtual void DeleteSelected() = 0;
    virtual void Clear() = 0;
    // The chooser for the selected video's moved file.
    virtual void SetFilePathOfSelected() = 0;
    // Marks each video whose file is gone.
    virtual void CheckLocations() = 0;
    virtual void ImportPlaylist() = 0;
    virtual void ExportPlaylist() = 0;
};

// Playing from the list.
class VideoPlayback {
public:
    virtual ~VideoPlayback() = default;
    virtual void PlaySelected() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // The strip's Show Video: the display, then the video of that library
    // id (below 0: none).
    virtual void Show(int id) = 0;
    virtual void ShowPosition(int percent) = 0;
    // The panel's buttons after the video played to its end.
    virtual void ShowEnded() = 0;
};

// What the list's panel edits and tells.
class VideoListEdits {
public:
    virtual ~VideoListEdits() = default;
    virtual void SetComment(long row, const char* text) = 0;
    // A number, else the bad number's note.
    virtual void SetPlayCount(long row, const char* text) = 0;
    // The address of the dropped files' record, the sender's for the call.
    virtual void AddDropped(const void* files) = 0;
    // The selected rows moved from row to row.
    virtual void MoveRows(int from, int to) = 0;
    virtual void SortCompleted() = 0;
};

class VideoFeature {
public:
    static constexpr const char* kOwner = "video";

    VideoFeature(VideoDisplay& display, VideoWindow& window, VideoList& list, VideoPlayback& playback,
                 VideoListEdits& edits)
        : m_display(display), m_window(window), m_list(list), m_playback(playback), m_edits(edits)
    {
    }

    bool IsEnabled() const { return m_enabled; }
    // The stored state at start-up: nothing else changes.
    void SetEnabled(bool on) { m_enabled = on; }
    // The display in full screen, as the menu item shows it.
    bool IsFullscreen() const { return m_fullscreen; }

    // On: the tab, selected, and the list refreshed; off: the display hidden
    // and the controls docked. Stored either way.
    void Enable(bool on);
    // While video is on the display only hides; while off it only opens.
    void ToggleDisplay();
    void ToggleFullscreen();
    // The display left or entered full screen on its own.
    void FullscreenChanged();
    // Docks floating controls, else undocks them.
    void ToggleDocking();
    // The "Video Controls" tab selected, only while video is on (after the
    // controls docked or a playlist came in).
    void ShowVideoTab();
    // Only while the display shows a loaded video.
    void Seek(long percent);

    // The video commands and the video panels' messages. False when the
    // table refused one.
    bool Register(CommandTable& table);

private:
    VideoDisplay& m_display;
    VideoWindow& m_window;
    VideoList& m_list;
    VideoPlayback& m_playback;
    VideoListEdits& m_edits;
    bool m_enabled = false;
    bool m_fullscreen = false;
};
