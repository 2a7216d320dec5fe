/*
 * Declares the object that owns the pitch feature and also serves as its ports. A request goes in
 * through Pitch(), and the feature calls back here to question the deck, change it and show the
 * outcome. The object remembers no pitch itself: the kept slider value lives in the deck's panel
 * and the modes live in the engine deck or behind the hooks. The shell parts passed in are only
 * referred to and must outlive it.
 */
#pragma once
// The deck pitch over the window: its ports reach the console, the deck
// panels, the sync display and the menus, behind the window's guards.

#include "DeckPitch.h"
#include "MainShellPorts.h"

class MainDeckPitch final : public PitchDecks,
                            public PitchConsole,
                            public PitchPanels,
                            public PitchScratching,
                            public PitchModes {
public:
    // The five ports are five views of this one object. The feature is handed them before
    // construction is complete, so they are meant to be called only afterwards.
    MainDeckPitch(ShellDecks& decks, ShellGuards& guards, ShellMenus& menus, ShellPitchHooks& hooks,
                  MainCommandState& state)
        : m_decks(decks), m_guards(guards), m_menus(menus), m_hooks(hooks), m_state(state),
          m_pitch(*this, *this, *this, *this, *this)
    {
    }
    // Not copyable, because the feature inside a copy would go on working through the first
    // object's ports.
    MainDeckPitch(const MainDeckPitch&) = delete;
    MainDeckPitch& operator=(const MainDeckPitch&) = delete;

    DeckPitch& Pitch() { return m_pitch; }

    bool HasDeck(int deck) const override;
    bool IsPlaying(int deck) const override;
    bool IsSynced(int deck) const override;
    bool KeepsBeat(int deck) const override;
    bool IsVinyl(int deck) const override;
    bool IsScratching(int deck) const override;
    bool IsPitchLocked(int deck) const override;
    int EndSample(int deck) const override;

    bool SetPitch(int deck, int pitch) override;
    bool NudgePitch(int deck, int pitch) override;
    void SetPitchLock(int deck, bool on) override;
    // Returns 0 when the sync was made, otherwise a reason code of the console, which is never to
    // be read as a yes or no.
    int Sync(int deck) override;
    void Unsync(int deck) override;
    bool ToggleStrictBeat(int deck) override;
    bool ToggleVinyl(int deck) override;

    void KeepSliderPitch(int deck) override;
    int KeptPitch(int deck) const override;
    void ShowPitch(int deck, int pitch) override;
    void ApplyPanelPitch(int deck) override;
    void ShowPitchLock(int deck) override;
    void ShowSyncAlert(int deck, int reason) override;
    void ShowSync(int deck) override;
    void ShowEnginePitch(int deck, bool synced) override;

    bool RefusesScratch() override;
    bool RefusesUnsafeDeck(int deck) override;
    void StartScratch(int deck, int sample) override;
    void ScratchTo(int deck, int sample) override;
    void EndScratch(int deck) override;
    void ShowScratching(int deck, bool on) override;
    void ShowScratchAt(int deck, int sample) override;

    void ShowStrictBeat(int deck, bool strict) override;
    void ShowVinyl(int deck, bool on) override;
    bool MidiScratchMode(int deck) const override;
    void TurnOnMidiScratchMode(int deck) override;
    void BeginMidiScratch(int deck) override;
    void EndMidiScratchMode(int deck) override;

private:
    // The sync display's beat cycle and play time, and the cue texts.
    void ShowDeckTiming(int deck);

    ShellDecks& m_decks;
    ShellGuards& m_guards;
    ShellMenus& m_menus;
    ShellPitchHooks& m_hooks;
    MainCommandState& m_state;
    // Declared after the references so that it is built last and destroyed first, while they are
    // still in place.
    DeckPitch m_pitch;
};
