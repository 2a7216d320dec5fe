// The scrolling waveform in a shown window: the mapping between deck
// samples and columns, the beat marks, the pointer (clicks, scratches, cue
// drags, refusals) with the messages its owner receives, and what it paints,
// probed pixel by pixel.

#include "DJOpenTrack.h"
#include "DJWaveDetailed.h"
#include "DJWavePreview.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "PinnedFonts.h"
#include "TestCanvas.h"
#include "support/WaveTestKit.h"
#include "support/CoversItself.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace wavetest;

namespace {

constexpr int kWidth = 500, kHeight = 100;

const DJTheme& Theme()
{
    return *DJTheme::GetInstance();
}

// Holds the worker's open until released, so a test sees the window before
// any byte is read.
std::atomic<bool> gReleaseOpen { false };
bool HeldOpen(LSoundSource& out, const char* path, LProcessInterface& job)
{
    while (!gReleaseOpen.load() && !job.IsToStop())
        std::this_thread::yield();
    return VSourceOpenWithConvert(out, path);
}

class Detailed : public WaveFixture<DJWaveDetailed, kWidth, kHeight, 1001, 50> {
protected:
    void SetUp() override
    {
        LUserSettingDeleteItem("Settings", "ShowBeatGrid");
        WaveFixture::SetUp();
    }
    void TearDown() override
    {
        gReleaseOpen = true;
        wave.SetOpener(nullptr);
        WaveFixture::TearDown();
    }

    // A full-scale 441 Hz sine of the given length (every block's byte is
    // 72) in the deck and the waveform, with a beat every spb samples from 0.
    void LoadTrack(int seconds, int spb, bool wait = true)
    {
        const std::string wav = folder.File("track" + std::to_string(seconds) + ".wav");
        if (!std::filesystem::exists(wav)) {
            ASSERT_TRUE(WriteWav(wav, SteppedSine(std::vector<int>(size_t(seconds), 32767))));
        }
        ASSERT_TRUE(deck.Load(wav.c_str(), 0, 0));
        if (spb > 0) {
            deck.SetBPM(2646000.0 / (spb + 0.5), 0);
            ASSERT_EQ(deck.GetSamplesPerBeat(), spb);
        }
        ASSERT_TRUE(wave.Load(wav.c_str()));
        ASSERT_DOUBLE_EQ(wave.GetSamplesPerPixel(), 441.0);
        if (wait) {
            ASSERT_TRUE(WaitForRuns(wave, wave.GetRunCount()));
        }
    }
};

} // namespace

// ---- mapping ----

TEST_F(Detailed, TheViewFollowsThePlayPositionPinnedAtTheStart)
{
    LoadTrack(4, 0);
    const struct {
        int sample;
        double start, offset;
    } rows[] = { { 441 * 100, 0, 100 }, { 441 * 1000, 750, 250 }, { 441 * 250, 0, 250 }, { 441 * 251, 1, 250 } };
    for (const auto& row : rows) {
        wave.SetFrame(row.sample);
        EXPECT_DOUBLE_EQ(wave.GetViewStart(), row.start) << row.sample;
        EXPECT_DOUBLE_EQ(wave.GetPlayHeadOffset(), row.offset) << row.sample;
    }
    wave.SetFrame(LSoundTime(1500)); // sample 66150, column 150
    EXPECT_DOUBLE_EQ(wave.GetViewStart(), 0);
    EXPECT_DOUBLE_EQ(wave.GetPlayHeadOffset(), 150);

    wave.SetFrame(441 * 1000);
    EXPECT_EQ(wave.MapSampleToPixel(441 * 745), 0) << "left of the view maps to column 0";
    EXPECT_EQ(wave.MapSampleToPixel(441 * 760), 10);
    wave.ScratchWave(-5000);
    EXPECT_DOUBLE_EQ(wave.GetPlayHeadOffset(), 0) << "a scratch target is cut to the track";
}

TEST_F(Detailed, BeatMarksFallEveryBeatWithBarsOfFour)
{
    LoadTrack(4, 4 * 441);
    ASSERT_TRUE(wave.AreBeatMarksValid());
    const std::vector<unsigned char>& marks = wave.GetBeatMarks();
    ASSERT_EQ(marks.size(), 401u);
    for (int k = 0; k <= 40; ++k) {
        const int expected = k % 16 == 0 ? 2 : k % 4 == 0 ? 1 : 0;
        EXPECT_EQ(marks[size_t(k)], expected) << "column " << k;
    }
}

