// The main window's command dispatch: one action per command id, then one
// refresh of the enabled states.
#include "MainDialog.h"

#include <algorithm>

#include "LRawSettingsDialog.h"
#include "MainDialogVideo.h"
#include "MainMenuTable.h"

#include "LDesktopOpen.h"
#include "LFile.h"
#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"
#include "VSoundClipGUI.h"

#include "LAlert.h"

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

constexpr const char* kAddTrackCaption = "Add track to deck";
constexpr const char* kAddTrackText = "Please select a track in the list";
constexpr const char* kAutoplayTip = "Disable Autoplay to enable manual mixing.";

// Tab data tags of the docked panels.
constexpr int kTabLibrary = 0, kTabSamples = 1, kTabEffects = 2, kTabVideo = 4;

// Deck commands come in A/B pairs; the deck of a pair's id, or -1.
struct DeckPairRange {
    int firstA, firstB, count;
};
constexpr DeckPairRange kDeckPairs[] = {
    { 1185, 1186, 1 }, { 1218, 1233, 3 }, { 1433, 1434, 1 }, { 1439, 1447, 8 }, { 1455, 1463, 8 },
    { 1471, 1483, 12 }, { 1495, 1496, 1 }, { 1497, 1498, 1 }, { 1503, 1504, 1 }, { 1509, 1510, 1 },
    { 1515, 1516, 1 }, { 1521, 1522, 1 }, { 1527, 1528, 1 }, { 1533, 1534, 1 }, { 1539, 1540, 1 },
    { 1545, 1546, 1 }, { 1551, 1552, 1 }, { 1557, 1558, 1 }, { 1570, 1571, 1 }, { 1576, 1577, 1 },
    { 1586, 1587, 1 }, { 1641, 1642, 1 },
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

MainDialogHandlers& NobodyYet()
{
    static MainDialogHandlers none;
    return none;
}

} // namespace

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

void MainDialog::Command(int id, int)
{
    if (id != MainCommand::kRefreshControls)
        DispatchCommand(id);
    if (!m_deliveringCommand || !IsWindowVisible())
        EnableControls();
}

bool MainDialog::WindowCommand(int id)
{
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
        m_infoBar.Show(kWelcomeMessage, "Help", kCmdHelpIndex, nullptr, 0, -1);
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

void MainDialog::ShowAutoplayTip()
{
    if (m_cmdStrip != nullptr && m_cmdStrip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
        m_cmdStrip->BubbleTipRun(m_cmdStrip->FindControl(DJConsoleGUI::kIdAutoPlay), kAutoplayTip, -1, -1, 0);
}

void MainDialog::AddSelectedTrackToDeck(int deck)
{
    const long row = m_libraryView != nullptr ? m_libraryView->FirstSelectedRow() : -1;
    const long item = row >= 0 ? m_libraryView->ItemIdOfRow(row) : -1;
    if (item < 0) {
        LAlert alert(this, kAddTrackText, kAddTrackCaption);
        alert._Run();
        return;
    }
    Handlers().CmAddTrackToDeck(deck, item);
}

void MainDialog::RemoveSelectedClips()
{
    ShowTab(kTabSamples);
    if (Handlers().RemoveSelectedClips())
        Handlers().EvClipGUIUpdate();
}

void MainDialog::ToggleStrictBeat(int deck)
{
    DJDeck* engineDeck = m_cmdConsole != nullptr ? m_cmdConsole->GetDeck(DJDeckPosition(deck)) : nullptr;
    if (engineDeck == nullptr)
        return;
    engineDeck->strictBeatMode = !engineDeck->strictBeatMode;
    if (m_cmdDecks[deck] != nullptr && m_cmdDecks[deck]->GetDeck() != nullptr)
        m_cmdDecks[deck]->GetInfoWindow().SetBeatStateStrict(engineDeck->strictBeatMode);
    LMainMenu::CheckMenuItem(unsigned(1533 + deck), !engineDeck->strictBeatMode);
    if (m_tutorial.GetStep() == 4)
        Handlers().EvTutorialEvents(5);
}

void MainDialog::ToggleVinyl(int deck)
{
    DJDeck* engineDeck = m_cmdConsole != nullptr ? m_cmdConsole->GetDeck(DJDeckPosition(deck)) : nullptr;
    if (engineDeck == nullptr)
        return;
    engineDeck->scratchWhilePlaying = !engineDeck->scratchWhilePlaying;
    LMainMenu::CheckMenuItem(unsigned(1539 + deck), engineDeck->scratchWhilePlaying);
}

void MainDialog::CmToggleSafeLiveMode()
{
    m_commandState.safeLiveMode = !m_commandState.safeLiveMode;
    const bool on = m_commandState.safeLiveMode;
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kSafeLiveMode), on);
    if (m_cmdStrip != nullptr)
        m_cmdStrip->CmSetSafeMode(on);
    for (DJDeckGUI* panel : m_cmdDecks)
        if (panel != nullptr)
            panel->bSafeLiveMode = on;
    CopySafeLiveModeToPanels();
}

