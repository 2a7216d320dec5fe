// The cue row of a deck panel on a real deck with a generated track: which
// columns show for which cue points, where they go and when they shrink, the
// messages the buttons send, the tips, and no faces without a deck.

#include <gtest/gtest.h>

#include "LKey.h"
#include "LMenu.h"
#include "SliderTestSupport.h"
#include "VCuePointAndBeatLoopPanel.h"
#include "support/DeckTestKit.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Panel = VCuePointAndBeatLoopPanel;

constexpr int kRowHeight = 62; // the inside of the deck panel's cue box
// Integer division gives (62 - 4) / 3 = 19. Three rows of that height start at y 1, 22 and 43, two
// pixels apart, and the last one ends at 43 + 19 = 62, the full height.
constexpr int kButtonRow = (kRowHeight - 4) / 3;

struct Rect {
    int x, y, width, height;
};

Rect Pixels(const LWindow& window, int id)
{
    Rect r {};
    window.GetControlPixels(id, r.x, r.y, r.width, r.height);
    return r;
}

// One bit for each column, the form VisibleColumns returns: { 0, 5 } gives 1 + 32 = 33. Order and
// duplicates make no difference.
unsigned Columns(std::initializer_list<int> columns)
{
    unsigned mask = 0;
    for (int c : columns)
        mask |= 1u << c;
    return mask;
}

// At least two columns show: with nothing set, column 0 is the first free one and column 1 joins
// it. A lone cue 5 already makes two together with free column 0, and with all eight set there is
// no free one to add.
TEST(CuePointPanelColumns, EverySetCuePointAndTheFirstFreeOneAreShown)
{
    const struct {
        std::initializer_list<int> set;
        unsigned shown;
    } rows[] = {
        { {}, Columns({ 0, 1 }) },
        { { 0 }, Columns({ 0, 1 }) },
        { { 1 }, Columns({ 0, 1 }) },
        { { 0, 1 }, Columns({ 0, 1, 2 }) },
        { { 0, 2 }, Columns({ 0, 1, 2 }) },
        { { 5 }, Columns({ 0, 5 }) },
        { { 0, 1, 2, 3, 4, 5, 6 }, Columns({ 0, 1, 2, 3, 4, 5, 6, 7 }) },
        { { 0, 1, 2, 3, 4, 5, 6, 7 }, Columns({ 0, 1, 2, 3, 4, 5, 6, 7 }) },
        { { 3, 7 }, Columns({ 0, 3, 7 }) },
    };
    for (const auto& row : rows) {
        bool set[Panel::kColumns] = {};
        for (int i : row.set)
            set[i] = true;
        EXPECT_EQ(Panel::VisibleColumns(set), row.shown) << "first set " << (row.set.size() ? *row.set.begin() : -1);
    }
}

// Members are destroyed in reverse order, so the panel goes before its window and before the deck
// it was given, and the deck before the console it was built on. Keep that order when adding
// members.
class CuePointPanelTest : public ::testing::Test {
protected:
    DeckFixtureFolder files;
    FakeConsole console;
    DJDeck deck { kDeckA, console };
    SliderOwner host;
    Panel panel;

    void SetUp() override
    {
        REQUIRE_GUI();
        // A four second stereo sine tone. An empty path means that no file was made; the fatal
        // checks end SetUp there and GoogleTest then skips the test body.
        const std::string path =
            files.Sox("tone.wav", { "-r", "44100", "-c", "2", "-b", "16" }, { "synth", "4", "sine", "440" });
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(deck.Load(path.c_str(), 0, 0));
        ASSERT_TRUE(host.CreateResizableModelessWindow(700, 200));
        host.HandleInterWinMessage(host, Panel::kMessageCue);
        panel.SetDeck(&deck);
        ASSERT_TRUE(panel.Init(host));
        panel.MovePixels(0, 0, 400, kRowHeight);
        panel.ShowWindow(true);
        ASSERT_TRUE(ShowAndWait(host, panel.FindControl(Panel::CueId(0))));
    }