TEST_F(Detailed, ACueLabelSitsLeftOfItsMarkerWhenItWouldPassTheTrackEnd)
{
    LoadTrack(4, 0); // the track ends at column 400
    deck.SetCuePointAtIndex(0, 441 * 390);
    deck.SetCuePointAtIndex(1, 441 * 380);
    const struct {
        unsigned long cue;
        int x, y;
        bool over;
    } rows[] = {
        { 0, 392, 10, true },  { 0, 393, 10, false }, // the marker's own +-2 columns
        { 0, 375, 95, true },  { 0, 395, 95, false }, // label left: 370 .. 390
        { 0, 375, 86, false },                        // above the label
        { 1, 395, 95, true },  { 1, 375, 95, false }, // c + 20 = end: label right
        { 7, 380, 95, false },                        // not set
    };
    for (const auto& row : rows)
        EXPECT_EQ(wave.IsCursorOverCuePoint(row.x, row.y, row.cue), row.over)
            << "cue " << row.cue << " at " << row.x << "," << row.y;
    // Scrolled past both: nothing at the left edge can be grabbed.
    wave.SetFrame(441 * 700); // view start 450
    for (unsigned long cue : { 0ul, 1ul })
        for (int x : { 0, 1, 5 })
            EXPECT_FALSE(wave.IsCursorOverCuePoint(x, 95, cue)) << "cue " << cue << " at " << x;
}

// ---- pointer ----

TEST_F(Detailed, AClickWithTwoMovesSendsNothingAndTheThirdMoveStartsAScratch)
{
    LoadTrack(20, 0);
    Press(250);
    Move(252);
    Move(254);
    Release(254);
    EXPECT_TRUE(ui.recorder.messages.empty());
    EXPECT_TRUE(seeks.seeks.empty()) << "a click does not seek";

    // From the middle of the track, dragging left moves the track forward at
    // a fifth of the pointer's speed.
    deck.Seek(441 * 1000);
    wave.SetFrame(441 * 1000); // view start 750
    Press(250);
    Move(240);
    Move(230);
    Move(220);
    ASSERT_EQ(ui.recorder.Ids(), std::vector<int>({ DJWaveWindow::kMsgScratchStart }));
    EXPECT_EQ(ui.recorder.messages[0].a, 441 * 1000);
    Move(200);
    ASSERT_EQ(ui.recorder.messages.size(), 2u);
    EXPECT_EQ(ui.recorder.messages[1].id, DJWaveWindow::kMsgScratchStep);
    EXPECT_EQ(ui.recorder.messages[1].a, 441 * 1000 + int(float(441 * 20) * 0.2f));
    Release(200);
    ASSERT_EQ(ui.recorder.messages.size(), 3u);
    EXPECT_EQ(ui.recorder.messages[2].id, DJWaveWindow::kMsgScratchEnd);
    EXPECT_EQ(ui.recorder.messages[2].a, 250);
    EXPECT_EQ(ui.recorder.messages[2].b, 200);
}

TEST_F(Detailed, OnAPlayingDeckWithVinylModeOffTheScratchBendsThePitch)
{
    LoadTrack(4, 0);
    deck.ChangeState(DJDeck::kPlaying);
    deck.scratchWhilePlaying = false;
    // The owner starts the deck's scratch as the deck panel does.
    ui.recorder.onMessage = [&](int id, long a, long) {
        if (id == DJWaveWindow::kMsgScratchStart)
            deck.ScratchStart(int(a));
    };
    Press(250);
    Move(260);
    Move(270);
    Move(280);
    Move(300);
    ASSERT_EQ(ui.recorder.Ids(), std::vector<int>({ DJWaveWindow::kMsgScratchStart, DJWaveWindow::kMsgScratchStep }));
    EXPECT_EQ(ui.recorder.messages[1].a, (300 - 250) * 100 / (kWidth / 2));
    EXPECT_DOUBLE_EQ(wave.GetViewStart(), 0) << "a bend does not move the view";
    Release(300);
}

