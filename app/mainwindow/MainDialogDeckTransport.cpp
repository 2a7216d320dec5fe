// The main window's deck transport: play, pause, cue-pause, seek, reset,
// clear, stopping the output, Safe Live Mode and the console's notifications. Each verb checks the window's guards,
// acts on the console and brings the panels and menus up to date.
#include "MainDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeckPitch.h"
#include "MainComposition.h"
#include "MainDeckTransport.h"
#include "MainMenuTable.h"
#include "SafeLiveMode.h"

#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"
#include "LThread.h"

namespace {

constexpr int kSyncPitchLimit = 5;
// Not a deck: djcntfLevel takes levels that arrive under this position as the microphone's.
constexpr DJDeckPosition kMicrophoneLevels = DJDeckPosition(9);

bool IsDeck(long deck)
{
    return deck == 0 || deck == 1;
}

// The microphone levels last reported, for the meter in microphone mode.
LDBMultiChannel<LdB<signed char>> g_microphoneLevels;

} // namespace

// ---- helpers shared by the deck files

DJDeck* MainDialog::EngineDeck(int deck) const
{
    // Null means either no console or a number other than 0 and 1. Callers use that null as their
    // range check before they index arrays by deck.
    return IsDeck(deck) && m_cmdConsole != nullptr ? m_cmdConsole->GetDeck(DJDeckPosition(deck)) : nullptr;
}

DJDeckGUI* MainDialog::DeckPanel(int deck) const
{
    return IsDeck(deck) ? m_cmdDecks[deck] : nullptr;
}

