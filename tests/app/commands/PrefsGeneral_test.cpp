// The General page of the preferences: refusals with their texts and what
// was stored before them, caching off, the check boxes' defaults, Reset
// Warnings, and Clear Cache deleting only what the program made.
#include "support/PrefsTestSupport.h"

#include "VPrefsGeneralPage.h"
#include "TempPath.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Page = LGeneralPage;

// Each test gets a fresh folder with an existing library and an empty cache inside. A test drives
// the page in the callback it gives RunSheet, and checks the recorded alerts, the stored settings
// and the files once the sheet has ended.
class PrefsGeneral : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        // A skip in the base's SetUp only returns from that function, so it has to be asked for
        // here. root then stays empty and TearDown has no folder to remove.
        if (IsSkipped())
            return;
        // mkdtemp writes the chosen name over the pattern, so the pattern has to be a writable
        // string of its own.
        std::string pattern = testsupport::TempPattern("vorn-prefs-general");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "library");
        fs::create_directories(root / "cache");
    }
    void TearDown() override
    {
        PrefsTest::TearDown();
        if (!root.empty()) {
            // ACopyThatCannotBeDeletedIsCountedAndReported takes the write permission from the
            // cache folder. Without giving it back, remove_all could not delete the files inside.
            fs::permissions(root / "cache", fs::perms::owner_all, fs::perm_options::add);
            fs::remove_all(root);
        }
    }
    // Fills the page's fields with values it accepts.
    void FillValid(Page& page)
    {
        page.SetText(Page::kIdLibraryPath, (root / "library").c_str());
        page.SetText(Page::kIdCachePath, (root / "cache").c_str());
        // The text of a number field is set at its id plus one, while UDGetInt takes the id
        // itself. The three numbers are the ones the page shows with empty settings, so a test
        // that fails on a number has typed it itself.
        page.SetText(Page::kIdCrossfadeTime + 1, "8");
        page.SetText(Page::kIdCrossfadeShift + 1, "2");
        page.SetText(Page::kIdRemainMB + 1, "100");
    }
    static void WriteFile(const fs::path& path, const std::string& content)
    {
        // Tests name files in folders that do not exist yet, such as an import folder in the
        // cache, so the parents are made first.
        fs::create_directories(path.parent_path());
        // The stream is a temporary: it closes at the end of the statement, so the content is in
        // the file before the next line runs.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string ReadFile(const fs::path& path)
    {
        // A file that is missing reads as an empty string. Comparing with a text that is not empty
        // therefore also proves that the file still exists.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Empty until mkdtemp has succeeded, and TearDown takes that as the sign that there is nothing
    // to delete.
    fs::path root;
};

TEST_F(PrefsGeneral, AMissingLibraryFolderIsRefusedWithItsTextAndNothingIsStored)
{
    const std::string missing = (root / "gone").string();
    // Starts as the opposite of what is expected, so the test also fails if the callback never
    // runs.
    bool accepted = true;
    const bool ok = RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        FillValid(page);
        page.SetText(Page::kIdLibraryPath, missing.c_str());
        accepted = PressOk(sheet);
        ScreenshotOf(sheet.GetGtkWindow(), "PrefsGeneralPage");
        // A refused OK leaves the sheet open, so the test has to end it with Cancel. That is also
        // why RunSheet gives false.
        Cancel(sheet);
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(accepted);
    // This must be an ASSERT, because the lines below read alerts[0], which does not exist when no
    // box came up.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].caption, "Folder Error");
    EXPECT_EQ(alerts[0].message,
              "The folder " + missing + " does not exist. \nPlease check your library file path and try again.");
    EXPECT_EQ(Setting("LibraryPath"), "<unset>");
    // The crossfade time was valid, yet it is not stored either: one refused field holds back the
    // whole page.
    EXPECT_EQ(Setting("CrossFadeTime"), "<unset>");
}

TEST_F(PrefsGeneral, CrossfadeTimesAndShiftsOutsideTheirRangesAreRefusedWithTheLimitInTheTip)
{
    // One try: typed goes into the text at field plus one. When it is accepted, the same text is
    // expected back from the settings.
    struct Row {
        int field;
        const char* typed;
        bool accepted;
        const char* tip;
    };
    // The rows stand on both sides of the limits: 1 and 2, 300 and 301 for the time, 100 and 101
    // for the shift, whose lower side is tried with 0 only.
    const Row rows[] = {
        { Page::kIdCrossfadeTime, "1", false, "The crossfade time can not be less than 2 seconds." },
        { Page::kIdCrossfadeTime, "2", true, "" },
        { Page::kIdCrossfadeTime, "300", true, "" },
        { Page::kIdCrossfadeTime, "301", false, "The crossfade time can not be more than 300 seconds." },
        { Page::kIdCrossfadeShift, "0", false, "The crossfade shift amount can not be less than 1 or more than 100." },
        { Page::kIdCrossfadeShift, "101", false, "The crossfade shift amount can not be less than 1 or more than 100." },
        { Page::kIdCrossfadeShift, "100", true, "" },
    };
    for (const Row& row : rows) {
        // An accepted row stores its value. Without the reset, the 301 row would find the 300 of
        // the row before it instead of "<unset>".
        ResetSettings();
        bool accepted = false;
        std::string tip;
        RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
            Page& page = PageOf<Page>(sheet);
            FillValid(page);
            page.SetText(row.field + 1, row.typed);
            accepted = PressOk(sheet);
            // The tip has to be read before Cancel ends the sheet, and only a refusal has one to
            // read.
            tip = accepted ? "" : BubbleText(sheet);
            // This also runs after an accepted OK. The accepted rows still find their value below,
            // so Cancel does not take back what OK stored.
            Cancel(sheet);
        });
        EXPECT_EQ(accepted, row.accepted) << row.field << " " << row.typed;
        EXPECT_EQ(tip, row.tip) << row.field << " " << row.typed;
        // The rows hold only control ids, so the setting to look up is chosen from the field.
        const char* key = row.field == Page::kIdCrossfadeTime ? "CrossFadeTime" : "CrossFadeShiftValue";
        EXPECT_EQ(Setting(key), row.accepted ? row.typed : "<unset>") << row.typed;
    }
}

