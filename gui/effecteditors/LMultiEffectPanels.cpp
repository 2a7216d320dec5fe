/*
 * Provides the two sides of an effect chain editor: a tree of effects that can be added and a
 * checked list of those applied. Each tree item carries the index of its prototype, through which
 * a selection becomes a new copy of that effect. The list mirrors a chain row by row and never
 * changes the chain itself. Clicks, checks and drags are handed to the parent, which then reads
 * the selection or check state back through the getters.
 */
#include "LMultiEffectPanels.h"

#include "LProduct.h"
#include "LTreeView.h"
#include "LWindowCommands.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

constexpr uint32_t kTagTreeSelection = uint32_t(LCommandCode("TVsc"));
constexpr uint32_t kTagTreeDoubleClick = uint32_t(LCommandCode("TVdc"));
constexpr uint32_t kTagListSelection = uint32_t(LCommandCode("LVsc"));
constexpr uint32_t kTagListCheck = uint32_t(LCommandCode("LVcc"));

// No count is passed along with the table; the entry with the null name marks its end.
const LVColDynamicGlobal kAppliedColumns[] = {
    { "Applied Effects", 10, 0, true },
    { nullptr, -1, -1, false },
};

} // namespace

// ---- available effects

std::string LMultiEffectPanelAvailable::RootCaption()
{
    // A caption too long for the buffer is cut to 63 characters. The tree's root and the test in
    // IsRootSelected both get their text here, so they are cut alike.
    char caption[64];
    std::snprintf(caption, sizeof caption, kRootFormat, LProductName());
    return caption;
}

// Empties the list and hands it to the caller to fill. The flag keeps Init from putting the
// library's effects back, even if the caller leaves the list empty. Once the tree exists, changes
// show only after another FillEffectList.
EffectPrototypeList& LMultiEffectPanelAvailable::CustomiseEffects()
{
    bCustomised = true;
    prototypes.clear();
    return prototypes;
}

bool LMultiEffectPanelAvailable::Init(LWindow& parent)
{
    // Prototypes outlive the window, so opening it a second time does not make them again.
    if (!bCustomised && prototypes.empty())
        prototypes = MakeLibraryEffectPrototypes();
    return LEmbeddedWindow::Init(parent);
}

void LMultiEffectPanelAvailable::InitDialog()
{
    AddTreeView(kTreeId, 0, 0, 100, 100, LTreeFlags {});
    TVInit(kTreeId);
    TVSetEditable(kTreeId, false);
    HandleControlEvent(kTagTreeDoubleClick, kTreeId, kCmdAdd);
    HandleControlEvent(kTagTreeSelection, kTreeId, kCmdTreeSelection);
    if (ReportsRightClicks())
        HandleControlRightClick(kTreeId, kCmdTreeRightClick);
    FillEffectList();
}

// Rebuilds the tree as one root with the prototypes below it, in list order.
void LMultiEffectPanelAvailable::FillEffectList()
{
    LTreeView* tree = LTreeView::GetTreeView(*this, kTreeId);
    if (tree == nullptr)
        return;
    tree->RemoveAll();
    iRootItem = TVAddItem(kTreeId, RootCaption().c_str(), 0, 0, 0, 0);
    char name[kSoundProcessTextBytes];
    for (size_t i = 0; i < prototypes.size(); ++i) {
        name[0] = 0;
        prototypes[i]->GetName(name);
        // The index travels as the item's user data; GetSelectedEffect and ItemOfPrototype rely on
        // it, so the prototypes must not be reordered without refilling the tree.
        const int item = TVAddItem(kTreeId, name, 0, uint32_t(i), 0, iRootItem);
        // The root starts open: every effect is in sight.
        if (i == 0)
            tree->EnsureItemVisible(item);
    }
    // Leaves the root selected, so after a refill no effect counts as selected.
    TVSelectItem(kTreeId, iRootItem);
}

// Gives 0 when there is no window; the callers treat 0 as no item.
int LMultiEffectPanelAvailable::GetSelectedItem() const
{
    return GetRootView() != nullptr ? TVGetSel(kTreeId) : 0;
}

void LMultiEffectPanelAvailable::SelectItem(int item)
{
    if (GetRootView() != nullptr && item > 0)
        TVSelectItem(kTreeId, item);
}

// Finds the item for a prototype by walking the tree's slots from 1 up. Slots without text are
// passed over, and the root is excluded by its id because its data, 0, would match the first
// prototype. Returns 0 if nothing fits.
int LMultiEffectPanelAvailable::ItemOfPrototype(int index) const
{
    const LTreeView* tree = LTreeView::GetTreeView(*this, kTreeId);
    if (tree == nullptr)
        return 0;
    for (int item = 1; item < tree->GetSlotCapacity(); ++item)
        if (item != iRootItem && !tree->GetText(item).empty() && tree->GetParent(item) == iRootItem &&
            tree->GetUserData(item) == uint32_t(index))
            return item;
    return 0;
}

bool LMultiEffectPanelAvailable::IsRootSelected() const
{
    const int item = GetSelectedItem();
    if (item == 0)
        return false;
    char text[LTreeView::kTextBytes];
    // By caption: the root and the first prototype both carry data 0.
    return strcasecmp(TVGetText(kTreeId, item, text), RootCaption().c_str()) == 0;
}

bool LMultiEffectPanelAvailable::IsEffectSelected() const
{
    const int item = GetSelectedItem();
    if (item == 0 || IsRootSelected())
        return false;
    // Keeps the index within the list, which GetSelectedEffect needs before it uses it.
    return TVGetUserData(kTreeId, item) < prototypes.size();
}