void MainDialog::ShowAutoplayManualTip()
{
    // The tip points at the AutoPlay button, so it appears only while that button is down.
    if (m_cmdStrip != nullptr && m_cmdStrip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
        m_cmdStrip->BubbleTipRun(m_cmdStrip->FindControl(DJConsoleGUI::kIdAutoPlay), kAutoplayManualTip, -1, -1, 0);
}

bool MainDialog::RefusedByAutoplay(bool anyMode)
{
    const int mode = m_commandState.autoplayMode;
    // With anyMode set, every mode except 0 refuses; without it, mode 2 alone does. Mode 1
    // therefore blocks the first kind of call and lets the second through. A refusal also shows
    // the tip, so callers just return.
    if (anyMode ? mode == 0 : mode != 2)
        return false;
    ShowAutoplayManualTip();
    return true;
}

bool MainDialog::RefusedByStartStopGuard(int deck)
{
    return GetSafeLiveMode().RefusesStartOrStop(deck);
}

bool MainDialog::RefusedAsUnsafeDeck(int deck)
{
    return GetSafeLiveMode().RefusesUnsafeDeck(deck);
}

// Negative sample counts are shown as time 0.
void MainDialog::SyncDisplayTiming(int deck, int samples)
{
    if (m_cmdStrip != nullptr)
        m_cmdStrip->GetSyncDisplay().UpdateTiming(static_cast<unsigned long>(deck),
                                                   DJDeck::OutputSampleToTime(std::max(samples, 0)).GetMilliseconds());
}

// Takes the position from the engine and passes it to the panel and the sync display. A missing
// panel does not keep the sync display from being updated.
void MainDialog::RefreshDeckView(int deck)
{
    DJDeck* engineDeck = EngineDeck(deck);
    DJDeckGUI* panel = DeckPanel(deck);
    if (engineDeck == nullptr)
        return;
    const int position = engineDeck->GetCurrentPosition();
    if (panel != nullptr)
        panel->UpdateDeckTimeAndWaveformPos(DJDeck::OutputSampleToTime(position));
    SyncDisplayTiming(deck, position);
}

void MainDialog::RefreshCueMenuTexts(int deck)
{
    if (deck == 0)
        SetCuePointMenuTextDeckA();
    else if (deck == 1)
        SetCuePointMenuTextDeckB();
}

void MainDialog::ShowDeckTransportState(int deck)
{
    DJDeckGUI* panel = DeckPanel(deck);
    if (panel == nullptr)
        return;
    // Without a console the deck counts as paused. Play and Pause are set as opposites from this
    // one value, and bShownPaused has to follow them.
    const bool playing = m_cmdConsole != nullptr && m_cmdConsole->IsDeckPlaying(deck);
    panel->SetCoolButtonDown(DJDeckGUI::kIdPlay, playing);
    panel->SetCoolButtonDown(DJDeckGUI::kIdPause, !playing);
    panel->bShownPaused = !playing;
}

// A negative id means no item, as in loadedItem for an empty deck, and gives null without a
// search.
LPlayItem* MainDialog::LibraryItemById(int itemId)
{
    return itemId >= 0 ? m_audioLibrary.FindByOrder(itemId) : nullptr;
}

void MainDialog::IncreaseLoadedPlayCount(int itemId)
{
    LPlayItem* item = LibraryItemById(itemId);
    if (item == nullptr)
        return;
    // The list's row shows the count too: find the row that carries the item.
    VAudioLibraryGui& gui = GetVisibleLibraryGui();
    if (LListView* list = gui.GetList()) {
        // Rows carry the item id as unsigned data, hence the cast. A row that is found takes the
        // whole update through IncreasePlayCount; going on to the code below would count the play
        // twice.
        if (const int row = list->FindItemData(uint32_t(itemId)); row >= 0) {
            IncreasePlayCount(row);
            return;
        }
    }
    const int count = item->Attributes().GetInt("playtimes", 0);
    // The count stops at kMaxPlayCount and does not wrap.
    item->Attributes().SetInt("playtimes", count < kMaxPlayCount ? count + 1 : count);
}

// Looks in m_console, whereas EngineDeck looks in m_cmdConsole; the two are not interchangeable.
DJDeck* MainDialog::OwnConsoleDeck(int deck)
{
    return IsDeck(deck) && m_console != nullptr ? m_console->GetDeck(DJDeckPosition(deck)) : nullptr;
}

void MainDialog::StopDeckConverting(int deck)
{
    if (m_converters != nullptr)
        StopConverting(deck);
}

// Safe Live Mode reaches the sample list in use: the floating one while it shows.
VSoundClipGUI& MainDialog::SoundClipsInUse()
{
    return m_floatingSamples.HasWindow() && m_floatingSamples.IsWindowVisible() ? m_floatingSamples.GetSoundClipList()
                                                                                : m_soundClips;
}

// ---- transport

void MainDialog::CmPlayDeck(int deck)
{
    // The play, pause, cue-pause, reset and clear commands all go straight to the deck transport
    // object. It is used without a null check, so it has to exist before any of them is called.
    m_features->deckTransport->Transport().Play(deck);
}

void MainDialog::CmPauseDeck(int deck)
{
    m_features->deckTransport->Transport().Pause(deck);
}

void MainDialog::CmDeckCuePause(int deck, unsigned long cue)
{
    m_features->deckTransport->Transport().CuePause(deck, cue);
}

// Moves the deck and then shows the position that was really reached on the panel and the sync
// display.
void MainDialog::DeckSeek(int position, DJDeck* deck)
{
    if (deck == nullptr || m_cmdConsole == nullptr)
        return;
    const int index = int(deck->GetPosition());
    // The target is kept between 0 and the deck's last sample: -500 becomes 0, and a value past
    // the end becomes the end.
    const int target = position < 1 ? 0 : std::min(position, m_cmdConsole->GetDeckEndSample(deck->GetPosition()));
    DJDeckGUI* panel = DeckPanel(index);
    int shown = target;
    // During a scratch the seek goes through the panel and the console is not asked, so the target
    // itself is shown. Otherwise the engine's position is read back after the seek.
    if (deck->IsScratching()) {
        if (panel != nullptr)
            panel->CmSeek(target);
    } else {
        m_cmdConsole->CmSeek(target, deck);
        shown = deck->GetCurrentPosition();
        if (panel != nullptr)
            panel->UpdateDeckTimeAndWaveformPos(DJDeck::OutputSampleToTime(shown));
    }
    SyncDisplayTiming(index, shown);
}

void MainDialog::CmResetDeck(int deck)
{
    m_features->deckTransport->Transport().ResetDeck(deck);
}

void MainDialog::CmClearDeck(int deck)
{
    m_features->deckTransport->Transport().ClearDeck(deck);
}

// Clears only what the window shows and remembers of the deck; the engine deck is not unloaded
// here.
void MainDialog::CmDeckClearGUI(int deck)
{
    if (!IsDeck(deck))
        return;
    const DJDeckPosition position = DJDeckPosition(deck);
    if (m_cmdStrip != nullptr) {
        m_cmdStrip->GetSyncDisplay().Reset(position);
        m_cmdStrip->GetSyncDisplay().EnableDeckTiming(position, false);
    }
    if (DJDeckGUI* panel = DeckPanel(deck)) {
        panel->CmClearDeck();
        char reset[kSettingValueBytes] = "";
        _LUserSettingGetString("Settings", "ResetDeckWhenLoaded", "", reset);
        // An empty setting and "0" both mean no reset; any other text turns it on.
        if (reset[0] != 0 && std::strcmp(reset, "0") != 0)
            panel->CmResetDeckToDefaultAfterClear();
    }
    const int other = deck == 0 ? 1 : 0;
    if (DJDeckGUI* otherPanel = DeckPanel(other)) {
        const DJDeck* otherDeck = EngineDeck(other);
        // The other deck's Sync button is set from its present role in the engine, not simply
        // switched off.
        otherPanel->SetCoolButtonDown(DJDeckGUI::kIdSync,
                                      otherDeck != nullptr && otherDeck->syncRole == DJDeck::kSyncSlave);
    }
    // A reference, so the -1 below lands in m_commandState. The library column has to be updated
    // first, while the old item id is still known.
    long& item = m_commandState.loadedItem[deck];
    if (item >= 0 && m_libraryView != nullptr)
        m_libraryView->UpdateDeckColumn(item, deck, false);
    item = -1;
    m_deckTrackLeft[deck] = false;
    // Controls and menus are refreshed last so that they see the deck as empty.
    EnableControls();
    CheckMenuItems();
}

// ---- mixer

LdB<signed char> MainDialog::GetDeckVolume(int deck) const
{
    const DJDeck* engineDeck = EngineDeck(deck);
    // A deck that does not exist reads as -127 dB.
    return engineDeck != nullptr ? engineDeck->GetVolumeTotal() : LdB<signed char>(-127);
}

void MainDialog::EvStopAudioPlayback()
{
    if (m_cmdConsole == nullptr || !m_cmdConsole->IsOutputRunning())
        return;
    // Every playing clip stops (an idle one is left alone by the console).
    for (unsigned long id = 0; id < 32; ++id)
        m_cmdConsole->StopPlayingClip(id);
    // Autoplay is switched off before the decks are paused.
    if (m_commandState.autoplayMode != 0)
        SetAutoPlay(false);
    for (int d = 0; d < 2; ++d) {
        const int mode = m_commandState.autoplayMode;
        // RefusedByAutoplay turns manual actions away in mode 2. If that mode is still set, it is
        // hidden behind 0 for the length of the pause and put back right after, for each deck in
        // turn.
        if (mode == 2)
            m_commandState.autoplayMode = 0;
        CmPauseDeck(d);
        m_commandState.autoplayMode = mode;
    }
}

// ---- the console's notifications

void MainDialog::djcntfLevel(const LDBMultiChannel<LdB<signed char>>& levels, DJDeckPosition position)
{
    if (m_cmdConsole == nullptr || m_cmdStrip == nullptr)
        return;
    const bool output = m_cmdConsole->IsOutputRunning();
    const bool microphone = m_cmdConsole->microphoneMode;
    // Kept even when this call goes on to draw nothing, because a later output report may need it.
    if (position == kMicrophoneLevels)
        g_microphoneLevels = levels;
    if (!output && !microphone)
        return;
    // While output and microphone both run, the output reports draw the meter with the microphone
    // mixed in. Drawing here as well would make the two overwrite each other.
    if (position == kMicrophoneLevels && output && microphone)
        return;
    LDBMultiChannel<LdB<signed char>> shown = levels;
    // The meter gets two channels at most.
    shown.SetCount(std::min(levels.GetCount(), 2));
    // The louder value wins in each channel: output at -20 and microphone at -12 show -12, while a
    // microphone at -30 leaves -20. Channels the microphone does not have keep the output's level.
    if (microphone && position != kMicrophoneLevels)
        for (int c = 0; c < shown.GetCount(); ++c)
            if (c < g_microphoneLevels.GetCount() && g_microphoneLevels[c].Get() > shown[c].Get())
                shown[c] = g_microphoneLevels[c];
    m_cmdStrip->GetLevelMeter().SetLevel(shown);
    for (int d = 0; d < 2; ++d) {
        DJDeck* deck = EngineDeck(d);
        DJDeckGUI* panel = DeckPanel(d);
        // A scratching deck's own meter is fed from here, with the scratch level of its ring.
        if (deck != nullptr && panel != nullptr && deck->IsScratching())
            panel->GetLevelMeter().SetLevel(deck->GetLevelRing().GetScratchLevel());
    }
}

void MainDialog::djcntfStop()
{
    if (m_cmdStrip != nullptr)
        m_cmdStrip->GetLevelMeter().Clear();
}

void MainDialog::djcntfFreeSlave(DJDeck& deck)
{
    const int d = int(deck.GetPosition());
    DJDeckGUI* panel = DeckPanel(d);
    if (panel == nullptr)
        return;
    // The slider goes to the centre before PitchChanged is called, so the pitch handling finds it
    // in its new place.
    panel->CmSetPitchSlider(kPitchCentre);
    GetDeckPitch().PitchChanged(d);
    panel->CmSyncAlert(kSyncPitchLimit);
    // The button follows the role the deck has now, whatever it showed before.
    panel->SetCoolButtonDown(DJDeckGUI::kIdSync, deck.syncRole == DJDeck::kSyncSlave);
}

void MainDialog::djcntfDeckPitchUpdate(DJDeck& deck)
{
    GetDeckPitch().PitchChanged(int(deck.GetPosition()));
}