TEST_F(Detailed, RefusedPressesSendTheirMessageAndTheirReleaseDoesNothing)
{
    LoadTrack(4, 0);
    const struct {
        const char* what;
        bool safeLive, playing, autoPlay;
        std::vector<int> ids;
    } rows[] = {
        { "safe live, playing", true, true, false, { DJWaveWindow::kMsgRefusedSafeLive } },
        { "autoplay", false, false, true, { DJWaveWindow::kMsgRefusedAutoPlay } },
        { "safe live, stopped", true, false, false, { DJWaveWindow::kMsgScratchStart, DJWaveWindow::kMsgScratchEnd } },
    };
    for (const auto& row : rows) {
        ui.recorder.messages.clear();
        seeks.seeks.clear();
        wave.bSafeLiveMode = row.safeLive;
        wave.SetAutoPlay(row.autoPlay);
        deck.ChangeState(row.playing ? DJDeck::kPlaying : DJDeck::kStopped);
        Press(250);
        Move(251);
        Move(252);
        Move(253);
        Release(300);
        EXPECT_EQ(ui.recorder.Ids(), row.ids) << row.what;
        EXPECT_TRUE(seeks.seeks.empty()) << row.what << ": the release never seeks";
        EXPECT_FALSE(wave.IsScratching()) << row.what;
    }
}

TEST_F(Detailed, DraggingACueMovesItSnappedToBeatsInStrictModeAndTellsTheOwner)
{
    const struct {
        bool strict;
        int expected;
    } rows[] = { { true, 12 * 4410 }, { false, 123 * 441 } };
    LoadTrack(4, 4410); // a beat every 10 columns
    for (const auto& row : rows) {
        ui.recorder.messages.clear();
        deck.strictBeatMode = false;
        deck.SetCuePointAtIndex(2, 441 * 100);
        deck.strictBeatMode = row.strict;
        Press(101, 30);
        ASSERT_TRUE(wave.IsCueDragging()) << row.strict;
        Move(110, 30);
        Move(123, 30);
        Release(123, 30);
        EXPECT_EQ(deck.GetCuePoint(2)->position, row.expected) << row.strict;
        ASSERT_EQ(ui.recorder.Ids(), std::vector<int>({ DJWaveWindow::kMsgCueMoved })) << row.strict;
        EXPECT_EQ(ui.recorder.messages[0].a, 2);
    }
}

TEST_F(Detailed, ARightClickSendsItsMessageWithOrWithoutATrack)
{
    SendButton(ui.area, GDK_BUTTON_PRESS, 3, 40, 40);
    SendButton(ui.area, GDK_BUTTON_RELEASE, 3, 40, 40, GDK_BUTTON3_MASK);
    LoadTrack(4, 0);
    SendButton(ui.area, GDK_BUTTON_PRESS, 3, 40, 40);
    SendButton(ui.area, GDK_BUTTON_RELEASE, 3, 40, 40, GDK_BUTTON3_MASK);
    EXPECT_EQ(ui.recorder.Ids(), std::vector<int>({ DJWaveWindow::kMsgRightButton, DJWaveWindow::kMsgRightButton }));
}

// ---- painting ----

TEST_F(Detailed, AFullScaleColumnSpansRows17To90AroundCentreRow53)
{
    LoadTrack(4, 0);
    auto canvas = Paint();
    const RGB wavePen = Of(Theme().GetPen(7).mColour);
    const RGB background = Brush(18);
    // The line from row 17 to row 90 leaves out its last pixel; its ends
    // cover half and three quarters of rows 17 and 89.
    for (int y = 18; y <= 88; ++y)
        if (y != 53) { // the centre line
            EXPECT_EQ(At(*canvas, 100, y), wavePen) << "row " << y;
        }
    for (int y : { 17, 89 }) {
        EXPECT_NE(At(*canvas, 100, y), wavePen) << "row " << y;
        EXPECT_NE(At(*canvas, 100, y), background) << "row " << y;
    }
    EXPECT_EQ(At(*canvas, 100, 16), background);
    EXPECT_EQ(At(*canvas, 100, 90), background);
    EXPECT_EQ(At(*canvas, 100, 53), Of(Theme().GetPen(11).mColour)) << "centre line";
    EXPECT_EQ(At(*canvas, 100, 6), Brush(25)) << "top strip";
    WriteScreenshot("DJWaveDetailed-plain", canvas->surface);
}

