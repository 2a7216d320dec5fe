// The deck's header strip on a real deck with a generated track: the pitch
// text, the BPM text giving way to "BPM Unknown" where there is no room, the
// BPM flash driven by a hand-fired timer, and time labels that repaint only
// on a real change.

#include <gtest/gtest.h>

#include "SliderTestSupport.h"
#include "VDeckInfoWindow.h"
#include "support/DeckTestKit.h"
#include "support/CoversItself.h"

#include <map>

namespace {

// Timers the test fires by hand.
class HandTimer : public VDeckInfoFlashTimer {
public:
    // Ids count up from 1, so 0 is never handed out and a removed id is not used again.
    unsigned Add(uint32_t delayMs, std::function<void()> callback) override
    {
        pending[++last] = { delayMs, std::move(callback) };
        return last;
    }
    void Remove(unsigned id) override { pending.erase(id); }

    // The delay of the one timer set, 0 when none.
    uint32_t Delay() const { return pending.size() == 1 ? pending.begin()->second.first : 0; }
    // Each timer fires once. The callback is moved out and its entry erased before the call,
    // because the callback may add the next timer; afterwards the map holds just what the callback
    // set.
    void Fire()
    {
        ASSERT_EQ(pending.size(), 1u);
        auto callback = std::move(pending.begin()->second.second);
        pending.erase(pending.begin());
        callback();
    }

    std::map<unsigned, std::pair<uint32_t, std::function<void()>>> pending;
    unsigned last = 0;
};

// Member order matters: the window is declared last and so is destroyed first, while the timer,
// host and deck it was given still exist.
class DeckInfoWindowTest : public ::testing::Test {
protected:
    DeckFixtureFolder files;
    FakeConsole console;
    DJDeck deck { kDeckA, console };
    HandTimer timer;
    SliderOwner host;
    VDeckInfoWindow info { &timer };

    void SetUp() override
    {
        REQUIRE_GUI();
        const std::string path =
            files.Sox("tone.wav", { "-r", "44100", "-c", "2", "-b", "16" }, { "synth", "4", "sine", "440" });
        ASSERT_FALSE(path.empty());
        // 22050 samples per beat at 44100 Hz is half a second, so the deck starts with a known
        // tempo; tests that need an unknown one call ClearBPM first.
        ASSERT_TRUE(deck.Load(path.c_str(), 22050, 0));
        ASSERT_TRUE(host.CreateResizableModelessWindow(700, 200));
        ASSERT_TRUE(info.Init(host));
        info.SetDeck(&deck);
        // 600 pixels leaves room for the BPM text and the length; the narrow-strip test shrinks
        // this to 200.
        info.MovePixels(0, 0, 600, 42);
        info.ShowWindow(true);
        ASSERT_TRUE(ShowAndWait(host, info.GetPlacedView()));
    }

