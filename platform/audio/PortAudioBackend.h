#pragma once
// Sound cards through PortAudio: ALSA and JACK, and PulseAudio or PipeWire
// through their ALSA plugins.

#include "AudioDevice.h"
#include "AudioInputUnit.h"
#include "AudioOutputUnit.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class PortAudioBackend {
public:
    static constexpr uint32_t kFirstDeviceId = 100; // id = this + PortAudio's index
    static constexpr int kFramesPerBuffer = 256;
    // Output units open on one device at a time; they share one stream.
    static constexpr int kMaxUnitsPerStream = 8;

    // False when PortAudio cannot start; the list is then empty.
    static bool Available();
    // Runs what Available() does on a thread of its own; a call meanwhile
    // waits for it. The thread is joined at exit.
    static void InitialiseInBackground();
    static std::vector<AudioDeviceInfo> Devices();
    static bool DefaultOutput(uint32_t& id);
    static bool DefaultInput(uint32_t& id);
    static std::unique_ptr<AudioOutputUnit> OpenOutput(uint32_t id);
    static std::unique_ptr<AudioInputUnit> OpenInput(uint32_t id);

    // How many output streams are open: one per device however many units
    // play on it.
    static int OpenOutputStreams();
    // out[i] = sums[i] limited to the 32-bit range: where several units play
    // on one device channel their samples add up.
    static void StoreClamped(const int64_t* sums, int32_t* out, size_t count);
};

} // namespace platform