TEST_F(Detailed, EachBeatColumnStartsLightAndDarkensTowardsTheNextBeat)
{
    LoadTrack(4, 4 * 441);
    auto canvas = Paint();
    const RGB start = Of(Theme().GetColour(67)), end = Of(Theme().GetColour(68));
    EXPECT_EQ(At(*canvas, 4, 30), start);
    EXPECT_EQ(At(*canvas, 8, 30), start);
    for (int step = 1; step <= 3; ++step) {
        const RGB c = At(*canvas, 4 + step, 30);
        const double f = step / 4.0;
        EXPECT_NEAR(c.r, start.r + (end.r - start.r) * f, 1.0) << "column " << 4 + step;
        EXPECT_NEAR(c.g, start.g + (end.g - start.g) * f, 1.0) << "column " << 4 + step;
        EXPECT_NEAR(c.b, start.b + (end.b - start.b) * f, 1.0) << "column " << 4 + step;
    }
    // Ticks in the deck's colour at the top; grid lines below the waveform.
    EXPECT_EQ(At(*canvas, 4, 2), Of(Theme().GetDeckColour(kDeckA)));
    EXPECT_EQ(At(*canvas, 4, 95), start);
    EXPECT_EQ(At(*canvas, 5, 95), Brush(18));
    WriteScreenshot("DJWaveDetailed-beats", canvas->surface);

    LUserSettingSetString("Settings", "ShowBeatGrid", "0");
    wave.ReadSettings();
    canvas = Paint();
    EXPECT_EQ(At(*canvas, 4, 95), Brush(18)) << "no grid line";
    EXPECT_EQ(At(*canvas, 4, 2), Of(Theme().GetDeckColour(kDeckA))) << "the tick stays";
}

TEST_F(Detailed, TheLoopBandAndCueLabelsSitWhereTheirPositionsSay)
{
    LoadTrack(4, 0);
    deck.SetCuePointAtIndex(0, 441 * 390); // 10 columns before the end: label on the left
    deck.SetCuePointAtIndex(1, 441 * 200);
    wave.SetBeatLoop(441 * 100, 441 * 50);
    auto canvas = Paint();
    EXPECT_EQ(At(*canvas, 120, 95), Brush(24)) << "inside the loop, below the waveform";
    EXPECT_EQ(At(*canvas, 150, 95), Brush(18)) << "the band ends before its end column";
    EXPECT_EQ(At(*canvas, 372, 92), Brush(26)) << "label of cue 1 left of its marker";
    EXPECT_EQ(At(*canvas, 392, 92), Brush(18)) << "no label right of cue 1";
    EXPECT_EQ(At(*canvas, 203, 92), Brush(26)) << "label of cue 2 right of its marker";
    EXPECT_EQ(At(*canvas, 450, 30), Brush(27)) << "past the end of the track";
    WriteScreenshot("DJWaveDetailed-loop-cues", canvas->surface);
}

TEST_F(Detailed, BeforeAnyByteIsReadThePlayHeadShowsOverThePastEndFill)
{
    gReleaseOpen = false;
    wave.SetOpener(HeldOpen);
    LoadTrack(4, 0, false);
    deck.Seek(441 * 100);
    wave.EvPitchChange();
    ASSERT_EQ(wave.GetPeaks(), nullptr);
    auto canvas = Paint();
    EXPECT_EQ(At(*canvas, 1, 50), Brush(27));
    EXPECT_EQ(At(*canvas, 300, 50), Brush(27));
    EXPECT_EQ(At(*canvas, 100, 50), Of(Theme().GetPen(12).mColour)) << "play head";
    gReleaseOpen = true;
    ASSERT_TRUE(WaitForRuns(wave, wave.GetRunCount()));
}

TEST_F(Detailed, ConversionProgressAndOverlaysAreDrawnWithoutATrack)
{
    wave.SetLoadProgress(42);
    wave.SetAutoPlay(true);
    deck.syncRole = DJDeck::kSyncMaster;
    auto canvas = Paint();
    const RGB text = Of(Theme().GetColour(35));
    int textPixels = 0;
    for (int y = 30; y < 76; ++y)
        for (int x = 0; x < kWidth; ++x)
            textPixels += At(*canvas, x, y) == text;
    EXPECT_GT(textPixels, 20) << "\"Converting 42%\"";
    EXPECT_EQ(At(*canvas, kWidth - 5, kHeight - 18), Brush(28)) << "autoplay box at the bottom right";
    EXPECT_EQ(At(*canvas, kWidth - 5, 12), Brush(28)) << "master box at the top right";
    WriteScreenshot("DJWaveDetailed-converting", canvas->surface);

    wave.SetLoadProgress(-1);
    canvas = Paint();
    textPixels = 0;
    for (int y = 30; y < 76; ++y)
        for (int x = 0; x < kWidth; ++x)
            textPixels += At(*canvas, x, y) == text;
    EXPECT_EQ(textPixels, 0);
}

