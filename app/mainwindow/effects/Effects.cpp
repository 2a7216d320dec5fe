/*
 * Runs the commands for deck effects, the master effects window and the effect chain files, and
 * loads and saves the stored chains. Register ties menu rows to the parameterless methods, which
 * drive the panel, window and file ports. Loading prefers a recovery copy left by an earlier quit,
 * and saving writes such copies when the window is already gone, so the two must agree on the
 * recovery path. The dock methods work as a pair around a change of docking.
 */
#include "Effects.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' codes: the character or the special key's code in the top
// byte, with the modifier bits.
constexpr uint32_t kCtrlBit = 0x00010000, kShiftBit = 0x00020000, kAltBit = 0x00080000;
constexpr uint32_t kBackSpaceKey = uint32_t(0x33) << 24;

using Predicate = std::function<bool(const MenuSnapshot&)>;

// Without a rule the role alone decides. With one, the role is tested first and the rule is not
// called when the role is missing.
Predicate WithRole(MainRole role, std::function<bool(const MenuSnapshot&)> rule = nullptr)
{
    return [role, rule = std::move(rule)](const MenuSnapshot& s) { return s.Provides(role) && (!rule || rule(s)); };
}

} // namespace

void Effects::AddDeckEffect()
{
    m_tab.ShowEffectsTab();
    m_deckPanel.AddSelectedDeckEffect();
}

void Effects::RemoveDeckEffect()
{
    m_tab.ShowEffectsTab();
    m_deckPanel.RemoveSelectedDeckEffect();
}

void Effects::RefreshAvailableEffects()
{
    m_tab.ShowEffectsTab();
    m_deckPanel.RefreshAvailableEffects();
}

void Effects::ClearDeckEffects()
{
    m_tab.ShowEffectsTab();
    m_deckPanel.ClearDeckEffects();
}

void Effects::ExportEffectChain()
{
    m_tab.ShowEffectsTab();
    // Tested before the dialog, so the user is not asked for a file name when there is nothing to
    // export.
    if (!m_files.ChainHasEffects())
        return;
    std::string path;
    // When no file is chosen the method ends before RememberFolder, so the remembered folder stays
    // as it was.
    if (!m_files.ChooseExportFile(path))
        return;
    m_files.RememberFolder(path);
    m_files.Export(path);
}

void Effects::ImportEffectChain()
{
    m_tab.ShowEffectsTab();
    std::string path;
    if (!m_files.ChooseImportFile(path))
        return;
    m_files.RememberFolder(path);
    m_files.Import(path);
}

void Effects::ToggleMasterEffects()
{
    // Read once before the window changes, since IsShown may answer differently afterwards; the
    // branch and the menu's mark both go by this value.
    const bool hiding = m_master.IsShown();
    if (hiding)
        m_master.Hide();
    else
        m_master.Open();
    m_master.CheckMenuItem(!hiding);
    // The strip's button shows whether the window did open.
    m_master.LightStripButton(m_master.IsShown());
}

void Effects::AddMasterEffect()
{
    // The menu rows for the three master effect edits ask for the role alone, so the test for a
    // shown window has to be made here.
    if (m_master.IsShown())
        m_master.AddSelectedMasterEffect();
}

void Effects::RemoveMasterEffect()
{
    if (m_master.IsShown())
        m_master.RemoveSelectedMasterEffect();
}

void Effects::ClearMasterEffects()
{
    if (m_master.IsShown())
        m_master.ClearMasterEffects();
}

// For a window that has closed by itself: it puts out both marks and does not call Hide or the
// toggle, which could open it again.
void Effects::MasterEffectsClosed()
{
    m_master.CheckMenuItem(false);
    m_master.LightStripButton(false);
}

void Effects::BeforeDockChange()
{
    m_deckPanel.HideEffectDisplay();
}

void Effects::AfterDockChange()
{
    if (!m_deckPanel.HasFloatingPanel())
        return;
    // Read after the change and kept, so that the selection and the floating panel are given the
    // same answer.
    const bool floating = m_deckPanel.Floats();
    m_deckPanel.TakeOverSelection(floating);
    m_deckPanel.ShowFloating(floating);
}

void Effects::TellChainsRestored(const std::vector<std::string>& copies)
{
    if (copies.empty())
        return;
    // One line for all that came back: the library's note, told just before
    // when it came back too, is kept and tells the chains too.
    std::string library = m_stored.LibraryRestoredNote();
    // Joins two notes into one sentence: "Library restored." becomes "Library restored; the effect
    // chains kept beside it were restored too." A note that is empty or lacks the final period
    // falls through to the message below.
    if (!library.empty() && library.back() == '.') {
        library.back() = ';';
        m_stored.TellInInfoBar(library + " the effect chains kept beside it were restored too.", true);
        return;
    }
    // The first copy's folder stands for all: "/a/b/chain" gives "/a/b". A path without a slash is
    // used whole.
    const std::string folder = copies.front().substr(0, copies.front().rfind('/'));
    m_stored.TellInInfoBar("The effect chains could not be saved when Vorn DJ last quit; the copies kept then in \"" +
                               folder + "\" were restored.",
                           false);
}

