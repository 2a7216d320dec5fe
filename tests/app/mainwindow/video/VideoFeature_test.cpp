// Video's commands over fake ports, each step recorded in order: turning
// video on and off, the display's toggle and full screen mode, docking, the
// list's commands and the panels' messages reaching their actions, the seek
// only onto a shown video, and the rows it registers with the menu states
// the window's menus had.
#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"
#include "VideoFeature.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// All five video ports share one list, so the order of steps across the display, the window and
// the list can be checked. By default the display is hidden and not full screen, no video is
// loaded and the controls are docked. Of the actions only ToggleFullscreen changes a flag: Open,
// Hide, Dock and Undock are merely recorded, so a test sets visible and floating itself.
struct FakePorts : VideoDisplay, VideoWindow, VideoList, VideoPlayback, VideoListEdits {
    bool visible = false, fullscreen = false, loaded = false, floating = false;
    Calls calls;

    void Log(const std::string& what) { calls.push_back(what); }

    bool IsVisible() override { return visible; }
    void Open() override { Log("Open"); }
    void Hide() override { Log("Hide"); }
    // It flips the flag and returns the new state, as the menu item's mark has to match the state
    // after the toggle and not the one before.
    bool ToggleFullscreen() override
    {
        Log("ToggleFullscreen");
        fullscreen = !fullscreen;
        return fullscreen;
    }
    bool IsFullscreen() override { return fullscreen; }
    bool HasVideo() override { return loaded; }
    void Seek(unsigned percent) override { Log("Seek(" + std::to_string(percent) + ")"); }

    void RebuildTabs() override { Log("RebuildTabs"); }
    void SelectVideoTab() override { Log("SelectVideoTab"); }
    bool ControlsFloating() override { return floating; }
    void Undock() override { Log("Undock"); }
    void Dock() override { Log("Dock"); }
    // The literal is wrapped in std::string because two character pointers cannot be added; on =
    // true records "StoreEnabled(1)".
    void StoreEnabled(bool on) override { Log(std::string("StoreEnabled(") + (on ? "1" : "0") + ")"); }
    void CheckFullscreenItem(bool on) override { Log(std::string("CheckFullscreen(") + (on ? "1" : "0") + ")"); }

    void Refresh() override { Log("Refresh"); }
    void AddVideos() override { Log("AddVideos"); }
    void DeleteSelected() override { Log("DeleteSelected"); }
    void Clear() override { Log("Clear"); }
    void SetFilePathOfSelected() override { Log("SetFilePath"); }
    void CheckLocations() override { Log("CheckLocations"); }
    void ImportPlaylist() override { Log("ImportPlaylist"); }
    void ExportPlaylist() override { Log("ExportPlaylist"); }

    void PlaySelected() override { Log("PlaySelected"); }
    void Pause() override { Log("Pause"); }
    void Stop() override { Log("Stop"); }
    void Show(int id) override { Log("Show(" + std::to_string(id) + ")"); }
    void ShowPosition(int percent) override { Log("ShowPosition(" + std::to_string(percent) + ")"); }
    void ShowEnded() override { Log("ShowEnded"); }

    void SetComment(long row, const char* text) override { Log("SetComment(" + std::to_string(row) + "," + text + ")"); }
    void SetPlayCount(long row, const char* text) override
    {
        Log("SetPlayCount(" + std::to_string(row) + "," + text + ")");
    }
    // A null list is recorded under its own name, so one that slipped through to this port would
    // show up as a wrong entry.
    void AddDropped(const void* files) override { Log(files != nullptr ? "AddDropped" : "AddDropped(null)"); }
    void MoveRows(int from, int to) override
    {
        Log("MoveRows(" + std::to_string(from) + "," + std::to_string(to) + ")");
    }
    void SortCompleted() override { Log("SortCompleted"); }
};

// The order of the members matters: they are built as declared, and video is handed references to
// ports, so ports must come first.
struct Registered {
    FakePorts ports;
    VideoFeature video { ports, ports, ports, ports, ports };
    CommandTable table;

    // EXPECT is used because a fatal ASSERT cannot stand in a constructor. A failed registration
    // is reported, and the test then carries on.
    Registered() { EXPECT_TRUE(video.Register(table)); }
    // The list is emptied first, so the result holds only what this command did. It is returned as
    // a copy and is not affected by a later Run.
    Calls Run(int id)
    {
        ports.calls.clear();
        EXPECT_TRUE(table.Perform(id, 0)) << id;
        return ports.calls;
    }
};