TEST_F(Detailed, ABeatTrackShowsItsTicksOnTheBeatsInBothWaveforms)
{
    // Kicks at 120 BPM for 20 s: a beat every 22050 samples, 50 columns.
    const std::string wav = folder.File("beats.wav");
    ASSERT_EQ(RunChildProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.1", "sine",
                                "120-40", "fade", "0", "0.1", "0.08", "pad", "0", "0.4", "repeat", "39" }),
              0);
    ASSERT_TRUE(deck.Load(wav.c_str(), 0, 0));
    deck.SetBPM(120, 0);
    deck.SetCuePointAtIndex(0, 44100 * 2);
    deck.SetCuePointAtIndex(1, 44100 * 8);
    deck.CmApplyBeatLoop(44100 * 4, 4);
    ASSERT_TRUE(deck.IsLoopActive());
    Sized<DJWaveDetailed> detailed(1000, 100);
    Sized<DJWavePreview> preview(1000, 40);
    detailed.SetDeck(&deck);
    preview.SetDeck(&deck);
    ASSERT_TRUE(detailed.Load(wav.c_str()));
    ASSERT_TRUE(preview.Load(wav.c_str()));
    ASSERT_TRUE(WaitForRuns(detailed, 1));
    ASSERT_TRUE(WaitForRuns(preview, 1));
    deck.Seek(44100 * 6);
    detailed.EvPitchChange(); // view from 3.5 s to 8.5 s
    preview.SetPreviewFrame(44100 * 6);
    detailed.SetBeatLoop(deck.GetLoopStart(), deck.GetLoopLength());

    TestCanvas canvas(1000, 150);
    detailed.Prepaint(canvas.Context());
    cairo_save(canvas.cr);
    cairo_translate(canvas.cr, 0, 110);
    preview.Prepaint(canvas.Context());
    cairo_restore(canvas.cr);
    WriteScreenshot("DJWaveforms-beat-track", canvas.surface);

    const RGB tick = Of(Theme().GetDeckColour(kDeckA));
    int ticks = 0;
    for (int beat = 8; beat < 17; ++beat) { // 4 s .. 8 s
        if (beat % 4 == 0)
            continue; // bars carry their image instead of a tick
        const int k = detailed.MapSampleToPixel(22050 * beat);
        EXPECT_EQ(At(canvas, k, 2), tick) << "beat " << beat << " at column " << k;
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    // A cue left of the view is not drawn at the left edge.
    EXPECT_EQ(At(canvas, 10, 92), Brush(18));
    EXPECT_EQ(At(canvas, detailed.MapSampleToPixel(44100 * 46 / 10), 95), Brush(24)) << "the loop band";
}

// ---- the picture kept on screen ----

namespace {

// The control as its view draws it in the window: through the picture that
// moves with the play position.
std::unique_ptr<TestCanvas> DrawnByView(GtkWidget* area)
{
    auto canvas = std::make_unique<TestCanvas>(kWidth, kHeight);
    cairo_save(canvas->cr);
    cairo_identity_matrix(canvas->cr);
    gtk_widget_draw(area, canvas->cr);
    cairo_restore(canvas->cr);
    return canvas;
}

// Where two drawings differ (the first pixel, how many, which columns), as
// text; empty when they are alike.
std::string Differences(TestCanvas& a, TestCanvas& b)
{
    std::string first;
    int count = 0, left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) {
                if (first.empty()) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d): %08x drawn, %08x fresh", x, y, a.Pixel(x, y),
                                  b.Pixel(x, y));
                    first = text;
                }
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (count == 0)
        return "";
    return first + "; " + std::to_string(count) + " pixels in columns " + std::to_string(left) + ".." +
           std::to_string(right);
}

} // namespace

