/*
 * Lets the user view and change the key commands of one deck tab at a time, on a working copy of
 * the program's key list. InitDialog makes the copy and must run before the button handlers, which
 * change a row's key in the copy and its text in the visible list together. Assigning a key and
 * resetting to a default both pass through IsKeyAlreadyAssigned, which can take the key from its
 * present holder. The shared list and the user settings change in CmOk, and only if the copy was
 * edited.
 */
#include "LHotKeysPage.h"

#include "LControlFlags.h"
#include "LKeyChangeDialog.h"
#include "LListView.h"
#include "LUserSetting.h"

#include <cstdio>

namespace {

const LVColDynamicGlobal kKeyListCols[] = {
    { "Control", 35, 0, false },
    { "Key", 35, 0, false },
    { nullptr, 0, 0, false },
};

} // namespace

const LDialog::OpenGenData LHotKeysPage::kGenData = { 738, 544, "Hotkey", false, DlgGendlgHOTKEYSETUP };

void DlgGendlgHOTKEYSETUP(LDialog& d, int x, int y, bool)
{
    // The group leaves equal margins in the 738 by 544 dialog: 18 + 702 + 18 across and 12 + 520 +
    // 12 down.
    d.AddGroup(LHotKeysPage::kGroupId, "User Assigned Keys", LGroupBoxFlags {}, x + 18, y + 12, 702, 520);
    d.AddTabControl(LHotKeysPage::kTabsId, x + 31, y + 38, 676, 416);
    d.AddList(LHotKeysPage::kListId, x + 44, y + 72, 650, 370, LListFlags {});
    d.AddButton(LHotKeysPage::kAddKeyId, "Add / Change Key", false, x + 31, y + 462, 170, 24);
    d.AddButton(LHotKeysPage::kResetKeyId, "Reset Key to Default", false, x + 211, y + 462, 190, 24);
    d.AddButton(LHotKeysPage::kClearKeyId, "Clear Key", false, x + 411, y + 462, 120, 24);
    d.AddStatic(LHotKeysPage::kNoteId, "", x + 541, y + 466, 160, 18);
    d.AddButton(LHotKeysPage::kResetAllId, "Reset All Keys to Defaults", false, x + 31, y + 496, 230, 24);
    d.AddButton(LHotKeysPage::kClearAllId, "Clear All Keys", false, x + 271, y + 496, 150, 24);
}

bool LHotKeysPage::CaptureKey(LKey& key)
{
    return LKeyChangeDialog(this, key);
}

void LHotKeysPage::InitDialog()
{
    InitTabsAndList(kKeyListCols, false, kAddKeyId, -1, kCmdTabChanged);
    // The copy's map is built once here: a flag still set at OK means no edit.
    SetWorkingList(CopyOf(VKeyCommandsSingleton::Instance()));
    TABSetCurSel(kTabsId, 0);
    // Needs the working list set above, and deck A's rows go with tab 0 selected just before.
    CmPopulateList(kKeyDeckA);
}

void LHotKeysPage::Command(int id, int)
{
    switch (id) {
    case kCmdTabChanged: CmPopulateList(CurrentDeck()); break;
    case kAddKeyId: StoreCustomKey(); break;
    case kResetKeyId: ResetKeyToDefault(); break;
    case kClearKeyId: ClearCustomKey(); break;
    case kResetAllId:
        if (Ask(LAlert::kNote, "Confirm",
                "Are you sure you want to reset all keys to their defaults, losing any that you have set?", "Reset",
                "Cancel") == 1)
            WorkingList().ResetAllKeysToDefaults();
        // Runs after Cancel too, when it merely shows the unchanged rows again.
        CmPopulateList(CurrentDeck());
        break;
    case kClearAllId:
        if (Ask(LAlert::kNote, "Confirm",
                "This will remove ALL key commands that you have set. Are you sure you want to continue?", "Remove",
                "Cancel") == 1)
            WorkingList().ClearAllKeys();
        CmPopulateList(CurrentDeck());
        break;
    default: break;
    }
}

// Gives the captured key to the first selected row only, since a key can belong to just one
// command. Cancelling the capture leaves everything as it was.
void LHotKeysPage::StoreCustomKey()
{
    const std::vector<int> selected = SelectedRowsOrTell();
    if (selected.empty())
        return;
    LKey key;
    if (!CaptureKey(key))
        return;
    VKeyCommand* row = RowOfListRow(selected.front());
    if (row == nullptr || IsKeyAlreadyAssigned(key, *row, SecondColumnText(selected.front())))
        return;
    SetSecondColumn(selected.front(), KeyShortcutText(key));
    WorkingList().SetKey(*row, key);
}

