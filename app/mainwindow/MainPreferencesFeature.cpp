/*
 * Joins the preferences applier to the running window: its questions and steps are passed on to
 * the shell, the console, the strip, the library or the settings store. The order of the steps is
 * left to the applier. The device settings depend on that order, because the comparison and the
 * restore both work from the snapshot in m_kept, which has to be taken before the settings change.
 */
#include "MainPreferencesFeature.h"

#include <cstring>

#include "DeckAutoplay.h"

#include "VKeyCommands.h"

#include "LAlert.h"
#include "LPlayList.h"
#include "LUserSetting.h"

#include "DJConsole.h"
#include "DJOutputRoutes.h"

#include "DJConsoleGUI.h"

namespace {

constexpr const char* kPreferencesSection = "Settings";

// One side is enough: a left channel with no right one counts as chosen. The answer is false only
// when both are kNoChannel.
bool HeadphoneChannelsChosen(const DJOutputRoutes& routes)
{
    return routes.MixHeadphoneLeft() != DJOutputRoutes::kNoChannel ||
           routes.MixHeadphoneRight() != DJOutputRoutes::kNoChannel;
}

} // namespace

// m_feature is the last member declared, so the references and m_kept are ready before it is given
// *this for its five interfaces.
MainPreferencesFeature::MainPreferencesFeature(MainPrefsShell& shell, ShellStatus& status, MainCommandState& state,
                                               DJConsole& console, DJConsoleGUI& strip, LPlayList& library,
                                               DeckAutoplay& autoplay)
    : m_shell(shell), m_status(status), m_console(console), m_strip(strip), m_library(library),
      m_autoplay(autoplay), m_feature(*this, *this, *this, *this, *this, state)
{
}

MainPreferencesFeature::~MainPreferencesFeature() = default;

// Static and given its routes, so it can answer for routes other than those the console uses now.
PreferencesApplier::HeadphoneAdvice MainPreferencesFeature::HeadphoneAdviceFor(const DJOutputRoutes& routes,
                                                                             bool soundCard)
{
    return PreferencesApplier::HeadphoneAdviceFor(soundCard, HeadphoneChannelsChosen(routes));
}

std::string MainPreferencesFeature::Setting(const char* key) const
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(kPreferencesSection, key, "", value);
    return value;
}

void MainPreferencesFeature::Store(const char* key, const char* value)
{
    LUserSettingSetString(kPreferencesSection, key, value);
}

bool MainPreferencesFeature::RunSheet(unsigned long page, bool& libraryChanged)
{
    return m_shell.RunSettingsSheet(page, libraryChanged);
}

// The tick is handed back whatever the answer, so "No" with the box ticked gives false and still
// sets dontWarnAgain. Only result 1 allows the stop.
bool MainPreferencesFeature::AskStopForDeviceChange(bool& dontWarnAgain)
{
    LAlertWithButtonTextAndCheckBox alert;
    alert.headline = PreferencesApplier::kDeviceChangeCaption;
    alert.text = PreferencesApplier::kDeviceChangeText;
    alert.checkText = PreferencesApplier::kDeviceChangeCheckText;
    alert.cancelText = "No";
    alert.okText = "Stop and Apply";
    m_shell.RunDeviceChangeAlert(alert);
    dontWarnAgain = alert.bChecked;
    return alert.result == 1;
}

void MainPreferencesFeature::Advise(const char* text)
{
    LAlert alert(&m_shell.PreferencesParent(), text, PreferencesApplier::kHeadphoneCaption);
    m_status.RunAlert(alert);
}

void MainPreferencesFeature::ShowSafeModeTip()
{
    m_strip.CmShowSafeModeBubbleTip();
}

bool MainPreferencesFeature::OutputRunning() const
{
    return m_console.IsOutputRunning();
}

// Each call overwrites the snapshot. Calling it again after the sheet has changed something would
// lose the settings to go back to.
void MainPreferencesFeature::KeepDeviceSettings()
{
    SaveAudioSettings(m_kept);
}

bool MainPreferencesFeature::DeviceSettingsChanged() const
{
    return GetAudioSettingsChanged(m_kept);
}

// Puts back the settings of the last KeepDeviceSettings. The console is not told here; that is the
// separate step ReopenDevices.
void MainPreferencesFeature::RestoreDeviceSettings()
{
    RevertAudioSettings(m_kept);
}

void MainPreferencesFeature::ReopenDevices()
{
    m_console.UpdateOutputDevices();
}

void MainPreferencesFeature::ResetFirstSounds()
{
    for (DJDeckPosition position : { kDeckA, kDeckB })
        if (DJDeck* deck = m_console.GetDeck(position))
            deck->ResetFirstSoundPosition();
}

bool MainPreferencesFeature::HasSoundCard() const
{
    return m_shell.CountUsableOutputDevices() > 0;
}

bool MainPreferencesFeature::HasHeadphoneChannels() const
{
    return HeadphoneChannelsChosen(m_console.GetOutputRoutes());
}

// A key map that is not built stands for changed keys. ApplyKeys builds it, so this has to be
// asked before that call.
bool MainPreferencesFeature::KeysChanged() const
{
    return !VKeyCommandsSingleton::Instance().IsMapBuilt();
}

void MainPreferencesFeature::ApplyKeys()
{
    // Built before the window shows the keys, so that what is shown can come from the new map.
    VKeyCommandsSingleton::Instance().BuildKeyToCommandMap();
    m_shell.ShowChangedKeys();
}

// The monitor is stopped first, so that the start is a fresh one and not a second start on top of
// a running monitor.
void MainPreferencesFeature::RestartMidiInput()
{
    m_shell.StopMidiMonitor();
    m_shell.StartMidiMonitor();
}

void MainPreferencesFeature::SetCrossfadeShift(int percent)
{
    m_shell.SetCrossfadeShift(percent);
}

void MainPreferencesFeature::LibraryFolderChanged()
{
    m_shell.LibraryFolderChanged();
}

void MainPreferencesFeature::RefreshLibrary()
{
    m_shell.RefreshAudioLibrary();
}

void MainPreferencesFeature::ScanTempos()
{
    m_shell.StartBPMCalculation();
}

// The item is a place in the library's order. A negative or unknown place gives 9, as does an
// empty "feedto". The match is exact: "Deck B" gives 1, but "deck b" gives 9.
int MainPreferencesFeature::FeedToDeckOf(long item) const
{
    // Any other number is no deck.
    constexpr int kNoDeck = 9;
    const LPlayItem* found = item >= 0 ? m_library.FindByOrder(int(item)) : nullptr;
    if (found == nullptr)
        return kNoDeck;
    const char* feed = found->Attributes().GetParm("feedto", "");
    if (std::strcmp(feed, "Deck A") == 0)
        return 0;
    if (std::strcmp(feed, "Deck B") == 0)
        return 1;
    return kNoDeck;
}

// The console is shut down last, since stopping the playback and the microphone comes before its
// end and the latter still calls it.
void MainPreferencesFeature::StopAllAudio()
{
    m_shell.EvStopAudioPlayback();
    m_console.StopSpeaking();
    m_console.Shutdown();
}

void MainPreferencesFeature::ClearDeck(int deck)
{
    m_shell.ClearLoadedDeck(deck);
}

void MainPreferencesFeature::FeedToChanged()
{
    m_autoplay.FeedToSettingChanged();
}
