#include "VMultiEffectGUI.h"

#include "EffectMenuKeys.h"
#include "LAlert.h"
#include "LMenu.h"

#include <algorithm>

namespace {

const LVColDynamicGlobal kDeckColumns[] = {
    { "Effects", 10, 0, true },
    { "Applied Decks", 10, 0, true },
    { nullptr, -1, -1, false },
};
const LVExtCol kDeckExtColumns[] = { { 0, 0 }, { 1, 2 }, { -1, 0 } };

bool AskRescanWithAlert(LWindow& parent)
{
    LAlert alert(&parent, VMultiEffectGUI::kInvalidText, VMultiEffectGUI::kInvalidCaption);
    alert.type = LAlert::kCaution;
    std::snprintf(alert.buttonText[0], LAlert::kTextBytes, "%s", "Scan");
    std::snprintf(alert.buttonText[1], LAlert::kTextBytes, "%s", "Don't Scan");
    return alert._Run() == 1;
}

} // namespace

bool VMultiEffectGUI::bIsFloating = false;
std::function<bool(LWindow&)> VMultiEffectGUI::pAskRescan = AskRescanWithAlert;

// ---- the chain list with its deck column

const LVColDynamicGlobal* VMultiEffectPanelCurrent::Columns() const
{
    return kDeckColumns;
}

void VMultiEffectPanelCurrent::CreateList()
{
    AddList(kListId, 0, 0, 100, 100, LListFlags { 1, 1, 0, 0, 0 });
    LVInit(kListId, Columns(), nullptr, this, kDeckExtColumns, false);
}

void VMultiEffectPanelCurrent::DestroyDialog()
{
    if (GetRootView() != nullptr)
        LVClear(kListId);
    LMultiEffectPanelCurrent::DestroyDialog();
}

void VMultiEffectPanelCurrent::UpdateEffectList(VSoundProcessChain& chain)
{
    LVClear(kListId);
    VSoundProcess* b = *chain.GetProcessList(kDeckB);
    for (VSoundProcess* a = *chain.GetProcessList(kDeckA); a != nullptr; a = a->next, b = b ? b->next : nullptr) {
        AddEffectRow(*a->effect);
        const int row = LVGetCount(kListId) - 1;
        const VDeckChoice choice = DeckChoiceOf(a, b);
        LVSetColumnString(kListId, row, kDecksColumn, DeckChoiceText(choice));
        LVSetItemData(kListId, row, uint32_t(choice));
    }
}

void VMultiEffectPanelCurrent::EvLVDropDownInitData(int, int column, int)
{
    if (column != kDecksColumn)
        return;
    for (int k = 0; k < kDeckChoiceCount; ++k)
        LVDropDownAddString(DeckChoiceText(k));
}

void VMultiEffectPanelCurrent::ChooseDecks(int row, int k)
{
    if (row < 0 || row >= LVGetCount(kListId) || k < 0 || k >= kDeckChoiceCount)
        return;
    LVSetCurSel(kListId, row);
    LVSetColumnString(kListId, row, kDecksColumn, DeckChoiceText(k));
    EvLVDropDownSelectionChanged(kListId, row, kDecksColumn, k, DeckChoiceText(k));
}

void VMultiEffectPanelCurrent::EvLVDropDownSelectionChanged(int, int row, int column, int item, const char*)
{
    if (column != kDecksColumn || row < 0 || item < 0 || item >= kDeckChoiceCount)
        return;
    if (uint32_t(item) == LVGetItemData(kListId, row))
        return;
    LVSetColumnString(kListId, row, kDecksColumn, DeckChoiceText(item));
    LVSetItemData(kListId, row, uint32_t(item));
    unsigned code = 0;
    bool on = false;
    DeckChoiceCode(item, code, on);
    PostParentInterWinMessage(kMessageDecks, long(code), on ? 1 : 0);
}

// ---- the tab

VMultiEffectGUI::VMultiEffectGUI(VSoundProcessChain* chain)
    : VEffectChainEditor(current, kStripHeight, kStripHeight + 10), pChain(chain)
{
    SetTipCommands(kCmdKeyAdd, kCmdKeyDelete, kCmdKeyClear);
}

VMultiEffectGUI::~VMultiEffectGUI()
{
    Destroy();
}

void VMultiEffectGUI::Bind(VSoundProcessChain* chain, VSoundProcessChainNotify* listener)
{
    pChain = chain;
    pListener = listener;
    if (GetRootView() != nullptr)
        CmRefreshCurrentEffectsList();
}

void VMultiEffectGUI::SetTipCommands(int add, int remove, int clear)
{
    strip.iAddCommand = uint16_t(add);
    strip.iRemoveCommand = uint16_t(remove);
    strip.iClearCommand = uint16_t(clear);
}

