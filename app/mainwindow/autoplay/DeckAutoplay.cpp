/*
 * Passes autoplay commands from the menu, the list cells and the timer to the rules, then lets the
 * window show the outcome. Where a command may change the mode, the rules act first and FollowMode
 * comes after, since the window shows the mode they end in. The shuffle flag is the one piece of
 * state held here. Register puts lambdas holding this into the command table, so the object must
 * live as long as the table can call them.
 */
#include "DeckAutoplay.h"

#include <cstdint>
#include <utility>

#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"

namespace {

// The key lists' codes: the character, with the modifier bits.
constexpr uint32_t kCtrlBit = 0x00010000;

// The snapshot's autoplayMode at which Auto Play is checked and skipping is enabled.
constexpr int kModeOn = 2;

} // namespace

void DeckAutoplay::AutoPlay()
{
    m_rules.SwitchOnOrOff();
    m_window.FollowMode();
}

void DeckAutoplay::SetOn(bool on)
{
    m_rules.SetOn(on);
    m_window.FollowMode();
}

void DeckAutoplay::SkipPlayingTrack(bool loadNext)
{
    m_rules.SkipPlayingDeck(loadNext);
    m_window.FollowMode();
}

bool DeckAutoplay::UserLoad(int deck, int id)
{
    // FollowMode runs for a refused load too, because the rules may have handed over the playing
    // deck before refusing.
    const bool loaded = m_rules.UserLoad(deck, id);
    m_window.FollowMode();
    return loaded;
}

void DeckAutoplay::RepairAfterDelete()
{
    m_rules.RepairAfterDelete();
    m_window.FollowMode();
}

void DeckAutoplay::ToggleShuffle()
{
    // The rules read the mode while they build the orders.
    m_shuffle = !m_shuffle;
    // Switching shuffle off needs no new orders.
    if (m_shuffle)
        m_rules.NewShuffleOrders();
    m_window.ShowShuffle(m_shuffle);
}

void DeckAutoplay::FeedSelectedRowsTo(int deck)
{
    m_rules.SetFeedTo(m_window.SelectedItems(), deck);
    m_window.FollowMode();
}

void DeckAutoplay::FeedToCellChanged(long id, long deck)
{
    m_rules.FeedToChanged(int(id), int(deck));
    m_window.FollowMode();
}

void DeckAutoplay::FeedToSettingChanged()
{
    m_window.ShowFeedToColumn(m_rules.FeedToOn());
    m_rules.FeedToSettingChanged();
    m_window.RefreshLibrary();
}

void DeckAutoplay::ShowTip()
{
    m_window.ShowManualMixingTip();
}

void DeckAutoplay::Tick()
{
    // A tick that arrives with nothing running must not refresh menus and controls.
    if (!m_rules.Running())
        return;
    m_rules.Tick();
    m_window.FollowMode();
}

bool DeckAutoplay::Register(CommandTable& table)
{
    CommandRow autoPlay;
    autoPlay.id = MainCommand::kAutoPlay;
    autoPlay.owner = kOwner;
    autoPlay.handler = [this](int) { AutoPlay(); };
    // Nothing to play from an empty library.
    autoPlay.enabled = [](const MenuSnapshot& s) { return s.Provides(MainRole::kAutoplay) && s.libraryCount > 0; };
    autoPlay.checked = [](const MenuSnapshot& s) { return s.autoplayMode == kModeOn; };
    // The character is or-ed into the low bits: 'P' is 0x50, so the key is 0x00010050.
    autoPlay.defaultKey = kCtrlBit | 'P';
    bool registered = table.Register(std::move(autoPlay));

    CommandRow skip;
    skip.id = MainCommand::kSkipPlayingTrack;
    skip.owner = kOwner;
    skip.handler = [this](int) { SkipPlayingTrack(); };
    skip.enabled = [](const MenuSnapshot& s) { return s.Provides(MainRole::kAutoplay) && s.autoplayMode == kModeOn; };
    // Register stands before the &&, so it runs even after an earlier refusal; one refused row
    // turns the result false but does not keep the later rows out.
    registered = table.Register(std::move(skip)) && registered;

    CommandRow shuffle;
    shuffle.id = MainCommand::kShuffle;
    shuffle.owner = kOwner;
    shuffle.handler = [this](int) { ToggleShuffle(); };
    shuffle.checked = [](const MenuSnapshot& s) { return s.shuffle; };
    shuffle.defaultKey = kCtrlBit | 'S';
    registered = table.Register(std::move(shuffle)) && registered;

    // A library row's deck is shown and chosen only with "Feed To" on.
    const struct {
        int id, deck;
    } feeds[] = {
        { MainCommand::kCmdFeedToDeckA, 0 },
        { MainCommand::kCmdFeedToDeckB, 1 },
        { MainCommand::kCmdFeedToNone, kNoDeck },
    };
    for (const auto& feed : feeds) {
        CommandRow row;
        row.id = feed.id;
        row.owner = kOwner;
        // The deck is copied into the lambda, as the feeds table and the loop variable are gone by
        // the time the command runs.
        row.handler = [this, deck = feed.deck](int) { FeedSelectedRowsTo(deck); };
        row.enabled = [](const MenuSnapshot& s) {
            return s.Provides(MainRole::kLibrary) && s.selectedCount > 0 && s.feedTo;
        };
        registered = table.Register(std::move(row)) && registered;
    }

    CommandRow tip;
    tip.id = MainCommand::kCmdAutoplayTip;
    tip.owner = kOwner;
    tip.handler = [this](int) { ShowTip(); };
    registered = table.Register(std::move(tip)) && registered;

    // The list's cell names the row's item id and the deck chosen.
    return table.RegisterMessage(MainCommand::kMessageFeedTo, kOwner,
                                 [this](long a, long b) { FeedToCellChanged(a, b); }) &&
           registered;
}
