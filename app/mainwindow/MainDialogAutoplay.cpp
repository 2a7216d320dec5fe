// Autoplay in the main window: the rules of MainAutoplay over the console,
// the deck panels, the console strip and the audio library; timer 5.
#include "MainDialog.h"

#include <chrono>
#include <cstring>

#include "MainAutoplayConsole.h"
#include "MainMenuTable.h"
#include "MainWindowHandlers.h"

#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

#include "LAlert.h"

// What autoplay asks of the window.
class MainAutoplayWindowHost : public MainAutoplayHost {
public:
    explicit MainAutoplayWindowHost(MainDialog& main) : m_main(main) { }

    int ItemCount() const override { return int(m_main.GetAudioLibrary().GetCount()); }
    const char* FeedToAttribute(int id) const override
    {
        const LPlayItem* item = m_main.GetAudioLibrary().FindByOrder(id);
        return item != nullptr ? item->Attributes().GetParm("feedto", nullptr) : nullptr;
    }
    void SetFeedToAttribute(int id, const char* text) override
    {
        if (LPlayItem* item = m_main.GetAudioLibrary().FindByOrder(id))
            item->Attributes().SetString("feedto", text);
    }
    bool FeedToOn() const override
    {
        char value[kSettingValueBytes] = "";
        _LUserSettingGetString("Settings", "FeedTo", "", value);
        return value[0] != 0 && std::strcmp(value, "0") != 0;
    }
    bool ShuffleOn() const override { return m_main.GetCommandState().shuffle; }
    bool SafeLiveMode() const override { return m_main.GetCommandState().safeLiveMode; }
    void ShowSafeModeTip() override { m_main.GetConsoleStrip().CmShowSafeModeBubbleTip(); }
    void ShowNotEnoughMemory() override
    {
        LAlert alert(&m_main, MainAutoplay::kNotEnoughMemoryText, MainAutoplay::kNotEnoughMemoryTitle);
        alert.type = LAlert::kStop;
        m_main.RunAutoplayAlert(alert);
    }
    void ShowAutoplayMode(bool on) override
    {
        m_main.GetDeckPanel(0).SetAutoPlayMode(on);
        m_main.GetDeckPanel(1).SetAutoPlayMode(on);
        m_main.GetConsoleStrip().SetAutoPlayMode(on);
    }
    // The window's marks and controls follow in AutoplayStateChanged, once
    // the command state holds the new mode.
    void ArmTick(unsigned ms) override { m_main.TimerSet(MainDialog::kTimerBeatAutoPlay, ms); }
    void CancelTick() override { m_main.TimerReset(MainDialog::kTimerBeatAutoPlay); }
    void FeedToShown(int) override { m_main.RefreshAudioLibrary(); }
    int64_t NowMs() const override
    {
        if (clock)
            return clock();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::function<int64_t()> clock;

private:
    MainDialog& m_main;
};

struct MainDialog::AutoplayParts {
    explicit AutoplayParts(MainDialog& main)
        : consoleDecks(main.GetConsole(), main.GetAudioLibrary(), main.GetCommandState().loadedItem), host(main)
    {
    }
    MainAutoplayConsoleDecks consoleDecks;
    MainAutoplayWindowHost host;
    // Forwards to the decks in use, so another owner can be plugged in
    // while autoplay keeps its state.
    struct Switch : MainAutoplayDecks {
        MainAutoplayDecks* to = nullptr;
        MainAutoplayDeckValues Values(int deck) const override { return to->Values(deck); }
        long LoadedItem(int deck) const override { return to->LoadedItem(deck); }
        bool LoadItem(int deck, int id) override { return to->LoadItem(deck, id); }
        void Play(int deck) override { to->Play(deck); }
        void PlayFrom(int deck, int64_t frame) override { to->PlayFrom(deck, frame); }
        void PlayAligned(int deck, int reference, int64_t referenceFrame, int64_t deckFrame) override
        {
            to->PlayAligned(deck, reference, referenceFrame, deckFrame);
        }
        void Pause(int deck) override { to->Pause(deck); }
        void Seek(int deck, int64_t frame) override { to->Seek(deck, frame); }
        void Clear(int deck) override { to->Clear(deck); }
        int Crossfader() const override { return to->Crossfader(); }
        void SetCrossfader(int position) override { to->SetCrossfader(position); }
        void DropLoopsAndPause() override { to->DropLoopsAndPause(); }
    } decks;
    MainAutoplay autoplay { decks, host };
    // What the window's loading asks of autoplay while it runs.
    struct Loading : MainAutoplayLoading {
        MainDialog* main = nullptr;
        int PrimaryDeck() override { return main->GetAutoplay().Primary(); }
        bool CmAutoplayLoadTo(int deck, int id) override { return main->CmAutoplayLoadTo(deck, id); }
        // The user's load hands the playing role over itself (UserLoad).
        void SkipPlayingDeck() override { }
        void SetAutoplayPosition(int deck, int id) override
        {
            MainAutoplay& autoplay = main->GetAutoplay();
            autoplay.SetPosition(main->m_autoplay->host.FeedToOn() ? deck : 0, id);
        }
    } loading;
};

MainAutoplay& MainDialog::GetAutoplay()
{
    if (!m_autoplay) {
        m_autoplay = { new AutoplayParts(*this), [](AutoplayParts* p) { delete p; } };
        AutoplayParts& parts = *m_autoplay;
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
    DispatchCommand(MainCommand::kAutoPlay);
}

void MainDialog::TmBeatAutoPlay()
{
    if (m_commandState.autoplayMode == 0 && !GetAutoplay().IsOn())
        return;
    GetAutoplay().TmBeatAutoPlay();
    AutoplayStateChanged();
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

void MainDialog::CmUpdateTracksFeedTo(int id, int deck)
{
    GetAutoplay().CmUpdateTracksFeedTo(id, deck);
    AutoplayStateChanged();
}

void MainDialog::CmSetFeedToForSelectedRows(int deck)
{
    std::vector<int> ids;
    for (const LPlayItem* item : GetSelectedLibraryItems())
        ids.push_back(item->GetOrder());
    GetAutoplay().CmSetFeedToForSelectedRows(ids, deck);
    AutoplayStateChanged();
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

void MainWindowHandlers::CmAutoPlay()
{
    m_main.GetAutoplay().CmAutoPlay();
    m_main.AutoplayStateChanged();
}

void MainWindowHandlers::CmAutoplaySkipPlayingDeck(bool loadNext)
{
    m_main.CmAutoplaySkipPlayingDeck(loadNext);
}

void MainWindowHandlers::UpdateShuffleArrays()
{
    m_main.GetAutoplay().UpdateShuffleArrays();
}

void MainWindowHandlers::CmUpdateTracksFeedTo(long id, long deck)
{
    // The list's message carries the row's item id.
    m_main.CmUpdateTracksFeedTo(int(id), int(deck));
}

void MainWindowHandlers::CmSetFeedToForSelectedRows(int deck)
{
    m_main.CmSetFeedToForSelectedRows(deck);
}
