#include "MainSamples.h"

#include <cstdio>

#include "MainAudioEditor.h"
#include "MainComposition.h"
#include "MainDialog.h"
#include "MainSampleList.h"

#include "DJConsole.h"
#include "SoundClip.h"

#include "DJConsoleGUI.h"
#include "VSoundClipGUI.h"

#include "LAlert.h"

#include "LDragDropHandler.h"

namespace {

constexpr const char* kSyncCaption = "Sync/Pitch Unavailable";
constexpr const char* kStillCalculating =
    "The BPM is still being calculated for this track. Until it has finished, both sample Sync and Pitch Sync "
    "options, can't be used. The BPM calculation is currently";
constexpr const char* kNoBPMText =
    "Vorn DJ was unable to automatically determine the BPM for this track. You will need to set it manually.";

unsigned long ClipIdOf(int pad)
{
    return static_cast<unsigned long>(pad);
}

} // namespace

int MainSamples::Count() const
{
    return m_main.GetConsole().GetSoundClips().Count();
}

bool MainSamples::IsValid(int pad) const
{
    return m_main.GetConsole().GetSoundClips().IsValid(ClipIdOf(pad));
}

bool MainSamples::IsActive(int pad) const
{
    return m_main.GetConsole().GetSoundClips().IsActive(ClipIdOf(pad));
}

void MainSamples::Start(int pad)
{
    m_main.GetConsole().StartPlayingClip(ClipIdOf(pad));
}

void MainSamples::Stop(int pad)
{
    m_main.GetConsole().StopPlayingClip(ClipIdOf(pad));
}

bool MainSamples::IsOutputRunning() const
{
    return m_main.GetConsole().IsOutputRunning();
}

bool MainSamples::IsAnyActive() const
{
    return m_main.GetConsole().GetSoundClips().IsAnyActive();
}

void MainSamples::SetAllInactive()
{
    m_main.GetConsole().GetSoundClips().SetAllInactive();
}

void MainSamples::ShowInvalid(int pad)
{
    m_main.GetSampleList().VisiblePads().CmSoundClipInvalidAlert(unsigned(pad));
}

void MainSamples::ShowPlaying(int pad)
{
    m_main.GetSampleList().VisiblePads().SetPlay(unsigned(pad));
}

void MainSamples::ShowStopped(int pad)
{
    m_main.GetSampleList().VisiblePads().SetStop(unsigned(pad));
}

void MainSamples::RevertLoop(int pad)
{
    m_main.GetSampleList().VisiblePads().RevertClipLoop(unsigned(pad));
}

void MainSamples::SetLoop(int pad, bool on)
{
    m_main.GetConsole().SetSoundClipLoop(ClipIdOf(pad), on);
}

void MainSamples::SetVolume(int pad, signed char volume)
{
    m_main.GetConsole().SetSoundClipVolume(ClipIdOf(pad), volume);
}

void MainSamples::ApplyLoopWhilePlaying(int pad)
{
    m_main.GetConsole().EvSoundClipLoopUpdated(ClipIdOf(pad));
}

void MainSamples::ApplyVolumeWhilePlaying(int pad)
{
    m_main.GetConsole().EvSoundClipVolumeUpdated(ClipIdOf(pad));
}

void MainSamples::SaveList()
{
    m_main.GetSampleList().SaveSoundClipLibrary();
}

void MainSamples::SaveListSoon()
{
    m_main.GetSampleList().ScheduleSave();
}

bool MainSamples::PlayFailed(int pad) const
{
    const SoundClip* clip = m_main.GetConsole().GetSoundClips().Get(ClipIdOf(pad));
    return clip == nullptr || clip->playSource.Error();
}

double MainSamples::Bpm(int pad) const
{
    const SoundClip* clip = m_main.GetConsole().GetSoundClips().Get(ClipIdOf(pad));
    return clip != nullptr ? clip->bpm : 0;
}

samplelist::SyncDeckFacts MainSamples::DeckFacts(int pad, int deck) const
{
    const DJConsole& console = m_main.GetConsole();
    const DJDeck* engineDeck = console.GetDeck(DJDeckPosition(deck));
    samplelist::SyncDeckFacts facts;
    facts.valid = console.IsSoundClipDeckSyncValid(ClipIdOf(pad), DJDeckPosition(deck));
    facts.playing = console.IsDeckPlaying(deck);
    facts.syncRole = engineDeck != nullptr ? int(engineDeck->syncRole) : 0;
    facts.volumeDb = m_main.GetDeckVolume(DJDeckPosition(deck)).Get();
    return facts;
}

int MainSamples::LastLoadedDeck() const
{
    return m_main.GetLastLoadedDeck();
}

