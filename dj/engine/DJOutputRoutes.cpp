/*
 * Turns the user's output settings into mixer channel numbers and puts one mixer input's left and
 * right sides on them. ReadChannelSettings picks its settings by secondDevice, so that flag must
 * be set first. Adding, removing and setting gains all take their channels from the same Mix
 * accessors, so a map changed in between makes them name other channels than the ones routed
 * before.
 */
#include "DJOutputRoutes.h"

#include "LSoundPlayDevice.h"
#include "LUserSetting.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {
constexpr int kSettingBytes = 260;
constexpr unsigned char kLeastMixChannels = 2;
constexpr int kLowestDecibels = -127;
constexpr int kHighestDecibels = 127;

int ChannelSetting(const char* name, int fallback)
{
    char value[kSettingBytes] = {};
    _LUserSettingGetString("Settings", name, "", value);
    // Text without a leading number reads as 0, not as the fallback, because strtol finds no
    // digits.
    return value[0] ? static_cast<int>(std::strtol(value, nullptr, 10)) : fallback;
}
}

int DJOutputRoutes::ReadDeviceIndex(const char* settingName)
{
    char value[kSettingBytes] = {};
    _LUserSettingGetString("Settings", settingName, "", value);
    if (!value[0])
        return 0;
    if (std::string(value) == "[Default Sound Out]")
        return LSoundPlayDevice::GetListDeviceIndex("Default Playback Device");
    return LSoundPlayDevice::GetListDeviceIndex(value);
}

bool DJOutputRoutes::ReadSecondDeviceSetting()
{
    char value[kSettingBytes] = {};
    _LUserSettingGetString("Settings", "UseSecondDevice", "", value);
    return value[0] && std::string(value) != "0";
}

void DJOutputRoutes::ReadChannelSettings()
{
    mainLeft = ChannelSetting("MainOutputLeft", 0);
    mainRight = ChannelSetting("MainOutputRight", 1);
    // On a second device the headphones can default to 0 and 1 without meeting the master; on a
    // single device they stay unset until the user picks channels.
    if (secondDevice) {
        headphoneLeft = ChannelSetting("HeadphoneOutput2Left", 0);
        headphoneRight = ChannelSetting("HeadphoneOutput2Right", 1);
    } else {
        headphoneLeft = ChannelSetting("HeadphoneOutputLeft", kNoChannel);
        headphoneRight = ChannelSetting("HeadphoneOutputRight", kNoChannel);
    }
}

unsigned char DJOutputRoutes::MixerOutputChannels() const
{
    if (secondDevice)
        return kSecondDeviceMixChannels;
    // Master on 0, 1 and headphones on 2, 3 give 4; unset headphones count as -1 and so never
    // raise the width.
    const int highest = std::max({mainLeft, mainRight, headphoneLeft, headphoneRight});
    return std::max(kLeastMixChannels, static_cast<unsigned char>(highest + 1));
}

bool DJOutputRoutes::CheckHeadphones() const
{
    if (secondDevice)
        return true;
    // No headphone channel at all: a cue would be heard nowhere, so the user
    // is asked to set the headphones up instead.
    if (headphoneLeft == kNoChannel && headphoneRight == kNoChannel)
        return false;
    // A channel shared crosswise counts too: headphones on 1, 2 against a master on 0, 1 fail
    // because headphoneLeft equals mainRight. One unset headphone side is accepted.
    if (headphoneLeft == mainLeft)
        return false;
    return headphoneRight != mainLeft && headphoneLeft != mainRight && headphoneRight != mainRight;
}

void DJOutputRoutes::AddRoutes(LAudioMixer& mixer, int id, bool headphones) const
{
    // The mixer keeps one designation per channel pair, so adding twice is harmless.
    mixer.AddChannelDesignation(id, 0, MixMainLeft());
    mixer.AddChannelDesignation(id, 1, MixMainRight());
    if (!headphones)
        return;
    if (MixHeadphoneLeft() != kNoChannel)
        mixer.AddChannelDesignation(id, 0, MixHeadphoneLeft());
    if (MixHeadphoneRight() != kNoChannel)
        mixer.AddChannelDesignation(id, 1, MixHeadphoneRight());
}

void DJOutputRoutes::RemoveHeadphoneRoutes(LAudioMixer& mixer, int id) const
{
    if (MixHeadphoneLeft() != kNoChannel)
        mixer.RemoveChannelDesignation(id, 0, MixHeadphoneLeft());
    if (MixHeadphoneRight() != kNoChannel)
        mixer.RemoveChannelDesignation(id, 1, MixHeadphoneRight());
}

void DJOutputRoutes::SetCue(LAudioMixer& mixer, int id, bool on) const
{
    // Switching the cue off leaves the master routes alone, so the input goes on playing in the
    // main output.
    if (on)
        AddRoutes(mixer, id, true);
    else
        RemoveHeadphoneRoutes(mixer, id);
}

void DJOutputRoutes::SetGains(LAudioMixer& mixer, int id, LdB<signed char> mainGain, LdB<signed char> headphoneGain) const
{
    mixer.SetChannelDesignationVolume(id, 0, MixMainLeft(), mainGain);
    mixer.SetChannelDesignationVolume(id, 1, MixMainRight(), mainGain);
    // The gain belongs to the route, not to the input, so one input can have different levels in
    // master and headphones.
    if (MixHeadphoneLeft() != kNoChannel)
        mixer.SetChannelDesignationVolume(id, 0, MixHeadphoneLeft(), headphoneGain);
    if (MixHeadphoneRight() != kNoChannel)
        mixer.SetChannelDesignationVolume(id, 1, MixHeadphoneRight(), headphoneGain);
}

signed char DJOutputRoutes::LimitDecibels(int dB)
{
    // Clamped before narrowing: 200 becomes 127, where the cast alone would wrap it to -56.
    return static_cast<signed char>(std::clamp(dB, kLowestDecibels, kHighestDecibels));
}