// The command flips the state and then follows one of two paths. Turning on rebuilds the tabs
// before selecting the video tab, which has to exist by then. Turning off hides the display and
// docks the controls only if they are floating. Storing the new state comes last in both.
TEST(VideoFeature, EnablingShowsTheTabAndDisablingHidesTheDisplayAndDocks)
{
    const struct {
        const char* name;
        bool enabledBefore, floating;
        Calls calls;
    } cases[] = {
        { "off to on", false, false, { "RebuildTabs", "SelectVideoTab", "Refresh", "StoreEnabled(1)" } },
        { "on to off, docked", true, false, { "RebuildTabs", "Hide", "StoreEnabled(0)" } },
        { "on to off, floating", true, true, { "RebuildTabs", "Hide", "Dock", "StoreEnabled(0)" } },
    };
    for (const auto& c : cases) {
        Registered r;
        // SetEnabled sets the starting side without recording anything, so the list below belongs
        // to the command alone.
        r.video.SetEnabled(c.enabledBefore);
        r.ports.floating = c.floating;
        EXPECT_EQ(r.Run(MainCommand::kCmdEnableVideo), c.calls) << c.name;
        EXPECT_EQ(r.video.IsEnabled(), !c.enabledBefore) << c.name;
    }
    // The state read at start-up changes nothing else.
    Registered r;
    r.video.SetEnabled(true);
    EXPECT_TRUE(r.video.IsEnabled());
    EXPECT_TRUE(r.ports.calls.empty());
}

TEST(VideoFeature, TheVideoTabIsSelectedOnlyWhileVideoIsOn)
{
    Registered r;
    r.video.ShowVideoTab();
    EXPECT_TRUE(r.ports.calls.empty());
    r.video.SetEnabled(true);
    r.video.ShowVideoTab();
    EXPECT_EQ(r.ports.calls, (Calls{ "SelectVideoTab" }));
}

// The enabled state is what decides. While video is on the answer is Hide, even for a display
// already hidden; while it is off, visibility matters, and only a hidden display is opened.
TEST(VideoFeature, TheDisplaysToggleOnlyHidesWhileVideoIsOnAndOnlyOpensWhileOff)
{
    const struct {
        const char* name;
        bool enabled, visible;
        Calls calls;
    } cases[] = {
        { "on, shown", true, true, { "Hide" } },
        { "on, hidden", true, false, { "Hide" } },
        { "off, hidden", false, false, { "Open" } },
        { "off, shown", false, true, {} },
    };
    // Both ids must behave alike in all four states, so each of the eight combinations runs on a
    // fresh feature.
    for (int id : { MainCommand::kCmdToggleVideoDisplay, MainCommand::kCmdCloseVideoDisplay })
        for (const auto& c : cases) {
            Registered r;
            r.video.SetEnabled(c.enabled);
            r.ports.visible = c.visible;
            EXPECT_EQ(r.Run(id), c.calls) << id << " " << c.name;
        }
}

TEST(VideoFeature, FullScreenFollowsTheDisplayAndChecksItsItem)
{
    Registered r;
    // The fake starts outside full screen, so the toggle returns true and the item is marked with
    // 1.
    EXPECT_EQ(r.Run(MainCommand::kCmdToggleVideoFullscreen), (Calls{ "ToggleFullscreen", "CheckFullscreen(1)" }));
    EXPECT_TRUE(r.video.IsFullscreen());
    // The display left full screen by itself (its Escape key).
    r.ports.fullscreen = false;
    // This command only reads the display's state and updates the mark. Were it to toggle as well,
    // a display that had just left full screen would be sent back into it.
    EXPECT_EQ(r.Run(MainCommand::kCmdVideoFullscreenChanged), (Calls{ "CheckFullscreen(0)" }));
    EXPECT_FALSE(r.video.IsFullscreen());
    r.ports.fullscreen = true;
    r.Run(MainCommand::kCmdVideoFullscreenChanged);
    EXPECT_TRUE(r.video.IsFullscreen());
    EXPECT_EQ(r.Run(MainCommand::kCmdToggleVideoFullscreen), (Calls{ "ToggleFullscreen", "CheckFullscreen(0)" }));
    EXPECT_FALSE(r.video.IsFullscreen());
}

