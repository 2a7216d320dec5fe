#pragma once
// The three numbers the main window reads while it is constructed. Each is a
// decimal setting: empty gives the default, text that is not a number gives 0
// and a number followed by other text gives the number.

class VGlobalSettings {
public:
    static int GetTracksPlayedCount();      // "UsageStats"/"TracksPlayed", 0
    static int GetTutorialCurrentMessage(); // "Settings"/"iCurrentTutorialMessage", 0
    static int GetCrossfadeShiftValue();    // "Settings"/"CrossFadeShiftValue", 2

    // The reading rule the three share.
    static int ReadNumber(const char* section, const char* name, int fallback);
    // Writes value as decimal text.
    static void WriteNumber(const char* section, const char* name, int value);
};
