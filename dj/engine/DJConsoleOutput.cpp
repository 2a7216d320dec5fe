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
    if (mainPlayer.IsRunning()) {
        // The music plays: the main thread only posts the start.
        const SoundClip* clip = soundClips.Get(id);
        auto start = std::make_unique<ClipStart>();
        start->id = id;
        start->serial = ++clipStartSerial;
        start->file = clip->fileSource;
        start->rate = clip->rate;
        start->pitchLock = clip->pitchLock;
        start->loop = clip->loop;
        start->input = clip->MixerInput();
        clipStarts.push_back(std::move(start));
        if (clipStarts.size() == 1)
            BuildNextClipStart();
        return true;
    }
    // The clip is not on the mixer yet: its chain is built with the lock free.
    return PlaceClip(id, soundClips.BuildChain(id)) && StartPlaying();
}

bool DJConsole::PlaceClip(unsigned long id, std::unique_ptr<LAudioMixerSource> made)
{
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
    return placed;
}

void DJConsole::BuildNextClipStart()
{
    if (clipStarts.empty())
        return;
    ClipStart* start = clipStarts.front().get();
    // Only the new play source and input are touched there: the clip's file
    // is read by nobody while the clip is off the mixer.
    const bool running = clipBuilder.Run(
        [start] {
            start->play = SoundClip::MakePlaySource(start->file, start->rate, start->pitchLock, start->loop);
            start->made = LAudioMixer::MakeInput(start->play, start->input);
        },
        [this] { clipsReady.RunOnMainThread(new ClipsReady(*this)); });
    if (!running) {
        start->play = SoundClip::MakePlaySource(start->file, start->rate, start->pitchLock, start->loop);
        start->made = LAudioMixer::MakeInput(start->play, start->input);
        clipsReady.RunOnMainThread(new ClipsReady(*this));
    }
}

void DJConsole::InstallClipStarts()
{
    if (clipStarts.empty() || !clipBuilder.IsFinished())
        return;
    std::unique_ptr<ClipStart> start = std::move(clipStarts.front());
    clipStarts.pop_front();
    SoundClip* clip = soundClips.Get(start->id);
    // A newer start of the clip is waiting: this one is dropped.
    bool newest = true;
    for (const auto& later : clipStarts)
        newest = newest && later->id != start->id;
    if (clip && clip->active && newest && clip->MixerInput() == start->input && start->made) {
        clip->playSource = start->play;
        if (PlaceClip(start->id, std::move(start->made)))
            StartPlaying();
    }
    start.reset();
    BuildNextClipStart();
}

bool DJConsole::IsClipStartPending(unsigned long id) const
{
    for (const auto& start : clipStarts)
        if (start->id == id)
            return true;
    return false;
}

void DJConsole::FinishClipStarts()
{
    while (!clipStarts.empty()) {
        clipBuilder.Wait();
        InstallClipStarts();
    }
}

void DJConsole::StopPlayingClip(unsigned long id)
{
    if (!soundClips.Deactivate(id))
        return;
    // A start still being built is dropped when it is done; the clip is not
    // on the mixer (and its file, which the builder reads, is not sought).
    if (IsClipStartPending(id))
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
    FinishClipStarts();
    Lock();
    ResyncAll(false);
    soundClips.Remove(ids, mixer);
    ResyncOrStopLocked();
}

void DJConsole::MoveSelectedClipToTop(int id)
{
    FinishClipStarts();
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
    // A start being built goes with the clip's settings as they were: it is
    // put on the mixer first.
    if (IsClipStartPending(id))
        FinishClipStarts();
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
    if (IsClipStartPending(id))
        FinishClipStarts();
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
    if (IsClipStartPending(id))
        FinishClipStarts();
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
    if (IsClipStartPending(id))
        FinishClipStarts();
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
