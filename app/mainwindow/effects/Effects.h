#pragma once
// The deck effect chain's commands (add, delete and clear the panel's
// effects, refresh the effects to add, export and import ".ecf" files), each
// showing the Deck Effects tab first, and the Master Effects window's (open
// and close it, add, delete and clear its effects while it shows); their
// command rows and the window's closed message.

#include <string>
#include <vector>

class CommandTable;

// The tab area around the deck effects.
class EffectsTab {
public:
    virtual ~EffectsTab() = default;
    // Selects the Deck Effects tab, unless the panel floats in its window.
    virtual void ShowEffectsTab() = 0;
};

// The deck effect chain's panel in use: the floating one while its window
// shows, else the tab's.
class DeckEffectsPanel {
public:
    virtual ~DeckEffectsPanel() = default;
    // The effect selected among those to add, at the chain's end.
    virtual void AddSelectedDeckEffect() = 0;
    virtual void RemoveSelectedDeckEffect() = 0;
    virtual void RefreshAvailableEffects() = 0;
    virtual void ClearDeckEffects() = 0;
    // Closes the effect editor of the panel in use.
    virtual void HideEffectDisplay() = 0;
    // The floating window's panel is there.
    virtual bool HasFloatingPanel() const = 0;
    // Its window shows.
    virtual bool Floats() const = 0;
    // The panel now in use (the floating one when floating) lists the chain
    // and selects what the other one had selected.
    virtual void TakeOverSelection(bool floating) = 0;
    // The panels' context menus offer docking while floating; the docked
    // panel shows only while not.
    virtual void ShowFloating(bool floating) = 0;
};

// The deck chain as ".ecf" files the user names.
class EffectChainFiles {
public:
    virtual ~EffectChainFiles() = default;
    virtual bool ChainHasEffects() const = 0;
    // The file the save (open) box gives, starting in the folder last used;
    // false when the user cancels.
    virtual bool ChooseExportFile(std::string& path) = 0;
    virtual bool ChooseImportFile(std::string& path) = 0;
    // The folder the next box starts in.
    virtual void RememberFolder(const std::string& path) = 0;
    // Writes the chain there; the user is told when it could not be.
    virtual void Export(const std::string& path) = 0;
    // Appends the file's effects under a progress box; the panel shows them.
    virtual void Import(const std::string& path) = 0;
};

// The Master Effects window.
class MasterEffectsWindow {
public:
    virtual ~MasterEffectsWindow() = default;
    virtual bool IsShown() const = 0;
    virtual void Open() = 0;
    virtual void Hide() = 0;
    virtual void AddSelectedMasterEffect() = 0;
    virtual void RemoveSelectedMasterEffect() = 0;
    virtual void ClearMasterEffects() = 0;
    // The menu item's check mark.
    virtual void CheckMenuItem(bool on) = 0;
    // The console strip's button.
    virtual void LightStripButton(bool on) = 0;
};

// A chain kept between runs: its file, the copy kept when the file cannot
// be written at the quit, and its bytes.
struct StoredChain {
    std::string path, recovery, bytes;
    bool made = false; // the bytes were built
};

// The chain files the window keeps between runs.
class StoredChains {
public:
    virtual ~StoredChains() = default;
    // Their bytes built: the deck chain's, then the master chain's while
    // the console has one and its file was read whole (else it is kept as
    // it is).
    virtual std::vector<StoredChain> ChainsToSave() const = 0;
    // Replaces the file whole, or leaves it as it was.
    virtual bool Write(const StoredChain& chain) = 0;
    virtual bool WriteRecovery(const StoredChain& chain) = 0;
    // At the quit: no window left to show a box on.
    virtual bool WindowGone() const = 0;
    // The "Write Error" box.
    virtual void AlertWriteError() = 0;
    // One line of the log after the write error's text.
    virtual void LogWriteError(const std::string& told) = 0;
    // The text of the bar's note that the library's recovery copy was
    // restored; empty when there is none.
    virtual std::string LibraryRestoredNote() const = 0;
    // A note in the bar; replacing the library's note, or one of its own.
    virtual void TellInInfoBar(const std::string& text, bool replacingLibraryNote) = 0;
};

// The master chain's file kept between runs, read into the console's chain.
class MasterChainFile {
public:
    virtual ~MasterChainFile() = default;
    // The console whose master chain it is.
    virtual bool HasConsole() const = 0;
    virtual bool Exists(const std::string& path) const = 0;
    // Reads whole as a master chain (into a chain of its own).
    virtual bool ReadsWhole(const std::string& path) const = 0;
    // Into the console's chain; false when it cannot be read whole.
    virtual bool Load(const std::string& path) = 0;
    // The console's chain written there.
    virtual bool Save(const std::string& path) = 0;
    virtual void Rename(const std::string& from, const std::string& to) = 0;
    // The console plays the chain loaded and the window's panel shows it.
    virtual void Loaded() = 0;
};

class Effects {
public:
    static constexpr const char* kOwner = "effects";

    Effects(EffectsTab& tab, DeckEffectsPanel& deckPanel, EffectChainFiles& files, MasterEffectsWindow& master,
            StoredChains& stored, MasterChainFile& masterFile)
        : m_tab(tab), m_deckPanel(deckPanel), m_files(files), m_master(master), m_stored(stored),
          m_masterFile(masterFile)
    {
    }

    // Deck effects: each shows the tab first.
    void AddDeckEffect();
    void RemoveDeckEffect();
    void RefreshAvailableEffects();
    void ClearDeckEffects();
    // Nothing for an empty chain.
    void ExportEffectChain();
    void ImportEffectChain();

    // Shows the window, or hides it when it shows.
    void ToggleMasterEffects();
    // Each only while the window shows.
    void AddMasterEffect();
    void RemoveMasterEffect();
    void ClearMasterEffects();
    // The window's close box.
    void MasterEffectsClosed();

    // Around a dock or undock of the deck effects, which the window does:
    // the selection moves across to the panel then in use.
    void BeforeDockChange();
    void AfterDockChange();

    // The chain files' recovery copies restored at start (paths): one note
    // in the window's bar, joined to the library's when that was restored
    // just before.
    void TellChainsRestored(const std::vector<std::string>& copies);

    // The master chain kept between runs (path), into the console's chain;
    // its recovery copy instead when that reads whole (added to restored),
    // written back to path and set aside. False (the file kept, never
    // written over, and told in the bar) when it cannot be read; no file or
    // no console count as read whole.
    bool LoadStoredMasterChain(const std::string& path, const std::string& recovery,
                               std::vector<std::string>& restored);

    // Writes the chains kept between runs; false (old files kept) after a
    // "Write Error". At the quit a chain that cannot be written is kept in
    // its recovery copy instead and one line of the log tells both chains.
    bool SaveStoredChains();

    // The deck effects' and master effects' rows and the window's closed
    // message. False when the table refused one.
    bool Register(CommandTable& table);

private:
    EffectsTab& m_tab;
    DeckEffectsPanel& m_deckPanel;
    EffectChainFiles& m_files;
    MasterEffectsWindow& m_master;
    StoredChains& m_stored;
    MasterChainFile& m_masterFile;
};
