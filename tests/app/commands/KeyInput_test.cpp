// The main window's keyboard and wheel input over a scripted window: which
// pane Escape, Ctrl+A and Ctrl+F reach, when keys run their mapped command,
// and what the wheel passes to each list.

#include "LUserSetting.h"
#include "VKeyCommands.h"
#include "VKeyInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Host = VKeyInputHost;

// Stands in for the main window so that VKeyInput can be run without one: tests set which window
// is in front, which lists float, the tab, the focus and the row counts, then send keys or wheel
// steps. VKeyInput asks the window for that state and calls back into it, and the calls are logged
// as text in calls while mapped keys log their command in commands. A test compares the logs and
// the returned bool, which tells whether the key was used. Because the logs keep growing, a test
// that runs several cases clears them or uses a new window for each.
class ScriptedWindow : public VKeyInputHost {
public:
    Window active = kMainWindow;
    // Indexed by Window. Floating and being in front are separate: a list may float while active
    // is still the main window.
    bool shown[7] = {};
    int tab = kTabLibrary;
    bool fullScreen = false, textFocus = false, shortcuts = true;
    size_t libraryRows = 0, pads = 0, effects = 0, videoRows = 0;
    std::vector<std::string> calls;
    std::vector<int> commands;

    Window ActiveWindow() override { return active; }
    bool IsFloatingShown(Window w) override { return shown[w]; }
    int SelectedTab() override { return tab; }
    bool IsVideoFullScreen() override { return fullScreen; }
    void LeaveVideoFullScreen() override { calls.push_back("leave full screen"); }
    bool IsTextFieldFocused() override { return textFocus; }
    bool AreShortcutsEnabled() override { return shortcuts; }
    // Compares the whole code, modifiers included, and runs the first match in map order. The
    // result tells VKeyInput whether the key had a command.
    bool RunMappedKey(LKey key, const LKeyToCommandMap* map, size_t count) override
    {
        for (size_t i = 0; i < count; ++i)
            if (map[i].key.code == key.code) {
                commands.push_back(map[i].command);
                return true;
            }
        return false;
    }
    void EnableControls() override { calls.push_back("enable"); }
    // In this and the calls below, the flag says whether the floating window's list or the one in
    // the main window's tab is meant, and the logged text keeps the two apart.
    void ClearLibrarySearch(bool f) override { calls.push_back(f ? "clear floating library" : "clear library"); }
    void ClearSampleSearch(bool f) override { calls.push_back(f ? "clear floating samples" : "clear samples"); }
    void FocusLibrarySearch(bool f) override { calls.push_back(f ? "focus floating library" : "focus library"); }
    void FocusSampleSearch(bool f) override { calls.push_back(f ? "focus floating samples" : "focus samples"); }
    // The counts ignore the flag, so one number set by a test serves both the floating and the
    // docked list.
    size_t LibraryRowCount(bool) override { return libraryRows; }
    void SelectAllLibraryRows(bool f) override { calls.push_back(f ? "all floating library" : "all library"); }
    size_t PadCount(bool) override { return pads; }
    void SelectAllPads(bool f) override { calls.push_back(f ? "all floating pads" : "all pads"); }
    size_t DeckEffectCount() override { return effects; }
    void SelectAllDeckEffects(bool f) override { calls.push_back(f ? "all floating effects" : "all effects"); }
    size_t VideoRowCount(bool) override { return videoRows; }
    void SelectAllVideoRows(bool f) override { calls.push_back(f ? "all floating video" : "all video"); }
    void ScrollLibrary(bool down) override { calls.push_back(down ? "library down" : "library up"); }
    // Logs the amount as it arrives, after VKeyInput has scaled the wheel delta.
    void PadListWheel(int d) override { calls.push_back("pads " + std::to_string(d)); }
    void ScrollVideoList(bool down) override { calls.push_back(down ? "video down" : "video up"); }
};

// The first three are keys that VKeyInput handles itself, by pane; Space is an ordinary key that
// goes through the map.
const LKey kEscape(VKeyInput::kKeyEscape), kSelectAll(VKeyInput::kKeySelectAll), kSearch(VKeyInput::kKeySearch),
    kSpace(0x20);

class KeyInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LUserSettingDeleteSection(VKeyCommand::kKeySection);
        DefineKeyCommands(keys, midi);
    }
    VKeyCommands keys, midi;
    ScriptedWindow window;
    // Built from the two members above it, so it has to be declared after them. Tests go on
    // changing keys and window afterwards, and the input sees those changes.
    VKeyInput input{ keys, window };
};

