#pragma once
// Where the master and the headphone (cue) feed sit on the sound devices: the
// channel map read from the settings, the mixer's output width, and the routes
// of one mixer input (a deck, or a sound clip at 10 + its id).

#include "LAudioMixer.h"
#include "LdB.h"

struct DJOutputRoutes {
    static constexpr int kNoChannel = -1;
    static constexpr unsigned char kSecondDeviceMixChannels = 4;
    static constexpr int kSecondDeviceHeadphoneLeft = 2;
    static constexpr int kSecondDeviceHeadphoneRight = 3;

    int mainLeft = 0;
    int mainRight = 1;
    int headphoneLeft = kNoChannel;
    int headphoneRight = kNoChannel;
    bool secondDevice = false;

    // The six channel settings ("MainOutputLeft" ... "HeadphoneOutput2Right") for
    // the present second-device flag.
    void ReadChannelSettings();
    // The list index of the device named by a setting ("SoundOutDevice",
    // "SoundOutDeviceHeadphone"): 0, the system's default, for an empty or unknown
    // name; "[Default Sound Out]" is read as "Default Playback Device".
    static int ReadDeviceIndex(const char* settingName);
    // "UseSecondDevice": true unless empty or "0".
    static bool ReadSecondDeviceSetting();

    // 4 with a second device; otherwise the highest channel used + 1, at least 2.
    unsigned char MixerOutputChannels() const;
    // The mixer channels the master and the headphones take (with a second device
    // the fixed 0, 1 and 2, 3; the map then only places them on the devices).
    int MixMainLeft() const { return secondDevice ? 0 : mainLeft; }
    int MixMainRight() const { return secondDevice ? 1 : mainRight; }
    int MixHeadphoneLeft() const { return secondDevice ? kSecondDeviceHeadphoneLeft : headphoneLeft; }
    int MixHeadphoneRight() const { return secondDevice ? kSecondDeviceHeadphoneRight : headphoneRight; }
    // Whether a headphone output is set up apart from the master: false with no
    // headphone channel on the one device, or one shared with the master.
    bool CheckHeadphones() const;

    // The two master routes of an input, and its headphone routes when asked.
    void AddRoutes(LAudioMixer& mixer, int id, bool headphones) const;
    void RemoveHeadphoneRoutes(LAudioMixer& mixer, int id) const;
    // A deck's cue switched: its headphone routes added or removed.
    void SetCue(LAudioMixer& mixer, int id, bool on) const;
    void SetGains(LAudioMixer& mixer, int id, LdB<signed char> mainGain, LdB<signed char> headphoneGain) const;
    // A sum of whole-decibel levels held within -127..127.
    static signed char LimitDecibels(int dB);
};
