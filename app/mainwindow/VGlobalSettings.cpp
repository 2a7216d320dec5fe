/*
 * Keeps small numbers in the user settings as decimal text: the getters name a section, a key and
 * a default for ReadNumber, and WriteNumber stores text that ReadNumber turns back into the same
 * int.
 */
#include "VGlobalSettings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "LUserSetting.h"

int VGlobalSettings::ReadNumber(const char* section, const char* name, int fallback)
{
    char text[kSettingValueBytes] = {};
    _LUserSettingGetString(section, name, "", text);
    if (text[0] == 0)
        return fallback;
    const long value = std::strtol(text, nullptr, 10);
    // A stored value beyond int is held at its end rather than wrapped.
    if (value > INT_MAX)
        return INT_MAX;
    // Has an effect where long is wider than int; elsewhere strtol has already held the value at
    // its own limit.
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void VGlobalSettings::WriteNumber(const char* section, const char* name, int value)
{
    // The longest int, "-2147483648", needs 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    LUserSettingSetString(section, name, text);
}

int VGlobalSettings::GetTracksPlayedCount()
{
    return ReadNumber("UsageStats", "TracksPlayed", 0);
}

int VGlobalSettings::GetTutorialCurrentMessage()
{
    return ReadNumber("Settings", "iCurrentTutorialMessage", 0);
}

int VGlobalSettings::GetCrossfadeShiftValue()
{
    return ReadNumber("Settings", "CrossFadeShiftValue", 2);
}
