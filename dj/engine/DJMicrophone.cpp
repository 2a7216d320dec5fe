#include "DJMicrophone.h"

#include "LSinkToSourceSink.h"
#include "LSinkToSourceSource.h"
#include "LUserSetting.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {
constexpr int kSettingBytes = 260;
constexpr int kInputActiveLow = 1;
constexpr int kInputActiveHigh = 2;
}

DJMicrophone::DJMicrophone()
    : ring(new LSinkToSourceBase(kRateHz, kChannels, kPeakCeiling16Bit, LSinkToSourceBase::kMicrophoneCapacityBytes))
{
    player.notifyValue = kNotifyId;
    input.notifyValue = kNotifyId;
}

DJMicrophone::~DJMicrophone()
{
    StopSpeaking();
    ring->Release();
}

bool DJMicrophone::StartSpeaking()
{
    const int state = input.GetState();
    if (state == kInputActiveLow || state == kInputActiveHigh)
        input.Stop();
    // The old writer detaches before the new one attaches: replacing it by
    // assignment would detach the new one and end the player's stream at once.
    sink.Close();
    ring->Reset();
    sink = LSoundSink(new LSinkToSourceSink(*ring));
    if (sink.Error()) {
        sink.Close();
        return false;
    }
    char name[kSettingBytes] = {};
    _LUserSettingGetString("Settings", "RecordDevice", "", name);
    if (!name[0]) {
        int index = LSoundRecordDevice::kNoDevice;
        LSoundRecordDevice::GetDefaultSoundRecordDevice(index, name);
    }
    char value[kSettingBytes] = {};
    const std::string channelSetting = std::string(name) + "Channel";
    _LUserSettingGetString("Settings", channelSetting.c_str(), "", value);
    const int channel = value[0] ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0;
    input.GetInput().device = LSoundRecordDevice(name, channel);

    value[0] = 0;
    _LUserSettingGetString("Settings", "RecordVolume", "", value);
    const long volume = value[0] ? std::strtol(value, nullptr, 10) : 0;
    LSoundRecordDevice::_SetVolume(input.GetInput().device,
                                   LdB<signed char>(static_cast<signed char>(std::clamp(volume, -127L, 127L))));

    // The input runs first and at once: the player starts only when its first
    // block is there, so a voice-activated input would hold the main thread.
    if (!input.Start(sink, LSoundTime(kLongestTalkMs), LdB<signed char>(kTriggerLevelDb), LSoundTime(0),
                     LSoundRecorderTemplate<LSoundRecDevice>::kFlagRecordAtOnce)) {
        sink.Close();
        return false;
    }
    source = LSoundSource(new LSinkToSourceSource(*ring));
    if (!player.Start(source, 0)) {
        input.Stop();
        sink.Close();
        source.Close();
        return false;
    }

    speaking = true;
    paused = false;
    return true;
}

void DJMicrophone::StopSpeaking()
{
    if (!speaking)
        return;
    speaking = false;
    paused = false;
    // The input and its ring front go first, so the player's reader does not
    // wait for a writer that is stopping, and nothing writes into the ring
    // once it is reset.
    input.Stop();
    sink.Close();
    LSoundSource none;
    player.Start(none, 0); // a source in error stops the player
    source.Close();
    ring->Reset();
}

DJMicrophone::LatencyAction DJMicrophone::ChooseLatencyAction(int lagFrames)
{
    if (lagFrames > kDropLagFrames)
        return kLatencyDropped;
    if (lagFrames <= kRefillLagFrames)
        return kLatencyPaused;
    return kLatencyKept;
}

DJMicrophone::LatencyAction DJMicrophone::ControlLatency()
{
    if (!speaking || paused)
        return kLatencyKept;
    const LatencyAction action = ChooseLatencyAction(player.GetPlayer().GetLagToWriteCursor());
    if (action == kLatencyDropped) {
        if (player.GetPlayer().GetState() != LSoundPlayerDevice::kStateStopped) {
            player.Resync();
            ++drops;
        }
    } else if (action == kLatencyPaused) {
        if (!player.GetPlayer().Pause())
            return kLatencyKept;
        paused = true;
        ++pauses;
        resumeAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRefillMs);
    }
    return action;
}

bool DJMicrophone::ResumeIfDue(std::chrono::steady_clock::time_point now)
{
    if (!paused || now < resumeAt)
        return false;
    paused = false;
    player.GetPlayer().Play();
    ++resumes;
    return true;
}
