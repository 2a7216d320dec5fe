// The deck panel: where every child goes for a given size (narrow, compact,
// clamped columns), the painted face with and without a deck, the button
// states it shows, the cue row's messages passed to the main window with the
// deck, and pictures of two whole panels on a real deck with a generated
// track, cues, a loop and a flashing BPM.

#include <gtest/gtest.h>

#include "DJDeckGUI.h"
#include "LThreadRunOnMainThread.h"
#include "SliderTestSupport.h"
#include "support/DeckTestKit.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

// Found by argument lookup in the rectangle's own namespace.
static std::ostream& operator<<(std::ostream& out, const DJDeckGUILayout::Rect& r)
{
    // Without this printer gtest shows a failed rectangle comparison as raw bytes. With it the
    // first info strip reads (5, 6, 590 x 40).
    return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

namespace {

using Layout = DJDeckGUILayout;
using R = Layout::Rect;

// Holds the coordinates of two opposite corners, not a position and a size, so the transport box {
// 5, 173, 203, 246 } is 198 wide and 73 high. The defaulted comparison lets one EXPECT_EQ check a
// whole box.
struct BoxEdges {
    int left, top, right, bottom;
    bool operator==(const BoxEdges&) const = default;
};

// Only the top left and bottom right corners are taken over, so the layout table says nothing
// about the other points a box may hold.
BoxEdges Edges(const VBorderPoints& b)
{
    return { b.TopLeft().x, b.TopLeft().y, b.BottomRight().x, b.BottomRight().y };
}

// Checks the arithmetic of Layout::Compute against a table, without a window. Each row was chosen
// for a branch: regular, compact, narrow, a left column at its upper limit and one at its lower
// limit.
TEST(DJDeckGUILayout, EveryChildHasItsPlaceForThePanelsSize)
{
    // The rows are filled by position, so a field added or moved here shifts the meaning of the
    // values after it in each row. R values are x, y, width, height, while BoxEdges values are
    // left, top, right, bottom.
    const struct Row {
        int width, height;
        bool narrow, compact, wide;
        // The transport box's right edge is the side margin plus this width: 5 + 198 = 203 in the
        // regular row, 2 + 89 = 91 in the narrow one and 2 + 81 = 83 in the very narrow one.
        int leftColumn;
        R info, scrolling, overview;
        R jump, play, pause, headphones;
        // The pitch slider takes up the spare width while its neighbours keep theirs: from 600 to
        // 2000 wide it grows by the full 1400, from 250 to 1650, and the lock behind it moves from
        // x 550 to 1950.
        R sync, bendDown, bendUp, pitch, pitchLock;
        // Spare height is halved between the transport row and the meter and volume pair; the cue
        // row stays 62 high. From 400 to 500 high the buttons grow from 63 to 113, the meter from
        // 30 to 55 and the volume from 33 to 58. At 340 the short waveform gives back 40 of the 60
        // lost, so the buttons lose only 10 and the meter and volume 5 each.
        R meter, volume, cuePanel, equaliser;
        BoxEdges transport, pitchBox, volumeBox, cueBox, equaliserBox;
    } rows[] = {
        { 600, 400, false, false, true, 198,
          { 5, 6, 590, 40 }, { 5, 50, 590, 90 }, { 5, 141, 590, 30 },
          { 10, 178, 20, 63 }, { 32, 178, 60, 63 }, { 94, 178, 60, 63 }, { 156, 178, 40, 63 },
          { 213, 178, 40, 63 }, { 255, 178, 20, 63 }, { 276, 178, 20, 63 }, { 298, 178, 250, 63 },
          { 550, 178, 40, 63 },
          { 213, 256, 377, 30 }, { 213, 288, 377, 33 }, { 209, 330, 385, 62 }, { 6, 252, 196, 140 },
          { 5, 173, 203, 246 }, { 208, 173, 595, 246 }, { 208, 251, 595, 324 }, { 208, 329, 595, 393 },
          { 5, 251, 203, 393 } },
        // Compact: the short scrolling waveform and the boxes from y 133.
        { 600, 340, false, true, true, 198,
          { 5, 6, 590, 40 }, { 5, 50, 590, 50 }, { 5, 101, 590, 30 },
          { 10, 138, 20, 53 }, { 32, 138, 60, 53 }, { 94, 138, 60, 53 }, { 156, 138, 40, 53 },
          { 213, 138, 40, 53 }, { 255, 138, 20, 53 }, { 276, 138, 20, 53 }, { 298, 138, 250, 53 },
          { 550, 138, 40, 53 },
          { 213, 206, 377, 25 }, { 213, 233, 377, 28 }, { 209, 270, 385, 62 }, { 6, 202, 196, 130 },
          { 5, 133, 203, 196 }, { 208, 133, 595, 196 }, { 208, 201, 595, 264 }, { 208, 269, 595, 333 },
          { 5, 201, 203, 333 } },
        // Narrow: jump and headphones give way, pause goes to the right.
        { 299, 400, true, false, false, 89,
          { 2, 6, 295, 40 }, { 2, 50, 295, 90 }, { 2, 141, 295, 30 },
          {}, { 5, 178, 39, 63 }, { 50, 178, 39, 63 }, {},
          { 96, 178, 36, 63 }, { 134, 178, 13, 63 }, { 148, 178, 13, 63 }, { 163, 178, 94, 63 },
          { 259, 178, 36, 63 },
          { 96, 256, 200, 30 }, { 96, 288, 200, 33 }, { 94, 330, 202, 62 }, { 3, 252, 87, 140 },
          { 2, 173, 91, 246 }, { 93, 173, 297, 246 }, { 93, 251, 297, 324 }, { 93, 329, 297, 393 },
          { 2, 251, 91, 393 } },
        // Very wide: the left column stops at 198.
        { 2000, 500, false, false, true, 198,
          { 5, 6, 1990, 40 }, { 5, 50, 1990, 90 }, { 5, 141, 1990, 30 },
          { 10, 178, 20, 113 }, { 32, 178, 60, 113 }, { 94, 178, 60, 113 }, { 156, 178, 40, 113 },
          { 213, 178, 40, 113 }, { 255, 178, 20, 113 }, { 276, 178, 20, 113 }, { 298, 178, 1650, 113 },
          { 1950, 178, 40, 113 },
          { 213, 306, 1777, 55 }, { 213, 363, 1777, 58 }, { 209, 430, 1785, 62 }, { 6, 302, 196, 190 },
          { 5, 173, 203, 296 }, { 208, 173, 1995, 296 }, { 208, 301, 1995, 424 }, { 208, 429, 1995, 493 },
          { 5, 301, 203, 493 } },
        // Very narrow: the left column stays 81 wide and the pitch slider
        // shrinks to nothing rather than below.
        { 150, 400, true, false, false, 81,
          { 2, 6, 146, 40 }, { 2, 50, 146, 90 }, { 2, 141, 146, 30 },
          {}, { 5, 178, 36, 63 }, { 45, 178, 36, 63 }, {},
          { 88, 178, 36, 63 }, { 126, 178, 12, 63 }, { 139, 178, 12, 63 }, { 153, 178, 0, 63 },
          { 110, 178, 36, 63 },
          { 88, 256, 59, 30 }, { 88, 288, 59, 33 }, { 86, 330, 61, 62 }, { 3, 252, 79, 140 },
          { 2, 173, 83, 246 }, { 85, 173, 148, 246 }, { 85, 251, 148, 324 }, { 85, 329, 148, 393 },
          { 2, 251, 83, 393 } },
    };
    for (const Row& row : rows) {
        // Adds the panel size to a failure inside the loop, since the expectations below don't say
        // which row they belong to.
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        const Layout l = Layout::Compute(row.width, row.height);
        EXPECT_EQ(l.narrow, row.narrow);
        EXPECT_EQ(l.compact, row.compact);
        EXPECT_EQ(l.wideTransport, row.wide);
        EXPECT_EQ(l.leftColumn, row.leftColumn);
        EXPECT_EQ(l.info, row.info);
        EXPECT_EQ(l.scrolling, row.scrolling);
        EXPECT_EQ(l.overview, row.overview);
        // The narrow rows leave these two rectangles empty in the table because the controls are
        // hidden there, so whatever Compute puts in them is not compared.
        if (row.wide) {
            EXPECT_EQ(l.jump, row.jump);
            EXPECT_EQ(l.headphones, row.headphones);
        }
        EXPECT_EQ(l.play, row.play);
        EXPECT_EQ(l.pause, row.pause);
        EXPECT_EQ(l.sync, row.sync);
        EXPECT_EQ(l.bendDown, row.bendDown);
        EXPECT_EQ(l.bendUp, row.bendUp);
        EXPECT_EQ(l.pitch, row.pitch);
        EXPECT_EQ(l.pitchLock, row.pitchLock);
        EXPECT_EQ(l.meter, row.meter);
        EXPECT_EQ(l.volume, row.volume);
        EXPECT_EQ(l.cuePanel, row.cuePanel);
        EXPECT_EQ(l.equaliser, row.equaliser);
        // The index of a box is part of the contract with the rest of the panel: 0 transport, 1
        // pitch, 2 volume, 3 cue row, 4 equaliser.
        EXPECT_EQ(Edges(l.boxes[0]), row.transport);
        EXPECT_EQ(Edges(l.boxes[1]), row.pitchBox);
        EXPECT_EQ(Edges(l.boxes[2]), row.volumeBox);
        EXPECT_EQ(Edges(l.boxes[3]), row.cueBox);
        EXPECT_EQ(Edges(l.boxes[4]), row.equaliserBox);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(l.boxes[i].visible) << i;
        // The sixth slot exists but has to stay invisible; the painting test probes the area under
        // the boxes for the same reason.
        EXPECT_FALSE(l.boxes[5].visible);
    }
}

// Compact is a test for equality, not a threshold. The neighbours 339 and 341 both get the regular
// layout, so turning the check into "at most 340" would fail here.
TEST(DJDeckGUILayout, OnlyAHeightOfExactly340IsCompact)
{
    // Both numbers move together: the waveform is 40 shorter (90 to 50), and the boxes start 40
    // higher (173 to 133).
    const struct {
        int height;
        bool compact;
        int scrollingHeight, boxesTop;
    } rows[] = { { 339, false, 90, 173 }, { 340, true, 50, 133 }, { 341, false, 90, 173 } };
    for (const auto& row : rows) {
        const Layout l = Layout::Compute(600, row.height);
        EXPECT_EQ(l.compact, row.compact) << row.height;
        EXPECT_EQ(l.scrolling.height, row.scrollingHeight) << row.height;
        EXPECT_EQ(l.boxesTop, row.boxesTop) << row.height;
    }
}

template <class Colour>
Rgb ColourOf(const Colour& c)
{
    // Keeps the upper byte of a 16-bit colour channel, so 0xFFFF becomes 255 and can be compared
    // with a pixel read from an image. The template lets theme colours, brushes and pens share the
    // conversion.
    return { c.red >> 8, c.green >> 8, c.blue >> 8 };
}

TEST(DJDeckGUILayout, ATinyPanelGivesNoNegativeSizes)
{
    // These sizes are smaller than the margins and fixed widths add up to. A narrow panel loses 4
    // pixels to its side margins, so at 1 wide a plain subtraction would give an info strip of -3.
    for (const auto& [width, height] : { std::pair { 50, 100 }, std::pair { 1, 1 }, std::pair { 120, 200 } }) {
        const Layout l = Layout::Compute(width, height);
        const R rects[] = { l.info, l.scrolling, l.overview, l.jump, l.play, l.pause, l.headphones,
                            l.sync, l.bendDown, l.bendUp, l.pitch, l.pitchLock, l.meter, l.volume,
                            l.cuePanel, l.equaliser };
        // Only sizes are checked. Positions may still lie outside such a small panel, as they
        // already do for the pitch slider at 150 wide.
        for (const R& r : rects) {
            EXPECT_GE(r.width, 0) << width << " x " << height << ": " << r;
            EXPECT_GE(r.height, 0) << width << " x " << height << ": " << r;
        }
    }
}

Rgb ThemeColour(int label)
{
    return ColourOf(DJTheme::GetInstance()->GetColour(label));
}

Rgb BrushColour(int label)
{
    return ColourOf(DJTheme::GetInstance()->GetBrush(label).mColour);
}

// Member order matters: the deck is built with the console, so the console comes first and is
// destroyed later. Panels are locals of each test and are therefore gone before the host and the
// deck they were bound to.
class DJDeckGUITest : public ::testing::Test {
protected:
    DeckFixtureFolder files;
    FakeConsole console;
    DJDeck deck { kDeckA, console };
    SliderOwner host;
    std::string track;

    void SetUp() override
    {
        // Comes before the host window is created, as the rest of the setup needs a display.
        REQUIRE_GUI();
        LThreadRunOnMainThread::Init(); // the waveform workers report through it
        // Makes 20 seconds of 16-bit stereo at 44100 Hz, which is 882000 frames. The tremolo
        // swells 2.1333 times a second, and 2.1333 x 60 is about 128, the tempo the tests give the
        // deck with SetBPM(128, 0).
        track = files.Sox("beat.wav", { "-r", "44100", "-c", "2", "-b", "16" },
                          { "synth", "20", "sine", "220", "tremolo", "2.1333", "90" });
        ASSERT_FALSE(track.empty());
        // Wide enough for two panels of 600 side by side: the second one starts at x 610 and ends
        // at 1210.
        ASSERT_TRUE(host.CreateResizableModelessWindow(1220, 420));
        // These seven ids are the ones the tests expect back from Posted(). A new message from the
        // panel has to be added here before a test can look for it.
        for (int id : { 106, 107, 108, 109, 110, 111, 112 })
            host.HandleInterWinMessage(host, id);
    }

    // Embeds panel at (x, y), width x height, and waits until it is on screen.
    void Show(DJDeckGUI& panel, DJDeck* bound, int x, int y, int width, int height)
    {
        // Init embeds the panel only when it gets a deck. With a null deck the root view stays
        // null, which is how the branch below recognises the case.
        panel.Init(host, bound);
        if (panel.GetRootView() == nullptr) {
            // No deck: the panel is embedded by hand to see its face.
            ASSERT_TRUE(panel.LEmbeddedWindow::Init(host));
        }
        panel.MovePixels(x, y, width, height);
        panel.ShowWindow(true);
        // Waits on the pitch slider, which has a place in narrow and wide layouts alike, unlike
        // the jump button. A failed ASSERT in this helper only leaves the helper, so the calling
        // test goes on and reports its own failures too.
        ASSERT_TRUE(ShowAndWait(host, panel.FindControl(DJDeckGUI::kIdPitch)));
    }

    SliderMessages Posted()
    {
        // Messages are posted rather than delivered at once, so the main loop has to run before
        // the host is asked. Taking them also clears them, which lets each table row below expect
        // only its own message.
        SettleDisplay();
        return host.Take();
    }

    static Rgb FaceAt(DJDeckGUI& panel, int id, int x, int y)
    {
        // x and y count from the control's own corner, not the panel's. The rendered image belongs
        // to this function, so it is destroyed here and only the colour is handed out.
        cairo_surface_t* image = RenderWidget(panel.FindControl(id));
        const Rgb rgb = RgbAt(image, x, y);
        cairo_surface_destroy(image);
        return rgb;
    }
};

TEST_F(DJDeckGUITest, TheLayoutPlacesTheChildrenOnScreen)
{
    DJDeckGUI panel;
    Show(panel, &deck, 0, 0, 600, 400);
    const Layout& l = panel.GetLayout();
    const struct {
        int id;
        R want;
    } controls[] = {
        { DJDeckGUI::kIdScrolling, l.scrolling }, { DJDeckGUI::kIdOverview, l.overview },
        { DJDeckGUI::kIdJump, l.jump },           { DJDeckGUI::kIdPlay, l.play },
        { DJDeckGUI::kIdPause, l.pause },         { DJDeckGUI::kIdHeadphones, l.headphones },
        { DJDeckGUI::kIdSync, l.sync },           { DJDeckGUI::kIdBendDown, l.bendDown },
        { DJDeckGUI::kIdBendUp, l.bendUp },       { DJDeckGUI::kIdPitch, l.pitch },
        { DJDeckGUI::kIdPitchLock, l.pitchLock }, { DJDeckGUI::kIdMeter, l.meter },
        { DJDeckGUI::kIdVolume, l.volume },
    };
    // Compares what the toolkit was told with what the layout computed, so a control wired to the
    // wrong rectangle shows up even though the layout table passes.
    for (const auto& c : controls) {
        R got;
        panel.GetControlPixels(c.id, got.x, got.y, got.width, got.height);
        EXPECT_EQ(got, c.want) << c.id;
    }
    // These three are embedded windows and not controls with an id, so their place is read from
    // the window position and the client area.
    const struct {
        LEmbeddedWindow* window;
        R want;
    } windows[] = {
        { &panel.GetInfoWindow(), l.info },
        { &panel.GetCuePointPanel(), l.cuePanel },
        { &panel.GetEqualizerRack(), l.equaliser },
    };
    for (const auto& w : windows) {
        R got;
        w.window->GetPositionPixels(got.x, got.y);
        got.width = w.window->GetClientAreaWidth();
        got.height = w.window->GetClientAreaHeight();
        EXPECT_EQ(got, w.want);
    }
    EXPECT_FALSE(panel.GetScrollingWaveform().bCompactLayout);
    EXPECT_TRUE(panel.IsControlShown(DJDeckGUI::kIdJump));

    // 299 x 340 is narrow and compact at once, so one resize covers both switches. The checks
    // follow directly, which means MovePixels has to lay the children out before it returns.
    panel.MovePixels(0, 0, 299, 340);
    EXPECT_TRUE(panel.GetScrollingWaveform().bCompactLayout);
    EXPECT_FALSE(panel.IsControlShown(DJDeckGUI::kIdJump)) << "narrow";
    EXPECT_FALSE(panel.IsControlShown(DJDeckGUI::kIdHeadphones));
    R pause;
    panel.GetControlPixels(DJDeckGUI::kIdPause, pause.x, pause.y, pause.width, pause.height);
    // In the 299 wide layout the transport box ends at x 91 and pause covers 50 to 89, which
    // leaves the 2 pixel inset.
    EXPECT_EQ(pause.x + pause.width, panel.GetLayout().boxes[0].TopRight().x - 2) << "pause sits at the right";
}

TEST_F(DJDeckGUITest, TheFacePaintsTheBoxesWithOrWithoutADeck)
{
    DJDeckGUI withDeck, withoutDeck;
    Show(withDeck, &deck, 0, 0, 600, 400);
    Show(withoutDeck, nullptr, 610, 0, 600, 400);
    for (DJDeckGUI* panel : { &withDeck, &withoutDeck }) {
        // Reads the panel's cached face rather than the screen, so child controls don't cover the
        // probes and the coordinates are the panel's own. That is why the same points serve the
        // second panel, placed at x 610.
        cairo_surface_t* face = panel->GetCachedBitmap().GetSurface();
        ASSERT_NE(face, nullptr);
        // Cairo may still hold pending drawing; the pixels in memory are only current after a
        // flush.
        cairo_surface_flush(face);
        const Rgb border = ColourOf(DJTheme::GetInstance()->GetPen(20).mColour);
        // The points follow from the 600 x 400 row of the layout table. The info strip ends at y
        // 46 and the waveform starts at 50, so 48 is bare background; the columns end at x 203 and
        // begin again at 208, so 204 is bare as well.
        const struct {
            int x, y;
            Rgb want;
        } probes[] = {
            { 1, 1, ThemeColour(8) },     // background
            { 300, 48, ThemeColour(8) },  // between the strip and the waveform
            { 5, 200, border },           // transport, left edge
            { 203, 200, border },         // transport, right edge
            { 100, 173, border },         // transport, top
            { 100, 246, border },         // transport, bottom
            { 7, 175, ThemeColour(9) },   // transport, inside
            { 400, 393, border },         // cue row, bottom
            { 400, 391, ThemeColour(9) }, // cue row, inside
            { 204, 300, ThemeColour(8) }, // gap between the columns
            { 100, 396, ThemeColour(8) }, // under the boxes: box 5 is not drawn
        };
        for (const auto& p : probes)
            EXPECT_EQ(RgbAt(face, p.x, p.y), p.want) << (panel == &withDeck ? "deck " : "no deck ") << p.x << ", "
                                                      << p.y;
    }
    // Faces only with a deck: a loaded deck's idle play button is lit.
    ASSERT_TRUE(deck.Load(track.c_str(), 0, 0));
    // Loading changes the deck only. The play button takes its new state when the panel refreshes
    // its controls.
    withDeck.EnableControls();
    // The third check needs a column in the middle of the button, 60 / 2 = 30 here, where the two
    // faces have to differ as well as near the corner.
    const int cx = withDeck.GetLayout().play.width / 2;
    EXPECT_EQ(FaceAt(withDeck, DJDeckGUI::kIdPlay, 3, 3), BrushColour(3));
    EXPECT_NE(FaceAt(withoutDeck, DJDeckGUI::kIdPlay, 3, 3), BrushColour(3));
    EXPECT_NE(FaceAt(withoutDeck, DJDeckGUI::kIdPlay, cx, 3), FaceAt(withDeck, DJDeckGUI::kIdPlay, cx, 3));
}

TEST_F(DJDeckGUITest, ButtonsShowTheDecksState)
{
    DJDeckGUI panel;
    Show(panel, &deck, 0, 0, 600, 400);
    const struct {
        const char* name;
        std::function<void()> change;
        int id;
    } rows[] = {
        { "pitch lock", [&] { deck.pitchLock = true; }, DJDeckGUI::kIdPitchLock },
        { "shown paused", [&] { panel.bShownPaused = true; }, DJDeckGUI::kIdPause },
        { "headphones", [&] { panel.bHeadphones = true; }, DJDeckGUI::kIdHeadphones },
    };
    // Each row is checked before and after its change, with a refresh in between, because the
    // buttons copy the state in EnableControls. The changes stay set for the later rows, which is
    // harmless as each one concerns a different button.
    for (const auto& row : rows) {
        panel.EnableControls();
        EXPECT_FALSE(panel.IsCoolButtonDown(row.id)) << row.name;
        row.change();
        panel.EnableControls();
        EXPECT_TRUE(panel.IsCoolButtonDown(row.id)) << row.name;
    }
    // The sync button separates being pressed from its picture: a refresh leaves it up although
    // the deck is a slave, while the face already shows the role.
    deck.syncRole = DJDeck::kSyncSlave;
    panel.EnableControls();
    EXPECT_FALSE(panel.IsCoolButtonDown(DJDeckGUI::kIdSync)) << "only a pitch update lights sync";
    const Rgb slave = FaceAt(panel, DJDeckGUI::kIdSync, 3, 3);
    // No refresh follows this change. The next picture still has to differ, so the face must read
    // the role from the deck at the moment it is painted.
    deck.syncRole = DJDeck::kSyncNone;
    EXPECT_NE(FaceAt(panel, DJDeckGUI::kIdSync, 3, 3), slave) << "the face follows the sync role";
}

TEST_F(DJDeckGUITest, CueRowPressesReachTheMainWindowWithTheDeck)
{
    DJDeck deckB { kDeckB, console };
    DJDeckGUI panelA, panelB;
    Show(panelA, &deck, 0, 0, 600, 400);
    Show(panelB, &deckB, 610, 0, 600, 400);
    // With two decks bound, each names the other as its sync master.
    EXPECT_EQ(deck.syncMaster, int(kDeckB));
    EXPECT_EQ(deckB.syncMaster, int(kDeckA));
    // Each message carries the deck (0 for the first, 1 for the second) and then the cue index.
    // The index comes out of the command number: 1877 + 3 * 2 = 1883 gives cue 2, and 1906 + 5 * 7
    // = 1941 gives cue 7. The first two rows send the same command from both panels, so only the
    // deck number may differ.
    const struct {
        DJDeckGUI* panel;
        int command;
        SliderMessages sent;
    } rows[] = {
        { &panelA, 1877 + 3 * 2, { { 106, 0, 2 } } },
        { &panelB, 1877 + 3 * 2, { { 106, 1, 2 } } },
        { &panelB, 1944 + 3 * 5, { { 107, 1, 5 } } },
        { &panelA, 1904 + 5 * 1, { { 108, 0, 1 } } },
        { &panelB, 1906 + 5 * 7, { { 109, 1, 7 } } },
        { &panelA, 1901, { { 112, 0, 0 } } },
    };
    for (const auto& row : rows) {
        row.panel->GetCuePointPanel().Command(row.command, 0);
        EXPECT_EQ(Posted(), row.sent) << row.command;
    }
    // The chosen length, 2, does not travel in the message; the receiver learns only that the
    // second deck's length changed.
    panelB.GetCuePointPanel().GetBeatLoopLength().SetDeckCueBeatLoopLength(2);
    EXPECT_EQ(Posted(), (SliderMessages { { 111, 1, 0 } }));
    // Neither the band nor its position is sent, so a receiver has to fetch the values from the
    // equaliser itself.
    panelA.GetEqualizerRack().Band(2).SetPosition(70);
    EXPECT_EQ(Posted(), (SliderMessages { { 110, 0, 0 } })) << "a band moved";
}

TEST_F(DJDeckGUITest, WithoutADeckMessagesAndCommandsAreIgnored)
{
    DJDeckGUI panel;
    Show(panel, nullptr, 0, 0, 600, 400);
    // The same kinds of command reach the host when a deck is bound, as the test above shows. Here
    // the panel has no deck number to add and must drop them.
    panel.GetCuePointPanel().Command(1877, 0);
    panel.GetCuePointPanel().Command(1901, 0);
    panel.GetCuePointPanel().GetBeatLoopLength().SetDeckCueBeatLoopLength(2);
    // Sent straight to the panel, past the cue row, so that its message handler meets the null
    // deck too.
    for (int id : { 106, 111, 112, 2 })
        panel.SendInterWinMessage(id, 0, 0);
    for (int id : { DJDeckGUI::kIdPlay, DJDeckGUI::kIdPause, 1009, 1023 })
        panel.Command(id, 0);
    panel.EnableControls();
    // An empty list shows nothing was passed on, and getting this far shows that none of the
    // handlers used the null deck.
    EXPECT_EQ(Posted(), SliderMessages {});
    EXPECT_FALSE(panel.IsCoolButtonDown(DJDeckGUI::kIdPlay));
}

// Two whole panels as the main window shows them, at the regular and the
// compact height: a generated track in both waveforms, cue points, an applied
// beat loop, and on the second deck a BPM still being scanned.
TEST_F(DJDeckGUITest, TwoLoadedPanelsArePaintedForPeopleToSee)
{
    DJDeck deckB { kDeckB, console };
    DJDeckGUI panelA, panelB;
    Show(panelA, &deck, 0, 0, 600, 400);
    Show(panelB, &deckB, 610, 0, 600, 340);
    // Positions on a deck are counted in frames, and the generated track has 44100 of them a
    // second.
    constexpr int kSecond = 44100;
    ASSERT_TRUE(deck.Load(track.c_str(), 0, 0));
    ASSERT_TRUE(deckB.Load(track.c_str(), 0, 0));
    // The tempo is set first because the loop below is measured in beats. The cue points land at
    // 2, 5 and 8 seconds, and the loop starts at 5 seconds, on cue 1.
    deck.SetBPM(128, 0);
    for (int i : { 0, 1, 2 })
        deck.SetCuePointAtIndex(static_cast<unsigned long>(i), (2 + 3 * i) * kSecond);
    deck.SetCueLoopLength(1, 6);
    deck.SetBeatLoopWithStart(4, 5 * kSecond);
    ASSERT_TRUE(deck.IsLoopActive());
    // Without a tempo and with the progress at 0.42 the info window has a scan to report, which is
    // the text awaited further down.
    deckB.ClearBPM();
    deckB.bpmScanProgress = 0.42;
    // Leaves a hole on purpose: cues 0 and 3 lie at 1 and 13 seconds, with 1 and 2 unset.
    for (int i : { 0, 3 })
        deckB.SetCuePointAtIndex(static_cast<unsigned long>(i), (1 + 4 * i) * kSecond);

    // Holds references, so the loops below act on the panels and decks themselves and not on
    // copies.
    struct Shown {
        DJDeckGUI& panel;
        DJDeck& deck;
        int position, pitch;
        const char* name;
    } shown[] = { { panelA, deck, 6 * kSecond, 523, "DJDeckGUI-deckA-600x400" },
                  { panelB, deckB, 3 * kSecond, 500, "DJDeckGUI-deckB-600x340" } };
    for (Shown& s : shown) {
        VDeckInfoWindow& info = s.panel.GetInfoWindow();
        info.SetDeckInfo("Generated Beat", "Vorn Test Tones", "0:00:20.0");
        info.SetTrackLength(LSoundTime(20000));
        info.SetDeckTime("0:00:06.0", "0:00:14.0");
        info.EvPitchChange(s.pitch);
        s.panel.GetPitchSlider().SetPitch(s.pitch);
        // The waveforms read the track on workers of their own, apart from the deck's Load above,
        // so success here doesn't mean the peaks are ready.
        ASSERT_TRUE(s.panel.GetScrollingWaveform().Load(track.c_str()));
        ASSERT_TRUE(s.panel.GetOverviewWaveform().Load(track.c_str()));
        s.deck.Seek(s.position);
        s.panel.GetScrollingWaveform().SetFrame(s.position);
        s.panel.GetOverviewWaveform().SetFrameNow(s.position);
        // Turns frames into roughly milliseconds, 264600 / 44 = 6013 for the 6 second position,
        // which is close enough for a picture.
        s.panel.GetCuePointPanel().GetClock().ShowTime(LSoundTime(s.position / 44));
        LDBMultiChannel<LdB<signed char>> levels;
        levels.SetCount(2);
        levels[0] = LdB<signed char>(-6);
        levels[1] = LdB<signed char>(-9);
        s.panel.djDeckNtfLevel(levels);
        s.panel.EnableControls();
        // The cue points were set directly on the deck after the panel was shown, so the cue row
        // has to be laid out again before it is pictured.
        s.panel.GetCuePointPanel().RelayoutWindow();
    }
    panelA.GetScrollingWaveform().SetBeatLoop(deck.GetLoopStart(), deck.GetLoopLength());
    panelA.GetCuePointPanel().SetAppliedCueBeatLoopButton(1);
    panelB.GetInfoWindow().StartBpmFlash();
    for (Shown& s : shown) {
        DJWaveWindow* waves[] = { &s.panel.GetScrollingWaveform(), &s.panel.GetOverviewWaveform() };
        // The main loop must keep running while waiting, because the workers report through the
        // main thread; a plain blocking wait would hold up the result it waits for.
        for (DJWaveWindow* wave : waves)
            ASSERT_TRUE(RunLoopUntil([&] { return wave->GetPeaks() != nullptr && !wave->IsRunning(); }, 60000));
    }
    auto bpmText = [&] {
        char text[VDeckInfoWindow::kTextBytes] = "";
        panelB.GetInfoWindow().GetText(VDeckInfoWindow::kIdBpm, text, sizeof text);
        return std::string(text);
    };
    // The BPM field flashes, so its text depends on the moment. Waiting for the exact text makes
    // sure the picture shows the scan, with 0.42 printed as 42.00%.
    ASSERT_TRUE(RunLoopUntil([&] { return bpmText() == "Scanning BPM... 42.00%"; }));
    SettleDisplay();

    for (Shown& s : shown) {
        cairo_surface_t* image = RenderWidget(s.panel.GetPlacedView());
        SaveScreenshot(image, s.name);
        const Layout& l = s.panel.GetLayout();
        // The scrolling waveform is drawn over the whole of its place.
        int waveformPixels = 0;
        // Samples the middle row every 7 pixels. Over 590 pixels that is 85 samples, and the check
        // asks for more than 590 / 7 - 2 = 82, so at most two of them may show the panel's
        // background.
        for (int x = l.scrolling.x; x < l.scrolling.x + l.scrolling.width; x += 7)
            waveformPixels += RgbAt(image, x, l.scrolling.y + l.scrolling.height / 2) != ThemeColour(8);
        EXPECT_GT(waveformPixels, l.scrolling.width / 7 - 2) << s.name;
        // Ten pixels below the corner of the transport box: (5, 183) on the regular panel and (5,
        // 143) on the compact one.
        EXPECT_EQ(RgbAt(image, l.boxes[0].TopLeft().x, l.boxes[0].TopLeft().y + 10),
                  ColourOf(DJTheme::GetInstance()->GetPen(20).mColour))
            << s.name;
        cairo_surface_destroy(image);
    }
    // Deck A has cues 0 to 2, and the cue control of the next one, 3, is on show. On deck B cue 3
    // is set and shows its beat loop control, while the unset cue 2 stays hidden.
    EXPECT_TRUE(panelA.GetCuePointPanel().IsControlShown(VCuePointAndBeatLoopPanel::CueId(3)));
    EXPECT_TRUE(panelB.GetCuePointPanel().IsControlShown(VCuePointAndBeatLoopPanel::BeatLoopId(3)));
    EXPECT_FALSE(panelB.GetCuePointPanel().IsControlShown(VCuePointAndBeatLoopPanel::CueId(2)));
}

namespace {

// The rectangles the window's paints cover while it is watched (in the
// window's coordinates): the paints of the window itself and of the controls
// drawn on display windows of their own.
class PaintedRegion {
public:
    // Watching starts at once, and only for display windows that already exist, so build this
    // after the panels are on screen.
    explicit PaintedRegion(GtkWidget* top) : top(top), region(cairo_region_create())
    {
        Watch(top);
        WatchOwnWindows(top);
    }
    ~PaintedRegion()
    {
        // The handlers carry a pointer to this object, so they have to be gone before it is. The
        // watched widgets must still be alive here, which is why the tests declare it after their
        // panels.
        for (const auto& [widget, handler] : handlers)
            g_signal_handler_disconnect(widget, handler);
        cairo_region_destroy(region);
    }
    // A copy would disconnect the same handlers and destroy the same region a second time.
    PaintedRegion(const PaintedRegion&) = delete;
    PaintedRegion& operator=(const PaintedRegion&) = delete;

    cairo_region_t* Get() const { return region; }
    // The most paints of one display window: one a pass of the window.
    int Passes() const
    {
        // Takes the highest count and not the sum: if the top window and a meter with its own
        // display window each paint ten times, that is 10 passes and not 20.
        int most = 0;
        for (const auto& [widget, count] : draws)
            most = std::max(most, count);
        return most;
    }
    int Area() const
    {
        int area = 0;
        // The rectangles of a cairo region don't overlap, so their areas can be added up. A spot
        // painted in several ticks counts once.
        for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, i, &r);
            area += r.width * r.height;
        }
        return area;
    }
    // The bounding box of each paint of a display window (what the toolkit
    // renders and sends for it), in the window's coordinates.
    const std::vector<cairo_rectangle_int_t>& Boxes() const { return boxes; }

private:
    void Watch(GtkWidget* widget)
    {
        // The handler runs ahead of the widget's own drawing and is remembered with its widget for
        // the destructor.
        handlers.emplace_back(widget, g_signal_connect(widget, "draw", G_CALLBACK(OnDraw), this));
    }
    void WatchOwnWindows(GtkWidget* widget)
    {
        // A control without a native window is drawn as part of its parent's paint and is already
        // covered there. The null check has to come before the native query, since an unrealised
        // widget has no window yet.
        if (widget != top && gtk_widget_get_has_window(widget) && gtk_widget_get_window(widget) != nullptr &&
            gdk_window_has_native(gtk_widget_get_window(widget)))
            Watch(widget);
        if (GTK_IS_CONTAINER(widget))
            gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer self) {
                static_cast<PaintedRegion*>(self)->WatchOwnWindows(child);
            }, this);
    }
    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self)
    {
        auto* me = static_cast<PaintedRegion*>(self);
        ++me->draws[widget];
        int dx = 0, dy = 0;
        // The clip is relative to the widget being drawn. This offset moves it to the top window,
        // so that paints of different display windows can be joined in one region.
        gtk_widget_translate_coordinates(widget, me->top, 0, 0, &dx, &dy);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        // The extents are one box around the whole clip. Two small patches at opposite ends of the
        // window give a huge box here, but only their own area in the region below.
        me->boxes.push_back({ int(x1) + dx, int(y1) + dy, int(x2 - x1 + 0.5), int(y2 - y1 + 0.5) });
        cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
        // Cairo reports an error status for a clip that isn't made of whole rectangles. Such a
        // paint adds nothing to the region, though its box and its count are kept; the list has to
        // be destroyed in either case.
        if (list->status == CAIRO_STATUS_SUCCESS)
            for (int i = 0; i < list->num_rectangles; ++i) {
                const cairo_rectangle_t& r = list->rectangles[i];
                const cairo_rectangle_int_t whole { int(r.x) + dx, int(r.y) + dy, int(r.width + 0.5),
                                                    int(r.height + 0.5) };
                cairo_region_union_rectangle(me->region, &whole);
            }
        cairo_rectangle_list_destroy(list);
        // Lets the drawing go on; TRUE would stop the signal, and the widget would not be painted.
        return FALSE;
    }

    GtkWidget* top;
    cairo_region_t* region;
    std::vector<std::pair<GtkWidget*, gulong>> handlers;
    std::map<GtkWidget*, int> draws;
    std::vector<cairo_rectangle_int_t> boxes;
};

