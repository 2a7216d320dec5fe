// The main window object: the three numbers it reads when constructed, the
// close guard, the timers of the MIDI knobs, the no-device alert, the video
// tab and the MIDI monitor started from the settings.
#include "AudioDevice.h"
#include "DJOutputRoutes.h"
#include "MainCommandIds.h"
#include "MainPreferencesFeature.h"
#include "DJVerticalSlider.h"
#include "LMenu.h"
#include "LUserSetting.h"
#include "VEqualizerRack.h"
#include "MidiInput.h"
#include "VGlobalSettings.h"
#include "VMidiMonitor.h"
#include "support/MainTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sets a setting for one scope ("" deletes it) and takes it away after.
class ScopedSetting {
public:
    ScopedSetting(const char* section, const char* name, const char* value) : section(section), name(name)
    {
        Set(value);
    }
    ~ScopedSetting() { LUserSettingDeleteItem(section, name); }
    void Set(const char* value)
    {
        if (value[0] == 0)
            LUserSettingDeleteItem(section, name);
        else
            LUserSettingSetString(section, name, value);
    }

private:
    const char* section;
    const char* name;
};

// Only the null devices are listed while it lives.
class NullDevicesOnly {
public:
    NullDevicesOnly() { platform::AudioDevices::SetHardwareEnabled(false); }
    ~NullDevicesOnly() { platform::AudioDevices::SetHardwareEnabled(true); }
};