TEST_F(Detailed, FramesScrolledThroughTheKeptPictureEqualAFreshDrawingOfTheSameState)
{
    // Every column a different height, so that a column moved to the wrong
    // place shows; a beat every 10000 samples (22.7 columns), a loop band,
    // cue markers passing the play head and both text boxes.
    std::vector<int16_t> mono;
    uint32_t seed = 12345;
    for (int block = 0; block < 20 * 100; ++block) {
        seed = seed * 1103515245 + 12345;
        const int level = 2000 + int(seed >> 17) % 30000;
        for (int f = 0; f < 441; ++f)
            mono.push_back(int16_t(std::lround(level * std::sin(2 * M_PI * f / 100.0))));
    }
    const std::string wav = folder.File("varied.wav");
    ASSERT_TRUE(WriteWav(wav, mono));
    ASSERT_TRUE(deck.Load(wav.c_str(), 0, 0));
    deck.SetBPM(2646000.0 / 10000.5, 0);
    ASSERT_TRUE(wave.Load(wav.c_str()));
    ASSERT_TRUE(WaitForRuns(wave, wave.GetRunCount()));
    deck.SetCuePointAtIndex(0, 441 * 420);
    deck.SetCuePointAtIndex(1, 441 * 700);
    deck.SetCuePointAtIndex(2, 441 * 1990); // near the end: label on the left
    wave.SetBeatLoop(441 * 520, 441 * 90);
    wave.SetAutoPlay(true);
    deck.syncRole = DJDeck::kSyncMaster;
    wave.bDimWhenInactive = false;

    int scrolled = 0;
    int sample = 441 * 150;
    for (int frame = 0; frame < 400; ++frame) {
        wave.SetFrame(sample);
        auto drawn = DrawnByView(ui.area);
        auto fresh = Paint();
        const std::string difference = Differences(*drawn, *fresh);
        if (!difference.empty()) {
            WriteScreenshot("DJWaveDetailed-kept-picture-drawn", drawn->surface);
            WriteScreenshot("DJWaveDetailed-kept-picture-fresh", fresh->surface);
            FAIL() << "frame " << frame << " at sample " << sample << ": " << difference;
        }
        int painted = 0;
        for (const auto& span : wave.GetRepaintedColumns())
            painted += span.right - span.left;
        scrolled += painted < kWidth / 2;
        // Uneven steps of two to four columns, one back (a scratch) and a jump.
        sample += frame == 150 ? -441 * 37 : frame == 300 ? 441 * 600 : 900 + frame * 37 % 900;
        if (frame == 200)
            wave.SetAutoPlay(false);
    }
    EXPECT_GT(scrolled, 300) << "most frames paint only the columns that changed";
}

// The beat colours kept from one paint for the next (and for every span of
// a paint) are those worked out afresh: the view moved by parts of a column,
// whole columns and back, across beats, the loop band and a change of tempo.
TEST_F(Detailed, KeptBeatColoursEqualColoursWorkedOutAfresh)
{
    LoadTrack(20, 10000);
    wave.SetBeatLoop(441 * 520, 441 * 90);
    wave.bDimWhenInactive = false;
    int sample = 441 * 480;
    for (int frame = 0; frame < 240; ++frame) {
        wave.SetFrame(sample);
        auto drawn = DrawnByView(ui.area);
        auto warm = Paint();
        wave.ForgetRunColours();
        auto fresh = Paint();
        for (TestCanvas* kept : {drawn.get(), warm.get()}) {
            const std::string difference = Differences(*kept, *fresh);
            ASSERT_TRUE(difference.empty()) << "frame " << frame << " at sample " << sample << ": " << difference;
        }
        sample += frame % 3 == 0 ? 97 : frame % 3 == 1 ? 441 * 2 + 13 : -150;
        if (frame == 120)
            deck.SetBPM(2646000.0 / 7000.5, 0);
    }
}

// With a deck the scrolling view fills what it paints first, loop band, cue
// labels and all: what is behind never shows.
TEST_F(Detailed, PaintsOverWhateverIsBehindIt)
{
    LoadTrack(4, 4 * 441);
    deck.SetCuePointAtIndex(0, 441 * 390);
    wave.SetBeatLoop(441 * 100, 441 * 50);
    EXPECT_TRUE(wave.CoversItself());
    EXPECT_TRUE(covers_itself::PaintsOverWhatIsBehind(kWidth, kHeight, [&](LPaintContext& c) { wave.Prepaint(c); }));
    wave.SetDeck(nullptr);
    EXPECT_FALSE(wave.CoversItself()) << "without a deck nothing is painted";
    wave.SetDeck(&deck);
}
