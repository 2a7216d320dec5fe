/*
 * Runs the main window's videos: one library, two list panels that show it and one display that
 * plays from it. Commands reach the list through Visible(), which picks the floating panel while
 * that is shown and otherwise the docked one, built on demand. A video's id is its order in the
 * library, so code that deletes, swaps or sorts must also correct m_display.iCurrentVideoId. The
 * panel keeps its own copy of that id, which Refresh() brings up to date after it refills the
 * list.
 */
#include "MainDialogVideo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "InfoBarQueue.h"
#include "MainLayout.h"
#include "MainShellPorts.h"
#include "MainTimers.h"
#include "MainVideoShell.h"

#include "VVideoLibrary.h"

#include "LFile.h"
#include "LFileURL.h"
#include "LProcessInterfaceVoid.h"
#include "LUserSetting.h"

#include "LAlert.h"
#include "LDragDropHandler.h"
#include "LListView.h"
#include "LProgressDialog.h"

using namespace videolibrary;

namespace {

// Label and patterns are separated by NULs, and the written \0 plus the literal's own terminator
// form the double NUL at the end. Pass the pointer on as it is: a copy made with string functions
// would stop after the label.
constexpr const char* kVideoFilter = "Video Files\0*.asf;*.avi;*.div;*.divx;*.f4v;*.flc;*.flv;*.m2ts;*.m4v;*.mjpeg;"
                                     "*.mkv;*.mov;*.mp4;*.mpe;*.mpeg;*.mpg;*.mts;*.nsv;*.nut;*.ogg;*.ogv;*.rm;*.rmvb;"
                                     "*.rv;*.ts;*.ts4;*.vob;*.webm;*.wmv;*.wtv;*.xvid;\0";
constexpr const char* kPlaylistFilter = "Vorn DJ Video Playlist (*.xml)\0*.xml\0";

std::string Setting(const char* name, const char* def)
{
    char value[1024] = {};
    _LUserSettingGetString("Settings", name, def, value);
    return value;
}

std::string LibraryFolder()
{
    // A folder named in the settings wins; otherwise the library lives in "Video Library" under
    // the application's user data folder.
    std::string folder = Setting("VideoLibraryFolder", "");
    if (!folder.empty())
        return folder;
    char data[1024] = {};
    LFile::GetUserDataFolderApp(data);
    return std::string(data) + "/Video Library";
}

std::string MoviesFolder()
{
    char movies[1024] = {};
    LFile::GetUserVideoFolder(movies);
    return movies;
}

std::string NameWithoutExtension(const char* path)
{
    // Only a dot after the last slash counts, and not one that starts the name: "/v/a.b.mp4" gives
    // "a.b", while "/v/.clip" stays ".clip".
    const char* slash = std::strrchr(path, '/');
    std::string name = slash != nullptr ? slash + 1 : path;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

void PlaylistFolder(char* out, size_t bytes)
{
    // Import and export share this remembered folder, with the user's movies folder as the
    // default. A longer path is cut to fit the buffer and still terminated.
    std::snprintf(out, bytes, "%s", Setting("LoadVideoPlaylistFromFolder", MoviesFolder().c_str()).c_str());
}

bool FileThere(const char* path)
{
    return path != nullptr && path[0] != 0 && LFile::Exists(path);
}

// Only files of this machine: "file://" with no host or "localhost".
bool LocalPathOfUri(const std::string& uri, std::string& path)
{
    std::string rest;
    if (uri.rfind("file:///", 0) == 0)
        rest = uri.substr(7);
    else if (uri.rfind("file://localhost/", 0) == 0)
        rest = uri.substr(16);
    else
        return false;
    return LFileURL::Decode(rest, path) && !path.empty();
}

} // namespace

// The five references are kept, not copied, so what they refer to must outlive this object.
MainVideo::MainVideo(MainVideoShell& shell, ShellTabs& tabs, ShellTimers& timers, InfoBarQueue& infoRows,
                     LWindow& window)
    : m_shell(shell), m_tabs(tabs), m_timers(timers), m_infoRows(infoRows), m_window(window)
{
}

MainVideo::~MainVideo() = default;

bool MainVideo::InitPanel(LWindow& host)
{
    // The result is remembered because moving, showing and destroying do nothing unless the panel
    // was really made. The panel works on the same m_library that the floating one gets.
    bDockedMade = m_docked.Init(host, m_library);
    return bDockedMade;
}

void MainVideo::DestroyPanel()
{
    if (bDockedMade)
        m_docked.Destroy();
    bDockedMade = false;
}

void MainVideo::MovePanel(int x, int y, int width, int height)
{
    if (bDockedMade)
        m_docked.MovePixels(x, y, width, height);
}

void MainVideo::ShowPanel(bool show)
{
    if (bDockedMade)
        m_docked.ShowWindow(show);
}

void MainVideo::CloseWindows()
{
    // Playback ends before the window that shows it is closed.
    m_display.GetPlayer().Stop();
    m_display.CloseFloatingWindow();
    m_floating.CloseFloatingWindow();
}

VVideoGUI& MainVideo::Visible()
{
    // The answer changes when the controls are docked or floated, so take the panel afresh after
    // such a switch. With no floating window shown, this call may build the docked panel.
    return IsVideoControlsVisible() ? m_floating.GetPanel() : Docked();
}

VVideoGUI& MainVideo::Docked()
{
    m_shell.BuildTabPanel(MainTabs::kVideo);
    return m_docked;
}

LWindow* MainVideo::DialogParent()
{
    // Import and export open their dialogs over the window the user is working in.
    return IsVideoControlsVisible() ? static_cast<LWindow*>(&m_floating) : static_cast<LWindow*>(&m_window);
}

void MainVideo::Refresh()
{
    // The list acts on whichever panel is visible now; the hidden one is not refilled, which is
    // why both docking commands call this after the switch.
    Visible().CmRefreshList();
    Visible().iLoadedId = m_display.iCurrentVideoId;
}

void MainVideo::ShowStopped()
{
    Visible().ShowStopped();
}

// ---- library files

bool MainVideo::LoadVideoLibrary(LProcessInterface& job)
{
    std::string error;
    const bool read = LoadLibraryFile(job, m_library, LibraryFolder().c_str(), error);
    // A failed read is reported, but the list is refreshed all the same, so it shows whatever the
    // library holds at that point.
    if (!read)
        m_window.PopupBoxError(("The video library could not be read: " + error).c_str());
    if (m_shell.IsVideoEnabled())
        Refresh();
    return read;
}

bool MainVideo::SaveVideoLibrary()
{
    std::string error;
    if (SaveLibraryFile(m_library, LibraryFolder().c_str(), error))
        return true;
    std::fprintf(stderr, "vorndj: the video library was not saved: %s\n", error.c_str());
    return false;
}

// ---- playing

bool MainVideo::IsVideoDisplayVisible()
{
    return m_display.HasWindow() && m_display.IsWindowVisible();
}

void MainVideo::OpenVideoDisplay()
{
    m_display.OpenDisplay(&m_window);
}

bool MainVideo::ToggleVideoFullscreen()
{
    m_display.ToggleFullscreen();
    return m_display.IsFullscreen();
}

void MainVideo::CmHideVideoDisplay()
{
    // Playback stops even when there is no window to hide, and the buttons are set last to match.
    m_display.CmStop();
    if (m_display.HasWindow())
        m_display.HideFloatingWindow();
    ShowStopped();
}

void MainVideo::ShowVideoEnded()
{
    VVideoGUI& panel = Visible();
    // The flags are set before EnableControls() so that it runs on their final values.
    panel.bPlaying = false;
    panel.GetControlPanel().bPlayDown = false;
    panel.GetControlPanel().bPauseDown = false;
    panel.GetControlPanel().EnableControls();
}

void MainVideo::IncrementVideoPlayCount(int id)
{
    LPlayItem* item = m_library.FindByOrder(id);
    if (item == nullptr)
        return;
    // One opening counts once. The play commands set the flag when they open a file, and clearing
    // it here keeps a resume after a pause from counting again. An item with no stored count
    // starts from 0, so its first play stores 1.
    bCountNextPlay = false;
    const int count = item->Attributes().GetInt("playtimes", 0) + 1;
    item->Attributes().SetInt("playtimes", count);
    Visible().UpdatePlayCount(unsigned(id), count);
}

void MainVideo::CmShowVideo(int id)
{
    // The display is opened before the id is looked at, so a negative id just shows the window and
    // plays nothing.
    if (!IsVideoDisplayVisible())
        OpenVideoDisplay();
    if (id < 0)
        return;
    if (const LPlayItem* item = m_library.FindByOrder(id)) {
        bCountNextPlay = true;
        m_display.OpenVideo(item->GetPath(), id, item->Attributes().GetInt("length", 0));
    }
    // A video that did not load leaves the panel's buttons and the play count alone.
    if (!m_display.IsVideoLoaded())
        return;
    m_display.CmPlay();
    Visible().ShowPlaying();
    Visible().iLoadedId = m_display.iCurrentVideoId;
    if (bCountNextPlay)
        IncrementVideoPlayCount(m_display.iCurrentVideoId);
}

void MainVideo::CmPlaySelectedVideo()
{
    VVideoGUI& panel = Visible();
    int id = panel.GetSelectedPlaylistId();
    // With -1 for "nothing loaded", three cases follow. No selection resumes the loaded video, if
    // there is one and it is not playing. Selecting the loaded video does the same. Selecting
    // another opens it. For example, with video 3 paused and no row selected, id becomes 3, equals
    // loaded, and the opening step is skipped.
    const int loaded = m_display.IsVideoLoaded() ? m_display.iCurrentVideoId : -1;
    if (id < 0) {
        if (loaded < 0 || Playing())
            return;
        id = loaded;
    } else if (id == loaded && Playing()) {
        return;
    }
    if (id != loaded) {
        LPlayItem* item = m_library.FindByOrder(id);
        if (item == nullptr)
            return;
        // The file is checked before the current video is stopped, so a missing one leaves
        // playback as it was. The item is marked as having no valid path, and
        // CheckVideoPlaylistFiles() can set that mark back once the file exists again.
        if (!FileThere(item->GetPath())) {
            item->Attributes().SetString("filepathvalid", "0");
            char message[1200];
            std::snprintf(message, sizeof message,
                          "The selected video %s was not found. It may have been moved or deleted.", item->GetPath());
            LAlert alert(&panel, message, "Video Not Found");
            alert.type = LAlert::kCaution;
            alert._Run();
            return;
        }
        if (!IsVideoDisplayVisible())
            OpenVideoDisplay();
        m_display.CmStop();
        bCountNextPlay = true;
        m_display.OpenVideo(item->GetPath(), id, item->Attributes().GetInt("length", 0));
    } else if (!IsVideoDisplayVisible()) {
        // The video is still loaded and only its window is hidden, so the window is shown without
        // opening the file again, and the play is not counted anew.
        OpenVideoDisplay();
    }
    if (!m_display.IsVideoLoaded())
        return;
    m_display.CmPlay();
    panel.ShowPlaying();
    panel.iLoadedId = m_display.iCurrentVideoId;
    if (bCountNextPlay)
        IncrementVideoPlayCount(m_display.iCurrentVideoId);
}

void MainVideo::CmPauseVideo()
{
    // Pausing applies only to a video that is really playing in a visible display; in other states
    // the buttons must not change to paused.
    if (!IsVideoDisplayVisible() || !m_display.IsVideoLoaded() || !Playing())
        return;
    m_display.CmPause();
    Visible().ShowPaused();
}

void MainVideo::CmStopVideo()
{
    if (!IsVideoDisplayVisible() || !m_display.IsVideoLoaded())
        return;
    m_display.CmStop();
    ShowStopped();
}

// ---- editing

void MainVideo::CmSetVideoComment(long row, const char* text)
{
    VVideoGUI& panel = Visible();
    LListView* list = panel.GetList();
    if (list == nullptr || row < 0 || row >= list->GetCount())
        return;
    // The row's item data holds the item's order in the library, so the item is found through it
    // and not through the row number. The cell is then written directly, which spares a refill of
    // the list.
    if (LPlayItem* item = m_library.FindByOrder(int(list->RowAt(int(row))->ItemData()))) {
        item->Attributes().SetString("comment", text != nullptr ? text : "");
        list->SetColumnString(int(row), 1, text != nullptr ? text : "");
    }
}

void MainVideo::CmSetVideoPlaycount(long row, const char* text)
{
    VVideoGUI& panel = Visible();
    LListView* list = panel.GetList();
    if (list == nullptr || row < 0 || row >= list->GetCount())
        return;
    LPlayItem* item = m_library.FindByOrder(int(list->RowAt(int(row))->ItemData()));
    if (item == nullptr)
        return;
    // Refused text starts a timer, and the main window shows the bad number alert when it fires,
    // after this edit has returned.
    if (!SetPlayCountText(*item, text))
        m_timers.StartTimer(MainTimers::kTimerBadNumber, 100);
    // This runs for refused text too: the count is read back from the item, so the cell shows the
    // stored number and not what was typed. An item without a count gets 0.
    const int count = item->Attributes().GetInt("playtimes", 0);
    item->Attributes().SetInt("playtimes", count);
    list->SetColumnString(int(row), 3, std::to_string(count).c_str());
}

bool MainVideo::AskUnload(const char* path)
{
    char message[1200];
    std::snprintf(message, sizeof message, "The Video %s is currently loaded. Would you still like to delete?",
                  NameWithoutExtension(path).c_str());
    LAlert alert(&m_window, message, "Video is currently loaded");
    alert.type = LAlert::kCaution;
    std::snprintf(alert.buttonText[0], sizeof alert.buttonText[0], "Unload and Delete");
    std::snprintf(alert.buttonText[1], sizeof alert.buttonText[1], "Don't Delete");
    // Only the first button, "Unload and Delete", gives 1; any other result means the video stays.
    return alert._Run() == 1;
}

void MainVideo::CmDeleteVideos()
{
    VVideoGUI& panel = Visible();
    LListView* list = panel.GetList();
    if (list == nullptr)
        return;
    // Each item with the index it had before any was removed: the loaded
    // video's id is one of those.
    std::vector<std::pair<LPlayItem*, int>> chosen;
    for (int row : panel.GetSelectedRows())
        if (LPlayItem* item = m_library.FindByOrder(int(list->RowAt(row)->ItemData())))
            chosen.emplace_back(item, item->GetOrder());
    // The path is copied before the loop, so the question does not depend on what the display
    // reports after a stop.
    const std::string loadedPath = m_display.GetPath();
    bool unloaded = false;
    for (auto [item, before] : chosen) {
        // The loaded id is not corrected until after the loop, so it must be compared with the old
        // index. Say 2 and 5 are chosen and 5 is loaded: once 2 is gone the second item's order is
        // 4, but its saved index 5 still matches.
        if (m_display.IsVideoLoaded() && before == m_display.iCurrentVideoId) {
            // Declining keeps just this video; the other chosen ones are still removed.
            if (!AskUnload(loadedPath.c_str()))
                continue;
            m_display.CmStop();
            unloaded = true;
        }
        // The order is asked for again here because earlier removals have shifted it.
        m_library.RemoveSingleItem(item->GetOrder());
    }
    // A video that stays loaded is found again by its path, since its order drops when items
    // before it go: 5 becomes 4 after 2 is removed.
    if (m_display.IsVideoLoaded())
        m_display.iCurrentVideoId = FindLoadedId(m_library, m_display.GetPath());
    Refresh();
    // While a video that was not unloaded plays on, its buttons are left as they are.
    if (unloaded || !Playing()) {
        if (!m_display.IsVideoLoaded())
            ShowStopped();
        panel.EnableControls();
    }
    Visible().bLoaded = m_display.IsVideoLoaded();
}

void MainVideo::CmClearVideos()
{
    bool clear = false;
    // Either way the user is asked once: with a loaded video the unload question stands in for the
    // general one, and the video is stopped before the library is emptied.
    if (!m_display.IsVideoLoaded()) {
        LAlert alert(&m_window, "Are you sure you want delete all the videos?", "Delete All Videos");
        alert.type = LAlert::kCaution;
        std::snprintf(alert.buttonText[0], sizeof alert.buttonText[0], "Delete Videos");
        std::snprintf(alert.buttonText[1], sizeof alert.buttonText[1], "Cancel");
        clear = alert._Run() == 1;
    } else if (AskUnload(m_display.GetPath())) {
        m_display.CmStop();
        clear = true;
    }
    if (!clear)
        return;
    m_library.Clear();
    Refresh();
    ShowStopped();
}

void MainVideo::EvSwapVideoPositions(int from, int to)
{
    VVideoGUI& panel = Visible();
    int loaded = m_display.IsVideoLoaded() ? m_display.iCurrentVideoId : -1;
    std::vector<int> moved;
    // The loaded id goes in with the swap and is written back below, so the display follows its
    // video to the new order. If nothing was moved, the list is left untouched.
    if (!SwapPositions(m_library, panel.GetSelectedRows(), from, to, loaded, moved))
        return;
    if (m_display.IsVideoLoaded())
        m_display.iCurrentVideoId = loaded;
    Refresh();
    // Selecting comes after the refresh, as the moved rows must exist at their new places first.
    panel.SelectRows(moved);
}

void MainVideo::CmVideoSortCompleted()
{
    VVideoGUI& panel = Visible();
    // The rows already stand in sorted order but still carry the old library orders, so these must
    // be read before the loop below overwrites them. With rows carrying 2, 0, 1, the item that was
    // 2 becomes 0, and a loaded id of 2 becomes 0 with it.
    const std::vector<int> data = panel.GetRowItemData();
    int loaded = m_display.IsVideoLoaded() ? m_display.iCurrentVideoId : -1;
    RenumberAfterSort(m_library, data, loaded);
    if (m_display.IsVideoLoaded())
        m_display.iCurrentVideoId = loaded;
    // Row and library order now agree, so each row gets its own index as item data. Later lookups
    // by item data would find the wrong video without this.
    if (LListView* list = panel.GetList())
        for (int i = 0; i < list->GetCount(); ++i)
            list->RowAt(i)->SetItemData(uint32_t(i));
    panel.iLoadedId = m_display.iCurrentVideoId;
}

// ---- the feature and docking

bool MainVideo::IsVideoControlsVisible()
{
    return m_floating.HasWindow() && m_floating.IsWindowVisible();
}

namespace {

// What moves between the docked and the floating panel.
struct PanelState {
    bool playing = false, loaded = false;
    std::vector<int> selected;
    int slider = 0;
};

PanelState TakeState(VVideoGUI& panel)
{
    PanelState state;
    state.playing = panel.bPlaying;
    state.loaded = panel.bLoaded;
    state.selected = panel.GetSelectedRows();
    VHorizontalSlider& slider = panel.GetControlPanel().GetSlider();
    state.slider = slider.GetPosition();
    // The position is saved above, then the panel being left goes back to the start, unless the
    // user is holding the slider.
    if (!slider.IsDragging())
        slider.SetPosition(0);
    return state;
}

void GiveState(VVideoGUI& panel, const PanelState& state, bool videoLoaded)
{
    VVideoControlPanel& strip = panel.GetControlPanel();
    // With no video loaded the saved play state and slider position are ignored: both buttons come
    // up and the slider returns to 0.
    if (!videoLoaded) {
        panel.bPlaying = false;
        strip.bPlayDown = strip.bPauseDown = false;
        strip.GetSlider().SetPosition(0);
    } else {
        panel.bPlaying = state.playing;
        strip.bPlayDown = state.playing;
        strip.bPauseDown = !state.playing;
    }
    strip.EnableControls();
    panel.bLoaded = state.loaded;
    panel.SelectRows(state.selected);
    VHorizontalSlider& slider = strip.GetSlider();
    // The slider is only ever moved forward, so a position the panel has already reached is not
    // undone. With 40 saved, a slider at 0 goes to 40 and one at 43 stays.
    if (videoLoaded && slider.GetPosition() < state.slider && !slider.IsDragging())
        slider.SetPosition(state.slider);
}

} // namespace

void MainVideo::CmOpenVideoControlsWindow()
{
    if (IsVideoControlsVisible())
        return;
    // The state is taken while the docked panel is still the visible one. Once the floating window
    // is open, Refresh() fills the floating list, and only then can the saved selection be applied
    // to its rows.
    const PanelState state = TakeState(Docked());
    m_floating.Open(&m_window, VFloatingVideoControls::kSection, VFloatingVideoControls::kCloseCommand, m_library);
    m_tabs.RebuildTabs();
    Refresh();
    GiveState(m_floating.GetPanel(), state, m_display.IsVideoLoaded());
    LUserSettingSetString("Settings", "IsVideoControlsFloating", "1");
}

void MainVideo::CmHideVideoControlsWindow()
{
    if (!IsVideoControlsVisible())
        return;
    const PanelState state = TakeState(m_floating.GetPanel());
    // Hiding comes before the refresh, because Visible() would otherwise still pick the floating
    // panel and the docked list would not be refilled.
    m_floating.HideFloatingWindow();
    m_tabs.RebuildTabs();
    Refresh();
    Docked().RelayoutListViewAndUpdateColumns();
    GiveState(Docked(), state, m_display.IsVideoLoaded());
    LUserSettingSetString("Settings", "IsVideoControlsFloating", "0");
    m_shell.ShowVideoTab();
}

// ---- adding, checking, playlists

void MainVideo::CmBrowseAddVideos()
{
    char folder[1024] = {};
    std::snprintf(folder, sizeof folder, "%s", Setting("LoadVideoFromFolder", MoviesFolder().c_str()).c_str());
    // Text that is not a number gives 0 here.
    int filter = std::atoi(Setting("SelectedVideoType", "0").c_str());
    LFile::BrowseMultiplePaths paths;
    if (!LFile::BrowseMultipleReadFiles(&m_window, paths, "Get Video File(s)", folder, kVideoFilter, "", nullptr,
                                        &filter))
        return;
    // The file type and folder are remembered only after a choice was made; cancelling returns
    // above and keeps the old settings.
    LUserSettingSetString("Settings", "SelectedVideoType", std::to_string(filter).c_str());
    LUserSettingSetString("Settings", "LoadVideoFromFolder", folder);
    VAddMultipleVideoFiles data;
    data.window = &m_window;
    data.paths = paths;
    data.list = &m_library;
    LProcessDialog<VAddMultipleVideoFiles> dialog("Loading Video file(s)", data);
    dialog.Open(&m_window);
    // The notices for skipped duplicates and files not added appear however the dialog ended,
    // while the error alert needs a finished run.
    if (data.bDuplicatesSkipped)
        m_infoRows.Toggle(InfoBarQueue::kDuplicateFiles, true);
    if (data.bNotAdded)
        m_infoRows.Toggle(InfoBarQueue::kInvalidVideos, true);
    if (dialog.result == kProcessDone) {
        Refresh();
        AlertUserForVideoLoadingErrors(&m_window, data);
    }
}

void MainVideo::AddDroppedPaths(const std::vector<std::string>& paths)
{
    VAddDroppedVideoData data;
    data.window = &m_window;
    data.files = paths;
    data.list = &m_library;
    LProcessDialog<VAddDroppedVideoData> dialog("Adding Files...", data);
    dialog.Open(&m_window);
    AlertUserForVideoLoadingErrors(&m_window, data);
    // The list is refilled whether or not the dialog ran to its end, since some files may have
    // been added by then.
    Refresh();
}

void MainVideo::EvFilesDroppedOnVideoList(LDroppedFileData& files)
{
    std::vector<std::string> paths;
    // Dropped items that are not local files are passed over silently, and if none remain no
    // progress dialog opens.
    for (const std::string& uri : files.uris) {
        std::string path;
        if (LocalPathOfUri(uri, path))
            paths.push_back(path);
    }
    if (!paths.empty())
        AddDroppedPaths(paths);
}

void MainVideo::CmSetVideoFilePath()
{
    m_shell.CmResolveSelectedFilePaths(Visible(), VVideoGUI::kListId, m_library, kVideoFilter);
    Refresh();
}

void MainVideo::CheckVideoPlaylistFiles()
{
    if (m_library.IsEmpty())
        return;
    // Every item is marked anew, so a file that has come back changes from "0" to "1" just as a
    // lost one changes the other way.
    for (LPlayItem* item = m_library.GetFirst(); item != nullptr; item = item->next)
        item->Attributes().SetString("filepathvalid", FileThere(item->GetPath()) ? "1" : "0");
    Refresh();
}

void MainVideo::ExportVideoPlaylist()
{
    char folder[1024] = {};
    PlaylistFolder(folder, sizeof folder);
    // The buffer starts with the suggested file name and holds the chosen path after the dialog.
    char path[4096] = "Video Playlist.xml";
    if (!LFile::BrowseSaveFilePathOverwrite(DialogParent(), path, "Export Video Playlist", folder, kPlaylistFilter,
                                            "xml"))
        return;
    LUserSettingSetString("Settings", "LoadVideoPlaylistFromFolder", folder);
    LProcessDialogRunInterface dialog("Saving video library to file...");
    dialog.DirectOpen(DialogParent());
    std::string error;
    const bool saved = m_library.Save(dialog, path, false, error);
    // The progress window is closed before any error box appears.
    dialog.DirectClose();
    if (!saved)
        m_window.PopupBoxError(("The video playlist could not be saved: " + error).c_str());
}

void MainVideo::ImportVideoPlaylist()
{
    char folder[1024] = {};
    PlaylistFolder(folder, sizeof folder);
    int filter = std::atoi(Setting("SelectedVideoPlaylistType", "0").c_str());
    char path[4096] = {};
    // Cancelling, or choosing a path that does not exist, ends here, before any setting is
    // changed.
    if (!LFile::BrowseReadFilePath(DialogParent(), path, "Load Video Playlist File", folder, kPlaylistFilter, "",
                                   nullptr, &filter) ||
        !FileThere(path))
        return;
    LPlayList read;
    bool duplicates = false;
    std::string error;
    // The error box needs an error text; a failed read without one goes on quietly. Entries
    // gathered before a failure are still appended below.
    if (!ReadImportPlaylist(m_library, read, path, duplicates, error) && !error.empty())
        m_window.PopupBoxError(("The video playlist could not be read: " + error).c_str());
    LUserSettingSetString("Settings", "LoadVideoPlaylistFromFolder", folder);
    LUserSettingSetString("Settings", "SelectedVideoPlaylistType", std::to_string(filter).c_str());
    if (duplicates)
        m_infoRows.Toggle(InfoBarQueue::kDuplicateFiles, true);
    // The entries are read into a list of their own, so when there are none the notice goes up and
    // nothing is appended or refreshed.
    if (read.IsEmpty()) {
        m_infoRows.Toggle(InfoBarQueue::kNoValidVideos, true);
        return;
    }
    AppendAll(m_library, read);
    m_shell.ShowVideoTab();
    Refresh();
}
