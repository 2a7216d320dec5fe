// The stock sound library window on the real toolkit against a loopback
// library: the folder and selection of the last visit, previews played once
// fetched with their time and level shown, downloads from the cache or the
// server, several downloads in one visit, the layout at any size, and no
// server at all.
#include "LStockDialog.h"

#include "GtkLeakSuppressions.h"
#include "LFile.h"
#include "LStockLibrary.h"
#include "ServicesTestSupport.h"
#include "support/LTestFolder.h"
#include "support/LTestHTTPServer.h"
#include "ServicesWindowSupport.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

std::string Scramble(const std::string& payload)
{
    std::string out(kStockDefaultHeaderBytes, 'H');
    for (char c : payload)
        out += static_cast<char>(c ^ kStockDefaultMask);
    return out;
}

// Records what it is asked to play; its notices go where the window asked,
// and a stop while playing reports one, as the console's player does.
class RecordingPlayer : public LStockPreviewPlayer {
public:
    bool StockPlay(const char* path) override
    {
        played.push_back(path);
        playing = true;
        return true;
    }
    void StockStop() override
    {
        ++stops;
        if (playing && target != nullptr)
            target->spntfStop(0);
        playing = false;
    }
    bool StockIsPlaying() const override { return playing; }
    void StockTakeNotify(LSoundPlayerNotify* t) override { target = t; }
    void StockReleaseNotify() override { target = &owner; }

    LSoundPlayerNotify owner;
    LSoundPlayerNotify* target = &owner;
    std::vector<std::string> played;
    int stops = 0;
    bool playing = false;
};

class RecordingNotify : public LStockDialogNotify {
public:
    void sdntfDownloaded(const char* path) override { paths.push_back(path); }
    std::vector<std::string> paths;
};

// A generous wait for the display on a loaded machine.
constexpr int kWait = 20000;

// The brightness on screen along a line through the meter's first channel
// (the unlit part of the bar is dimmed, not black).
int LitMeterPixels(LStockDialog& d)
{
    int x0 = 0, y0 = 0, width = 0, height = 0;
    d.GetControlPixels(LStockDialog::kIdMeter, x0, y0, width, height);
    cairo_surface_t* picture = CaptureScreenNow(d);
    int lit = 0;
    for (int x = x0 + 2; x < x0 + width - 2; ++x) {
        const uint32_t p = PixelAt(picture, x, y0 + height / 4);
        lit += int((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff));
    }
    cairo_surface_destroy(picture);
    return lit;
}

LDBMultiChannel<LdB<signed char>> Levels(int dB)
{
    LDBMultiChannel<LdB<signed char>> levels;
    levels.SetCount(2);
    levels[0] = levels[1] = LdB<signed char>(static_cast<signed char>(dB));
    return levels;
}

std::vector<std::string>& Alerts()
{
    static std::vector<std::string> alerts;
    return alerts;
}

