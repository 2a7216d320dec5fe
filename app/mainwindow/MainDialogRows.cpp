// The window's own commands as rows of its command table: the Help and
// application menus, the Edit commands, the tab area and the floating
// panels, the info bar's answers and the maker's programs. Their menu items'
// states are those MenuState gives.
#include "MainDialog.h"
#include "MainDebugQuestion.h"

#include <functional>
#include <utility>

#include "MainAudioEditor.h"
#include "MainComposition.h"
#include "MainDialogVideo.h"
#include "MainEffectsFeature.h"
#include "MainMenuTable.h"
#include "MenuState.h"
#include "SafeLiveMode.h"

#include "LRawSettingsDialog.h"

#include "LHelpLinks.h"
#include "LORVSuiteDialog.h"
#include "LRelatedPrograms.h"
#include "LRelatedProgramsWizard.h"
#include "LVersionUpdate.h"

#include "VSoundClipGUI.h"

const char* MainDialogMakerPage(int command); // MainDialog.cpp

namespace {

constexpr const char* kOwner = "MainDialog";

constexpr int32_t kEditCommands[] = { LCommandCode("undo"), LCommandCode("redo"), LCommandCode("cut "),
                                      LCommandCode("copy"), LCommandCode("past"), LCommandCode("sall") };

// Tab data tags of the docked panels.
constexpr int kTabLibrary = 0, kTabSamples = 1, kTabEffects = 2, kTabVideo = 4;

constexpr uint32_t kCtrlBit = 0x00010000;

using Rule = bool (*)(const MenuSnapshot&);

// Enabled while the id's owner is there and rule holds, as MenuState has it;
// ids outside the menus' states get no predicate.
std::function<bool(const MenuSnapshot&)> EnabledAs(int id, Rule rule)
{
    if (id < MenuState::kFirstId || id > MenuState::kLastId)
        return {};
    MainRole role = MainRole::kNone;
    const bool known = FindMainCommand(id, role);
    return [known, role, rule](const MenuSnapshot& s) {
        return known && s.Provides(role) && (rule == nullptr || rule(s));
    };
}

} // namespace