    // Replaces all cue points rather than adding to them. The deck is changed directly, not
    // through the panel, so the panel must then refresh its controls and lay out its columns;
    // otherwise a test would measure the columns of the row before.
    void SetCues(std::initializer_list<int> set)
    {
        for (int i = 0; i < Panel::kColumns; ++i)
            deck.CuePointClear(static_cast<unsigned long>(i));
        for (int i : set)
            deck.SetCuePointAtIndex(static_cast<unsigned long>(i), 1000 * (i + 1));
        panel.EnableControls();
        panel.RelayoutWindow();
    }

    // A button may post its message instead of sending it, so pending events run first and the
    // record is taken after that. Taking empties it: the next call returns just what came in
    // since.
    SliderMessages Posted()
    {
        SettleDisplay();
        return host.Take();
    }
};

// The columns have the panel's width less 74 for the lock, clock and length chooser. At full size
// n columns end at 32 * n - 1. Eight end at 255, so 329 just fits and 328 makes the buttons small;
// two end at 63, so 137 fits and 136 does not.
TEST_F(CuePointPanelTest, ShownColumnsSitSideBySideAndShrinkWhenTheRowIsShort)
{
    const struct {
        std::initializer_list<int> set;
        int width;
        bool small;
        std::initializer_list<int> order; // shown columns, left to right
    } rows[] = {
        { {}, 400, false, { 0, 1 } },
        { { 0, 2 }, 400, false, { 0, 1, 2 } },
        { { 5 }, 400, false, { 0, 5 } },
        { { 0, 1, 2, 3, 4, 5, 6, 7 }, 329, false, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { { 0, 1, 2, 3, 4, 5, 6, 7 }, 328, true, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { {}, 137, false, { 0, 1 } },
        { {}, 136, true, { 0, 1 } },
    };
    for (const auto& row : rows) {
        panel.MovePixels(0, 0, row.width, kRowHeight);
        SetCues(row.set);
        SCOPED_TRACE(testing::Message() << "width " << row.width << ", " << row.set.size() << " set");
        EXPECT_EQ(panel.IsSmall(), row.small);
        const int buttonWidth = row.small ? 14 : 30;
        // Walks along the row as the layout should: a margin of one, then a button and a gap of
        // two for each shown column. Full size columns start at 1, 33, 65, small ones at 1, 17,
        // 33. Hidden columns take no room, so a lone cue 5 has its column at 33.
        int x = 1;
        unsigned shown = 0;
        for (int i : row.order) {
            shown |= 1u << i;
            const bool set = deck.GetCuePoint(static_cast<unsigned long>(i))->position != VCuePoint::kNotSet;
            EXPECT_TRUE(panel.IsControlShown(Panel::CueId(i))) << i;
            EXPECT_EQ(panel.IsControlShown(Panel::BeatLoopId(i)), set) << i;
            EXPECT_EQ(panel.IsControlShown(Panel::ClearId(i)), set) << i;
            const Rect cue = Pixels(panel, Panel::CueId(i));
            EXPECT_EQ((std::array { cue.x, cue.y, cue.width, cue.height }),
                      (std::array { x, 1, buttonWidth, kButtonRow }))
                << "cue " << i;
            if (set) {
                const Rect loop = Pixels(panel, Panel::BeatLoopId(i));
                const Rect clear = Pixels(panel, Panel::ClearId(i));
                EXPECT_EQ((std::array { loop.x, loop.y, clear.x, clear.y }),
                          (std::array { x, kButtonRow + 3, x, 2 * kButtonRow + 5 }))
                    << "column " << i;
            }
            x += buttonWidth + 2;
        }
        for (int i = 0; i < Panel::kColumns; ++i)
            if (!(shown >> i & 1u)) {
                EXPECT_FALSE(panel.IsControlShown(Panel::CueId(i))) << "hidden column " << i;
            }

        // This part hangs on the right edge and keeps its size when the buttons shrink. The lock
        // ends two pixels before the chooser, and the clock runs from 3 * 19 - 25 = 32 to 62, the
        // bottom of the row.
        const Rect lock = Pixels(panel, Panel::kIdLock);
        const Rect clock = Pixels(panel, Panel::kIdClock);
        int cx = 0, cy = 0;
        panel.GetBeatLoopLength().GetPositionPixels(cx, cy);
        EXPECT_EQ((std::array { lock.x, lock.y, lock.width, lock.height }),
                  (std::array { row.width - 74, 1, 36, 30 }));
        EXPECT_EQ((std::array { clock.x, clock.y, clock.width, clock.height }),
                  (std::array { row.width - 74, 3 * kButtonRow - 25, 74, 30 }));
        EXPECT_EQ((std::array { cx, cy }), (std::array { row.width - 36, 1 }));
    }
}

TEST_F(CuePointPanelTest, PressesBecomeMessagesWithTheCueIndex)
{
    // Command numbers step with the cue index: by 3 from 1877 for a cue press, by 5 from 1904 and
    // 1906 for a left and right press on a loop button. So cue 7 is 1877 + 21 = 1898 and loop 3 is
    // 1904 + 15 = 1919. The index travels in the message's second field.
    const struct {
        int command;
        int pressedId; // 0: no pressed look expected
        SliderMessages sent;
    } rows[] = {
        { 1877, Panel::CueId(0), { { 106, 0, 0 } } },
        { 1877 + 3 * 7, Panel::CueId(7), { { 106, 7, 0 } } },
        { 1944 + 3 * 2, 0, { { 107, 2, 0 } } },
        { 1904 + 5 * 3, Panel::BeatLoopId(3), { { 108, 3, 0 } } },
        { 1906 + 5 * 4, Panel::BeatLoopId(4), { { 109, 4, 0 } } },
        { 1901, 0, { { 112, 0, 0 } } },
        { 1900, 0, {} },
        { 1943, 0, {} },
        { 1878, 0, {} }, // a control id, no command
    };
    for (const auto& row : rows) {
        panel.Command(row.command, 0);
        if (row.pressedId != 0) {
            EXPECT_TRUE(panel.IsCoolButtonDown(row.pressedId)) << row.command;
        }
        EXPECT_EQ(Posted(), row.sent) << row.command;
    }
    // Each release command here is one below its press: 1876 for cue 0, 1918 for loop 3, 1925 for
    // loop 4. The pressed look lasts until then, and a release sends nothing.
    panel.Command(1876, 0);
    panel.Command(1903 + 5 * 3, 0);
    panel.Command(1905 + 5 * 4, 0);
    EXPECT_FALSE(panel.IsCoolButtonDown(Panel::CueId(0)));
    EXPECT_FALSE(panel.IsCoolButtonDown(Panel::BeatLoopId(3)));
    EXPECT_FALSE(panel.IsCoolButtonDown(Panel::BeatLoopId(4)));
    EXPECT_EQ(Posted(), SliderMessages {});
}

TEST_F(CuePointPanelTest, ARightClickOnABeatLoopButtonPostsTheClearForLater)
{
    SetCues({ 0 });
    GtkWidget* loop = panel.FindControl(Panel::BeatLoopId(0));
    // Cue 0 had to be set first, since a loop button is hidden without its cue, and a simulated
    // click needs a mapped widget with a window.
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(loop) && gtk_widget_get_window(loop); }));
    SendButton(loop, GDK_BUTTON_PRESS, 3, 4, 4);
    EXPECT_TRUE(host.messages.empty()) << "posted, not sent";
    EXPECT_TRUE(panel.IsCoolButtonDown(Panel::BeatLoopId(0)));
    SendButton(loop, GDK_BUTTON_RELEASE, 3, 4, 4);
    EXPECT_FALSE(panel.IsCoolButtonDown(Panel::BeatLoopId(0)));
    EXPECT_EQ(Posted(), (SliderMessages { { 109, 0, 0 } }));

    SendButton(loop, GDK_BUTTON_PRESS, 1, 4, 4);
    EXPECT_EQ(host.messages, (SliderMessages { { 108, 0, 0 } })) << "the left button applies at once";
    SendButton(loop, GDK_BUTTON_RELEASE, 1, 4, 4);
    EXPECT_EQ(Posted(), (SliderMessages { { 108, 0, 0 } }));
}

