// The overview waveform in a shown window: the whole track across the
// control, the window over what the scrolling waveform shows and the
// columns a move repaints, the seek drag with its bar label, refusals, and
// what it paints.

#include "DJWavePreview.h"
#include "LThreadRunOnMainThread.h"
#include "PinnedFonts.h"
#include "TestCanvas.h"
#include "support/WaveTestKit.h"
#include "support/CoversItself.h"

#include <gtest/gtest.h>

using namespace wavetest;

namespace {

constexpr int kWidth = 500, kHeight = 40;

class Preview : public WaveFixture<DJWavePreview, kWidth, kHeight, 1002, 30> {
protected:
    // A file of the given length: silence (cheap to make and read) or a
    // full-scale 441 Hz sine.
    std::string Track(int seconds, bool loud)
    {
        const std::string wav = folder.File((loud ? "loud" : "quiet") + std::to_string(seconds) + ".wav");
        if (std::filesystem::exists(wav))
            return wav;
        if (loud)
            EXPECT_TRUE(WriteWav(wav, SteppedSine(std::vector<int>(size_t(seconds), 32767))));
        else
            EXPECT_EQ(RunChildProgram({ "sox", "-n", "-r", "44100", "-c", "1", "-b", "8", wav, "trim", "0",
                                        std::to_string(seconds) }),
                      0);
        return wav;
    }
    void LoadTrack(int seconds, bool loud)
    {
        const std::string wav = Track(seconds, loud);
        ASSERT_TRUE(deck.Load(wav.c_str(), 0, 0));
        ASSERT_TRUE(wave.Load(wav.c_str()));
        ASSERT_TRUE(WaitForRuns(wave, wave.GetRunCount()));
    }

};

} // namespace

TEST_F(Preview, AWholeTrackSpansTheControlAndTheWindowShowsTheBaseFrame)
{
    LoadTrack(500, false); // 22,050,000 samples
    EXPECT_DOUBLE_EQ(wave.GetSamplesPerPixel(), 44100.0);
    EXPECT_DOUBLE_EQ(wave.GetViewFraction(), 0.01);
    EXPECT_DOUBLE_EQ(wave.GetViewWidth(), 5.0);
    EXPECT_EQ(int(wave.GetPeaks()->Length()), kWidth);

    wave.SetFrame(250 * 44100);
    EXPECT_DOUBLE_EQ(wave.GetViewStart(), 247.5);
    wave.SetFrame(251 * 44100);
    EXPECT_DOUBLE_EQ(wave.GetViewStart(), 248.5);
    EXPECT_DOUBLE_EQ(wave.GetViewEnd(), 253.5);
    EXPECT_EQ(wave.GetLastRectX(), 247);
    EXPECT_EQ(wave.GetLastRectWidth(), 6);
    wave.SetFrame(0);
    EXPECT_DOUBLE_EQ(wave.GetViewStart(), 0) << "pinned at the left edge";
}

TEST_F(Preview, TheRepaintRectangleIsOneColumnWhenNothingMovedAndAtLeastTwoOtherwise)
{
    // No track: a window of width 0.
    const struct {
        double x;
        int rectX, rectWidth;
    } rows[] = { { 10, 0, 10 }, { 10, 10, 1 }, { 11, 10, 2 }, { 12.5, 11, 2 }, { 20, 12, 8 } };
    for (const auto& row : rows) {
        int rectX = -1, rectWidth = -1;
        wave.UpdateFrame(row.x, rectX, rectWidth);
        EXPECT_EQ(rectX, row.rectX) << row.x;
        EXPECT_EQ(rectWidth, row.rectWidth) << row.x;
    }
}

// A playing deck moves the window by a fraction of a pixel each frame; only a
// move that changes the whole pixels it is drawn at asks for a repaint.
TEST_F(Preview, APlayPositionMovingTheWindowWithinItsPixelsAsksForNoRepaint)
{
    LoadTrack(500, false); // a pixel a second, the window five pixels wide
    wave.SetFrame(250 * 44100);
    Drain();
    const struct {
        double seconds;
        bool repaint;
    } rows[] = { { 250.2, false }, { 250.49, false }, { 250.5, true }, { 250.9, false }, { 252, true },
                 { 251.4, true } };
    for (const auto& row : rows) {
        wave.SetFrame(int(row.seconds * 44100));
        EXPECT_EQ(platform::EventLoop::Main().Count() > 0, row.repaint) << row.seconds;
        Drain();
    }
}