// Where widget is in its window.
cairo_rectangle_int_t PlaceInWindow(GtkWidget* widget)
{
    int x = 0, y = 0;
    // Uses the same origin as the boxes gathered in PaintedRegion, so the two can be compared
    // directly.
    gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
    return { x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget) };
}

} // namespace

// A playing deck's tick (time and levels, as the console sends them every
// 30 ms) paints the scrolling and the overview waveform, the clocks and the
// meter of its own panel, in one pass with the window's frame: nothing of
// the boxes around them, of the other panel or of the rest of the window,
// and no pass of its own for a clock.
TEST_F(DJDeckGUITest, APlayingDecksTickPaintsOnlyWhatItChanged)
{
    DJDeck deckB { kDeckB, console };
    DJDeckGUI panelA, panelB;
    Show(panelA, &deck, 0, 0, 600, 400);
    // This panel gets no ticks. It is there so that a paint reaching over to it is noticed.
    Show(panelB, &deckB, 610, 0, 600, 400);
    ASSERT_TRUE(deck.Load(track.c_str(), 0, 0));
    deck.SetBPM(128, 0);
    deck.SetCuePointAtIndex(0, 44100 * 7);
    ASSERT_TRUE(panelA.GetScrollingWaveform().Load(track.c_str()));
    ASSERT_TRUE(panelA.GetOverviewWaveform().Load(track.c_str()));
    DJWaveWindow* waves[] = { &panelA.GetScrollingWaveform(), &panelA.GetOverviewWaveform() };
    for (DJWaveWindow* wave : waves)
        ASSERT_TRUE(RunLoopUntil([&] { return wave->GetPeaks() != nullptr && !wave->IsRunning(); }, 60000));
    LDBMultiChannel<LdB<signed char>> levels;
    levels.SetCount(2);
    // A tick, then the window's paint of what it asked for; ticks come 30 ms
    // apart (the waveform repaints at most every 16 ms).
    auto tick = [&](int ms) {
        // 20 ms is longer than the waveform's 16 ms limit, so no tick's repaint is held back and
        // merged into the next.
        g_usleep(20000);
        LSoundTime time(ms);
        panelA.djDeckNtfTime(time);
        // Makes the levels differ from tick to tick so the meter has something to paint: 5030
        // gives -7 and -23, 5060 gives -8 and -26.
        levels[0] = LdB<signed char>(static_cast<signed char>(-(ms / 30 % 40)));
        levels[1] = LdB<signed char>(static_cast<signed char>(-(ms / 10 % 40)));
        panelA.djDeckNtfLevel(levels);
        SettleDisplay();
        // The call forces the pending paint through now, giving each tick a paint of its own to
        // count. It is deprecated in GTK 3, so the warning is silenced around it alone.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(gtk_widget_get_window(gtk_widget_get_toplevel(panelA.GetPlacedView())), TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        SettleDisplay();
    };
    // A first tick before watching begins, so that one-time changes, such as the jump from the
    // start to 5 seconds, aren't counted.
    tick(5000);
    SettleDisplay();

    GtkWidget* top = gtk_widget_get_toplevel(panelA.GetPlacedView());
    cairo_region_t* allowed = cairo_region_create();
    GtkWidget* changing[] = { panelA.GetScrollingWaveform().GetView(), panelA.GetOverviewWaveform().GetView(),
                              panelA.GetCuePointPanel().GetClock().GetView(), panelA.GetLevelMeter().GetView(),
                              panelA.GetInfoWindow().GetPlacedView() };
    for (GtkWidget* widget : changing) {
        ASSERT_NE(widget, nullptr);
        const cairo_rectangle_int_t place = PlaceInWindow(widget);
        cairo_region_union_rectangle(allowed, &place);
    }
    int painted = 0;
    {
        // The inner block ends the watching as soon as the figures are read.
        PaintedRegion region(top);
        for (int ms = 5030; ms <= 5300; ms += 30) // ten ticks
            tick(ms);
        EXPECT_EQ(region.Passes(), 10) << "one paint of the window a tick";
        // Subtracting changes its first argument, and Get() still belongs to the watcher, which
        // needs it for Area() below; hence the copy.
        cairo_region_t* outside = cairo_region_copy(region.Get());
        cairo_region_subtract(outside, allowed);
        cairo_rectangle_int_t extents;
        cairo_region_get_extents(outside, &extents);
        EXPECT_TRUE(cairo_region_is_empty(outside))
            << "painted outside the changing parts: " << extents.width << " x " << extents.height << " at ("
            << extents.x << ", " << extents.y << ")";
        cairo_region_destroy(outside);
        painted = region.Area();
    }
    cairo_region_destroy(allowed);
    const cairo_rectangle_int_t scrolling = PlaceInWindow(panelA.GetScrollingWaveform().GetView());
    // Guards against passing because nothing was painted: the waveform alone is 590 x 90 = 53100
    // pixels. The upper limit is a quarter of the window, 128100.
    EXPECT_GE(painted, scrolling.width * scrolling.height) << "the scrolling waveform moved";
    EXPECT_LT(painted, 1220 * 420 / 4);
}

