/*
 * Turns the main window's client size into rectangles for its parts, and the set of floating
 * panels into a list of tabs. Compute is plain arithmetic, while EvTabsChanged remembers between
 * calls whether the tab area is hidden and which height to go back to. The tag functions answer an
 * unknown tag with an empty caption or command 0.
 */
#include "MainLayout.h"

#include <algorithm>

#include "MainCommandIds.h"

MainLayout MainLayout::Compute(int width, int height, bool tabAreaShown, bool hasStatusBar)
{
    MainLayout layout;
    layout.minimumHeight = MinimumHeight(hasStatusBar);
    layout.sampleStrip = { kMargin, height - kSampleStripFromBottom, width - 2 * kMargin, kSampleStripHeight };
    // Half of what the console leaves. At width 1000 half is 410 and each deck is 400 wide: deck A
    // covers 5 to 405, the console 410 to 590 and deck B 595 to 995.
    const int half = (width - kConsoleWidth) / 2;
    const int deckWidth = half - 2 * kMargin;
    layout.smallMode = tabAreaShown && height < kSmallBelowHeight;
    const Metrics& m = layout.smallMode ? kSmall : kNormal;
    layout.deckA = { kMargin, kMargin, deckWidth, m.deckHeight };
    layout.console = { half, kMargin, kConsoleWidth, m.deckHeight };
    layout.deckB = { half + kConsoleWidth + kMargin, kMargin, deckWidth, m.deckHeight };
    layout.tabBar = { kMargin, m.tabBarTop, width - 2 * kMargin, kTabBarHeight };
    // Tops and offsets differ per mode, yet the panels end at the same distance from the bottom.
    // At height 600 rest is 174: the library runs from 436 to 595, the samples only to 567, where
    // the sample strip begins.
    const int rest = height - m.panelHeightOffset;
    const int panelWidth = width - 2 * kMargin;
    layout.library = { kMargin, m.panelTop, panelWidth, rest - 15 };
    layout.samples = { kMargin, m.panelTop, panelWidth, rest - 43 };
    layout.effects = { kMargin, m.panelTop, panelWidth, rest - 15 };
    layout.video = { kMargin, m.panelTop - 2, panelWidth, rest - 13 };
    return layout;
}

const char* MainTabs::Caption(int tag)
{
    switch (tag) {
    case kLibrary:
        return "Audio Library";
    case kSamples:
        return "Loops and Samples";
    case kEffects:
        return "Deck Effects";
    case kVideo:
        return "Video Controls";
    default:
        return "";
    }
}

const char* MainTabs::UndockCaption(int tag)
{
    switch (tag) {
    case kLibrary:
        return "Undock Audio Library";
    case kSamples:
        return "Undock Sample List";
    case kEffects:
        return "Undock Effects Window";
    case kVideo:
        return "Undock Video Controls";
    default:
        return "";
    }
}

int MainTabs::UndockCommand(int tag)
{
    switch (tag) {
    case kLibrary:
        return MainCommand::kCmdUndockLibrary;
    case kSamples:
        return MainCommand::kCmdUndockSamples;
    case kEffects:
        return MainCommand::kCmdUndockEffects;
    case kVideo:
        return MainCommand::kCmdUndockVideo;
    default:
        return 0;
    }
}

std::vector<int> MainTabs::TabsFor(const Panels& panels)
{
    std::vector<int> tabs;
    for (int i = 0; i < kPanelCount; ++i) {
        if (kTags[i] == kVideo && !panels.videoEnabled)
            continue;
        // floating goes by position in kTags, not by tag: video has tag 4 but slot 3.
        if (!panels.floating[i])
            tabs.push_back(kTags[i]);
    }
    return tabs;
}

int MainTabs::SelectionAfter(const std::vector<int>& tabs, int selected)
{
    if (tabs.empty())
        return kNone;
    if (std::find(tabs.begin(), tabs.end(), selected) != tabs.end())
        return selected;
    return tabs.front();
}

int MainTabs::EvTabsChanged(bool anyTab, int clientHeight, int minimumHeight)
{
    // Tabs present with the area shown, or absent with it hidden, is no change; a repeated call
    // must not overwrite savedHeight with the shrunken height.
    if (anyTab != tabAreaHidden)
        return 0;
    tabAreaHidden = !anyTab;
    if (tabAreaHidden) {
        savedHeight = clientHeight;
        return minimumHeight;
    }
    // Back to the height the window had before the last tab went; a window
    // never shrunk keeps its height.
    return savedHeight > 0 ? savedHeight : 0;
}
