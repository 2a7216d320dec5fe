// The video library in the running main window: a generated clip added by a
// drop, played in the video display (its position moves), paused (it holds),
// sought, shown full screen and back, stopped (the idle picture returns); a
// missing file answered with "Video Not Found"; the rows moved with the
// loaded video's id; the library saved when the window closes.
#include "LAlert.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "MainDialog.h"
#include "MainDialogVideo.h"
#include "TempPath.h"
#include "VVideoLibrary.h"
#include "support/ModalTestSupport.h"
#include "support/KeyTestSupport.h"
#include "support/WindowTestSupport.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class MainVideoWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        // The player's reports come through the main loop, as in the program.
        LThreadRunOnMainThread::Init();
        std::string pattern = testsupport::TempPattern("mainvideo");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
        LUserSettingSetString("Settings", "VideoDisplayEnabled", "1");
        LUserSettingSetString("Settings", "VideoLibraryFolder", (root + "/library").c_str());
        clip = MakeClip();
        if (clip.empty())
            GTEST_SKIP() << "ffmpeg is needed to make the clip";
    }
    void TearDown() override
    {
        LThreadRunOnMainThread::Destroy();
        (void)std::system(("rm -rf '" + root + "'").c_str());
    }
    static void Open(MainDialog& main)
    {
        ASSERT_TRUE(main.MainWindowInitWindow());
        main.MainWindowInitCommon();
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(main.GetGtkWindow()); }));
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }, 20000));
    }
    static void Close(MainDialog& main)
    {
        main.bSystemQuit = true;
        main.MainWindowDestroyCommon();
    }
    // A 5 s test picture; empty when ffmpeg is not there.
    std::string MakeClip()
    {
        const std::string clip = root + "/Test Clip.mp4";
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=duration=5:size=320x240:rate=25 "
                                    "-pix_fmt yuv420p '" + clip + "' 2>/dev/null";
        return std::system(command.c_str()) == 0 ? clip : std::string();
    }

    std::string root;
    std::string clip;
};

TEST_F(MainVideoWindow, AddPlayPauseSeekFullScreenStopAndSaveAtClose)
{
    {
        MainDialog main;
        Open(main);
        MainVideo& video = main.GetVideo();
        video.AddDroppedPaths({ clip, root + "/notes.txt" });
        ASSERT_EQ(video.Library().GetCount(), 1u);
        const LPlayItem* item = video.Library().GetFirst();
        EXPECT_STREQ(item->Attributes().GetParm("title", ""), "Test Clip");
        EXPECT_NEAR(item->Attributes().GetInt("length", 0), 5000, 200);
        ASSERT_EQ(video.Visible().GetRowCount(), 1);
        main.Command(MainDialog::kCmdSelectVideoTab, 0);
        RunLoopUntil([] { return false; }, 200);
        cairo_surface_t* tab = RenderRootView(main);
        SaveScreenshot(tab, "video-controls-tab");
        cairo_surface_destroy(tab);

        video.Visible().SelectRows({ 0 });
        video.CmPlaySelectedVideo();
        ASSERT_TRUE(video.IsVideoDisplayVisible());
        VFloatingVideoDisplay& display = video.Display();
        EXPECT_STREQ(display.GetPath(), clip.c_str());
        EXPECT_FALSE(display.IsIdlePictureShown());
        EXPECT_EQ(item->Attributes().GetInt("playtimes", 0), 1);
        VVideoPlayer& player = display.GetPlayer();
        ASSERT_TRUE(RunLoopUntil([&] { return player.GetLastPosition() >= 400; }, 20000)) << "the picture moves";

        video.CmPauseVideo();
        EXPECT_EQ(player.GetState(), VVideoPlayer::kPaused);
        const int held = player.GetLastPosition();
        RunLoopUntil([] { return false; }, 300);
        EXPECT_LE(player.GetLastPosition(), held + 40) << "a paused video holds";

        main.EvInterWinMessage(MainCommand::kMessageSeekVideo, 60, 0);
        ASSERT_TRUE(RunLoopUntil([&] { return player.GetState() == VVideoPlayer::kPaused; }, 20000));
        EXPECT_NEAR(player.GetLastPosition(), 3000, 200);
        // Play on from there, then again after the end from the start.
        video.CmPlaySelectedVideo();
        ASSERT_TRUE(RunLoopUntil([&] { return player.GetState() == VVideoPlayer::kStopped; }, 30000));

        int w0 = 0, h0 = 0;
        display.GetWindowSize(w0, h0);
        EXPECT_TRUE(video.ToggleVideoFullscreen());
        RunLoopUntil([] { return false; }, 300);
        EXPECT_FALSE(video.ToggleVideoFullscreen());
        RunLoopUntil([] { return false; }, 300);
        int w1 = 0, h1 = 0;
        display.GetWindowSize(w1, h1);
        EXPECT_EQ(w1, w0);
        EXPECT_EQ(h1, h0);

        video.CmStopVideo();
        EXPECT_TRUE(display.IsIdlePictureShown());
        EXPECT_FALSE(display.IsVideoLoaded());
        RunLoopUntil([] { return false; }, 200);
        cairo_surface_t* idle = RenderRootView(display);
        SaveScreenshot(idle, "video-display-idle");
        cairo_surface_destroy(idle);

        // A video whose file went away.
        LPlayItem gone((root + "/gone.mp4").c_str());
        gone.SetOrder(1);
        video.Library().AddItem(gone);
        video.Visible().CmRefreshList();
        video.Visible().SelectRows({ 1 });
        std::string text;
        WhenReady([] { return OpenMessageDialog() != nullptr; },
                  [&] {
                      text = AlertMessage(OpenMessageDialog());
                      LAlert::CancelAll();
                  });
        video.CmPlaySelectedVideo();
        EXPECT_NE(text.find("was not found"), std::string::npos) << text;
        EXPECT_STREQ(video.Library().GetLast()->Attributes().GetParm("filepathvalid", ""), "0");
        Close(main);
    }
    std::ifstream saved(root + "/library/" + videolibrary::kFileName);
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("Test Clip.mp4"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("gone.mp4"), std::string::npos);
}

