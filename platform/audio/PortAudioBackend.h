#pragma once
// Sound cards through PortAudio: ALSA and JACK, and PulseAudio or PipeWire
// through their ALSA plugins.

#include "AudioDevice.h"
#include "AudioInputUnit.h"
#include "AudioOutputUnit.h"

#include <memory>
#include <vector>

namespace platform {

class PortAudioBackend {
public:
    static constexpr uint32_t kFirstDeviceId = 100; // id = this + PortAudio's index
    static constexpr int kFramesPerBuffer = 256;

    // False when PortAudio cannot start; the list is then empty.
    static bool Available();
    static std::vector<AudioDeviceInfo> Devices();
    static bool DefaultOutput(uint32_t& id);
    static bool DefaultInput(uint32_t& id);
    static std::unique_ptr<AudioOutputUnit> OpenOutput(uint32_t id);
    static std::unique_ptr<AudioInputUnit> OpenInput(uint32_t id);
};

} // namespace platform
