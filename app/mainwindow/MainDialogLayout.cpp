// The main window's layout, its tab bar and the panels that float in windows
// of their own.
#include "MainDialog.h"

#include "MainDialogVideo.h"
#include "MainSampleList.h"

#include "LUserSetting.h"

#include "VBottomPanelButtons.h"

#include "LMenu.h"

namespace {

// Stores the state as "1" or "0" under "Settings". The open and hide methods of the library,
// sample and effect windows each write their own record.
void WriteFloating(const char* record, bool floating)
{
    LUserSettingSetString("Settings", record, floating ? "1" : "0");
}

} // namespace

void MainDialog::LayoutControls(int width, int height)
{
    const bool hasStatusBar = HasStatusBar();
    const MainLayout layout = ComputeLayout(width, height, !m_tabs.IsTabAreaHidden(), hasStatusBar);
    if (m_tabs.IsTabAreaHidden()) {
        // Only the decks are left: the window stays at their height.
        int clientWidth = 0, clientHeight = 0;
        GetClientSize(clientWidth, clientHeight);
        // Only a taller window is cut down, so a layout run again at the new height finds nothing
        // to change and does not resize once more.
        if (clientHeight > layout.minimumHeight)
            SetClientSizePixels(clientWidth, layout.minimumHeight);
    }
    s_smallMode = layout.smallMode;
    // A panel without a root view is skipped; it gets its place in a later layout, once it exists.
    auto place = [](LEmbeddedWindow& window, const MainRect& r) {
        if (window.GetRootView() != nullptr)
            window.MovePixels(r.x, r.y, r.width, r.height);
    };
    place(m_soundClipStrip, layout.sampleStrip);
    place(m_deckPanels[0], layout.deckA);
    place(m_consoleStrip, layout.console);
    place(m_deckPanels[1], layout.deckB);
    MoveControlPixels(kIdTabBar, layout.tabBar.x, layout.tabBar.y, layout.tabBar.width, layout.tabBar.height);
    const MainRect& library = layout.library;
    m_tabPanels[0]->MovePanel(library.x, library.y, library.width, library.height);
    place(m_soundClips, layout.samples);
    PlaceTabPanel(MainTabs::kEffects, layout.effects);
    PlaceTabPanel(MainTabs::kVideo, layout.video);
}

// The place is kept even for a panel not built yet, so that it is known when the panel is made;
// only a built one is moved now. Layout therefore never forces the effects or video panel into
// being.
void MainDialog::PlaceTabPanel(int tag, const MainRect& place)
{
    const int slot = TabPanelSlot(tag);
    m_tabPanelPlace[slot] = place;
    m_tabPanelPlaced[slot] = true;
    if (m_tabPanelBuilt[slot])
        m_tabPanels[slot]->MovePanel(place.x, place.y, place.width, place.height);
}

int MainDialog::SelectedTag() const
{
    const LTab* tab = m_tabBar.GetSelectedTab();
    return tab != nullptr ? int(tab->dataTag) : MainTabs::kNone;
}

// A window that exists but is hidden counts as docked, since hiding is how the panels are put
// back. The video controls answer for themselves. The casts give the three window types one common
// pointer type, which the chained conditional needs.
bool MainDialog::IsFloatingShown(int tag)
{
    if (tag == MainTabs::kVideo)
        return m_video->IsVideoControlsVisible();
    VFloatingWindow* window = tag == MainTabs::kLibrary   ? static_cast<VFloatingWindow*>(&m_floatingPlaylist)
                              : tag == MainTabs::kSamples ? static_cast<VFloatingWindow*>(&m_floatingSamples)
                              : tag == MainTabs::kEffects ? static_cast<VFloatingWindow*>(&m_floatingEffects)
                                                          : nullptr;
    return window != nullptr && window->HasWindow() && window->IsWindowVisible();
}

void MainDialog::ShowDockedPanel(int tag, bool show)
{
    switch (tag) {
    case MainTabs::kLibrary:
        m_tabPanels[0]->ShowPanel(show);
        break;
    case MainTabs::kSamples:
        if (m_soundClips.GetRootView() != nullptr)
            m_soundClips.ShowWindow(show);
        if (m_soundClipStrip.GetRootView() != nullptr)
            m_soundClipStrip.ShowWindow(show);
        break;
    case MainTabs::kEffects:
        // One not built yet is hidden already.
        if (show || m_tabPanelBuilt[1])
            BuildTabPanel(tag).ShowPanel(show);
        break;
    case MainTabs::kVideo:
        // With video disabled, a panel already built is hidden even when show is true, and one not
        // built stays unbuilt.
        if ((show && IsVideoEnabled()) || m_tabPanelBuilt[2])
            BuildTabPanel(tag).ShowPanel(show && IsVideoEnabled());
        break;
    default:
        break;
    }
}

