// The main window's inter-window messages: one handler call per id. The
// values are pointer-sized: several carry the address of a record the
// sender owns for the duration of the call.
#include "MainDialog.h"

#include <algorithm>

#include "MainMenuTable.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"

namespace {

constexpr const char* kAutoplayTip = "Disable Autoplay to enable manual mixing.";
constexpr const char* kSameOutputCaption = "Please adjust your audio settings";
constexpr const char* kSameOutputText =
    "You currently have the same output channels selected for your headphone output and main output. Vorn DJ will "
    "now open the options dialog so you can change these settings.";
constexpr const char* kNoHeadphoneChannelsText =
    "No output channels are selected for your headphone output. Vorn will now open the options dialog so you can "
    "choose them.";
constexpr const char* kNoSoundCardText =
    "No sound card was found, so there is no output for your headphones. Connect a sound card, then choose its "
    "headphone channels on the Audio page of the preferences.";

bool IsDeck(long a)
{
    return a == 0 || a == 1;
}

// Messages whose values are addresses of records the sender owns for the
// duration of a send: posted, they could point at freed memory.
bool CarriesAddress(int id)
{
    switch (id) {
    case MainCommand::kMessageMidiEvent:
    case MainCommand::kMessageTrackComment:
    case MainCommand::kMessageSamplesRemoved:
    case MainCommand::kMessageTrackPlayCount:
    case MainCommand::kMessageFilesDroppedOnLibrary:
    case MainCommand::kMessageVideoComment:
    case MainCommand::kMessageFilesDroppedOnSamples:
    case MainCommand::kMessageVideoPlayCount:
    case MainCommand::kMessageVideosDropped:
        return true;
    default:
        return false;
    }
}

} // namespace

MainDialog::HeadphoneAdvice MainDialog::HeadphoneAdviceFor(const DJOutputRoutes& routes, bool soundCard)
{
    if (!soundCard)
        return {kNoSoundCardText, false};
    if (routes.MixHeadphoneLeft() == DJOutputRoutes::kNoChannel &&
        routes.MixHeadphoneRight() == DJOutputRoutes::kNoChannel)
        return {kNoHeadphoneChannelsText, true};
    return {kSameOutputText, true};
}

const std::vector<int>& MainDialog::InterWinMessageIds()
{
    static const std::vector<int> ids = [] {
        std::vector<int> out;
        const int ranges[][2] = { { 1, 6 },   { 8, 14 },  { 16, 30 }, { 32, 32 },   { 34, 59 },
                                  { 64, 71 }, { 73, 74 }, { 81, 81 }, { 83, 89 },   { 91, 97 },
                                  { 106, 113 }, { 115, 117 } };
        for (const auto& r : ranges)
            for (int id = r[0]; id <= r[1]; ++id)
                out.push_back(id);
        return out;
    }();
    return ids;
}

void MainDialog::RegisterInterWinMessages()
{
    for (int id : InterWinMessageIds())
        HandleInterWinMessage(*this, id);
}

