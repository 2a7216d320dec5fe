#include "MainDeckAutoplay.h"

#include "MainAutoplay.h"
#include "MainDialog.h"

#include "LPlayList.h"

#include "DJConsoleGUI.h"

#include "LMenu.h"

void MainDeckAutoplay::SwitchOnOrOff()
{
    m_main.GetAutoplay().CmAutoPlay();
    m_main.AutoplayStateChanged();
}

void MainDeckAutoplay::SkipPlayingTrack()
{
    m_main.CmAutoplaySkipPlayingDeck(true);
}

void MainDeckAutoplay::NewShuffleOrders()
{
    m_main.GetAutoplay().UpdateShuffleArrays();
}

void MainDeckAutoplay::SetFeedTo(const std::vector<int>& ids, int deck)
{
    m_main.GetAutoplay().CmSetFeedToForSelectedRows(ids, deck);
    m_main.AutoplayStateChanged();
}

void MainDeckAutoplay::FeedToChanged(int id, int deck)
{
    m_main.GetAutoplay().CmUpdateTracksFeedTo(id, deck);
    m_main.AutoplayStateChanged();
}

bool MainDeckAutoplay::Running() const
{
    return m_main.m_commandState.autoplayMode != 0 || m_main.GetAutoplay().IsOn();
}

void MainDeckAutoplay::Tick()
{
    m_main.GetAutoplay().TmBeatAutoPlay();
    m_main.AutoplayStateChanged();
}

bool MainDeckAutoplay::ShuffleOn() const
{
    return m_main.m_commandState.shuffle;
}

void MainDeckAutoplay::SetShuffle(bool on)
{
    m_main.m_commandState.shuffle = on;
}

void MainDeckAutoplay::ShowShuffle(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kShuffle), on);
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->EnableControls();
}

std::vector<int> MainDeckAutoplay::SelectedItems() const
{
    std::vector<int> ids;
    for (const LPlayItem* item : m_main.GetSelectedLibraryItems())
        ids.push_back(item->GetOrder());
    return ids;
}

void MainDeckAutoplay::ShowManualMixingTip()
{
    DJConsoleGUI* strip = m_main.m_cmdStrip;
    if (strip != nullptr && strip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
        strip->BubbleTipRun(strip->FindControl(DJConsoleGUI::kIdAutoPlay), DeckAutoplay::kManualMixingTip, -1, -1, 0);
}
