// Autoplay in the main window: the rules of MainAutoplay over the console,
// the deck panels, the console strip and the audio library; timer 5.
#include "MainDialog.h"

#include <chrono>
#include <cstring>

#include "MainAutoplayParts.h"
#include "MainComposition.h"
#include "MainDeckAutoplay.h"
#include "MainMenuTable.h"

#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"

// The count is the library's, narrowed to int because the rules number tracks by int ids, and
// those ids are positions in the library's order.
int MainAutoplayWindowHost::ItemCount() const
{
    return int(m_main.GetAudioLibrary().GetCount());
}

const char* MainAutoplayWindowHost::FeedToAttribute(int id) const
{
    // A null result has two causes the caller can't tell apart: no item stands at this position,
    // or the item has no "feedto" attribute.
    const LPlayItem* item = m_main.GetAudioLibrary().FindByOrder(id);
    return item != nullptr ? item->Attributes().GetParm("feedto", nullptr) : nullptr;
}

void MainAutoplayWindowHost::SetFeedToAttribute(int id, const char* text)
{
    // A position without an item is ignored, so an id left over from a longer library changes
    // nothing.
    if (LPlayItem* item = m_main.GetAudioLibrary().FindByOrder(id))
        item->Attributes().SetString("feedto", text);
}

namespace {

bool FeedToSettingOn()
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "FeedTo", "", value);
    // An empty value or "0" means off, and any other text means on, so "1" and "yes" both turn it
    // on. The setting is read again at each call, with no copy kept here that could go stale.
    return value[0] != 0 && std::strcmp(value, "0") != 0;
}

} // namespace

bool MainAutoplayWindowHost::FeedToOn() const
{
    return FeedToSettingOn();
}

bool MainAutoplayWindowHost::ShuffleOn() const
{
    // The window passes this question on to the autoplay rules, which hold the shuffle state, so
    // no second copy has to be kept in step.
    return m_main.IsShuffleMode();
}

bool MainAutoplayWindowHost::SafeLiveMode() const
{
    return m_main.GetCommandState().safeLiveMode;
}

void MainAutoplayWindowHost::ShowSafeModeTip()
{
    m_main.GetConsoleStrip().CmShowSafeModeBubbleTip();
}

void MainAutoplayWindowHost::ShowNotEnoughMemory()
{
    LAlert alert(&m_main, MainAutoplay::kNotEnoughMemoryText, MainAutoplay::kNotEnoughMemoryTitle);
    alert.type = LAlert::kStop;
    m_main.RunAutoplayAlert(alert);
}

void MainAutoplayWindowHost::ShowAutoplayMode(bool on)
{
    // Both deck panels and the strip show the same state, so they are switched together here.
    m_main.GetDeckPanel(0).SetAutoPlayMode(on);
    m_main.GetDeckPanel(1).SetAutoPlayMode(on);
    m_main.GetConsoleStrip().SetAutoPlayMode(on);
}

void MainAutoplayWindowHost::ArmTick(unsigned ms)
{
    // ArmTick and CancelTick must name the same timer id, or a cancelled tick would still fire.
    m_main.TimerSet(MainDialog::kTimerBeatAutoPlay, ms);
}

void MainAutoplayWindowHost::CancelTick()
{
    m_main.TimerReset(MainDialog::kTimerBeatAutoPlay);
}

void MainAutoplayWindowHost::FeedToShown(int)
{
    // The row number goes unused, because the whole library view is refreshed.
    m_main.RefreshAudioLibrary();
}

