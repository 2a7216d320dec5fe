#include "AudioDevice.h"
#include "NullOutputCapture.h"

#include "AudioInputUnit.h"
#include "AudioOutputUnit.h"
#include "NullAudioDevice.h"
#include "PortAudioBackend.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> gHardwareEnabled{true};

AudioDeviceInfo NullOutputInfo(uint32_t id, const char* name)
{
    AudioDeviceInfo d;
    d.id = id;
    d.name = name;
    d.outputChannels = NullAudioDevice::OutputChannels();
    if (d.outputChannels == 2)
        d.outputLabels = {kAudioChannelLabelLeft, kAudioChannelLabelRight};
    return d;
}

AudioDeviceInfo NullInputInfo()
{
    AudioDeviceInfo d;
    d.id = AudioDevices::kNullInputId;
    d.name = NullAudioDevice::kInputName;
    d.inputChannels = NullAudioDevice::kInputChannels;
    return d;
}

} // namespace

std::vector<AudioDeviceInfo> AudioDevices::List()
{
    std::vector<AudioDeviceInfo> list{NullOutputInfo(kNullOutputId, NullAudioDevice::kOutputName), NullInputInfo()};
    if (NullAudioDevice::IsSecondOutputListed())
        list.push_back(NullOutputInfo(kNullSecondOutputId, NullAudioDevice::kSecondOutputName));
    if (gHardwareEnabled.load())
        for (AudioDeviceInfo& d : PortAudioBackend::Devices())
            list.push_back(std::move(d));
    return list;
}

bool AudioDevices::Find(uint32_t id, AudioDeviceInfo& out)
{
    for (AudioDeviceInfo& d : List()) {
        if (d.id == id) {
            out = std::move(d);
            return true;
        }
    }
    return false;
}

uint32_t AudioDevices::DefaultOutput()
{
    if (NullOutputCapture::IsEnabled())
        return kNullOutputId;
    uint32_t id;
    if (gHardwareEnabled.load() && PortAudioBackend::DefaultOutput(id))
        return id;
    return kNullOutputId;
}

uint32_t AudioDevices::DefaultInput()
{
    uint32_t id;
    if (gHardwareEnabled.load() && PortAudioBackend::DefaultInput(id))
        return id;
    return kNullInputId;
}

void AudioDevices::SetHardwareEnabled(bool enabled)
{
    gHardwareEnabled.store(enabled);
}

void AudioDevices::ProbeInBackground()
{
    if (gHardwareEnabled.load() && !NullOutputCapture::IsEnabled())
        PortAudioBackend::InitialiseInBackground();
}

std::unique_ptr<AudioOutputUnit> AudioOutputUnit::Open(uint32_t deviceId)
{
    // While the program's sound is captured every output is the null one.
    if (NullOutputCapture::IsEnabled() && deviceId != AudioDevices::kNullSecondOutputId)
        deviceId = AudioDevices::kNullOutputId;
    if (deviceId == AudioDevices::kNullOutputId || deviceId == AudioDevices::kNullSecondOutputId)
        return NullAudioDevice::OpenOutput(deviceId);
    if (!gHardwareEnabled.load())
        return nullptr;
    return PortAudioBackend::OpenOutput(deviceId);
}

std::unique_ptr<AudioInputUnit> AudioInputUnit::Open(uint32_t deviceId)
{
    if (deviceId == AudioDevices::kNullInputId)
        return NullAudioDevice::OpenInput();
    if (!gHardwareEnabled.load())
        return nullptr;
    return PortAudioBackend::OpenInput(deviceId);
}

} // namespace platform