// Only fills the bar. Removing the tabs loses the selection, so RebuildTabs reads it beforehand
// and restores it.
void MainDialog::RebuildTabbar()
{
    MainTabs::Panels panels;
    for (int i = 0; i < MainTabs::kPanelCount; ++i)
        panels.floating[i] = IsFloatingShown(MainTabs::kTags[i]);
    panels.videoEnabled = IsVideoEnabled();
    m_tabBar.RemoveAllTabs();
    for (int tag : MainTabs::TabsFor(panels))
        m_tabBar.AddTab(MainTabs::Caption(tag), uint32_t(tag));
}

void MainDialog::RebuildTabs()
{
    const int selected = SelectedTag();
    RebuildTabbar();
    std::vector<int> tabs;
    for (unsigned i = 0; i < m_tabBar.GetTabCount(); ++i)
        tabs.push_back(int(m_tabBar.GetTabAtIndex(i)->dataTag));
    // No selection is passed on as 0. The answer may differ from the old tab, as that one may just
    // have left the bar for its own window.
    const int next = MainTabs::SelectionAfter(tabs, selected == MainTabs::kNone ? 0 : selected);
    if (next != MainTabs::kNone)
        m_tabBar.SelectTabWithDataTag(uint32_t(next));
    // Called even when no tab is left, so that the panels are hidden and the tab area is closed.
    EvTabChanged();
}

void MainDialog::EvTabChanged()
{
    const int tag = SelectedTag();
    // Every tag is visited, so the panel of the previous tab is hidden in the same pass that shows
    // the new one.
    for (int each : MainTabs::kTags)
        ShowDockedPanel(each, each == tag);
    const bool anyTab = m_tabBar.GetTabCount() > 0;
    ShowControl(kIdTabBar, anyTab);

    int clientWidth = 0, clientHeight = 0;
    GetClientSize(clientWidth, clientHeight);
    // Taken before EvTabsChanged, which may change it; the comparison below finds out whether the
    // tab area has just appeared or gone.
    const bool wasHidden = m_tabs.IsTabAreaHidden();
    const int minimum = MainLayout::MinimumHeight(HasStatusBar());
    const int resizeTo = m_tabs.EvTabsChanged(anyTab, clientHeight, minimum);
    const bool live = HasWindow() && !m_destroyed;
    if (m_tabs.IsTabAreaHidden() != wasHidden) {
        // The decks alone may be lower than the window's usual minimum.
        SetMinimumClientSize(kMinWidth, m_tabs.IsTabAreaHidden() ? minimum : kMinHeight + GetStatusbarHeightPixels());
        // The new minimum is set first, because the old one could keep the window from shrinking
        // to the decks' height. A resizeTo of 0 or less means the size stays.
        if (resizeTo > 0 && live)
            SetClientSizePixels(clientWidth, resizeTo);
    } else if (m_libraryWasFloating && live &&
               clientHeight < MainLayout::kNormal.deckHeight + MainLayout::kTabBarHeight + MainLayout::kRefitExtra) {
        // The library was floating at the last tab change, and the window is now too low for the
        // decks, the tab bar and the extra height, so it is laid out again and brought within the
        // work area.
        RefitToScreen();
    }
    // Written only after the test above, which needs the value from the previous call.
    m_libraryWasFloating = IsFloatingShown(MainTabs::kLibrary);
    if (live)
        Relayout();
}

void MainDialog::RefitToScreen()
{
    Relayout();
    ConstrainToWorkArea();
}

void MainDialog::EvTabRightClicked()
{
    const LTab* tab = m_tabBar.pContextTab;
    if (tab == nullptr)
        return;
    const int tag = int(tab->dataTag);
    if (tag == MainTabs::kVideo && !IsVideoEnabled())
        return;
    const int command = MainTabs::UndockCommand(tag);
    _GtkWidget* menu = LMenu::Create();
    LMenu::AddItem(menu, command, MainTabs::UndockCaption(tag));
    // The item is greyed while the panel already floats.
    LMenu::EnableItem(menu, command, !IsFloatingShown(tag));
    LMenu::Popup(*this, menu);
}

void MainDialog::SelectTabCommand(int tag)
{
    if (tag == MainTabs::kVideo && !IsVideoEnabled())
        return;
    // A floating panel has no tab to select, and a lone tab is already the one shown.
    if (IsFloatingShown(tag) || m_tabBar.GetTabCount() <= 1)
        return;
    m_tabBar.SelectTabWithDataTag(uint32_t(tag));
    EvTabChanged();
}