TEST_F(PrefsGeneral, RemainingSpaceZeroIsRefusedAndNothingIsStored)
{
    std::string tip;
    RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        FillValid(page);
        // These boxes and the two crossfade numbers are moved away from their defaults but stay
        // valid, so the zero below is the only reason for the refusal.
        page.SetCheck(Page::kIdBPMScan, false);
        page.SetCheck(Page::kIdResetDeck, true);
        page.SetText(Page::kIdCrossfadeTime + 1, "12");
        page.SetText(Page::kIdCrossfadeShift + 1, "5");
        // The low-space box is still at its default, off, and the zero is refused all the same.
        page.SetText(Page::kIdRemainMB + 1, "0");
        EXPECT_FALSE(PressOk(sheet));
        tip = BubbleText(sheet);
        Cancel(sheet);
    });
    EXPECT_EQ(tip, "The remaining space can not be less than 1.");
    // The values the page took before the refusal are not written either.
    for (const char* key : { "LibraryPath", "BackgroundBPMScan", "CrossFadeTime", "CrossFadeShiftValue",
                             "ResetDeckWhenLoaded", "RemainMB", "CacheYesNo" })
        EXPECT_EQ(Setting(key), "<unset>") << key;
}

TEST_F(PrefsGeneral, CachingOffAcceptsAMissingCachePathAndKeepsTheThreeCacheSettings)
{
    // The three values differ from what the page is given below (700 against 300, a set warning
    // against a cleared box, another path), so a write by OK would show.
    Store("CachePath", "/kept/cache");
    Store("RemainMB", "700");
    Store("WarnWhenDiskLow", "1");
    const bool ok = RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        FillValid(page);
        // With caching on, this path would be refused with a Folder Error like the one for the
        // library. With caching off it must not even raise a box.
        page.SetText(Page::kIdCachePath, (root / "no such cache").c_str());
        page.SetCheck(Page::kIdCacheOn, false);
        page.SetCheck(Page::kIdWarnDiskLow, false);
        page.SetText(Page::kIdRemainMB + 1, "300");
        // An accepted OK ends the sheet by itself. After a refusal the test records the reason and
        // has to cancel, or the sheet would stay open.
        if (!PressOk(sheet)) {
            ADD_FAILURE() << "refused on page " << sheet.currentTab << ": " << BubbleText(sheet);
            Cancel(sheet);
        }
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(alerts.empty());
    // The switch itself is written, while the settings that belong to it keep their old values.
    EXPECT_EQ(Setting("CacheYesNo"), "0");
    EXPECT_EQ(Setting("CachePath"), "/kept/cache");
    EXPECT_EQ(Setting("RemainMB"), "700");
    EXPECT_EQ(Setting("WarnWhenDiskLow"), "1");
}

