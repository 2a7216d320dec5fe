#pragma once
// Where the main window's parts go, from the client size alone: decks A and B
// with the console strip between them across the top, the tab bar below
// them and the docked panels under the tab bar. Below a client height of 564
// (with the tab area shown) the decks take the compact height. And which
// tabs the tab bar holds, from which panels float. Pure: no window needed.

#include <vector>

struct MainRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const MainRect&) const = default;
};

struct MainLayout {
    static constexpr int kMargin = 5;
    static constexpr int kConsoleWidth = 180;
    static constexpr int kTabBarHeight = 26;
    static constexpr int kSampleStripHeight = 28;
    static constexpr int kSampleStripFromBottom = 33;
    static constexpr int kSmallBelowHeight = 564;
    static constexpr int kMinHeightWithStatusBar = 440;
    static constexpr int kMinHeightWithoutStatusBar = 410;
    // A client this much taller than deck and tab bar still fits the panels.
    static constexpr int kRefitExtra = 138;

    struct Metrics {
        int deckHeight, tabBarTop, panelTop, panelHeightOffset;
    };
    static constexpr Metrics kNormal = { 400, 410, 436, 426 };
    static constexpr Metrics kSmall = { 340, 350, 376, 366 };

    bool smallMode = false;
    int minimumHeight = kMinHeightWithStatusBar;
    MainRect deckA, console, deckB, tabBar;
    MainRect library, samples, sampleStrip, effects, video;

    // width and height: the client area the panels share (below the menu
    // bar, above the info and status bars).
    static MainLayout Compute(int width, int height, bool tabAreaShown, bool hasStatusBar);
    static int MinimumHeight(bool hasStatusBar)
    {
        return hasStatusBar ? kMinHeightWithStatusBar : kMinHeightWithoutStatusBar;
    }
};

inline MainLayout ComputeLayout(int width, int height, bool tabAreaShown, bool hasStatusBar)
{
    return MainLayout::Compute(width, height, tabAreaShown, hasStatusBar);
}

// The tabs of the docked panels and what changes when they come and go.
class MainTabs {
public:
    enum Tag : int { kLibrary = 0, kSamples = 1, kEffects = 2, kVideo = 4, kNone = -1 };
    static constexpr int kPanelCount = 4;
    static constexpr Tag kTags[kPanelCount] = { kLibrary, kSamples, kEffects, kVideo };
    static const char* Caption(int tag);
    // The tab context menu's item and its command.
    static const char* UndockCaption(int tag);
    static int UndockCommand(int tag);

    struct Panels {
        bool floating[kPanelCount] = {}; // by the order of kTags
        bool videoEnabled = false;
    };
    // The tags shown: every docked panel in kTags order, video only while
    // enabled.
    static std::vector<int> TabsFor(const Panels& panels);
    // The selection after a rebuild: the selected tag while it is still
    // there, else the first tab; kNone without tabs.
    static int SelectionAfter(const std::vector<int>& tabs, int selected);

    // What a change of tabs does to the window's height: the client height
    // to resize to, or 0 for no resize. Keeps the saved height and whether
    // the tab area is hidden.
    int EvTabsChanged(bool anyTab, int clientHeight, int minimumHeight);
    bool IsTabAreaHidden() const { return tabAreaHidden; }
    int SavedHeight() const { return savedHeight; }

private:
    bool tabAreaHidden = false;
    int savedHeight = 0;
};
