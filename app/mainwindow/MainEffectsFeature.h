#pragma once
// The deck and master effects' commands over the window: the Deck Effects
// tab, the chain's panel in use, its ".ecf" files, the Master Effects window
// and the chain files kept between runs, through the shell's ports.

#include <string>
#include <vector>

#include "Effects.h"
#include "MainShellPorts.h"

class DJConsoleGUI;
class InfoBarNotes;
class VFloatingEffectChainWindow;
struct MainEffectsState;

class MainEffectsFeature final : public EffectsTab,
                                 public DeckEffectsPanel,
                                 public EffectChainFiles,
                                 public MasterEffectsWindow,
                                 public StoredChains,
                                 public MasterChainFile {
public:
    // effects: the chains and panels the window keeps; notes: the info bar's,
    // where libraryRestoredCause names the library's restore note; window:
    // the parent of the file choosers, the alerts and the Master Effects window.
    MainEffectsFeature(ShellTabs& tabs, ShellEffects& shell, ShellStatus& status, MainEffectsState& effects,
                       VFloatingEffectChainWindow& floatingEffects, InfoBarNotes& notes, DJConsoleGUI& strip,
                       LWindow& window, const char* libraryRestoredCause)
        : m_tabs(tabs),
          m_shell(shell),
          m_status(status),
          m_state(effects),
          m_floatingEffects(floatingEffects),
          m_notes(notes),
          m_strip(strip),
          m_window(window),
          m_libraryRestoredCause(libraryRestoredCause),
          m_effects(*this, *this, *this, *this, *this, *this)
    {
    }
    MainEffectsFeature(const MainEffectsFeature&) = delete;
    MainEffectsFeature& operator=(const MainEffectsFeature&) = delete;

    Effects& Feature() { return m_effects; }

    void ShowEffectsTab() override;

    void AddSelectedDeckEffect() override;
    void RemoveSelectedDeckEffect() override;
    void RefreshAvailableEffects() override;
    void ClearDeckEffects() override;
    void HideEffectDisplay() override;
    bool HasFloatingPanel() const override;
    bool Floats() const override;
    void TakeOverSelection(bool floating) override;
    void ShowFloating(bool floating) override;

    bool ChainHasEffects() const override;
    bool ChooseExportFile(std::string& path) override;
    bool ChooseImportFile(std::string& path) override;
    void RememberFolder(const std::string& path) override;
    void Export(const std::string& path) override;
    void Import(const std::string& path) override;

    bool IsShown() const override;
    void Open() override;
    void Hide() override;
    void AddSelectedMasterEffect() override;
    void RemoveSelectedMasterEffect() override;
    void ClearMasterEffects() override;
    void CheckMenuItem(bool on) override;
    void LightStripButton(bool on) override;

    std::vector<StoredChain> ChainsToSave() const override;
    bool Write(const StoredChain& chain) override;
    bool WriteRecovery(const StoredChain& chain) override;
    bool WindowGone() const override;
    void AlertWriteError() override;
    void LogWriteError(const std::string& told) override;
    std::string LibraryRestoredNote() const override;
    void TellInInfoBar(const std::string& text, bool replacingLibraryNote) override;

    bool HasConsole() const override;
    bool Exists(const std::string& path) const override;
    bool ReadsWhole(const std::string& path) const override;
    bool Load(const std::string& path) override;
    bool Save(const std::string& path) override;
    void Rename(const std::string& from, const std::string& to) override;
    void Loaded() override;

private:
    ShellTabs& m_tabs;
    ShellEffects& m_shell;
    ShellStatus& m_status;
    MainEffectsState& m_state;
    VFloatingEffectChainWindow& m_floatingEffects;
    InfoBarNotes& m_notes;
    DJConsoleGUI& m_strip;
    LWindow& m_window;
    const char* m_libraryRestoredCause;
    Effects m_effects;
};
