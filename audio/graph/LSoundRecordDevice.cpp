/*
 * Translates between the ways an input device is identified (list position, system id and name)
 * and keeps a process-wide table of recording gains. The lookups work on a fresh, filtered device
 * list, so a position is only meaningful while the set of devices stays the same. The gain
 * functions turn a position into a name first and then search the table under its mutex, which
 * lets settings and recording threads share it.
 */
#include "LSoundRecordDevice.h"

#include "AudioDevice.h"
#include "LRecursiveMutex.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kNoId = 0;

// Longer names are cut to fit and still terminated; out must have room for kNameBytes bytes.
void CopyName(char* out, const char* text)
{
    std::snprintf(out, LSoundRecordDevice::kNameBytes, "%s", text);
}

// The input devices present now, in list order.
std::vector<platform::AudioDeviceInfo> InputDevices()
{
    // Places in this vector are the list indexes used elsewhere. Devices without input channels
    // take no place: for an output followed by two inputs, the last input has index 1.
    std::vector<platform::AudioDeviceInfo> inputs;
    for (platform::AudioDeviceInfo& d : platform::AudioDevices::List())
        if (d.inputChannels > 0)
            inputs.push_back(std::move(d));
    return inputs;
}

// Keyed by name rather than list index, because an index can shift when devices come or go.
struct VolumeEntry {
    std::string deviceName;
    int channel;
    LdB<signed char> gain;
};

// The gains of every device and channel the user has set, for the whole
// process. Function-local statics: built on first use, gone at exit.
LRecursiveMutex& VolumeEntriesMutex()
{
    static LRecursiveMutex mtxVolumeEntries;
    return mtxVolumeEntries;
}

// The reference is to shared data, so callers hold VolumeEntriesMutex for as long as they use it.
std::vector<VolumeEntry>& VolumeEntries()
{
    static std::vector<VolumeEntry> entries;
    return entries;
}

} // namespace

LSoundRecordDevice::LSoundRecordDevice(const char* name, int requestedChannel)
{
    unsigned long id = kNoId;
    if (name == nullptr || !FindDeviceByName(name, listIndex, id))
        return;
    LList<LSoundRecordDeviceListItem> channels;
    const int count = GetSoundRecordDeviceChannelsById(id, channels);
    // An entry the device lacks leaves channel at 0, and stereo is decided from the result: with
    // two channels, a request for 1 gives channel 1 in mono, while a request for 5 gives channel 0
    // in stereo.
    if (requestedChannel >= 0 && requestedChannel < count)
        channel = requestedChannel;
    stereo = (channel == 0 && count >= 2) ? 1 : 0;
}

int LSoundRecordDevice::GetSoundRecordDeviceList(LList<LSoundRecordDeviceListItem>& list)
{
    list.Clear();
    const std::vector<platform::AudioDeviceInfo> inputs = InputDevices();
    for (const platform::AudioDeviceInfo& d : inputs) {
        auto* item = new LSoundRecordDeviceListItem;
        // The value here is the system's device id; in the channel list the same field holds a
        // channel number.
        item->value = d.id;
        CopyName(item->name, d.name.c_str());
        list.Append(item);
    }
    return static_cast<int>(inputs.size());
}

int LSoundRecordDevice::GetListDeviceCount()
{
    return static_cast<int>(InputDevices().size());
}

bool LSoundRecordDevice::FindDeviceById(unsigned long id, int& index, char* name)
{
    index = kNoDevice;
    name[0] = '\0';
    const std::vector<platform::AudioDeviceInfo> inputs = InputDevices();
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].id == id) {
            index = static_cast<int>(i);
            CopyName(name, inputs[i].name.c_str());
            return true;
        }
    }
    return false;
}

// Also false when the system's default input is not among the listed devices, with index then
// kNoDevice and name empty.
bool LSoundRecordDevice::GetDefaultSoundRecordDevice(int& index, char* name)
{
    return FindDeviceById(platform::AudioDevices::DefaultInput(), index, name);
}

