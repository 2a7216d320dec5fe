#include "MainEffectsFeature.h"

#include "MainDialog.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LSDFMemoryStream.h"

#include "DJConsole.h"

#include "EffectChainFiles.h"
#include "EffectChainFolders.h"
#include "VEffectChainNotify.h"

#include "LAlert.h"
#include "LMenu.h"

void MainEffectsFeature::ShowEffectsTab()
{
    m_main.ShowTab(MainTabs::kEffects);
}

void MainEffectsFeature::AddSelectedDeckEffect()
{
    m_main.GetDeckEffectsInUse().AddSelectedEffect();
}

void MainEffectsFeature::RemoveSelectedDeckEffect()
{
    m_main.GetDeckEffectsInUse().RemoveSelectedEffect();
}

void MainEffectsFeature::RefreshAvailableEffects()
{
    m_main.GetDeckEffectsInUse().CmRefreshAvailableEffectsList();
}

void MainEffectsFeature::ClearDeckEffects()
{
    m_main.GetDeckEffectsInUse().CmClearEffects();
}

void MainEffectsFeature::HideEffectDisplay()
{
    m_main.GetDeckEffectsInUse().HideEffectDisplay();
}

bool MainEffectsFeature::HasFloatingPanel() const
{
    return m_main.m_effects.floatingDeckPanel != nullptr;
}

bool MainEffectsFeature::Floats() const
{
    VFloatingEffectChainWindow& window = m_main.m_floatingEffects;
    return window.HasWindow() && window.IsWindowVisible();
}

void MainEffectsFeature::TakeOverSelection(bool floating)
{
    VMultiEffectGUI& docked = m_main.GetDeckEffectsPanel();
    VMultiEffectGUI& now = floating ? *m_main.m_effects.floatingDeckPanel : docked;
    VMultiEffectGUI& before = floating ? docked : *m_main.m_effects.floatingDeckPanel;
    now.CmRefreshCurrentEffectsList();
    now.CmUpdateSelection(before);
}

void MainEffectsFeature::ShowFloating(bool floating)
{
    VMultiEffectGUI::SetFloating(floating);
    m_main.GetDeckEffectsPanel().ShowWindow(!floating);
}

bool MainEffectsFeature::ChainHasEffects() const
{
    return *m_main.m_effects.deckChain.GetProcessList(kDeckA) != nullptr;
}

bool MainEffectsFeature::ChooseExportFile(std::string& path)
{
    char folder[kMaxPathBytes] = "";
    EffectChainStartFolder(MainDialog::kEffectChainFolderSetting, MainDialog::kEffectChainFolderName, folder);
    char chosen[kMaxPathBytes] = "";
    if (!LFile::BrowseSaveFilePathOverwrite(&m_main, chosen, kSaveEffectChainTitle, folder, kEffectChainFilter,
                                            kEffectChainExtension))
        return false;
    path = chosen;
    return true;
}

bool MainEffectsFeature::ChooseImportFile(std::string& path)
{
    char folder[kMaxPathBytes] = "";
    EffectChainStartFolder(MainDialog::kEffectChainFolderSetting, MainDialog::kEffectChainFolderName, folder);
    char chosen[kMaxPathBytes] = "";
    if (!LFile::BrowseReadFilePath(&m_main, chosen, kLoadEffectChainTitle, folder, kEffectChainFilter,
                                   kEffectChainExtension, nullptr))
        return false;
    path = chosen;
    return true;
}

void MainEffectsFeature::RememberFolder(const std::string& path)
{
    EffectChainRememberFolder(MainDialog::kEffectChainFolderSetting, path.c_str());
}

void MainEffectsFeature::Export(const std::string& path)
{
    m_main.SaveEffectChain(path.c_str());
}

void MainEffectsFeature::Import(const std::string& path)
{
    m_main.LoadEffectChainArgument(path.c_str());
}

bool MainEffectsFeature::IsShown() const
{
    VFloatingMasterFx& master = m_main.m_effects.floatingMasterFx;
    return master.HasWindow() && master.IsWindowVisible();
}

void MainEffectsFeature::Open()
{
    MainEffectsState& effects = m_main.m_effects;
    // Its close box sends the close command.
    effects.floatingMasterFx.Open(&m_main, VFloatingMasterFx::kSection, MainCommand::kCmdCloseMasterEffects,
                                  effects.console != nullptr ? &effects.console->GetMasterEffects() : nullptr,
                                  effects.notify.get());
}

