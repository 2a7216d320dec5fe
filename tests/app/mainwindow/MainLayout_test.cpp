// Where the main window's parts go (a pure function of the client size), which
// tabs the tab bar holds, and the window itself: all panels floating hide the
// tab bar and shrink it to the decks, docking one brings the height back.
#include "LMenu.h"
#include "LUserSetting.h"
#include "MainDialog.h"
#include "MainLayout.h"
#include "support/DialogTestSupport.h"
#include "support/MainTestWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the switch between the two deck heights and how the parts below follow it. With a tab
// area, a height of 563 or less here gives 340-pixel decks, and 564 or more gives 400.
TEST(MainLayout, DecksTakeTheCompactHeightBelowAClientHeightOf564)
{
    struct Case {
        int height;
        bool tabArea;
        // The two tops follow from the deck height: 5 above the decks, the decks, 5 below, then 26
        // for the tab bar. For 340 that is 350 and 376, for 400 it is 410 and 436.
        int deckHeight, tabBarTop, panelTop;
    } cases[] = {
        { 563, true, 340, 350, 376 },  { 564, true, 400, 410, 436 }, { 800, true, 400, 410, 436 },
        { 500, true, 340, 350, 376 },  { 563, false, 400, 410, 436 }, // decks alone keep their height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << (c.tabArea ? " with tabs" : " without tabs"));
        const MainLayout layout = ComputeLayout(1280, c.height, c.tabArea, true);
        // The expected mode is derived from the deck height, so the 563 case without tabs also
        // requires small mode to be off, although the same height with tabs turns it on.
        EXPECT_EQ(layout.smallMode, c.deckHeight == 340);
        EXPECT_EQ(layout.deckA.height, c.deckHeight);
        EXPECT_EQ(layout.console.height, c.deckHeight);
        EXPECT_EQ(layout.deckB.height, c.deckHeight);
        EXPECT_EQ(layout.tabBar.y, c.tabBarTop);
        EXPECT_EQ(layout.library.y, c.panelTop);
    }
}

