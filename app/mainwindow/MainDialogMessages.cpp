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
    "You currently have the same output channels selected for your headphone output and main output. Vorn will "
    "now open the options dialog so you can change these settings.";

bool IsDeck(long a)
{
    return a == 0 || a == 1;
}

// Messages whose values are addresses of records the sender owns for the
// duration of a send: posted, they could point at freed memory.
bool CarriesAddress(int id)
{
    switch (id) {
    case 10: case 14: case 26: case 38: case 42: case 49: case 53: case 56: case 57:
        return true;
    default:
        return false;
    }
}

} // namespace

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
    MainDialogHandlers& h = Handlers();
    CommandState& state = m_commandState;
    const int deck = IsDeck(a) ? int(a) : 0;
    DJDeckGUI* panel = IsDeck(a) ? m_cmdDecks[a] : nullptr;
    const long loadedItem = IsDeck(a) ? state.loadedItem[a] : -1;
    const char* text = reinterpret_cast<const char*>(b);
    switch (id) {
    case 1:
        if (loadedItem >= 0 && m_libraryView != nullptr)
            m_libraryView->UpdateDeckColumn(loadedItem, deck, false);
        if (IsDeck(a)) {
            state.loadedItem[a] = -1;
            m_deckTrackLeft[a] = false;
        }
        EnableControls();
        break;
    case 2:
        h.SaveCuePoint(loadedItem, deck, b);
        SetCuePointMenuText(deck == 0 ? MainCommand::kFirstDeckCueA + int(b) : MainCommand::kFirstDeckCueB + int(b),
                            static_cast<unsigned long>(b), deck);
        break;
    case 3: {
        LWindow* parent = this;
        if (m_floatingPlaylist.HasWindow() && m_floatingPlaylist.IsWindowVisible())
            parent = &m_floatingPlaylist;
        h.EditBPM(IsDeck(a) ? DeckLibraryId(deck, "its BPM was") : -1, parent);
        break;
    }
    case 4: h.CmSetCrossfadePosition(int(a)); break;
    case 5:
        if (IsDeck(a))
            h.StopConverting(deck);
        break;
    case 6:
        EnableControls();
        CheckMenuItems();
        break;
    case 8:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->GetSyncDisplay().UpdateTiming(static_cast<unsigned long>(a), int(b));
        break;
    case 9: h.CmSetDeckStereoPan(deck); break;
    case 10: {
        // The sender's event lives only for this call.
        if (b == 0)
            break;
        const MainMidiEvent event = *reinterpret_cast<const MainMidiEvent*>(b);
        h.ProcessMidiCommand(int(a & 0xFFFF), event);
        break;
    }
    case 11:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->GetSyncDisplay().Reset(DJDeckPosition(deck));
        break;
    case 12: h.CmDeckCuePause(deck, b); break;
    case 13: {
        LAlert alert(this, kSameOutputText, kSameOutputCaption);
        alert._Run();
        h.CmSettingsAtPage(1);
        break;
    }
    case 14: h.CmSetTrackComment(a, text); break;
    case 16: h.IncreasePlayCount(IsDeck(a) ? DeckLibraryId(deck, "its play count was") : -1); break;
    case 17: h.CmRecord(); break;
    case 18:
        // a is the position, b the address of the panel's deck (or its
        // position).
        if (state.autoplayMode == 0) {
            int target = IsDeck(b) ? int(b) : -1;
            for (int d = 0; d < 2 && m_cmdConsole != nullptr; ++d)
                if (reinterpret_cast<const DJDeck*>(b) == m_cmdConsole->GetDeck(d))
                    target = d;
            if (target >= 0)
                h.DeckSeek(a, target);
        } else if (m_cmdStrip != nullptr && m_cmdStrip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
            m_cmdStrip->BubbleTipRun(m_cmdStrip->FindControl(DJConsoleGUI::kIdAutoPlay), kAutoplayTip, -1, -1, 0);
        break;
    case 19: h.CmSCPlay(a); break;
    case 20: h.CmSCStop(a); break;
    case 22: h.CmSCVolume(a, b); break;
    case 23: h.CmSCLoop(a, b != 0); break;
    case 24: h.CmBrowseAddClip(); break;
    case 25: RemoveSelectedClips(); break;
    case 26:
        if (a != 0) {
            h.RemoveClipsFromBPMQueue(reinterpret_cast<const void*>(a));
            h.RemoveSoundClips(reinterpret_cast<const void*>(a));
        }
        break;
    case 27: h.CmSCClear(); break;
    case 28: h.CmSCSync(a, b != 0); break;
    case 29:
        h.EvClipBottomPanelGUIUpdate();
        EnableControls();
        break;
    case 30: h.EvClipSearchTextChange(); break;
    case 32: h.CmSCPitch(a, b != 0); break;
    case 34: h.CmResetDeck(deck); break;
    case 35:
        LMainMenu::CheckMenuItem(1369u, false);
        if (m_cmdStrip != nullptr)
            m_cmdStrip->KeyMasterEffects(false);
        break;
    case 36:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->CmShowSafeModeBubbleTip();
        break;
    case 37:
    case 54:
    case 55: h.EvHandleDeckSafeModeMessage(id, a, b); break;
    case 38: h.CmSetTrackPlaycount(a, text); break;
    case 39: h.MoveAudioPlaylistItems(a, b); break;
    case 40: h.CmUpdateTracksFeedTo(a, b); break;
    case 41:
        state.keyShortcutsEnabled = a != 0;
        EnableControls();
        break;
    case 42: h.EvFilesDroppedOnPlaylist(reinterpret_cast<const void*>(a)); break;
    case 43:
        for (DJDeckGUI* p : m_cmdDecks)
            if (p != nullptr)
                p->EvDragging(true);
        break;
    case 44: h.EvTrackDragging(a, b); break;
    case 45: h.EvTrackDragFinish(a, b); break;
    case 46: h.RefreshAudioLibrary(); break;
    case 47: h.DownloadStockDialog(); break;
    case 48:
        if (panel != nullptr)
            panel->UpdateDeckTimeAndWaveformPos(LSoundTime(int(b)));
        break;
    case 49: h.CmSetVideoComment(a, text); break;
    case 50: h.EvDisplayDeckPan(deck); break;
    case 51: h.EvTutorialEvents(a); break;
    case 52:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->EvDeckFailedError(DJDeckPosition(deck));
        break;
    case 53: h.EvFilesDroppedOnSoundCliplist(reinterpret_cast<const void*>(a)); break;
    case 56: h.CmSetVideoPlaycount(a, text); break;
    case 57: h.EvFilesDroppedOnVideoList(reinterpret_cast<const void*>(a)); break;
    case 58:
        for (long cue = 0; cue < 8; ++cue)
            h.SaveCuePoint(loadedItem, deck, cue);
        h.UpdateAllCuePoints(IsDeck(a) ? state.loadedItem[a] : -1); // as the saves left it
        break;
    case 59: h.CmAddTrackToDeck(deck, b); break;
    case 64: h.CmAudioSortCompleted(); break;
    case 65:
    case 66:
    case 67:
    case 68:
    case 70:
    case 71: h.EvVideoMessage(id, a, b); break;
    case 69:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->GetSyncDisplay().EnableDeckTiming(DJDeckPosition(deck), b != 0);
        break;
    case 81: h.CmClearDeck(deck); break;
    case 84: ToggleStrictBeat(deck); break;
    case 85: h.CmDeckBeginScratch(deck, b); break;
    case 86: h.CmDeckEndScratch(deck); break;
    case 87:
        if (m_cmdStrip != nullptr && m_cmdStrip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
            m_cmdStrip->BubbleTipRun(m_cmdStrip->FindControl(DJConsoleGUI::kIdAutoPlay), kAutoplayTip, -1, -1, 0);
        break;
    case 88: h.CmPlayDeck(deck); break;
    case 89: h.CmPauseDeck(deck); break;
    case 91: h.CmDeckScratch(deck, b); break;
    case 92: h.CmDeckPitch(deck, b); break;
    case 93: h.CmDeckPitchNudge(deck, b); break;
    case 94: h.CmDeckSync(deck); break;
    case 95: h.CmDeckUnsync(deck); break;
    case 96: h.CmDeckPitchLock(deck, b != 0); break;
    case 97: h.SetCrossfadePosition(int(a)); break;
    case 106:
        h.CmDeckCue(deck, b);
        EnableControls();
        break;
    case 107:
        if (state.safeLiveMode && m_cmdStrip != nullptr && m_cmdStrip->IsDeckActionUnsafe(deck)) {
            m_cmdStrip->CmShowSafeModeBubbleTip();
            break;
        }
        h.CmDeckCueClear(deck, b);
        h.CmDeckCueBeatLoopClear(deck, b);
        EnableControls();
        break;
    case 108:
        h.CmDeckCueBeatLoop(deck, b);
        EnableControls();
        break;
    case 109:
        h.CmDeckCueBeatLoopClear(deck, b);
        EnableControls();
        break;
    case 110:
        if (panel != nullptr && panel->GetDeck() != nullptr && panel->GetDeck()->IsLoaded())
            h.DeckUpdateEQRack(deck);
        break;
    case 111: {
        const int first = deck == 0 ? MainCommand::kFirstLoopLengthA : MainCommand::kFirstLoopLengthB;
        const unsigned long length =
            panel != nullptr ? panel->GetCuePointPanel().GetBeatLoopLength().GetIndex() : 0;
        LMainMenu::CheckMenuItem(unsigned(first), unsigned(first + MainCommand::kLoopLengths - 1),
                                 unsigned(first + int(std::min<unsigned long>(length, 11))));
        h.CmUpdateDeckCueBeatLoop(deck);
        break;
    }
    case 112: h.CmDeckCueBeatSetToggleLock(deck); break;
    case 113:
        if (a == 0)
            SetCuePointMenuTextDeckA();
        else if (a == 1)
            SetCuePointMenuTextDeckB();
        break;
    case 115: h.ToggleMicrophoneMode(); break;
    case 116: ToggleVinyl(deck); break;
    case 117: h.CmSaveDeckLoop(deck); break;
    default: // 21, 73, 74, 83 and every other id: nothing
        break;
    }
}