// The Alt ids share the action of their plain counterparts. The floating flag matters only to the
// last four rows, where the present state and not the id picks the action: kCmdDockVideo with
// docked controls records "Undock".
TEST(VideoFeature, EachListAndDockingCommandReachesItsAction)
{
    const struct {
        int id;
        bool floating;
        Calls calls;
    } rows[] = {
        { MainCommand::kCmdAddVideos, false, { "AddVideos" } },
        { MainCommand::kCmdAddVideosAlt, false, { "AddVideos" } },
        { MainCommand::kCmdDeleteVideos, false, { "DeleteSelected" } },
        { MainCommand::kCmdClearVideos, false, { "Clear" } },
        { MainCommand::kCmdPlaySelectedVideo, false, { "PlaySelected" } },
        { MainCommand::kCmdPauseVideo, false, { "Pause" } },
        { MainCommand::kCmdStopVideo, false, { "Stop" } },
        { MainCommand::kCmdImportVideoPlaylist, false, { "ImportPlaylist" } },
        { MainCommand::kCmdImportVideoPlaylistAlt, false, { "ImportPlaylist" } },
        { MainCommand::kCmdExportVideoPlaylist, false, { "ExportPlaylist" } },
        { MainCommand::kCmdRefreshVideoLocations, false, { "CheckLocations" } },
        { MainCommand::kCmdSetVideoFilePath, false, { "SetFilePath" } },
        // Dock and Undock both toggle, as the tab's menu and the window's
        // close box send either.
        { MainCommand::kCmdUndockVideo, false, { "Undock" } },
        { MainCommand::kCmdUndockVideo, true, { "Dock" } },
        { MainCommand::kCmdDockVideo, true, { "Dock" } },
        { MainCommand::kCmdDockVideo, false, { "Undock" } },
    };
    for (const auto& row : rows) {
        Registered r;
        r.ports.floating = row.floating;
        EXPECT_EQ(r.Run(row.id), row.calls) << row.id << (row.floating ? " floating" : "");
        EXPECT_EQ(r.table.Find(row.id)->defaultKey, 0u) << row.id;
    }
}

TEST(VideoFeature, ThePanelsMessagesReachTheirActionsAndASeekNeedsAShownVideo)
{
    static const char kComment[] = "intro";
    static const char kCount[] = "12";
    static const int kFiles = 0;
    // Message parameters are longs, so pointers travel through them as integers, which needs a
    // long as wide as a pointer. The strings are static and outlive the delivery. For the dropped
    // files only the address counts, as the fake does not read them; a null one is taken by its
    // row but leads to no action. Show passes -1 on unchanged.
    const struct {
        int message;
        long a, b;
        Calls calls;
    } rows[] = {
        { MainCommand::kMessageVideoComment, 3, long(reinterpret_cast<intptr_t>(kComment)), { "SetComment(3,intro)" } },
        { MainCommand::kMessageVideoPlayCount, 2, long(reinterpret_cast<intptr_t>(kCount)), { "SetPlayCount(2,12)" } },
        { MainCommand::kMessageVideosDropped, long(reinterpret_cast<intptr_t>(&kFiles)), 0, { "AddDropped" } },
        { MainCommand::kMessageVideosDropped, 0, 0, {} },
        { MainCommand::kMessageShowVideo, 4, 0, { "Show(4)" } },
        { MainCommand::kMessageShowVideo, -1, 0, { "Show(-1)" } },
        { MainCommand::kMessageVideoPosition, 35, 0, { "ShowPosition(35)" } },
        { MainCommand::kMessageSwapVideos, 1, 5, { "MoveRows(1,5)" } },
        { MainCommand::kMessageVideoEnded, 0, 0, { "ShowEnded" } },
        { MainCommand::kMessageVideoSortCompleted, 0, 0, { "SortCompleted" } },
    };
    for (const auto& row : rows) {
        Registered r;
        ASSERT_TRUE(r.table.Deliver(row.message, row.a, row.b)) << row.message;
        EXPECT_EQ(r.ports.calls, row.calls) << row.message;
    }

    // Each of the last two cases takes away one condition, so a seek that checked only visibility
    // or only the loaded video would fail one of them.
    const struct {
        const char* name;
        bool visible, loaded;
        Calls calls;
    } seeks[] = {
        { "shown and loaded", true, true, { "Seek(60)" } },
        { "display hidden", false, true, {} },
        { "no video", true, false, {} },
    };
    for (const auto& c : seeks) {
        Registered r;
        r.ports.visible = c.visible;
        r.ports.loaded = c.loaded;
        ASSERT_TRUE(r.table.Deliver(MainCommand::kMessageSeekVideo, 60, 0));
        EXPECT_EQ(r.ports.calls, c.calls) << c.name;
    }
}

