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