// Across the top, four gaps of 5 and the 180-pixel console leave 1280 - 20 - 180 = 1080, so 540
// for a deck. Below, the library runs from 436 to 795, 5 above the client's bottom edge. The
// sample pads and their strip share that span: 331 + 28 = 359. The video panel starts 2 pixels
// higher and ends at the same edge.
TEST(MainLayout, RectanglesAt1280By800)
{
    const MainLayout layout = ComputeLayout(1280, 800, true, true);
    struct Case {
        const char* name;
        MainRect actual, expected;
    } cases[] = {
        { "deck A", layout.deckA, { 5, 5, 540, 400 } },
        { "console strip", layout.console, { 550, 5, 180, 400 } },
        { "deck B", layout.deckB, { 735, 5, 540, 400 } },
        { "tab bar", layout.tabBar, { 5, 410, 1270, 26 } },
        { "library", layout.library, { 5, 436, 1270, 359 } },
        { "sample pads", layout.samples, { 5, 436, 1270, 331 } },
        { "sample strip", layout.sampleStrip, { 5, 767, 1270, 28 } },
        { "deck effects", layout.effects, { 5, 436, 1270, 359 } },
        { "video", layout.video, { 5, 434, 1270, 361 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual.x, c.expected.x);
        EXPECT_EQ(c.actual.y, c.expected.y);
        EXPECT_EQ(c.actual.width, c.expected.width);
        EXPECT_EQ(c.actual.height, c.expected.height);
    }
    // Nothing overlaps across the top, and the decks stay inside the window.
    EXPECT_LE(layout.deckA.x + layout.deckA.width, layout.console.x);
    EXPECT_LE(layout.console.x + layout.console.width, layout.deckB.x);
    // Compared with the right margin rather than the client's edge: 735 + 540 = 1275 = 1280 - 5.
    EXPECT_LE(layout.deckB.x + layout.deckB.width, 1280 - MainLayout::kMargin);
    EXPECT_LE(layout.samples.y + layout.samples.height, layout.sampleStrip.y);
}

TEST(MainLayout, AnOddWidthIsSplitTruncatedAndTheMinimumFollowsTheStatusBar)
{
    // 1281 - 20 - 180 leaves 1081 for two decks. Half of it is truncated to 540, so the console
    // stays at 550 as it does at 1280.
    const MainLayout layout = ComputeLayout(1281, 700, true, false);
    EXPECT_EQ(layout.console.x, 550);
    EXPECT_EQ(layout.deckA.width, 540);
    // The minimum is the full decks with a margin above and below, 5 + 400 + 5. The last argument
    // adds the status bar's 30 pixels, giving 440.
    EXPECT_EQ(layout.minimumHeight, 410);
    EXPECT_EQ(ComputeLayout(1281, 700, true, true).minimumHeight, 440);
}

// A panel has a tab while it is docked, and video must be enabled as well. The flags are indexed
// library, samples, effects, video, and the expected tabs keep that order.
TEST(MainLayout, TabsFollowTheDockedPanels)
{
    using T = MainTabs;
    struct Case {
        const char* name;
        bool floating[4];
        bool video;
        std::vector<int> tabs;
    } cases[] = {
        { "all docked", { false, false, false, false }, false, { T::kLibrary, T::kSamples, T::kEffects } },
        { "all docked, video on", { false, false, false, false }, true,
          { T::kLibrary, T::kSamples, T::kEffects, T::kVideo } },
        { "library floats", { true, false, false, false }, false, { T::kSamples, T::kEffects } },
        { "samples and effects float", { false, true, true, false }, true, { T::kLibrary, T::kVideo } },
        { "all float", { true, true, true, false }, false, {} },
        { "all float, video too", { true, true, true, true }, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T::Panels panels;
        for (int i = 0; i < 4; ++i)
            panels.floating[i] = c.floating[i];
        panels.videoEnabled = c.video;
        EXPECT_EQ(T::TabsFor(panels), c.tabs);
    }
}

TEST(MainLayout, TheSelectionStaysOrMovesToTheFirstTab)
{
    using T = MainTabs;
    EXPECT_EQ(T::SelectionAfter({ T::kSamples, T::kEffects }, T::kLibrary), T::kSamples) << "the selected one went";
    EXPECT_EQ(T::SelectionAfter({ T::kLibrary, T::kEffects }, T::kEffects), T::kEffects) << "another one went";
    // With no tab left there is nothing to fall back on, so the result is kNone and not the old
    // selection.
    EXPECT_EQ(T::SelectionAfter({}, T::kLibrary), T::kNone);
    EXPECT_EQ(T::UndockCaption(T::kSamples), std::string("Undock Sample List"));
    // The number is written out, so renumbering this command fails the test.
    EXPECT_EQ(T::UndockCommand(T::kSamples), 1683);
}

// One MainTabs object goes through the calls in order, because the result depends on what it
// remembered earlier. The arguments are whether tabs remain, the current client height and the
// minimum height. The result is the height to resize to, or 0 to leave the window alone.
TEST(MainLayout, TheLastTabGoingShrinksTheWindowAndTheFirstBackRestoresIt)
{
    MainTabs tabs;
    EXPECT_EQ(tabs.EvTabsChanged(true, 700, 440), 0) << "tabs stay: no resize";
    EXPECT_EQ(tabs.EvTabsChanged(false, 700, 440), 440);
    EXPECT_TRUE(tabs.IsTabAreaHidden());
    // This repeated call passes the shrunken height. It must not replace the remembered 700, or
    // the next call would restore 440.
    EXPECT_EQ(tabs.EvTabsChanged(false, 440, 440), 0) << "still none: no resize";
    EXPECT_EQ(tabs.EvTabsChanged(true, 440, 440), 700);
    EXPECT_FALSE(tabs.IsTabAreaHidden());
}

// ---- The real window

int ClientHeight(MainDialog& main)
{
    int width = 0, height = 0;
    main.GetClientSize(width, height);
    return height;
}

std::vector<std::string> TabCaptions(MainDialog& main)
{
    std::vector<std::string> captions;
    for (unsigned i = 0; i < main.GetTabBar().GetTabCount(); ++i)
        captions.push_back(main.GetTabBar().GetTabAtIndex(i)->szCaption);
    return captions;
}

std::string SelectedCaption(MainDialog& main)
{
    // The selected tab can be null, as when every panel floats. An empty string then stands for no
    // selection.
    const LTab* tab = main.GetTabBar().GetSelectedTab();
    return tab != nullptr ? tab->szCaption : "";
}

TEST(MainLayout, FloatingEveryPanelHidesTheTabBarAndDockingOneRestoresTheHeight)
{
    REQUIRE_GUI();
    // Not the first start: that one fills the screen after opening and
    // would take back the height set here.
    LUserSettingSetString("Settings", "FirstRun", "1");
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    int width = 0, height = 0;
    main.GetClientSize(width, height);
    // Keeps the width and sets a height well above the minimum, so that the later shrink and the
    // return to 700 can be told apart.
    main.SetClientSizePixels(width, 700);
    // A resize takes effect while the event loop runs, so the height is polled here and after the
    // later commands instead of being read once.
    ASSERT_TRUE(RunLoopUntil([&] { return ClientHeight(main) == 700; }));
    EXPECT_EQ(TabCaptions(main), std::vector<std::string>({ "Audio Library", "Loops and Samples", "Deck Effects" }));
    // Selects a tab other than the first, so that undocking the library can show that the
    // selection is kept rather than reset.
    main.SendCommand(MainDialog::kCmdSelectEffectsTab);
    EXPECT_EQ(SelectedCaption(main), "Deck Effects");

    // Undocking another panel keeps the selection; undocking the selected
    // one selects the first tab left.
    main.SendCommand(MainDialog::kCmdUndockLibrary);
    EXPECT_EQ(SelectedCaption(main), "Deck Effects");
    main.SendCommand(MainDialog::kCmdUndockEffects);
    EXPECT_EQ(TabCaptions(main), std::vector<std::string>({ "Loops and Samples" }));
    EXPECT_EQ(SelectedCaption(main), "Loops and Samples");
    EXPECT_TRUE(main.GetSoundClipList().IsWindowVisible());

    // The last docked panel goes, which is the step that hides the tab bar and shrinks the window.
    main.SendCommand(MainDialog::kCmdUndockSamples);
    EXPECT_TRUE(TabCaptions(main).empty());
    EXPECT_FALSE(main.IsControlShown(MainDialog::kIdTabBar));
    EXPECT_TRUE(main.GetTabState().IsTabAreaHidden());
    EXPECT_TRUE(RunLoopUntil([&] { return ClientHeight(main) == MainLayout::kMinHeightWithStatusBar; }))
        << ClientHeight(main);
    EXPECT_FALSE(MainDialog::s_smallMode) << "the decks keep their full height";
    ScreenshotOf(main.GetGtkWindow(), "MainLayout-decks-only");

    // Docking the samples brings their tab back, selected, at the old height.
    main.SendCommand(MainDialog::kCmdDockSamples);
    EXPECT_EQ(TabCaptions(main), std::vector<std::string>({ "Loops and Samples" }));
    EXPECT_EQ(SelectedCaption(main), "Loops and Samples");
    EXPECT_TRUE(main.IsControlShown(MainDialog::kIdTabBar));
    EXPECT_TRUE(RunLoopUntil([&] { return ClientHeight(main) == 700; })) << ClientHeight(main);

    // A tab is already selected here, so this shows that docking moves the selection even when the
    // old one is still valid.
    main.SendCommand(MainDialog::kCmdDockLibrary);
    EXPECT_EQ(SelectedCaption(main), "Audio Library") << "the docked panel's tab is selected";

    main.Quit();
    LUserSettingDeleteItem("Settings", "FirstRun");
}

TEST(MainLayout, TheTabContextMenuOffersToUndockItsPanel)
{
    REQUIRE_GUI();
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    LTabBar& bar = main.GetTabBar();
    // Names the tab directly, without a click. The menu must then offer to undock this tab's
    // panel.
    bar.pContextTab = bar.GetTabWithDataTag(MainTabs::kSamples);
    main.SendCommand(MainDialog::kCmdTabContextMenu);
    GtkWidget* menu = LMenu::GetOpenPopup();
    ASSERT_NE(menu, nullptr);
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    // Stops the test on a wrong count, since the lines below read the first item's data.
    ASSERT_EQ(g_list_length(items), 1u);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items->data)), "Undock Sample List");
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(items->data)));
    // Frees the list alone; the menu still owns the items in it.
    g_list_free(items);
    gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    // Lets the loop run until the popup is gone, before the main window quits.
    RunLoopUntil([] { return LMenu::GetOpenPopup() == nullptr; });

    main.Quit();
}