// The rows' states equal what the window's menu rules give for the same
// snapshot, over snapshots that tell each rule's terms apart.
TEST(VideoFeature, TheRowsEnableAndCheckTheItemsAsTheMenuRulesDo)
{
    Registered r;
    using Set = void (*)(MenuSnapshot&);
    // Each entry edits a snapshot built afresh in the loop, so the changes do not add up. The
    // first leaves it as it is, to compare the starting state too.
    const Set changes[] = {
        [](MenuSnapshot&) { },
        [](MenuSnapshot& s) { s.videoEnabled = false; },
        [](MenuSnapshot& s) { s.providedRoles = 0; },
        [](MenuSnapshot& s) { s.videoSelected = 0; },
        [](MenuSnapshot& s) { s.videoSelected = 2; },
        [](MenuSnapshot& s) { s.videoRows = 0; },
        [](MenuSnapshot& s) { s.videoDisplayVisible = false; },
        [](MenuSnapshot& s) { s.videoPlayState = 2; },
        [](MenuSnapshot& s) { s.selectedVideoPlaying = true; },
        [](MenuSnapshot& s) { s.videoStopAllowed = false; },
        [](MenuSnapshot& s) { s.videoControlsFloating = true; },
        [](MenuSnapshot& s) { s.videoFullscreen = false; },
        [](MenuSnapshot& s) { s.videoEnabled = false, s.videoStopAllowed = true; },
    };
    // Two sides that agree prove little if both give the same answer throughout. These counters
    // make sure that the snapshots led to enabled rows as well as to others.
    int enabledSeen = 0, disabledSeen = 0;
    for (size_t i = 0; i < std::size(changes); ++i) {
        MenuSnapshot s;
        s.providedRoles = ~0u;
        s.videoEnabled = s.videoDisplayVisible = s.videoFullscreen = s.videoStopAllowed = true;
        // Starting from one selected row, the changes to 0 and 2 can tell a rule that wants
        // exactly one from a rule that wants at least one.
        s.videoSelected = 1;
        s.videoRows = 3;
        s.videoPlayState = 1;
        changes[i](s);
        MenuState state;
        // MenuState works out its answers for the whole snapshot here, so this has to run before
        // Enabled and Checked are read below. The table's rows take the snapshot with each
        // question instead.
        state.Compute(s);
        for (int id : r.table.Ids()) {
            EXPECT_EQ(r.table.Enabled(id, s), state.Enabled(id)) << "snapshot " << i << ", id " << id;
            EXPECT_EQ(r.table.Checked(id, s), state.Checked(id)) << "snapshot " << i << ", id " << id;
            (r.table.Enabled(id, s) == 1 ? enabledSeen : disabledSeen)++;
        }
    }
    EXPECT_GT(enabledSeen, 0);
    EXPECT_GT(disabledSeen, 0);
}

TEST(VideoFeature, RegistrationTakesEveryIdOnceAndASecondFeatureNone)
{
    Registered r;
    EXPECT_TRUE(r.table.Refusals().empty());
    // A new command changes this count, a new message the next one, and either also changes the
    // number of refusals at the end.
    EXPECT_EQ(r.table.Ids().size(), 19u);
    EXPECT_EQ(r.table.MessageIds().size(), 9u);
    for (int id : r.table.Ids())
        EXPECT_EQ(r.table.Find(id)->owner, VideoFeature::kOwner) << id;
    // The display's Show Video button stays the panel's own.
    EXPECT_EQ(r.table.Find(MainCommand::kCmdShowSelectedVideo), nullptr);

    FakePorts ports;
    VideoFeature again(ports, ports, ports, ports, ports);
    EXPECT_FALSE(again.Register(r.table));
    // The second feature is refused for every id the first one holds: 19 commands and 9 messages
    // make 28.
    EXPECT_EQ(r.table.Refusals().size(), 28u);
}

} // namespace
