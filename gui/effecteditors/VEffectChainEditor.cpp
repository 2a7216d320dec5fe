/*
 * Builds and lays out the window that the two effect chain editors share, and routes its commands.
 * InitDialog makes the panels and takes the prototypes and the list's contents from the subclass;
 * after that DispatchChainCommand turns command ids into calls of the subclass's Cmd overrides.
 * Those can come back through ShowEditorFor to swap the editor host and through EnableControls to
 * bring the strip's buttons in line with the selection.
 */
#include "VEffectChainEditor.h"

#include <algorithm>

VEffectChainEditor::VEffectChainEditor(LMultiEffectPanelCurrent& current, int stripHeight, int bottomGap)
    : LEmbeddedWindow(false, false), chainList(current), iStripHeight(stripHeight), iBottomGap(bottomGap)
{
}

void VEffectChainEditor::InitDialog()
{
    SetBackgroundSolidColor(pTheme->GetColour(kFaceColour));
    PaintBackgroundInit(*this);
    available.CustomiseEffects() = MakePrototypes();
    available.Init(*this);
    chainList.Init(*this);
    editor.Init(*this, nullptr);
    strip.Init(*this);
    strip.UpdateToolTips();
    HandleInterWinMessage(*this, LMultiEffectPanelCurrent::kMessageReorder);
    FillChainList();
}

void VEffectChainEditor::DestroyDialog()
{
    InterWinMessageHandlerDestroy();
    PaintBackgroundDestroy();
    chainList.Destroy();
    available.Destroy();
    editor.Destroy();
    strip.Destroy();
}

void VEffectChainEditor::LayoutControls(int, int, int width, int height)
{
    // The tree and the list get a sixth each and the editor the rest: a width of 610 gives c =
    // 100, the list at 105 and the editor at 205, 400 wide. The floor of 1 keeps sizes positive in
    // a tiny window.
    const int c = std::max((width - 10) / 6, 1);
    const int h = std::max(height - iBottomGap, 1);
    available.MovePixels(5, 5, c, h);
    chainList.MovePixels(c + 5, 5, c, h);
    editor.MovePixels(2 * c + 5, 5, std::max(width - 2 * c - 10, 1), h);
    strip.MovePixels(0, height - iStripHeight, std::max(width, 1), iStripHeight);
    UpdateIfResized();
}

void VEffectChainEditor::EnableControls()
{
    if (GetRootView() == nullptr)
        return;
    const int rows = chainList.GetRowCount();
    strip.bCanAdd = available.IsEffectSelected();
    strip.bCanRemove = rows > 0 && chainList.GetSelectedEffectIndex() >= 0;
    strip.bCanClear = rows > 0;
    strip.bCanExport = rows > 0;
    strip.EnableControls();
}

void VEffectChainEditor::ShowEditorFor(LSoundProcess* effect)
{
    // A host is made for one effect, so showing another means closing it and making it again; the
    // new one then needs its place from a fresh layout.
    if (editor.GetRootView() != nullptr)
        editor.Close(0);
    editor.Init(*this, effect);
    RelayoutWindow();
    EnableControls();
}

bool VEffectChainEditor::DispatchChainCommand(int id)
{
    switch (id) {
    case kCmdAdd:
    case LMultiEffectPanelAvailable::kCmdAdd:
        CmdAdd();
        return true;
    case kCmdDelete:
        CmdRemove();
        return true;
    case kCmdClear:
        CmdClear();
        return true;
    case kCmdExport:
        CmdExport();
        return true;
    case kCmdImport:
        CmdImport();
        return true;
    case LMultiEffectPanelCurrent::kCmdSelection:
        CmdListSelection();
        return true;
    case LMultiEffectPanelCurrent::kCmdCheck:
        CmdListChecks();
        return true;
    case LMultiEffectPanelAvailable::kCmdTreeSelection:
        // A tree selection changes only what can be added, so refreshing the buttons is enough and
        // the subclass is not asked.
        EnableControls();
        return true;
    case LMultiEffectPanelAvailable::kCmdTreeRightClick:
        CmdTreeMenu();
        return true;
    case LMultiEffectPanelCurrent::kCmdRightClick:
        CmdListMenu();
        return true;
    case LMultiEffectPanelGUI::kCmdEffectChanged:
        CmdEffectEdited();
        return true;
    default:
        return false;
    }
}
