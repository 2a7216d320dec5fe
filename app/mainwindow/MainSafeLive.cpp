/*
 * Answers the questions SafeLiveMode asks about the window and carries out what it wants shown.
 * Questions are read from the command state, the console and the strip; changes go to the menu,
 * the strip, the deck panels and the sample pads. Console, strip and panels are looked up at each
 * call and may be null: a question then answers false and that part of the display is skipped.
 */
#include "MainSafeLive.h"

#include "MainCommandIds.h"

#include "LMenu.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"
#include "VSoundClipGUI.h"

bool MainSafeLive::IsOn() const
{
    return m_state.safeLiveMode;
}

void MainSafeLive::SetOn(bool on)
{
    m_state.safeLiveMode = on;
}

bool MainSafeLive::IsAnyDeckPlaying() const
{
    return m_decks.CommandConsole() != nullptr && m_decks.CommandConsole()->IsAnyDeckPlaying();
}

bool MainSafeLive::IsOutputRunning() const
{
    return m_decks.CommandConsole() != nullptr && m_decks.CommandConsole()->IsOutputRunning();
}

bool MainSafeLive::IsDeckPlaying(int deck) const
{
    return m_decks.CommandConsole() != nullptr && m_decks.CommandConsole()->IsDeckPlaying(deck);
}

bool MainSafeLive::IsDeckFadedOut(int deck) const
{
    // The crossfader shuts deck A out at 100 and deck B at 0.
    const int fader = m_state.crossfaderPosition;
    // Only the exact ends count: at 99 deck A is not yet faded out. A deck other than 0 or 1 gives
    // false.
    return (deck == 0 && fader == 100) || (deck == 1 && fader == 0);
}

bool MainSafeLive::IsDeckHeard(int deck) const
{
    const DJConsoleGUI* strip = m_decks.CommandStrip();
    return strip != nullptr && strip->IsDeckActionUnsafe(deck);
}

void MainSafeLive::ShowMode(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kSafeLiveMode), on);
    if (DJConsoleGUI* strip = m_decks.CommandStrip())
        strip->CmSetSafeMode(on);
}

void MainSafeLive::CopyToPanels(bool on)
{
    for (int deck = 0; deck < 2; ++deck) {
        DJDeckGUI* panel = m_decks.DeckPanel(deck);
        if (panel == nullptr)
            continue;
        // The panel and its two waveforms hold separate copies of the flag, so all three are set
        // together.
        panel->bSafeLiveMode = on;
        panel->GetScrollingWaveform().bSafeLiveMode = on;
        panel->GetOverviewWaveform().bSafeLiveMode = on;
    }
    m_lists.SoundClipsInUse().bSafeLiveMode = on;
}

void MainSafeLive::ShowRefusal()
{
    if (DJConsoleGUI* strip = m_decks.CommandStrip())
        strip->CmShowSafeModeBubbleTip();
}
