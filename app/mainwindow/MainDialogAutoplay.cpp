// Autoplay in the main window: the rules of MainAutoplay over the console,
// the deck panels, the console strip and the audio library; timer 5.
#include "MainDialog.h"

#include <chrono>
#include <cstring>

#include "MainAutoplayParts.h"
#include "MainMenuTable.h"

#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"

int MainAutoplayWindowHost::ItemCount() const
{
    return int(m_main.GetAudioLibrary().GetCount());
}

const char* MainAutoplayWindowHost::FeedToAttribute(int id) const
{
    const LPlayItem* item = m_main.GetAudioLibrary().FindByOrder(id);
    return item != nullptr ? item->Attributes().GetParm("feedto", nullptr) : nullptr;
}

void MainAutoplayWindowHost::SetFeedToAttribute(int id, const char* text)
{
    if (LPlayItem* item = m_main.GetAudioLibrary().FindByOrder(id))
        item->Attributes().SetString("feedto", text);
}

bool MainAutoplayWindowHost::FeedToOn() const
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "FeedTo", "", value);
    return value[0] != 0 && std::strcmp(value, "0") != 0;
}

bool MainAutoplayWindowHost::ShuffleOn() const
{
    return m_main.GetCommandState().shuffle;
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
    m_main.GetDeckPanel(0).SetAutoPlayMode(on);
    m_main.GetDeckPanel(1).SetAutoPlayMode(on);
    m_main.GetConsoleStrip().SetAutoPlayMode(on);
}

void MainAutoplayWindowHost::ArmTick(unsigned ms)
{
    m_main.TimerSet(MainDialog::kTimerBeatAutoPlay, ms);
}

void MainAutoplayWindowHost::CancelTick()
{
    m_main.TimerReset(MainDialog::kTimerBeatAutoPlay);
}

void MainAutoplayWindowHost::FeedToShown(int)
{
    m_main.RefreshAudioLibrary();
}

int64_t MainAutoplayWindowHost::NowMs() const
{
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
    autoplay.SetPosition(host->FeedToOn() ? deck : 0, id);
}

MainAutoplay& MainDialog::GetAutoplay()
{
    if (!m_autoplay) {
        m_autoplay = std::make_unique<MainAutoplayParts>(*this);
        MainAutoplayParts& parts = *m_autoplay;
        parts.decks.to = &parts.consoleDecks;
        parts.consoleDecks.SetPanels(&m_deckPanels[0], &m_deckPanels[1]);
        parts.consoleDecks.onDeckItem = [this](int deck, long id) { SetDeckRow(deck, int(id)); };
        parts.consoleDecks.onCrossfader = [this](int position) {
            m_commandState.crossfaderPosition = position;
            m_consoleStrip.GetCrossFader().SetPosition(position);
        };
        parts.consoleDecks.stopConverting = [this](int deck) { Handlers().StopConverting(deck); };
        // Autoplay loads through the window's own path (cached copies,
        // conversion, cue points), never with an alert.
        parts.consoleDecks.loadItem = [this](int deck, int id) {
            const int mode = m_commandState.autoplayMode;
            m_commandState.autoplayMode = mode != 0 ? mode : 1;
            const bool loaded = CmAddValidFileToDeck(deck, id);
            m_commandState.autoplayMode = mode;
            return loaded;
        };
        parts.loading.main = this;
        parts.loading.host = &parts.host;
        SetAutoplayLoading(&parts.loading);
    }
    return m_autoplay->autoplay;
}

void MainDialog::SetAutoplayDecks(MainAutoplayDecks* decks)
{
    GetAutoplay();
    m_autoplay->decks.to = decks != nullptr ? decks : &m_autoplay->consoleDecks;
}

void MainDialog::SetAutoplayClock(std::function<int64_t()> clock)
{
    GetAutoplay();
    m_autoplay->host.clock = std::move(clock);
}

void MainDialog::AutoplayStateChanged()
{
    const int mode = GetAutoplay().Mode();
    if (m_commandState.autoplayMode == mode)
        return;
    m_commandState.autoplayMode = mode;
    CheckMenuItems();
    EnableControls();
}

// The strip's Auto Play button does what the menu item does.
void MainDialog::CmAutoPlay()
{
    m_commandTable.Perform(MainCommand::kAutoPlay, 0);
}

void MainDialog::SetAutoPlay(bool on)
{
    GetAutoplay().SetAutoPlay(on);
    AutoplayStateChanged();
}

void MainDialog::CmAutoplaySkipPlayingDeck(bool loadNext)
{
    GetAutoplay().CmAutoplaySkipPlayingDeck(loadNext);
    AutoplayStateChanged();
}

bool MainDialog::CmAutoplayLoadTo(int deck, int id)
{
    const bool loaded = GetAutoplay().UserLoad(deck, id);
    AutoplayStateChanged();
    return loaded;
}

void MainDialog::RepairAutoplayAfterDelete()
{
    GetAutoplay().RepairAfterDelete();
    AutoplayStateChanged();
}

void MainDialog::EvFeedToChanged()
{
    const bool on = m_autoplay ? m_autoplay->host.FeedToOn() : MainAutoplayWindowHost(*this).FeedToOn();
    m_audioLibraryGui.ShowFeedToColumn(on);
    if (GetFloatingPlaylist().HasWindow())
        if (auto* floating = dynamic_cast<VAudioPlaylistHandler*>(&GetFloatingPlaylist().GetPanel()))
            floating->ShowFeedToColumn(on);
    GetAutoplay().EvFeedToChanged();
    RefreshAudioLibrary();
}
