// The main window's effect chains: the deck chain kept between runs and
// carried in ".ecf" files, the Deck Effects tab (docked, or in its floating
// window) and the Master Effects window.
#include "MainDialog.h"
#include "MainEffectsFeature.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "MainComposition.h"

#include "LFile.h"
#include "LProcessInterfaceVoid.h"

#include "DJConsole.h"

#include "EffectChainFiles.h"
#include "VEffectChainNotify.h"

#include "LAlert.h"
#include "LProgressDialog.h"

namespace {

constexpr const char* kLoadingCaption = "Loading Effect List";
constexpr const char* kLoadingStatusFormat = "Loading effect list: %s";
constexpr int kStatusBytes = 260;

void Alert(const LWindow* parent, short type, const char* text, const char* caption)
{
    LAlert alert(parent, text, caption);
    alert.type = type;
    alert._Run();
}

bool HasChainExtension(const char* path)
{
    const char* dot = path != nullptr ? std::strrchr(path, '.') : nullptr;
    return dot != nullptr && strcasecmp(dot, ".ecf") == 0;
}

} // namespace

MainEffectsState::MainEffectsState() = default;
MainEffectsState::~MainEffectsState() = default;

std::string MainDialog::EffectChainFilePath()
{
    char folder[kMaxPathBytes] = "";
    LFile::GetUserDataFolderAppSubFolder("Library", folder);
    return std::string(folder) + "/EffectChain.sdf";
}

std::string MainDialog::MasterEffectChainFilePath()
{
    char folder[kMaxPathBytes] = "";
    LFile::GetUserDataFolderAppSubFolder("Library", folder);
    return std::string(folder) + "/MasterEffectChain.sdf";
}

void MainDialog::InitEffects()
{
    m_effects.floatingDeckPanel = static_cast<VMultiEffectGUI*>(&m_floatingEffects.GetPanel());
    m_effects.floatingDeckPanel->Bind(&m_effects.deckChain, m_effects.notify.get());
}

std::string MainDialog::EffectChainRecoveryPath()
{
    return RecoveryPathOf("EffectChain-recovery.sdf");
}

std::string MainDialog::MasterEffectChainRecoveryPath()
{
    return RecoveryPathOf("MasterEffectChain-recovery.sdf");
}

std::string MainDialog::StoredChainPath(bool master, bool recovery) const
{
    if (master)
        return recovery ? MasterEffectChainRecoveryPath() : MasterEffectChainFilePath();
    return recovery ? EffectChainRecoveryPath() : EffectChainFilePath();
}

bool MainDialog::SaveDJEffectChain() const
{
    char folder[kMaxPathBytes] = "";
    LFile::GetUserDataFolderAppSubFolder("Library", folder);
    LFile::CreateFolderTree(folder);
    return m_features->effectsFeature->Feature().SaveStoredChains();
}

void MainDialog::DestroyEffects()
{
    m_effects.floatingMasterFx.CloseFloatingWindow();
    m_effects.deckPanel.Destroy();
}

void MainDialog::SetEffectsConsole(DJConsole* console)
{
    m_effects.console = console;
    m_effects.notify = console != nullptr ? std::make_unique<VConsoleEffectsNotify>(*console) : nullptr;
    if (console != nullptr)
        for (DJDeckPosition deck : { kDeckA, kDeckB })
            if (DJDeck* d = console->GetDeck(deck))
                d->effectChain = &m_effects.deckChain;
    m_effects.deckPanel.Bind(&m_effects.deckChain, m_effects.notify.get());
    if (m_effects.floatingDeckPanel != nullptr)
        m_effects.floatingDeckPanel->Bind(&m_effects.deckChain, m_effects.notify.get());
    m_effects.floatingMasterFx.GetPanel().Bind(console != nullptr ? &console->GetMasterEffects() : nullptr,
                                       m_effects.notify.get());
}

VMultiEffectGUI& MainDialog::GetDeckEffectsPanel()
{
    BuildTabPanel(MainTabs::kEffects);
    return m_effects.deckPanel;
}

VMultiEffectGUI& MainDialog::GetDeckEffectsInUse()
{
    if (m_effects.floatingDeckPanel != nullptr && m_floatingEffects.HasWindow() && m_floatingEffects.IsWindowVisible())
        return *m_effects.floatingDeckPanel;
    return GetDeckEffectsPanel();
}