// Both decks playing: each display window's paint of a tick (what the toolkit
// renders and sends as one picture) stays inside the controls that changed,
// never the box spanning both panels and everything between them.
TEST_F(DJDeckGUITest, TwoPlayingDecksTicksPaintNoBoxSpanningWhatDidNotChange)
{
    DJDeck deckB { kDeckB, console };
    DJDeckGUI panels[2];
    DJDeck* decks[2] = { &deck, &deckB };
    for (int i = 0; i < 2; ++i) {
        Show(panels[i], decks[i], i * 610, 0, 600, 400);
        ASSERT_TRUE(decks[i]->Load(track.c_str(), 0, 0));
        decks[i]->SetBPM(128, 0);
        // The two waveforms are of different classes, and a braced list needs one type, so both
        // are cast to their base.
        for (DJWaveWindow* wave : { static_cast<DJWaveWindow*>(&panels[i].GetScrollingWaveform()),
                                    static_cast<DJWaveWindow*>(&panels[i].GetOverviewWaveform()) }) {
            ASSERT_TRUE(wave->Load(track.c_str()));
            ASSERT_TRUE(RunLoopUntil([&] { return wave->GetPeaks() != nullptr && !wave->IsRunning(); }, 60000));
        }
    }
    LDBMultiChannel<LdB<signed char>> levels;
    levels.SetCount(2);
    GtkWidget* top = gtk_widget_get_toplevel(panels[0].GetPlacedView());
    auto tick = [&](int ms) {
        g_usleep(20000);
        // Both panels change before the window paints once. Joined into one box, their waveforms
        // would reach from x 5 to 1205 across the gap, which is what this test rules out.
        for (DJDeckGUI& panel : panels) {
            LSoundTime time(ms);
            panel.djDeckNtfTime(time);
            levels[0] = levels[1] = LdB<signed char>(static_cast<signed char>(-(ms / 30 % 40)));
            panel.djDeckNtfLevel(levels);
        }
        SettleDisplay();
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(gtk_widget_get_window(top), TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        SettleDisplay();
    };
    tick(5000);
    SettleDisplay();

    cairo_region_t* allowed = cairo_region_create();
    for (DJDeckGUI& panel : panels)
        for (GtkWidget* widget : { panel.GetScrollingWaveform().GetView(), panel.GetOverviewWaveform().GetView(),
                                   panel.GetCuePointPanel().GetClock().GetView(), panel.GetLevelMeter().GetView(),
                                   panel.GetInfoWindow().GetPlacedView() }) {
            ASSERT_NE(widget, nullptr);
            const cairo_rectangle_int_t place = PlaceInWindow(widget);
            cairo_region_union_rectangle(allowed, &place);
        }
    PaintedRegion region(top);
    for (int ms = 5030; ms <= 5300; ms += 30)
        tick(ms);
    // At least ten here, where the test with one playing deck insists on exactly ten; this one is
    // about the shape of the paints.
    EXPECT_GE(region.Passes(), 10);
    // Without a box the loop below would check nothing and still pass.
    ASSERT_FALSE(region.Boxes().empty());
    // The whole box must lie in the permitted area. A partial overlap fails as well, since it
    // means that something unchanged was painted along with it.
    for (const cairo_rectangle_int_t& box : region.Boxes())
        EXPECT_EQ(cairo_region_contains_rectangle(allowed, &box), CAIRO_REGION_OVERLAP_IN)
            << "a paint of " << box.width << " x " << box.height << " at (" << box.x << ", " << box.y << ")";
    cairo_region_destroy(allowed);
}

TEST(DJDeckGUIWithoutDeck, InitWithANullDeckEmbedsNothing)
{
    REQUIRE_GUI();
    SliderOwner host;
    ASSERT_TRUE(host.CreateResizableModelessWindow(300, 300));
    DJDeckGUI panel;
    // Init returns without embedding the panel although the host is ready. The fixture's Show
    // relies on this null root view to decide when to embed by hand.
    panel.Init(host, nullptr);
    EXPECT_EQ(panel.GetRootView(), nullptr);
    EXPECT_EQ(panel.GetDeck(), nullptr);
}

} // namespace
