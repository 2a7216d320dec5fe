#include "MainEffectsFeature.h"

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

#include "DJConsoleGUI.h"
#include "VFloatingEffectChainWindow.h"

#include "LAlert.h"
#include "LMenu.h"

#include "InfoBarNotes.h"
#include "MainCommandIds.h"
#include "MainEffects.h"
#include "MainLayout.h"

namespace {

// The ".ecf" files' folder: the setting that remembers it, and its default.
constexpr const char* kEffectChainFolderSetting = "MultiEffectsFolder";
constexpr const char* kEffectChainFolderName = "Effect Chains";

} // namespace

void MainEffectsFeature::ShowEffectsTab()
{
    m_tabs.ShowTab(MainTabs::kEffects);
}

void MainEffectsFeature::AddSelectedDeckEffect()
{
    m_shell.GetDeckEffectsInUse().AddSelectedEffect();
}

void MainEffectsFeature::RemoveSelectedDeckEffect()
{
    m_shell.GetDeckEffectsInUse().RemoveSelectedEffect();
}

void MainEffectsFeature::RefreshAvailableEffects()
{
    m_shell.GetDeckEffectsInUse().CmRefreshAvailableEffectsList();
}

void MainEffectsFeature::ClearDeckEffects()
{
    m_shell.GetDeckEffectsInUse().CmClearEffects();
}

void MainEffectsFeature::HideEffectDisplay()
{
    m_shell.GetDeckEffectsInUse().HideEffectDisplay();
}

bool MainEffectsFeature::HasFloatingPanel() const
{
    return m_state.floatingDeckPanel != nullptr;
}

bool MainEffectsFeature::Floats() const
{
    VFloatingEffectChainWindow& window = m_floatingEffects;
    return window.HasWindow() && window.IsWindowVisible();
}

void MainEffectsFeature::TakeOverSelection(bool floating)
{
    VMultiEffectGUI& docked = m_shell.GetDeckEffectsPanel();
    VMultiEffectGUI& now = floating ? *m_state.floatingDeckPanel : docked;
    VMultiEffectGUI& before = floating ? docked : *m_state.floatingDeckPanel;
    now.CmRefreshCurrentEffectsList();
    now.CmUpdateSelection(before);
}

void MainEffectsFeature::ShowFloating(bool floating)
{
    VMultiEffectGUI::SetFloating(floating);
    m_shell.GetDeckEffectsPanel().ShowWindow(!floating);
}

bool MainEffectsFeature::ChainHasEffects() const
{
    return *m_state.deckChain.GetProcessList(kDeckA) != nullptr;
}

bool MainEffectsFeature::ChooseExportFile(std::string& path)
{
    char folder[kMaxPathBytes] = "";
    EffectChainStartFolder(kEffectChainFolderSetting, kEffectChainFolderName, folder);
    char chosen[kMaxPathBytes] = "";
    if (!LFile::BrowseSaveFilePathOverwrite(&m_window, chosen, kSaveEffectChainTitle, folder, kEffectChainFilter,
                                            kEffectChainExtension))
        return false;
    path = chosen;
    return true;
}

bool MainEffectsFeature::ChooseImportFile(std::string& path)
{
    char folder[kMaxPathBytes] = "";
    EffectChainStartFolder(kEffectChainFolderSetting, kEffectChainFolderName, folder);
    char chosen[kMaxPathBytes] = "";
    if (!LFile::BrowseReadFilePath(&m_window, chosen, kLoadEffectChainTitle, folder, kEffectChainFilter,
                                   kEffectChainExtension, nullptr))
        return false;
    path = chosen;
    return true;
}

void MainEffectsFeature::RememberFolder(const std::string& path)
{
    EffectChainRememberFolder(kEffectChainFolderSetting, path.c_str());
}

void MainEffectsFeature::Export(const std::string& path)
{
    m_shell.SaveEffectChain(path.c_str());
}