bool MainSamples::Sync(int pad, int deck)
{
    DJConsole& console = m_main.GetConsole();
    if (SoundClip* clip = console.GetSoundClips().Get(ClipIdOf(pad)))
        clip->syncDeck = DJDeckPosition(deck);
    const int result = console.EvSoundClipSync(ClipIdOf(pad));
    if (result != SoundClipList::kSyncNoBPM && result != SoundClipList::kSyncOutOfRange)
        return true;
    m_main.GetSampleList().VisiblePads().EvSyncAlert(unsigned(pad), SoundClipList::SyncResult(result));
    return false;
}

void MainSamples::Unsync(int pad)
{
    m_main.GetConsole().EvSoundClipUnSync(ClipIdOf(pad));
}

void MainSamples::PitchLock(int pad, bool on)
{
    m_main.GetConsole().EvSoundClipPitchLock(ClipIdOf(pad), on);
}

void MainSamples::RevertSync(int pad)
{
    m_main.GetSampleList().VisiblePads().RevertClipSync(unsigned(pad));
}

void MainSamples::RevertPitchLock(int pad)
{
    m_main.GetSampleList().VisiblePads().RevertClipPitch(unsigned(pad));
}

void MainSamples::ResetSync(int pad)
{
    m_main.GetSampleList().VisiblePads().ResetSync(unsigned(pad));
}

void MainSamples::ShowStillMeasuring(int pad)
{
    const SoundClip* clip = m_main.GetConsole().GetSoundClips().Get(ClipIdOf(pad));
    char text[LAlert::kTextBytes * 2];
    std::snprintf(text, sizeof text, "%s %.2f%% complete.", kStillCalculating,
                  clip != nullptr ? clip->bpmProgress * 100 : 0.0);
    m_main.GetSampleList().Alert(text, kSyncCaption, LAlert::kNote);
}

void MainSamples::ShowNoBpm()
{
    m_main.GetSampleList().Alert(kNoBPMText, kSyncCaption, LAlert::kNote);
}

void MainSamples::ShowNoDeckFits(int pad)
{
    m_main.GetSampleList().VisiblePads().EvSyncAlert(unsigned(pad), SoundClipList::kSyncOutOfRange);
}

void MainSamples::AddFiles()
{
    m_main.GetSampleList().CmBrowseAddClip();
}

void MainSamples::AddFolder()
{
    m_main.GetSampleList().CmLoadSoundClipFolder();
}

void MainSamples::Download()
{
    m_main.GetAudioEditor().DownloadStockDialog();
}

void MainSamples::Import()
{
    m_main.GetSampleList().CmSCImport();
}

void MainSamples::Export()
{
    m_main.GetSampleList().CmSCExport();
}

void MainSamples::AddDropped(const void* files)
{
    // The panel sends its own drop record for the duration of the call.
    m_main.GetSampleList().EvFilesDroppedOnSoundCliplist(*static_cast<LDroppedFileData*>(const_cast<void*>(files)));
}

bool MainSamples::RemoveSelected()
{
    return m_main.GetSampleList().VisiblePads().RemoveSelectedClips();
}

void MainSamples::Removed(const int* ids)
{
    m_main.Handlers().RemoveClipsFromBPMQueue(ids);
    m_main.GetConsole().RemoveSoundClips(ids);
}

bool MainSamples::ConfirmClear()
{
    return m_main.GetSampleList().Alert("Are you sure you want to remove all the samples?", "Confirm Remove",
                                        LAlert::kNote, "Remove", "Cancel") == 1;
}

void MainSamples::RemoveAll()
{
    m_main.GetSampleList().VisiblePads().RemoveAllClips();
}

bool MainSamples::SafeLiveMode() const
{
    return m_main.GetConsoleStrip().IsSafeMode();
}

void MainSamples::ShowRefusal()
{
    m_main.GetConsoleStrip().CmShowSafeModeBubbleTip();
}

int MainSamples::FirstSelected() const
{
    return m_main.GetSampleList().VisiblePads().GetFirstSelectedClipID();
}

void MainSamples::MoveToTop(int pad)
{
    m_main.GetConsole().MoveSelectedClipToTop(pad);
    m_main.GetSampleList().VisiblePads().MoveSelectedClipToTop();
}

void MainSamples::EditBpm()
{
    m_main.GetAudioEditor().CmEditClipBPM();
}

void MainSamples::EditWithEditor()
{
    m_main.GetAudioEditor().CmEditClip();
}

void MainSamples::ShowTab()
{
    m_main.GetSampleList().ShowSamplesTab();
}

void MainSamples::Refresh()
{
    m_main.GetSampleList().EvClipGUIUpdate();
}

void MainSamples::SelectionChanged()
{
    m_main.GetSampleList().EvClipBottomPanelGUIUpdate();
    m_main.EnableControls();
}

void MainSamples::SearchChanged()
{
    m_main.GetSampleList().EvClipSearchTextChange();
}

void MainSamples::UpdateKeyTips()
{
    m_main.GetSampleList().UpdateSoundClipTooltips();
}

Samples& MainDialog::GetSamples()
{
    return m_features->samples->Feature();
}