TEST_F(KeyInputTest, SpaceRunsPlayPauseOfDeckA)
{
    EXPECT_TRUE(input.EvKeyDown(kSpace));
    // A held key runs its command again on each repeat, hence two entries of 1433 below.
    EXPECT_TRUE(input.EvKeyRepeat(kSpace));
    EXPECT_EQ(window.commands, (std::vector<int>{ 1433, 1433 }));
    EXPECT_FALSE(input.EvKeyDown(LKey(0x0000005A))); // Z: no row
}

TEST_F(KeyInputTest, EscapeReachesThePaneInFront)
{
    // The window in front decides first, then the tab. A list that floats is no longer on its tab,
    // so with the main window in front Escape finds no box there and is not handled. Text focus
    // does not hold Escape back: on the library tab it still clears the search.
    const struct {
        const char* what;
        Host::Window active;
        int tab;
        bool libraryFloating, samplesFloating, fullScreen, textFocus;
        bool handled;
        std::vector<std::string> calls;
    } cases[] = {
        { "library tab, box empty or not", Host::kMainWindow, Host::kTabLibrary, false, false, false, false, true,
          { "clear library" } },
        { "samples tab", Host::kMainWindow, Host::kTabSamples, false, false, false, false, true, { "clear samples" } },
        { "floating library in front", Host::kLibraryWindow, Host::kTabSamples, true, false, false, false, true,
          { "clear floating library" } },
        { "library floats, main in front on its tab", Host::kMainWindow, Host::kTabLibrary, true, false, false,
          false, false, {} },
        { "floating samples in front", Host::kSampleWindow, Host::kTabLibrary, false, true, false, false, true,
          { "clear floating samples" } },
        { "full-screen video", Host::kVideoDisplayWindow, Host::kTabLibrary, false, false, true, false, true,
          { "leave full screen" } },
        { "windowed video", Host::kVideoDisplayWindow, Host::kTabLibrary, false, false, false, false, false, {} },
        { "text field, no search box applies", Host::kMainWindow, Host::kTabEffects, false, false, false, true,
          false, {} },
        { "text field on the library tab", Host::kMainWindow, Host::kTabLibrary, false, false, false, true, true,
          { "clear library" } },
    };
    for (const auto& c : cases) {
        // A new window for each case keeps the flags and logged calls of one case out of the next.
        ScriptedWindow w;
        w.active = c.active;
        w.tab = c.tab;
        w.shown[Host::kLibraryWindow] = c.libraryFloating;
        w.shown[Host::kSampleWindow] = c.samplesFloating;
        w.fullScreen = c.fullScreen;
        w.textFocus = c.textFocus;
        VKeyInput in(keys, w);
        EXPECT_EQ(in.EvKeyDown(kEscape), c.handled) << c.what;
        EXPECT_EQ(w.calls, c.calls) << c.what;
        EXPECT_TRUE(w.commands.empty()) << c.what;
    }
}

TEST_F(KeyInputTest, SelectAllFallsThroughToTheFirstFilledListInFront)
{
    window.tab = Host::kTabLibrary;
    EXPECT_FALSE(input.EvKeyDown(kSelectAll)); // empty library: nothing else on this tab
    EXPECT_TRUE(window.calls.empty());

    // The floating windows in front take it from their own lists.
    window.libraryRows = 0;
    // The library stays empty while the other three lists have rows, so the two cases with the
    // library tab selected can only succeed through the floating window in front.
    window.pads = 3;
    window.effects = 2;
    window.videoRows = 5;
    const struct {
        Host::Window active;
        int tab;
        // kOtherWindow serves here as "nothing floats"; the loop sets no flag for it.
        Host::Window floating;
        const char* call;
    } cases[] = {
        { Host::kMainWindow, Host::kTabSamples, Host::kOtherWindow, "all pads" },
        { Host::kMainWindow, Host::kTabEffects, Host::kOtherWindow, "all effects" },
        { Host::kMainWindow, Host::kTabVideo, Host::kOtherWindow, "all video" },
        { Host::kEffectWindow, Host::kTabLibrary, Host::kEffectWindow, "all floating effects" },
        { Host::kVideoControlsWindow, Host::kTabLibrary, Host::kVideoControlsWindow, "all floating video" },
    };
    for (const auto& c : cases) {
        window.calls.clear();
        window.active = c.active;
        window.tab = c.tab;
        // The window is shared by the cases, so a floating flag left over from one would change
        // which list the next one reaches.
        for (bool& s : window.shown)
            s = false;
        if (c.floating != Host::kOtherWindow)
            window.shown[c.floating] = true;
        EXPECT_TRUE(input.EvKeyDown(kSelectAll)) << c.call;
        // The order counts: the selection is made first and the controls are enabled after it.
        EXPECT_EQ(window.calls, (std::vector<std::string>{ c.call, "enable" }));
    }
    EXPECT_TRUE(window.commands.empty());
}

