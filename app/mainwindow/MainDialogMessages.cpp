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
    const char* text = reinterpret_cast<const char*>(b);
    switch (id) {
    case kMessageEditDeckBpm: {
        LWindow* parent = this;
        if (m_floatingPlaylist.HasWindow() && m_floatingPlaylist.IsWindowVisible())
            parent = &m_floatingPlaylist;
        h.EditBPM(IsDeck(a) ? DeckLibraryId(deck, "its BPM was") : -1, parent);
        break;
    }
    case kMessageRefreshControls:
        EnableControls();
        CheckMenuItems();
        break;
    case kMessageSyncTime:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->GetSyncDisplay().UpdateTiming(static_cast<unsigned long>(a), int(b));
        break;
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
    case kMessageSafeModeRefused:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->CmShowSafeModeBubbleTip();
        break;
    case kMessageTrackPlayCount: h.CmSetTrackPlaycount(a, text); break;
    case kMessageMoveLibraryRows: h.MoveAudioPlaylistItems(a, b); break;
    case kMessageEditState:
        state.keyShortcutsEnabled = a != 0;
        EnableControls();
        break;
    case kMessageFilesDroppedOnLibrary: h.EvFilesDroppedOnPlaylist(reinterpret_cast<const void*>(a)); break;
    case kMessageLibrarySearchChanged: h.RefreshAudioLibrary(); break;
    case kMessageDeckTime:
        if (panel != nullptr)
            panel->UpdateDeckTimeAndWaveformPos(LSoundTime(int(b)));
        break;
    case kMessageTutorial: h.EvTutorialEvents(a); break;
    case kMessageDeckFailed:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->EvDeckFailedError(DJDeckPosition(deck));
        break;
    case kMessageLibrarySortCompleted: h.CmAudioSortCompleted(); break;
    case kMessageEnableDeckTiming:
        if (m_cmdStrip != nullptr)
            m_cmdStrip->GetSyncDisplay().EnableDeckTiming(DJDeckPosition(deck), b != 0);
        break;
    case kMessageRefusedAutoPlay:
        if (m_cmdStrip != nullptr && m_cmdStrip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
            m_cmdStrip->BubbleTipRun(m_cmdStrip->FindControl(DJConsoleGUI::kIdAutoPlay), kAutoplayTip, -1, -1, 0);
        break;
    default: // 21, 73, 74, 83 and every other id: nothing
        break;
    }
}
