#pragma once
// What keys and the wheel reach in the main window and its floating
// windows: the selected tab and the library, sample and deck-effect panes,
// docked or floating. A key taken from a floating window is answered as
// that window's while it runs; every other key is the main window's.

#include "VKeyInput.h"

class MainDialog;
class VAudioLibraryGui;
class VFloatingWindow;
class VMultiEffectGUI;
class VSoundClipBottomPanel;
class VSoundClipGUI;

class MainDialogKeyHost final : public VKeyInputHost {
public:
    explicit MainDialogKeyHost(MainDialog& window) : m_window(window) { }

    // The floating window's own kind, kOtherWindow for none of ours.
    Window KindOf(const VFloatingWindow& floating);
    // Runs with the floating window of kind in front.
    template <typename F>
    bool InFloating(Window kind, F&& run)
    {
        const Window before = m_active;
        m_active = kind;
        const bool handled = run();
        m_active = before;
        return handled;
    }

    Window ActiveWindow() override { return m_active; }
    bool IsFloatingShown(Window window) override;
    int SelectedTab() override;
    bool IsVideoFullScreen() override;
    void LeaveVideoFullScreen() override;
    bool IsTextFieldFocused() override;
    bool AreShortcutsEnabled() override;
    bool RunMappedKey(LKey key, const LKeyToCommandMap* map, size_t count) override;
    void EnableControls() override;
    void ClearLibrarySearch(bool floating) override;
    void ClearSampleSearch(bool floating) override;
    void FocusLibrarySearch(bool floating) override;
    void FocusSampleSearch(bool floating) override;
    size_t LibraryRowCount(bool floating) override;
    void SelectAllLibraryRows(bool floating) override;
    size_t PadCount(bool floating) override;
    void SelectAllPads(bool floating) override;
    size_t DeckEffectCount() override;
    void SelectAllDeckEffects(bool floating) override;
    size_t VideoRowCount(bool floating) override;
    void SelectAllVideoRows(bool floating) override;
    void ScrollLibrary(bool down) override;
    void PadListWheel(int delta) override;
    void ScrollVideoList(bool) override { }

private:
    VAudioLibraryGui* Library(bool floating);
    VSoundClipGUI& Pads(bool floating);
    VSoundClipBottomPanel& SampleStrip(bool floating);
    VMultiEffectGUI* Effects(bool floating);

    MainDialog& m_window;
    Window m_active = kMainWindow;
};
