/*
 * Connects the master effect panel to the console's effect list and hosts it in a floating window.
 * Bind supplies the list and the listener; after that, commands edit the list through the MasterFx
 * functions and refill the rows from it, so that row i stands for effect i. Adding, clearing and
 * reordering make the console rebuild at once, as does removing an effect that was on, while check
 * boxes, parameter edits and imports ask for a deferred rebuild. The editor lets go of an effect
 * before that effect is deleted.
 */
#include "VMasterFxGui.h"

#include "EffectChainFiles.h"
#include "EffectChainFolders.h"
#include "EffectMenuKeys.h"
#include "LAlert.h"
#include "LFile.h"
#include "LMenu.h"

#include <algorithm>
#include <cstdio>

namespace {

const LVColDynamicGlobal kMFXColumns[] = {
    { "Effects", 10, 0, true },
    { nullptr, -1, -1, false },
};

void ShowAlertBox(LWindow& parent, int type, const char* text, const char* caption)
{
    LAlert alert(&parent, text, caption);
    alert.type = short(type);
    alert._Run();
}

bool ChoosePathWithDialog(LWindow& parent, bool save, std::string& path)
{
    char folder[kMaxPathBytes] = "";
    EffectChainStartFolder(VMasterFxGui::kFolderSetting, VMasterFxGui::kFolderName, folder);
    char chosen[kMaxPathBytes] = "";
    const bool ok = save ? LFile::BrowseSaveFilePathOverwrite(&parent, chosen, kSaveEffectChainTitle, folder,
                                                              kEffectChainFilter, kEffectChainExtension)
                         : LFile::BrowseReadFilePath(&parent, chosen, kLoadEffectChainTitle, folder,
                                                     kEffectChainFilter, kEffectChainExtension, nullptr);
    if (!ok)
        return false;
    // Only a confirmed choice changes the remembered folder; a cancelled dialog leaves both it and
    // path as they were.
    EffectChainRememberFolder(VMasterFxGui::kFolderSetting, chosen);
    path = chosen;
    return true;
}

} // namespace

std::function<void(LWindow&, int, const char*, const char*)> VMasterFxGui::pShowAlert = ShowAlertBox;
std::function<bool(LWindow&, bool, std::string&)> VMasterFxGui::pChoosePath = ChoosePathWithDialog;

const LVColDynamicGlobal* VMasterFxCurrentPanel::Columns() const
{
    return kMFXColumns;
}

// The base may only store the reference to current here, because current is constructed after it.
// The panels start at 5 and leave a gap of 36, so they end 5 pixels above the strip, which is 26
// high.
VMasterFxGui::VMasterFxGui() : VEffectChainEditor(current, kStripHeight, kStripHeight + 10)
{
    strip.iAddCommand = kCmdKeyAdd;
    strip.iRemoveCommand = kCmdKeyDelete;
    strip.iClearCommand = kCmdKeyClear;
}

VMasterFxGui::~VMasterFxGui()
{
    // Done here while current still exists: members are gone before the base destructor runs, and
    // DestroyDialog reaches current through the base's reference.
    Destroy();
}

void VMasterFxGui::Bind(LSoundProcessList* chain, VMasterFxChainNotify* notify)
{
    pChain = chain;
    pNotify = notify;
    // Before the window exists only the pointers are kept; FillChainList fills the rows once it is
    // made.
    if (GetRootView() != nullptr && pChain != nullptr) {
        current.UpdateEffectList(*pChain);
        EnableControls();
    }
}

void VMasterFxGui::TellConsole(bool now)
{
    if (pNotify == nullptr)
        return;
    if (now)
        pNotify->djntfProcessMasterFxChainUpdateNow();
    else
        pNotify->djntfProcessMasterFxChainUpdate();
}

void VMasterFxGui::FillChainList()
{
    if (pChain != nullptr)
        current.UpdateEffectList(*pChain);
}

