// The keyboard reaches the window's controls: Tab moves through every control
// that takes a click, deck A before the console and deck B, the decks before
// the tab bar and the library, and the toolkit's focus ring shows where the
// focus is.
#include "AudioDevice.h"
#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"
#include "VEqualizerRack.h"
#include "VBottomPanelButtons.h"
#include "VCuePointAndBeatLoopPanel.h"
#include "VAudioLibraryGui.h"
#include "support/FirstWidget.h"
#include "support/KeyTestSupport.h"
#include "support/MainTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The library's list on screen.
GtkWidget* LibraryList(MainTestWindow& main)
{
    return FirstWidgetOfType(main.GetAudioLibraryGui().GetRootView(), GTK_TYPE_TREE_VIEW, true);
}

int DifferingPixels(cairo_surface_t* a, cairo_surface_t* b)
{
    const int width = std::min(cairo_image_surface_get_width(a), cairo_image_surface_get_width(b));
    const int height = std::min(cairo_image_surface_get_height(a), cairo_image_surface_get_height(b));
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differing += PixelAt(a, x, y) != PixelAt(b, x, y);
    return differing;
}

// The contrast ratio of two colours (0xRRGGBB) by their relative luminance,
// 1 (the same) to 21 (black and white).
double ContrastRatio(uint32_t a, uint32_t b)
{
    const auto luminance = [](uint32_t rgb) {
        const auto channel = [](uint32_t v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The fewest places along the middle half of the top and left edges where
// the focused picture stands out from the unfocused one (contrast 3:1 or
// more in the outer three pixels), over all places: 1 when every one does.
double RingCoverage(cairo_surface_t* before, cairo_surface_t* focused)
{
    const int width = cairo_image_surface_get_width(focused), height = cairo_image_surface_get_height(focused);
    int places = 0, standing = 0;
    const auto look = [&](int x, int y, int dx, int dy) {
        double best = 1;
        for (int d = 0; d < 3; ++d)
            best = std::max(best, ContrastRatio(PixelAt(before, x + d * dx, y + d * dy), PixelAt(focused, x + d * dx, y + d * dy)));
        ++places;
        standing += best >= 3.0;
    };
    for (int x = width / 4; x < width * 3 / 4; ++x)
        look(x, 0, 0, 1);
    for (int y = height / 4; y < height * 3 / 4; ++y)
        look(0, y, 1, 0);
    return places == 0 ? 0 : double(standing) / places;
}

class KeyboardFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        platform::AudioDevices::SetHardwareEnabled(false);
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main.AreLibrariesLoaded(); }));
        ASSERT_TRUE(ShowAndMap(main));
        // The keyboard is the window's, as after the user clicks into it:
        // only the active window shows where its focus is.
        gdk_window_focus(gtk_widget_get_window(main.GetGtkWindow()), GDK_CURRENT_TIME);
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_window_is_active(GTK_WINDOW(main.GetGtkWindow())) != FALSE; }));
    }
    void TearDown() override
    {
        if (main.HasWindow())
            main.Quit();
        platform::AudioDevices::SetHardwareEnabled(true);
    }
    GtkWidget* Focus() { return gtk_window_get_focus(GTK_WINDOW(main.GetGtkWindow())); }
    void PressTab()
    {
        SendKey(main, GDK_KEY_Tab, 0, true, [] { return true; });
        SendKey(main, GDK_KEY_Tab, 0, false, [] { return true; });
    }
    // Tab pressed until the focus is on target; false when a round does not reach it.
    bool TabTo(GtkWidget* target)
    {
        for (int i = 0; i < 300 && Focus() != target; ++i)
            PressTab();
        return Focus() == target;
    }
    // Tab pressed until the focus comes back where the round began: the
    // controls in the order they were reached.
    std::vector<GtkWidget*> TabRound()
    {
        std::vector<GtkWidget*> order;
        for (int i = 0; i < 300; ++i) {
            PressTab();
            GtkWidget* now = Focus();
            if (now == nullptr)
                continue;
            if (!order.empty() && now == order.front())
                break;
            if (std::find(order.begin(), order.end(), now) == order.end())
                order.push_back(now);
        }
        return order;
    }

    MainTestWindow main;
};

TEST_F(KeyboardFocus, TabReachesTheDecksTheConsoleTheTabsAndTheLibraryInOrder)
{
    const std::vector<GtkWidget*> order = TabRound();
    auto at = [&](GtkWidget* w) {
        const auto it = std::find(order.begin(), order.end(), w);
        return it == order.end() ? -1 : int(it - order.begin());
    };
    DJDeckGUI& a = main.GetDeckPanel(0);
    DJDeckGUI& b = main.GetDeckPanel(1);
    const int playA = at(a.FindControl(DJDeckGUI::kIdPlay)), pitchA = at(a.FindControl(DJDeckGUI::kIdPitch));
    const int playB = at(b.FindControl(DJDeckGUI::kIdPlay)), pitchB = at(b.FindControl(DJDeckGUI::kIdPitch));
    const int tabs = at(main.FindControl(MainDialog::kIdTabBar));
    const int list = at(LibraryList(main));
    const int search = at(main.GetAudioLibraryGui().GetBottomPanel().FindControl(VBottomPanel::kSearchInputId));
    const int lockA = at(a.GetCuePointPanel().FindControl(VCuePointAndBeatLoopPanel::kIdLock));
    EXPECT_GE(order.size(), 20u) << "every deck control takes the focus";
    for (const auto& [name, index] : { std::pair { "deck A play", playA }, { "deck A pitch", pitchA },
                                       { "deck B play", playB }, { "deck B pitch", pitchB }, { "tab bar", tabs },
                                       { "library list", list }, { "search box", search },
                                       { "deck A cue lock", lockA } })
        EXPECT_GE(index, 0) << name << " is reached by Tab";
    EXPECT_LT(playA, playB) << "deck A comes before deck B";
    EXPECT_LT(pitchB, tabs) << "the decks come before the tab bar";
    EXPECT_LT(tabs, list) << "the tab bar comes before the library";
    EXPECT_LT(playA, lockA) << "a deck's transport comes before its cue panel";
    EXPECT_LT(lockA, playB);
}

