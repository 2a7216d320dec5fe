#pragma once
// The two lists an effect chain editor is built from: the tree of effects
// that can be added (a root "Vorn Effects" over one item per prototype) and
// the chain's list with a check box per row (on: the effect is on) whose rows
// can be dragged into a new order. They only report the user's actions to
// their parent: 1001 add (double click), 1003 tree selection, 1006 tree
// right click, 1000 list selection, 1002 check box, 1007 list right click,
// message 2001 (anchor row, drop row) after a drag. Main thread only.

#include "EffectPrototypes.h"
#include "LEmbeddedWindow.h"
#include "LList.h"
#include "LListView.h"
#include "LListViewHandlers.h"

#include <vector>

class LMultiEffectPanelAvailable : public LEmbeddedWindow {
public:
    static constexpr int kTreeId = 100;
    static constexpr int kCmdAdd = 1001;
    static constexpr int kCmdTreeSelection = 1003;
    static constexpr int kCmdTreeRightClick = 1006;
    static constexpr const char* kRootFormat = "%s Effects";

    LMultiEffectPanelAvailable() : LEmbeddedWindow(false, false) { }
    ~LMultiEffectPanelAvailable() override { Destroy(); }

    // The owner's own prototypes replace the library's: it fills the list
    // returned (emptied now) before Init.
    EffectPrototypeList& CustomiseEffects();
    bool Init(LWindow& parent);
    // The tree again from the prototypes, emptied first; the root selected.
    void FillEffectList();
    bool IsRootSelected() const;
    bool IsNativeEffectRootSelected() const { return IsRootSelected(); }
    bool IsEffectSelected() const;
    // A new copy of the selected prototype for the caller, or null.
    LSoundProcess* GetSelectedEffect() const;
    int GetSelectedItem() const;
    void SelectItem(int item);
    // The item of prototype index (0-based), or 0.
    int ItemOfPrototype(int index) const;
    const EffectPrototypeList& GetPrototypes() const { return prototypes; }

    void InitDialog() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;

protected:
    // The library's tree reports right clicks too, for owners that offer a menu.
    virtual bool ReportsRightClicks() const { return true; }
    static std::string RootCaption();

    EffectPrototypeList prototypes;
    bool bCustomised = false;
    int iRootItem = 0;
};

class LMultiEffectPanelCurrent : public LEmbeddedWindow, public LListViewDragHandler {
public:
    static constexpr int kListId = 102;
    static constexpr int kCmdSelection = 1000;
    static constexpr int kCmdCheck = 1002;
    static constexpr int kCmdRightClick = 1007;
    static constexpr int kMessageReorder = 2001;

    LMultiEffectPanelCurrent() : LEmbeddedWindow(false, false) { }
    ~LMultiEffectPanelCurrent() override { Destroy(); }

    void UpdateEffectList(const LList<LSoundProcess>& chain);
    int GetSelectedEffectIndex() const;
    void SetSelectedEffect(int row);
    bool IsEffectEnabled(int row) const;
    bool IsEffectSelected(int row) const;
    int GetRowCount() const;
    std::vector<bool> GetSelection() const;
    // Selects exactly the rows set in selected (rows past it: not selected).
    void SetSelection(const std::vector<bool>& selected);
    std::vector<bool> GetChecks() const;

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void EvLVDragFinish(int controlId, int targetRow) override;

protected:
    virtual const LVColDynamicGlobal* Columns() const;
    // Makes list 102 with the columns; the deck list adds its drop-down.
    virtual void CreateList();
    // Adds a row of effect.
    void AddEffectRow(const LSoundProcess& effect);
};
