#include "MainSamples.h"

#include "MainAudioEditor.h"
#include "MainDialog.h"
#include "MainSampleList.h"

#include "DJConsole.h"
#include "SoundClip.h"

#include "DJConsoleGUI.h"
#include "VSoundClipGUI.h"

#include "LAlert.h"

#include "LDragDropHandler.h"

namespace {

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

void MainSamples::SetSync(int pad, bool on)
{
    m_main.GetSampleList().CmSCSync(ClipIdOf(pad), on);
}

void MainSamples::SetPitchLock(int pad, bool on)
{
    m_main.GetSampleList().CmSCPitch(ClipIdOf(pad), on);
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
    return m_main.GetSampleList().RemoveSelectedClips();
}

void MainSamples::Removed(const int* ids)
{
    m_main.Handlers().RemoveClipsFromBPMQueue(ids);
    m_main.GetSampleList().RemoveSoundClips(ids);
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

void MainSamples::MoveSelectedToTop()
{
    m_main.GetSampleList().MoveSelectedClipToTop();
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

Samples& MainDialog::GetSamples()
{
    return m_samples->Feature();
}