TEST_F(CuePointPanelTest, TheLengthChoosersAnnouncementReachesTheOwner)
{
    // Both arguments of the message are 0: it tells that the length changed, not what it is now.
    panel.GetBeatLoopLength().SetDeckCueBeatLoopLength(3);
    EXPECT_EQ(Posted(), (SliderMessages { { 111, 0, 0 } }));
}

TEST_F(CuePointPanelTest, BeatLoopTipsNameTheStoredLength)
{
    SetCues({ 0, 1 });
    // The length is an index, not a number of beats: 3 is named "1", while -1 stands for no length
    // and leaves two blanks in the tip. The tips are rebuilt by EnableControls, so it has to run
    // after these calls.
    deck.SetCueLoopLength(0, 3);
    deck.SetCueLoopLength(1, -1);
    panel.EnableControls();
    EXPECT_STREQ(LWindow::GetToolText(panel.FindControl(Panel::BeatLoopId(0))),
                 "Apply 1 Beat Loop. Right Click to clear loaded value.");
    EXPECT_STREQ(LWindow::GetToolText(panel.FindControl(Panel::BeatLoopId(1))),
                 "Apply  Beat Loop. Right Click to clear loaded value.");
    EXPECT_STREQ(LWindow::GetToolText(panel.FindControl(Panel::CueId(5))), "Click to set cue point");
    EXPECT_STREQ(LWindow::GetToolText(panel.FindControl(Panel::kIdLock)), "Lock Cue Points to current values.");
    EXPECT_STREQ(LWindow::GetToolText(panel.FindControl(Panel::ClearId(7))), "Clear Cue Points");
}

