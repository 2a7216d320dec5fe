/*
 * Connects autoplay's commands to the window in both directions: commands go through Rules() to
 * the autoplay rules, and the window's menus, strip, lists and command state are updated from
 * here. The rules and their parts are built on the first call that needs them and then kept, so
 * autoplay's state lasts as long as this object. The mode exists twice, in the rules and in the
 * command state, and FollowMode copies it from the first to the second.
 */
#include "MainDeckAutoplay.h"

#include "MainAutoplay.h"
#include "MainAutoplayParts.h"
#include "MainDialog.h"

#include "LPlayList.h"

#include "DJConsoleGUI.h"

#include "LMenu.h"

MainDeckAutoplay::MainDeckAutoplay(MainDialog& main) : m_main(main), m_autoplay(*this, *this) { }

MainDeckAutoplay::~MainDeckAutoplay() = default;

MainAutoplay& MainDeckAutoplay::Rules()
{
    if (m_parts)
        return m_parts->autoplay;
    m_parts = std::make_unique<MainAutoplayParts>(m_main);
    MainAutoplayParts& parts = *m_parts;
    MainDialog& main = m_main;
    // Must be set before the rules touch a deck, as the switch forwards through this pointer
    // without checking it.
    parts.decks.to = &parts.consoleDecks;
    parts.consoleDecks.SetPanels(&main.m_deckPanels[0], &main.m_deckPanels[1]);
    parts.consoleDecks.onDeckItem = [&main](int deck, long id) { main.SetDeckRow(deck, int(id)); };
    parts.consoleDecks.onCrossfader = [&main](int position) {
        main.m_commandState.crossfaderPosition = position;
        main.m_consoleStrip.GetCrossFader().SetPosition(position);
    };
    parts.consoleDecks.stopConverting = [&main](int deck) { main.StopConverting(deck); };
    // Autoplay loads through the window's own path (cached copies,
    // conversion, cue points), never with an alert.
    parts.consoleDecks.loadItem = [&main](int deck, int id) {
        // The load runs with a nonzero mode so that the window treats it as autoplay's, and the
        // old mode is put back afterwards: 0 becomes 1 during the load and returns to 0, while a
        // mode already nonzero stays as it is.
        const int mode = main.m_commandState.autoplayMode;
        main.m_commandState.autoplayMode = mode != 0 ? mode : 1;
        const bool loaded = main.CmAddValidFileToDeck(deck, id);
        main.m_commandState.autoplayMode = mode;
        return loaded;
    };
    parts.loading.main = &main;
    parts.loading.host = &parts.host;
    // The window gets a pointer into m_parts, which stays owned here.
    main.SetAutoplayLoading(&parts.loading);
    return parts.autoplay;
}

void MainDeckAutoplay::SetDecks(MainAutoplayDecks* decks)
{
    // Called for its side effect: it makes m_parts, which the next line dereferences. The decks
    // passed in are not owned and must outlive their use.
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
    // Asking must not build the parts, so before first use a temporary host over the same window
    // gives the answer.
    return m_parts ? m_parts->host.FeedToOn() : MainAutoplayWindowHost(m_main).FeedToOn();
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
    // Either sign is enough, because the command state catches up with the rules only in
    // FollowMode.
    return m_main.m_commandState.autoplayMode != 0 || m_main.GetAutoplay().IsOn();
}

void MainDeckAutoplay::Tick()
{
    Rules().TmBeatAutoPlay();
}

void MainDeckAutoplay::FollowMode()
{
    const int mode = Rules().Mode();
    // Nothing is refreshed when the mode is unchanged. Otherwise the new mode is stored first, so
    // that the menus and controls are brought up to date with it.
    if (m_main.m_commandState.autoplayMode == mode)
        return;
    m_main.m_commandState.autoplayMode = mode;
    m_main.CheckMenuItems();
    m_main.EnableControls();
}

void MainDeckAutoplay::ShowShuffle(bool on)
{
    LMainMenu::CheckMenuItem(unsigned(MainCommand::kShuffle), on);
    if (m_main.m_cmdStrip != nullptr)
        m_main.m_cmdStrip->EnableControls();
}

void MainDeckAutoplay::ShowFeedToColumn(bool on)
{
    m_main.m_audioLibraryGui.ShowFeedToColumn(on);
    if (m_main.GetFloatingPlaylist().HasWindow())
        if (auto* floating = dynamic_cast<VAudioPlaylistHandler*>(&m_main.GetFloatingPlaylist().GetPanel()))
            floating->ShowFeedToColumn(on);
}

void MainDeckAutoplay::RefreshLibrary()
{
    m_main.RefreshAudioLibrary();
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
    // The tip appears only while the strip exists and its autoplay button is down.
    if (strip != nullptr && strip->IsCoolButtonDown(DJConsoleGUI::kIdAutoPlay))
        strip->BubbleTipRun(strip->FindControl(DJConsoleGUI::kIdAutoPlay), DeckAutoplay::kManualMixingTip, -1, -1, 0);
}