// Repeats the 563 and 564 threshold on the real window, where the deck's allocated height shows
// whether the computed layout reached the widgets.
TEST(MainLayout, TheWindowAt1280By800AndAtClientHeights563And564)
{
    REQUIRE_GUI();
    // Not the first start, whose screen fill would take back the sizes set here.
    LUserSettingSetString("Settings", "FirstRun", "1");
    MainTestWindow main;
    ASSERT_TRUE(main.Open());
    struct Case {
        int height; // the layout area's
        int deckHeight;
        const char* picture;
    } cases[] = {
        { 563, 340, "MainLayout-563" },
        { 564, 400, "MainLayout-564" },
        { 800 - 60, 400, "MainLayout-1280x800" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // The layout area is the client less the status bar.
        const int client = c.height + main.GetStatusbarHeightPixels();
        // Lowered before the resize, so that the window's minimum cannot hold back the size
        // requested next.
        main.SetMinimumClientSize(600, 300);
        main.SetClientSizePixels(1280, client);
        ASSERT_TRUE(RunLoopUntil([&] { return ClientHeight(main) == client; })) << ClientHeight(main);
        main.Relayout();
        // GTK allocates sizes as the loop runs, so the deck's height is waited for after the
        // relayout.
        EXPECT_TRUE(RunLoopUntil([&] {
            return gtk_widget_get_allocated_height(main.GetDeckPanel(0).GetPlacedView()) == c.deckHeight;
        })) << gtk_widget_get_allocated_height(main.GetDeckPanel(0).GetPlacedView());
        EXPECT_EQ(MainDialog::s_smallMode, c.deckHeight == 340);
        ScreenshotOf(main.GetGtkWindow(), c.picture);
    }
    main.Quit();
    LUserSettingDeleteItem("Settings", "FirstRun");
}

} // namespace
