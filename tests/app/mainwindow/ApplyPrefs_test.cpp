// Applying the preferences in the main window: devices reopen only when the
// output settings changed, asking once while output runs ("No" puts the old
// settings back, "Do not warn me again" stops the asking), changed keys
// rebuild the key map without touching the devices, "FeedTo" switched on
// during autoplay clears a deck fed elsewhere, the crossfade shift, and the
// refusal in Safe Live Mode.
#include "DJConsole.h"
#include "LUserSetting.h"
#include "NullAudioDevice.h"
#include "PreferencesApplier.h"
#include "VKeyCommands.h"
#include "support/DialogTestSupport.h"
#include "support/PrefsWindow.h"

#include "TempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using platform::NullAudioDevice;

std::string Setting(const char* key)
{
    char value[kSettingValueBytes] = {};
    return _LUserSettingGetString("Settings", key, "<unset>", value) ? value : "<unset>";
}

void Store(const char* key, const char* value)
{
    LUserSettingSetString("Settings", key, value);
}

class ApplyPrefs : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LMainWindow::iDontQuitCounter = 0;
        LUserSettingDeleteSection("Settings");
        NullAudioDevice::Reset();
        NullAudioDevice::SetSecondOutputListed(true);
        // Chosen, the null output is a device the user can hear.
        Store("SoundOutDevice", NullAudioDevice::kOutputName);
        std::string pattern = testsupport::TempPattern("vorn-apply-prefs");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_TRUE(main.Open());
    }
    void TearDown() override
    {
        if (main.HasWindow()) {
            main.GetConsole().Shutdown();
            main.Quit();
        }
        NullAudioDevice::Reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    // The sheet changes the main output to the second null output and is
    // closed with OK.
    void SheetChangesOutput()
    {
        main.sheet = [](bool&) {
            Store("SoundOutDevice", NullAudioDevice::kSecondOutputName);
            return true;
        };
    }
    // Deck A plays a tone (a 16-bit stereo WAV written here), so output runs.
    void PlayOutput()
    {
        const std::string path = folder + "/tone.wav";
        WriteTone(path);
        DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
        if (!deck.IsLoaded()) {
            ASSERT_TRUE(deck.Load(path.c_str(), 22050, 0));
        }
        deck.Play();
        ASSERT_TRUE(main.GetConsole().IsOutputRunning());
    }

    std::string folder;
    PrefsWindow main;
};

TEST_F(ApplyPrefs, ChangingOnlyTheHotKeysRebuildsTheKeyMapAndReopensNoDevice)
{
    PlayOutput();
    main.sheet = [](bool&) {
        VKeyCommands& keys = VKeyCommandsSingleton::Instance();
        keys.ResetAllKeysToDefaults(); // what the Hot keys page's OK does to the map
        return true;
    };
    EXPECT_TRUE(main.GetPreferences().Open(0));
    EXPECT_EQ(main.deviceQuestions, 0);
    EXPECT_TRUE(main.GetConsole().IsOutputRunning()) << "playback went on";
    EXPECT_TRUE(VKeyCommandsSingleton::Instance().IsMapBuilt());
}

TEST_F(ApplyPrefs, ChangingTheOutputWhilePlayingAsksOnceAndNoRestoresTheSnapshot)
{
    PlayOutput();
    SheetChangesOutput();
    main.deviceAnswer = 2; // "No"
    EXPECT_TRUE(main.GetPreferences().Open(0));
    EXPECT_EQ(main.deviceQuestions, 1);
    EXPECT_EQ(main.questionText, PreferencesApplier::kDeviceChangeText);
    EXPECT_EQ(Setting("SoundOutDevice"), NullAudioDevice::kOutputName);
    EXPECT_EQ(Setting("WarnOptionsSoundDeviceChange"), "0");
    EXPECT_TRUE(main.GetConsole().IsOutputRunning());
}

TEST_F(ApplyPrefs, DoNotWarnAgainWithStopAndApplyMakesLaterChangesApplyWithoutAsking)
{
    PlayOutput();
    SheetChangesOutput();
    main.deviceAnswer = 1; // "Stop and Apply"
    main.deviceCheck = true;
    EXPECT_TRUE(main.GetPreferences().Open(0));
    EXPECT_EQ(main.deviceQuestions, 1);
    EXPECT_EQ(Setting("WarnOptionsSoundDeviceChange"), "1");
    EXPECT_FALSE(main.GetConsole().IsOutputRunning()) << "playback stopped for the change";
    EXPECT_EQ(Setting("SoundOutDevice"), NullAudioDevice::kSecondOutputName);

    PlayOutput();
    main.sheet = [](bool&) {
        Store("SoundOutDevice", NullAudioDevice::kOutputName);
        return true;
    };
    EXPECT_TRUE(main.GetPreferences().Open(0));
    EXPECT_EQ(main.deviceQuestions, 1) << "not asked again";
    EXPECT_FALSE(main.GetConsole().IsOutputRunning());
    EXPECT_EQ(Setting("SoundOutDevice"), NullAudioDevice::kOutputName);
}

