// "Load Audio CD Track(s)" on the real toolkit with two images listed as
// drives and a loopback CDDB server: tracks titled by the lookup, Load with
// nothing selected rips every track bit-exactly, a stored drive number out of
// range selects the first drive, a leading data track is neither listed nor
// ripped in its row's place, and a disc swapped since listing is refused.
#include "LCDRipperDlg.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "Screenshot.h"
#include "support/CDDBTestServer.h"
#include "support/CDImageFixture.h"
#include "support/DialogTestSupport.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Cell(const LCDRipperDlg& dialog, int row, int column)
{
    char text[260] = "";
    dialog.LVGetColumnString(LCDRipperDlg::kIdTracks, row, column, text);
    return text;
}

// The samples of a ripped cut list as 16-bit little-endian bytes.
std::string RippedBytes(const LCutListAudio& list)
{
    LSoundSource source = list.OpenSource();
    const int frames = source.GetEndSample();
    std::vector<int> samples(size_t(frames) * 2);
    source.Read(samples.data(), frames);
    std::string bytes;
    for (int v : samples) {
        const int16_t s = int16_t(v >> 4);
        bytes += char(s & 0xFF);
        bytes += char((s >> 8) & 0xFF);
    }
    return bytes;
}

class CDImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(owner.CreateResizableModelessWindow(300, 200));
        LThreadRunOnMainThread::Init();  // the rip's worker reports through the main loop
        gLAudioCutTank.SetWorkingFolder(folder.File("tank").c_str());
        ASSERT_TRUE(CDImageFixture::Make(folder, "disc", { { 1.5, "sine 440" }, { 1.0, "square 330" } }, disc));
        ASSERT_TRUE(CDImageFixture::Make(folder, "mixed", { { 1.0, "", true }, { 1.2, "sine 880" } }, mixed));
        LUserSettingSetString("Settings", "CDDBFreeDBHost", "127.0.0.1");
        LUserSettingSetString("Settings", "CDDBMusicBrainzHost", "127.0.0.1");
        LUserSettingSetString("Settings", "CDDBHTTPPort", std::to_string(server.Port()).c_str());
        LUserSettingSetString("Settings", "bUseCDDB", "1");
        LUserSettingSetString("Settings", "bUseCDLookupHTTP", "1");
    }
    void TearDown() override
    {
        lists.clear();
        unsetenv("VORN_CD_IMAGES");
        gLAudioCutTank.SetWorkingFolder("");
    }
    // Two images as the drives, and the drive chosen last time.
    void ListImages(const std::string& first, const std::string& second, const char* drive)
    {
        setenv("VORN_CD_IMAGES", (first + ":" + second).c_str(), 1);
        LUserSettingSetString("Settings", "Drive", drive);
    }

    LibraryTestFolder folder;
    std::string disc, mixed;
    std::vector<LCutListAudio> lists;  // what Load ripped
    std::vector<std::string> titles;
    CDDBTestServer server { true, [](const std::string& c) {
                               if (c.rfind("cddb query", 0) == 0)
                                   return std::string("200 rock 02000302 x\r\n");
                               if (c.rfind("cddb read rock", 0) == 0)
                                   return std::string("210 rock entry\r\nDTITLE=Tone Artist / Tones\r\n"
                                                      "TTITLE0=Sine\r\nTTITLE1=Square\r\n.\r\n");
                               return std::string("401 none\r\n");
                           } };
    ControlTestWindow owner;
};

TEST_F(CDImport, ListsTitledTracksAndLoadWithNothingSelectedRipsAll)
{
    ListImages(disc, mixed, "3");  // two drives: the first is chosen
    LCDRipperDlg dialog(lists, titles);
    std::vector<std::string> rows;
    int drive = -1;
    bool loadEnabled = false;
    WhenReady([] { return OpenWindowOf<LCDRipperDlg>() != nullptr; }, [&] {
        LCDRipperDlg& d = *OpenWindowOf<LCDRipperDlg>();
        drive = d.PDLGetCurSel(LCDRipperDlg::kIdDrives);
        for (int r = 0; r < d.LVGetCount(LCDRipperDlg::kIdTracks); ++r)
            rows.push_back(Cell(d, r, 0) + "|" + Cell(d, r, 1) + "|" + Cell(d, r, 2));
        loadEnabled = d.IsControlEnabled(kIdOk);
        ScreenshotOf(d.GetGtkWindow(), "CDRipperDlg");
        d.SendCommand(kCmdOk);
    });
    ASSERT_TRUE(dialog.Open(&owner));
    EXPECT_EQ(drive, 0);
    EXPECT_TRUE(loadEnabled);
    EXPECT_EQ(rows, (std::vector<std::string> { "1|Sine|0:01", "2|Square|0:01" }));
    EXPECT_EQ(dialog.GetDisc().artist, "Tone Artist");
    EXPECT_EQ(dialog.GetDisc().album, "Tones");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(titles, (std::vector<std::string> { "Sine", "Square" }));
    const std::string bin = LibraryTestFolder::Read(folder.File("disc.bin"));
    const size_t firstBytes = size_t(lists[0].GetLength()) * 4;
    EXPECT_EQ(lists[0].trackNumber, 1);
    EXPECT_EQ(lists[1].trackNumber, 2);
    EXPECT_TRUE(RippedBytes(lists[0]) == bin.substr(0, firstBytes));
    EXPECT_TRUE(RippedBytes(lists[1]) == bin.substr(firstBytes));
    char stored[kSettingValueBytes];
    _LUserSettingGetString("Settings", "Drive", "", stored);
    EXPECT_STREQ(stored, "0");
}

