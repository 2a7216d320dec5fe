/*
 * Answers questions about the output devices by index, id or name, and names a device's channels.
 * Index 0 stands for the system default and listed devices start at 1. Each lookup builds its own
 * device list, so no list is kept here between calls. Channel names come from a layout that
 * GetPreferredLayout fills from the platform's device data; GetChannelName then goes from the most
 * exact information to the most general.
 */
#include "LSoundPlayDevice.h"

#include "AudioDevice.h"
#include "LSoundPlayDeviceList.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Cuts long text to kNameBytes with its closing zero, so out must have that much room. The text
// goes in as an argument so that a percent sign in a device name is not read as a format.
void CopyName(char* out, const char* text)
{
    std::snprintf(out, LSoundPlayDevice::kNameBytes, "%s", text);
}

struct LabelName {
    uint32_t label;
    const char* name;
};

constexpr LabelName kLabelNames[] = {
    {1, "Left"},
    {2, "Right"},
    {3, "Center"},
    {4, "Sub-Woofer"},
    {5, "Left Surround"},
    {6, "Right Surround"},
    {7, "Left Center"},
    {8, "Right Center"},
    {9, "Center Surround"},
    {33, "Rear Surround Left"},
    {34, "Rear Surround Right"},
    {42, "Mono"},
    {301, "Headphones Left"},
    {302, "Headphones Right"},
};

// Null for an unlisted label tells GetChannelName to try the coordinates next.
const char* NameOfLabel(uint32_t label)
{
    for (const LabelName& entry : kLabelNames)
        if (entry.label == label)
            return entry.name;
    return nullptr;
}

// A tag matches when it has all bits of the constant, and mono is tested first. Two channels with
// mono bits become Mono 1 and Mono 2; with neither kind of bits they become Left and Right, and
// six become Channel 1 to Channel 6.
void GenericChannelName(uint32_t tag, int index, int count, char* name)
{
    const int number = index + 1;
    if ((tag & LSoundPlayDevice::kLayoutTagMono) == LSoundPlayDevice::kLayoutTagMono) {
        if (count == 1)
            CopyName(name, "Mono");
        else
            std::snprintf(name, LSoundPlayDevice::kNameBytes, "Mono %d", number);
    } else if (count == 2 && (tag & LSoundPlayDevice::kLayoutTagStereoHeadphones) ==
                                 LSoundPlayDevice::kLayoutTagStereoHeadphones) {
        CopyName(name, number == 1 ? "Headphones Left" : "Headphones Right");
    } else if (count == 2) {
        CopyName(name, number == 1 ? "Left" : "Right");
    } else {
        std::snprintf(name, LSoundPlayDevice::kNameBytes, "Channel %d", number);
    }
}

} // namespace

int LSoundPlayDevice::GetListDeviceCount()
{
    LSoundPlayDeviceList list;
    // One more for the default entry at index 0.
    return list.Count() + 1;
}

// An id that is not in the list gives 0, the default entry.
int LSoundPlayDevice::GetDeviceIndexById(unsigned long id)
{
    LSoundPlayDeviceList list;
    int index = 1;
    for (const LSoundPlayDeviceList::Node* node = list.First(); node; node = node->next, ++index)
        if (node->id == id)
            return index;
    return 0;
}

// The default name must match exactly, while device names match in any case. Of several devices
// with one name the first is found, and an unknown name gives 0.
int LSoundPlayDevice::GetListDeviceIndex(const char* name)
{
    if (std::strcmp(name, kDefaultDeviceName) == 0)
        return 0;
    LSoundPlayDeviceList list;
    int index = 1;
    for (const LSoundPlayDeviceList::Node* node = list.First(); node; node = node->next, ++index)
        if (strcasecmp(node->name, name) == 0)
            return index;
    return 0;
}

void LSoundPlayDevice::GetListDeviceName(int index, char* name)
{
    if (index == 0) {
        CopyName(name, kDefaultDeviceName);
        return;
    }
    LSoundPlayDeviceList list;
    const LSoundPlayDeviceList::Node* node = list.At(index);
    // An index without a device gives an empty name.
    CopyName(name, node ? node->name : "");
}

unsigned long LSoundPlayDevice::GetListDeviceIDAtIndex(int index)
{
    // The default is asked for at each call, so the answer follows a change of the system's
    // default device.
    if (index == 0)
        return platform::AudioDevices::DefaultOutput();
    LSoundPlayDeviceList list;
    const LSoundPlayDeviceList::Node* node = list.At(index);
    return node ? node->id : kNoDeviceId;
}

bool LSoundPlayDevice::GetPreferredLayout(LAudioChannelLayout& layout) const
{
    platform::AudioDeviceInfo info;
    // Fails for a device that is not found or has no output channels, and leaves the layout
    // untouched; the callers then fall back to defaults.
    if (!platform::AudioDevices::Find(static_cast<uint32_t>(GetListDeviceIDAtIndex(listIndex)), info) ||
        info.outputChannels <= 0)
        return false;
    // The platform knows the channels' labels where the driver tells them;
    // unknown labels fall to the generic names.
    layout.tag = 0;
    layout.descriptions.assign(info.outputChannels, LAudioChannelDescription {});
    // The driver may report fewer labels than channels; the remaining descriptions keep their
    // initial values.
    for (int c = 0; c < info.outputChannels && c < static_cast<int>(info.outputLabels.size()); ++c)
        layout.descriptions[c].label = info.outputLabels[c];
    return true;
}

int LSoundPlayDevice::GetNumOutputChannels() const
{
    LAudioChannelLayout layout;
    if (!GetPreferredLayout(layout))
        return kDefaultOutputChannels;
    return static_cast<int>(layout.descriptions.size()) % 256;
}

// Each entry must point to kNameBytes of room.
void LSoundPlayDevice::GetOutputChannelList(std::vector<char*>& names) const
{
    LAudioChannelLayout layout;
    if (!GetPreferredLayout(layout)) {
        // This fallback writes two names without looking at the size, so the caller must pass at
        // least two entries.
        CopyName(names[0], "Left");
        CopyName(names[1], "Right");
        return;
    }
    const int count = static_cast<int>(layout.descriptions.size()) % 256;
    // Stops at the shorter of the two counts; further entries of names are not written.
    for (int i = 0; i < count && i < static_cast<int>(names.size()); ++i)
        GetChannelName(layout, i, names[i]);
}

// The index must be below the number of descriptions, as it is not checked here. A bitmap tag goes
// straight to the generic names; otherwise a known label wins over the coordinates.
void LSoundPlayDevice::GetChannelName(const LAudioChannelLayout& layout, int index, char* name)
{
    const int count = static_cast<int>(layout.descriptions.size());
    if (layout.tag & kLayoutTagUseChannelBitmap) {
        GenericChannelName(layout.tag, index, count, name);
        return;
    }
    const LAudioChannelDescription& d = layout.descriptions[index];
    if (const char* labelName = NameOfLabel(d.label)) {
        CopyName(name, labelName);
        return;
    }
    // The meters flag only tells the unit, so it is masked out before the kind is compared.
    const uint32_t coordinateKind = d.flags & ~kChannelFlagMeters;
    if (coordinateKind == kChannelFlagRectangular || coordinateKind == kChannelFlagSpherical) {
        // Only the sign of the first coordinate matters, so a spherical channel at -30 is named
        // Left.
        const float x = d.coordinates[0];
        if (x > 0)
            CopyName(name, "Right");
        else if (x == 0)
            CopyName(name, "Center");
        else // below 0, or not a number
            CopyName(name, "Left");
        return;
    }
    GenericChannelName(layout.tag, index, count, name);
}
