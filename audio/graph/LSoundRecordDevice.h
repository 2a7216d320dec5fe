#pragma once

#include "LList.h"
#include "LSoundRecordDeviceListItem.h"
#include "LdB.h"

// An input device choice: the 0-based place of the device among the input
// devices (-1 = none), the chosen entry of its channel list, and whether it is
// recorded as stereo. Unlike the output list there is no default entry. The
// static functions rebuild the list from the sound system on every call.
class LSoundRecordDevice {
public:
    static constexpr int kNameBytes = LSoundRecordDeviceListItem::kNameBytes;
    static constexpr int kNoDevice = -1;

    int listIndex = kNoDevice;
    int channel = 0;
    int stereo = 0;

    LSoundRecordDevice() = default;
    // Looks the device up by name: a device no longer present gives index -1.
    // The channel is taken when the device has that entry; stereo when the
    // first entry of a device with two or more entries is chosen.
    LSoundRecordDevice(const char* name, int channel);

    bool operator==(const LSoundRecordDevice&) const = default;

    // Empties list and appends every device with input channels, in the
    // sound system's order. Returns the number of input devices listed.
    static int GetSoundRecordDeviceList(LList<LSoundRecordDeviceListItem>& list);
    // The number of input devices: one past the largest valid index.
    static int GetListDeviceCount();
    static bool FindDeviceById(unsigned long id, int& index, char* name);
    static bool GetDefaultSoundRecordDevice(int& index, char* name);
    // Exact, case-sensitive match.
    static bool FindDeviceByName(const char* name, int& index, unsigned long& id);
    // name is emptied first; id is left untouched when nothing is found.
    static bool FindDeviceByIndex(int index, unsigned long& id, char* name);
    static bool GetListDeviceName(int index, char* name);
    // One entry per device channel: "Default" for a mono device, otherwise
    // "Channel %d" (1-based); each entry's value is its device channel from 0.
    // Returns the number of entries modulo 256, 0 on failure.
    static unsigned char GetSoundRecordDeviceChannelsById(unsigned long id, LList<LSoundRecordDeviceListItem>& list);
    static int GetListChannelCount(int index);
    // The sound system's id of the chosen device, 0 when it is not listed.
    unsigned long GetDeviceID() const;

    // Software recording gain per device name and channel entry, read again
    // by the recorder for every buffer. Entries are never removed.
    static void _SetVolume(const LSoundRecordDevice& device, const LdB<signed char>& gain);
    static LdB<signed char> _GetVolume(const LSoundRecordDevice& device);
    // The same by the device's name, which the recorder looks up once per
    // recording instead of asking the sound system for every buffer.
    static LdB<signed char> _GetVolume(const char* deviceName, int channel);
};