// Writes index and id only on a match, so the constructor's listIndex keeps its kNoDevice default
// when the name is not found. With equal names the first device wins.
bool LSoundRecordDevice::FindDeviceByName(const char* name, int& index, unsigned long& id)
{
    const std::vector<platform::AudioDeviceInfo> inputs = InputDevices();
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].name == name) {
            index = static_cast<int>(i);
            id = inputs[i].id;
            return true;
        }
    }
    return false;
}

bool LSoundRecordDevice::FindDeviceByIndex(int index, unsigned long& id, char* name)
{
    name[0] = '\0';
    if (index < 0)
        return false;
    // The range check and both results use one snapshot, so id and name belong to the same device
    // even if the list changes meanwhile.
    const std::vector<platform::AudioDeviceInfo> inputs = InputDevices();
    if (index >= static_cast<int>(inputs.size()))
        return false;
    id = inputs[static_cast<size_t>(index)].id;
    CopyName(name, inputs[static_cast<size_t>(index)].name.c_str());
    return true;
}

bool LSoundRecordDevice::GetListDeviceName(int index, char* name)
{
    unsigned long id = kNoId;
    return FindDeviceByIndex(index, id, name);
}

unsigned char LSoundRecordDevice::GetSoundRecordDeviceChannelsById(unsigned long id,
                                                                   LList<LSoundRecordDeviceListItem>& list)
{
    // Cleared before the lookup, so a failure leaves an empty list rather than the previous
    // device's channels.
    list.Clear();
    platform::AudioDeviceInfo info;
    if (!platform::AudioDevices::Find(static_cast<uint32_t>(id), info) || info.inputChannels < 1)
        return 0;
    // The sound system names no data sources: generic entries, one per channel.
    for (int c = 0; c < info.inputChannels; ++c) {
        auto* item = new LSoundRecordDeviceListItem;
        // The value counts from 0 and the label from 1: value 0 is shown as "Channel 1".
        item->value = static_cast<unsigned long>(c);
        if (info.inputChannels == 1)
            CopyName(item->name, "Default");
        else
            std::snprintf(item->name, kNameBytes, "Channel %d", c + 1);
        list.Append(item);
    }
    return static_cast<unsigned char>(info.inputChannels % 256);
}

int LSoundRecordDevice::GetListChannelCount(int index)
{
    unsigned long id = kNoId;
    char name[kNameBytes];
    if (!FindDeviceByIndex(index, id, name))
        return 0;
    LList<LSoundRecordDeviceListItem> channels;
    return GetSoundRecordDeviceChannelsById(id, channels);
}

unsigned long LSoundRecordDevice::GetDeviceID() const
{
    unsigned long id = kNoId;
    char name[kNameBytes];
    return FindDeviceByIndex(listIndex, id, name) ? id : kNoId;
}

void LSoundRecordDevice::_SetVolume(const LSoundRecordDevice& device, const LdB<signed char>& gain)
{
    char name[kNameBytes];
    unsigned long id = kNoId;
    FindDeviceByIndex(device.listIndex, id, name);
    // Taken after the device lookup, so the system query does not run under the lock. It covers
    // both search and append, which keeps two threads from adding the same key twice.
    LRecursiveMutexLocker lock(VolumeEntriesMutex());
    for (VolumeEntry& e : VolumeEntries()) {
        if (e.deviceName == name && e.channel == device.channel) {
            e.gain = gain;
            return;
        }
    }
    VolumeEntries().push_back({name, device.channel, gain});
}

LdB<signed char> LSoundRecordDevice::_GetVolume(const LSoundRecordDevice& device)
{
    char name[kNameBytes];
    unsigned long id = kNoId;
    FindDeviceByIndex(device.listIndex, id, name);
    return _GetVolume(name, device.channel);
}

// The gain is returned by value, copied while the lock is still held, so a later change to the
// table cannot affect the caller's copy.
LdB<signed char> LSoundRecordDevice::_GetVolume(const char* deviceName, int channel)
{
    LRecursiveMutexLocker lock(VolumeEntriesMutex());
    for (const VolumeEntry& e : VolumeEntries())
        if (e.deviceName == deviceName && e.channel == channel)
            return e.gain;
    // A device and channel with no stored gain get 0 dB.
    return LdB<signed char>(0);
}
