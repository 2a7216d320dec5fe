/*
 * Takes, compares and writes back a snapshot of the output device settings. SaveAudioSettings must
 * fill the snapshot before the settings are edited; GetAudioSettingsChanged then reads the
 * settings again and compares, and RevertAudioSettings stores the old values. Devices are held as
 * list indexes in the snapshot but as names in the settings, so they are converted in both
 * directions.
 */
#include "VAudioSettingsSave.h"

#include "VPreferences.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kOldDefaultName = "[Default Sound Out]";

// Ties a setting to its snapshot member, so saving, comparing and reverting walk one table and
// cannot cover different channels. A key missing at both save and compare gives the same fallback
// twice and counts as unchanged.
struct ChannelField {
    const char* key;
    int LAudioSettingsSave::*field;
    int fallback;
};
constexpr ChannelField kChannels[] = {
    { "MainOutputLeft", &LAudioSettingsSave::mainLeft, 0 },
    { "MainOutputRight", &LAudioSettingsSave::mainRight, 1 },
    { "HeadphoneOutput2Left", &LAudioSettingsSave::headphone2Left, 0 },
    { "HeadphoneOutput2Right", &LAudioSettingsSave::headphone2Right, 1 },
    { "HeadphoneOutputLeft", &LAudioSettingsSave::headphoneLeft, -1 },
    { "HeadphoneOutputRight", &LAudioSettingsSave::headphoneRight, -1 },
};

bool DeviceChanged(const LSoundPlayDevice& saved, const char* key)
{
    // A negative index means the snapshot holds no device, so there is nothing to compare.
    if (saved.listIndex < 0)
        return false;
    return saved.listIndex != AudioDeviceIndexOfSetting(key) || saved.firstChannel != 0 ||
           saved.secondChannel != 0;
}

void WriteDevice(const char* key, int index)
{
    char name[LSoundPlayDevice::kNameBytes] = {};
    LSoundPlayDevice::GetListDeviceName(index, name);
    VPrefs::Set(key, name);
}

} // namespace

int AudioDeviceIndexOfSetting(const char* key)
{
    const std::string name = VPrefs::Get(key);
    // Both spellings of the default become index 0, so going from one to the other is no change.
    if (name.empty() || name == kOldDefaultName)
        return 0;
    return LSoundPlayDevice::GetListDeviceIndex(name.c_str());
}

void SaveAudioSettings(LAudioSettingsSave& snapshot)
{
    snapshot.mainDevice = { AudioDeviceIndexOfSetting("SoundOutDevice"), 0, 0 };
    snapshot.headphoneDevice = { AudioDeviceIndexOfSetting("SoundOutDeviceHeadphone"), 0, 0 };
    snapshot.useSecondDevice = VPrefs::OnWhenSet("UseSecondDevice");
    for (const ChannelField& c : kChannels)
        snapshot.*c.field = int(VPrefs::GetInt(c.key, c.fallback));
}

bool GetAudioSettingsChanged(const LAudioSettingsSave& snapshot)
{
    if (DeviceChanged(snapshot.mainDevice, "SoundOutDevice") ||
        DeviceChanged(snapshot.headphoneDevice, "SoundOutDeviceHeadphone"))
        return true;
    if (snapshot.useSecondDevice != VPrefs::OnWhenSet("UseSecondDevice"))
        return true;
    for (const ChannelField& c : kChannels)
        if (snapshot.*c.field != int(VPrefs::GetInt(c.key, c.fallback)))
            return true;
    return false;
}

void RevertAudioSettings(const LAudioSettingsSave& snapshot)
{
    WriteDevice("SoundOutDevice", snapshot.mainDevice.listIndex);
    WriteDevice("SoundOutDeviceHeadphone", snapshot.headphoneDevice.listIndex);
    VPrefs::SetBool("UseSecondDevice", snapshot.useSecondDevice);
    // Writes every channel, so a key that was missing is now stored with its fallback, such as -1
    // for HeadphoneOutputLeft.
    for (const ChannelField& c : kChannels)
        VPrefs::SetInt(c.key, snapshot.*c.field);
}