TEST(MainDialog, GlobalSettingsReadDecimalTextWithDefaultsForEmptyValues)
{
    struct Case {
        const char* stored;
        int shift, tracks, tutorial;
    } cases[] = {
        { "", 2, 0, 0 },     { "0", 0, 0, 0 },   { "7x", 7, 7, 7 },
        { "abc", 0, 0, 0 },  { "-3", -3, -3, -3 }, { "99999999999", 2147483647, 2147483647, 2147483647 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ScopedSetting shift("Settings", "CrossFadeShiftValue", c.stored);
        ScopedSetting tracks("UsageStats", "TracksPlayed", c.stored);
        ScopedSetting tutorial("Settings", "iCurrentTutorialMessage", c.stored);
        EXPECT_EQ(VGlobalSettings::GetCrossfadeShiftValue(), c.shift);
        EXPECT_EQ(VGlobalSettings::GetTracksPlayedCount(), c.tracks);
        EXPECT_EQ(VGlobalSettings::GetTutorialCurrentMessage(), c.tutorial);
    }
}

TEST(MainDialog, CloseAsksOnlyInSafeLiveModeWithADeckPlaying)
{
    struct Case {
        bool safe, playing, answer;
        bool asked, closes;
    } cases[] = {
        { false, false, false, false, true }, { false, true, false, false, true },
        { true, false, false, false, true },  { true, true, true, true, true },
        { true, true, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "safe " << c.safe << " playing " << c.playing << " answer " << c.answer);
        bool asked = false;
        EXPECT_EQ(MainDialog::MayClose(c.safe, c.playing, [&] {
                      asked = true;
                      return c.answer;
                  }),
                  c.closes);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(MainDialog, TheWindowClosesWithoutAQuestionWhileNoDeckPlays)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    main.alerts.clear();
    main.answer = 2;
    EXPECT_TRUE(main.CmCancel());
    main.GetConsoleStrip().CmSetSafeMode(true);
    EXPECT_TRUE(main.CmCancel()) << "Safe Live Mode with nothing playing";
    EXPECT_TRUE(main.alerts.empty());
    main.GetConsoleStrip().CmSetSafeMode(false);
    main.Quit();
}

TEST(MainDialog, MidiKnobTimersMoveTheEqualiserToTheLastValue)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    struct Case {
        int pending, position;
    } cases[] = { { 127, 100 }, { 64, 50 }, { 0, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        EXPECT_EQ(MainMidiPending::SliderPosition(static_cast<unsigned short>(c.pending)), c.position);
    }
    // Deck B's mid band, turned twice before the event loop runs.
    MainMidiPending& pending = main.GetMidiPending();
    DJVerticalSlider& band = main.GetDeckPanel(1).GetEqualizerRack().Band(2);
    const int first = pending.SetKnob(MainMidiPending::kMid, 1, 127 - 64);
    main.TimerSet(first, 0);
    const int second = pending.SetKnob(MainMidiPending::kMid, 1, 127 - 127);
    main.TimerSet(second, 0);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 10);
    EXPECT_TRUE(RunLoopUntil([&] { return band.GetPosition() == 100; })) << band.GetPosition();
    // Deck A's band of the same knob is left alone.
    EXPECT_NE(main.GetDeckPanel(0).GetEqualizerRack().Band(2).GetPosition(), 100);
    // A bad deck arms nothing.
    EXPECT_EQ(pending.SetKnob(MainMidiPending::kLow, 2, 10), 0);
    main.Quit();
}

TEST(MainDialog, NoDeviceAlertShowsOnceOnlyWhenNothingCanBeHeard)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    struct Case {
        const char* name;
        const char* capture; // VORN_NULL_OUTPUT_WAV, null: unset
        const char* device;  // "SoundOutDevice"
        int alerts;
    } cases[] = {
        { "only the null output", nullptr, "", 1 },
        { "capturing the null output", "/dev/null", "", 0 },
        { "the null output chosen", nullptr, "Null output", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedSetting device("Settings", "SoundOutDevice", c.device);
        if (c.capture != nullptr)
            setenv("VORN_NULL_OUTPUT_WAV", c.capture, 1);
        else
            unsetenv("VORN_NULL_OUTPUT_WAV");
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        // The window still loads its libraries, then the alert has had its turn.
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        RunLoopUntil([&] { return main.GetNoDeviceAlertCount() > c.alerts; }, 300);
        EXPECT_EQ(main.GetNoDeviceAlertCount(), c.alerts);
        EXPECT_EQ(std::count(main.alerts.begin(), main.alerts.end(), "No Device Connected"), c.alerts);
        main.Quit();
        unsetenv("VORN_NULL_OUTPUT_WAV");
    }
}

// Playing to a file instead of the sound card is shown in the window for as
// long as it runs.
TEST(MainDialog, PlayingToAFileIsShownInTheWindow)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    const std::string path = std::string(std::getenv("TMPDIR")) + "/shown capture.wav";
    setenv("VORN_NULL_OUTPUT_WAV", path.c_str(), 1);
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    const std::string expected = "Vorn DJ is playing to the file " + path + ", not to the sound card.";
    EXPECT_TRUE(RunLoopUntil([&] {
        return main.GetInfoBar().IsShown() && std::string(main.GetInfoBar().GetMessage()).rfind(expected, 0) == 0;
    })) << main.GetInfoBar().GetMessage();
    main.Quit();
    unsetenv("VORN_NULL_OUTPUT_WAV");
}

