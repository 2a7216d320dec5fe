/*
 * Answers the key input's questions about the panes and carries out its actions on them, taking
 * the docked or the floating copy by a flag. Library and Effects return null for a panel whose
 * window does not exist, and their callers then do nothing or report zero rows. What the panes
 * cannot tell, such as the selected tab or the video list, is asked of the shell, and mapped keys
 * go to the command entry. The window in front is held by KeyInput: InFloating sets it around a
 * call and ActiveWindow reads it back.
 */
#include "MainDialogKeyHost.h"

#include <algorithm>
#include <vector>

#include "MainLayout.h"
#include "MainShellPorts.h"

#include "VAudioLibraryGui.h"

#include "VBottomPanelButtons.h"

#include "VMultiEffectGUI.h"

#include "VFloatingEffectChainWindow.h"
#include "VFloatingPlaylistWindow.h"
#include "VFloatingSoundClipWindow.h"
#include "VVideoGUI.h"

#include "LKeyHandler.h"
#include "LListView.h"
#include "LMenu.h"
#include "LTabBar.h"

// KeyInput holds the front window as a plain number and ActiveWindow casts it back to this enum,
// so the main window must have the same value in both.
static_assert(int(VKeyInputHost::kMainWindow) == KeyInput::kMainWindow);

// Matched by address, not by type: only the three windows held in the panes get a kind, and the
// floating windows' key handler declines any other.
VKeyInputHost::Window MainDialogKeyHost::KindOf(const VFloatingWindow& floating)
{
    if (&floating == &m_panes.floatingLibrary)
        return kLibraryWindow;
    if (&floating == &m_panes.floatingSamples)
        return kSampleWindow;
    if (&floating == &m_panes.floatingEffects)
        return kEffectWindow;
    return kOtherWindow;
}

VKeyInputHost::Window MainDialogKeyHost::ActiveWindow()
{
    return Window(m_keys.Front());
}

bool MainDialogKeyHost::IsFloatingShown(Window window)
{
    switch (window) {
    case kLibraryWindow:
        return m_shell.IsFloatingShown(MainTabs::kLibrary);
    case kSampleWindow:
        return m_shell.IsFloatingShown(MainTabs::kSamples);
    case kEffectWindow:
        return m_shell.IsFloatingShown(MainTabs::kEffects);
    default:
        return false;
    }
}

int MainDialogKeyHost::SelectedTab()
{
    // An empty tab bar gives kNoTab, the key input's own value, instead of the shell's answer.
    return m_panes.tabs.GetTabCount() > 0 ? m_shell.SelectedTag() : kNoTab;
}

bool MainDialogKeyHost::IsTextFieldFocused()
{
    return m_window.IsEditControlFocus();
}

bool MainDialogKeyHost::AreShortcutsEnabled()
{
    return m_keys.ShortcutsEnabled();
}

bool MainDialogKeyHost::RunMappedKey(LKey key, const LKeyToCommandMap* map, size_t count)
{
    // An open menu has the keyboard, as for every window's mapped keys.
    if (LMainMenu::IsMenuOpen())
        return false;
    // A null map makes no pass whatever the count says, and the key goes on to the window's
    // standard keys. The first row with the key's code wins, and the key counts as used whatever
    // its command does.
    for (size_t i = 0; map != nullptr && i < count; ++i)
        if (map[i].key.code == key.code) {
            m_commands.RunCommand(map[i].command, 0);
            return true;
        }
    return LKeyHandler::MapKeyToCommand(m_window, key, nullptr, 0);
}

void MainDialogKeyHost::EnableControls()
{
    m_menus.EnableControls();
}

VAudioLibraryGui* MainDialogKeyHost::Library(bool floating)
{
    // GetPanel hands out a base type, so the cast gives null if the floating window holds another
    // kind of panel.
    VAudioLibraryGui* panel = floating ? dynamic_cast<VAudioLibraryGui*>(&m_panes.floatingLibrary.GetPanel())
                                       : &m_panes.library;
    return panel != nullptr && panel->GetRootView() != nullptr ? panel : nullptr;
}

VSoundClipGUI& MainDialogKeyHost::Pads(bool floating)
{
    return floating ? m_panes.floatingSamples.GetSoundClipList() : m_panes.pads;
}

VSoundClipBottomPanel& MainDialogKeyHost::SampleStrip(bool floating)
{
    return floating ? m_panes.floatingSamples.GetBottomPanel() : m_panes.sampleStrip;
}

// The docked panel comes through GetDeckEffectsPanel, which calls BuildTabPanel first, so even a
// count can have it built. The inner list panel is checked too, because callers use its list
// directly.
VMultiEffectGUI* MainDialogKeyHost::Effects(bool floating)
{
    VMultiEffectGUI* panel = floating ? dynamic_cast<VMultiEffectGUI*>(&m_panes.floatingEffects.GetPanel())
                                      : &m_shell.GetDeckEffectsPanel();
    return panel != nullptr && panel->HasWindow() && panel->GetCurrent().HasWindow() ? panel : nullptr;
}