TEST_F(MainVideoWindow, ResumeIsNotCountedAndDeletingKeepsTheLoadedVideosId)
{
    MainDialog main;
    Open(main);
    MainVideo& video = main.GetVideo();
    LPlayList& library = video.Library();
    LPlayItem first((root + "/first.mp4").c_str());
    first.SetOrder(0);
    library.AddItem(first);
    video.AddDroppedPaths({ clip });
    ASSERT_EQ(library.GetCount(), 2u);
    LPlayItem* item = library.FindByOrder(1);
    ASSERT_EQ(item->Path(), clip);
    video.Visible().SelectRows({ 1 });
    video.CmPlaySelectedVideo();
    ASSERT_TRUE(video.Display().IsVideoLoaded());
    EXPECT_EQ(item->Attributes().GetInt("playtimes", 0), 1);
    video.CmPauseVideo();
    ASSERT_EQ(video.Display().GetPlayer().GetState(), VVideoPlayer::kPaused);
    // Nothing selected: the paused video goes on, not counted again.
    video.Visible().SelectRows({});
    video.CmPlaySelectedVideo();
    EXPECT_EQ(video.Display().GetPlayer().GetState(), VVideoPlayer::kPlaying);
    EXPECT_EQ(item->Attributes().GetInt("playtimes", 0), 1);

    // Undocked and docked again: the panel in use follows, with the rows.
    video.CmOpenVideoControlsWindow();
    ASSERT_TRUE(video.IsVideoControlsVisible());
    EXPECT_EQ(&video.Visible(), &video.FloatingControls().GetPanel());
    EXPECT_EQ(video.Visible().GetRowCount(), 2);
    EXPECT_TRUE(video.Visible().bPlaying);
    video.CmHideVideoControlsWindow();
    EXPECT_FALSE(video.IsVideoControlsVisible());
    EXPECT_STREQ(main.GetTabBar().GetSelectedTab()->szCaption, "Video Controls") << "back in its tab, in front";
    EXPECT_NE(&video.Visible(), &video.FloatingControls().GetPanel());
    EXPECT_EQ(video.Visible().GetRowCount(), 2);

    // Play counts take digits only.
    // The refusal's alert comes from a timer: answer it before going on, so
    // it cannot open over the delete's alert below.
    bool refused = false;
    WhenReady([] { return OpenMessageDialogSaying("nonnegative integer") != nullptr; },
              [&] {
                  refused = true;
                  LAlert::CancelAll();
              });
    video.CmSetVideoPlaycount(1, "12a");
    EXPECT_EQ(item->Attributes().GetInt("playtimes", 0), 1);
    ASSERT_TRUE(RunLoopUntil([&] { return refused; }, 15000));
    video.CmSetVideoPlaycount(1, "7");
    EXPECT_EQ(item->Attributes().GetInt("playtimes", 0), 7);

    // Both rows chosen for deleting, the loaded one kept: the other goes and
    // the loaded video's id follows it to row 0.
    video.Visible().SelectRows({ 0, 1 });
    std::string text;
    WhenReady([] { return OpenMessageDialogSaying("currently loaded") != nullptr; },
              [&] {
                  text = AlertMessage(OpenMessageDialogSaying("currently loaded"));
                  LAlert::CancelAll();
              });
    video.CmDeleteVideos();
    EXPECT_NE(text.find("is currently loaded"), std::string::npos) << text;
    ASSERT_EQ(library.GetCount(), 1u);
    EXPECT_EQ(library.GetFirst()->Path(), clip);
    EXPECT_TRUE(video.Display().IsVideoLoaded());
    EXPECT_EQ(video.Display().iCurrentVideoId, 0);
    video.CmStopVideo();
    Close(main);
}

// Ctrl+A in the main window with the video tab in front selects every
// video row.
TEST_F(MainVideoWindow, CtrlASelectsEveryVideoRow)
{
    MainDialog main;
    Open(main);
    ASSERT_TRUE(ShowAndMap(main));
    main.SelectTabCommand(MainTabs::kVideo);
    MainVideo& video = main.GetVideo();
    LPlayItem first((root + "/first.mp4").c_str());
    first.SetOrder(0);
    video.Library().AddItem(first);
    video.AddDroppedPaths({ clip });
    ASSERT_EQ(video.Visible().GetRowCount(), 2);
    video.Visible().SelectRows({});
    const auto release = [&](unsigned keyval, unsigned modifiers) {
        SendKey(main, keyval, modifiers, false, [] { return true; });
    };
    EXPECT_TRUE(SendKey(main, GDK_KEY_a, GDK_CONTROL_MASK, true,
                        [&] { return video.Visible().GetSelectedRows().size() == 2; }));
    release(GDK_KEY_a, GDK_CONTROL_MASK);

    Close(main);
}

} // namespace
