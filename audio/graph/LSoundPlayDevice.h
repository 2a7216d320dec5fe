#pragma once

#include <cstdint>
#include <vector>

// One entry of a device's preferred channel layout.
struct LAudioChannelDescription {
    uint32_t label = 0;
    uint32_t flags = 0;
    float coordinates[3] {};
};

// A device's preferred channel layout: its tag and one description per channel.
struct LAudioChannelLayout {
    uint32_t tag = 0;
    std::vector<LAudioChannelDescription> descriptions;
};

// An output device choice: an index into the output device list (0 = the
// system's default output) and the two device channels that receive the
// source's first and second channel. The static functions rebuild the list
// from the sound system on every call.
class LSoundPlayDevice {
public:
    static constexpr int kNameBytes = 260;
    static constexpr const char* kDefaultDeviceName = "Default Playback Device";
    static constexpr unsigned long kNoDeviceId = 0xFFFFFFFFul;

    // Layout tags and flags as the channel-name rules read them (bit tests).
    static constexpr uint32_t kLayoutTagUseChannelBitmap = 0x10000;
    static constexpr uint32_t kLayoutTagMono = 0x640001;
    static constexpr uint32_t kLayoutTagStereoHeadphones = 0x660002;
    static constexpr uint32_t kChannelFlagRectangular = 1;
    static constexpr uint32_t kChannelFlagSpherical = 2;
    static constexpr uint32_t kChannelFlagMeters = 4;
    static constexpr int kDefaultOutputChannels = 2;

    int listIndex = 0;
    int firstChannel = 0;
    int secondChannel = 0;

    bool operator==(const LSoundPlayDevice&) const = default;

    static int GetListDeviceCount();
    static int GetDeviceIndexById(unsigned long id);
    static int GetListDeviceIndex(const char* name);
    // Writes at most kNameBytes including the NUL.
    static void GetListDeviceName(int index, char* name);
    static unsigned long GetListDeviceIDAtIndex(int index);

    int GetNumOutputChannels() const;
    // names holds at least max(GetNumOutputChannels(), 2) buffers of kNameBytes.
    void GetOutputChannelList(std::vector<char*>& names) const;

    // The name of channel `index` (0-based) of a layout with `count` channels.
    static void GetChannelName(const LAudioChannelLayout& layout, int index, char* name);

private:
    // The preferred layout of the chosen device; false when it cannot be read.
    bool GetPreferredLayout(LAudioChannelLayout& layout) const;
};