void MainDialog::RegisterShellRows(CommandTable& table)
{
    auto add = [&](int id, std::function<void()> action, Rule rule = nullptr, uint32_t key = 0) {
        CommandRow row;
        row.id = id;
        row.owner = kOwner;
        row.handler = [action = std::move(action)](int) { action(); };
        row.enabled = EnabledAs(id, rule);
        row.defaultKey = key;
        table.Register(std::move(row));
    };

    for (int id : { maindebugquestion::kCmdAnswer1, maindebugquestion::kCmdAnswer2, maindebugquestion::kCmdPutAway })
        add(id, [this, id] { maindebugquestion::HandleCommand(m_notes, id); });
    for (int id = LHelpLinks::kFirstLinkId; id <= LHelpLinks::kLastLinkId; ++id)
        add(id, [this, id] { m_helpLinks._HandleCommand(id); });
    for (int id : { kCmdProductHomePage, kCmdSupportPage, kCmdMakerHomePage })
        if (const char* page = MainDialogMakerPage(id))
            add(id, [page] { LOpenORVWebPage(page); });

    add(kCmdCheckForNewVersion, [this] { LAboutCheckForVersionUpdate(*this); });
    add(kCmdAboutBox, [this] { m_aboutBox.Open(this); });
    add(kCmdSoftwareSuite, [this] { LORVSuiteDialogOpen(this); });
    add(kCmdInstallRelatedTools, [this] {
        LRelatedOpenInstallRelatedProgramsDialog(this);
        LMainMenu::EnableMenuItem(kCmdInstallRelatedTools, LRelatedProgramsPage::NumberRelatedItems() > 0);
    });
    add(kCmdHelpIndex, [this] { CmHelp(); });
    add(kCmdShowWelcome,
        [this] { m_notes.Post({ "welcome", kWelcomeMessage, "Help", kCmdHelpIndex, "", 0, -1, {} }); });
    add(kCmdRawAudioFormat, [this] {
        LRawSettings format = LRawSettings::Load(szDefaultRawAudioHeader);
        LRawSettingsDialog dialog(format, szDefaultRawAudioHeader);
        dialog.Open(this);
    });
    for (int id : kEditCommands)
        add(id, [this, id] {
            // The text field being typed in takes them; a dialog in front
            // keeps its own keys.
            if (FrontmostModalWindow() == nullptr || FrontmostModalWindow() == this)
                EditCommandToFocus(id);
        });

    add(kCmdTabChanged, [this] { EvTabChanged(); });
    add(kCmdTabContextMenu, [this] { EvTabRightClicked(); });
    auto dockLibrary = [this] {
        ToggleFloating(m_floatingPlaylist, VFloatingPlaylistWindow::kSection, kCmdDockLibrary, kCmdUndockLibrary,
                       "IsPlaylistFloating");
    };
    add(kCmdUndockLibrary, dockLibrary, [](const MenuSnapshot& s) { return !s.libraryFloating; });
    add(kCmdDockLibrary, dockLibrary, [](const MenuSnapshot& s) { return s.libraryFloating; });
    auto dockSamples = [this] {
        ToggleFloating(m_floatingSamples, VFloatingSoundClipWindow::kSection, kCmdDockSamples, kCmdUndockSamples,
                       "IsCliplistFloating");
        // The list's context menu offers docking while it floats.
        VSoundClipGUI::SetFloating(m_floatingSamples.IsWindowVisible());
    };
    add(kCmdUndockSamples, dockSamples, [](const MenuSnapshot& s) { return !s.samplesFloating; });
    add(kCmdDockSamples, dockSamples, [](const MenuSnapshot& s) { return s.samplesFloating; });
    auto dockEffects = [this] {
        m_features->effectsFeature->Feature().BeforeDockChange();
        ToggleFloating(m_floatingEffects, VFloatingEffectChainWindow::kSection, kCmdDockEffects, kCmdUndockEffects,
                       "IsEffectChainFloating");
        m_features->effectsFeature->Feature().AfterDockChange();
    };
    add(kCmdUndockEffects, dockEffects, [](const MenuSnapshot& s) { return !s.effectsFloating; });
    add(kCmdDockEffects, dockEffects, [](const MenuSnapshot& s) { return s.effectsFloating; });
    add(
        kCmdSelectLibraryTab, [this] { ShowTab(kTabLibrary); },
        [](const MenuSnapshot& s) { return !s.libraryFloating; }, kCtrlBit | '1');
    add(
        kCmdSelectSamplesTab, [this] { ShowTab(kTabSamples); },
        [](const MenuSnapshot& s) { return !s.samplesFloating; }, kCtrlBit | '2');
    add(
        kCmdSelectEffectsTab, [this] { ShowTab(kTabEffects); },
        [](const MenuSnapshot& s) { return !s.effectsFloating; }, kCtrlBit | '3');
    add(
        kCmdSelectVideoTab,
        [this] {
            if (IsVideoEnabled())
                ShowTab(kTabVideo);
        },
        [](const MenuSnapshot& s) { return s.videoEnabled && !s.videoControlsFloating; }, kCtrlBit | '4');
    add(kCmdHideInfoBarMessage, [this] { CmHideCurrentlyVisibleMessage(); });

    // The maker's programs and the companion editor stay shut while the
    // output runs in Safe Live Mode (the mode says why).
    for (int id : { int(MainCommand::kRunTovik), int(kCmdRunMarrow), int(kCmdRunSayleRecorder),
                    int(kCmdRunQuillet), int(kCmdRunBrannock), int(kCmdRunFerrule), int(kCmdEditWithTovik) }) {
        auto launch = [this, id] {
            if (!GetSafeLiveMode().RefusesWhileOutput())
                LaunchProgram(id);
        };
        if (id == kCmdEditWithTovik)
            add(id, launch, [](const MenuSnapshot& s) { return s.selectedCount == 1; });
        else
            add(id, launch);
    }
}

void MainDialog::ShowTab(int tag)
{
    // A panel in its floating window has no tab to show.
    const bool floating = (tag == kTabLibrary && m_floatingPlaylist.HasWindow() && m_floatingPlaylist.IsWindowVisible()) ||
                          (tag == kTabSamples && m_floatingSamples.HasWindow() && m_floatingSamples.IsWindowVisible()) ||
                          (tag == kTabEffects && m_floatingEffects.HasWindow() && m_floatingEffects.IsWindowVisible()) ||
                          (tag == kTabVideo && GetVideo().IsVideoControlsVisible());
    // A bar of one tab shows it already.
    if (floating || GetTabBar().GetTabCount() <= 1)
        return;
    GetTabBar().SelectTabWithDataTag(uint32_t(tag));
    EvTabChanged();
}

// The strip's Shuffle button does what the menu item does.
void MainDialog::CmToggleShuffleMode()
{
    m_commandTable.Perform(MainCommand::kShuffle, 0);
}

void MainDialog::LaunchProgram(int command)
{
    if (command == MainCommand::kRunTovik) {
        GetAudioEditor().CmRunEditor();
        return;
    }
    if (command == kCmdEditWithTovik) {
        GetAudioEditor().CmEditWithTovik();
        return;
    }
    // One of the maker's programs per item, installed first when missing.
    static constexpr struct {
        int command;
        const char* buildKey;
    } kPrograms[] = { { kCmdRunMarrow, "Marrow" },
                      { kCmdRunSayleRecorder, "SayleRecorder" },
                      { kCmdRunQuillet, "Quillet" },
                      { kCmdRunBrannock, "Brannock" },
                      { kCmdRunFerrule, "Ferrule" } };
    for (const auto& program : kPrograms)
        if (program.command == command)
            LRelatedLaunchProgram(*this, program.buildKey);
}
