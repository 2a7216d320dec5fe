#pragma once
// Keyboard and wheel input of the main window: Escape leaves the full-screen
// video or empties the search box of the pane in front, Ctrl+A selects all
// in the list in front, Ctrl+F focuses the search box in front, every other
// key runs the command the keyboard list maps it to, and the wheel scrolls
// the list of the selected tab. Main thread only.

#include "LKey.h"

#include <cstddef>

class VKeyCommands;

// What the input reads and drives in the main window and its floating windows.
class VKeyInputHost {
public:
    enum Window { kMainWindow, kLibraryWindow, kSampleWindow, kEffectWindow, kVideoControlsWindow,
                  kVideoDisplayWindow, kOtherWindow };
    enum Tab { kNoTab = -1, kTabLibrary = 0, kTabSamples = 1, kTabEffects = 2, kTabVideo = 4 };

    virtual ~VKeyInputHost() = default;
    // The front window of the program; a floating window counts while shown.
    virtual Window ActiveWindow() = 0;
    virtual bool IsFloatingShown(Window window) = 0;
    virtual int SelectedTab() = 0;
    virtual bool IsVideoFullScreen() = 0;
    virtual void LeaveVideoFullScreen() = 0;
    // A text field of the main window has the keyboard focus.
    virtual bool IsTextFieldFocused() = 0;
    // Off while a library cell is edited or its search field has the focus.
    virtual bool AreShortcutsEnabled() = 0;
    // Runs the first map entry of key; false when none matches.
    virtual bool RunMappedKey(LKey key, const LKeyToCommandMap* map, size_t count) = 0;
    virtual void EnableControls() = 0;

    // Each pane either docked (floating false) or in its floating window.
    virtual void ClearLibrarySearch(bool floating) = 0;
    virtual void ClearSampleSearch(bool floating) = 0;
    virtual void FocusLibrarySearch(bool floating) = 0;
    virtual void FocusSampleSearch(bool floating) = 0;
    virtual size_t LibraryRowCount(bool floating) = 0;
    virtual void SelectAllLibraryRows(bool floating) = 0;
    virtual size_t PadCount(bool floating) = 0;
    virtual void SelectAllPads(bool floating) = 0;
    virtual size_t DeckEffectCount() = 0;
    virtual void SelectAllDeckEffects(bool floating) = 0;
    virtual size_t VideoRowCount(bool floating) = 0;
    virtual void SelectAllVideoRows(bool floating) = 0;

    // The docked lists under the wheel.
    virtual void ScrollLibrary(bool down) = 0;
    virtual void PadListWheel(int delta) = 0;
    virtual void ScrollVideoList(bool down) = 0;
};

class VKeyInput {
public:
    static constexpr uint32_t kKeyEscape = 0x35000000, kKeySelectAll = 0x00010041, kKeySearch = 0x00010046;

    VKeyInput(VKeyCommands& keys, VKeyInputHost& host) : m_keys(keys), m_host(host) { }

    bool EvKeyDown(LKey key);
    bool EvKeyRepeat(LKey key) { return MapKey(key); }
    bool EvKeySelectAll();
    bool EvKeySearch();
    void EvMouseWheel(int x, int y, int delta);
    // A key through the keyboard list's map (rebuilt first when stale).
    bool MapKey(LKey key);
    // Escape's own meaning: empties the search box of the pane in front;
    // false when no pane with one is in front.
    bool ClearSearchInFront();

private:
    bool InFront(VKeyInputHost::Window floating, int tab);

    VKeyCommands& m_keys;
    VKeyInputHost& m_host;
};
