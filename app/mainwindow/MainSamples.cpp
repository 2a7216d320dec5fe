/*
 * Turns the calls that the Samples feature makes on its ports into calls on the console, the
 * sample list, the companion editor or the console strip. A pad number doubles as the clip id, so
 * playing, loop, volume and sync go to the console under that number, while alerts and reverted
 * buttons go to the pads visible at that moment. The feature decides what to call and when; little
 * is decided here beyond defaults for an absent clip or deck. Where a method makes several calls,
 * as in Sync and Removed, their order matters.
 */
#include "MainSamples.h"

#include <cstdio>

#include "MainAudioEditor.h"
#include "MainSampleList.h"

#include "DJConsole.h"
#include "SoundClip.h"

#include "DJConsoleGUI.h"
#include "VSoundClipGUI.h"

#include "LAlert.h"

#include "LDragDropHandler.h"

namespace {

constexpr const char* kSyncCaption = "Sync/Pitch Unavailable";
// Stops in mid-sentence because ShowStillMeasuring appends the percentage and "complete."; a
// reworded text must still lead into a number.
constexpr const char* kStillCalculating =
    "The BPM is still being calculated for this track. Until it has finished, both sample Sync and Pitch Sync "
    "options, can't be used. The BPM calculation is currently";
constexpr const char* kNoBPMText =
    "Vorn DJ was unable to automatically determine the BPM for this track. You will need to set it manually.";

// Pad n stands for clip n, so only the type changes. The pad must be 0 or more: -1 would wrap to
// the largest unsigned long.
unsigned long ClipIdOf(int pad)
{
    return static_cast<unsigned long>(pad);
}

} // namespace

int MainSamples::Count() const
{
    return m_console.GetSoundClips().Count();
}

bool MainSamples::IsValid(int pad) const
{
    return m_console.GetSoundClips().IsValid(ClipIdOf(pad));
}

bool MainSamples::IsActive(int pad) const
{
    return m_console.GetSoundClips().IsActive(ClipIdOf(pad));
}

void MainSamples::Start(int pad)
{
    m_console.StartPlayingClip(ClipIdOf(pad));
}

void MainSamples::Stop(int pad)
{
    m_console.StopPlayingClip(ClipIdOf(pad));
}

bool MainSamples::IsOutputRunning() const
{
    return m_console.IsOutputRunning();
}

bool MainSamples::IsAnyActive() const
{
    return m_console.GetSoundClips().IsAnyActive();
}

void MainSamples::SetAllInactive()
{
    m_console.GetSoundClips().SetAllInactive();
}

// The visible pads are looked up again in each call and not kept, since docked and floating pads
// are separate objects and either can be the one in use.
void MainSamples::ShowInvalid(int pad)
{
    m_sampling.GetSampleList().VisiblePads().CmSoundClipInvalidAlert(unsigned(pad));
}

void MainSamples::ShowPlaying(int pad)
{
    m_sampling.GetSampleList().VisiblePads().SetPlay(unsigned(pad));
}

void MainSamples::ShowStopped(int pad)
{
    m_sampling.GetSampleList().VisiblePads().SetStop(unsigned(pad));
}

// Goes to the pad alone; the console's loop setting is changed through SetLoop.
void MainSamples::RevertLoop(int pad)
{
    m_sampling.GetSampleList().VisiblePads().RevertClipLoop(unsigned(pad));
}

void MainSamples::SetLoop(int pad, bool on)
{
    m_console.SetSoundClipLoop(ClipIdOf(pad), on);
}

void MainSamples::SetVolume(int pad, signed char volume)
{
    m_console.SetSoundClipVolume(ClipIdOf(pad), volume);
}

void MainSamples::ApplyLoopWhilePlaying(int pad)
{
    m_console.EvSoundClipLoopUpdated(ClipIdOf(pad));
}

void MainSamples::ApplyVolumeWhilePlaying(int pad)
{
    m_console.EvSoundClipVolumeUpdated(ClipIdOf(pad));
}

