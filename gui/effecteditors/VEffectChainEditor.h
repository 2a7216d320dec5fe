#pragma once
// What the Deck Effects tab and the Master Effects panel share: the tree of
// effects to add, the chain's list (the subclass's), the editor host and the
// add/remove/clear/export/import strip, side by side above the strip, on the
// theme's panel face. Main thread only.

#include "DJTheme.h"
#include "LInterWinMessageHandler.h"
#include "LMultiEffectPanelGUI.h"
#include "LMultiEffectPanels.h"
#include "LPaintBackground.h"
#include "VEffectBottomPanel.h"

class VMultiEffectPanelAvailable : public LMultiEffectPanelAvailable, public DJThemeUser { };

class VEffectChainEditor : public LEmbeddedWindow,
                           public LPaintBackground,
                           public LInterWinMessageHandler,
                           public DJThemeUser {
public:
    static constexpr int kFaceColour = DJColour::kPanelFace;
    // The commands of the strip's buttons and the menu items alike.
    static constexpr int kCmdAdd = 101;
    static constexpr int kCmdDelete = 103;
    static constexpr int kCmdClear = 108;
    static constexpr int kCmdExport = 109;
    static constexpr int kCmdImport = 110;

    // current: the subclass's list (constructed after this base; only used
    // once the window is made). The strip is stripHeight high at the bottom;
    // the panels above it leave bottomGap.
    VEffectChainEditor(LMultiEffectPanelCurrent& current, int stripHeight, int bottomGap);

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void LayoutControls(int x, int y, int width, int height) override;

    // The editor host again, showing nothing.
    void HideEffectDisplay() { ShowEditorFor(nullptr); }

    VMultiEffectPanelAvailable& GetAvailable() { return available; }
    LMultiEffectPanelGUI& GetEditor() { return editor; }
    VEffectBottomPanel& GetStrip() { return strip; }

protected:
    // Runs the commands of the strip, the lists and the host; false for others.
    bool DispatchChainCommand(int id);
    virtual void CmdAdd() = 0;
    virtual void CmdRemove() = 0;
    virtual void CmdClear() = 0;
    virtual void CmdExport() = 0;
    virtual void CmdImport() = 0;
    virtual void CmdListSelection() = 0;
    virtual void CmdListChecks() = 0;
    virtual void CmdTreeMenu() = 0;
    virtual void CmdListMenu() = 0;
    virtual void CmdEffectEdited() = 0;

    virtual EffectPrototypeList MakePrototypes() const = 0;
    // Fills the list from the chain once the panels are made.
    virtual void FillChainList() = 0;
    // The host is made anew for every effect shown.
    void ShowEditorFor(LSoundProcess* effect);

    VMultiEffectPanelAvailable available;
    LMultiEffectPanelGUI editor;
    VEffectBottomPanel strip;

private:
    LMultiEffectPanelCurrent& chainList;
    const int iStripHeight;
    const int iBottomGap;
};