TEST_F(PrefsGeneral, AMissingCacheFolderIsRefusedWhileCachingIsOn)
{
    const std::string missing = (root / "no cache").string();
    RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        // FillValid does not touch the caching box, so it has its default, on, and the cache path
        // is checked.
        FillValid(page);
        page.SetText(Page::kIdCachePath, missing.c_str());
        EXPECT_FALSE(PressOk(sheet));
        Cancel(sheet);
    });
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message,
              "The folder " + missing + " does not exist. \nPlease check your cache file path and try again.");
    EXPECT_EQ(Setting("CachePath"), "<unset>");
}

TEST_F(PrefsGeneral, TheAudioEditorsCommandIsShownAndStored)
{
    Store("AudioEditorCommand", "tovik --edit %f");
    std::string shown;
    const bool ok = RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        // The buffer has the size the window class names for a control's text, and it starts
        // zeroed so that it reads as an empty string if nothing is copied.
        char text[LWindow::kControlTextBytes] = {};
        // The stored command has to be read before anything is typed on the page.
        page.GetText(Page::kIdEditorCommand, text, sizeof text);
        shown = text;
        FillValid(page);
        // The blanks around the command are dropped on storing, while the one inside and the %f
        // stay: "  audacity %f " becomes "audacity %f".
        page.SetText(Page::kIdEditorCommand, "  audacity %f ");
        if (!PressOk(sheet)) {
            ADD_FAILURE() << "refused: " << BubbleText(sheet);
            Cancel(sheet);
        }
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shown, "tovik --edit %f");
    EXPECT_EQ(Setting("AudioEditorCommand"), "audacity %f");
}

TEST_F(PrefsGeneral, EmptySettingsShowScanAndCacheOnAndDeckResetAndLowSpaceOff)
{
    // Each variable starts with a value the test does not expect, so a control that was never read
    // cannot pass for a right default.
    bool scan = false, cache = false, reset = true, low = true, remainEnabled = true;
    int time = 0, shift = 0, remain = 0;
    RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        Page& page = PageOf<Page>(sheet);
        scan = page.GetCheck(Page::kIdBPMScan);
        cache = page.GetCheck(Page::kIdCacheOn);
        reset = page.GetCheck(Page::kIdResetDeck);
        low = page.GetCheck(Page::kIdWarnDiskLow);
        // The enabled state is asked of the text part, at the id plus one. It follows the
        // low-space box, which is off by default.
        remainEnabled = page.IsControlEnabled(Page::kIdRemainMB + 1);
        time = page.UDGetInt(Page::kIdCrossfadeTime);
        shift = page.UDGetInt(Page::kIdCrossfadeShift);
        remain = page.UDGetInt(Page::kIdRemainMB);
        Cancel(sheet);
    });
    EXPECT_TRUE(scan);
    EXPECT_TRUE(cache);
    EXPECT_FALSE(reset);
    EXPECT_FALSE(low);
    EXPECT_FALSE(remainEnabled) << "the low-space box is off";
    EXPECT_EQ(time, 8);
    EXPECT_EQ(shift, 2);
    EXPECT_EQ(remain, 100);
}

