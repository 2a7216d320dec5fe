// The console's outputs beyond the decks: the routes to the master and the
// headphones, the recording of the master mix, the sound clips on the mixer and
// the microphone voice-over.
#include "DJConsole.h"

#include "LSoundPlayDevice.h"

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
    if (!recorder.SetRecordingSink(recordingFile.GetSink())) {
        recordingFile.Finish(false);
        ReportRecordingFailure("Cannot start recording: the previous recording is still being written.");
        return false;
    }
    // What is queued was pulled before the recorder listened: pull it again.
    // The recorder is enabled under the player lock, so that no block reaches it
    // between enabling and the resync (that block would be dropped by the player,
    // pulled again and recorded twice).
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
    Lock();
    recorder.Enable(false);
    if (mainPlayer.IsRunning())
        recorder.Resync(FramesAheadOfDevice());
    Unlock();
    return recordingFile.Finish(recorder.Stop());
}

// --- Sound clips ---

bool DJConsole::StartPlayingClip(unsigned long id)
{
    if (!soundClips.IsValid(id) || !soundClips.Activate(id))
        return false;
    Lock();
    ResyncAll(false);
    const bool placed = soundClips.PlaceOnMixer(id, mixer, routes, masterVolume, headphoneVolume);
    if (!placed)
        soundClips.Deactivate(id);
    ResyncAll(true);
    Unlock();
    return placed && StartPlaying();
}

void DJConsole::StopPlayingClip(unsigned long id)
{
    if (!soundClips.Deactivate(id))
        return;
    Lock();
    soundClips.TakeOffMixer(id, mixer);
    ResyncOrStopLocked();
}

void DJConsole::EvSoundClipStop(unsigned long id)
{
    Lock();
    soundClips.TakeOffMixer(id, mixer);
    ResyncOrStopLocked();
}

void DJConsole::ResyncOrStopLocked()
{
    if (IsAnyDeckPlaying() || IsAnySoundClipPlaying()) {
        ResyncAll(true);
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
