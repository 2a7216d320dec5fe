// The main window's command dispatch: one action per command id, then one
// refresh of the enabled states.
#include "MainDialog.h"
#include "MainDebugQuestion.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "MainComposition.h"

#include "LRawSettingsDialog.h"
#include "MainEffectsFeature.h"
#include "MainMenuTable.h"
#include "SafeLiveMode.h"

#include "LDesktopOpen.h"
#include "LFile.h"
#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"
#include "VSoundClipGUI.h"

#include "LHelpLinks.h"
#include "LORVSuiteDialog.h"
#include "LRelatedProgramsWizard.h"
#include "LVersionUpdate.h"

const char* MainDialogMakerPage(int command); // MainDialog.cpp

namespace {

constexpr int32_t kCmdUndo = LCommandCode("undo");
constexpr int32_t kCmdRedo = LCommandCode("redo");
constexpr int32_t kCmdCut = LCommandCode("cut ");
constexpr int32_t kCmdCopy = LCommandCode("copy");
constexpr int32_t kCmdPaste = LCommandCode("past");
constexpr int32_t kCmdSelectAll = LCommandCode("sall");

// Tab data tags of the docked panels.
constexpr int kTabLibrary = 0, kTabSamples = 1, kTabEffects = 2, kTabVideo = 4;

// Deck commands come in A/B pairs; the deck of a pair's id, or -1.
struct DeckPairRange {
    int firstA, firstB, count;
};
constexpr DeckPairRange kDeckPairs[] = {
    { MainCommand::kCmdEditDeckBpmA, MainCommand::kCmdEditDeckBpmB, 1 },
};

// The deck of id and its deck A id (the action's name), false when id is
// not a deck command.
bool DeckOf(int id, int& deck, int& idA)
{
    for (const DeckPairRange& r : kDeckPairs) {
        if (id >= r.firstA && id < r.firstA + r.count) {
            deck = 0;
            idA = id;
            return true;
        }
        if (id >= r.firstB && id < r.firstB + r.count) {
            deck = 1;
            idA = r.firstA + (id - r.firstB);
            return true;
        }
    }
    return false;
}

// The ids the switches below carry out by name (the ranges and deck pairs
// are added from their own tables); kept beside them so that the list
// shrinks as commands move to the features.
constexpr int kWindowSwitchIds[] = {
    MainDialog::kCmdCheckForNewVersion, MainDialog::kCmdAboutBox, MainDialog::kCmdSoftwareSuite,
    MainDialog::kCmdInstallRelatedTools, MainDialog::kCmdHelpIndex, MainDialog::kCmdShowWelcome,
    MainDialog::kCmdRawAudioFormat, MainDialog::kCmdEditTrackBPM, kCmdUndo, kCmdRedo, kCmdCut, kCmdCopy, kCmdPaste,
    kCmdSelectAll,
};
constexpr int kDispatchSwitchIds[] = {
    MainDialog::kCmdAddMusicFiles, MainDialog::kCmdAddMusicFolder, MainDialog::kCmdImportCD,
    MainDialog::kCmdAddPlaylist, MainDialog::kCmdImportITunes, MainDialog::kCmdRemoveFiles,
    MainDialog::kCmdClearFiles, MainDialog::kCmdExportLibrary,
    MainDialog::kCmdEditSelectedTrackBpm, MainDialog::kCmdEditComment,
    MainDialog::kCmdEditPlayCount, MainCommand::kContextMenu, MainDialog::kCmdEditWithTovik,
    MainDialog::kCmdOpenTrackLocation, MainDialog::kCmdScanTracksBpm, MainDialog::kCmdResetTracksBpm,
    MainDialog::kCmdValidatePlaylist, MainDialog::kCmdSetTrackFilePaths,
    MainDialog::kCmdTabChanged, MainDialog::kCmdTabContextMenu,
    MainDialog::kCmdUndockLibrary, MainDialog::kCmdDockLibrary, MainDialog::kCmdUndockSamples,
    MainDialog::kCmdDockSamples, MainDialog::kCmdUndockEffects, MainDialog::kCmdDockEffects,
    MainDialog::kCmdSelectLibraryTab, MainDialog::kCmdSelectSamplesTab, MainDialog::kCmdSelectEffectsTab,
    MainDialog::kCmdSelectVideoTab, MainDialog::kCmdHideInfoBarMessage, MainCommand::kPreferences,
    MainCommand::kRunTovik,
    MainDialog::kCmdRunMarrow, MainDialog::kCmdRunSayleRecorder, MainDialog::kCmdRunQuillet,
    MainDialog::kCmdRunBrannock, MainDialog::kCmdRunFerrule,
};

MainDialogHandlers& NobodyYet()
{
    static MainDialogHandlers none;
    return none;
}

} // namespace