    std::string Text(int id)
    {
        char text[VDeckInfoWindow::kTextBytes] = "";
        info.GetText(id, text, sizeof text);
        return text;
    }
};

// The percentage comes from the slider position, in tenths of a percent from 500: 523 gives +2.3%.
// The BPM in brackets comes from the deck's own rate, 128 * 1.05 = 134.40, which is why the first
// rows, at rate 1.0, show none.
TEST_F(DeckInfoWindowTest, PitchShowsItsOffsetAndThePitchedBpmOnlyAwayFromTheCentre)
{
    const struct {
        double bpm, rate;
        int pitch;
        const char* text;
        bool shown;
    } rows[] = {
        { 0, 1.0, 523, "+2.3%", true },
        { 0, 1.0, 477, "-2.3%", true },
        { 0, 1.0, 500, "0.0%", false },
        { 128, 1.05, 550, "+5.0% (134.40 BPM)", true },
        { 128, 1.0, 500, "0.0%", false }, // no pitched BPM at the original rate
    };
    for (const auto& row : rows) {
        // Rows with 0 leave the deck's BPM as loading set it.
        if (row.bpm > 0)
            deck.SetBPM(row.bpm, 0);
        deck.SetPitch(row.rate);
        info.EvPitchChange(row.pitch);
        EXPECT_EQ(Text(VDeckInfoWindow::kIdPitch), row.text) << row.pitch;
        EXPECT_EQ(info.IsControlShown(VDeckInfoWindow::kIdPitch), row.shown) << row.pitch;
    }
}

TEST_F(DeckInfoWindowTest, ANarrowStripShowsBpmUnknownAndHidesTheLength)
{
    deck.SetBPM(128, 0);
    info.SetDeckInfo("Title", "Artist", "0:00:04.0");
    info.SetTrackLength(LSoundTime(4000));
    EXPECT_EQ(Text(VDeckInfoWindow::kIdTitle), "Artist - Title");
    EXPECT_EQ(Text(VDeckInfoWindow::kIdBpm), "128.00 BPM");
    EXPECT_EQ(Text(VDeckInfoWindow::kIdLength), "0:00:04.0");
    EXPECT_TRUE(info.IsControlShown(VDeckInfoWindow::kIdLength));

    // Only the width changes; no text is set again, so the strip has to choose its texts anew when
    // it is resized.
    info.MovePixels(0, 0, 200, 42);
    EXPECT_EQ(Text(VDeckInfoWindow::kIdBpm), "BPM Unknown");
    EXPECT_FALSE(info.IsControlShown(VDeckInfoWindow::kIdLength));
}

TEST_F(DeckInfoWindowTest, AnUnknownBpmFlashesTheScanUntilTheBpmArrives)
{
    // The deck was loaded with a beat length, and a known BPM would start no flash.
    deck.ClearBPM();
    deck.bpmScanProgress = 0.25;
    info.SetDeckInfo("Title", "Artist", "0:00:04.0");
    ASSERT_EQ(timer.Delay(), 200u) << "the first flash comes soon";
    // Every tick swaps the two texts and sets the next timer: scan progress first, then unknown,
    // then progress again. A scan progress of 0.25 reads as 25.00%.
    const char* expected[] = { "Scanning BPM... 25.00%", "BPM Unknown", "Scanning BPM... 25.00%" };
    for (const char* text : expected) {
        timer.Fire();
        EXPECT_EQ(Text(VDeckInfoWindow::kIdBpm), text);
        EXPECT_EQ(timer.Delay(), 500u);
    }
    EXPECT_TRUE(info.IsFlashOn());

    // Setting the BPM does not touch the strip by itself here; the pending tick finds it, shows it
    // and sets no further timer.
    deck.SetBPM(126, 0);
    timer.Fire();
    EXPECT_EQ(Text(VDeckInfoWindow::kIdBpm), "126.00 BPM");
    EXPECT_FALSE(info.IsFlashOn());
    EXPECT_TRUE(timer.pending.empty()) << "the flash stops";

    info.StartBpmFlash();
    EXPECT_TRUE(timer.pending.empty()) << "a known BPM starts no flash";
}

TEST_F(DeckInfoWindowTest, AnUnloadedTrackStopsTheFlash)
{
    deck.ClearBPM();
    info.StartBpmFlash();
    deck.Unload();
    // Fire asserts that one timer is pending, which also proves that StartBpmFlash set it. The
    // tick then finds no track and does not go on.
    timer.Fire();
    EXPECT_TRUE(timer.pending.empty());
    EXPECT_FALSE(info.IsFlashOn());
}

TEST_F(DeckInfoWindowTest, TimesDifferingOnlyInLetterCaseRepaintNothing)
{
    info.SetDeckTime("0:01:02.5", "0:00:10.0a");
    EXPECT_STREQ(info.GetElapsedText(), "+ 0:01:02.5");
    EXPECT_STREQ(info.GetRemainingText(), "- 0:00:10.0a");
    const int paints = info.GetTimeLabelPaints();
    // The change from a to A counts as equal, so the label neither repaints nor takes over the new
    // text; the old lower-case letter stays.
    info.SetDeckTime("0:01:02.5", "0:00:10.0A");
    EXPECT_EQ(info.GetTimeLabelPaints(), paints);
    EXPECT_STREQ(info.GetRemainingText(), "- 0:00:10.0a");
    // The count covers both labels, so a rise of exactly one shows that the remaining time was
    // again taken as unchanged.
    info.SetDeckTime("0:01:02.6", "0:00:10.0A");
    EXPECT_EQ(info.GetTimeLabelPaints(), paints + 1) << "only the elapsed time changed";
}

TEST_F(DeckInfoWindowTest, TheFacePaintsTheDeckLetterInTheDecksColourInsideTheBevel)
{
    DJDeck deckB { kDeckB, console };
    const DJDeck* decks[] = { &deck, &deckB };
    for (const DJDeck* shown : decks) {
        info.SetDeck(shown);
        info.Update();
        cairo_surface_t* face = info.GetCachedBitmap().GetSurface();
        ASSERT_NE(face, nullptr);
        ASSERT_EQ(cairo_surface_get_type(face), CAIRO_SURFACE_TYPE_IMAGE);
        // Cairo may hold back drawing; the flush makes it reach the image memory before pixels are
        // read directly.
        cairo_surface_flush(face);
        const LGuiColor want = DJTheme::GetInstance()->GetDeckColour(shown->GetPosition());
        // Theme colours have 16 bits a channel and the image 8, so the high byte is compared.
        const Rgb letter { want.red >> 8, want.green >> 8, want.blue >> 8 };
        int letterPixels = 0;
        // Searches a 28 by 28 pixel square for the exact deck colour. Smoothed letter edges blend
        // with the face and do not count, so the test asks for more than ten matches and not for
        // an exact number.
        for (int y = 7; y < 35; ++y)
            for (int x = 7; x < 35; ++x)
                letterPixels += RgbAt(face, x, y) == letter;
        EXPECT_GT(letterPixels, 10) << "deck " << int(shown->GetPosition());
        const LGuiColor outer = DJTheme::GetInstance()->GetColour(76);
        EXPECT_EQ(RgbAt(face, 10, 0), (Rgb { outer.red >> 8, outer.green >> 8, outer.blue >> 8 }));
    }
}

TEST(DeckInfoWindowWithoutDeck, NothingChangesBeforeADeckIsSet)
{
    REQUIRE_GUI();
    HandTimer timer;
    VDeckInfoWindow info { &timer };
    // Neither Init nor SetDeck has been called, so both calls must cope with having no deck and
    // leave the timer alone.
    info.StartBpmFlash();
    info.EvPitchChange(600);
    EXPECT_TRUE(timer.pending.empty());
}

// A time label fills its face before its text: what is behind never shows.
TEST(TimeLabel, PaintsOverWhateverIsBehindIt)
{
    VTimeLabel label;
    EXPECT_TRUE(label.CoversItself());
    std::snprintf(label.text, sizeof label.text, "%s", "+ 0:01:02.3");
    EXPECT_TRUE(covers_itself::PaintsOverWhatIsBehind(59, 14, [&](LPaintContext& c) { label.Prepaint(c); }));
    DJTheme::DestroyInstance();
}

} // namespace