// The switch for the maker's site shows the stored answer (unticked until
// the user said yes) and OK stores a change; a no takes away a survey timer
// planned under an earlier yes.
TEST_F(PrefsGeneral, TheMakerSiteSwitchShowsTheAnswerAndANoRemovesTheSurveyTimer)
{
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    WriteFile(bin / "systemctl", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin / "systemctl", fs::perms::owner_all);
    // The old PATH is copied because setenv may make the pointer from getenv invalid, and it is
    // needed again at the end.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    // XDG_CONFIG_HOME has to be set before this line, since a path cannot be made from a null
    // pointer.
    const fs::path units = fs::path(getenv("XDG_CONFIG_HOME")) / "systemd" / "user";
    const fs::path timer = units / "vorndj-schedule-LikeSurvey.timer";
    struct Case {
        const char* stored; // null: never answered
        bool shown;
        bool ticked;
        const char* after;
        bool timerKept;
    };
    // The timer goes whenever OK is pressed with the box clear, even in the last row, where the
    // answer was no already. Only the row that ticks the box keeps it.
    const Case cases[] = {
        {nullptr, false, true, "1", true},
        {"1", true, false, "0", false},
        {"0", false, false, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "never answered");
        // The answer of the row before is removed first. A null row stores nothing in its place,
        // so the setting is really absent and not just empty.
        LUserSettingDeleteItem("MakerServices", "ContactAllowed");
        if (c.stored)
            LUserSettingSetString("MakerServices", "ContactAllowed", c.stored);
        // Both unit files are written anew for each row, because a row that ends in a no has
        // deleted the timer.
        WriteFile(timer, "[Timer]\n");
        WriteFile(units / "vorndj-schedule-LikeSurvey.service", "[Service]\n");
        // Starting from the opposite makes the check below fail if the box is never read.
        bool shown = !c.shown;
        bool accepted = false;
        RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
            Page& page = PageOf<Page>(sheet);
            FillValid(page);
            shown = page.GetCheck(Page::kIdContactMaker);
            page.SetCheck(Page::kIdContactMaker, c.ticked);
            // No Cancel follows, because every row is expected to be accepted and so to end the
            // sheet.
            accepted = PressOk(sheet);
        });
        EXPECT_TRUE(accepted);
        EXPECT_EQ(shown, c.shown);
        char value[kSettingValueBytes];
        _LUserSettingGetString("MakerServices", "ContactAllowed", "", value);
        EXPECT_STREQ(value, c.after);
        EXPECT_EQ(fs::exists(timer), c.timerKept);
    }
    // The environment belongs to the whole process, so later tests would otherwise search a folder
    // that TearDown has deleted.
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(PrefsGeneral, ResetWarningsWritesItsTwelveValuesAtOnceEvenWhenCancelled)
{
    // Every setting is first given the opposite of what the button writes: these eight go from 1
    // to 0, the low-space one and the three video ones from 0 to 1, twelve in all.
    for (const char* key : { "WarnOptionsSoundDeviceChange", "NotWarnWhilePlaying", "NotWarnWhileDeleting",
                             "NotWarnUserForExistingBPMData", "DontShowDuplicateVideoFileWarning",
                             "DontWarnWhenChangingValidFilePath", "DontShowDuplicateAudioFileWarning",
                             "NotWarnWhenRemovingTracks" })
        Store(key, "1");
    Store("WarnWhenDiskLow", "0");
    // These three live in the VideoSettings section, so they are stored and read back with the
    // section named.
    for (const char* key : { "AlertNoStreamFound", "AlertCorruptVideoFound", "AlertVideoCorruptionConvert" })
        LUserSettingSetString("VideoSettings", key, "0");
    bool lowBoxAfter = true;
    const bool ok = RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        ClickButton(sheet.FindControl(Page::kIdResetWarnings));
        // The box was filled from the stored 0 when the page opened. The button changes only the
        // setting to 1, so the box still reads as off.
        lowBoxAfter = PageOf<Page>(sheet).GetCheck(Page::kIdWarnDiskLow);
        Cancel(sheet);
    });
    // The sheet was cancelled, so the values checked below can only have come from the button and
    // not from OK.
    EXPECT_FALSE(ok);
    EXPECT_FALSE(lowBoxAfter) << "the page's own box is left as it was";
    for (const char* key : { "WarnOptionsSoundDeviceChange", "NotWarnWhilePlaying", "NotWarnWhileDeleting",
                             "NotWarnUserForExistingBPMData", "DontShowDuplicateVideoFileWarning",
                             "DontWarnWhenChangingValidFilePath", "DontShowDuplicateAudioFileWarning",
                             "NotWarnWhenRemovingTracks" })
        EXPECT_EQ(Setting(key), "0") << key;
    EXPECT_EQ(Setting("WarnWhenDiskLow"), "1");
    for (const char* key : { "AlertNoStreamFound", "AlertCorruptVideoFound", "AlertVideoCorruptionConvert" })
        EXPECT_EQ(Setting(key, "VideoSettings"), "1") << key;
}

