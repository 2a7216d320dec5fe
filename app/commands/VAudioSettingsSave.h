#pragma once
// The snapshot of the output device settings that the main window takes
// before the preferences open: after OK it tells whether the output devices
// must be reopened, and it is written back when the user declines to stop
// playback for the change. The microphone is not part of it.

#include "LSoundPlayDevice.h"

struct LAudioSettingsSave {
    LSoundPlayDevice mainDevice;      // "SoundOutDevice"
    LSoundPlayDevice headphoneDevice; // "SoundOutDeviceHeadphone"
    bool useSecondDevice = false;     // "UseSecondDevice"
    int mainLeft = 0;                 // "MainOutputLeft"
    int mainRight = 1;                // "MainOutputRight"
    int headphone2Left = 0;           // "HeadphoneOutput2Left"
    int headphone2Right = 1;          // "HeadphoneOutput2Right"
    int headphoneLeft = -1;           // "HeadphoneOutputLeft"
    int headphoneRight = -1;          // "HeadphoneOutputRight"
};

// The list index of a stored device name: "[Default Sound Out]" and empty
// are the default entry, a name no longer listed is too.
int AudioDeviceIndexOfSetting(const char* key);

void SaveAudioSettings(LAudioSettingsSave& snapshot);
bool GetAudioSettingsChanged(const LAudioSettingsSave& snapshot);
void RevertAudioSettings(const LAudioSettingsSave& snapshot);
