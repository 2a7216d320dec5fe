#pragma once
// The preferences sheet and what its OK changes in the running program: the
// output devices (asked first while output runs), the keys, MIDI input, the
// crossfade shift, "FeedTo", the library after a folder change or a cleared
// cache, and the background tempo scan; Safe Live Mode's refusal of the
// sheet; the headphone advice a deck's panel asks for; its command row and
// the panel's message.

#include <string>

#include "MainPrefsHooks.h"
#include "MainShellPorts.h"

class CommandTable;

// The settings store's "Settings" section.
class PreferencesSettings {
public:
    virtual ~PreferencesSettings() = default;
    // Empty when not stored.
    virtual std::string Setting(const char* key) const = 0;
    virtual void Store(const char* key, const char* value) = 0;
};

// The sheet and the questions around it.
class PreferencesDialogs {
public:
    virtual ~PreferencesDialogs() = default;
    // Page 0 General, 1 Audio. True when closed with OK; libraryChanged is
    // set when the library's folder changed or its cache was cleared.
    virtual bool RunSheet(unsigned long page, bool& libraryChanged) = 0;
    // "Stop and Apply" (true) or "No"; dontWarnAgain: its check box.
    virtual bool AskStopForDeviceChange(bool& dontWarnAgain) = 0;
    // The headphone alert with the text, waited for.
    virtual void Advise(const char* text) = 0;
    // Safe Live Mode's tip on the console strip.
    virtual void ShowSafeModeTip() = 0;
};

// The output devices.
class PreferencesAudio {
public:
    virtual ~PreferencesAudio() = default;
    virtual bool OutputRunning() const = 0;
    // The device settings as they are now, to compare and put back.
    virtual void KeepDeviceSettings() = 0;
    virtual bool DeviceSettingsChanged() const = 0;
    virtual void RestoreDeviceSettings() = 0;
    // The devices the settings now name, opened.
    virtual void ReopenDevices() = 0;
    // Each deck finds its track's first sound again.
    virtual void ResetFirstSounds() = 0;
    // A sound card a user can hear; its headphone channels chosen.
    virtual bool HasSoundCard() const = 0;
    virtual bool HasHeadphoneChannels() const = 0;
};

// The rest of the window, brought up to the new settings.
class PreferencesWindowParts {
public:
    virtual ~PreferencesWindowParts() = default;
    // The key map was dropped by the sheet.
    virtual bool KeysChanged() const = 0;
    // The key map built again, and the menus', panels' and strips' texts.
    virtual void ApplyKeys() = 0;
    virtual void RestartMidiInput() = 0;
    virtual void SetCrossfadeShift(int percent) = 0;
    // The tempo queue and the playlist files checked against the new folder.
    virtual void LibraryFolderChanged() = 0;
    virtual void RefreshLibrary() = 0;
    // The library's tracks without a tempo, to the background scan.
    virtual void ScanTempos() = 0;
    // The deck a library item is fed to ("feedto"): 0, 1, or another number.
    virtual int FeedToDeckOf(long item) const = 0;
};

class PreferencesApplier {
public:
    static constexpr const char* kOwner = "preferences";
    static constexpr int kGeneralPage = 0, kAudioPage = 1;
    static constexpr int kDefaultCrossfadeShift = 2;
    static constexpr const char* kDeviceChangeCaption = "Alert";
    static constexpr const char* kDeviceChangeText =
        "You have changed your audio device settings, which requires the audio playback to be stopped.  \n\n "
        "Would you like to stop playback to apply these settings?  \n\n If you click No, your audio device "
        "changes will be lost.";
    static constexpr const char* kDeviceChangeCheckText = "Do not warn me again";
    static constexpr const char* kHeadphoneCaption = "Please adjust your audio settings";
    static constexpr const char* kSameOutputText =
        "You currently have the same output channels selected for your headphone output and main output. Vorn DJ "
        "will now open the options dialog so you can change these settings.";
    static constexpr const char* kNoHeadphoneChannelsText =
        "No output channels are selected for your headphone output. Vorn will now open the options dialog so you "
        "can choose them.";
    static constexpr const char* kNoSoundCardText =
        "No sound card was found, so there is no output for your headphones. Connect a sound card, then choose its "
        "headphone channels on the Audio page of the preferences.";

    // What the headphone alert says, and whether it then opens the audio
    // page: channels shared with the main output, no headphone channels at
    // all, or no sound card (no page to promise then).
    struct HeadphoneAdvice {
        const char* text;
        bool opensAudioPage;
    };
    static HeadphoneAdvice HeadphoneAdviceFor(bool soundCard, bool headphoneChannels);

    PreferencesApplier(PreferencesSettings& settings, PreferencesDialogs& dialogs, PreferencesAudio& audio,
                       PreferencesWindowParts& window, MainPrefsHooks& owners, const MainCommandState& state)
        : m_settings(settings), m_dialogs(dialogs), m_audio(audio), m_window(window), m_owners(owners),
          m_state(state)
    {
    }

    // Runs the sheet at page and applies what changed. True when it closed
    // with OK; refused, with the strip's tip, in Safe Live Mode while output
    // runs.
    bool Open(unsigned long page);
    // The headphone alert, then the audio page where there is one to open.
    void AdviseHeadphones();
    // The deck, transport and autoplay owners' ways (not owned; null: those
    // given at construction).
    void SetOwners(MainPrefsHooks* owners) { m_ownersInstead = owners; }

    // Preferences and the panel's headphone message. False when the table
    // refused one.
    bool Register(CommandTable& table);

private:
    bool IsOn(const char* key) const;
    bool ScanOn() const { return m_settings.Setting("BackgroundBPMScan") != "0"; }
    MainPrefsHooks& Owners() { return m_ownersInstead != nullptr ? *m_ownersInstead : m_owners; }
    void ApplyDeviceChange();
    void ClearDecksFedElsewhere();

    PreferencesSettings& m_settings;
    PreferencesDialogs& m_dialogs;
    PreferencesAudio& m_audio;
    PreferencesWindowParts& m_window;
    MainPrefsHooks& m_owners;
    MainPrefsHooks* m_ownersInstead = nullptr;
    const MainCommandState& m_state;
};
