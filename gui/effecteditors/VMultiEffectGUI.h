#pragma once
// The Deck Effects tab: the deck effects tree, the deck chain's list (check:
// effect on; "Applied Decks": None, Both Decks, Deck A or Deck B), the editor
// of the selected row's effect and the add/remove/clear/export/import strip.
// Row i stands for entry i of both decks' lists, two copies of one effect;
// the tab edits the copy of the deck the row names (deck A's unless "Deck
// B") and keeps the other equal. It tells the chain's listener (the console)
// when the decks' chains must be rebuilt: deferred after an edit, at once
// before entries are deleted. The main window holds a docked instance and
// the floating window another on the same chain. Without a bound chain
// every operation does nothing. Main thread only.

#include "VDeckEffectChainEdit.h"
#include "VEffectChainEditor.h"
#include "VEffectChainNotify.h"
#include "VFloatingPanel.h"

#include <functional>

class VMultiEffectPanelCurrent : public LMultiEffectPanelCurrent,
                                 public LListViewExtColumnHandler,
                                 public DJThemeUser {
public:
    static constexpr int kDecksColumn = 1;
    static constexpr int kMessageDecks = 2003;

    ~VMultiEffectPanelCurrent() override { Destroy(); }

    void UpdateEffectList(VSoundProcessChain& chain);
    int GetDeckChoice(int row) const { return int(LVGetItemData(kListId, row)); }
    // What choosing item k of the row's menu does (the menu's own path).
    void ChooseDecks(int row, int k);

    void DestroyDialog() override;
    void EvLVDropDownInitData(int id, int column, int row) override;
    void EvLVDropDownSelectionChanged(int id, int row, int column, int item, const char* text) override;
    using LListViewDropDownHandler::EvLVDropDownSelectionChanged;

protected:
    const LVColDynamicGlobal* Columns() const override;
    void CreateList() override;
};

class VMultiEffectGUI : public VEffectChainEditor, public VFloatingEffectsPanel {
public:
    static constexpr int kCmdParentExport = 1709;
    static constexpr int kCmdParentImport = 1712;
    static constexpr int kCmdParentRefresh = 1872;
    static constexpr int kCmdUndock = 1685;
    static constexpr int kCmdDock = 1686;
    static constexpr int kCmdKeyAdd = 1697;
    static constexpr int kCmdKeyDelete = 1700;
    static constexpr int kCmdKeyClear = 1706;
    static constexpr int kStripHeight = 29;
    static constexpr const char* kInvalidCaption = "Selected Effect is no longer valid";
    static constexpr const char* kInvalidText = "The selected effect was not valid. Would you like to rescan for effects?";

    explicit VMultiEffectGUI(VSoundProcessChain* chain = nullptr);
    ~VMultiEffectGUI() override;

    void Bind(VSoundProcessChain* chain, VSoundProcessChainNotify* listener);
    VSoundProcessChain* GetChain() const { return pChain; }

    bool AddSelectedEffect();
    void RemoveSelectedEffect();
    void CmClearEffects();
    void CmRefreshAvailableEffectsList();
    void CmRefreshCurrentEffectsList();
    void CmUpdateSelection(const VMultiEffectGUI& other);
    void UpdateEffectEditor();
    void LoadEffectChainUpdateGUI();
    void Reorder(int anchor, int drop);
    void EvUpdateEffects();
    void EvUpdateCheckEffect();
    static void SetFloating(bool floating) { bIsFloating = floating; }

    void InitDialog() override;
    void Command(int id, int value) override;
    void EvInterWinMessage(int id, long a, long b) override;

    // The floating window's view of the panel.
    bool InitPanel(LWindow& host) override { return Init(host); }
    void DestroyPanel() override { Destroy(); }
    void MovePanel(int x, int y, int width, int height) override { MovePixels(x, y, width, height); }
    void UpdateToolTips() override { strip.UpdateToolTips(); }
    void SetTipCommands(int add, int remove, int clear) override;
    void BindChain(VSoundProcessChain& chain, VSoundProcessChainNotify* notify) override { Bind(&chain, notify); }

    VMultiEffectPanelCurrent& GetCurrent() { return current; }

    // While set, UpdateEffectEditor does nothing (the owner selects many rows).
    bool bHoldEditor = false;
    static bool bIsFloating;
    // Asks whether to fill the tree again after a prototype gave no copy;
    // the alert by default, replaceable for tests.
    static std::function<bool(LWindow&)> pAskRescan;

protected:
    EffectPrototypeList MakePrototypes() const override { return MakeDeckEffectPrototypes(); }
    void FillChainList() override;
    void CmdAdd() override { AddSelectedEffect(); }
    void CmdRemove() override { RemoveSelectedEffect(); }
    void CmdClear() override { CmClearEffects(); }
    void CmdExport() override { SendParentCommand(kCmdParentExport); }
    void CmdImport() override { SendParentCommand(kCmdParentImport); }
    void CmdListSelection() override { UpdateEffectEditor(); }
    void CmdListChecks() override { EvUpdateCheckEffect(); }
    void CmdTreeMenu() override { ContextMenuAvailable(); }
    void CmdListMenu() override { ContextMenuCurrent(); }
    void CmdEffectEdited() override;

private:
    void ContextMenuAvailable();
    void ContextMenuCurrent();
    void AddDockItem(_GtkWidget* menu) const;
    void TellListener(bool now);

    VMultiEffectPanelCurrent current;
    VSoundProcessChain* pChain;
    VSoundProcessChainNotify* pListener = nullptr;
};