class StockDialog : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(LUserSettingDeleteSection("StockDialog"));
        Alerts().clear();
        previousAlert = LStockDialog::SetAlertHook([](const char* caption, const char*) { Alerts().push_back(caption); });
        cache = folder.Path() + "/cache";
        Set(kStockDataSection, kStockCacheLocationName, cache);
        SetHost(LMakerService::StockLibrary, server.Base() + "/");
        server.Set("/stock/audio/index.csv", LTestHTTPServer::Ok("music/index.csv\nnature/index.csv\n"));
        server.Set("/stock/audio/music/index.csv", LTestHTTPServer::Ok("classic/index.csv\nrock/index.csv\n"));
        server.Set("/stock/audio/music/classic/index.csv",
                   LTestHTTPServer::Ok("Air,0:30,1.1,Bach,Public\nRain & Thunder,1:02,2.5,Ann,Orv\n"));
        server.Set("/stock/audio/music/classic/preview_Air.ns", LTestHTTPServer::Ok(Scramble("ID3 preview")));
        server.Set("/stock/audio/music/classic/Air.ns", LTestHTTPServer::Ok(Scramble("RIFF full sound")));
        server.Set("/stock/audio/music/classic/Rain%20%26%20Thunder.ns", LTestHTTPServer::Ok(Scramble("RIFF rain")));
    }
    void TearDown() override
    {
        LStockDialog::SetAlertHook(previousAlert);
        LUserSettingDeleteSection(kStockDataSection);
        MakerServicesTest::TearDown();
    }
    // Opens the window; drive runs once it is up (it closes afterwards
    // unless drive closed it).
    bool Run(LStockDialog& dialog, std::string& result, const std::function<void(LStockDialog&)>& drive,
             LStockDialogNotify* notify = nullptr)
    {
        // A window that closes by itself leaves a poll behind: it stops here.
        auto open = std::make_shared<bool>(true);
        std::function<void()> poll;
        poll = [&, open] {
            if (!*open)
                return;
            if (LWindow::FrontmostModalWindow() != &dialog) {
                platform::EventLoop::Main().AddTimer(10, poll);
                return;
            }
            drive(dialog);
            if (LWindow::FrontmostModalWindow() == &dialog)
                dialog.Close(kIdCancel);
        };
        platform::EventLoop::Main().AddTimer(0, poll);
        const bool loaded = dialog.Open(nullptr, result, notify);
        *open = false;
        return loaded;
    }
    static std::string SelectedFolder(LStockDialog& d)
    {
        char text[260] = {};
        d.TVGetText(LStockDialog::kIdTree, d.TVGetSel(LStockDialog::kIdTree), text);
        return text;
    }

    LTestHTTPServer server;
    LTestFolder folder;
    std::string cache;
    RecordingPlayer player;
    LStockDialog::AlertHook previousAlert = nullptr;
};

TEST_F(StockDialog, OpensOnMusicClassicAndPlaysAPreviewFetchedOnce)
{
    LStockDialog dialog(&player);
    std::string result;
    EXPECT_TRUE(Run(dialog, result, [&](LStockDialog& d) {
        EXPECT_EQ(SelectedFolder(d), "classic");
        EXPECT_EQ(d.FolderOf(d.TVGetSel(LStockDialog::kIdTree)), "music/classic");
        ASSERT_EQ(d.LVGetCount(LStockDialog::kIdList), 2);
        d.LVSetCurSel(LStockDialog::kIdList, 0);
        // The play button, then Space: the second plays from the kept preview.
        d.Command(LStockDialog::kIdPlay, 0);
        EXPECT_TRUE(d.EvKeyDown(LKey::Char(u' ')));
        cairo_surface_t* picture = CaptureScreen(d);
        WriteScreenshot("StockDialog", picture);
        cairo_surface_destroy(picture);

        // A folder with sub-folders lists nothing and fetches nothing more.
        const int music = d.TVGetParent(LStockDialog::kIdTree, d.TVGetSel(LStockDialog::kIdTree));
        d.TVSelectItem(LStockDialog::kIdTree, music);
        d.Command(LStockDialog::kIdFolderSelected, 0);
        EXPECT_EQ(d.LVGetCount(LStockDialog::kIdList), 0);
    }));
    ASSERT_EQ(player.played.size(), 2U);
    EXPECT_EQ(player.played[0], cache + "/music/classic/preview_Air.mp3");
    EXPECT_EQ(ReadTextFile(player.played[0]), "ID3 preview");
    EXPECT_EQ(server.Count("/stock/audio/music/classic/preview_Air.ns"), 1);
    EXPECT_EQ(server.Count("/stock/audio/music/index.csv"), 1);
    EXPECT_EQ(result, "");
    EXPECT_TRUE(Alerts().empty());
    char stored[kSettingValueBytes];
    _LUserSettingGetString("StockDialog", "CurrentFolder", "", stored);
    EXPECT_STREQ(stored, "music");
}

