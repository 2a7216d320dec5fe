#include "MainSafeLive.h"

#include "MainDialog.h"

#include "LMenu.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"
#include "VSoundClipGUI.h"

bool MainSafeLive::IsOn() const
{
    return m_main.m_commandState.safeLiveMode;
}

void MainSafeLive::SetOn(bool on)
{
    m_main.m_commandState.safeLiveMode = on;
}

bool MainSafeLive::IsAnyDeckPlaying() const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->IsAnyDeckPlaying();
}

bool MainSafeLive::IsOutputRunning() const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->IsOutputRunning();
}

bool MainSafeLive::IsDeckPlaying(int deck) const
{
    return m_main.m_cmdConsole != nullptr && m_main.m_cmdConsole->IsDeckPlaying(deck);
}

bool MainSafeLive::IsDeckFadedOut(int deck) const
{
    // The crossfader shuts deck A out at 100 and deck B at 0.
    const int fader = m_main.m_commandState.crossfaderPosition;
    return (deck == 0 && fader == 100) || (deck == 1 && fader == 0);
}

bool MainSafeLive::IsDeckHeard(int deck) const
{
    return m_main.m_cmdStrip != nullptr && m_main.m_cmdStrip->IsDeckActionUnsafe(deck);
}

void MainSafeLive::ShowMode(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kSafeLiveMode), on);
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->CmSetSafeMode(on);
}

void MainSafeLive::CopyToPanels(bool on)
{
    for (DJDeckGUI* panel : m_main.m_cmdDecks) {
        if (panel == nullptr)
            continue;
        panel->bSafeLiveMode = on;
        panel->GetScrollingWaveform().bSafeLiveMode = on;
        panel->GetOverviewWaveform().bSafeLiveMode = on;
    }
    VSoundClipGUI& samples = m_main.m_floatingSamples.HasWindow() && m_main.m_floatingSamples.IsWindowVisible()
                                 ? m_main.m_floatingSamples.GetSoundClipList()
                                 : m_main.m_soundClips;
    samples.bSafeLiveMode = on;
}

void MainSafeLive::ShowRefusal()
{
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->CmShowSafeModeBubbleTip();
}
