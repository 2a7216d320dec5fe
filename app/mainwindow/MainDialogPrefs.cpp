// Applying the preferences in the running program once the sheet has closed.
#include "MainDialog.h"
#include "MainDeckAutoplay.h"

#include <cstring>
#include <string>

#include "MainComposition.h"
#include "MainPrefsHooks.h"
#include "MainWindowHandlers.h"

#include "VAudioSettingsSave.h"
#include "VKeyCommands.h"
#include "VPreferences.h"

#include "LUserSetting.h"

#include "DJConsole.h"
#include "VBPMManager.h"

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kCheckText = "Do not warn me again";
constexpr int kNoDeck = 9;
constexpr int kDefaultCrossfadeShift = 2;

std::string Setting(const char* key)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(kSection, key, "", value);
    return value;
}

// A value neither empty nor "0".
bool IsOn(const char* key)
{
    const std::string value = Setting(key);
    return !value.empty() && value != "0";
}

} // namespace

bool MainDialog::RunSettingsSheet(unsigned long page, bool& libraryChanged)
{
    return SetDlg(this, page, GetMidiInputMonitor(), libraryChanged);
}

int MainDialog::GetTrackFeedToPosition(long itemId) const
{
    const LPlayItem* item = itemId >= 0 ? m_audioLibrary.FindByOrder(int(itemId)) : nullptr;
    if (item == nullptr)
        return kNoDeck;
    const char* feed = item->Attributes().GetParm("feedto", "");
    if (std::strcmp(feed, "Deck A") == 0)
        return 0;
    if (std::strcmp(feed, "Deck B") == 0)
        return 1;
    return kNoDeck;
}

bool MainDialog::CmSettings(unsigned long page)
{
    if (m_commandState.safeLiveMode && m_console && m_console->IsOutputRunning()) {
        m_consoleStrip.CmShowSafeModeBubbleTip();
        return false;
    }
    LAudioSettingsSave snapshot;
    SaveAudioSettings(snapshot);
    const bool feedToBefore = IsOn("FeedTo");
    const bool scanBefore = Setting("BackgroundBPMScan") != "0";
    bool libraryChanged = false;
    const bool ok = RunSettingsSheet(page, libraryChanged);
    if (ok) {
        if (GetAudioSettingsChanged(snapshot))
            ApplyAudioDeviceChange(snapshot);
        ApplyChangedKeys();
        StopMidiMonitor();
        StartMidiMonitor();
        if (m_prefsHooks)
            m_prefsHooks->FeedToChanged();
        else
            m_features->deckAutoplay->Autoplay().FeedToSettingChanged();
        const std::string shift = Setting("CrossFadeShiftValue");
        m_crossfadeShift = shift.empty() ? kDefaultCrossfadeShift : std::atoi(shift.c_str());
        if (m_console)
            for (DJDeckPosition position : { kDeckA, kDeckB })
                if (DJDeck* deck = m_console->GetDeck(position))
                    deck->ResetFirstSoundPosition();
    }
    if (libraryChanged) {
        if (m_bpmQueue)
            m_bpmQueue->ValidateQueue();
        CheckPlaylistFilesValid(m_audioLibrary);
    }
    if (libraryChanged || (ok && Setting("BackgroundBPMScan") != "0"))
        RefreshAudioLibrary();
    // Tracks added while the background scan was off are scanned now, not
    // at the next start.
    if (ok && !scanBefore && Setting("BackgroundBPMScan") != "0")
        StartBPMCalculation();
    if (!feedToBefore && IsOn("FeedTo") && m_commandState.autoplayMode != 0)
        ClearDecksFedElsewhere();
    return ok;
}

void MainDialog::ApplyAudioDeviceChange(const LAudioSettingsSave& snapshot)
{
    const bool running = m_console && m_console->IsOutputRunning();
    if (running && !IsOn("WarnOptionsSoundDeviceChange")) {
        LAlertWithButtonTextAndCheckBox alert;
        alert.headline = kDeviceChangeCaption;
        alert.text = kDeviceChangeText;
        alert.checkText = kCheckText;
        alert.cancelText = "No";
        alert.okText = "Stop and Apply";
        RunDeviceChangeAlert(alert);
        LUserSettingSetString(kSection, "WarnOptionsSoundDeviceChange", alert.bChecked ? "1" : "0");
        if (alert.result != 1) {
            // The change is dropped: the sheet shows the devices in use next time.
            RevertAudioSettings(snapshot);
            return;
        }
    }
    StopAllAudioForDeviceChange();
    if (m_console)
        m_console->UpdateOutputDevices();
}

void MainDialog::StopAllAudioForDeviceChange()
{
    if (m_prefsHooks) {
        m_prefsHooks->StopAllAudio();
        return;
    }
    if (!m_console)
        return;
    EvStopAudioPlayback();
    m_console->StopSpeaking();
    m_console->Shutdown();
}

void MainDialog::ApplyChangedKeys()
{
    VKeyCommands& keys = VKeyCommandsSingleton::Instance();
    if (keys.IsMapBuilt())
        return;
    keys.BuildKeyToCommandMap();
    RefreshMenu();
    for (DJDeckGUI& deck : m_deckPanels)
        deck.EvHotkeyUpdate();
    m_consoleStrip.UpdateToolTips();
    m_soundClipStrip.UpdateToolTips();
}

void MainDialog::ClearDecksFedElsewhere()
{
    for (int deck : { 0, 1 }) {
        const long item = m_commandState.loadedItem[deck];
        if (item < 0 || GetTrackFeedToPosition(item) == deck)
            continue;
        if (m_prefsHooks) {
            m_prefsHooks->ClearDeck(deck);
            continue;
        }
        StopConverting(deck);
        if (m_console)
            m_console->CmDeckClear(deck == 0 ? kDeckA : kDeckB);
        CmDeckClearGUI(deck == 0 ? kDeckA : kDeckB);
        m_commandState.loadedItem[deck] = -1;
        m_deckTrackLeft[deck] = false;
    }
}

void MainWindowHandlers::CmSettingsAtPage(int page)
{
    m_main.CmSettings(static_cast<unsigned long>(page));
}