TEST_F(CuePointPanelTest, CueTipsNameTheKeyOfTheDecksCueCommand)
{
    // A cue's command is its deck's first command plus the cue index, so these keys belong to cue
    // 2 of deck A and cue 3 of deck B. Neither key may turn up in the other deck's tips.
    const LKeyToCommandMap keys[] = {
        { LKey::Char(u'1', LKey::kModCtrl), Panel::kFirstCueKeyCommandA + 2 },
        { LKey::Char(u'2', LKey::kModCtrl), Panel::kFirstCueKeyCommandB + 3 },
    };
    LMainMenu::SetMenuFromMainWindow(host, nullptr, 0, keys, 2);
    char keyA[LKey::kDescriptionBytes], keyB[LKey::kDescriptionBytes];
    keys[0].key.GetDescription(keyA);
    keys[1].key.GetDescription(keyB);

    DJDeck deckB { kDeckB, console };
    const struct {
        const DJDeck* deck;
        int cue;
        std::string tip;
    } rows[] = {
        { &deck, 2, std::string("Play Cue 3 (") + keyA + ")" },
        { &deck, 3, "Play Cue 4" },
        { &deckB, 3, std::string("Play Cue 4 (") + keyB + ")" },
        { &deckB, 2, "Play Cue 3" },
        { nullptr, 2, "Play Cue 3" },
    };
    // The last row leaves the panel without a deck, so it no longer points at deckB, which ends
    // with this test.
    for (const auto& row : rows) {
        panel.SetDeck(row.deck);
        const std::string text = "Play Cue " + std::to_string(row.cue + 1);
        panel.UpdateCuePointToolTip(row.cue, text.c_str());
        EXPECT_EQ(LWindow::GetToolText(panel.FindControl(Panel::CueId(row.cue))), row.tip);
    }
    panel.UpdateCuePointToolTip(8, "ignored");
    panel.UpdateCuePointToolTip(-1, "ignored");
    panel.SetDeck(&deck);
    // The table was set through a static call and lives in this function, so it is withdrawn
    // before the array goes out of scope.
    LMainMenu::SetMenuFromMainWindow(host, nullptr, 0, nullptr, 0);
}