// False means that a file is there but could not be read, and that the caller must not save over
// it. No console or no file counts as true. A recovery path is added to restored once it reads
// whole, before it is loaded.
bool Effects::LoadStoredMasterChain(const std::string& path, const std::string& recovery,
                                    std::vector<std::string>& restored)
{
    if (!m_masterFile.HasConsole())
        return true;
    // A copy kept at the last quit is newer than the file it could not
    // replace; a copy that does not read whole leaves the file in use.
    std::string from = path;
    if (m_masterFile.Exists(recovery) && m_masterFile.ReadsWhole(recovery)) {
        from = recovery;
        restored.push_back(recovery);
    }
    if (!m_masterFile.Exists(from))
        return true;
    if (!m_masterFile.Load(from)) {
        m_stored.TellInInfoBar("The master effects could not be read from \"" + from + "\" and will not be saved over.",
                               false);
        return false;
    }
    // Offered until the chain file holds it.
    if (from == recovery && m_masterFile.Save(path))
        m_masterFile.Rename(recovery, recovery + ".restored");
    // A failed save of the recovered chain does not change the result: the copy then keeps its
    // name and is found again at the next load.
    m_masterFile.Loaded();
    return true;
}

bool Effects::SaveStoredChains()
{
    std::vector<StoredChain> failed;
    // Goes on after a failure, so one bad chain does not cost the others their save. A chain not
    // made is not written at all, and the move into failed comes after Write has used it.
    for (StoredChain& chain : m_stored.ChainsToSave())
        if (!chain.made || !m_stored.Write(chain))
            failed.push_back(std::move(chain));
    if (failed.empty())
        return true;
    // While the window is there the user gets an alert, and no recovery copies are written.
    if (!m_stored.WindowGone()) {
        m_stored.AlertWriteError();
        return false;
    }
    // A box now would wait on an empty screen and keep the program alive:
    // what could not be written goes where it can, and the log says so.
    std::string told;
    for (const StoredChain& chain : failed) {
        told += " \"" + chain.path + "\"";
        if (chain.made && m_stored.WriteRecovery(chain))
            told += ": kept in \"" + chain.recovery + "\" and restored at the next start;";
        else
            told += ": lost;";
    }
    // Drops the last semicolon. Since failed is not empty here, told has at least one entry to
    // shorten.
    told.pop_back();
    m_stored.LogWriteError(told);
    // Stays false even when every recovery copy was written, because the chain files themselves
    // were not.
    return false;
}

bool Effects::Register(CommandTable& table)
{
    struct Row {
        int id;
        void (Effects::*action)();
        Predicate enabled;
        uint32_t key;
    };
    const Row rows[] = {
        { MainCommand::kCmdAddDeckEffect, &Effects::AddDeckEffect,
          WithRole(MainRole::kEffects, [](const MenuSnapshot& s) { return s.effectSelected; }), kAltBit | 'O' },
        { MainCommand::kCmdRemoveDeckEffect, &Effects::RemoveDeckEffect,
          WithRole(MainRole::kEffects, [](const MenuSnapshot& s) { return s.chainHasCurrent; }),
          kCtrlBit | kShiftBit | kBackSpaceKey },
        { MainCommand::kCmdRefreshAvailableEffects, &Effects::RefreshAvailableEffects, WithRole(MainRole::kEffects),
          0 },
        { MainCommand::kCmdClearDeckEffects, &Effects::ClearDeckEffects,
          WithRole(MainRole::kEffects, [](const MenuSnapshot& s) { return s.chainRows > 0; }), 0 },
        { MainCommand::kCmdExportEffectChain, &Effects::ExportEffectChain,
          WithRole(MainRole::kEffects, [](const MenuSnapshot& s) { return s.chainRows > 0; }), 0 },
        { MainCommand::kCmdImportEffectChain, &Effects::ImportEffectChain, WithRole(MainRole::kEffects), 0 },
        { MainCommand::kCmdMasterEffects, &Effects::ToggleMasterEffects, WithRole(MainRole::kMasterEffects),
          kCtrlBit | 'E' },
        // The window's close box sends this one.
        { MainCommand::kCmdCloseMasterEffects, &Effects::ToggleMasterEffects, WithRole(MainRole::kMasterEffects),
          0 },
        { MainCommand::kCmdAddMasterEffect, &Effects::AddMasterEffect, WithRole(MainRole::kMasterEffects), 0 },
        { MainCommand::kCmdRemoveMasterEffect, &Effects::RemoveMasterEffect, WithRole(MainRole::kMasterEffects),
          0 },
        { MainCommand::kCmdClearMasterEffects, &Effects::ClearMasterEffects, WithRole(MainRole::kMasterEffects),
          0 },
    };
    bool all = true;
    for (const Row& r : rows) {
        CommandRow row;
        row.id = r.id;
        row.owner = kOwner;
        // Copies the member pointer, since rows is gone once Register returns, and drops the
        // command's value, which these actions do not take.
        row.handler = [this, action = r.action](int) { (this->*action)(); };
        row.enabled = r.enabled;
        // The close row shares the toggle's handler but carries no mark.
        if (r.id == MainCommand::kCmdMasterEffects)
            row.checked = [](const MenuSnapshot& s) { return s.masterEffectsVisible; };
        row.defaultKey = r.key;
        all = table.Register(std::move(row)) && all;
    }
    // Kept in its own variable so that the message is registered even when a row was refused.
    const bool closed = table.RegisterMessage(MainCommand::kMessageMasterEffectsClosed, kOwner,
                                              [this](long, long) { MasterEffectsClosed(); });
    return all && closed;
}