// Returns a new copy, so the prototype stays in the list and can be added again; null when the
// root or nothing is selected.
LSoundProcess* LMultiEffectPanelAvailable::GetSelectedEffect() const
{
    if (!IsEffectSelected())
        return nullptr;
    return prototypes[TVGetUserData(kTreeId, GetSelectedItem())]->GetNewCopy();
}

void LMultiEffectPanelAvailable::Command(int id, int value)
{
    if (id == kCmdAdd || id == kCmdTreeSelection || id == kCmdTreeRightClick) {
        SendParentCommand(id);
        return;
    }
    LEmbeddedWindow::Command(id, value);
}

void LMultiEffectPanelAvailable::LayoutControls(int, int, int width, int height)
{
    MoveControlPixels(kTreeId, 0, 0, width, height);
}

// ---- current chain

const LVColDynamicGlobal* LMultiEffectPanelCurrent::Columns() const
{
    // The list is created and laid out with this same table, so columns and widths stay in step.
    return kAppliedColumns;
}

void LMultiEffectPanelCurrent::CreateList()
{
    AddList(kListId, 0, 0, 100, 100, LListFlags { 1, 1, 0, 0, 0 });
    LVInit(kListId, Columns(), nullptr);
}

void LMultiEffectPanelCurrent::InitDialog()
{
    CreateList();
    LVSetStyleCheck(kListId);
    // Paired with LVDragDestroy in DestroyDialog.
    LVDragInit(*this, kListId);
    HandleControlEvent(kTagListSelection, kListId, kCmdSelection);
    HandleControlEvent(kTagListCheck, kListId, kCmdCheck);
    HandleControlRightClick(kListId, kCmdRightClick);
}

void LMultiEffectPanelCurrent::DestroyDialog()
{
    LVDragDestroy(*this, kListId);
}

void LMultiEffectPanelCurrent::AddEffectRow(const LSoundProcess& effect)
{
    char name[kSoundProcessTextBytes] = {};
    effect.GetName(name);
    const int row = LVAddString(kListId, name);
    // A check mark means the effect is active, the reverse of the bypass flag.
    LVSetCheck(kListId, row, !effect.IsBypassed());
}

// Adds the rows in chain order, so a row number is also a position in the chain. Clearing loses
// the selection; GetSelection before and SetSelection after can carry it over.
void LMultiEffectPanelCurrent::UpdateEffectList(const LList<LSoundProcess>& chain)
{
    LVClear(kListId);
    for (const LSoundProcess* effect = chain.GetFirst(); effect != nullptr; effect = effect->next)
        AddEffectRow(*effect);
}

int LMultiEffectPanelCurrent::GetSelectedEffectIndex() const
{
    return LVGetCurSel(kListId);
}

void LMultiEffectPanelCurrent::SetSelectedEffect(int row)
{
    LVSetCurSel(kListId, row);
    LVEnsureVisible(kListId, row);
}

bool LMultiEffectPanelCurrent::IsEffectEnabled(int row) const
{
    return LVGetCheck(kListId, row);
}

bool LMultiEffectPanelCurrent::IsEffectSelected(int row) const
{
    return LVGetSel(kListId, row);
}

// Gives 0 without a window, so GetSelection and GetChecks return empty vectors and SetSelection
// does nothing.
int LMultiEffectPanelCurrent::GetRowCount() const
{
    return GetRootView() != nullptr ? LVGetCount(kListId) : 0;
}

std::vector<bool> LMultiEffectPanelCurrent::GetSelection() const
{
    // A negative count turned straight into size_t would ask for a huge vector, so it is raised to
    // 0 first.
    std::vector<bool> selected(size_t(std::max(GetRowCount(), 0)));
    for (size_t row = 0; row < selected.size(); ++row)
        selected[row] = IsEffectSelected(int(row));
    return selected;
}

void LMultiEffectPanelCurrent::SetSelection(const std::vector<bool>& selected)
{
    // Rows beyond the end of the vector are deselected: with 5 rows and 3 entries, rows 3 and 4
    // lose their selection. Surplus entries are ignored.
    for (int row = 0; row < GetRowCount(); ++row)
        LVSetSel(kListId, row, row < int(selected.size()) && selected[size_t(row)]);
}

std::vector<bool> LMultiEffectPanelCurrent::GetChecks() const
{
    std::vector<bool> checks(size_t(std::max(GetRowCount(), 0)));
    for (size_t row = 0; row < checks.size(); ++row)
        checks[row] = IsEffectEnabled(int(row));
    return checks;
}

void LMultiEffectPanelCurrent::Command(int id, int value)
{
    // Only the id goes up; the parent asks this panel for the row concerned.
    if (id == kCmdSelection || id == kCmdCheck || id == kCmdRightClick) {
        SendParentCommand(id);
        return;
    }
    LEmbeddedWindow::Command(id, value);
}

void LMultiEffectPanelCurrent::LayoutControls(int, int, int width, int height)
{
    LVMovePixels(kListId, Columns(), 0, 0, width, height);
}

void LMultiEffectPanelCurrent::EvLVDragFinish(int, int targetRow)
{
    // The source sent is the selected row, not the row passed in: with row 3 selected and a drop
    // on row 1, the parent receives 3 and 1. No row is moved here.
    SendParentInterWinMessage(kMessageReorder, GetSelectedEffectIndex(), targetRow);
}