TEST_F(CuePointPanelTest, OutOfRangeIndexesChangeNothing)
{
    panel.SetCuePointButtonDown(8, true);
    panel.SetCuePointButtonDown(-1, true);
    for (int i = 0; i < Panel::kColumns; ++i)
        EXPECT_FALSE(panel.IsCoolButtonDown(Panel::CueId(i)));
    panel.SetCuePointButtonDown(2, true);
    EXPECT_TRUE(panel.IsCoolButtonDown(Panel::CueId(2)));
    // The applied index is kept as given: 9 has no button, yet it is read back. -1 means that no
    // loop is applied.
    panel.SetAppliedCueBeatLoopButton(9);
    EXPECT_EQ(panel.GetAppliedCueBeatLoop(), 9);
    panel.SetAppliedCueBeatLoopButton(-1);
    EXPECT_EQ(panel.GetAppliedCueBeatLoop(), -1);
}

TEST_F(CuePointPanelTest, FacesShowTheCueStateAndTheAppliedLoop)
{
    SetCues({ 0 });
    deck.cueBeatLock = true;
    panel.SetAppliedCueBeatLoopButton(0);
    SettleDisplay();
    const DJTheme& theme = *DJTheme::GetInstance();
    // Theme colours hold 16 bits a channel and the picture 8, so the low byte is dropped: 0x4242
    // becomes 0x42.
    auto colour = [](const LGuiColorAlpha& c) { return Rgb { c.red >> 8, c.green >> 8, c.blue >> 8 }; };
    // Each call draws the control afresh, so a change of the deck's lock shows without refreshing
    // the panel.
    auto at = [&](int id, int x, int y) {
        cairo_surface_t* image = RenderWidget(panel.FindControl(id));
        const Rgb rgb = RgbAt(image, x, y);
        cairo_surface_destroy(image);
        return rgb;
    };
    EXPECT_EQ(at(Panel::CueId(1), 3, 3), colour(theme.GetBrush(6).mColour)) << "a free cue offers to set";
    EXPECT_EQ(at(Panel::kIdLock, 3, 3), colour(theme.GetBrush(1).mColour)) << "locked";
    deck.cueBeatLock = false;
    EXPECT_EQ(at(Panel::kIdLock, 3, 3), colour(theme.GetBrush(6).mColour)) << "unlocked";
    const Rgb applied = at(Panel::BeatLoopId(0), 3, 3);
    panel.SetAppliedCueBeatLoopButton(-1);
    EXPECT_NE(at(Panel::BeatLoopId(0), 3, 3), applied) << "the applied loop looks pressed";

    // Small buttons: "P" on a set cue point, "S" on the free one.
    panel.MovePixels(0, 0, 328, kRowHeight);
    // Seven set cues and the first free one make eight columns, one pixel too many for 328. That
    // leaves cue 7 as the free one to compare with.
    SetCues({ 0, 1, 2, 3, 4, 5, 6 });
    ASSERT_TRUE(panel.IsSmall());
    SettleDisplay();
    auto image = [&](int id) {
        cairo_surface_t* face = RenderWidget(panel.FindControl(id));
        std::vector<uint32_t> pixels;
        for (int y = 0; y < cairo_image_surface_get_height(face); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(face); ++x)
                pixels.push_back(PixelAt(face, x, y));
        cairo_surface_destroy(face);
        return pixels;
    };
    EXPECT_EQ(image(Panel::CueId(0)), image(Panel::CueId(6))) << "both set";
    EXPECT_NE(image(Panel::CueId(0)), image(Panel::CueId(7))) << "set and free differ";
    EXPECT_EQ(at(Panel::CueId(0), 2, 2), colour(theme.GetBrush(6).mColour)) << "a small set cue is a text face";

    panel.SetDeck(nullptr);
    EXPECT_NE(at(Panel::CueId(1), 3, 3), colour(theme.GetBrush(6).mColour)) << "no face without a deck";
    EXPECT_NE(at(Panel::kIdLock, 3, 3), colour(theme.GetBrush(6).mColour));
    panel.SetDeck(&deck);
}