// Listing a disc with the lookup box ticked sends its table of contents to
// a public server: never until the user has ticked the box once; then the
// choice is kept.
TEST_F(CDImport, TheLookupBoxStartsUntickedAndNothingIsSentUntilTheUserTicksIt)
{
    ListImages(disc, mixed, "0");
    // Opens the dialog, reads the box and the first title, then tick
    // (ticking the box and loading) or cancels.
    auto open = [&](bool tick, bool& ticked, std::string& firstTitle) {
        lists.clear();
        LCDRipperDlg dialog(lists, titles);
        WhenReady([] { return OpenWindowOf<LCDRipperDlg>() != nullptr; }, [&] {
            LCDRipperDlg& d = *OpenWindowOf<LCDRipperDlg>();
            ticked = d.GetCheck(LCDRipperDlg::kIdLookup);
            firstTitle = Cell(d, 0, 1);
            if (tick)
                d.SetCheck(LCDRipperDlg::kIdLookup, true);
            d.SendCommand(tick ? kCmdOk : kCmdCancel);
        });
        dialog.Open(&owner);
    };
    bool ticked = true;
    std::string firstTitle;
    for (const char* stored : {"<none>", "0"}) {
        SCOPED_TRACE(stored);
        if (std::string(stored) == "<none>")
            LUserSettingDeleteItem("Settings", "bUseCDDB");
        else
            LUserSettingSetString("Settings", "bUseCDDB", stored);
        open(false, ticked, firstTitle);
        EXPECT_FALSE(ticked);
        EXPECT_EQ(firstTitle, "Track 01");
        EXPECT_TRUE(server.Received().empty()) << server.Received()[0];
    }

    // Ticked once and loaded: remembered, and the next listing looks up.
    open(true, ticked, firstTitle);
    char value[kSettingValueBytes];
    _LUserSettingGetString("Settings", "bUseCDDB", "", value);
    EXPECT_STREQ(value, "1");
    open(false, ticked, firstTitle);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(firstTitle, "Sine");
}

TEST_F(CDImport, ARowOfAMixedDiscRipsTheTrackItNames)
{
    ListImages(mixed, disc, "0");
    LCDRipperDlg dialog(lists, titles);
    int rows = -1;
    WhenReady([] { return OpenWindowOf<LCDRipperDlg>() != nullptr; }, [&] {
        LCDRipperDlg& d = *OpenWindowOf<LCDRipperDlg>();
        rows = d.LVGetCount(LCDRipperDlg::kIdTracks);
        d.LVSetCurSel(LCDRipperDlg::kIdTracks, 0);
        d.SendCommand(kCmdOk);
    });
    ASSERT_TRUE(dialog.Open(&owner));
    EXPECT_EQ(rows, 1);  // the data track is not listed
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].trackNumber, 2);
    const std::string bin = LibraryTestFolder::Read(folder.File("mixed.bin"));
    EXPECT_TRUE(RippedBytes(lists[0]) == bin.substr(75 * 2352));
}

TEST_F(CDImport, ADiscSwappedSinceListingIsRefused)
{
    ListImages(disc, mixed, "0");
    LCDRipperDlg dialog(lists, titles);
    std::string message;
    bool stillOpen = false;
    int rowsAfter = -1;
    WhenReady([] { return OpenWindowOf<LCDRipperDlg>() != nullptr; }, [&] {
        // Another disc in the same drive: its sheet names the other image's data.
        std::rename(mixed.c_str(), disc.c_str());
        WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
            gchar* text = nullptr;
            g_object_get(OpenMessageDialog(), "secondary-text", &text, nullptr);
            message = text ? text : "";
            g_free(text);
            LAlert::CancelAll();
        });
        LCDRipperDlg& d = *OpenWindowOf<LCDRipperDlg>();
        d.SendCommand(kCmdOk);
        stillOpen = OpenWindowOf<LCDRipperDlg>() != nullptr && !d.bClosed;
        rowsAfter = d.LVGetCount(LCDRipperDlg::kIdTracks);
        d.SendCommand(kCmdCancel);
    });
    EXPECT_FALSE(dialog.Open(&owner));
    EXPECT_EQ(message, "A different CD is in the drive. Please press Refresh to update the track list");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(rowsAfter, 0);
    EXPECT_TRUE(lists.empty());
}

} // namespace
