// The Recording/Streaming and Playing pages: the output folder (empty,
// created on request with 0755, no parent), file names with forbidden
// characters, the format taken at once (unknown shown as ".aiff", ".mp3"
// back to ".wav" without its encoder) but written only by a successful OK,
// and the flash time's range.
#include "support/PrefsTestSupport.h"

#include "VPrefsPlayingPage.h"
#include "VPrefsRecordingPage.h"
#include "TempPath.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Recording = LRecordingPage;
using Playing = LPlayingPage;

// The tests share one way of working: SetUp stores a fresh folder as the output folder, and the
// sheet is run on one page. The check for an encoder is a replaceable function shared by the whole
// process, so TearDown puts the original back after each test.
class PrefsRecordingPlaying : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        if (IsSkipped())
            return;
        std::string pattern = testsupport::TempPattern("vorn-prefs-recording");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // The mode of a new folder depends on the process's umask. With 022, a folder asked for
        // with 0777 gets 0755, whatever the shell running the tests had set.
        umask(022);
        Store("DefaultRecordFolder", root.c_str());
    }
    void TearDown() override
    {
        PrefsTest::TearDown();
        // This also runs after tests that replaced nothing, where it only assigns the original to
        // itself.
        LRecordingPage::SinkSupported() = LGenSinkSupportedDefault();
        // root is empty when SetUp was skipped or mkdtemp failed.
        if (!root.empty())
            fs::remove_all(root);
    }
    static std::function<bool(const char*, void*)> LGenSinkSupportedDefault()
    {
        // The static is filled on the first call only and keeps that copy. The first call
        // therefore has to come before any test replaces the function, or the replacement would be
        // kept as the original.
        static const std::function<bool(const char*, void*)> original = LRecordingPage::SinkSupported();
        return original;
    }
    // Types folder and name into the Recording page, presses OK and gives
    // back whether it was accepted and the tip shown.
    bool OkWith(const std::string& folder, const char* name, bool autoName, std::string* tip = nullptr)
    {
        bool accepted = false;
        RunSheet(kPrefsRecording, [&](LPropertySheet& sheet) {
            Recording& page = PageOf<Recording>(sheet);
            page.SetText(Recording::kIdFolder, folder.c_str());
            page.SetCheck(Recording::kIdAutoName, autoName);
            page.SetText(Recording::kIdName, name);
            accepted = PressOk(sheet);
            // Title and text are joined with a bar so that one comparison covers both. They are
            // read while the sheet is still open, and an accepted OK gives an empty tip.
            if (tip)
                *tip = accepted ? "" : sheet.GetBubbleTip().GetTitle() + std::string("|") + BubbleText(sheet);
            // Needed after a refusal to end the sheet. After an accepted OK it changes nothing
            // that was stored.
            Cancel(sheet);
        });
        return accepted;
    }

    fs::path root;
};

TEST_F(PrefsRecordingPlaying, AnEmptyFolderIsRefused)
{
    std::string tip;
    // Blanks alone count as an empty folder. Automatic naming is on, so the empty file name cannot
    // be the reason for the refusal.
    EXPECT_FALSE(OkWith("   ", "", true, &tip));
    EXPECT_EQ(tip, "Invalid output folder|Output folder is invalid. Please try again.");
}

TEST_F(PrefsRecordingPlaying, AMissingFolderIsCreatedAfterCreateReadableByAll)
{
    LGenSinkSupportedDefault();
    // Only the last part is missing, its parent exists. With no answer queued, the create question
    // counts as accepted.
    const fs::path folder = root / "Mixes";
    EXPECT_TRUE(OkWith(folder.string(), "", true));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].caption, "Create Folder");
    EXPECT_EQ(alerts[0].message, "The specified output folder doesn't exist. Do you want to create it now?");
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask keeps the set-id and sticky bits as well, so the comparison is with the exact mode.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(Setting("DefaultRecordFolder"), folder.string());
}