TEST_F(PrefsGeneral, ClearCacheDeletesOnlyTheProgramsCopiesAndCDFolders)
{
    const fs::path cache = root / "cache";
    // Each entry misses the rule for deletion by one detail, which its content names. The content
    // is compared afterwards, so an emptied file would be noticed too.
    const std::vector<std::pair<fs::path, std::string>> kept = {
        { cache / "x.WAV", "capitals" },
        { cache / "sub" / "x.wav", "in a subfolder" },
        { cache / "song.wav", "the user's own" },
        { cache / "Mix-0123456789ABCDEF.wav", "upper-case digits: not a copy the converter named" },
        { cache / "AudioCD backup" / "Track01.wav", "a user's folder with AudioCD in its name" },
        { cache / "AudioCD 2024-05-06 07-08-09" / "notes.txt", "the user's file in an import folder" },
    };
    // Two kinds go: files directly in the cache named with a hyphen, 16 lower-case hex digits and
    // .wav, and numbered tracks inside a dated import folder.
    const std::vector<fs::path> gone = {
        cache / "Song-0123456789abcdef.wav",
        cache / "Other Track-fedcba9876543210.wav",
        cache / "AudioCD 2024-05-06 07-08-09" / "Track01.wav",
        cache / "AudioCD 2025-01-02 03-04-05" / "Track12.wav",
    };
    for (const auto& [path, content] : kept)
        WriteFile(path, content);
    for (const fs::path& path : gone)
        WriteFile(path, "cached");
    // The folder is stored before the sheet opens. Nothing is typed on the page, so the button
    // works on the stored path.
    Store("CachePath", cache.c_str());
    RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        // No answer is queued, and the question then counts as accepted. Queuing a 2, as a later
        // test does, refuses it.
        ClickButton(sheet.FindControl(Page::kIdClearCache));
        Cancel(sheet);
    });
    // One box is enough to go on here, so the files are still checked when the closing report is
    // missing. The exact number is asserted further down.
    ASSERT_GE(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].caption, "Warning");
    EXPECT_EQ(alerts[0].message, "This will permanently delete the cached CD folders and .wav files in the \"" +
                                     cache.string() + "\" directory that no track in your library plays from. Do "
                                                      "you wish to continue?");
    for (const fs::path& path : gone)
        EXPECT_FALSE(fs::exists(path)) << path;
    // An import folder is removed once its tracks are gone and it is empty. The 2024 one stays
    // because of notes.txt.
    EXPECT_FALSE(fs::exists(cache / "AudioCD 2025-01-02 03-04-05"));
    for (const auto& [path, content] : kept)
        EXPECT_EQ(ReadFile(path), content) << path;
    // One box says what went; the import folder that still holds the
    // user's file stays and is reported in it.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].caption, "Clear Cache");
    // The 2 files are the hashed copies directly in the cache. Tracks are not counted as files:
    // the 2025 folder counts as the 1 CD folder deleted, the 2024 folder as the 1 that was not.
    EXPECT_EQ(alerts[1].message,
              "Deleted 2 cached file(s) and 1 CD folder(s). There were 1 folder(s) that were not deleted.");
    EXPECT_TRUE(libraryChanged);
}

// The copies tracks in the library play from stay, and the box says so and
// why, instead of a warning about deleting everything followed by silence.
TEST_F(PrefsGeneral, ClearCacheSaysWhichCopiesTheLibraryKeepsAndWhy)
{
    const fs::path cache = root / "cache";
    // Both names have the form of a cached copy, so only the answer of the held-file test tells
    // them apart.
    const fs::path held = cache / "Held-0123456789abcdef.wav", loose = cache / "Loose-fedcba9876543210.wav";
    WriteFile(held, "cached");
    WriteFile(loose, "cached");
    Store("CachePath", cache.c_str());
    // The test replaces the question whether the library plays from a file. It refers to the local
    // path held, so it must not outlive this function.
    LGeneralPage::SetHeldFileTest([&](const char* path) { return held == path; });
    RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        ClickButton(sheet.FindControl(Page::kIdClearCache));
        Cancel(sheet);
    });
    // The replacement is taken out before held goes out of scope, and before another test clears a
    // cache.
    LGeneralPage::SetHeldFileTest(nullptr);
    EXPECT_EQ(ReadFile(held), "cached");
    EXPECT_FALSE(fs::exists(loose));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].caption, "Clear Cache");
    EXPECT_EQ(alerts[1].message,
              "Deleted 1 cached file(s) and 0 CD folder(s). Kept 1 cached file(s) that tracks in your library play "
              "from: deleting them would only make the program convert those tracks again. Remove the tracks from "
              "the library to free their space.");
}

