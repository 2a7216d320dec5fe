// The main window's side of the CD import: ripped cut lists become
// "Track%02d.wav" files in a new "AudioCD <date> <time>" folder of the
// program's folder in the user's music folder (never the cache), bit-exact,
// and library items with the disc's names; the first of two tracks in an
// empty library feeds deck B, the second deck A. Clear Cache never deletes a
// file the library holds as a track's own file.
#include "FileConversion.h"
#include "LAudioCutTank.h"
#include "LCDDBInfo.h"
#include "LCDRipperDlg.h"
#include "LCutListAudio.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "MainDialog.h"
#include "VPrefsGeneralPage.h"
#include "support/CDImageFixture.h"
#include "support/DialogTestSupport.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace {

// A cut list holding pcm (16-bit little-endian stereo bytes).
void Fill(LCutListAudio& list, const std::string& pcm, unsigned char track)
{
    list.trackNumber = track;
    LSoundSink sink = list.OpenSink(44100, 2, "");
    std::vector<int> samples(pcm.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int(int16_t(uint8_t(pcm[2 * i]) | (uint8_t(pcm[2 * i + 1]) << 8))) * 16;
    for (size_t at = 0; at < samples.size(); at += 8192 * 2) {
        const size_t n = std::min<size_t>(8192 * 2, samples.size() - at);
        sink.Write(samples.data() + at, int(n / 2));
    }
}

TEST(CDImportLibrary, RippedTracksBecomeWavFilesAndLibraryItems)
{
    if (!BringUpGui())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    LThreadRunOnMainThread::Init();
    LibraryTestFolder folder;
    gLAudioCutTank.SetWorkingFolder(folder.File("tank").c_str());
    LUserSettingSetString(kConversionSettingsSection, kSettingCachePath, folder.Path().c_str());
    std::string pcm[2];
    for (int t = 0; t < 2; ++t) {
        pcm[t].resize(2352 * size_t(40 + 17 * t));
        unsigned noise = 7u + unsigned(t);
        for (char& c : pcm[t]) {
            noise = noise * 1664525u + 1013904223u;
            c = char(noise >> 24);
        }
    }
    std::vector<LCutListAudio> lists(2);
    Fill(lists[0], pcm[0], 3);
    Fill(lists[1], pcm[1], 5);
    LCDDBInfo disc;
    disc.artist = "Tone Artist";
    disc.album = "Tones";
    {
        MainDialog main;
        main.ImportRippedCDTracks(lists, { "Third", "Fifth" }, disc);
        ASSERT_EQ(main.GetAudioLibrary().GetCount(), 2u);
        const LPlayItem* first = main.GetAudioLibrary().GetFirst();
        const LPlayItem* second = first->next;
        EXPECT_STREQ(first->Attributes().GetParm("title", ""), "Third");
        EXPECT_STREQ(first->Attributes().GetParm("artist", ""), "Tone Artist");
        EXPECT_STREQ(first->Attributes().GetParm("album", ""), "Tones");
        EXPECT_STREQ(first->Attributes().GetParm("feedto", ""), "Deck B");
        EXPECT_STREQ(second->Attributes().GetParm("feedto", ""), "Deck A");
        EXPECT_STREQ(second->Attributes().GetParm("length", ""), std::to_string(pcm[1].size() / 4).c_str());
        EXPECT_STREQ(second->Attributes().GetParm("samplerate", ""), "44100");
        const std::string path = first->Path();
        const size_t slash = path.rfind('/');
        EXPECT_EQ(path.substr(slash), "/Track03.wav");
        const std::string name = path.substr(path.rfind('/', slash - 1) + 1, slash - path.rfind('/', slash - 1) - 1);
        EXPECT_EQ(name.rfind("AudioCD ", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("AudioCD 2026-12-15 13-30-00").size()) << name;
        EXPECT_TRUE(CDImageFixture::WavData(path) == pcm[0]);
        EXPECT_TRUE(CDImageFixture::WavData(second->Path()) == pcm[1]);
        EXPECT_EQ(second->Path(), path.substr(0, slash) + "/Track05.wav");
        // Under the music folder, out of the cache that Clear Cache empties.
        EXPECT_EQ(path.rfind(MainDialog::CDImportFolder() + "/AudioCD ", 0), 0u) << path;
        EXPECT_NE(path.rfind(folder.Path(), 0), 0u) << path;
        bool changed = false;
        LGeneralPage page(changed);
        EXPECT_TRUE(page.CmClearCache(nullptr, false, true));
        EXPECT_EQ(access(path.c_str(), F_OK), 0);
        std::filesystem::remove_all(path.substr(0, slash));
    }
    lists.clear();
    gLAudioCutTank.DeleteUnreferencedFiles();
    DIR* tank = opendir(folder.File("tank").c_str());
    ASSERT_NE(tank, nullptr);
    int files = 0;
    while (const dirent* e = readdir(tank))
        files += e->d_name[0] != '.';
    closedir(tank);
    EXPECT_EQ(files, 0);  // the cut lists' files went with them
    gLAudioCutTank.SetWorkingFolder("");
}

// A disc ripped without a lookup is named by its own CD-TEXT when it carries
// any (the disc's title and performer, each track's title and its own
// performer where it has one); a disc with none gives rows and library items
// named as every other unnamed item: "Track 01" by "Unknown" on "Unknown".
TEST(CDImportLibrary, ADiscIsNamedByItsOwnTextOrAsEveryUnnamedItem)
{
    if (!BringUpGui())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    LThreadRunOnMainThread::Init();
    LibraryTestFolder folder;
    gLAudioCutTank.SetWorkingFolder(folder.File("tank").c_str());
    ControlTestWindow owner;
    ASSERT_TRUE(owner.CreateResizableModelessWindow(300, 200));
    std::string named, plain;
    ASSERT_TRUE(CDImageFixture::Make(folder, "named",
                                     { { 1.0, "sine 440", false, "Sine Song", "Track One Artist" },
                                       { 1.0, "square 330", false, "Square Song" } },
                                     named, nullptr, "TITLE \"Tones Album\"\nPERFORMER \"Disc Artist\"\n"));
    ASSERT_TRUE(CDImageFixture::Make(folder, "plain", { { 1.0, "sine 440" }, { 1.0, "square 330" } }, plain));
    LUserSettingSetString("Settings", "bUseCDDB", "0");
    struct Case {
        std::string image;
        std::vector<std::string> rows;   // number|title of the ripper's rows
        std::vector<std::string> items;  // title|artist|album of the library items
    };
    const Case cases[] = {
        { named, { "1|Sine Song", "2|Square Song" },
          { "Sine Song|Track One Artist|Tones Album", "Square Song|Disc Artist|Tones Album" } },
        { plain, { "1|Track 01", "2|Track 02" }, { "Track 01|Unknown|Unknown", "Track 02|Unknown|Unknown" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        setenv("VORN_CD_IMAGES", c.image.c_str(), 1);
        LUserSettingSetString("Settings", "Drive", "0");
        std::vector<LCutListAudio> lists;
        std::vector<std::string> titles;
        LCDRipperDlg dialog(lists, titles);
        std::vector<std::string> rows;
        WhenReady([] { return OpenWindowOf<LCDRipperDlg>() != nullptr; }, [&] {
            LCDRipperDlg& d = *OpenWindowOf<LCDRipperDlg>();
            for (int r = 0; r < d.LVGetCount(LCDRipperDlg::kIdTracks); ++r) {
                char number[260] = "", title[260] = "";
                d.LVGetColumnString(LCDRipperDlg::kIdTracks, r, 0, number);
                d.LVGetColumnString(LCDRipperDlg::kIdTracks, r, 1, title);
                rows.push_back(std::string(number) + "|" + title);
            }
            d.SendCommand(kCmdOk);
        });
        ASSERT_TRUE(dialog.Open(&owner));
        EXPECT_EQ(rows, c.rows);
        std::vector<std::string> items;
        {
            MainDialog main;
            main.ImportRippedCDTracks(lists, titles, dialog.GetDisc());
            for (const LPlayItem* item = main.GetAudioLibrary().GetFirst(); item; item = item->next) {
                const LItemAttributes& a = item->Attributes();
                items.push_back(std::string(a.GetParm("title", "")) + "|" + a.GetParm("artist", "") + "|" +
                                a.GetParm("album", ""));
            }
        }
        EXPECT_EQ(items, c.items);
        std::filesystem::remove_all(MainDialog::CDImportFolder());
        lists.clear();
    }
    unsetenv("VORN_CD_IMAGES");
    LUserSettingDeleteItem("Settings", "bUseCDDB");
    LUserSettingDeleteItem("Settings", "Drive");
    gLAudioCutTank.DeleteUnreferencedFiles();
    gLAudioCutTank.SetWorkingFolder("");
}

// Files a library imported before (a CD folder and a converted copy in the
// cache, held as the tracks' own files) stay; what the library does not hold
// goes.
TEST(CDImportLibrary, ClearCacheKeepsEveryFileTheLibraryHoldsAsATracksOwn)
{
    if (!BringUpGui())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    LibraryTestFolder folder;
    const std::string cache = folder.Path() + "/cache";
    LUserSettingSetString("Settings", "CachePath", cache.c_str());
    const std::string disc = cache + "/AudioCD 2024-05-06 07-08-09";
    const std::string held[] = { disc + "/Track01.wav", cache + "/song-0123456789abcdef.wav" };
    const std::string loose[] = { disc + "/Track02.wav", cache + "/other-fedcba9876543210.wav",
                                  cache + "/AudioCD 2025-01-02 03-04-05/Track01.wav" };
    for (const std::string& file : held)
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    for (const std::string& file : loose)
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    for (const std::string& file : held)
        std::ofstream(file) << "RIFF";
    for (const std::string& file : loose)
        std::ofstream(file) << "RIFF";
    {
        MainDialog main;
        for (const std::string& file : held)
            main.GetAudioLibrary().AddSingleTrack(file.c_str());
        bool changed = false;
        LGeneralPage page(changed);
        EXPECT_TRUE(page.CmClearCache(nullptr, false, true));
        for (const std::string& file : held)
            EXPECT_EQ(access(file.c_str(), F_OK), 0) << file;
        for (const std::string& file : loose)
            EXPECT_NE(access(file.c_str(), F_OK), 0) << file;
        EXPECT_EQ(page.foldersNotDeleted, 0u) << "a folder kept for its tracks is no failure";
    }
    LUserSettingDeleteItem("Settings", "CachePath");
}

} // namespace