void VMasterFxGui::AddSelectedEffect()
{
    if (pChain == nullptr || available.IsRootSelected())
        return;
    LSoundProcess* effect = available.GetSelectedEffect();
    if (effect == nullptr)
        return;
    MasterFxAdd(*pChain, effect, pNotify);
    current.UpdateEffectList(*pChain);
    // MasterFxAdd appends, so the last row is the new effect's.
    current.SetSelectedEffect(current.GetRowCount() - 1);
    EnableControls();
}

void VMasterFxGui::RemoveSelectedEffect()
{
    if (pChain == nullptr || current.GetSelectedEffectIndex() < 0)
        return;
    // These flags index the chain as it stands now, so they are read before anything is unlinked
    // or the rows are refilled.
    const std::vector<bool> selected = current.GetSelection();
    HideEffectDisplay();
    auto taken = MasterFxTakeRows(*pChain, selected, pNotify);
    current.UpdateEffectList(*pChain);
    EnableControls();
    // Only now: the console rebuilt without them.
    taken.clear();
}

void VMasterFxGui::CmClearEffects()
{
    if (pChain == nullptr || pChain->IsEmpty())
        return;
    // The editor must let go of its effect before MasterFxClear deletes it.
    if (editor.GetEffect() != nullptr)
        HideEffectDisplay();
    MasterFxClear(*pChain, pNotify);
    current.UpdateEffectList(*pChain);
    EnableControls();
}

void VMasterFxGui::CmUpdateCheckEffect()
{
    if (pChain == nullptr)
        return;
    MasterFxSetEnabled(*pChain, current.GetChecks());
    // The effects stay linked and alive, so this rebuild can wait for the console's next tick.
    TellConsole(false);
}

void VMasterFxGui::UpdateEffectDisplay()
{
    if (pChain == nullptr)
        return;
    const int row = current.GetSelectedEffectIndex();
    if (row < 0) {
        HideEffectDisplay();
        return;
    }
    LSoundProcess* effect = MasterFxAt(*pChain, row);
    // A host already showing this effect is kept, so selecting the row again does not make its
    // controls anew.
    if (effect != nullptr && effect != editor.GetEffect())
        ShowEditorFor(effect);
    EnableControls();
}

void VMasterFxGui::Reorder(int source, int target)
{
    if (pChain == nullptr)
        return;
    // Remembered by pointer because its row is about to change; the clamp matches MasterFxReorder,
    // which takes a negative source as the first row.
    LSoundProcess* moved = MasterFxAt(*pChain, std::max(source, 0));
    if (!MasterFxReorder(*pChain, source, target))
        return;
    current.UpdateEffectList(*pChain);
    for (int row = 0; row < current.GetRowCount(); ++row)
        if (MasterFxAt(*pChain, row) == moved)
            current.SetSelectedEffect(row);
    TellConsole(true);
}

bool VMasterFxGui::ExportTo(const char* path)
{
    if (pChain == nullptr || pChain->IsEmpty())
        return false;
    if (ExportMasterFxChain(path, pChain))
        return true;
    pShowAlert(*this, LAlert::kStop, kEffectWriteErrorText, kEffectWriteErrorCaption);
    return false;
}

bool VMasterFxGui::ImportFrom(const char* path)
{
    if (pChain == nullptr)
        return false;
    int readError = 0;
    // Every failure returns after its alert, before the console is told or the rows are refilled.
    // readError matters only for the text of a failed read, and the default takes the results not
    // named above it.
    switch (ImportMasterFxChain(path, pChain, &readError)) {
    case EffectFileResult::kLoaded:
        break;
    case EffectFileResult::kReadFailed:
        pShowAlert(*this, LAlert::kNote, EffectFileReadFailedText(path, readError).c_str(), kEffectReadErrorCaption);
        return false;
    case EffectFileResult::kCannotOpen:
        pShowAlert(*this, LAlert::kNote, kEffectReadErrorText, kEffectReadErrorCaption);
        return false;
    case EffectFileResult::kDamaged:
        pShowAlert(*this, LAlert::kNote, kEffectFileCutShortText, kMasterFxInvalidCaption);
        return false;
    default:
        pShowAlert(*this, LAlert::kNote, kMasterFxInvalidText, kMasterFxInvalidCaption);
        return false;
    }
    // Linked in first, then the console told.
    TellConsole(false);
    current.UpdateEffectList(*pChain);
    EnableControls();
    return true;
}