TEST_F(Preview, DraggingMovesTheWindowAndSeeksOnlyOnRelease)
{
    LoadTrack(500, false);
    Press(100);
    ASSERT_TRUE(wave.IsDragging());
    EXPECT_DOUBLE_EQ(wave.GetViewStart(), 97.5);
    wave.SetPreviewFrame(400 * 44100);
    EXPECT_DOUBLE_EQ(wave.GetViewStart(), 97.5) << "the deck's own position is ignored during a drag";
    Move(-30);
    EXPECT_EQ(wave.GetDragSample(), 0);
    EXPECT_EQ(wave.GetDragLabel(), "Bar 1");
    EXPECT_TRUE(seeks.seeks.empty());
    Release(-30);
    ASSERT_EQ(seeks.seeks.size(), 1u);
    EXPECT_EQ(seeks.seeks[0], std::make_pair(0, true));

    Press(300);
    Move(kWidth + 40);
    Release(kWidth + 40);
    ASSERT_EQ(seeks.seeks.size(), 2u);
    EXPECT_EQ(seeks.seeks[1].first, wave.GetWorkingLength());
    EXPECT_TRUE(ui.recorder.messages.empty());

    // A load in the middle of a drag ends it without a seek.
    Press(200);
    ASSERT_TRUE(wave.IsDragging());
    LoadTrack(500, false);
    EXPECT_FALSE(wave.IsDragging());
    Release(210);
    EXPECT_EQ(seeks.seeks.size(), 2u);
}

TEST_F(Preview, RefusedPressesStartNoDragAndTheirReleaseDoesNothing)
{
    LoadTrack(10, false);
    const struct {
        bool safeLive, playing, autoPlay;
        int id;
    } rows[] = { { true, true, false, DJWaveWindow::kMsgRefusedSafeLive },
                 { false, false, true, DJWaveWindow::kMsgRefusedAutoPlay } };
    for (const auto& row : rows) {
        ui.recorder.messages.clear();
        wave.bSafeLiveMode = row.safeLive;
        wave.SetAutoPlay(row.autoPlay);
        deck.ChangeState(row.playing ? DJDeck::kPlaying : DJDeck::kStopped);
        Press(100);
        Move(150);
        Release(150);
        EXPECT_EQ(ui.recorder.Ids(), std::vector<int>({ row.id }));
        EXPECT_FALSE(wave.IsDragging());
        EXPECT_TRUE(seeks.seeks.empty());
    }
    SendButton(ui.area, GDK_BUTTON_PRESS, 3, 40, 20);
    SendButton(ui.area, GDK_BUTTON_RELEASE, 3, 40, 20, GDK_BUTTON3_MASK);
    EXPECT_EQ(ui.recorder.Ids().back(), DJWaveWindow::kMsgRightButton);
}

TEST_F(Preview, AFullScaleColumnIsAQuarterOfTheScrollingOnesHeight)
{
    LoadTrack(10, true);
    deck.SetCuePointAtIndex(0, 441000 / 2); // column 250
    auto canvas = Paint();
    const RGB pen = Of(DJTheme::GetInstance()->GetPen(7).mColour);
    // Byte 72 at h 40: from row 11 to row 30, the last pixel left out.
    for (int y = 12; y <= 28; ++y)
        EXPECT_EQ(At(*canvas, 400, y), pen) << "row " << y;
    EXPECT_EQ(At(*canvas, 400, 10), Brush(18));
    EXPECT_EQ(At(*canvas, 400, 30), Brush(18));
    EXPECT_EQ(At(*canvas, 2, 35), Brush(23)) << "the window at the play position";
    EXPECT_EQ(At(*canvas, 250, 35), Of(DJTheme::GetInstance()->GetPen(13).mColour)) << "cue marker";
    WriteScreenshot("DJWavePreview-track", canvas->surface);

    // The drag label sits in the half the pointer is not in.
    Press(300, 30);
    canvas = Paint();
    EXPECT_EQ(At(*canvas, 301, 2), Brush(32)) << "pointer low: label at the top";
    EXPECT_NE(At(*canvas, 301, 30), Brush(32));
    Move(kWidth - 2, 5);
    canvas = Paint();
    EXPECT_EQ(At(*canvas, kWidth - 3, 38), Brush(32)) << "pointer high: label at the bottom, kept inside";
    WriteScreenshot("DJWavePreview-drag", canvas->surface);
    Release(kWidth - 2, 5);
}

TEST_F(Preview, WithoutATrackItAsksForOneAndAReleaseSeeksToTheStart)
{
    auto canvas = Paint();
    const RGB text = Of(DJTheme::GetInstance()->GetColour(35));
    int textPixels = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            textPixels += At(*canvas, x, y) == text;
    EXPECT_GT(textPixels, 20);
    WriteScreenshot("DJWavePreview-empty", canvas->surface);

    Press(200);
    Release(220);
    ASSERT_EQ(seeks.seeks.size(), 1u);
    EXPECT_EQ(seeks.seeks[0].first, 0);
}

// With a deck the overview fills what it paints first: what is behind never shows.
TEST_F(Preview, PaintsOverWhateverIsBehindIt)
{
    LoadTrack(500, true);
    deck.SetCuePointAtIndex(0, 44100 * 120);
    EXPECT_TRUE(wave.CoversItself());
    EXPECT_TRUE(covers_itself::PaintsOverWhatIsBehind(kWidth, kHeight, [&](LPaintContext& c) { wave.Prepaint(c); }));
    wave.SetDeck(nullptr);
    EXPECT_FALSE(wave.CoversItself()) << "without a deck nothing is painted";
    wave.SetDeck(&deck);
}
