// The Audio page of the preferences on the null sound devices: the output
// checks as a table, stored device names read back (the old default alias,
// a device gone), the headphone defaults by channel count, None stored as
// -1, Cancel storing nothing, and the microphone meter following a tone on
// the null input.
#include "support/PrefsTestSupport.h"

#include "AudioDevice.h"
#include "LDBEdit.h"
#include "LProduct.h"
#include "LThreadRunOnMainThread.h"
#include "NullAudioDevice.h"
#include "VAudioSettingsSave.h"
#include "LSettingsDomainFile.h"
#include "VPrefsAudioPage.h"
#include "VPrefsGeneralPage.h"
#include "VPrefsRecordingPage.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using platform::NullAudioDevice;
using Page = LAudioPage;

// Runs the preference sheet on the null devices. Device state is global, so it is reset on both
// sides of a test, and a channel count or second output set by one test does not reach the next.
class PrefsAudio : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here
        // before anything else is prepared.
        if (IsSkipped())
            return;
        NullAudioDevice::Reset();
        LDBEdit::InstallWindowHook();
        LThreadRunOnMainThread::Init();
    }
    // GoogleTest calls this after a skipped SetUp too, so it cannot count on the preparations
    // above having run. The sheet's own teardown goes first, while the main-thread helper and the
    // device are still in place.
    void TearDown() override
    {
        PrefsTest::TearDown();
        LThreadRunOnMainThread::Destroy();
        NullAudioDevice::Reset();
    }
    // Gives the text of the chosen entry instead of its index, so a test does not depend on the
    // order of the device list.
    static std::string Selected(LWindow& page, int id)
    {
        char text[LWindow::kControlTextBytes] = {};
        page.PDLGetText(id, page.PDLGetCurSel(id), text);
        return text;
    }
};

