// The video display and its controls: the seek slider's and the transport
// strip's geometry, the display's percentages, and the display driving a
// player on a real window (idle picture, play, pause, stop, replay after the
// end, a second load keeping nothing of the first).
#include "LImageFormat.h"
#include "LThreadRunOnMainThread.h"
#include "VFloatingVideoDisplay.h"
#include "VVideoControls.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace {

TEST(VideoSlider, PositionFromAPressTable)
{
    struct Case {
        int x, track, position;
    };
    for (const Case& c : { Case { 104, 200, 50 }, Case { 3, 200, 0 }, Case { 300, 200, 100 }, Case { 4, 200, 0 },
                           Case { 204, 200, 100 }, Case { 50, 0, 0 }, Case { 7, 4, 75 } })
        EXPECT_EQ(VHorizontalSlider::PositionFromX(c.x, c.track), c.position) << c.x << " on " << c.track;
}

TEST(VideoSlider, TransportStripGivesTheSliderTheRest)
{
    EXPECT_EQ(VVideoControlPanel::SliderWidthFor(400), 204);
    EXPECT_EQ(VVideoControlPanel::SliderWidthFor(700), 300);
    EXPECT_EQ(VVideoControlPanel::SliderWidthFor(496), 300);
}

TEST(VideoDisplayNumbers, PercentagesAndSeekTargets)
{
    EXPECT_EQ(VFloatingVideoDisplay::SeekTarget(50, 90000), 45000);
    EXPECT_EQ(VFloatingVideoDisplay::SeekTarget(50, 0), 0);
    EXPECT_EQ(VFloatingVideoDisplay::SeekTarget(100, 120000), 120000);
    EXPECT_EQ(VFloatingVideoDisplay::PercentOf(30000, 120000), 25u);
    EXPECT_EQ(VFloatingVideoDisplay::PercentOf(30000, 0), 0u);
    EXPECT_EQ(VFloatingVideoDisplay::PercentOf(-5, 1000), 0u);
    EXPECT_EQ(VFloatingVideoDisplay::PercentOf(999, 1000), 99u);
}

// Frames every 40 ms up to lengthMs, each a grey of its own.
class ClipSource : public LVideoSourceBase {
public:
    explicit ClipSource(int lengthMs) : m_length(lengthMs)
    {
        mFormat.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, 64, 48);
        mFormat.frameRate = 25;
        iLength = lengthMs;
    }
    bool ReadFrame(LProcessInterface&, LVideoFrame& frame, unsigned) override
    {
        if (m_next >= m_length)
            return false;
        frame.image.CreateIfChanged(kPixelFormatB8G8R8A8, 64, 48);
        if (!frame.IsValid())
            return false;
        frame.image.GetPlaneData(0)[0] = uint8_t(m_next / 40);
        frame.timeMs = iPosition = m_next;
        m_next += 40;
        ++reads;
        return true;
    }
    bool Seek(int ms) override
    {
        m_next = ms - ms % 40;
        return true;
    }
    bool IsEnd() override { return m_next >= m_length; }
    std::atomic<int> reads {0};

private:
    int m_length;
    int m_next = 0;
};

class Host : public LWindow {
public:
    void Command(int id, int) override { commands.push_back(id); }
    std::vector<int> commands;
};