void VMultiEffectGUI::TellListener(bool now)
{
    if (pListener == nullptr)
        return;
    if (now)
        pListener->djntfProcessChainUpdateNow();
    else
        pListener->djntfProcessChainUpdate();
}

void VMultiEffectGUI::InitDialog()
{
    VEffectChainEditor::InitDialog();
    HandleInterWinMessage(*this, VMultiEffectPanelCurrent::kMessageDecks);
}

void VMultiEffectGUI::FillChainList()
{
    if (pChain != nullptr)
        current.UpdateEffectList(*pChain);
}

bool VMultiEffectGUI::AddSelectedEffect()
{
    if (pChain == nullptr || available.IsRootSelected() || !available.IsEffectSelected())
        return false;
    LSoundProcess* a = available.GetSelectedEffect();
    LSoundProcess* b = a != nullptr ? available.GetSelectedEffect() : nullptr;
    if (a == nullptr || b == nullptr) {
        delete a;
        if (pAskRescan && pAskRescan(*this))
            CmRefreshAvailableEffectsList();
        return false;
    }
    // Applied to no deck: no deck's sound changes, so the console is not told.
    DeckChainAdd(*pChain, a, b);
    current.UpdateEffectList(*pChain);
    current.SetSelectedEffect(current.GetRowCount() - 1);
    EnableControls();
    return true;
}

void VMultiEffectGUI::RemoveSelectedEffect()
{
    if (pChain == nullptr || current.GetSelectedEffectIndex() < 0)
        return;
    const std::vector<bool> selected = current.GetSelection();
    for (size_t row = 0; row < selected.size(); ++row) {
        if (!selected[row])
            continue;
        VSoundProcess* a = DeckChainEntry(*pChain, kDeckA, int(row));
        VSoundProcess* b = DeckChainEntry(*pChain, kDeckB, int(row));
        if (editor.GetEffect() != nullptr &&
            ((a != nullptr && a->effect == editor.GetEffect()) || (b != nullptr && b->effect == editor.GetEffect())))
            HideEffectDisplay();
    }
    bool audible = false;
    auto taken = DeckChainTakeRows(*pChain, selected, audible);
    if (audible) {
        EvUpdateEffects();
        TellListener(true);
    }
    current.UpdateEffectList(*pChain);
    UpdateEffectEditor();
    EnableControls();
    // Only now: the console no longer plays them.
    taken.clear();
}

void VMultiEffectGUI::CmClearEffects()
{
    if (pChain == nullptr || DeckChainCount(*pChain) == 0)
        return;
    if (editor.GetEffect() != nullptr)
        HideEffectDisplay();
    DeckChainClear(*pChain, pListener);
    current.UpdateEffectList(*pChain);
    EnableControls();
}

void VMultiEffectGUI::CmRefreshAvailableEffectsList()
{
    if (pChain != nullptr)
        available.FillEffectList();
}

void VMultiEffectGUI::CmRefreshCurrentEffectsList()
{
    if (pChain == nullptr || GetRootView() == nullptr)
        return;
    current.UpdateEffectList(*pChain);
    EnableControls();
}

void VMultiEffectGUI::CmUpdateSelection(const VMultiEffectGUI& other)
{
    auto& source = const_cast<VMultiEffectGUI&>(other);
    if (source.available.GetSelectedItem() > 0)
        available.SelectItem(source.available.GetSelectedItem());
    const std::vector<bool> selected = source.current.GetSelection();
    if (std::find(selected.begin(), selected.end(), true) == selected.end())
        return;
    bHoldEditor = true;
    current.SetSelection(selected);
    bHoldEditor = false;
    UpdateEffectEditor();
}

void VMultiEffectGUI::UpdateEffectEditor()
{
    if (pChain == nullptr || bHoldEditor || GetRootView() == nullptr)
        return;
    const int row = current.GetSelectedEffectIndex();
    if (row < 0) {
        HideEffectDisplay();
        return;
    }
    const bool deckB = current.GetDeckChoice(row) == kDeckChoiceB;
    VSoundProcess* entry = DeckChainEntry(*pChain, deckB ? kDeckB : kDeckA, row);
    if (entry == nullptr || entry->effect == editor.GetEffect()) {
        EnableControls();
        return;
    }
    ShowEditorFor(entry->effect);
}

void VMultiEffectGUI::EvUpdateEffects()
{
    if (pChain == nullptr || editor.GetEffect() == nullptr)
        return;
    const int row = current.GetSelectedEffectIndex();
    const bool deckB = row >= 0 && current.GetDeckChoice(row) == kDeckChoiceB;
    DeckChainSyncCopies(*pChain, editor.GetEffect(), deckB);
}