// The result can be dropped because the list itself shows a failed write on the info bar.
void MainSamples::SaveList()
{
    m_sampling.GetSampleList().SaveSoundClipLibrary();
}

// Starts the list's 500 ms timer and returns, so the file is still the old one when this call
// ends.
void MainSamples::SaveListSoon()
{
    m_sampling.GetSampleList().ScheduleSave();
}

bool MainSamples::PlayFailed(int pad) const
{
    const SoundClip* clip = m_console.GetSoundClips().Get(ClipIdOf(pad));
    // A pad without a clip counts as failed, which also keeps playSource from being read through
    // null.
    return clip == nullptr || clip->playSource.Error();
}

double MainSamples::Bpm(int pad) const
{
    const SoundClip* clip = m_console.GetSoundClips().Get(ClipIdOf(pad));
    return clip != nullptr ? clip->bpm : 0;
}

samplelist::SyncDeckFacts MainSamples::DeckFacts(int pad, int deck) const
{
    // m_console is a reference, so even this const method could change the console through it; the
    // const alias limits the calls below to reading.
    const DJConsole& console = m_console;
    const DJDeck* engineDeck = console.GetDeck(DJDeckPosition(deck));
    samplelist::SyncDeckFacts facts;
    facts.valid = console.IsSoundClipDeckSyncValid(ClipIdOf(pad), DJDeckPosition(deck));
    facts.playing = console.IsDeckPlaying(deck);
    // A deck that the console does not have reports role 0, and the other facts are still filled
    // in.
    facts.syncRole = engineDeck != nullptr ? int(engineDeck->syncRole) : 0;
    facts.volumeDb = m_sampling.DeckVolumeDb(deck);
    return facts;
}

int MainSamples::LastLoadedDeck() const
{
    return m_sampling.GetLastLoadedDeck();
}

bool MainSamples::Sync(int pad, int deck)
{
    DJConsole& console = m_console;
    // The deck is stored in the clip first because EvSoundClipSync receives only the clip id. It
    // stays stored when the sync is refused.
    if (SoundClip* clip = console.GetSoundClips().Get(ClipIdOf(pad)))
        clip->syncDeck = DJDeckPosition(deck);
    const int result = console.EvSoundClipSync(ClipIdOf(pad));
    // Only these two results are refusals: they show the pad's alert and return false. Any other
    // result returns true without an alert.
    if (result != SoundClipList::kSyncNoBPM && result != SoundClipList::kSyncOutOfRange)
        return true;
    m_sampling.GetSampleList().VisiblePads().EvSyncAlert(unsigned(pad), SoundClipList::SyncResult(result));
    return false;
}

void MainSamples::Unsync(int pad)
{
    m_console.EvSoundClipUnSync(ClipIdOf(pad));
}

void MainSamples::PitchLock(int pad, bool on)
{
    m_console.EvSoundClipPitchLock(ClipIdOf(pad), on);
}

void MainSamples::RevertSync(int pad)
{
    m_sampling.GetSampleList().VisiblePads().RevertClipSync(unsigned(pad));
}

void MainSamples::RevertPitchLock(int pad)
{
    m_sampling.GetSampleList().VisiblePads().RevertClipPitch(unsigned(pad));
}

void MainSamples::ResetSync(int pad)
{
    m_sampling.GetSampleList().VisiblePads().ResetSync(unsigned(pad));
}

void MainSamples::ShowStillMeasuring(int pad)
{
    const SoundClip* clip = m_console.GetSoundClips().Get(ClipIdOf(pad));
    char text[LAlert::kTextBytes * 2];
    // bpmProgress is a fraction, so 0.425 reads "42.50% complete."; a clip that is gone reads
    // 0.00%. snprintf cuts a text that would outgrow the buffer.
    std::snprintf(text, sizeof text, "%s %.2f%% complete.", kStillCalculating,
                  clip != nullptr ? clip->bpmProgress * 100 : 0.0);
    m_sampling.GetSampleList().Alert(text, kSyncCaption, LAlert::kNote);
}