void MainEffectsFeature::Import(const std::string& path)
{
    m_shell.LoadEffectChainArgument(path.c_str());
}

bool MainEffectsFeature::IsShown() const
{
    VFloatingMasterFx& master = m_state.floatingMasterFx;
    return master.HasWindow() && master.IsWindowVisible();
}

void MainEffectsFeature::Open()
{
    MainEffectsState& effects = m_state;
    // Its close box sends the close command.
    effects.floatingMasterFx.Open(&m_window, VFloatingMasterFx::kSection, MainCommand::kCmdCloseMasterEffects,
                                  effects.console != nullptr ? &effects.console->GetMasterEffects() : nullptr,
                                  effects.notify.get());
}

void MainEffectsFeature::Hide()
{
    m_state.floatingMasterFx.HideFloatingWindow();
}

void MainEffectsFeature::AddSelectedMasterEffect()
{
    m_state.floatingMasterFx.GetPanel().AddSelectedEffect();
}

void MainEffectsFeature::RemoveSelectedMasterEffect()
{
    m_state.floatingMasterFx.GetPanel().RemoveSelectedEffect();
}

void MainEffectsFeature::ClearMasterEffects()
{
    m_state.floatingMasterFx.GetPanel().CmClearEffects();
}

void MainEffectsFeature::CheckMenuItem(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kCmdMasterEffects), on);
}

void MainEffectsFeature::LightStripButton(bool on)
{
    m_strip.KeyMasterEffects(on);
}

std::vector<StoredChain> MainEffectsFeature::ChainsToSave() const
{
    const MainEffectsState& effects = m_state;
    std::vector<StoredChain> chains(1);
    StoredChain& deck = chains.front();
    deck.path = m_shell.StoredChainPath(false, false);
    deck.recovery = m_shell.StoredChainPath(false, true);
    deck.made = effects.deckChain.SaveToBytes(deck.bytes);
    // The master chain lives in the console; a file that could not be read
    // is kept as it is.
    if (effects.console != nullptr && effects.masterChainReadWhole) {
        StoredChain master;
        master.path = m_shell.StoredChainPath(true, false);
        master.recovery = m_shell.StoredChainPath(true, true);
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
    return m_shell.IsDestroyed();
}

void MainEffectsFeature::AlertWriteError()
{
    LAlert alert(&m_window, kEffectWriteErrorText, kEffectWriteErrorCaption);
    alert.type = LAlert::kStop;
    alert._Run();
}

void MainEffectsFeature::LogWriteError(const std::string& told)
{
    std::fprintf(stderr, "vorndj: %s%s\n", kEffectWriteErrorText, told.c_str());
}

std::string MainEffectsFeature::LibraryRestoredNote() const
{
    const InfoBarNote* library = m_notes.Find(m_libraryRestoredCause);
    return library != nullptr ? library->text : std::string();
}

void MainEffectsFeature::TellInInfoBar(const std::string& text, bool replacingLibraryNote)
{
    m_status.TellInInfoBar(text, replacingLibraryNote ? m_libraryRestoredCause : nullptr);
}

bool MainEffectsFeature::HasConsole() const
{
    return m_state.console != nullptr;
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
    return ImportMasterFxChain(path.c_str(), &m_state.console->GetMasterEffects()) ==
           EffectFileResult::kLoaded;
}

bool MainEffectsFeature::Save(const std::string& path)
{
    return ExportMasterFxChain(path.c_str(), &m_state.console->GetMasterEffects());
}

void MainEffectsFeature::Rename(const std::string& from, const std::string& to)
{
    rename(from.c_str(), to.c_str());
}

void MainEffectsFeature::Loaded()
{
    MainEffectsState& effects = m_state;
    effects.console->djntfProcessMasterFxChainUpdateNow();
    effects.floatingMasterFx.GetPanel().Bind(&effects.console->GetMasterEffects(), effects.notify.get());
}
