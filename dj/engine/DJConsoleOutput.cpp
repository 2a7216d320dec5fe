// The console's outputs beyond the decks: the routes to the master and the
// headphones, the recording of the master mix, the sound clips on the mixer and
// the microphone voice-over.
#include "DJConsole.h"

#include "LSoundPlayDevice.h"

#include <algorithm>
#include <ctime>
#include <string>

// --- Output routes ---

void DJConsole::UpdateOutputDevices()
{
    if (mainPlayer.IsRunning() || headphonePlayer.IsRunning())
        return;
    routes.secondDevice = DJOutputRoutes::ReadSecondDeviceSetting();
    routes.ReadChannelSettings();
    mixer.SetOutputChannels(routes.MixerOutputChannels());
    // The volume steps address the same channels as the routes.
    channelMap[0] = routes.mainLeft;
    channelMap[1] = routes.mainRight;
    channelMap[2] = routes.headphoneLeft;
    channelMap[3] = routes.headphoneRight;
    secondDevice = routes.secondDevice;
    // Only the device changes: the channel choice the player holds stays.
    LSoundPlayDevice mainDevice = *mainPlayer.GetPlayer().GetDevice();
    mainDevice.listIndex = DJOutputRoutes::ReadDeviceIndex("SoundOutDevice");
    mainPlayer.GetPlayer().SetDevice(mainDevice);
    microphone.SetDevice(*mainPlayer.GetPlayer().GetDevice());
    if (secondDevice) {
        LSoundPlayDevice headphoneDevice = *headphonePlayer.GetPlayer().GetDevice();
        headphoneDevice.listIndex = DJOutputRoutes::ReadDeviceIndex("SoundOutDeviceHeadphone");
        headphonePlayer.GetPlayer().SetDevice(headphoneDevice);
    }
}

void DJConsole::djDeckNtfHeadphone(DJDeck& deck, bool on)
{
    Lock();
    routes.SetCue(mixer, deck.GetPosition(), on);
    UpdateDeckVolume(&deck, CrossFadeAmount(deck.GetPosition(), crossFadePosition));
    ResyncAll(true);
    Unlock();
}

// --- Recording ---

bool DJConsole::StartRecording()
{
    if (recorder.IsEnabled())
        return true;
    const std::string path = VRecordingFile::BuildPath(std::time(nullptr));
    const VRecordingFile::Result opened = recordingFile.Open(path);
    if (opened != VRecordingFile::kOpened) {
        ReportRecordingFailure(VRecordingFile::FailureMessage(opened, path));
        return false;
    }
    // The tap sees the master where the main device takes it (with a second
    // device, in the splitter's frame for the main device).
    recorder.SetRecordChannels(routes.mainLeft, routes.mainRight);
    if (!recorder.SetRecordingSink(RecordingSink(recordingFile.GetSink()))) {
        recordingFile.Finish(false);
        ReportRecordingFailure("Cannot start recording: the previous recording is still being written.");
        return false;
    }
    // What is queued was pulled before the recorder listened: pull it again.
    // The recorder is enabled under the player lock, so that no block reaches it
    // between enabling and the resync (that block would be dropped by the player,
    // pulled again and recorded twice).
    reportedLostFrames = 0;
    reportedSinkFailure = false;
    Lock();
    recorder.Enable(true);
    if (mainPlayer.IsRunning())
        ResyncLocked(true);
    Unlock();
    return true;
}

void DJConsole::ReportRecordingFailure(const std::string& message)
{
    if (notify)
        notify->djcntfRecordingFailed(message.c_str());
}

bool DJConsole::StopRecording()
{
    if (!recorder.IsEnabled())
        return false;
    // The player lock is not held while the writer is waited for: a stalled disk
    // must not stop the music.
    Lock();
    recorder.StopTaking();
    if (mainPlayer.IsRunning())
        recorder.Resync(FramesAheadOfDevice());
    Unlock();
    const bool written = recordingFile.Finish(recorder.Stop());
    CheckRecordingLoss();
    return written && recorder.GetLostFrames() == 0;
}

void DJConsole::CheckRecordingLoss()
{
    const long lost = recorder.GetLostFrames();
    if (lost > reportedLostFrames) {
        reportedLostFrames = lost;
        if (notify)
            notify->djcntfRecordingLost(double(lost) / VRecorder::kMixRateHz);
    }
    if (recorder.HasSinkFailed() && !reportedSinkFailure) {
        reportedSinkFailure = true;
        ReportRecordingFailure("The recording \"" + recordingFile.GetPath() +
                               "\" cannot be written (the disk may be full or the encoder failed).");
    }
}

// --- Sound clips ---

bool DJConsole::StartPlayingClip(unsigned long id)
{
    if (!soundClips.IsValid(id) || !soundClips.Activate(id))
        return false;
    // The clip is not on the mixer yet: its chain is built with the lock free.
    std::unique_ptr<LAudioMixerSource> made = soundClips.BuildChain(id);
    const bool built = made != nullptr;
    const MixReplay replay(mixer);
    Lock();
    ResyncAll(false);
    const SoundClip* clip = soundClips.Get(id);
    const DJDeck* deck = clip->synced ? GetDeck(clip->syncDeck) : nullptr;
    const bool placed = built && soundClips.PlaceOnMixer(id, mixer, routes, masterVolume, headphoneVolume,
                                                         deck && deck->IsLoaded() ? deck : nullptr, std::move(made));
    if (!placed)
        soundClips.Deactivate(id);
    ResyncRefilledByFeeder();
    Unlock();
    return placed && StartPlaying();
}

