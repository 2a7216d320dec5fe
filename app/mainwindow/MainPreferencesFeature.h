#pragma once
// Applying the preferences over the window: the settings store, the sheet
// and its questions through the shell, the console's devices, and the
// autoplay's "Feed To" column.

#include <string>

#include "MainPrefsShell.h"
#include "PreferencesApplier.h"

#include "VAudioSettingsSave.h"

class DeckAutoplay;
class DJConsole;
class DJConsoleGUI;
struct DJOutputRoutes;
class LPlayList;

class MainPreferencesFeature final : public PreferencesSettings,
                                     public PreferencesDialogs,
                                     public PreferencesAudio,
                                     public PreferencesWindowParts,
                                     public MainPrefsHooks {
public:
    // The console, its strip and the library are the window's own (not a
    // test's command targets); all outlive this.
    MainPreferencesFeature(MainPrefsShell& shell, ShellStatus& status, MainCommandState& state, DJConsole& console,
                           DJConsoleGUI& strip, LPlayList& library, DeckAutoplay& autoplay);
    ~MainPreferencesFeature() override;
    MainPreferencesFeature(const MainPreferencesFeature&) = delete;
    MainPreferencesFeature& operator=(const MainPreferencesFeature&) = delete;

    PreferencesApplier& Feature() { return m_feature; }

    // The advice for the output's routes, with or without a sound card.
    static PreferencesApplier::HeadphoneAdvice HeadphoneAdviceFor(const DJOutputRoutes& routes, bool soundCard);

    std::string Setting(const char* key) const override;
    void Store(const char* key, const char* value) override;

    bool RunSheet(unsigned long page, bool& libraryChanged) override;
    bool AskStopForDeviceChange(bool& dontWarnAgain) override;
    void Advise(const char* text) override;
    void ShowSafeModeTip() override;

    bool OutputRunning() const override;
    void KeepDeviceSettings() override;
    bool DeviceSettingsChanged() const override;
    void RestoreDeviceSettings() override;
    void ReopenDevices() override;
    void ResetFirstSounds() override;
    bool HasSoundCard() const override;
    bool HasHeadphoneChannels() const override;

    bool KeysChanged() const override;
    void ApplyKeys() override;
    void RestartMidiInput() override;
    void SetCrossfadeShift(int percent) override;
    void LibraryFolderChanged() override;
    void RefreshLibrary() override;
    void ScanTempos() override;
    int FeedToDeckOf(long item) const override;

    void StopAllAudio() override;
    void ClearDeck(int deck) override;
    void FeedToChanged() override;

private:
    MainPrefsShell& m_shell;
    ShellStatus& m_status;
    DJConsole& m_console;
    DJConsoleGUI& m_strip;
    LPlayList& m_library;
    DeckAutoplay& m_autoplay;
    // The device settings before the sheet.
    LAudioSettingsSave m_kept;
    PreferencesApplier m_feature;
};