TEST(PrefsAudioChecks, OutputChoicesAreRefusedInTheOrderOfTheirChecks)
{
    using Choice = Page::OutputChoice;
    struct Row {
        const char* what;
        Choice choice;
        const char* headline; // "" accepted
    };
    // The rows are built from one another so that each differs in the point under test. Left and
    // right main are equal here, and the second device is switched on as well to show which check
    // wins.
    Choice sameMain;
    sameMain.mainLeft = sameMain.mainRight = 1;
    sameMain.useSecondDevice = true; // still refused first
    Choice sameDevice;
    sameDevice.useSecondDevice = true;
    sameDevice.mainDeviceId = sameDevice.headphoneDeviceId = 7;
    // Copies the equal-device case and then takes the device away. Both have the same headline, so
    // the text checked further down is what tells them apart.
    Choice noDevice = sameDevice;
    noDevice.headphoneDeviceId = 0xFFFFFFFF;
    noDevice.headphoneDeviceNamed = false;
    // With devices 7 and 8 the device check passes, and the equal headphone channels are reached.
    // secondOk changes one of those channels and nothing else, and is accepted.
    Choice sameSecond = sameDevice;
    sameSecond.headphoneDeviceId = 8;
    sameSecond.headphone2Left = sameSecond.headphone2Right = 0;
    Choice secondOk = sameSecond;
    secondOk.headphone2Right = 1;
    // One shared channel is enough for a refusal, even though the two headphone channels differ
    // from each other.
    Choice overlap;
    overlap.headphoneLeft = 2;
    overlap.headphoneRight = 1;
    Choice sameHeadphones;
    sameHeadphones.headphoneLeft = sameHeadphones.headphoneRight = 3;
    // An untouched choice has None on both headphone sides. They are equal, but None is not a
    // channel, so the check for equal channels must let it pass.
    Choice noneNone;
    Choice oneSide;
    oneSide.headphoneLeft = 2;
    const Row rows[] = {
        { "same left and right", sameMain, "Please select two different main output channels" },
        { "separate device equal to main", sameDevice, "Unable to use these output settings" },
        { "no separate device", noDevice, "Unable to use these output settings" },
        { "equal separate channels", sameSecond, "Please select separate channels for your headphone output" },
        { "separate device accepted", secondOk, "" },
        { "headphone overlapping main", overlap, "Same channel used for main and headphone output" },
        { "equal headphone channels", sameHeadphones, "Please select separate channels for your headphone output" },
        { "None and None", noneNone, "" },
        { "one headphone side", oneSide, "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(Page::CheckOutputChoice(row.choice).headline, row.headline) << row.what;
    // The longer text is compared for this case because its headline is shared with the case of
    // two equal devices.
    EXPECT_EQ(Page::CheckOutputChoice(noDevice).text,
              "You have chosen to use a separate device for headphone output. Please choose a device for headphone "
              "output.");
    // The product name is put in front at run time, so the expected text is built the same way.
    EXPECT_EQ(Page::CheckOutputChoice(sameMain).text,
              std::string(LProductName()) +
                  " is unable to use the same channel for both left and right output. Please select two different "
              "channels for your main output.");
}

TEST(PrefsAudioChecks, HeadphoneDefaultsFollowTheMainDevicesChannels)
{
    struct Row {
        int channels, left, right;
    };
    // -1 stands for None. The first two channels belong to the main output, so headphones start at
    // index 2: three channels leave one for the left side, four fill both, and eight give no more
    // than four do.
    for (const Row& row : { Row { 2, -1, -1 }, Row { 3, 2, -1 }, Row { 4, 2, 3 }, Row { 8, 2, 3 } }) {
        // Starting at 0, which no row expects, shows that both results are written even when they
        // are -1.
        int left = 0, right = 0;
        Page::DefaultHeadphoneChannels(row.channels, left, right);
        EXPECT_EQ(left, row.left) << row.channels;
        EXPECT_EQ(right, row.right) << row.channels;
    }
}

TEST_F(PrefsAudio, TheOldDefaultNameAndAVanishedDeviceSelectTheDefaultEntry)
{
    for (const char* stored : { "[Default Sound Out]", "USB Mixer that was unplugged" }) {
        // Each stored name starts from empty settings, as the OK in the round before has written
        // its own values.
        ResetSettings();
        Store("SoundOutDevice", stored);
        std::string shown;
        const bool ok = RunSheet(kPrefsAudio, [&](LPropertySheet& sheet) {
            // Read inside the callback, while the sheet and its page exist; the checks after
            // RunSheet work on this copy.
            shown = Selected(PageOf<Page>(sheet), Page::kIdMainDevice);
            PressOk(sheet);
            // Cancel ends the sheet even when OK was refused. After an accepted OK it takes
            // nothing back, and RunSheet still returns true.
            Cancel(sheet);
        });
        EXPECT_TRUE(ok) << stored;
        EXPECT_EQ(shown, "Default Playback Device") << stored;
        // OK writes the entry that is shown, so the old alias or the missing device's name is
        // replaced in the settings.
        EXPECT_EQ(Setting("SoundOutDevice"), "Default Playback Device") << stored;
    }
}

TEST_F(PrefsAudio, AStereoDeviceShowsNoneForHeadphonesAndStoresMinusOne)
{
    std::string left, right;
    const bool ok = RunSheet(kPrefsAudio, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        left = Selected(page, Page::kIdHeadphoneLeft);
        right = Selected(page, Page::kIdHeadphoneRight);
        ScreenshotOf(sheet.GetGtkWindow(), "PrefsAudioPage");
        PressOk(sheet);
        Cancel(sheet);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(left, "None");
    EXPECT_EQ(right, "None");
    // None is stored as -1, while the channels below are stored counting from 0.
    EXPECT_EQ(Setting("HeadphoneOutputLeft"), "-1");
    EXPECT_EQ(Setting("HeadphoneOutputRight"), "-1");
    EXPECT_EQ(Setting("MainOutputLeft"), "0");
    EXPECT_EQ(Setting("MainOutputRight"), "1");
}

TEST_F(PrefsAudio, AFourChannelDeviceDefaultsHeadphonesToChannelsThreeAndFour)
{
    // Set before the sheet opens, because the page picks its headphone defaults from the channel
    // count of the stored device.
    NullAudioDevice::SetOutputChannels(4);
    Store("SoundOutDevice", NullAudioDevice::kOutputName);
    int left = -1, right = -1;
    const bool ok = RunSheet(kPrefsAudio, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        // The list index equals the stored channel number here: index 2 is the third channel and
        // is stored as "2".
        left = page.PDLGetCurSel(Page::kIdHeadphoneLeft);
        right = page.PDLGetCurSel(Page::kIdHeadphoneRight);
        PressOk(sheet);
        Cancel(sheet);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 3);
    EXPECT_EQ(Setting("HeadphoneOutputLeft"), "2");
    EXPECT_EQ(Setting("HeadphoneOutputRight"), "3");
}

TEST_F(PrefsAudio, TheDefaultEntryForHeadphonesIsTheSameDeviceAsTheDefaultOutput)
{
    // The main output is stored by its real name, while the headphones below get the default
    // entry. The two names differ but stand for one device, so comparing names would miss the
    // clash.
    Store("SoundOutDevice", NullAudioDevice::kOutputName);
    bool accepted = true;
    RunSheet(kPrefsAudio, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        page.SetCheck(Page::kIdUseSecondDevice, true);
        // SetCheck changes the control alone; the command is what tells the page, as a click
        // would.
        page.Command(Page::kIdUseSecondDevice, 0);
        page.PDLSetCurSel(Page::kIdHeadphoneDevice, 0); // "Default Playback Device"
        page.Command(Page::kCmdHeadphoneDeviceChanged, 0);
        accepted = PressOk(sheet);
        Cancel(sheet);
    });
    EXPECT_FALSE(accepted);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].caption, "Unable to use these output settings");
    // A refused OK stores nothing, not even the box that was ticked.
    EXPECT_EQ(Setting("UseSecondDevice"), "<unset>");
}

