#pragma once
// What the window's shell lends applying the preferences: the sheet and the
// device question (tests script both), and the window's parts that follow
// new settings.

class LAlertWithButtonTextAndCheckBox;
class LWindow;

class PrefsShellSheet {
public:
    // Page 0 General, 1 Audio; true when OK closed it.
    virtual bool RunSettingsSheet(unsigned long page, bool& libraryChanged) = 0;
    virtual void RunDeviceChangeAlert(LAlertWithButtonTextAndCheckBox& alert) = 0;
    // The sound output devices a user can hear.
    virtual int CountUsableOutputDevices() const = 0;
    // The window the preferences' alerts belong to.
    virtual LWindow& PreferencesParent() = 0;

protected:
    ~PrefsShellSheet() = default;
};

class PrefsShellParts {
public:
    // After the key map was built again: the menus' shortcut texts and the
    // panels' and strips' tips.
    virtual void ShowChangedKeys() = 0;
    virtual void StartMidiMonitor() = 0;
    virtual void StopMidiMonitor() = 0;
    virtual void SetCrossfadeShift(int percent) = 0;
    // The tempo queue and the playlist files checked after a folder change.
    virtual void LibraryFolderChanged() = 0;
    virtual void RefreshAudioLibrary() = 0;
    virtual void StartBPMCalculation() = 0;

protected:
    ~PrefsShellParts() = default;
};

class PrefsShellDecks {
public:
    // Every deck and clip stopped.
    virtual void EvStopAudioPlayback() = 0;
    // A conversion onto the deck stopped, the deck emptied in the engine and
    // its panel, and nothing of it kept as loaded.
    virtual void ClearLoadedDeck(int deck) = 0;

protected:
    ~PrefsShellDecks() = default;
};

class MainPrefsShell : public PrefsShellSheet, public PrefsShellParts, public PrefsShellDecks {
protected:
    ~MainPrefsShell() = default;
};