void MainSamples::ShowNoBpm()
{
    m_sampling.GetSampleList().Alert(kNoBPMText, kSyncCaption, LAlert::kNote);
}

// Shows the alert that Sync gives for an out-of-range result, but without trying a sync or
// changing the clip's deck.
void MainSamples::ShowNoDeckFits(int pad)
{
    m_sampling.GetSampleList().VisiblePads().EvSyncAlert(unsigned(pad), SoundClipList::kSyncOutOfRange);
}

void MainSamples::AddFiles()
{
    m_sampling.GetSampleList().CmBrowseAddClip();
}

void MainSamples::AddFolder()
{
    m_sampling.GetSampleList().CmLoadSoundClipFolder();
}

void MainSamples::Download()
{
    m_sampling.GetAudioEditor().DownloadStockDialog();
}

void MainSamples::Import()
{
    m_sampling.GetSampleList().CmSCImport();
}

void MainSamples::Export()
{
    m_sampling.GetSampleList().CmSCExport();
}

// The pointer must be to an LDroppedFileData, as the cast cannot check it. The const is cast away
// because the list takes a non-const reference.
void MainSamples::AddDropped(const void* files)
{
    // The panel sends its own drop record for the duration of the call.
    m_sampling.GetSampleList().EvFilesDroppedOnSoundCliplist(*static_cast<LDroppedFileData*>(const_cast<void*>(files)));
}

bool MainSamples::RemoveSelected()
{
    return m_sampling.GetSampleList().VisiblePads().RemoveSelectedClips();
}

// The tempos are forgotten first, while the console still holds the clips that these ids name.
// Both calls read the same array, in which -1 marks an empty slot.
void MainSamples::Removed(const int* ids)
{
    m_sampling.ForgetClipTempos(ids);
    m_console.RemoveSoundClips(ids);
}

// Button 1 is "Remove", the first label; any other answer returns false and keeps the samples.
bool MainSamples::ConfirmClear()
{
    return m_sampling.GetSampleList().Alert("Are you sure you want to remove all the samples?", "Confirm Remove",
                                        LAlert::kNote, "Remove", "Cancel") == 1;
}

void MainSamples::RemoveAll()
{
    m_sampling.GetSampleList().VisiblePads().RemoveAllClips();
}

bool MainSamples::SafeLiveMode() const
{
    return m_strip.IsSafeMode();
}

void MainSamples::ShowRefusal()
{
    m_strip.CmShowSafeModeBubbleTip();
}

int MainSamples::FirstSelected() const
{
    return m_sampling.GetSampleList().VisiblePads().GetFirstSelectedClipID();
}

// The console moves the given pad, but the view takes no number and moves its own selection. The
// pad must therefore be the selected one, as FirstSelected gives it, or clips and pads would no
// longer match.
void MainSamples::MoveToTop(int pad)
{
    m_console.MoveSelectedClipToTop(pad);
    m_sampling.GetSampleList().VisiblePads().MoveSelectedClipToTop();
}

// No pad is passed on: the editor finds the clip to work on by itself, as it does for
// EditWithEditor.
void MainSamples::EditBpm()
{
    m_sampling.GetAudioEditor().CmEditClipBPM();
}

void MainSamples::EditWithEditor()
{
    m_sampling.GetAudioEditor().CmEditClip();
}

void MainSamples::ShowTab()
{
    m_sampling.GetSampleList().ShowSamplesTab();
}

void MainSamples::Refresh()
{
    m_sampling.GetSampleList().EvClipGUIUpdate();
}

// A new selection affects the bottom panel and also which menu commands are enabled, so both are
// refreshed.
void MainSamples::SelectionChanged()
{
    m_sampling.GetSampleList().EvClipBottomPanelGUIUpdate();
    m_menus.EnableControls();
}

void MainSamples::SearchChanged()
{
    m_sampling.GetSampleList().EvClipSearchTextChange();
}

void MainSamples::UpdateKeyTips()
{
    m_sampling.GetSampleList().UpdateSoundClipTooltips();
}
