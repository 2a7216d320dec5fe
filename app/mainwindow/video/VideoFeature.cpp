/*
 * Switches the video feature on and off, moves its controls between docked and floating, follows
 * the display's fullscreen state, and connects the video commands and panel messages to the list,
 * playback, edit and display interfaces. m_enabled and m_fullscreen are the state shared between
 * the methods, and the window is told of each change to them. Menu rules read the MenuSnapshot
 * they are given and not these members, so a snapshot has to be current for the items to match.
 * Register builds its rows from two local tables and adds the two checkable commands separately.
 */
#include "VideoFeature.h"

#include <functional>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

void VideoFeature::Enable(bool on)
{
    // Set before anything else, because ShowVideoTab below tests it and would do nothing while it
    // still held the old value.
    m_enabled = on;
    // The tabs are rebuilt for both directions, and ahead of ShowVideoTab, so that the selection
    // is made among the new tabs.
    m_window.RebuildTabs();
    if (on) {
        ShowVideoTab();
        m_list.Refresh();
    } else {
        m_display.Hide();
        // Floating controls are docked when video goes off, so that no separate window is left
        // behind.
        if (m_window.ControlsFloating())
            m_window.Dock();
    }
    m_window.StoreEnabled(on);
}

void VideoFeature::ToggleDisplay()
{
    if (m_enabled)
        m_display.Hide();
    else if (!m_display.IsVisible())
        m_display.Open();
}

void VideoFeature::ToggleFullscreen()
{
    // The display returns the state it ended in, and the menu's check mark is set from that answer
    // rather than from an assumed flip of the old value.
    m_fullscreen = m_display.ToggleFullscreen();
    m_window.CheckFullscreenItem(m_fullscreen);
}

void VideoFeature::FullscreenChanged()
{
    // Here the display has already changed, so its state is only read back. Toggling at this point
    // would undo the change.
    m_fullscreen = m_display.IsFullscreen();
    m_window.CheckFullscreenItem(m_fullscreen);
}

void VideoFeature::ToggleDocking()
{
    if (m_window.ControlsFloating())
        m_window.Dock();
    else
        m_window.Undock();
}

void VideoFeature::ShowVideoTab()
{
    if (m_enabled)
        m_window.SelectVideoTab();
}

void VideoFeature::Seek(long percent)
{
    // A position is passed on only while the display is visible and holds a video; otherwise the
    // request is dropped without a message.
    if (m_display.IsVisible() && m_display.HasVideo())
        m_display.Seek(unsigned(percent));
}