TEST_F(PrefsAudio, EqualMainChannelsAreRefusedAndCancelStoresNothing)
{
    // The second output must be listed before the sheet opens, or the search for its name below
    // finds no entry.
    NullAudioDevice::SetSecondOutputListed(true);
    LAudioSettingsSave before;
    // The snapshot is taken before the sheet runs, so the comparison at the end covers whatever
    // the page might have changed.
    SaveAudioSettings(before);
    RunSheet(kPrefsAudio, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        page.PDLSetCurSel(Page::kIdMainDevice, page.PDLFindString(Page::kIdMainDevice, "Null output 2"));
        page.Command(Page::kCmdMainDeviceChanged, 0);
        // The left output is on the first entry after the device change, so choosing the first
        // entry for the right makes both main channels equal.
        page.PDLSetCurSel(Page::kIdMainRight, 0);
        EXPECT_FALSE(PressOk(sheet));
        Cancel(sheet);
    });
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].caption, "Please select two different main output channels");
    EXPECT_EQ(Setting("SoundOutDevice"), "<unset>");
    EXPECT_FALSE(GetAudioSettingsChanged(before));
}

// The settings file as it is on disk.
std::string SettingsFileBytes()
{
    std::ifstream in(LSettingsDomainFile(kUserSettingsDomain).Path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Changes on the General, Audio and Recording pages; ending the sheet with
// Cancel, with an OK the Audio page refuses (then Cancel), or with OK.
TEST_F(PrefsAudio, ThePagesValuesAreWrittenOnlyWhenOkSucceeds)
{
    // The three ways to end the sheet. The middle one matters because the General and Recording
    // pages hold valid changes while the Audio page refuses.
    enum End { kCancel, kRefusedOkThenCancel, kOk };
    struct Row {
        const char* what;
        End end;
        bool written;
    };
    const Row rows[] = {
        { "Cancel", kCancel, false },
        { "OK refused by the Audio page", kRefusedOkThenCancel, false },
        { "OK", kOk, true },
    };
    std::string folder = testsupport::TempPattern("vorn-prefs-all");
    // mkdtemp writes the final name into the buffer it is given, so it gets the string's own data,
    // and folder then holds the real path.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    for (const Row& row : rows) {
        ResetSettings();
        alerts.clear();
        NullAudioDevice::SetSecondOutputListed(true);
        // Folders the General page accepts.
        Store("LibraryPath", folder.c_str());
        Store("CachePath", folder.c_str());
        Store("CrossFadeTime", "8");
        Store("RecordingExtension", ".wav");
        // Taken after the values are stored and before the sheet opens, so any difference later
        // comes from the sheet.
        const std::string before = SettingsFileBytes();
        // A text no settings file would hold, so the comparison fails if the callback did not get
        // as far as reading the file.
        std::string duringSheet = "<not read>";
        const bool ok = RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
            LGeneralPage& general = PageOf<LGeneralPage>(sheet);
            general.SetText(LGeneralPage::kIdCrossfadeTime + 1, "30");
            LRecordingPage& recording = PageOf<LRecordingPage>(sheet);
            // Entry 2 is the format that is stored as ".aiff", as the check after the sheet shows.
            recording.PDLSetCurSel(LRecordingPage::kIdFormat, 2);
            recording.Command(LRecordingPage::kCmdFormatChanged, 0);
            if (row.end == kRefusedOkThenCancel) {
                Page& audio = PageOf<Page>(sheet);
                audio.PDLSetCurSel(Page::kIdMainDevice, audio.PDLFindString(Page::kIdMainDevice, "Null output 2"));
                audio.Command(Page::kCmdMainDeviceChanged, 0);
                audio.PDLSetCurSel(Page::kIdMainRight, 0);
                EXPECT_FALSE(PressOk(sheet)) << row.what;
                // Read while the sheet is still open. A page that wrote its values on the refused
                // OK and had them undone by Cancel would be caught here and not by the later
                // comparison.
                duringSheet = SettingsFileBytes();
            } else if (row.end == kOk) {
                EXPECT_TRUE(PressOk(sheet)) << row.what;
            }
            Cancel(sheet);
        });
        // RunSheet reports whether an OK went through, not how the sheet was finally closed: the
        // last row also ends with Cancel and still gives true.
        EXPECT_EQ(ok, row.written) << row.what;
        if (row.end == kRefusedOkThenCancel) {
            EXPECT_EQ(duringSheet, before) << "nothing written by the refused OK";
        }
        EXPECT_EQ(Setting("CrossFadeTime"), row.written ? "30" : "8") << row.what;
        EXPECT_EQ(Setting("RecordingExtension"), row.written ? ".aiff" : ".wav") << row.what;
        if (!row.written) {
            // Beyond the two settings checked above, no other byte of the file may have changed
            // either.
            EXPECT_EQ(SettingsFileBytes(), before) << row.what;
        }
    }
    // rmdir removes an empty folder and nothing else, which is enough as long as the pages put no
    // files into it.
    rmdir(folder.c_str());
}

