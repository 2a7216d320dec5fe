#pragma once
// The main window's autoplay (MainDialogAutoplay.cpp): the rules of
// MainAutoplay over the console's decks and the window, made on first use
// and owned by the window's autoplay commands (MainDeckAutoplay).

#include <cstdint>
#include <functional>

#include "MainAutoplay.h"
#include "MainAutoplayConsole.h"
#include "MainTrackLoading.h"

class MainDialog;

// What autoplay asks of the window.
class MainAutoplayWindowHost : public MainAutoplayHost {
public:
    explicit MainAutoplayWindowHost(MainDialog& main) : m_main(main) { }

    int ItemCount() const override;
    const char* FeedToAttribute(int id) const override;
    void SetFeedToAttribute(int id, const char* text) override;
    bool FeedToOn() const override;
    bool ShuffleOn() const override;
    bool SafeLiveMode() const override;
    void ShowSafeModeTip() override;
    void ShowNotEnoughMemory() override;
    void ShowAutoplayMode(bool on) override;
    // The window's marks and controls follow in DeckAutoplay's FollowMode, once
    // the command state holds the new mode.
    void ArmTick(unsigned ms) override;
    void CancelTick() override;
    void FeedToShown(int) override;
    int64_t NowMs() const override;

    std::function<int64_t()> clock; // empty: monotonic

private:
    MainDialog& m_main;
};

struct MainAutoplayParts {
    explicit MainAutoplayParts(MainDialog& main);
    MainAutoplayParts(const MainAutoplayParts&) = delete;
    MainAutoplayParts& operator=(const MainAutoplayParts&) = delete;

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
        const MainAutoplayWindowHost* host = nullptr;
        int PrimaryDeck() override;
        bool CmAutoplayLoadTo(int deck, int id) override;
        // The user's load hands the playing role over itself (UserLoad).
        void SkipPlayingDeck() override { }
        void SetAutoplayPosition(int deck, int id) override;
    } loading;
};