TEST_F(ApplyPrefs, AChangeWhileNothingPlaysAppliesWithoutAskingAndCancelAppliesNothing)
{
    RecordingPrefsHooks hooks;
    main.GetPreferences().SetOwners(&hooks);
    main.sheet = [](bool&) {
        Store("SoundOutDevice", NullAudioDevice::kSecondOutputName);
        return false; // Cancel (the setting was written anyway by the test)
    };
    EXPECT_FALSE(main.GetPreferences().Open(0));
    EXPECT_TRUE(hooks.calls.empty());
    SheetChangesOutput();
    Store("SoundOutDevice", NullAudioDevice::kOutputName);
    EXPECT_TRUE(main.GetPreferences().Open(0));
    EXPECT_EQ(main.deviceQuestions, 0);
    EXPECT_EQ(hooks.calls, (std::vector<std::string> { "stop all", "feed to" }));
    main.GetPreferences().SetOwners(nullptr);
}

TEST_F(ApplyPrefs, FeedToSwitchedOnDuringAutoplayClearsADeckWhoseTrackFeedsTheOtherDeck)
{
    RecordingPrefsHooks hooks;
    main.GetPreferences().SetOwners(&hooks);
    LPlayList& library = main.GetAudioLibrary();
    library.AddSingleTrack("/music/a.wav").Attributes().SetString("feedto", "Deck B");
    library.AddSingleTrack("/music/b.wav").Attributes().SetString("feedto", "Deck B");
    library.ReOrder();
    main.GetCommandState().loadedItem[0] = 0;
    main.GetCommandState().loadedItem[1] = 1;
    main.sheet = [](bool&) {
        Store("FeedTo", "1");
        return true;
    };
    struct Row {
        int autoplayMode;
        std::vector<std::string> calls;
    };
    for (const Row& row : { Row { 0, { "feed to" } }, Row { 2, { "feed to", "clear 0" } } }) {
        Store("FeedTo", "0");
        hooks.calls.clear();
        main.GetCommandState().autoplayMode = row.autoplayMode;
        EXPECT_TRUE(main.GetPreferences().Open(0));
        EXPECT_EQ(hooks.calls, row.calls) << row.autoplayMode;
    }
    // Already on before the sheet: nothing is cleared.
    hooks.calls.clear();
    EXPECT_TRUE(main.GetPreferences().Open(0));
    EXPECT_EQ(hooks.calls, (std::vector<std::string> { "feed to" }));
    main.GetCommandState().autoplayMode = 0;
    main.GetPreferences().SetOwners(nullptr);
}

TEST_F(ApplyPrefs, RefusedInSafeLiveModeWhileOutputRunsWithoutOpeningTheSheet)
{
    PlayOutput();
    main.GetCommandState().safeLiveMode = true;
    EXPECT_FALSE(main.GetPreferences().Open(0));
    EXPECT_TRUE(main.pages.empty());
    main.GetCommandState().safeLiveMode = false;
    main.sheet = [](bool&) { return false; };
    EXPECT_FALSE(main.GetPreferences().Open(0));
    EXPECT_EQ(main.pages.size(), 1u);
}

TEST_F(ApplyPrefs, TheCrossfadeShiftIsReadAgainAndEmptyGivesTwo)
{
    for (const char* stored : { "7", "" }) {
        main.sheet = [stored](bool&) {
            Store("CrossFadeShiftValue", stored);
            return true;
        };
        EXPECT_TRUE(main.GetPreferences().Open(0));
        EXPECT_EQ(main.GetCrossfadeShift(), stored[0] ? 7 : 2);
    }
}

TEST_F(ApplyPrefs, ThePreferencesCommandOpensTheGeneralPageAndMessage13TheAudioPage)
{
    main.sheet = [](bool&) { return false; };
    main.Command(1431, 0);
    // Message 13 tells first why the sheet opens.
    WhenReady([] { return OpenMessageDialog() != nullptr; },
              [] { gtk_dialog_response(GTK_DIALOG(OpenMessageDialog()), 1); });
    main.EvInterWinMessage(13, 0, 0);
    EXPECT_EQ(main.pages, (std::vector<unsigned long> { 0, 1 }));
    // The desktop's own Preferences item takes the same row.
    main.CmSettings();
    EXPECT_EQ(main.pages, (std::vector<unsigned long> { 0, 1, 0 }));
}

} // namespace

// Ticking the background BPM scan back on scans the tracks added while it was
// off at once; a sheet closed with the scan still off, or cancelled, does not.
TEST_F(ApplyPrefs, TickingTheBackgroundScanBackOnScansTheTracksAddedWhileItWasOff)
{
    const std::string path = folder + "/unscanned.wav";
    WriteTone(path);
    LPlayItem& item = main.GetAudioLibrary().AddSingleTrack(path.c_str());
    item.Attributes().SetString("bpm", "--");
    main.GetAudioLibrary().ReOrder();
    struct Row {
        const char* after;
        bool ok;
        const char* bpm;
    };
    for (const Row& row : { Row { "0", true, "--" }, Row { "1", false, "--" }, Row { "1", true, "0.0" } }) {
        SCOPED_TRACE(std::string(row.after) + (row.ok ? " OK" : " Cancel"));
        Store("BackgroundBPMScan", "0");
        main.sheet = [&](bool&) {
            Store("BackgroundBPMScan", row.after);
            return row.ok;
        };
        EXPECT_EQ(main.GetPreferences().Open(0), row.ok);
        // Queued for a scan: the item waits for its tempo.
        EXPECT_STREQ(item.Attributes().GetParm("bpm", ""), row.bpm);
    }
}