TEST_F(PrefsAudio, TheSnapshotSeesADeviceChangeAndRevertingRestoresIt)
{
    NullAudioDevice::SetSecondOutputListed(true);
    Store("SoundOutDevice", NullAudioDevice::kOutputName);
    LAudioSettingsSave before;
    SaveAudioSettings(before);
    Store("SoundOutDevice", NullAudioDevice::kSecondOutputName);
    // Two settings change, one of them not stored before, so the revert has to handle an absent
    // value as well.
    Store("HeadphoneOutputLeft", "3");
    EXPECT_TRUE(GetAudioSettingsChanged(before));
    RevertAudioSettings(before);
    EXPECT_FALSE(GetAudioSettingsChanged(before));
    EXPECT_EQ(Setting("SoundOutDevice"), NullAudioDevice::kOutputName);
    // The channel had no stored value when the snapshot was taken; reverting writes it as -1, the
    // value for None, and does not remove the key.
    EXPECT_EQ(Setting("HeadphoneOutputLeft"), "-1");
}

TEST_F(PrefsAudio, TheMeterMovesForAToneOnTheNullInput)
{
    // One second of a loud 440 Hz tone on both channels, in the device's
    // 32-bit scale.
    std::vector<int32_t> tone;
    for (int f = 0; f < NullAudioDevice::kInputRate; ++f) {
        // The peak of 1.0e9 against a full scale of 2^31 is about 0.47, or roughly -6.6 dB. That
        // is well above the -20 the test waits for, without clipping.
        const int32_t v = int32_t(std::lround(std::sin(2 * M_PI * 440 * f / NullAudioDevice::kInputRate) * 1.0e9));
        // The same sample goes in twice because frames are interleaved, left then right.
        tone.push_back(v);
        tone.push_back(v);
    }
    // The script and the stored device have to be in place before the sheet opens, since the
    // recorder is expected to be running as soon as the page is there.
    NullAudioDevice::SetInputScript(tone);
    Store("RecordDevice", NullAudioDevice::kInputName);
    int level = -127;
    bool running = false, stoppedAfterLeaving = false;
    RunSheet(kPrefsAudio, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        running = page.IsRecorderRunning();
        // Levels arrive while the loop runs, so the test waits for one instead of reading at once.
        // The level is then copied, because the page is gone when the checks are made.
        RunLoopUntil([&] { return page.lastMeterLevel > -20; });
        level = page.lastMeterLevel;
        // Moves to another page while the sheet stays open, so the recorder must stop because the
        // page was left and not because the sheet was closed.
        sheet.OnTabClicked(kPrefsGeneral + 1);
        stoppedAfterLeaving = !page.IsRecorderRunning();
        Cancel(sheet);
    });
    EXPECT_TRUE(running);
    EXPECT_GT(level, -20);
    EXPECT_TRUE(stoppedAfterLeaving);
}

} // namespace