std::vector<int> MainDialog::LegacyCommandIds()
{
    std::vector<int> ids(std::begin(kWindowSwitchIds), std::end(kWindowSwitchIds));
    ids.insert(ids.end(), std::begin(kDispatchSwitchIds), std::end(kDispatchSwitchIds));
    for (int id : { maindebugquestion::kCmdAnswer1, maindebugquestion::kCmdAnswer2, maindebugquestion::kCmdPutAway })
        ids.push_back(id);
    for (int id = LHelpLinks::kFirstLinkId; id <= LHelpLinks::kLastLinkId; ++id)
        ids.push_back(id);
    for (int id : { kCmdProductHomePage, kCmdSupportPage, kCmdMakerHomePage })
        if (MainDialogMakerPage(id) != nullptr)
            ids.push_back(id);
    for (const DeckPairRange& r : kDeckPairs)
        for (int i = 0; i < r.count; ++i) {
            ids.push_back(r.firstA + i);
            ids.push_back(r.firstB + i);
        }
    std::sort(ids.begin(), ids.end());
    return ids;
}

MainDialogHandlers& MainDialog::Handlers() const
{
    return m_handlers != nullptr ? *m_handlers : NobodyYet();
}

void MainDialog::AttachCommandTargets(DJConsole* console, DJDeckGUI* deckA, DJDeckGUI* deckB, DJConsoleGUI* strip)
{
    m_cmdConsole = console;
    m_cmdDecks[0] = deckA;
    m_cmdDecks[1] = deckB;
    m_cmdStrip = strip;
}

bool MainDialog::DeliverCommand(LCommandRecord& record)
{
    // The framework refreshes the controls after a delivered command; Command
    // leaves that refresh to it so there is one per command.
    const bool outer = !m_deliveringCommand;
    m_deliveringCommand = true;
    const bool handled = LMainWindow::DeliverCommand(record);
    if (outer)
        m_deliveringCommand = false;
    return handled;
}

void MainDialog::Command(int id, int value)
{
    if (id != MainCommand::kRefreshControls && !m_commandTable.Perform(id, value))
        DispatchCommand(id);
    if (!m_deliveringCommand || !IsWindowVisible())
        EnableControls();
}

bool MainDialog::WindowCommand(int id)
{
    if (maindebugquestion::HandleCommand(*this, id))
        return true;
    if (id >= LHelpLinks::kFirstLinkId && id <= LHelpLinks::kLastLinkId) {
        m_helpLinks._HandleCommand(id);
        return true;
    }
    if (const char* page = MainDialogMakerPage(id)) {
        LOpenORVWebPage(page);
        return true;
    }
    switch (id) {
    case kCmdCheckForNewVersion:
        LAboutCheckForVersionUpdate(*this);
        return true;
    case kCmdAboutBox:
        m_aboutBox.Open(this);
        return true;
    case kCmdSoftwareSuite:
        LORVSuiteDialogOpen(this);
        return true;
    case kCmdInstallRelatedTools:
        LRelatedOpenInstallRelatedProgramsDialog(this);
        LMainMenu::EnableMenuItem(kCmdInstallRelatedTools, LRelatedProgramsPage::NumberRelatedItems() > 0);
        return true;
    case kCmdHelpIndex:
        CmHelp();
        return true;
    case kCmdShowWelcome:
        m_notes.Post({ "welcome", kWelcomeMessage, "Help", kCmdHelpIndex, "", 0, -1, {} });
        return true;
    case kCmdRawAudioFormat: {
        LRawSettings format = LRawSettings::Load(szDefaultRawAudioHeader);
        LRawSettingsDialog dialog(format, szDefaultRawAudioHeader);
        dialog.Open(this);
        return true;
    }
    case kCmdEditTrackBPM:
        CmEditTrackBPM();
        return true;
    case kCmdUndo:
    case kCmdRedo:
    case kCmdCut:
    case kCmdCopy:
    case kCmdPaste:
    case kCmdSelectAll:
        // The text field being typed in takes them; a dialog in front keeps
        // its own keys.
        if (FrontmostModalWindow() == nullptr || FrontmostModalWindow() == this)
            EditCommandToFocus(id);
        return true;
    default:
        return false;
    }
}

void MainDialog::ShowTab(int tag)
{
    // A panel in its floating window has no tab to show.
    const bool floating = (tag == kTabLibrary && m_floatingPlaylist.HasWindow() && m_floatingPlaylist.IsWindowVisible()) ||
                          (tag == kTabSamples && m_floatingSamples.HasWindow() && m_floatingSamples.IsWindowVisible()) ||
                          (tag == kTabEffects && m_floatingEffects.HasWindow() && m_floatingEffects.IsWindowVisible()) ||
                          (tag == kTabVideo && Handlers().IsVideoControlsVisible());
    if (!floating && Handlers().SelectTabWithDataTag(tag))
        Handlers().EvTabChanged();
}