void MainDialog::EvInterWinMessage(int id, long a, long b)
{
    if (CarriesAddress(id) && LWindow::IsDeliveringPostedMessage())
        return;
    if (m_commandTable.Deliver(id, a, b))
        return;
    MainDialogHandlers& h = Handlers();
    CommandState& state = m_commandState;
    const int deck = IsDeck(a) ? int(a) : 0;
    DJDeckGUI* panel = IsDeck(a) ? m_cmdDecks[a] : nullptr;
    const long loadedItem = IsDeck(a) ? state.loadedItem[a] : -1;
    const char* text = reinterpret_cast<const char*>(b);
    switch (id) {
    case kMessageDeckUnloaded:
        if (loadedItem >= 0 && m_libraryView != nullptr)
            m_libraryView->UpdateDeckColumn(loadedItem, deck, false);
        if (IsDeck(a)) {
            state.loadedItem[a] = -1;
            m_deckTrackLeft[a] = false;
        }
        EnableControls();
        break;
    case kMessageCueMoved:
        h.SaveCuePoint(loadedItem, deck, b);
        SetCuePointMenuText(deck == 0 ? MainCommand::kFirstDeckCueA + int(b) : MainCommand::kFirstDeckCueB + int(b),
                            static_cast<unsigned long>(b), deck);
        break;
    case kMessageEditDeckBpm: {
        LWindow* parent = this;
        if (m_floatingPlaylist.HasWindow() && m_floatingPlaylist.IsWindowVisible())
            parent = &m_floatingPlaylist;
        h.EditBPM(IsDeck(a) ? DeckLibraryId(deck, "its BPM was") : -1, parent);
        break;
    }
    case kMessageCrossfader: h.CmSetCrossfadePosition(int(a)); break;
    case kMessageStopConverting:
        if (IsDeck(a))
            h.StopConverting(deck);
        break;
    case kMessageRefreshControls:
        EnableControls();
        CheckMenuItems();
        break;
    case kMessageSyncTime:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->GetSyncDisplay().UpdateTiming(static_cast<unsigned long>(a), int(b));
        break;
    case kMessageApplyPan: h.CmSetDeckStereoPan(deck); break;
    case kMessageMidiEvent: {
        // The sender's event lives only for this call.
        if (b == 0)
            break;
        const MainMidiEvent event = *reinterpret_cast<const MainMidiEvent*>(b);
        h.ProcessMidiCommand(int(a & 0xFFFF), event);
        break;
    }
    case kMessageResetSyncDisplay:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->GetSyncDisplay().Reset(DJDeckPosition(deck));
        break;
    case kMessageHeadphonesShared: {
        const bool soundCard = CountUsableOutputDevices() > 0;
        const HeadphoneAdvice advice =
            m_console ? HeadphoneAdviceFor(m_console->GetOutputRoutes(), soundCard) : HeadphoneAdvice {kNoSoundCardText, false};
        LAlert alert(this, advice.text, kSameOutputCaption);
        RunAlert(alert);
        if (advice.opensAudioPage)
            h.CmSettingsAtPage(1);
        break;
    }
    case kMessageTrackComment: h.CmSetTrackComment(a, text); break;
    case kMessageCountPlay: h.IncreasePlayCount(IsDeck(a) ? DeckLibraryId(deck, "its play count was") : -1); break;
    case kMessageRecord: h.CmRecord(); break;
    case kMessagePlaySample: h.CmSCPlay(a); break;
    case kMessageStopSample: h.CmSCStop(a); break;
    case kMessageSampleVolume: h.CmSCVolume(a, b); break;
    case kMessageSampleLoop: h.CmSCLoop(a, b != 0); break;
    case kMessageAddSamples: h.CmBrowseAddClip(); break;
    case kMessageRemoveSamples: RemoveSelectedClips(); break;
    case kMessageSamplesRemoved:
        if (a != 0) {
            h.RemoveClipsFromBPMQueue(reinterpret_cast<const void*>(a));
            h.RemoveSoundClips(reinterpret_cast<const void*>(a));
        }
        break;
    case kMessageClearSamples: h.CmSCClear(); break;
    case kMessageSampleSync: h.CmSCSync(a, b != 0); break;
    case kMessageSampleSelection:
        h.EvClipBottomPanelGUIUpdate();
        EnableControls();
        break;
    case kMessageSampleSearchChanged: h.EvClipSearchTextChange(); break;
    case kMessageSamplePitch: h.CmSCPitch(a, b != 0); break;
    case kMessageSafeModeRefused:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->CmShowSafeModeBubbleTip();
        break;
    case kMessageTrackPlayCount: h.CmSetTrackPlaycount(a, text); break;
    case kMessageMoveLibraryRows: h.MoveAudioPlaylistItems(a, b); break;
    case kMessageFeedTo: h.CmUpdateTracksFeedTo(a, b); break;
    case kMessageEditState:
        state.keyShortcutsEnabled = a != 0;
        EnableControls();
        break;
    case kMessageFilesDroppedOnLibrary: h.EvFilesDroppedOnPlaylist(reinterpret_cast<const void*>(a)); break;
    case kMessageTrackDragStart:
        for (DJDeckGUI* p : m_cmdDecks)
            if (p != nullptr)
                p->EvDragging(true);
        break;
    case kMessageTrackDragMove: h.EvTrackDragging(a, b); break;
    case kMessageTrackDragEnd: h.EvTrackDragFinish(a, b); break;
    case kMessageLibrarySearchChanged: h.RefreshAudioLibrary(); break;
    case kMessageDownloadSamples: h.DownloadStockDialog(); break;
    case kMessageDeckTime:
        if (panel != nullptr)
            panel->UpdateDeckTimeAndWaveformPos(LSoundTime(int(b)));
        break;
    case kMessageVideoComment: h.CmSetVideoComment(a, text); break;
    case kMessageEditPan: h.EvDisplayDeckPan(deck); break;
    case kMessageTutorial: h.EvTutorialEvents(a); break;
    case kMessageDeckFailed:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->EvDeckFailedError(DJDeckPosition(deck));
        break;
    case kMessageFilesDroppedOnSamples: h.EvFilesDroppedOnSoundCliplist(reinterpret_cast<const void*>(a)); break;
    case kMessageVideoPlayCount: h.CmSetVideoPlaycount(a, text); break;
    case kMessageVideosDropped: h.EvFilesDroppedOnVideoList(reinterpret_cast<const void*>(a)); break;
    case kMessageSaveAllCuePoints:
        for (long cue = 0; cue < kCuePoints; ++cue)
            h.SaveCuePoint(loadedItem, deck, cue);
        h.UpdateAllCuePoints(IsDeck(a) ? state.loadedItem[a] : -1); // as the saves left it
        break;
    case kMessageAddTrackToDeck: h.CmAddTrackToDeck(deck, b); break;
    case kMessageLibrarySortCompleted: h.CmAudioSortCompleted(); break;
    case kMessageShowVideo:
    case kMessageSeekVideo:
    case kMessageVideoPosition:
    case kMessageSwapVideos:
    case kMessageVideoEnded:
    case kMessageVideoSortCompleted: h.EvVideoMessage(id, a, b); break;
    case kMessageEnableDeckTiming:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->GetSyncDisplay().EnableDeckTiming(DJDeckPosition(deck), b != 0);
        break;
    case kMessageBeatMode: ToggleStrictBeat(deck); break;
    case kMessageScratchStart: h.CmDeckBeginScratch(deck, b); break;
    case kMessageScratchEnd: h.CmDeckEndScratch(deck); break;
    case kMessageRefusedAutoPlay:
        if (m_cmdStrip != nullptr && m_cmdStrip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
            m_cmdStrip->BubbleTipRun(m_cmdStrip->FindControl(DJConsoleGUI::kIdAutoPlay), kAutoplayTip, -1, -1, 0);
        break;
    case kMessageScratch: h.CmDeckScratch(deck, b); break;
    case kMessagePitch: h.CmDeckPitch(deck, b); break;
    case kMessagePitchBend: h.CmDeckPitchNudge(deck, b); break;
    case kMessageSync: h.CmDeckSync(deck); break;
    case kMessageUnsync: h.CmDeckUnsync(deck); break;
    case kMessagePitchLock: h.CmDeckPitchLock(deck, b != 0); break;
    case kMessageSetCrossfader: h.SetCrossfadePosition(int(a)); break;
    case kMessageCue:
        h.CmDeckCue(deck, b);
        EnableControls();
        break;
    case kMessageClearCue:
        if (state.safeLiveMode && m_cmdStrip != nullptr && m_cmdStrip->IsDeckActionUnsafe(deck)) {
            m_cmdStrip->CmShowSafeModeBubbleTip();
            break;
        }
        h.CmDeckCueClear(deck, b);
        h.CmDeckCueBeatLoopClear(deck, b);
        EnableControls();
        break;
    case kMessageApplyBeatLoop:
        h.CmDeckCueBeatLoop(deck, b);
        EnableControls();
        break;
    case kMessageClearBeatLoop:
        h.CmDeckCueBeatLoopClear(deck, b);
        EnableControls();
        break;
    case kMessageEqualiserChanged:
        if (panel != nullptr && panel->GetDeck() != nullptr && panel->GetDeck()->IsLoaded())
            h.DeckUpdateEQRack(deck);
        break;
    case kMessageLoopLengthChanged: {
        const int first = deck == 0 ? MainCommand::kFirstLoopLengthA : MainCommand::kFirstLoopLengthB;
        const unsigned long length =
            panel != nullptr ? panel->GetCuePointPanel().GetBeatLoopLength().GetIndex() : 0;
        LMainMenu::CheckMenuItem(unsigned(first), unsigned(first + MainCommand::kLoopLengths - 1),
                                 unsigned(first + int(std::min<unsigned long>(length, kLoopLengths - 1))));
        h.CmUpdateDeckCueBeatLoop(deck);
        break;
    }
    case kMessageToggleCueLock: h.CmDeckCueBeatSetToggleLock(deck); break;
    case kMessageCueCleared:
        if (a == 0)
            SetCuePointMenuTextDeckA();
        else if (a == 1)
            SetCuePointMenuTextDeckB();
        break;
    case kMessageMicrophone: h.ToggleMicrophoneMode(); break;
    case kMessageVinylMode: ToggleVinyl(deck); break;
    case kMessageSaveLoop: h.CmSaveDeckLoop(deck); break;
    default: // 21, 73, 74, 83 and every other id: nothing
        break;
    }
}
