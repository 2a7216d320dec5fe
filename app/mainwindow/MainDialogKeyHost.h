#pragma once
// What keys and the wheel reach in the main window and its floating
// windows: the selected tab and the library, sample and deck-effect panes,
// docked or floating. A key taken from a floating window is answered as
// that window's while it runs; every other key is the main window's. Mapped
// keys run their commands through the shell's command entry.

#include <utility>

#include "KeyInput.h"
#include "MainInputShell.h"
#include "VKeyInput.h"

class LWindow;
class ShellCommands;
class ShellMenus;
class VFloatingWindow;

class MainDialogKeyHost final : public VKeyInputHost {
public:
    // window: the one whose standard keys (help, close) a key not mapped runs.
    MainDialogKeyHost(MainKeyShell& shell, ShellMenus& menus, ShellCommands& commands, KeyInput& keys,
                      LWindow& window, const MainKeyPanes& panes)
        : m_shell(shell), m_menus(menus), m_commands(commands), m_keys(keys), m_window(window), m_panes(panes)
    {
    }

    // The floating window's own kind, kOtherWindow for none of ours.
    Window KindOf(const VFloatingWindow& floating);
    // Runs with the floating window of kind in front.
    template <typename F>
    bool InFloating(Window kind, F&& run)
    {
        return m_keys.InFront(int(kind), std::forward<F>(run));
    }

    Window ActiveWindow() override;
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

    MainKeyShell& m_shell;
    ShellMenus& m_menus;
    ShellCommands& m_commands;
    KeyInput& m_keys;
    LWindow& m_window;
    MainKeyPanes m_panes;
};
