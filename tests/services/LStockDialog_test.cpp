// The stock sound library window on the real toolkit against a loopback
// library: the folder and selection of the last visit, previews played once
// fetched, downloads from the cache or the server, and no server at all.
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

class RecordingPlayer : public LStockPreviewPlayer {
public:
    bool StockPlay(const char* path) override
    {
        played.push_back(path);
        return true;
    }
    void StockStop() override { ++stops; }
    std::vector<std::string> played;
    int stops = 0;
};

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
    }
    void TearDown() override
    {
        LStockDialog::SetAlertHook(previousAlert);
        LUserSettingDeleteSection(kStockDataSection);
        MakerServicesTest::TearDown();
    }
    // Opens the window; drive runs once it is up (it closes afterwards
    // unless drive closed it).
    bool Run(LStockDialog& dialog, std::string& result, const std::function<void(LStockDialog&)>& drive)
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
        const bool loaded = dialog.Open(nullptr, result);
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
