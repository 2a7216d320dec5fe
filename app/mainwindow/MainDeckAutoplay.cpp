#include "MainDeckAutoplay.h"

#include "MainAutoplay.h"
#include "MainAutoplayParts.h"
#include "MainCommandIds.h"

#include "LPlayList.h"

#include "DJConsoleGUI.h"

#include "LMenu.h"

MainDeckAutoplay::MainDeckAutoplay(ShellDecks& decks, ShellMenus& menus, ShellLists& lists, ShellAutoplay& window,
                                   MainCommandState& state)
    : m_decks(decks), m_menus(menus), m_lists(lists), m_window(window), m_state(state), m_autoplay(*this, *this)
{
}

MainDeckAutoplay::~MainDeckAutoplay() = default;

MainAutoplay& MainDeckAutoplay::Made() const
{
    if (!m_parts)
        m_parts = m_window.MakeAutoplayParts();
    return m_parts->autoplay;
}

MainAutoplay& MainDeckAutoplay::Rules()
{
    return Made();
}

void MainDeckAutoplay::SetDecks(MainAutoplayDecks* decks)
{
    Rules();
    m_parts->decks.to = decks != nullptr ? decks : &m_parts->consoleDecks;
}

void MainDeckAutoplay::SetClock(std::function<int64_t()> clock)
{
    Rules();
    m_parts->host.clock = std::move(clock);
}

bool MainDeckAutoplay::FeedToOn() const
{
    return m_parts ? m_parts->host.FeedToOn() : m_window.AutoplayFeedToOn();
}

void MainDeckAutoplay::SwitchOnOrOff()
{
    Rules().CmAutoPlay();
}

void MainDeckAutoplay::SetOn(bool on)
{
    Rules().SetAutoPlay(on);
}

void MainDeckAutoplay::SkipPlayingDeck(bool loadNext)
{
    Rules().CmAutoplaySkipPlayingDeck(loadNext);
}

bool MainDeckAutoplay::UserLoad(int deck, int id)
{
    return Rules().UserLoad(deck, id);
}

void MainDeckAutoplay::RepairAfterDelete()
{
    Rules().RepairAfterDelete();
}

void MainDeckAutoplay::NewShuffleOrders()
{
    Rules().UpdateShuffleArrays();
}

void MainDeckAutoplay::SetFeedTo(const std::vector<int>& ids, int deck)
{
    Rules().CmSetFeedToForSelectedRows(ids, deck);
}

void MainDeckAutoplay::FeedToChanged(int id, int deck)
{
    Rules().CmUpdateTracksFeedTo(id, deck);
}

void MainDeckAutoplay::FeedToSettingChanged()
{
    Rules().EvFeedToChanged();
}

bool MainDeckAutoplay::Running() const
{
    return m_state.autoplayMode != 0 || Made().IsOn();
}

void MainDeckAutoplay::Tick()
{
    Rules().TmBeatAutoPlay();
}

void MainDeckAutoplay::FollowMode()
{
    const int mode = Rules().Mode();
    if (m_state.autoplayMode == mode)
        return;
    m_state.autoplayMode = mode;
    m_menus.CheckMenuItems();
    m_menus.EnableControls();
}

void MainDeckAutoplay::ShowShuffle(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kShuffle), on);
    if (DJConsoleGUI* strip = m_decks.CommandStrip())
        strip->EnableControls();
}

void MainDeckAutoplay::ShowFeedToColumn(bool on)
{
    m_lists.ShowFeedToColumn(on);
}

void MainDeckAutoplay::RefreshLibrary()
{
    m_lists.RefreshAudioLibrary();
}

std::vector<int> MainDeckAutoplay::SelectedItems() const
{
    std::vector<int> ids;
    for (const LPlayItem* item : m_lists.GetSelectedLibraryItems())
        ids.push_back(item->GetOrder());
    return ids;
}

void MainDeckAutoplay::ShowManualMixingTip()
{
    DJConsoleGUI* strip = m_decks.CommandStrip();
    if (strip != nullptr && strip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
        strip->BubbleTipRun(strip->FindControl(DJConsoleGUI::kIdAutoPlay), DeckAutoplay::kManualMixingTip, -1, -1, 0);
}