TEST_F(KeyboardFocus, SpaceAndReturnPressThePaintedButtonTheKeyboardMovedTo)
{
    VCuePointAndBeatLoopPanel& cues = main.GetDeckPanel(0).GetCuePointPanel();
    GtkWidget* lock = cues.FindControl(VCuePointAndBeatLoopPanel::kIdLock);
    ASSERT_NE(lock, nullptr);
    const bool before = cues.IsCoolButtonDown(VCuePointAndBeatLoopPanel::kIdLock);
    // Space in the library list keeps its deck shortcut: the lock stays.
    GtkWidget* tree = LibraryList(main);
    gtk_widget_grab_focus(tree);
    SendKey(main, GDK_KEY_space, 0, true, [] { return true; });
    SendKey(main, GDK_KEY_space, 0, false, [] { return true; });
    RunLoopUntil([] { return false; }, 100);
    EXPECT_EQ(cues.IsCoolButtonDown(VCuePointAndBeatLoopPanel::kIdLock), before);
    // Tab to the lock, then each key presses it once.
    ASSERT_TRUE(TabTo(lock));
    bool locked = before;
    for (unsigned key : { GDK_KEY_space, GDK_KEY_Return, GDK_KEY_KP_Enter }) {
        SCOPED_TRACE(gdk_keyval_name(key));
        locked = !locked;
        SendKey(main, key, 0, true, [] { return true; });
        SendKey(main, key, 0, false, [] { return true; });
        EXPECT_TRUE(RunLoopUntil([&] { return cues.IsCoolButtonDown(VCuePointAndBeatLoopPanel::kIdLock) == locked; }));
        EXPECT_EQ(Focus(), lock) << "the focus stays on the pressed button";
    }
    // With Ctrl the key is a shortcut again, not a press.
    SendKey(main, GDK_KEY_Return, GDK_CONTROL_MASK, true, [] { return true; });
    SendKey(main, GDK_KEY_Return, GDK_CONTROL_MASK, false, [] { return true; });
    RunLoopUntil([] { return false; }, 100);
    EXPECT_EQ(cues.IsCoolButtonDown(VCuePointAndBeatLoopPanel::kIdLock), locked);
}

TEST_F(KeyboardFocus, TheFocusedControlShowsTheToolkitsFocusRing)
{
    GtkWidget* play = main.GetDeckPanel(0).FindControl(DJDeckGUI::kIdPlay);
    ASSERT_NE(play, nullptr);
    if (GtkWidget* top = main.GetGtkWindow(); GTK_IS_CONTAINER(top))
        gtk_container_check_resize(GTK_CONTAINER(top));
    cairo_surface_t* before = RenderWidget(play);
    ASSERT_TRUE(TabTo(play));
    EXPECT_TRUE(gtk_widget_has_visible_focus(play));
    gtk_container_check_resize(GTK_CONTAINER(main.GetGtkWindow()));
    cairo_surface_t* focused = RenderWidget(play);
    SaveScreenshot(focused, "KeyboardFocus_deck_play_focused");
    EXPECT_GT(DifferingPixels(before, focused), 8) << "the ring is drawn over the button";
    cairo_surface_destroy(before);
    cairo_surface_destroy(focused);
    GtkWidget* tree = LibraryList(main);
    ASSERT_TRUE(TabTo(tree));
    EXPECT_TRUE(gtk_widget_has_visible_focus(tree));
    gtk_container_check_resize(GTK_CONTAINER(main.GetGtkWindow()));
    cairo_surface_t* window = RenderWidget(main.GetGtkWindow());
    SaveScreenshot(window, "KeyboardFocus_library_focused");
    cairo_surface_destroy(window);
}

// The ring stands out all along the edge of a grey button, the grey
// crossfader and the black EQ strip.
TEST_F(KeyboardFocus, TheFocusRingStandsOutOnLightAndDarkControls)
{
    DJDeckGUI& deck = main.GetDeckPanel(0);
    const struct {
        const char* name;
        GtkWidget* view;
    } cases[] = {
        { "deck play button", deck.FindControl(DJDeckGUI::kIdPlay) },
        { "crossfader", main.GetConsoleStrip().GetCrossFader().GetView() },
        { "EQ band", deck.GetEqualizerRack().Band(0).GetView() },
        { "volume", deck.GetVolumeSlider().GetView() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.view, nullptr);
        gtk_container_check_resize(GTK_CONTAINER(main.GetGtkWindow()));
        cairo_surface_t* before = RenderWidget(c.view);
        ASSERT_TRUE(TabTo(c.view));
        gtk_container_check_resize(GTK_CONTAINER(main.GetGtkWindow()));
        cairo_surface_t* focused = RenderWidget(c.view);
        SaveScreenshot(focused, std::string("KeyboardFocus_ring_") + c.name);
        EXPECT_GE(RingCoverage(before, focused), 0.99);
        cairo_surface_destroy(before);
        cairo_surface_destroy(focused);
        PressTab(); // on, so that the next control starts unfocused
    }
}

} // namespace
