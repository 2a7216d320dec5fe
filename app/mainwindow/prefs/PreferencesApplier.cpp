/*
 * Runs the preferences sheet and carries its result to the audio, settings, window and owner
 * interfaces. Open has the device settings kept and reads two flags before the sheet, then
 * compares them with what the sheet left behind. Changed devices go through ApplyDeviceChange,
 * which either stops all audio and reopens them or puts the kept settings back. The two table
 * handlers capture this object, so it must outlive their use.
 */
#include "PreferencesApplier.h"

#include <cstdlib>
#include <utility>

#include "CommandTable.h"
#include "MainCommandIds.h"

// The missing card is tested first, since its text promises no page. With both flags true the
// shared-channels text is assumed, not checked.
PreferencesApplier::HeadphoneAdvice PreferencesApplier::HeadphoneAdviceFor(bool soundCard, bool headphoneChannels)
{
    if (!soundCard)
        return { kNoSoundCardText, false };
    if (!headphoneChannels)
        return { kNoHeadphoneChannelsText, true };
    return { kSameOutputText, true };
}

// An unset key is off here, while ScanOn takes an unset key as on.
bool PreferencesApplier::IsOn(const char* key) const
{
    const std::string value = m_settings.Setting(key);
    return !value.empty() && value != "0";
}

bool PreferencesApplier::Open(unsigned long page)
{
    if (m_state.safeLiveMode && m_audio.OutputRunning()) {
        m_dialogs.ShowSafeModeTip();
        return false;
    }
    // Must come before the sheet: the later comparison and any restore both work against these
    // kept settings.
    m_audio.KeepDeviceSettings();
    const bool feedToBefore = IsOn("FeedTo");
    const bool scanBefore = ScanOn();
    bool libraryChanged = false;
    const bool ok = m_dialogs.RunSheet(page, libraryChanged);
    if (ok) {
        if (m_audio.DeviceSettingsChanged())
            ApplyDeviceChange();
        // The sheet drops the key map when a key changed.
        if (m_window.KeysChanged())
            m_window.ApplyKeys();
        m_window.RestartMidiInput();
        Owners().FeedToChanged();
        const std::string shift = m_settings.Setting("CrossFadeShiftValue");
        m_window.SetCrossfadeShift(shift.empty() ? kDefaultCrossfadeShift : std::atoi(shift.c_str()));
        m_audio.ResetFirstSounds();
    }
    // Does not ask for ok, so a cleared cache or new folder counts after Cancel too.
    if (libraryChanged)
        m_window.LibraryFolderChanged();
    if (libraryChanged || (ok && ScanOn()))
        m_window.RefreshLibrary();
    // Tracks added while the background scan was off are scanned now, not
    // at the next start.
    if (ok && !scanBefore && ScanOn())
        m_window.ScanTempos();
    if (!feedToBefore && IsOn("FeedTo") && m_state.autoplayMode != 0)
        ClearDecksFedElsewhere();
    return ok;
}

void PreferencesApplier::ApplyDeviceChange()
{
    if (m_audio.OutputRunning() && !IsOn("WarnOptionsSoundDeviceChange")) {
        bool dontWarnAgain = false;
        const bool stop = m_dialogs.AskStopForDeviceChange(dontWarnAgain);
        // Stored for either answer; once it is "1", later device changes stop the output without
        // asking.
        m_settings.Store("WarnOptionsSoundDeviceChange", dontWarnAgain ? "1" : "0");
        if (!stop) {
            // The change is dropped: the sheet shows the devices in use next time.
            m_audio.RestoreDeviceSettings();
            return;
        }
    }
    Owners().StopAllAudio();
    m_audio.ReopenDevices();
}

void PreferencesApplier::ClearDecksFedElsewhere()
{
    for (int deck : { 0, 1 }) {
        const long item = m_state.loadedItem[deck];
        // An item fed to deck 1 but loaded on deck 0 is cleared from deck 0; a negative item is
        // passed over.
        if (item >= 0 && m_window.FeedToDeckOf(item) != deck)
            Owners().ClearDeck(deck);
    }
}

void PreferencesApplier::AdviseHeadphones()
{
    const HeadphoneAdvice advice = HeadphoneAdviceFor(m_audio.HasSoundCard(), m_audio.HasHeadphoneChannels());
    m_dialogs.Advise(advice.text);
    if (advice.opensAudioPage)
        Open(kAudioPage);
}

bool PreferencesApplier::Register(CommandTable& table)
{
    // Always enabled, no check mark, no default key.
    CommandRow preferences;
    preferences.id = MainCommand::kPreferences;
    preferences.owner = kOwner;
    preferences.handler = [this](int) { Open(kGeneralPage); };
    const bool command = table.Register(std::move(preferences));
    const bool message = table.RegisterMessage(MainCommand::kMessageHeadphonesShared, kOwner,
                                               [this](long, long) { AdviseHeadphones(); });
    return command && message;
}
