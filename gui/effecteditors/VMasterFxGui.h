#pragma once
// The Master Effects window: the effects that can be added, the console's
// master effect list (check: effect on; rows dragged into a new order), the
// editor of the selected effect and the add/remove/clear/export/import strip,
// in a floating window captioned "Master Effects". The list is the console's
// and edited in place; the panel tells the console (VMasterFxChainNotify) to
// rebuild: at once when effects come or go, deferred after an edit. Chains
// travel as ".ecf" files of type 11 (EffectChainFiles.h). Main thread only.

#include "VEffectChainEditor.h"
#include "VEffectChainNotify.h"
#include "VFloatingWindow.h"
#include "VMasterFxChainEdit.h"

#include <functional>
#include <string>

class VMasterFxCurrentPanel : public LMultiEffectPanelCurrent {
public:
    ~VMasterFxCurrentPanel() override { Destroy(); }

protected:
    const LVColDynamicGlobal* Columns() const override;
};

class VMasterFxGui : public VEffectChainEditor {
public:
    static constexpr int kCmdKeyAdd = 1809;
    static constexpr int kCmdKeyDelete = 1810;
    static constexpr int kCmdKeyClear = 1811;
    static constexpr int kStripHeight = 26;
    static constexpr const char* kFolderSetting = "MasterEffectsFolder";
    static constexpr const char* kFolderName = "Master Effect Chains";

    VMasterFxGui();
    ~VMasterFxGui() override;

    void Bind(LSoundProcessList* chain, VMasterFxChainNotify* notify);
    LSoundProcessList* GetChain() const { return pChain; }

    void AddSelectedEffect();
    void RemoveSelectedEffect();
    void CmClearEffects();
    void CmExportEffectList();
    void CmImportEffectList();
    // Export and import of a chosen path, with the alerts of a failure.
    bool ExportTo(const char* path);
    bool ImportFrom(const char* path);
    void UpdateEffectDisplay();
    void Reorder(int source, int target);
    void CmUpdateCheckEffect();

    void Command(int id, int value) override;
    void EvInterWinMessage(int id, long a, long b) override;

    VMasterFxCurrentPanel& GetCurrent() { return current; }

    // Shows an alert (type, text, caption); replaceable for tests.
    static std::function<void(LWindow&, int, const char*, const char*)> pShowAlert;
    // Asks for a path to save to or read from (false: cancelled);
    // replaceable for tests.
    static std::function<bool(LWindow&, bool save, std::string& path)> pChoosePath;

protected:
    EffectPrototypeList MakePrototypes() const override { return MakeMasterEffectPrototypes(); }
    void FillChainList() override;
    void CmdAdd() override { AddSelectedEffect(); }
    void CmdRemove() override { RemoveSelectedEffect(); }
    void CmdClear() override { CmClearEffects(); }
    void CmdExport() override { CmExportEffectList(); }
    void CmdImport() override { CmImportEffectList(); }
    void CmdListSelection() override { UpdateEffectDisplay(); }
    void CmdListChecks() override { CmUpdateCheckEffect(); }
    void CmdTreeMenu() override;
    void CmdListMenu() override { ContextMenuCurrent(); }
    void CmdEffectEdited() override { TellConsole(false); }

private:
    void ContextMenuCurrent();
    void TellConsole(bool now);

    VMasterFxCurrentPanel current;
    LSoundProcessList* pChain = nullptr;
    VMasterFxChainNotify* pNotify = nullptr;
};

class VFloatingMasterFx : public VFloatingWindow {
public:
    static constexpr const char* kSection = "FloatingMasterFX";
    static constexpr int kCloseCommand = 1808;
    static constexpr int kMarginPixels = 5;

    VFloatingMasterFx() = default;
    ~VFloatingMasterFx() override;

    // The first call binds the panel to chain and notify (each only when
    // not null); later calls only show the window again.
    void Open(LWindow* parent, const char* section, int command, LSoundProcessList* chain,
              VMasterFxChainNotify* notify);

    void InitDialog() override;
    void DestroyDialog() override;
    const char* GetHelpPage() const override { return "masterfx"; }
    void LayoutControls(int width, int height) override;

    VMasterFxGui& GetPanel() { return panel; }

private:
    VMasterFxGui panel;
};