void MainDialog::RevealRecordingFolder()
{
    char folder[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "DefaultRecordFolder", "", folder);
    if (folder[0] != 0)
        LRevealInFileManager(folder);
}

void MainDialog::DispatchDeckCommand(int idA, int deck)
{
    MainDialogHandlers& h = Handlers();
    DJDeckGUI* panel = m_cmdDecks[deck];
    const bool panelHasDeck = panel != nullptr && panel->GetDeck() != nullptr;
    const bool loaded = m_cmdConsole != nullptr && m_cmdConsole->IsDeckLoaded(deck);
    if (idA >= 1439 && idA <= 1446) {
        h.CmDeckCue(deck, idA - 1439);
        return;
    }
    if (idA >= 1455 && idA <= 1462) {
        h.CmDeckCueBeatLoop(deck, idA - 1455);
        return;
    }
    if (idA >= 1471 && idA <= 1482) {
        if (panelHasDeck)
            panel->GetCuePointPanel().GetBeatLoopLength().SetDeckCueBeatLoopLength(static_cast<unsigned long>(idA - 1471));
        return;
    }
    switch (idA) {
    case 1433:
        if (loaded) {
            if (m_cmdConsole->IsDeckPlaying(deck))
                h.CmPauseDeck(deck);
            else
                h.CmPlayDeck(deck);
        }
        break;
    case 1495:
        h.CmDeckCueBeatSetToggleLock(deck);
        break;
    case 1218:
        h.CmDeckWholeTrackLoopToggle(deck);
        break;
    case 1219:
        h.CmDeckIncreaseBeatLoop(deck);
        break;
    case 1220:
        h.CmDeckDecreaseBeatLoop(deck);
        break;
    case 1557:
        h.CmSaveDeckLoop(deck);
        break;
    case 1497:
        h.CmDeckSyncToggle(deck);
        break;
    case 1503:
        if (panel != nullptr)
            panel->KeyHeadDown();
        break;
    case 1509:
        if (panel != nullptr)
            panel->SendCommand(DJDeckGUI::kCmJumpToStart);
        break;
    case 1515:
        h.EditBPM(DeckLibraryId(deck, "its BPM was"), this);
        break;
    case 1521:
        h.CmResetDeck(deck);
        break;
    case 1527:
        if (panelHasDeck && loaded)
            h.CmClearDeck(deck);
        break;
    case 1533:
        ToggleStrictBeat(deck);
        break;
    case 1539:
        ToggleVinyl(deck);
        break;
    case 1545:
        h.CmSetDeckStereoPan(deck);
        break;
    case 1551:
        h.EvDisplayDeckPan(deck);
        break;
    case 1570:
        if (panel != nullptr)
            panel->GetVolumeSlider().KeyLevelUp();
        break;
    case 1576:
        if (panel != nullptr)
            panel->GetVolumeSlider().KeyLevelDown();
        break;
    case 1586:
        h.CmDeckPitchLock(deck, !(panelHasDeck && panel->GetDeck()->pitchLock));
        break;
    case 1641:
        if (m_commandState.midiScratchMode[deck]) {
            h.CmMidiDisableScratchMode(deck);
        } else {
            m_commandState.midiScratchMode[deck] = true;
            if (m_cmdConsole == nullptr || !m_cmdConsole->IsDeckScratching(DJDeckPosition(deck)))
                h.CmDeckMidiBeginScratch(deck);
        }
        break;
    case 1185:
        if (panel != nullptr)
            panel->GetEqualizerRack().ResetValues();
        h.DeckUpdateEQRack(deck);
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
    auto refusedWhilePlaying = [&] {
        if (!m_commandState.safeLiveMode || m_cmdConsole == nullptr || !m_cmdConsole->IsAnyDeckPlaying())
            return false;
        if (m_cmdStrip != nullptr)
            m_cmdStrip->CmShowSafeModeBubbleTip();
        return true;
    };
    auto refusedWhileOutput = [&] {
        if (!m_commandState.safeLiveMode || m_cmdConsole == nullptr || !m_cmdConsole->IsOutputRunning())
            return false;
        if (m_cmdStrip != nullptr)
            m_cmdStrip->CmShowSafeModeBubbleTip();
        return true;
    };
    if (id >= 1665 && id <= 1672) {
        h.CmSCPlay(id - 1665);
        return;
    }
    if (id >= 1673 && id <= 1680) {
        h.CmSCStop(id - 1673);
        return;
    }
    if (id >= 1854 && id <= 1861) {
        h.CmToggleSCPlay(id - 1854);
        return;
    }
    switch (id) {
    // Audio library.
    case 1397: h.CmBrowseLoadFiles(); break;
    case 1400: h.CmBrowseLoadFolder(); break;
    case 1402: h.CmAddCD(); break;
    case 1403: h.CmBrowseLoadPlaylist(); break;
    case 1693: h.CmBrowseItunesPlaylists(); break;
    case 1406: h.CmRemoveSelectedPlaylistFiles(); break;
    case 1407:
        if (!refusedWhilePlaying())
            h.CmClearFiles();
        break;
    case 1408: h.CmExportAudioPlaylist(); break;
    case MainCommand::kAddToDeckA: AddSelectedTrackToDeck(0); break;
    case MainCommand::kAddToDeckB: AddSelectedTrackToDeck(1); break;
    case MainCommand::kAddToFreestDeck:
        if (const int freest = h.FindFreestDeck(); freest == 0 || freest == 1)
            AddSelectedTrackToDeck(freest);
        break;
    case 1417: h.CmEditBPM(); break;
    case 1418: h.CmLVEditCommentWithDialog(firstRow); break;
    case 1419: h.CmLVEditPlaycountWithDialog(firstRow); break;
    case MainCommand::kContextMenu: CmContextMenu(); break;
    case 1427:
        if (!refusedWhileOutput())
            h.CmEditWithTovik();
        break;
    case 1432: h.CmOpenTrackLocation(); break;
    case 1746: h.CmScanSelectedTracksBPM(); break;
    case 1747: h.CmResetBPMValue(); break;
    case 1862: h.CmValidatePlaylist(); break;
    case 1863: h.CmResolveSelectedFilePaths(); break;
    case 1866: h.CmCacheSelectedFiles(); break;
    case 1867: h.CmSetFeedToForSelectedRows(0); break;
    case 1868: h.CmSetFeedToForSelectedRows(1); break;
    case 1869: h.CmSetFeedToForSelectedRows(9); break;
    // Loops and samples.
    case 1398: h.CmBrowseAddClip(); break;
    case 1401: h.CmLoadSoundClipFolder(); break;
    case 1405: h.DownloadStockDialog(); break;
    case 1692: RemoveSelectedClips(); break;
    case 1399: h.CmSCClear(); break;
    case 1804: h.CmEditClipBPM(); break;
    case 1805: h.CmEditClip(); break;
    case 1806: h.MoveSelectedClipToTop(); break;
    case 1404: h.CmSCImport(); break;
    case 1409: h.CmSCExport(); break;
    // Deck effects and master effects.
    case 1697: ShowTab(kTabEffects); h.AddSelectedEffect(); break;
    case 1700: ShowTab(kTabEffects); h.RemoveSelectedEffect(); break;
    case 1703: ShowTab(kTabEffects); h.CmRefreshAvailableEffectsList(); break;
    case 1706: ShowTab(kTabEffects); h.CmClearEffects(); break;
    case 1709: ShowTab(kTabEffects); h.SaveEffectChain(); break;
    case 1712: ShowTab(kTabEffects); h.LoadEffectChain(); break;
    case 1369:
    case 1808: h.CmMasterEffects(); break;
    case 1809:
        if (h.IsMasterEffectsVisible())
            h.AddSelectedMasterEffect();
        break;
    case 1810:
        if (h.IsMasterEffectsVisible())
            h.RemoveSelectedMasterEffect();
        break;
    case 1811:
        if (h.IsMasterEffectsVisible())
            h.CmClearMasterEffects();
        break;
    // Video.
    case 1749: h.CmEnableVideo(!IsVideoEnabled()); break;
    case 1750:
    case 1751:
        if (IsVideoEnabled())
            h.CmHideVideoDisplay();
        else if (!h.IsVideoDisplayVisible())
            h.OpenVideoDisplay();
        break;
    case 1775:
        m_commandState.videoFullscreen = h.ToggleVideoFullscreen();
        LMainMenu::CheckMenuItem(1775u, m_commandState.videoFullscreen);
        break;
    case 1778:
        m_commandState.videoFullscreen = m_video->Display().IsFullscreen();
        LMainMenu::CheckMenuItem(1775u, m_commandState.videoFullscreen);
        break;
    case 1758: case 1759: case 1760: case 1761: case 1762: case 1765: case 1768: case 1772: case 1773:
    case 1774: case 1864: case 1865:
        h.CmVideo(id);
        break;
    case 1776:
    case 1777:
        if (h.IsVideoControlsVisible())
            h.CmHideVideoControlsWindow();
        else
            h.CmOpenVideoControlsWindow();
        break;
    // Console.
    case MainCommand::kAutoPlay: h.CmAutoPlay(); break;
    case MainCommand::kSkipPlayingTrack: h.CmAutoplaySkipPlayingDeck(true); break;
    case MainCommand::kShuffle:
        m_commandState.shuffle = !m_commandState.shuffle;
        if (m_commandState.shuffle)
            h.UpdateShuffleArrays();
        LMainMenu::CheckMenuItem(unsigned(MainCommand::kShuffle), m_commandState.shuffle);
        if (m_cmdStrip != nullptr)
            m_cmdStrip->EnableControls();
        break;
    case 1374: h.CmRecord(); break;
    case 1375: h.ToggleMicrophoneMode(); break;
    case MainCommand::kSafeLiveMode: CmToggleSafeLiveMode(); break;
    case 1582:
    case 1583:
    case 1584:
    case 1585:
        if (m_cmdStrip != nullptr) {
            VDBEditSlider& slider = id <= 1583 ? m_cmdStrip->GetMainSlider() : m_cmdStrip->GetHeadphoneSlider();
            if (id == 1582 || id == 1584)
                slider.KeyLevelUp();
            else
                slider.KeyLevelDown();
        }
        break;
    case 1748: ShowAutoplayTip(); break;
    case MainCommand::kOpenRecordingFolder: RevealRecordingFolder(); break;
    // Crossfader.
    case 1563:
        if (const int at = m_commandState.crossfaderPosition; at != 0)
            h.CmSetCrossfadePosition(std::max(0, at - iCrossfadeShift));
        break;
    case 1564:
        if (const int at = m_commandState.crossfaderPosition; at != 100)
            h.CmSetCrossfadePosition(std::min(100, at + iCrossfadeShift));
        break;
    case 1565: h.CmAutoCrossFade(0); break;
    case 1566: h.CmAutoCrossFade(1); break;
    case 1567: h.CmSetCrossfadePosition(0); break;
    case 1568: h.CmSetCrossfadePosition(100); break;
    case 1569: h.CmSetCrossfadePosition(50); break;
    // Windows, tabs and other.
    case 1424: h.EvTabChanged(); break;
    case 1425: h.EvTabRightClicked(); break;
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
        BeforeEffectsDockChange();
        ToggleFloating(m_floatingEffects, VFloatingEffectChainWindow::kSection, kCmdDockEffects, kCmdUndockEffects,
                       "IsEffectChainFloating");
        AfterEffectsDockChange();
        break;
    case 1850: ShowTab(kTabLibrary); break;
    case 1851: ShowTab(kTabSamples); break;
    case 1852: ShowTab(kTabEffects); break;
    case 1853:
        if (IsVideoEnabled())
            ShowTab(kTabVideo);
        break;
    case 1717: h.CmHideCurrentlyVisibleMessage(); break;
    case MainCommand::kPreferences: CmSettings(); break;
    case kCmdStartBackgroundUpdate: CmStartBackgroundUpdate(); break;
    case kCmdStopBackgroundUpdate: CmStopBackgroundUpdate(); break;
    case MainCommand::kRunTovik:
    case 1428:
    case 1429:
    case 1430:
    case 1802:
    case 1803:
        if (!refusedWhileOutput())
            h.LaunchProgram(id);
        break;
    default:
        break;
    }
}