// Returns true when the caller must leave the row alone: it has the key already, the key is
// reserved, or the user declined to reassign it. A false result may follow a change, because an
// agreed reassignment has by then cleared the other row.
bool LHotKeysPage::IsKeyAlreadyAssigned(LKey key, const VKeyCommand& row, const std::string& rowKeyText)
{
    // Code 0 stands for no key, which many rows may share, so it can't conflict.
    if (key.code == 0)
        return false;
    const std::string description = KeyShortcutText(key);
    VKeyCommand* holder = const_cast<VKeyCommand*>(WorkingList().FindByKey(key));
    if (holder != nullptr && description == rowKeyText)
        return true; // the row has this key already
    // A reserved key is refused before anything changes, so a refusal never
    // leaves another row without its key.
    if (IsSystemKey(key)) {
        Ask(LAlert::kCaution, "Already Defined", "The Key '" + description + "' is reserved by System", "OK", nullptr);
        return true;
    }
    if (holder != nullptr) {
        if (Ask(LAlert::kNote, "Already Defined", AlreadyUsedQuestion("key", "key", description, *holder, row.text),
                "Re-assign key", "Cancel") != 1)
            return true;
        WorkingList().SetKey(*holder, LKey());
        SetSecondColumn(ListRowOf(*holder), "");
    }
    return false;
}

void LHotKeysPage::ClearCustomKey()
{
    const std::vector<int> selected = SelectedRowsOrTell();
    if (selected.empty())
        return;
    for (int listRow : selected) {
        VKeyCommand* row = RowOfListRow(listRow);
        if (row == nullptr)
            continue;
        // Asked per row, so a "No" keeps that row's key and goes on to the next.
        if (Ask(LAlert::kNote, "Confirm",
                std::string("Are you sure you want to remove the key command for ") + row->text + "?", "Remove",
                "No") != 1)
            continue;
        WorkingList().SetKey(*row, LKey());
        SetSecondColumn(listRow, "");
    }
}

void LHotKeysPage::ResetKeyToDefault()
{
    const std::vector<int> selected = SelectedRowsOrTell();
    if (selected.empty())
        return;
    if (Ask(LAlert::kNote, "Confirm", "Are you sure you would like to set all the selected keys to their defaults?",
            "Reset", "No") != 1)
        return;
    // Each row sees the changes of the rows before it. If the first row's default is held by the
    // second, agreeing clears the second, which then gets its own default in its turn.
    for (int listRow : selected) {
        VKeyCommand* row = RowOfListRow(listRow);
        if (row == nullptr)
            continue;
        // A row without a default is cleared, with an empty cell.
        if (row->defaultKey.code == 0) {
            WorkingList().SetKey(*row, LKey());
            SetSecondColumn(listRow, "");
        } else if (!IsKeyAlreadyAssigned(row->defaultKey, *row, SecondColumnText(listRow))) {
            WorkingList().SetKey(*row, row->defaultKey);
            SetSecondColumn(listRow, KeyShortcutText(row->defaultKey));
        }
    }
}

bool LHotKeysPage::CmOk()
{
    if (!HasWorkingList() || WorkingList().IsMapBuilt())
        return true; // nothing was edited
    VKeyCommands& program = VKeyCommandsSingleton::Instance();
    // Old keys go first, so no row holds a key from before while the copy's are set one by one.
    program.ClearAllKeys();
    // Rows are paired by index, so the copy must keep the program list's order.
    for (size_t i = 0; i < program.Count() && i < WorkingList().Count(); ++i)
        program.SetKey(program.Row(i), WorkingList().Row(i).key);
    SaveKeyListToRegistry();
    return true;
}

void LHotKeysPage::SaveKeyListToRegistry()
{
    const VKeyCommands& program = VKeyCommandsSingleton::Instance();
    // Rows without a key are written too, as "0", so a cleared key replaces the value stored
    // earlier.
    for (size_t i = 0; i < program.Count(); ++i) {
        char value[16];
        std::snprintf(value, sizeof value, "%d", static_cast<int>(program.Row(i).key.code));
        LUserSettingSetString(VKeyCommand::kKeySection, program.Row(i).name, value);
    }
}