TEST_F(PrefsGeneral, ClearCacheAnsweredNoDeletesNothingButStillReportsTheLibraryChanged)
{
    const fs::path copy = root / "cache" / "Song-0123456789abcdef.wav";
    WriteFile(copy, "cached");
    Store("CachePath", (root / "cache").c_str());
    // The 2 is the answer given to the coming question. The same number cancels the create
    // question on the Recording page.
    answers = { 2 };
    RunSheet(kPrefsGeneral, [&](LPropertySheet& sheet) {
        ClickButton(sheet.FindControl(Page::kIdClearCache));
        Cancel(sheet);
    });
    // The question is the only box: with nothing deleted, no report follows it.
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(ReadFile(copy), "cached");
    EXPECT_TRUE(libraryChanged);
}

TEST_F(PrefsGeneral, ACopyThatCannotBeDeletedIsCountedAndReported)
{
    // Permission bits do not stop root, so the deletion would succeed and there would be no
    // failure to report.
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes from a read-only folder";
    const fs::path cache = root / "cache";
    WriteFile(cache / "Song-0123456789abcdef.wav", "cached");
    // Deleting a file needs write permission on its folder, not on the file. Read and execute
    // stay, so the copy can still be found and the deletion itself fails.
    fs::permissions(cache, fs::perms::owner_read | fs::perms::owner_exec);
    Store("CachePath", cache.c_str());
    bool changed = false;
    LGeneralPage page(changed);
    // The page is used without a sheet here. With these arguments no question is asked, so the
    // single box is the report, and the call gives true although the file stayed.
    EXPECT_TRUE(page.CmClearCache(nullptr, false, true));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "There were 1 file(s) that were not deleted. The associated audio file may still "
                                 "be loaded by a deck.");
}

// These checks need neither settings nor a folder, only the static name tests, so they run without
// the fixture.
TEST(PrefsGeneralNames, TheCacheRecognisesOnlyTheNamesItGives)
{
    // The shortest accepted form: one character, a hyphen, 16 lower-case hex digits and .wav. The
    // refused names below lack the name, have 15 digits, end the digits in g, or write the ending
    // in capitals.
    EXPECT_TRUE(LGeneralPage::IsCachedCopyName("a-0123456789abcdef.wav"));
    EXPECT_FALSE(LGeneralPage::IsCachedCopyName("-0123456789abcdef.wav")) << "no name before the hash";
    EXPECT_FALSE(LGeneralPage::IsCachedCopyName("a-0123456789abcde.wav"));
    EXPECT_FALSE(LGeneralPage::IsCachedCopyName("a-0123456789abcdeg.wav"));
    EXPECT_FALSE(LGeneralPage::IsCachedCopyName("a-0123456789abcdef.WAV"));
    EXPECT_TRUE(LGeneralPage::IsCDImportFolderName("AudioCD 2024-05-06 07-08-09"));
    // The whole name has to match: one word after the time or before AudioCD is enough to make it
    // a user's folder.
    EXPECT_FALSE(LGeneralPage::IsCDImportFolderName("AudioCD 2024-05-06 07-08-09 copy"));
    EXPECT_FALSE(LGeneralPage::IsCDImportFolderName("My AudioCD 2024-05-06 07-08-09"));
    EXPECT_TRUE(LGeneralPage::IsCDTrackName("Track07.wav"));
    // Only digits may stand between Track and .wav, and the capital T counts.
    EXPECT_FALSE(LGeneralPage::IsCDTrackName("Track7a.wav"));
    EXPECT_FALSE(LGeneralPage::IsCDTrackName("track07.wav"));
}

} // namespace