void MainDialog::PlaceDeckEffectsPanel(int x, int y, int width, int height)
{
    m_effects.deckPanel.MovePixels(x, y, width, height);
}

bool MainDialog::SaveEffectChain(const char* path) const
{
    if (m_effects.deckChain.SaveToFile(path))
        return true;
    // At the quit the window is gone: a box then would wait on an empty
    // screen and keep the program alive; the log says it instead.
    if (m_destroyed)
        std::fprintf(stderr, "vorndj: %s (%s)\n", kEffectWriteErrorText, path);
    else
        Alert(this, LAlert::kStop, kEffectWriteErrorText, kEffectWriteErrorCaption);
    return false;
}

bool MainDialog::LoadEffectChain(const char* path, LProcessInterface& job, bool readErrorInBar)
{
    job.SetProgressIndeterminateOn();
    char status[kStatusBytes];
    std::snprintf(status, sizeof status, kLoadingStatusFormat, path);
    job.SetStatus(status, 0);
    int readError = 0;
    const EffectFileResult result = LoadDeckEffectChainFile(path, m_effects.deckChain, job, &readError);
    job.SetProgressIndeterminateOff();
    switch (result) {
    case EffectFileResult::kLoaded:
    case EffectFileResult::kEmpty: // read whole: nothing to add
        return true;
    case EffectFileResult::kCannotOpen:
        Alert(this, LAlert::kNote, kEffectReadErrorText, kEffectReadErrorCaption);
        return false;
    case EffectFileResult::kReadFailed:
        if (readErrorInBar)
            TellInInfoBar(EffectFileReadFailedText(path, readError) + " Changes to the deck effects are not saved over it.");
        else
            job.SetError(EffectFileReadFailedText(path, readError).c_str());
        return false;
    case EffectFileResult::kWrongKind:
        job.SetError(kDeckFxInvalidText);
        return false;
    case EffectFileResult::kDamaged:
        job.SetError(kEffectFileCutShortText);
        return false;
    case EffectFileResult::kUnsupported:
        Alert(this, LAlert::kNote, kDeckFxUnsupportedText, kDeckFxUnsupportedCaption);
        return false;
    default:
        return false;
    }
}

bool MainDialog::LoadEffectChainArgument(const char* path)
{
    if (!HasChainExtension(path))
        return false;
    LProcessDialogRunInterface dialog(kLoadingCaption);
    dialog.DirectOpen(this);
    const bool loaded = LoadEffectChain(path, dialog);
    if (loaded)
        GetDeckEffectsInUse().LoadEffectChainUpdateGUI();
    dialog.DirectClose();
    return true;
}

bool MainDialog::LoadDJEffectChain(LProcessInterface& job)
{
    // The master chain too: it is the console's, whatever the deck file holds.
    std::vector<std::string> restored;
    m_effects.masterChainReadWhole = m_features->effectsFeature->Feature().LoadStoredMasterChain(
        MasterEffectChainFilePath(), MasterEffectChainRecoveryPath(), restored);
    std::string path = EffectChainFilePath();
    const std::string recovery = EffectChainRecoveryPath();
    // A copy kept at the last quit is newer than the file it could not
    // replace; a copy that does not read whole leaves the file in use.
    if (access(recovery.c_str(), F_OK) == 0) {
        VSoundProcessChain probe;
        LProcessInterfaceVoid quiet;
        const EffectFileResult result = LoadDeckEffectChainFile(recovery.c_str(), probe, quiet);
        if (result == EffectFileResult::kLoaded || result == EffectFileResult::kEmpty) {
            path = recovery;
            restored.push_back(recovery);
        }
    }
    bool loaded = true; // no file yet: the empty chain, read whole
    // A read error is told in the window's bar: the start goes on, and the
    // file, never saved over in this run, waits for its disk to be mended.
    if (access(path.c_str(), F_OK) == 0 && (loaded = LoadEffectChain(path.c_str(), job, true))) {
        GetDeckEffectsInUse().LoadEffectChainUpdateGUI();
        // Offered until the chain file holds it.
        if (path == recovery && m_effects.deckChain.SaveToFile(EffectChainFilePath().c_str()))
            rename(recovery.c_str(), (recovery + ".restored").c_str());
    }
    m_features->effectsFeature->Feature().TellChainsRestored(restored);
    return loaded;
}
