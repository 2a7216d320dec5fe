#pragma once
// The video panel's command ids and the messages it exchanges with the main
// window. The panel's menus, its button strip and its transport send these
// commands up; the main window carries them out, so its own table takes this
// one in.

struct VideoCommand {
    // Commands.
    static constexpr int kCmdEnableVideo = 1749;           // "Enable Video Display" (toggles)
    static constexpr int kCmdToggleVideoDisplay = 1750;    // shows or hides the video display
    static constexpr int kCmdCloseVideoDisplay = 1751;     // the display window's close box
    static constexpr int kCmdShowSelectedVideo = 1755;     // the strip's "Show Video" button
    static constexpr int kCmdAddVideos = 1758;             // "Add Video(s)"
    static constexpr int kCmdAddVideosAlt = 1759;          // a second id of "Add Video(s)"
    static constexpr int kCmdDeleteVideos = 1760;          // "Delete Video(s)"
    static constexpr int kCmdClearVideos = 1761;           // "Clear Videos"
    static constexpr int kCmdPlaySelectedVideo = 1762;     // "Play Selected Video"
    static constexpr int kCmdPauseVideo = 1765;            // "Pause Video"
    static constexpr int kCmdStopVideo = 1768;             // "Stop Video"
    static constexpr int kCmdImportVideoPlaylist = 1772;   // "Import Video Playlist"
    static constexpr int kCmdImportVideoPlaylistAlt = 1773; // a second id of the import
    static constexpr int kCmdExportVideoPlaylist = 1774;   // "Export Video Playlist"
    static constexpr int kCmdToggleVideoFullscreen = 1775; // "Toggle Video Fullscreen Mode"
    static constexpr int kCmdDockVideo = 1776;             // "Dock Video Controls"
    static constexpr int kCmdUndockVideo = 1777;           // "Undock Video Controls"
    static constexpr int kCmdVideoFullscreenChanged = 1778; // the display left or entered full screen
    static constexpr int kCmdRefreshVideoLocations = 1864; // "Refresh video locations"
    static constexpr int kCmdSetVideoFilePath = 1865;      // "Set file path for selected video"

    // Messages to the main window.
    static constexpr int kMessageVideoComment = 49;        // b: the comment typed for row a
    static constexpr int kMessageVideoPlayCount = 56;      // b: the play count typed for row a
    static constexpr int kMessageVideosDropped = 57;       // a: the dropped files
    static constexpr int kMessageShowVideo = 65;           // a: the library id to show
    static constexpr int kMessageSeekVideo = 66;           // a: the percent to seek to
    static constexpr int kMessageVideoPosition = 67;       // a: the percent played
    static constexpr int kMessageSwapVideos = 68;          // a, b: the rows to swap
    static constexpr int kMessageVideoEnded = 70;
    static constexpr int kMessageVideoSortCompleted = 71;
};

// Every command id above, for checks of the tables that send them.
inline constexpr int kVideoCommandIds[] = {
    VideoCommand::kCmdEnableVideo, VideoCommand::kCmdToggleVideoDisplay, VideoCommand::kCmdCloseVideoDisplay,
    VideoCommand::kCmdShowSelectedVideo, VideoCommand::kCmdAddVideos, VideoCommand::kCmdAddVideosAlt,
    VideoCommand::kCmdDeleteVideos, VideoCommand::kCmdClearVideos, VideoCommand::kCmdPlaySelectedVideo,
    VideoCommand::kCmdPauseVideo, VideoCommand::kCmdStopVideo, VideoCommand::kCmdImportVideoPlaylist,
    VideoCommand::kCmdImportVideoPlaylistAlt, VideoCommand::kCmdExportVideoPlaylist,
    VideoCommand::kCmdToggleVideoFullscreen, VideoCommand::kCmdDockVideo, VideoCommand::kCmdUndockVideo,
    VideoCommand::kCmdVideoFullscreenChanged, VideoCommand::kCmdRefreshVideoLocations,
    VideoCommand::kCmdSetVideoFilePath,
};