void MainDialog::DispatchDeckCommand(int idA, int deck)
{
    MainDialogHandlers& h = Handlers();
    switch (idA) {
    case kCmdEditDeckBpmA:
        h.EditBPM(DeckLibraryId(deck, "its BPM was"), this);
        break;
    default:
        break;
    }
}

void MainDialog::DispatchCommand(int id)
{
    if (WindowCommand(id))
        return;
    int deck = 0, idA = 0;
    if (DeckOf(id, deck, idA)) {
        DispatchDeckCommand(idA, deck);
        return;
    }
    MainDialogHandlers& h = Handlers();
    const long firstRow = m_libraryView != nullptr ? m_libraryView->FirstSelectedRow() : -1;
    // Refusals of Safe Live Mode: while any deck plays, or while the output runs.
    auto refusedWhilePlaying = [&] { return GetSafeLiveMode().RefusesWhilePlaying(); };
    auto refusedWhileOutput = [&] { return GetSafeLiveMode().RefusesWhileOutput(); };
    switch (id) {
    // Audio library.
    case kCmdAddMusicFiles: h.CmBrowseLoadFiles(); break;
    case kCmdAddMusicFolder: h.CmBrowseLoadFolder(); break;
    case kCmdImportCD: h.CmAddCD(); break;
    case kCmdAddPlaylist: h.CmBrowseLoadPlaylist(); break;
    case kCmdImportITunes: h.CmBrowseItunesPlaylists(); break;
    case kCmdRemoveFiles: h.CmRemoveSelectedPlaylistFiles(); break;
    case kCmdClearFiles:
        if (!refusedWhilePlaying())
            h.CmClearFiles();
        break;
    case kCmdExportLibrary: h.CmExportAudioPlaylist(); break;
    case kCmdEditSelectedTrackBpm: h.CmEditBPM(); break;
    case kCmdEditComment: h.CmLVEditCommentWithDialog(firstRow); break;
    case kCmdEditPlayCount: h.CmLVEditPlaycountWithDialog(firstRow); break;
    case MainCommand::kContextMenu: CmContextMenu(); break;
    case kCmdEditWithTovik:
        if (!refusedWhileOutput())
            h.CmEditWithTovik();
        break;
    case kCmdOpenTrackLocation: h.CmOpenTrackLocation(); break;
    case kCmdScanTracksBpm: h.CmScanSelectedTracksBPM(); break;
    case kCmdResetTracksBpm: h.CmResetBPMValue(); break;
    case kCmdValidatePlaylist: h.CmValidatePlaylist(); break;
    case kCmdSetTrackFilePaths: h.CmResolveSelectedFilePaths(); break;
    // Console.
    // Windows, tabs and other.
    case kCmdTabChanged: h.EvTabChanged(); break;
    case kCmdTabContextMenu: h.EvTabRightClicked(); break;
    case kCmdUndockLibrary:
    case kCmdDockLibrary:
        ToggleFloating(m_floatingPlaylist, VFloatingPlaylistWindow::kSection, kCmdDockLibrary, kCmdUndockLibrary,
                       "IsPlaylistFloating");
        break;
    case kCmdUndockSamples:
    case kCmdDockSamples:
        ToggleFloating(m_floatingSamples, VFloatingSoundClipWindow::kSection, kCmdDockSamples, kCmdUndockSamples,
                       "IsCliplistFloating");
        // The list's context menu offers docking while it floats.
        VSoundClipGUI::SetFloating(m_floatingSamples.IsWindowVisible());
        break;
    case kCmdUndockEffects:
    case kCmdDockEffects:
        m_features->effectsFeature->Feature().BeforeDockChange();
        ToggleFloating(m_floatingEffects, VFloatingEffectChainWindow::kSection, kCmdDockEffects, kCmdUndockEffects,
                       "IsEffectChainFloating");
        m_features->effectsFeature->Feature().AfterDockChange();
        break;
    case kCmdSelectLibraryTab: ShowTab(kTabLibrary); break;
    case kCmdSelectSamplesTab: ShowTab(kTabSamples); break;
    case kCmdSelectEffectsTab: ShowTab(kTabEffects); break;
    case kCmdSelectVideoTab:
        if (IsVideoEnabled())
            ShowTab(kTabVideo);
        break;
    case kCmdHideInfoBarMessage: h.CmHideCurrentlyVisibleMessage(); break;
    case MainCommand::kPreferences: CmSettings(); break;
    case MainCommand::kRunTovik:
    case kCmdRunMarrow:
    case kCmdRunSayleRecorder:
    case kCmdRunQuillet:
    case kCmdRunBrannock:
    case kCmdRunFerrule:
        if (!refusedWhileOutput())
            h.LaunchProgram(id);
        break;
    default:
        break;
    }
}