// The headphone alert says what is wrong, and promises the audio page only
// where there is a sound card to choose channels of.
TEST(MainDialog, TheHeadphoneAlertSaysWhatIsWrongAndPromisesOnlyAPageThatOpens)
{
    struct Case {
        const char* name;
        int left, right; // headphone channels (-1: None)
        bool soundCard;
        const char* says;
        bool opens;
    } cases[] = {
        { "None chosen", DJOutputRoutes::kNoChannel, DJOutputRoutes::kNoChannel, true, "No output channels are selected", true },
        { "the main channels", 0, 1, true, "the same output channels", true },
        { "one main channel", 1, 2, true, "the same output channels", true },
        { "no sound card", 2, 3, false, "No sound card was found", false },
        { "no sound card, None chosen", DJOutputRoutes::kNoChannel, DJOutputRoutes::kNoChannel, false,
          "No sound card was found", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DJOutputRoutes routes;
        routes.headphoneLeft = c.left;
        routes.headphoneRight = c.right;
        const PreferencesApplier::HeadphoneAdvice advice =
            MainPreferencesFeature::HeadphoneAdviceFor(routes, c.soundCard);
        EXPECT_NE(std::string(advice.text).find(c.says), std::string::npos) << advice.text;
        EXPECT_EQ(advice.opensAudioPage, c.opens);
        EXPECT_EQ(std::string(advice.text).find("open the options") != std::string::npos, c.opens) << advice.text;
    }

    // The window, with no sound card, tells so when a deck's headphone
    // button finds no output (and opens nothing that would never show).
    REQUIRE_GUI();
    NullDevicesOnly devices;
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
    const size_t before = main.alertTexts.size();
    main.EvInterWinMessage(MainCommand::kMessageHeadphonesShared, 0, 0);
    ASSERT_EQ(main.alertTexts.size(), before + 1);
    EXPECT_NE(main.alertTexts.back().find("No sound card was found"), std::string::npos) << main.alertTexts.back();
    main.Quit();
}

TEST(MainDialog, VideoSettingAddsTheVideoTab)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    struct Case {
        const char* stored;
        unsigned tabs;
    } cases[] = { { "", 3 }, { "0", 3 }, { "1", 4 }, { "yes", 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ScopedSetting video("Settings", "VideoDisplayEnabled", c.stored);
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        EXPECT_EQ(main.GetTabBar().GetTabCount(), c.tabs);
        EXPECT_EQ(main.IsVideoEnabled(), c.tabs == 4);
        if (c.tabs == 4) {
            EXPECT_STREQ(main.GetTabBar().GetTabAtIndex(3)->szCaption, "Video Controls");
            main.SendCommand(MainDialog::kCmdSelectVideoTab);
            EXPECT_STREQ(main.GetTabBar().GetSelectedTab()->szCaption, "Video Controls");
        }
        main.Quit();
    }
}

// Enable Video from the menu: the tab comes and is selected, the setting and
// the item's check mark follow; again, and the tab goes.
TEST(MainDialog, EnableVideoAddsAndRemovesTheTabAndStoresTheChoice)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    ScopedSetting video("Settings", "VideoDisplayEnabled", "0");
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    ASSERT_EQ(main.GetTabBar().GetTabCount(), 3u);
    constexpr int kChecked = 1; // an item's check mark
    auto stored = [] {
        char value[16] = {};
        _LUserSettingGetString("Settings", "VideoDisplayEnabled", "", value);
        return std::string(value);
    };
    main.SendCommand(MainDialog::kCmdEnableVideo);
    EXPECT_TRUE(main.IsVideoEnabled());
    ASSERT_EQ(main.GetTabBar().GetTabCount(), 4u);
    EXPECT_STREQ(main.GetTabBar().GetSelectedTab()->szCaption, "Video Controls");
    EXPECT_EQ(stored(), "1");
    EXPECT_EQ(LMainMenu::GetMenuItemMark(MainDialog::kCmdEnableVideo), kChecked);
    EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(MainDialog::kCmdAddVideos));

    main.SendCommand(MainDialog::kCmdEnableVideo);
    EXPECT_FALSE(main.IsVideoEnabled());
    EXPECT_EQ(main.GetTabBar().GetTabCount(), 3u);
    EXPECT_EQ(stored(), "0");
    EXPECT_NE(LMainMenu::GetMenuItemMark(MainDialog::kCmdEnableVideo), kChecked);
    EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(MainDialog::kCmdAddVideos));
    main.Quit();
}

TEST(MainDialog, MidiControlStartsTheMonitorUnlessEmptyOrNone)
{
    REQUIRE_GUI();
    NullDevicesOnly devices;
    // The monitor the window starts itself listens to the device the
    // setting names, and only to one that is there; a device may even be
    // called "None " (only "None" itself means none).
    platform::MidiVirtualSource pad("Main Dialog Test Pad");
    platform::MidiVirtualSource oddlyNamed("None ");
    struct Case {
        const char* stored;
        bool listens;
    } cases[] = { { "", false }, { "None", false }, { "None ", true }, { "Main Dialog Test Pad", true },
                  { "Unplugged Pad", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.stored + "\"");
        ScopedSetting midi("Settings", "MidiControl", c.stored);
        MainTestWindow main;
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        ASSERT_NE(main.GetMidiInputMonitor(), nullptr);
        EXPECT_EQ(main.GetMidiInputMonitor()->IsRunning(), c.listens);
        main.Quit();
    }
}

} // namespace