TEST_F(PrefsRecordingPlaying, CancellingTheCreateQuestionOrANameWithoutParentIsRefused)
{
    // This answers the create question for "Later" with its cancel choice, so the folder must not
    // appear.
    answers = { 2 };
    EXPECT_FALSE(OkWith((root / "Later").string(), "", true));
    EXPECT_FALSE(fs::exists(root / "Later"));
    // The first name has no folder part at all, the second names a parent that does not exist.
    // Both would be made relative to the working directory, which is where the check below looks.
    for (const char* folder : { "Mixes", "relative/Mixes" }) {
        std::string tip;
        EXPECT_FALSE(OkWith(folder, "", true, &tip)) << folder;
        EXPECT_EQ(tip, "Output folder is invalid. Please try again.|Cannot create the specified folder. Please "
                       "enter a valid folder.")
            << folder;
        EXPECT_FALSE(fs::exists(folder));
    }
    // None of the refusals replaced the folder that SetUp stored.
    EXPECT_EQ(Setting("DefaultRecordFolder"), root.string());
}

TEST_F(PrefsRecordingPlaying, FileNamesWithForbiddenCharactersAreRefusedAndNothingIsStored)
{
    struct Row {
        const char* name;
        bool autoName;
        bool accepted;
    };
    // An empty name is refused only while automatic naming is off, as the last two rows show.
    const Row rows[] = {
        { "Friday: live", false, false }, { "a/b", false, false }, { "what?", false, false },
        { "Friday live", false, true },   { "", false, false },    { "", true, true },
    };
    for (const Row& row : rows) {
        ResetSettings();
        // The boxes are counted for each row, so those of the row before have to go.
        alerts.clear();
        const fs::path folder = root / "out";
        // The folder exists before OK, so no create question adds itself to the count. From the
        // second row on, it is there already and this does nothing.
        fs::create_directories(folder);
        // Read after the reset, because a refused row has to leave exactly this value.
        const std::string before = Setting("DefaultRecordFolder");
        EXPECT_EQ(OkWith(folder.string(), row.name, row.autoName), row.accepted) << row.name;
        // A refused OK writes nothing, the folder the page took first included.
        EXPECT_EQ(Setting("DefaultRecordFolder"), row.accepted ? folder.string() : before) << row.name;
        EXPECT_EQ(Setting("RecordingFileName"), row.accepted ? row.name : "<unset>") << row.name;
        // An empty name is refused too, but without a box. Only a refused name that has characters
        // in it is expected to raise one.
        const bool forbidden = !row.accepted && row.name[0] != 0;
        ASSERT_EQ(alerts.size(), forbidden ? 1u : 0u) << row.name;
        if (forbidden) {
            EXPECT_EQ(alerts[0].message, "Your file name contains an invalid character '/\\:*?\"<>|'. Please remove "
                                         "the invalid character and try again.");
        }
    }
}

TEST_F(PrefsRecordingPlaying, AnUnknownStoredFormatShowsAiffAndOkKeepsIt)
{
    // The format list has no such entry, so the page has to show another one in its place.
    Store("RecordingExtension", ".ogg");
    std::string shown;
    EXPECT_TRUE(RunSheet(kPrefsRecording, [&](LPropertySheet& sheet) {
        Recording& page = PageOf<Recording>(sheet);
        char text[LWindow::kControlTextBytes] = {};
        page.PDLGetText(Recording::kIdFormat, page.PDLGetCurSel(Recording::kIdFormat), text);
        shown = text;
        ScreenshotOf(sheet.GetGtkWindow(), "PrefsRecordingPage");
        // The selection was not touched, so OK leaves the stored text alone and does not write the
        // .aiff shown in its place.
        PressOk(sheet);
        Cancel(sheet);
    }));
    EXPECT_EQ(shown, ".aiff");
    EXPECT_EQ(Setting("RecordingExtension"), ".ogg");
}