int64_t MainAutoplayWindowHost::NowMs() const
{
    // A clock that has been set replaces the real one. Otherwise the time is that of the steady
    // clock, which doesn't jump when the system time is changed; its values mean something only
    // when compared with each other.
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

MainAutoplayParts::MainAutoplayParts(MainDialog& main)
    : consoleDecks(main.GetConsole(), main.GetAudioLibrary(), main.GetCommandState().loadedItem), host(main)
{
}

int MainAutoplayParts::Loading::PrimaryDeck()
{
    return main->GetAutoplay().Primary();
}

bool MainAutoplayParts::Loading::CmAutoplayLoadTo(int deck, int id)
{
    return main->CmAutoplayLoadTo(deck, id);
}

void MainAutoplayParts::Loading::SetAutoplayPosition(int deck, int id)
{
    MainAutoplay& autoplay = main->GetAutoplay();
    // With FeedTo on, each deck has its own position in the library; with it off, both share slot
    // 0. Loading item 7 to deck 1 thus records (1, 7) in the first case and (0, 7) in the second.
    autoplay.SetPosition(host->FeedToOn() ? deck : 0, id);
}

// Builds the parts and ties them to this window. The callbacks hold this window's pointer, and the
// window in turn is given a pointer to parts.loading, so the caller must keep the returned object
// while either side can still use the other.
std::unique_ptr<MainAutoplayParts> MainDialog::MakeAutoplayParts()
{
    auto made = std::make_unique<MainAutoplayParts>(*this);
    MainAutoplayParts& parts = *made;
    // This pointer leads into the same object, so the parts have to stay at one address; moving
    // the unique_ptr is fine, but copying the parts would leave it aimed at the old ones.
    parts.decks.to = &parts.consoleDecks;
    parts.consoleDecks.SetPanels(&m_deckPanels[0], &m_deckPanels[1]);
    parts.consoleDecks.onDeckItem = [this](int deck, long id) { SetDeckRow(deck, int(id)); };
    parts.consoleDecks.onCrossfader = [this](int position) {
        // The stored position and the fader on screen change together, so a later read of the
        // command state agrees with what is shown.
        m_commandState.crossfaderPosition = position;
        m_consoleStrip.GetCrossFader().SetPosition(position);
    };
    parts.consoleDecks.stopConverting = [this](int deck) { StopConverting(deck); };
    // Autoplay loads through the window's own path (cached copies,
    // conversion, cue points), never with an alert.
    parts.consoleDecks.loadItem = [this](int deck, int id) {
        // The mode is forced to be nonzero just for the load and put back before returning. Mode 0
        // becomes 1 during the call and 0 again after it, while mode 2 stays 2 throughout.
        const int mode = m_commandState.autoplayMode;
        m_commandState.autoplayMode = mode != 0 ? mode : 1;
        const bool loaded = CmAddValidFileToDeck(deck, id);
        m_commandState.autoplayMode = mode;
        return loaded;
    };
    parts.loading.main = this;
    parts.loading.host = &parts.host;
    SetAutoplayLoading(&parts.loading);
    return made;
}

bool MainDialog::AutoplayFeedToOn() const
{
    return FeedToSettingOn();
}

void MainDialog::ShowFeedToColumn(bool on)
{
    m_audioLibraryGui.ShowFeedToColumn(on);
    // The floating playlist follows only while it has a window and its panel really is a playlist;
    // the cast gives null for another kind of panel.
    if (m_floatingPlaylist.HasWindow())
        if (auto* floating = dynamic_cast<VAudioPlaylistHandler*>(&m_floatingPlaylist.GetPanel()))
            floating->ShowFeedToColumn(on);
}

MainAutoplay& MainDialog::GetAutoplay()
{
    // Needs m_features to exist, as do the other forwarding methods below, except IsShuffleMode,
    // which answers false without it.
    return m_features->deckAutoplay->Rules();
}

void MainDialog::SetAutoplayDecks(MainAutoplayDecks* decks)
{
    m_features->deckAutoplay->SetDecks(decks);
}

void MainDialog::SetAutoplayClock(std::function<int64_t()> clock)
{
    m_features->deckAutoplay->SetClock(std::move(clock));
}

bool MainDialog::IsShuffleMode() const
{
    return m_features && m_features->deckAutoplay->Autoplay().ShuffleOn();
}

// The strip's Auto Play button does what the menu item does.
void MainDialog::CmAutoPlay()
{
    m_commandTable.Perform(MainCommand::kAutoPlay, 0);
}

void MainDialog::SetAutoPlay(bool on)
{
    m_features->deckAutoplay->Autoplay().SetOn(on);
}

void MainDialog::CmAutoplaySkipPlayingDeck(bool loadNext)
{
    m_features->deckAutoplay->Autoplay().SkipPlayingTrack(loadNext);
}

bool MainDialog::CmAutoplayLoadTo(int deck, int id)
{
    return m_features->deckAutoplay->Autoplay().UserLoad(deck, id);
}

void MainDialog::RepairAutoplayAfterDelete()
{
    m_features->deckAutoplay->Autoplay().RepairAfterDelete();
}
