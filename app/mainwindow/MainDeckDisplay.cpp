/*
 * Passes the display feature's updates on to the console strip, the deck panels, the menus and the
 * tutorial. The strip or panel is looked up again on each call and may be absent, in which case
 * the update is dropped silently. Nothing is queued, so an update sent before the strip exists is
 * not shown later.
 */
#include "MainDeckDisplay.h"

#include "MainShellPorts.h"
#include "MainTutorial.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"
#include "LSoundTime.h"

namespace {

constexpr const char* kAutoplayTip = "Disable Autoplay to enable manual mixing.";

} // namespace

void MainDeckDisplay::UpdateSyncTiming(unsigned long position, int milliseconds)
{
    if (DJConsoleGUI* strip = m_decks.CommandStrip())
        strip->GetSyncDisplay().UpdateTiming(position, milliseconds);
}

void MainDeckDisplay::ResetSyncDisplay(int deck)
{
    if (DJConsoleGUI* strip = m_decks.CommandStrip())
        strip->GetSyncDisplay().Reset(DJDeckPosition(deck));
}

void MainDeckDisplay::EnableDeckTiming(int deck, bool on)
{
    if (DJConsoleGUI* strip = m_decks.CommandStrip())
        strip->GetSyncDisplay().EnableDeckTiming(DJDeckPosition(deck), on);
}

void MainDeckDisplay::ShowDeckFailed(int deck)
{
    if (DJConsoleGUI* strip = m_decks.CommandStrip())
        strip->EvDeckFailedError(DJDeckPosition(deck));
}

void MainDeckDisplay::ShowSafeModeRefused()
{
    if (DJConsoleGUI* strip = m_decks.CommandStrip())
        strip->CmShowSafeModeBubbleTip();
}

void MainDeckDisplay::ShowAutoplayRefused()
{
    DJConsoleGUI* strip = m_decks.CommandStrip();
    // The tip hangs on the autoplay button, so it is shown only while that button is down; a
    // refusal with the button up gives no tip.
    if (strip != nullptr && strip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
        strip->BubbleTipRun(strip->FindControl(DJConsoleGUI::kIdAutoPlay), kAutoplayTip, -1, -1, 0);
}

void MainDeckDisplay::RefreshControls()
{
    m_menus.EnableControls();
    m_menus.CheckMenuItems();
}

void MainDeckDisplay::ShowDeckTime(int deck, int milliseconds)
{
    if (DJDeckGUI* panel = m_decks.DeckPanel(deck))
        panel->UpdateDeckTimeAndWaveformPos(LSoundTime(milliseconds));
}

void MainDeckDisplay::TutorialReached(int step)
{
    m_tutorial.EvTutorialEvents(step);
}
