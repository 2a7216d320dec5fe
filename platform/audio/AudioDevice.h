#pragma once
// The device list of the sound system, merged from every backend.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Channel labels of a device's preferred layout, numbered as the player's
// channel-name table expects (1 left, 2 right, 3 centre, ...); 0 = unknown.
enum AudioChannelLabel : uint32_t {
    kAudioChannelLabelUnknown = 0,
    kAudioChannelLabelLeft = 1,
    kAudioChannelLabelRight = 2,
    kAudioChannelLabelCenter = 3,
    kAudioChannelLabelLFE = 4,
    kAudioChannelLabelLeftSurround = 5,
    kAudioChannelLabelRightSurround = 6,
    kAudioChannelLabelMono = 42,
};

struct AudioDeviceInfo {
    uint32_t id = 0; // stable while the process runs
    std::string name;
    int outputChannels = 0; // 0: the device has no output streams
    int inputChannels = 0;
    std::vector<uint32_t> outputLabels; // one per output channel when known, else empty
};

class AudioDevices {
public:
    static constexpr uint32_t kNullOutputId = 1;
    static constexpr uint32_t kNullInputId = 2;
    static constexpr uint32_t kNullSecondOutputId = 3; // listed only when a test asks
    static constexpr uint32_t kNoDevice = 0xFFFFFFFFu;

    // Every device present now, in a stable order: the null devices first,
    // then the sound cards. Rebuilt on every call.
    static std::vector<AudioDeviceInfo> List();
    static bool Find(uint32_t id, AudioDeviceInfo& out);
    // The default output: the system's default card, or the null output when
    // there is none. Never fails.
    static uint32_t DefaultOutput();
    static uint32_t DefaultInput();

    // Leave the sound cards out of the list (tests and headless tools).
    static void SetHardwareEnabled(bool enabled);

    // Starts looking for the sound cards on a thread of its own, so that the
    // probe (every ALSA card and the JACK server, tens of milliseconds)
    // runs while the window is being built; the first call above that needs
    // the cards waits for it. Nothing when the cards are not used.
    static void ProbeInBackground();
};

} // namespace platform