void MainEffectsFeature::Hide()
{
    m_main.m_effects.floatingMasterFx.HideFloatingWindow();
}

void MainEffectsFeature::AddSelectedMasterEffect()
{
    m_main.m_effects.floatingMasterFx.GetPanel().AddSelectedEffect();
}

void MainEffectsFeature::RemoveSelectedMasterEffect()
{
    m_main.m_effects.floatingMasterFx.GetPanel().RemoveSelectedEffect();
}

void MainEffectsFeature::ClearMasterEffects()
{
    m_main.m_effects.floatingMasterFx.GetPanel().CmClearEffects();
}

void MainEffectsFeature::CheckMenuItem(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdMasterEffects), on);
}

void MainEffectsFeature::LightStripButton(bool on)
{
    m_main.GetConsoleStrip().KeyMasterEffects(on);
}

std::vector<StoredChain> MainEffectsFeature::ChainsToSave() const
{
    const MainEffectsState& effects = m_main.m_effects;
    std::vector<StoredChain> chains(1);
    StoredChain& deck = chains.front();
    deck.path = MainDialog::EffectChainFilePath();
    deck.recovery = MainDialog::EffectChainRecoveryPath();
    deck.made = effects.deckChain.SaveToBytes(deck.bytes);
    // The master chain lives in the console; a file that could not be read
    // is kept as it is.
    if (effects.console != nullptr && effects.masterChainReadWhole) {
        StoredChain master;
        master.path = MainDialog::MasterEffectChainFilePath();
        master.recovery = MainDialog::MasterEffectChainRecoveryPath();
        master.made = BuildMasterFxChainFile(effects.console->GetMasterEffects(), master.bytes);
        chains.push_back(std::move(master));
    }
    return chains;
}

bool MainEffectsFeature::Write(const StoredChain& chain)
{
    return LSDFMemoryStream(chain.bytes).SaveToFile(chain.path.c_str());
}

bool MainEffectsFeature::WriteRecovery(const StoredChain& chain)
{
    return LAtomicFileWriter::WriteWholeFile(chain.recovery.c_str(), chain.bytes.data(), chain.bytes.size());
}

bool MainEffectsFeature::WindowGone() const
{
    return m_main.m_destroyed;
}

void MainEffectsFeature::AlertWriteError()
{
    LAlert alert(&m_main, kEffectWriteErrorText, kEffectWriteErrorCaption);
    alert.type = LAlert::kStop;
    alert._Run();
}

void MainEffectsFeature::LogWriteError(const std::string& told)
{
    std::fprintf(stderr, "vorndj: %s%s\n", kEffectWriteErrorText, told.c_str());
}

std::string MainEffectsFeature::LibraryRestoredNote() const
{
    const InfoBarNote* library = m_main.m_notes.Find(MainDialog::kLibraryRestoredText);
    return library != nullptr ? library->text : std::string();
}

void MainEffectsFeature::TellInInfoBar(const std::string& text, bool replacingLibraryNote)
{
    m_main.TellInInfoBar(text, replacingLibraryNote ? MainDialog::kLibraryRestoredText : nullptr);
}

bool MainEffectsFeature::HasConsole() const
{
    return m_main.m_effects.console != nullptr;
}

bool MainEffectsFeature::Exists(const std::string& path) const
{
    return access(path.c_str(), F_OK) == 0;
}

bool MainEffectsFeature::ReadsWhole(const std::string& path) const
{
    LList<LSoundProcess> probe;
    return ImportMasterFxChain(path.c_str(), &probe) == EffectFileResult::kLoaded;
}

bool MainEffectsFeature::Load(const std::string& path)
{
    return ImportMasterFxChain(path.c_str(), &m_main.m_effects.console->GetMasterEffects()) ==
           EffectFileResult::kLoaded;
}

bool MainEffectsFeature::Save(const std::string& path)
{
    return ExportMasterFxChain(path.c_str(), &m_main.m_effects.console->GetMasterEffects());
}

void MainEffectsFeature::Rename(const std::string& from, const std::string& to)
{
    rename(from.c_str(), to.c_str());
}

void MainEffectsFeature::Loaded()
{
    MainEffectsState& effects = m_main.m_effects;
    effects.console->djntfProcessMasterFxChainUpdateNow();
    effects.floatingMasterFx.GetPanel().Bind(&effects.console->GetMasterEffects(), effects.notify.get());
}