TEST_F(KeyInputTest, SearchFocusesTheShownSearchBox)
{
    window.tab = Host::kTabLibrary;
    EXPECT_TRUE(input.EvKeyDown(kSearch));
    window.tab = Host::kTabSamples;
    EXPECT_TRUE(input.EvKeyDown(kSearch));
    window.tab = Host::kTabEffects;
    // The effects tab has no search box, so the key is not used and nothing is logged, which is
    // why three calls, not four, are expected at the end.
    EXPECT_FALSE(input.EvKeyDown(kSearch));
    // The tab is still the effects tab; the floating library takes the key because it is in front.
    window.active = Host::kLibraryWindow;
    window.shown[Host::kLibraryWindow] = true;
    EXPECT_TRUE(input.EvKeyDown(kSearch));
    EXPECT_EQ(window.calls, (std::vector<std::string>{ "focus library", "focus samples", "focus floating library" }));
}

TEST_F(KeyInputTest, KeysRunNothingWhileTypingOrWithShortcutsOff)
{
    window.textFocus = true;
    EXPECT_FALSE(input.EvKeyDown(kSpace));
    EXPECT_FALSE(input.EvKeyRepeat(kSpace));
    // Focus is given back before shortcuts go off, so each condition is shown to block the key by
    // itself.
    window.textFocus = false;
    window.shortcuts = false;
    EXPECT_FALSE(input.EvKeyDown(kSpace));
    EXPECT_TRUE(window.commands.empty());
}

TEST_F(KeyInputTest, TheFirstPressAfterAKeyChangeUsesTheNewMap)
{
    size_t count = 0;
    // Builds the map before the changes, so that an old one exists. If SetKey did not mark it for
    // rebuilding, Space would still run 1433 and P would not.
    keys.Map(count);
    VKeyCommand& play = const_cast<VKeyCommand&>(*keys.FindByCommand(1433));
    keys.SetKey(play, LKey(0x00000050)); // P
    // Space moves to a row that had no key, so the second press has to reach 1431 and no longer
    // deck A's play.
    keys.SetKey(const_cast<VKeyCommand&>(*keys.FindByCommand(1431)), LKey(0x00000020));
    EXPECT_TRUE(input.EvKeyDown(LKey(0x00000050)));
    EXPECT_TRUE(input.EvKeyDown(kSpace));
    EXPECT_EQ(window.commands, (std::vector<int>{ 1433, 1431 }));
}

TEST_F(KeyInputTest, WheelScrollsTheSelectedTabsList)
{
    window.tab = Host::kTabSamples;
    // The delta is divided by 10 and cut toward zero, so all 19 values from -9 to 9 give 0;
    // rounding down would make -9 into -1. The pad list is still called each time, with 0. By the
    // same rule -120 gives -12 and 25 gives 2.
    for (int delta = -9; delta <= 9; ++delta)
        input.EvMouseWheel(5, 5, delta);
    input.EvMouseWheel(0, 0, -120);
    input.EvMouseWheel(0, 0, 25);
    EXPECT_EQ(window.calls.size(), 21u);
    for (size_t i = 0; i < 19; ++i)
        EXPECT_EQ(window.calls[i], "pads 0");
    EXPECT_EQ(window.calls[19], "pads -12");
    EXPECT_EQ(window.calls[20], "pads 2");

    window.calls.clear();
    // The library and video lists get only a direction. Only a negative delta scrolls down, so 0
    // counts as up.
    const struct {
        int tab, delta;
        const char* call;
    } cases[] = {
        { Host::kTabLibrary, -1, "library down" }, { Host::kTabLibrary, 0, "library up" },
        { Host::kTabVideo, -120, "video down" },   { Host::kTabVideo, 120, "video up" },
    };
    for (const auto& c : cases) {
        window.tab = c.tab;
        input.EvMouseWheel(0, 0, c.delta);
        EXPECT_EQ(window.calls.back(), c.call);
    }
    window.calls.clear();
    // Tabs without a list that scrolls, among them a plain 3, must ignore the wheel. The casts
    // give the list a single element type.
    for (int tab : { int(Host::kNoTab), int(Host::kTabEffects), 3 }) {
        window.tab = tab;
        input.EvMouseWheel(0, 0, -120);
    }
    EXPECT_TRUE(window.calls.empty());
}

} // namespace