bool VideoFeature::Register(CommandTable& table)
{
    using Predicate = std::function<bool(const MenuSnapshot&)>;
    // Every item is video's; most wait for video to be on.
    auto role = [](const MenuSnapshot& s) { return s.Provides(MainRole::kVideo); };
    // Puts the video role test in front of a rule, so the rules in the table need not repeat it.
    // The parameter is a plain function pointer, which only a lambda without captures converts to;
    // a rule can therefore depend on nothing but the snapshot.
    auto when = [](bool (*rule)(const MenuSnapshot&)) {
        return Predicate([rule](const MenuSnapshot& s) { return s.Provides(MainRole::kVideo) && rule(s); });
    };
    auto on = when([](const MenuSnapshot& s) { return s.videoEnabled; });

    // The table lives only for this call. The actions capture this, not the table, so the copies
    // taken from it stay usable afterwards, as long as the feature object itself exists.
    const struct {
        int id;
        std::function<void()> action;
        Predicate enabled;
    } rows[] = {
        { MainCommand::kCmdToggleVideoDisplay, [this] { ToggleDisplay(); }, role },
        { MainCommand::kCmdCloseVideoDisplay, [this] { ToggleDisplay(); }, role },
        { MainCommand::kCmdVideoFullscreenChanged, [this] { FullscreenChanged(); }, role },
        { MainCommand::kCmdAddVideos, [this] { m_list.AddVideos(); }, on },
        { MainCommand::kCmdAddVideosAlt, [this] { m_list.AddVideos(); }, on },
        { MainCommand::kCmdDeleteVideos, [this] { m_list.DeleteSelected(); },
          when([](const MenuSnapshot& s) { return s.videoEnabled && s.videoSelected > 0; }) },
        { MainCommand::kCmdClearVideos, [this] { m_list.Clear(); },
          when([](const MenuSnapshot& s) { return s.videoEnabled && s.videoRows > 0; }) },
        { MainCommand::kCmdPlaySelectedVideo, [this] { m_playback.PlaySelected(); },
          when([](const MenuSnapshot& s) {
              // Play is not offered for a selected video that is already playing. With one row
              // selected and stopped the item is enabled; once that row plays, it is disabled.
              return s.videoEnabled && s.videoSelected > 0 && !s.selectedVideoPlaying;
          }) },
        { MainCommand::kCmdPauseVideo, [this] { m_playback.Pause(); },
          when([](const MenuSnapshot& s) {
              return s.videoEnabled && s.videoDisplayVisible && s.videoPlayState == 1;
          }) },
        { MainCommand::kCmdStopVideo, [this] { m_playback.Stop(); },
          when([](const MenuSnapshot& s) { return s.videoStopAllowed; }) },
        { MainCommand::kCmdImportVideoPlaylist, [this] { m_list.ImportPlaylist(); }, on },
        { MainCommand::kCmdImportVideoPlaylistAlt, [this] { m_list.ImportPlaylist(); }, on },
        { MainCommand::kCmdExportVideoPlaylist, [this] { m_list.ExportPlaylist(); },
          when([](const MenuSnapshot& s) { return s.videoEnabled && s.videoRows > 0; }) },
        { MainCommand::kCmdRefreshVideoLocations, [this] { m_list.CheckLocations(); }, on },
        { MainCommand::kCmdSetVideoFilePath, [this] { m_list.SetFilePathOfSelected(); },
          when([](const MenuSnapshot& s) { return s.videoEnabled && s.videoSelected == 1; }) },
        { MainCommand::kCmdUndockVideo, [this] { ToggleDocking(); },
          when([](const MenuSnapshot& s) { return s.videoEnabled && !s.videoControlsFloating; }) },
        { MainCommand::kCmdDockVideo, [this] { ToggleDocking(); },
          when([](const MenuSnapshot& s) { return s.videoEnabled && s.videoControlsFloating; }) },
    };
    bool all = true;
    for (const auto& r : rows) {
        CommandRow row;
        row.id = r.id;
        row.owner = kOwner;
        // The action is copied, since the table is const and its entries cannot be moved from. The
        // int that the table passes is not used.
        row.handler = [action = r.action](int) { action(); };
        row.enabled = r.enabled;
        // Register is called before all is looked at, so a refused row does not keep the rest from
        // being registered; the refusal still shows in the final result.
        all = table.Register(std::move(row)) && all;
    }

    CommandRow enable;
    enable.id = MainCommand::kCmdEnableVideo;
    enable.owner = kOwner;
    // The new state is the opposite of m_enabled at the moment of the command, not of what the
    // menu last showed.
    enable.handler = [this](int) { Enable(!m_enabled); };
    enable.enabled = role;
    enable.checked = [](const MenuSnapshot& s) { return s.videoEnabled; };
    all = table.Register(std::move(enable)) && all;

    CommandRow fullscreen;
    fullscreen.id = MainCommand::kCmdToggleVideoFullscreen;
    fullscreen.owner = kOwner;
    fullscreen.handler = [this](int) { ToggleFullscreen(); };
    // Fullscreen needs a visible display, yet the check mark below does not ask for one, so the
    // item can be checked and disabled together.
    fullscreen.enabled = when([](const MenuSnapshot& s) { return s.videoEnabled && s.videoDisplayVisible; });
    fullscreen.checked = [](const MenuSnapshot& s) { return s.videoEnabled && s.videoFullscreen; };
    all = table.Register(std::move(fullscreen)) && all;

    // The panels' messages: a row's text and the dropped files are
    // addresses the sender owns for the call.
    const struct {
        // Unlike the command rows, messages carry no enabled rule, so any condition has to be
        // tested in the handler or in what it calls, as Seek does.
        int message;
        std::function<void(long a, long b)> handler;
    } messages[] = {
        { MainCommand::kMessageVideoComment,
          [this](long a, long b) { m_edits.SetComment(a, reinterpret_cast<const char*>(b)); } },
        { MainCommand::kMessageVideoPlayCount,
          [this](long a, long b) { m_edits.SetPlayCount(a, reinterpret_cast<const char*>(b)); } },
        { MainCommand::kMessageVideosDropped,
          [this](long a, long) {
              // A zero address means no drop record, and nothing is passed on.
              if (a != 0)
                  m_edits.AddDropped(reinterpret_cast<const void*>(a));
          } },
        { MainCommand::kMessageShowVideo, [this](long a, long) { m_playback.Show(int(a)); } },
        { MainCommand::kMessageSeekVideo, [this](long a, long) { Seek(a); } },
        { MainCommand::kMessageVideoPosition, [this](long a, long) { m_playback.ShowPosition(int(a)); } },
        { MainCommand::kMessageSwapVideos, [this](long a, long b) { m_edits.MoveRows(int(a), int(b)); } },
        { MainCommand::kMessageVideoEnded, [this](long, long) { m_playback.ShowEnded(); } },
        { MainCommand::kMessageVideoSortCompleted, [this](long, long) { m_edits.SortCompleted(); } },
    };
    // As with the rows, every message is tried even after a refusal, and one refusal is enough to
    // make Register return false.
    for (const auto& m : messages)
        all = table.RegisterMessage(m.message, kOwner, m.handler) && all;
    return all;
}