void MainDialogKeyHost::ClearLibrarySearch(bool floating)
{
    VAudioLibraryGui* panel = Library(floating);
    if (panel == nullptr)
        return;
    // Must be read before the text is cleared, or it would be false each time and the list would
    // stay filtered.
    const bool searching = !panel->GetSearchText().empty();
    panel->SetSearchText("");
    // Text set by the program runs no command of the box: the list is
    // filtered again as when the user empties it.
    if (searching)
        panel->GetBottomPanel().Command(VBottomPanel::kSearchChangedCommand, 0);
}

void MainDialogKeyHost::ClearSampleSearch(bool floating)
{
    SampleStrip(floating).ClearSearchString();
    if (floating)
        m_panes.floatingSamples.EvRefreshSearch();
}

void MainDialogKeyHost::FocusLibrarySearch(bool floating)
{
    if (VAudioLibraryGui* panel = Library(floating)) {
        VAudioBottomPanel& strip = panel->GetBottomPanel();
        strip._SetFocus(strip.FindControl(VBottomPanel::kSearchInputId));
    }
}

void MainDialogKeyHost::FocusSampleSearch(bool floating)
{
    SampleStrip(floating).SetFocusToSearchInput();
}

size_t MainDialogKeyHost::LibraryRowCount(bool floating)
{
    VAudioLibraryGui* panel = Library(floating);
    const LListView* list = panel != nullptr ? panel->GetList() : nullptr;
    return list != nullptr ? size_t(list->GetCount()) : 0;
}

void MainDialogKeyHost::SelectAllLibraryRows(bool floating)
{
    VAudioLibraryGui* panel = Library(floating);
    if (LListView* list = panel != nullptr ? panel->GetList() : nullptr) {
        list->SelectAll();
        // The rows were selected on the list itself, so the panel has to take over the new
        // selection afterwards.
        panel->UpdatePlayitemSelection();
    }
}

size_t MainDialogKeyHost::PadCount(bool floating)
{
    const VSoundClipGUI& pads = Pads(floating);
    return pads.HasWindow() ? size_t(pads.GetRowCount()) : 0;
}

void MainDialogKeyHost::SelectAllPads(bool floating)
{
    Pads(floating).CmSelectAll();
    m_shell.PadSelectionChanged();
}

size_t MainDialogKeyHost::DeckEffectCount()
{
    // No flag is passed here: the floating list is counted while its window is shown, otherwise
    // the docked one.
    VMultiEffectGUI* panel = Effects(IsFloatingShown(kEffectWindow));
    return panel != nullptr ? size_t(panel->GetCurrent().LVGetCount(VMultiEffectPanelCurrent::kListId)) : 0;
}

void MainDialogKeyHost::SelectAllDeckEffects(bool floating)
{
    VMultiEffectGUI* panel = Effects(floating);
    if (panel == nullptr)
        return;
    // One editor update for the whole selection, not one per row.
    panel->bHoldEditor = true;
    panel->GetCurrent().LVSelectAll(VMultiEffectPanelCurrent::kListId);
    // The hold ends before the single update that follows, which then sees the final selection.
    panel->bHoldEditor = false;
    panel->UpdateEffectEditor();
}

void MainDialogKeyHost::ScrollLibrary(bool down)
{
    // Only the docked library is scrolled from here, never the floating one.
    VAudioLibraryGui* panel = Library(false);
    if (panel == nullptr)
        return;
    if (down)
        panel->ScrollDown();
    else
        panel->ScrollUp();
}

void MainDialogKeyHost::PadListWheel(int delta)
{
    if (m_panes.pads.HasWindow())
        m_panes.pads.EvMouseWheel(0, 0, delta);
}

// The video list shown (docked or floating, whichever is visible) and the
// display's full screen.
bool MainDialogKeyHost::IsVideoFullScreen()
{
    return m_shell.IsVideoFullScreen();
}

void MainDialogKeyHost::LeaveVideoFullScreen()
{
    m_shell.LeaveVideoFullScreen();
}

size_t MainDialogKeyHost::VideoRowCount(bool)
{
    // A negative count is taken as 0; cast straight to size_t, -1 would become the largest value
    // of the type.
    return size_t(std::max(m_shell.VisibleVideoList().GetRowCount(), 0));
}

void MainDialogKeyHost::SelectAllVideoRows(bool)
{
    VVideoGUI& list = m_shell.VisibleVideoList();
    // SelectRows takes row indexes: three rows give 0, 1, 2, and an empty list gives an empty
    // selection.
    std::vector<int> rows(size_t(std::max(list.GetRowCount(), 0)));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    list.SelectRows(rows);
}