void MainDialog::OpenFloatingAudioLibrary()
{
    if (IsFloatingShown(MainTabs::kLibrary))
        return;
    m_floatingPlaylist.Open(this, VFloatingPlaylistWindow::kSection, *this, m_audioLibrary, kCmdDockLibrary);
    RefreshAudioLibrary();
    // Comes after Open, because the tab bar is filled from what IsFloatingShown reports; rebuilt
    // earlier, it would still count the library as docked.
    RebuildTabs();
    if (HasWindow() && !m_destroyed)
        RefitToScreen();
    WriteFloating("IsPlaylistFloating", true);
}

// Call it once the floating window is hidden, since RebuildTabs asks the windows themselves which
// panels are docked. With a single tab, RebuildTabs has already selected and shown it, so the
// second selection is left out.
void MainDialog::PanelDocked(int tag, const char* record)
{
    RebuildTabs();
    WriteFloating(record, false);
    // The panel that came back is the one shown.
    if (m_tabBar.GetTabCount() > 1) {
        m_tabBar.SelectTabWithDataTag(uint32_t(tag));
        EvTabChanged();
    }
}

void MainDialog::HideFloatingAudioLibrary()
{
    if (!IsFloatingShown(MainTabs::kLibrary))
        return;
    m_floatingPlaylist.HideFloatingWindow();
    RefreshAudioLibrary();
    PanelDocked(MainTabs::kLibrary, "IsPlaylistFloating");
}

void MainDialog::ToggleAudioLibraryWindow()
{
    if (IsFloatingShown(MainTabs::kLibrary))
        HideFloatingAudioLibrary();
    else
        OpenFloatingAudioLibrary();
}

void MainDialog::OpenFloatingSoundClipList()
{
    if (IsFloatingShown(MainTabs::kSamples))
        return;
    // Starts empty, so a docked strip that does not exist yet leaves the floating window with no
    // search.
    char search[VBottomPanel::kSearchBytes] = {};
    if (m_soundClipStrip.GetRootView() != nullptr)
        m_soundClipStrip.GetSearchString(search);
    m_floatingSamples.VFloatingWindow::Open(this, VFloatingSoundClipWindow::kSection, kCmdDockSamples);
    // The pads move with the list: play, loop, sync and volume states too.
    GetSampleList().RefreshClipList();
    // The search text and the selection are carried over after the list is refreshed, and the
    // filter is then run again with that text.
    m_floatingSamples.GetBottomPanel().SetSearchString(search);
    if (m_soundClips.GetRootView() != nullptr)
        m_floatingSamples.GetSoundClipList().CmUpdateSelection(m_soundClips);
    m_floatingSamples.EvRefreshSearch();
    m_floatingSamples.UpdateToolTips();
    RebuildTabs();
    WriteFloating("IsCliplistFloating", true);
    VSoundClipGUI::SetFloating(true);
}

void MainDialog::HideFloatingSoundClipList()
{
    if (!IsFloatingShown(MainTabs::kSamples))
        return;
    char search[VBottomPanel::kSearchBytes] = {};
    // Read while the floating window is still open, then handed to the docked strip below.
    m_floatingSamples.GetBottomPanel().GetSearchString(search);
    m_floatingSamples.HideFloatingWindow();
    // Without a docked list there is nothing to receive the search and selection, but the tabs and
    // the stored record are still updated.
    if (m_soundClips.GetRootView() != nullptr) {
        GetSampleList().RefreshClipList();
        m_soundClipStrip.SetSearchString(search);
        m_soundClips.CmUpdateSelection(m_floatingSamples.GetSoundClipList());
        m_soundClips.EvRefreshSearch(search);
    }
    VSoundClipGUI::SetFloating(false);
    PanelDocked(MainTabs::kSamples, "IsCliplistFloating");
}

// Unlike the samples, no content is copied across: the docked and the floating panel are bound to
// the same deck chain.
void MainDialog::OpenFloatingEffectChain()
{
    if (IsFloatingShown(MainTabs::kEffects))
        return;
    m_floatingEffects.VFloatingWindow::Open(this, VFloatingEffectChainWindow::kSection, kCmdDockEffects);
    RebuildTabs();
    WriteFloating("IsEffectChainFloating", true);
}

void MainDialog::HideFloatingEffectChain()
{
    if (!IsFloatingShown(MainTabs::kEffects))
        return;
    // Hidden first, so that PanelDocked finds the effects docked and gives them their tab again.
    m_floatingEffects.HideFloatingWindow();
    PanelDocked(MainTabs::kEffects, "IsEffectChainFloating");
}