void VMasterFxGui::CmExportEffectList()
{
    // Tested before the dialog, so that nobody is asked for a path with nothing to write; ExportTo
    // tests again because it can be called directly.
    if (pChain == nullptr || pChain->IsEmpty())
        return;
    std::string path;
    if (pChoosePath(*this, true, path))
        ExportTo(path.c_str());
}

void VMasterFxGui::CmImportEffectList()
{
    if (pChain == nullptr)
        return;
    std::string path;
    if (pChoosePath(*this, false, path))
        ImportFrom(path.c_str());
}

void VMasterFxGui::ContextMenuCurrent()
{
    const int rows = current.GetRowCount();
    _GtkWidget* menu = LMenu::Create();
    LMenu::AddItem(menu, kCmdDelete, "Remove Selected Effect(s)", EffectMenuKeyOf(kCmdKeyDelete));
    LMenu::EnableItem(menu, kCmdDelete, current.GetSelectedEffectIndex() >= 0);
    LMenu::AddItem(menu, kCmdClear, "Clear All Effects", EffectMenuKeyOf(kCmdKeyClear));
    LMenu::EnableItem(menu, kCmdClear, rows > 0);
    // Import has no condition, unlike the other items: an empty chain can be loaded into as well.
    LMenu::AddItem(menu, kCmdImport, "Import Effect List");
    LMenu::AddItem(menu, kCmdExport, "Export Effect List");
    LMenu::EnableItem(menu, kCmdExport, rows > 0);
    LMenu::Popup(*this, menu);
}

void VMasterFxGui::Command(int id, int value)
{
    if (!DispatchChainCommand(id))
        LEmbeddedWindow::Command(id, value);
}

void VMasterFxGui::CmdTreeMenu()
{
    _GtkWidget* menu = LMenu::Create();
    LMenu::AddItem(menu, kCmdAdd, "Add Selected Effect", EffectMenuKeyOf(kCmdKeyAdd));
    LMenu::EnableItem(menu, kCmdAdd, available.IsEffectSelected());
    LMenu::Popup(*this, menu);
}

void VMasterFxGui::EvInterWinMessage(int id, long a, long b)
{
    // The message carries the dragged row in a and the drop row in b, where -1 means below the
    // last row.
    if (id == LMultiEffectPanelCurrent::kMessageReorder && pChain != nullptr)
        Reorder(int(a), int(b));
}

// ---- the floating window

VFloatingMasterFx::~VFloatingMasterFx()
{
    // Closed while panel is still alive and the virtual DestroyDialog still resolves to this
    // class's override, which destroys the panel.
    CloseFloatingWindow();
}

void VFloatingMasterFx::Open(LWindow* parent, const char* section, int command, LSoundProcessList* chain,
                             VMasterFxChainNotify* notify)
{
    if (!bOpened) {
        // Bound before the window is opened, so the panel finds its chain when it first fills its
        // rows. A null chain keeps the one already bound.
        if (chain != nullptr || notify != nullptr)
            panel.Bind(chain != nullptr ? chain : panel.GetChain(), notify);
    }
    VFloatingWindow::Open(parent, section, command);
}

void VFloatingMasterFx::InitDialog()
{
    VFloatingWindow::InitDialog();
    panel.Init(*this);
    SetCaption("Master Effects");
}

void VFloatingMasterFx::DestroyDialog()
{
    panel.Destroy();
    VFloatingWindow::DestroyDialog();
}

void VFloatingMasterFx::LayoutControls(int width, int height)
{
    // The margin is taken off both sides: a width of 400 leaves the panel 390, and a window
    // smaller than its margins still gives it 1.
    panel.MovePixels(kMarginPixels, kMarginPixels, std::max(width - 2 * kMarginPixels, 1),
                     std::max(height - 2 * kMarginPixels, 1));
}