TEST(VideoDisplayWindow, PlayPauseStopAndPlayAgainAfterTheEnd)
{
    REQUIRE_GUI();
    // The player's reports come through the main loop.
    LThreadRunOnMainThread::Init();
    Host host;
    ASSERT_TRUE(host.CreateResizableModelessWindow(300, 200));
    VFloatingVideoDisplay display;
    display.OpenDisplay(&host);
    ASSERT_TRUE(display.HasWindow());
    EXPECT_TRUE(display.IsIdlePictureShown());

    // Nothing loaded: play does nothing and the idle picture stays.
    display.CmPlay();
    EXPECT_TRUE(display.IsIdlePictureShown());
    EXPECT_EQ(display.GetPlayer().GetState(), VVideoPlayer::kStopped);

    auto* clip = new ClipSource(600);
    display.TakeSource(LVideoSource(clip), "/videos/clip.mp4", 3, 600);
    EXPECT_STREQ(display.GetPath(), "/videos/clip.mp4");
    EXPECT_EQ(display.iCurrentVideoId, 3);
    // A load that fails keeps the video there is.
    EXPECT_FALSE(display.OpenVideo("/no/such/video.mp4", 9, 1000));
    EXPECT_STREQ(display.GetPath(), "/videos/clip.mp4");
    EXPECT_EQ(display.iCurrentVideoId, 3);
    EXPECT_TRUE(display.GetPlayer().HasSource());
    display.CmPlay();
    EXPECT_FALSE(display.IsIdlePictureShown());
    // Played to its end: the thread stops by itself.
    ASSERT_TRUE(RunLoopUntil([&] { return display.GetPlayer().GetState() == VVideoPlayer::kStopped; }, 30000));
    const int firstRun = clip->reads.load();
    EXPECT_GE(firstRun, 15);
    // Play after the end starts again from the beginning.
    display.CmPlay();
    ASSERT_TRUE(RunLoopUntil([&] { return clip->reads.load() > firstRun + 2; }, 30000));
    display.CmPause();
    EXPECT_EQ(display.GetPlayer().GetState(), VVideoPlayer::kPaused);
    display.CmPause();
    EXPECT_EQ(display.GetPlayer().GetState(), VVideoPlayer::kPaused);
    display.CmPlay();
    EXPECT_EQ(display.GetPlayer().GetState(), VVideoPlayer::kPlaying);

    display.CmStop();
    EXPECT_TRUE(display.IsIdlePictureShown());
    EXPECT_STREQ(display.GetPath(), "");
    EXPECT_EQ(display.iCurrentVideoId, -1);
    EXPECT_FALSE(display.GetPlayer().HasSource());

    // Full screen and back.
    display.ToggleFullscreen();
    EXPECT_TRUE(display.IsFullscreen());
    display.ToggleFullscreen();
    EXPECT_FALSE(display.IsFullscreen());
    EXPECT_EQ(std::count(host.commands.begin(), host.commands.end(), 1778), 2);
    display.CloseFloatingWindow();
    LThreadRunOnMainThread::Destroy();
}

} // namespace

// The end's report arrives through the main loop; one that comes after Play
// was pressed again leaves the new run alone: Pause and Play resume it.
TEST(VideoDisplayWindow, AnEndReportThatArrivesAfterPlayingAgainIsIgnored)
{
    REQUIRE_GUI();
    LThreadRunOnMainThread::Init();
    Host host;
    ASSERT_TRUE(host.CreateResizableModelessWindow(300, 200));
    VFloatingVideoDisplay display;
    display.OpenDisplay(&host);
    auto* clip = new ClipSource(600);
    display.TakeSource(LVideoSource(clip), "/videos/clip.mp4", 3, 600);
    display.CmPlay();
    ASSERT_EQ(display.GetPlayer().GetState(), VVideoPlayer::kPlaying);
    display.vpntfEndOfStream(0);
    display.CmPause();
    ASSERT_EQ(display.GetPlayer().GetState(), VVideoPlayer::kPaused);
    display.CmPlay();
    EXPECT_EQ(display.GetPlayer().GetState(), VVideoPlayer::kPlaying) << "resumed, not sought back to the start";
    display.CmStop();
    display.CloseFloatingWindow();
    LThreadRunOnMainThread::Destroy();
}

TEST(VideoDisplayWindow, FullScreenShowsThePictureOnlyWithNoProductLine)
{
    REQUIRE_GUI();
    LThreadRunOnMainThread::Init();
    Host host;
    ASSERT_TRUE(host.CreateResizableModelessWindow(300, 200));
    VFloatingVideoDisplay display;
    display.OpenDisplay(&host);
    ASSERT_TRUE(display.HasWindow());
    for (bool fullscreen : { false, true }) {
        SCOPED_TRACE(fullscreen ? "full screen" : "in a window");
        if (fullscreen)
            display.ToggleFullscreen();
        display.Relayout();
        int width = 0, height = 0;
        display.GetClientSize(width, height);
        EXPECT_FALSE(display.IsStatusBarShown());
        EXPECT_FALSE(gtk_widget_get_visible(display.GetStatusBarControl()));
        int x = -1, y = -1, w = 0, h = 0;
        display.GetControlPixels(VFloatingVideoDisplay::kIdIdle, x, y, w, h);
        EXPECT_EQ((std::array { x, y, w, h }), (std::array { 0, 0, width, height })) << "the picture fills the window";
        // The bottom rows show the picture's edge, as the top rows do.
        RunLoopUntil([] { return false; }, 50);
        cairo_surface_t* shot = RenderWidget(display.GetRootView());
        SaveScreenshot(shot, fullscreen ? "VideoDisplay_fullscreen" : "VideoDisplay_window");
        const int shotHeight = cairo_image_surface_get_height(shot);
        EXPECT_EQ(PixelAt(shot, 2, shotHeight - 3), PixelAt(shot, 2, 2));
        cairo_surface_destroy(shot);
    }
    display.ToggleFullscreen();
    display.CloseFloatingWindow();
    LThreadRunOnMainThread::Destroy();
}