void DJConsole::StopPlayingClip(unsigned long id)
{
    if (!soundClips.Deactivate(id))
        return;
    Lock();
    // Dropped after the lock is let go.
    const std::unique_ptr<LAudioMixerSource> taken = soundClips.TakeOffMixer(id, mixer);
    ResyncOrStopLocked();
}

void DJConsole::EvSoundClipStop(unsigned long id)
{
    Lock();
    const std::unique_ptr<LAudioMixerSource> taken = soundClips.TakeOffMixer(id, mixer);
    ResyncOrStopLocked();
}

void DJConsole::ResyncOrStopLocked()
{
    if (IsAnyDeckPlaying() || IsAnySoundClipPlaying()) {
        // The inputs that stay are unchanged: they replay what they delivered.
        const MixReplay replay(mixer);
        ResyncRefilledByFeeder();
        Unlock();
    } else {
        ResyncRecorder();
        StopOutput();
    }
}

void DJConsole::RemoveSoundClips(const int* ids)
{
    Lock();
    ResyncAll(false);
    soundClips.Remove(ids, mixer);
    ResyncOrStopLocked();
}

void DJConsole::MoveSelectedClipToTop(int id)
{
    Lock();
    ResyncAll(false);
    soundClips.MoveToTop(id, mixer);
    ResyncAll(true);
    Unlock();
}

void DJConsole::UpdateSoundClipVolume()
{
    soundClips.UpdateVolumes(mixer, routes, masterVolume, headphoneVolume);
}

void DJConsole::SetSoundClipVolume(unsigned long id, signed char dB)
{
    soundClips.SetVolume(id, dB);
    EvSoundClipVolumeUpdated(id);
}

void DJConsole::EvSoundClipVolumeUpdated(unsigned long id)
{
    const SoundClip* clip = soundClips.Get(id);
    if (!clip || !clip->active)
        return;
    Lock();
    soundClips.SetMixerChannels(*clip, mixer, routes, masterVolume, headphoneVolume);
    ResyncAll(true);
    Unlock();
}

void DJConsole::SetSoundClipLoop(unsigned long id, bool on)
{
    soundClips.SetLoop(id, on);
    EvSoundClipLoopUpdated(id);
}

void DJConsole::EvSoundClipLoopUpdated(unsigned long id)
{
    SoundClip* clip = soundClips.Get(id);
    if (!mainPlayer.IsRunning() || !clip || !clip->active || !clip->IsValid())
        return;
    // The queued audio is dropped before the source changes, so that what is
    // refilled already comes from the new one.
    Lock();
    ResyncAll(false);
    mixer.UpdateSource(clip->MixerInput(), clip->OpenSource());
    ResyncAll(true);
    Unlock();
}

int DJConsole::EvSoundClipSync(unsigned long id)
{
    SoundClip* clip = soundClips.Get(id);
    DJDeck* deck = clip ? GetDeck(clip->syncDeck) : nullptr;
    double ratio = 1.0;
    const SoundClipList::SyncResult result = SoundClipList::CheckSync(clip, deck, &ratio);
    if (result != SoundClipList::kSynced)
        return result;
    if (!clip->active) {
        // Placed on the deck's beats when it starts.
        clip->rate = ratio;
        clip->synced = true;
        return result;
    }
    Lock();
    ResyncAll(false);
    // The new tempo stage counts its positions at the new rate: it takes over at
    // the place of the file now heard, then moves to the deck's beats.
    const double fileFrame = clip->playSource.GetPositionSample() * clip->rate;
    clip->rate = ratio;
    clip->synced = true;
    LSoundSource& source = clip->OpenSource();
    source.Seek(static_cast<int>(fileFrame / ratio));
    const int place = SoundClipList::CalculateClipBeatSyncPosition(*clip, *deck, 0);
    mixer.ChangeSource(clip->MixerInput(), source);
    clip->Seek(std::max(0, place));
    ResyncAll(true);
    Unlock();
    return result;
}

void DJConsole::EvSoundClipUnSync(unsigned long id)
{
    SoundClip* clip = soundClips.Get(id);
    if (!clip || !clip->synced || !clip->IsValid())
        return;
    clip->synced = false;
    if (!clip->active) {
        // A stopped clip stands at its start: it simply starts at rate 1.0.
        clip->rate = 1.0;
        return;
    }
    Lock();
    // Dropping the queued audio first puts the clip where it is heard.
    ResyncAll(false);
    const int place = SoundClipList::UnsyncPosition(*clip, 0);
    clip->rate = 1.0;
    mixer.ChangeSource(clip->MixerInput(), clip->OpenSource());
    clip->Seek(std::max(0, place));
    ResyncAll(true);
    Unlock();
}

void DJConsole::EvSoundClipPitchLock(unsigned long id, bool on)
{
    SoundClip* clip = soundClips.Get(id);
    if (!clip || !clip->IsValid())
        return;
    clip->pitchLock = on;
    if (clip->synced)
        EvSoundClipSync(id);
}

bool DJConsole::IsSoundClipDeckSyncValid(unsigned long id, DJDeckPosition position) const
{
    const SoundClip* clip = soundClips.Get(id);
    const DJDeck* deck = GetDeck(position);
    return clip && deck && SoundClipList::IsSyncRatioValid(SoundClipList::SyncRatio(*clip, *deck));
}

// --- Microphone ---

bool DJConsole::StartSpeaking()
{
    microphone.SetDevice(*mainPlayer.GetPlayer().GetDevice());
    return microphone.StartSpeaking();
}

void DJConsole::StopSpeaking()
{
    microphone.StopSpeaking();
}