TEST(CuePointPanelWithoutDeck, ShowsTwoFreeColumnsAndIgnoresEnabling)
{
    REQUIRE_GUI();
    SliderOwner host;
    ASSERT_TRUE(host.CreateResizableModelessWindow(400, 100));
    Panel panel;
    ASSERT_TRUE(panel.Init(host));
    // 135 - 74 leaves 61 pixels, two short of the 63 needed. Small columns start 16 apart, so the
    // second one is at 1 + 16 = 17.
    panel.MovePixels(0, 0, 135, kRowHeight);
    EXPECT_TRUE(panel.IsSmall()) << "two columns need 63 pixels beside the right part";
    EXPECT_EQ(panel.GetVisibleColumns(), Columns({ 0, 1 }));
    EXPECT_EQ(Pixels(panel, Panel::CueId(1)).x, 17);
    panel.EnableControls();
    EXPECT_FALSE(panel.IsCoolButtonDown(Panel::kIdLock));
}

} // namespace

namespace {

// The control drawn with only the part (x, y, w, h) exposed, as the toolkit
// draws it when a window that covered the rest goes away; elsewhere white.
cairo_surface_t* RenderExposedPart(GtkWidget* control, int x, int y, int w, int h)
{
    const int width = gtk_widget_get_allocated_width(control), height = gtk_widget_get_allocated_height(control);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // The white is painted before the clip is set, so it covers the whole picture; the control is
    // then drawn inside the clip alone. The caller owns the returned surface and must destroy it.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    gtk_widget_draw(control, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

} // namespace

// Drawing that took its origin or size from the exposed area instead of from the control would
// shift or shrink the face. The three parts leave out the left edge, the top edge, and all but a
// quarter.
TEST_F(CuePointPanelTest, AnExposedPartOfTheLockAndTheClockIsDrawnAsTheWholeIs)
{
    panel.MovePixels(0, 0, 400, kRowHeight);
    SetCues({ 0 });
    SettleDisplay();
    for (int id : { int(Panel::kIdLock), int(Panel::kIdClock), Panel::CueId(0), Panel::ClearId(0) }) {
        GtkWidget* control = panel.FindControl(id);
        ASSERT_NE(control, nullptr) << id;
        const int width = gtk_widget_get_allocated_width(control), height = gtk_widget_get_allocated_height(control);
        cairo_surface_t* whole = RenderWidget(control);
        const struct {
            int x, y, w, h;
        } parts[] = { { 3, 0, width - 3, height }, { 0, 3, width, height - 3 }, { 0, 0, width / 2, height / 2 } };
        for (const auto& part : parts) {
            cairo_surface_t* exposed = RenderExposedPart(control, part.x, part.y, part.w, part.h);
            int differing = 0;
            // Pixels outside the part are white in one picture and drawn in the other, so the
            // comparison stays within the part.
            for (int y = part.y; y < part.y + part.h; ++y)
                for (int x = part.x; x < part.x + part.w; ++x)
                    differing += PixelAt(exposed, x, y) != PixelAt(whole, x, y);
            EXPECT_EQ(differing, 0) << "control " << id << ", part at " << part.x << "," << part.y;
            if (differing != 0)
                SaveScreenshot(exposed, "CuePointPanel_exposed_" + std::to_string(id));
            cairo_surface_destroy(exposed);
        }
        cairo_surface_destroy(whole);
    }
}