TEST_F(StockDialog, DownloadsFromTheServerOrTheCacheAndHandsBackTheWav)
{
    const struct {
        const char* name;
        bool cached;
        int fetches;
    } cases[] = {{"from the server", false, 1}, {"from the cache", true, 0}};
    for (const auto& c : cases) {
        LFile::DeleteFolderTree(cache.c_str());
        if (c.cached) {
            ASSERT_TRUE(LFile::CreateFolderTree((cache + "/music/classic").c_str(), 0700));
            std::ofstream(cache + "/music/classic/Air.ns", std::ios::binary) << Scramble("RIFF cached");
        }
        const int before = server.Count("/stock/audio/music/classic/Air.ns");
        LStockDialog dialog(&player);
        std::string result, mark;
        EXPECT_TRUE(Run(dialog, result, [&](LStockDialog& d) {
            d.LVSetCurSel(LStockDialog::kIdList, 0);
            d.CmDownloadStockFile(false);
            char text[260] = {};
            d.LVGetColumnString(LStockDialog::kIdList, 0, LStockDialog::kColumnDownloaded, text);
            mark = text;
        })) << c.name;
        EXPECT_EQ(result, cache + "/music/classic/Air.wav") << c.name;
        EXPECT_EQ(ReadTextFile(result), c.cached ? "RIFF cached" : "RIFF full sound") << c.name;
        EXPECT_EQ(mark, c.cached ? "Re-Downloaded" : "Downloaded") << c.name;
        EXPECT_EQ(server.Count("/stock/audio/music/classic/Air.ns") - before, c.fetches) << c.name;
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(StockDialog, APreviewShowsItsTimeAndLevelUntilItStops)
{
    {
    LStockDialog dialog(&player);
    std::string result;
    EXPECT_TRUE(Run(dialog, result, [&](LStockDialog& d) {
        EXPECT_EQ(player.target, &d) << "the window takes the player's notices";
        char text[64] = {};
        d.GetText(LStockDialog::kIdTime, text, sizeof text);
        EXPECT_STREQ(text, "0:00:00.0");
        EXPECT_TRUE(RunLoopUntil([&] { return LitMeterPixels(d) == 0; }, kWait)) << "a silent meter at first";
        d.LVSetCurSel(LStockDialog::kIdList, 0);
        d.Command(LStockDialog::kIdPlay, 0);
        ASSERT_EQ(player.played.size(), 1U);
        EXPECT_TRUE(d.IsCoolButtonDown(LStockDialog::kIdPlay)) << "play shows pressed while a preview plays";

        player.target->spntfTime(LSoundTime(3723500), 0);
        d.GetText(LStockDialog::kIdTime, text, sizeof text);
        EXPECT_STREQ(text, "1:02:03.5");

        // A louder level lights more of the meter.
        player.target->spntfLevel(Levels(-36), 0);
        int quiet = 0;
        EXPECT_TRUE(RunLoopUntil([&] { return (quiet = LitMeterPixels(d)) > 0; }, kWait));
        player.target->spntfLevel(Levels(-3), 0);
        int loud = 0;
        EXPECT_TRUE(RunLoopUntil([&] { return (loud = LitMeterPixels(d)) > quiet + quiet / 4; }, kWait))
            << "quiet " << quiet << " loud " << loud;
        {
            cairo_surface_t* picture = CaptureScreen(d);
            WriteScreenshot("StockDialogLevel", picture);
            cairo_surface_destroy(picture);
        }

        // Stop: the meter falls silent (the peak marks stay) and play is up again.
        d.Command(LStockDialog::kIdStop, 0);
        EXPECT_FALSE(d.IsCoolButtonDown(LStockDialog::kIdPlay));
        EXPECT_EQ(d.GetMeter().GetChannelCount(), 1);
        EXPECT_TRUE(RunLoopUntil([&] { return LitMeterPixels(d) < loud - loud / 5; }, kWait));
        d.Command(LStockDialog::kIdPlay, 0);
    }));
    EXPECT_EQ(player.target, &player.owner) << "the owner gets its notices back";
    EXPECT_TRUE(player.playing);
    }
    EXPECT_FALSE(player.playing) << "a preview still playing stops with the window";
}

TEST_F(StockDialog, ControlsFollowTheWindowSizeAndTheSizeIsKept)
{
    // x, y, width, height of each control for a client area w x h, l = w / 3.
    struct Place {
        int id;
        std::function<int(int, int, int)> x, y, width, height;
    };
    const auto k = [](int v) { return [v](int, int, int) { return v; }; };
    const std::vector<Place> table = {
        {LStockDialog::kIdTree, k(0), k(0), [](int, int, int l) { return l; }, [](int, int h, int) { return h; }},
        {LStockDialog::kIdList, [](int, int, int l) { return l; }, k(0), [](int w, int, int l) { return w - l; },
         [](int, int h, int) { return h - 90; }},
        {LStockDialog::kIdPlay, [](int, int, int l) { return l + 16; }, [](int, int h, int) { return h - 57; }, k(38),
         k(33)},
        {LStockDialog::kIdStop, [](int, int, int l) { return l + 62; }, [](int, int h, int) { return h - 57; }, k(38),
         k(33)},
        {LStockDialog::kIdName, [](int, int, int l) { return l + 108; }, [](int, int h, int) { return h - 66; },
         [](int w, int, int l) { return w - l - 268; }, k(18)},
        {LStockDialog::kIdTime, [](int, int, int l) { return l + 108; }, [](int, int h, int) { return h - 41; }, k(72),
         k(18)},
        {LStockDialog::kIdMeter, [](int, int, int l) { return l + 180; }, [](int, int h, int) { return h - 48; },
         [](int w, int, int l) { return w - l - 340; }, k(33)},
        {LStockDialog::kIdDownload, [](int w, int, int) { return w - 144; }, [](int, int h, int) { return h - 76; },
         k(128), k(65)},
    };
    auto placedAsTable = [&](LStockDialog& d, int w, int h) {
        for (const Place& p : table) {
            int x = 0, y = 0, width = 0, height = 0;
            d.GetControlPixels(p.id, x, y, width, height);
            const int l = w / 3;
            if (x != p.x(w, h, l) || y != p.y(w, h, l) || width != p.width(w, h, l) || height != p.height(w, h, l))
                return false;
        }
        return true;
    };
    LStockDialog dialog(&player);
    std::string result;
    int firstWidth = 0, firstHeight = 0;
    EXPECT_TRUE(Run(dialog, result, [&](LStockDialog& d) {
        d.GetClientSize(firstWidth, firstHeight);
        EXPECT_EQ(firstWidth, 800);
        EXPECT_EQ(firstHeight, 527);
        EXPECT_TRUE(RunLoopUntil([&] { return placedAsTable(d, firstWidth, firstHeight); }, kWait));
        d.SetClientSizePixels(1000, 640);
        int w = 0, h = 0;
        EXPECT_TRUE(RunLoopUntil([&] {
            d.GetClientSize(w, h);
            return w == 1000 && h == 640 && placedAsTable(d, w, h);
        }, kWait)) << w << " x " << h;
    }));
    char stored[kSettingValueBytes];
    _LUserSettingGetString("StockDialog", "Width", "", stored);
    EXPECT_STREQ(stored, "1000");

    LStockDialog again(&player);
    EXPECT_TRUE(Run(again, result, [&](LStockDialog& d) {
        int w = 0, h = 0;
        EXPECT_TRUE(RunLoopUntil([&] {
            d.GetClientSize(w, h);
            return w == 1000 && h == 640;
        }, kWait)) << "the size of the last visit: " << w << " x " << h;
    }));
}

TEST_F(StockDialog, MultipleDownloadsKeepTheWindowOpenAndListEveryWav)
{
    LStockDialog dialog(&player);
    dialog.SetMultipleDownload(true);
    RecordingNotify notify;
    std::string result = "stale";
    bool stayedOpen = false;
    EXPECT_TRUE(Run(
        dialog, result,
        [&](LStockDialog& d) {
            ASSERT_EQ(d.LVGetCount(LStockDialog::kIdList), 2);
            for (int row : {0, 1}) {
                d.LVSetCurSel(LStockDialog::kIdList, row);
                d.Command(LStockDialog::kIdDownload, 0);
            }
            // A posted close would have run by the time the loop is idle again.
            RunLoopUntil([] { return false; }, 300);
            stayedOpen = LWindow::FrontmostModalWindow() == &d;
        },
        &notify));
    EXPECT_TRUE(stayedOpen);
    const std::string air = cache + "/music/classic/Air.wav", rain = cache + "/music/classic/Rain & Thunder.wav";
    EXPECT_EQ(notify.paths, (std::vector<std::string>{air, rain}));
    EXPECT_EQ(ReadTextFile(rain), "RIFF rain");
    EXPECT_EQ(result, "") << "the owner's buffer is emptied after each download";
    std::string list;
    LCommaSeparatedListAppend(list, air.c_str());
    LCommaSeparatedListAppend(list, rain.c_str());
    EXPECT_EQ(dialog.GetDownloadedList(), list);
    EXPECT_EQ(server.Count("/stock/audio/music/classic/Rain%20%26%20Thunder.ns"), 1);
    EXPECT_TRUE(Alerts().empty());
}

// The play glyph's ink in the middle of the button: green when it can play.
uint32_t PlayInk(LStockDialog& d)
{
    int x = 0, y = 0, width = 0, height = 0;
    d.GetControlPixels(LStockDialog::kIdPlay, x, y, width, height);
    cairo_surface_t* picture = CaptureScreenNow(d);
    const uint32_t ink = PixelAt(picture, x + width / 2, y + height / 2) & 0xffffff;
    cairo_surface_destroy(picture);
    return ink;
}

TEST_F(StockDialog, TwoSelectedRowsDisablePreviewAndDownloadTheFirst)
{
    LStockDialog dialog(&player);
    std::string result;
    EXPECT_TRUE(Run(dialog, result, [&](LStockDialog& d) {
        d.LVSetCurSel(LStockDialog::kIdList, 0);
        d.EnableControls();
        EXPECT_TRUE(d.IsControlEnabled(LStockDialog::kIdPlay));
        EXPECT_TRUE(RunLoopUntil([&] { return (PlayInk(d) >> 8 & 0xff) > 180; }, kWait)) << "a green play glyph";
        d.LVSetSel(LStockDialog::kIdList, 1, true);
        d.EnableControls();
        EXPECT_EQ(d.LVGetSelCount(LStockDialog::kIdList), 2);
        EXPECT_FALSE(d.IsControlEnabled(LStockDialog::kIdPlay));
        EXPECT_FALSE(d.IsControlEnabled(LStockDialog::kIdStop));
        EXPECT_TRUE(d.IsControlEnabled(LStockDialog::kIdDownload));
        EXPECT_TRUE(RunLoopUntil([&] { return (PlayInk(d) >> 8 & 0xff) < 140; }, kWait)) << "a grey play glyph";
        // The download takes the first selected row.
        d.Command(LStockDialog::kIdDownload, 0);
    }));
    EXPECT_EQ(result, cache + "/music/classic/Air.wav");
    EXPECT_EQ(server.Count("/stock/audio/music/classic/Rain%20%26%20Thunder.ns"), 0);
    char stored[kSettingValueBytes];
    _LUserSettingGetString("StockDialog", "CurIndex", "", stored);
    EXPECT_STREQ(stored, "0");
}

TEST_F(StockDialog, NoServerAndNoCacheReportsAConnectionFailure)
{
    SetHost(LMakerService::StockLibrary, "http://127.0.0.1:1/");
    LStockDialog dialog(&player);
    std::string result;
    bool driven = false;
    EXPECT_FALSE(Run(dialog, result, [&](LStockDialog&) { driven = true; }));
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"Connection Failure"}));
    EXPECT_EQ(result, "");
    EXPECT_TRUE(player.played.empty());
}

} // namespace