TEST_F(PrefsRecordingPlaying, TheFormatIsTakenAtOnceAndMp3WithoutItsEncoderTurnsBackToWav)
{
    LGenSinkSupportedDefault();
    // Collects every extension the page asks about, so the test can also see when it does not ask.
    std::vector<std::string> asked;
    LRecordingPage::SinkSupported() = [&](const char* extension, void*) {
        asked.push_back(extension);
        return false; // no "lame" on this machine
    };
    int after = -1;
    std::string storedWav;
    RunSheet(kPrefsRecording, [&](LPropertySheet& sheet) {
        Recording& page = PageOf<Recording>(sheet);
        // Setting the selection does not tell the page about it, so each choice is followed by the
        // command a user's choice would send.
        page.PDLSetCurSel(Recording::kIdFormat, 2);
        page.Command(Recording::kCmdFormatChanged, 0);
        page.PDLSetCurSel(Recording::kIdFormat, 0);
        page.Command(Recording::kCmdFormatChanged, 0);
        // Read while the sheet is open and before any OK: the choice can already be seen through
        // the settings.
        storedWav = Setting("RecordingExtension");
        page.PDLSetCurSel(Recording::kIdFormat, 1);
        page.Command(Recording::kCmdFormatChanged, 0);
        after = page.PDLGetCurSel(Recording::kIdFormat);
        // The value is changed under the open page and .mp3 chosen again, to show that the encoder
        // is asked for each time and the first no is not remembered.
        Store("RecordingExtension", ".aiff");
        page.PDLSetCurSel(Recording::kIdFormat, 1);
        page.Command(Recording::kCmdFormatChanged, 0);
        Cancel(sheet);
    });
    EXPECT_EQ(storedWav, ".wav");
    EXPECT_EQ(after, 0);
    // Two questions for two choices of .mp3. The other two choices asked nothing.
    EXPECT_EQ(asked, (std::vector<std::string> { ".mp3", ".mp3" }));
    // Cancel drops the .wav taken by the page and also the .aiff stored directly while the sheet
    // was open.
    EXPECT_EQ(Setting("RecordingExtension"), "<unset>") << "Cancel writes nothing";
}

TEST_F(PrefsRecordingPlaying, FlashTimesOutsideOneTo120AreRefusedEvenWithFlashingOff)
{
    struct Row {
        const char* typed;
        bool accepted;
        const char* tip;
    };
    const Row rows[] = {
        { "0", false, "The flash time can not be less than 1 second." },
        { "1", true, "" },
        { "120", true, "" },
        { "121", false, "The flash time can not be more than 120 seconds." },
    };
    for (const Row& row : rows) {
        // Without this, the 121 row would find the 120 accepted just before it.
        ResetSettings();
        bool accepted = false;
        std::string tip;
        RunSheet(kPrefsPlaying, [&](LPropertySheet& sheet) {
            Playing& page = PageOf<Playing>(sheet);
            // The box is cleared to show that the range is checked even when the time has no use.
            page.SetCheck(Playing::kIdFlash, false);
            page.SetText(Playing::kIdFlashTime + 1, row.typed);
            accepted = PressOk(sheet);
            tip = accepted ? "" : BubbleText(sheet);
            Cancel(sheet);
        });
        EXPECT_EQ(accepted, row.accepted) << row.typed;
        EXPECT_EQ(tip, row.tip) << row.typed;
        EXPECT_EQ(Setting("FlashWaveformTime"), row.accepted ? row.typed : "<unset>") << row.typed;
    }
}

TEST_F(PrefsRecordingPlaying, EmptySettingsShowFlashGridAndWarningsOnAndFeedToOffAndStoreInverted)
{
    // All start opposite to the expected defaults, so a box that was never read fails the test.
    bool flash = false, grid = false, warnLoad = false, warnDelete = false, feed = true;
    RunSheet(kPrefsPlaying, [&](LPropertySheet& sheet) {
        Playing& page = PageOf<Playing>(sheet);
        flash = page.GetCheck(Playing::kIdFlash);
        grid = page.GetCheck(Playing::kIdBeatGrid);
        warnLoad = page.GetCheck(Playing::kIdWarnLoading);
        warnDelete = page.GetCheck(Playing::kIdWarnDeleting);
        feed = page.GetCheck(Playing::kIdFeedTo);
        ScreenshotOf(sheet.GetGtkWindow(), "PrefsPlayingPage");
        // The two warnings are stored the other way round: clearing this box gives
        // NotWarnWhileDeleting 1, and the loading box left ticked gives NotWarnWhilePlaying 0.
        // FeedTo is stored as shown, so ticking it gives 1.
        page.SetCheck(Playing::kIdWarnDeleting, false);
        page.SetCheck(Playing::kIdFeedTo, true);
        PressOk(sheet);
        Cancel(sheet);
    });
    EXPECT_TRUE(flash && grid && warnLoad && warnDelete);
    EXPECT_FALSE(feed);
    EXPECT_EQ(Setting("NotWarnWhilePlaying"), "0");
    EXPECT_EQ(Setting("NotWarnWhileDeleting"), "1");
    EXPECT_EQ(Setting("FeedTo"), "1");
    // No time was typed, so OK also writes the default the page had filled in.
    EXPECT_EQ(Setting("FlashWaveformTime"), "15");
}

} // namespace