void VMultiEffectGUI::EvUpdateCheckEffect()
{
    if (pChain == nullptr)
        return;
    DeckChainSetEnabled(*pChain, current.GetChecks());
    EvUpdateEffects();
    TellListener(false);
}

void VMultiEffectGUI::LoadEffectChainUpdateGUI()
{
    if (pChain == nullptr)
        return;
    current.UpdateEffectList(*pChain);
    EvUpdateEffects();
    TellListener(false);
    EnableControls();
    if (current.GetSelectedEffectIndex() < 0)
        UpdateEffectEditor();
}

void VMultiEffectGUI::Reorder(int anchor, int drop)
{
    if (pChain == nullptr)
        return;
    const std::vector<bool> selected = current.GetSelection();
    std::vector<const LSoundProcess*> moved;
    for (size_t row = 0; row < selected.size(); ++row)
        if (selected[row])
            if (VSoundProcess* entry = DeckChainEntry(*pChain, kDeckA, int(row)))
                moved.push_back(entry->effect);
    if (!DeckChainReorder(*pChain, selected, anchor, drop))
        return;
    // The console picks the new order up at its next rebuild; the moved rows
    // stay selected where they went.
    std::vector<bool> after(size_t(DeckChainCount(*pChain)), false);
    for (size_t row = 0; row < after.size(); ++row)
        after[row] = std::find(moved.begin(), moved.end(), DeckChainEntry(*pChain, kDeckA, int(row))->effect) !=
                     moved.end();
    bHoldEditor = true;
    current.UpdateEffectList(*pChain);
    current.SetSelection(after);
    bHoldEditor = false;
    UpdateEffectEditor();
    EnableControls();
}

void VMultiEffectGUI::EvInterWinMessage(int id, long a, long b)
{
    if (pChain == nullptr)
        return;
    if (id == LMultiEffectPanelCurrent::kMessageReorder) {
        Reorder(int(a), int(b));
        return;
    }
    if (id != VMultiEffectPanelCurrent::kMessageDecks)
        return;
    const int row = current.GetSelectedEffectIndex();
    if (row < 0)
        return;
    pChain->SetAppliedDeckPosition(unsigned(row), unsigned(a), b != 0);
    if (!pChain->IsDeckEffectMuted(kDeckA, unsigned(row))) {
        EvUpdateEffects();
        TellListener(false);
    }
    // The copy being edited may now be the other deck's.
    UpdateEffectEditor();
}

void VMultiEffectGUI::AddDockItem(_GtkWidget* menu) const
{
    LMenu::AddSeparator(menu);
    if (bIsFloating)
        LMenu::AddItem(menu, kCmdDock, "Dock Effects Window");
    else
        LMenu::AddItem(menu, kCmdUndock, "Undock Effects Window");
}

void VMultiEffectGUI::ContextMenuAvailable()
{
    _GtkWidget* menu = LMenu::Create();
    LMenu::AddItem(menu, kCmdAdd, "Add Selected Deck Effect", EffectMenuKeyOf(kCmdKeyAdd));
    LMenu::EnableItem(menu, kCmdAdd, available.IsEffectSelected());
    AddDockItem(menu);
    LMenu::Popup(*this, menu);
}

void VMultiEffectGUI::ContextMenuCurrent()
{
    const int rows = current.GetRowCount();
    _GtkWidget* menu = LMenu::Create();
    LMenu::AddItem(menu, kCmdDelete, "Delete Selected Deck Effect", EffectMenuKeyOf(kCmdKeyDelete));
    LMenu::EnableItem(menu, kCmdDelete, rows > 0 && current.GetSelectedEffectIndex() >= 0);
    LMenu::AddItem(menu, kCmdClear, "Clear Deck Effects", EffectMenuKeyOf(kCmdKeyClear));
    LMenu::EnableItem(menu, kCmdClear, rows > 0);
    LMenu::AddSeparator(menu);
    LMenu::AddItem(menu, kCmdExport, "Export Effect List");
    LMenu::EnableItem(menu, kCmdExport, rows > 0);
    LMenu::AddItem(menu, kCmdImport, "Import Effect List");
    AddDockItem(menu);
    LMenu::Popup(*this, menu);
}

void VMultiEffectGUI::Command(int id, int value)
{
    if (pChain == nullptr) {
        LEmbeddedWindow::Command(id, value);
        return;
    }
    if (id == kCmdUndock || id == kCmdDock)
        SendParentCommand(id);
    else if (!DispatchChainCommand(id)) {
        LEmbeddedWindow::Command(id, value);
        return;
    }
    PostParentCommand(kCmdParentRefresh);
}

void VMultiEffectGUI::CmdEffectEdited()
{
    EvUpdateEffects();
    TellListener(false);
}
