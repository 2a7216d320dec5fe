/*
 * Declares one object that is both the feature's set of ports and the owner of the feature itself.
 * Commands enter through Cues(), and the DeckCues object it returns calls back into this class for
 * each thing it needs to know or change. The class keeps no cue data of its own: it only forwards
 * to the shell parts it refers to, so those must outlive it.
 */
#pragma once
// The deck cues over the window: its ports reach the console, the deck
// panels, the library items and the menus the cue and loop commands work on,
// behind the window's guards.

#include "DeckCues.h"
#include "MainShellPorts.h"

class DeckTransport;

// One class implements all six interfaces, so the feature depends only on the narrow ports while
// their work shares a single set of references.
class MainDeckCues final : public CueDecks,
                            public CueState,
                            public CuePoints,
                            public CueStore,
                            public CueBeatLoops,
                            public CueWindow {
public:
    // The same object is passed six times, once for each port. The feature receives it while this
    // object is still being built, so the ports are ready for use only once the constructor has
    // finished.
    MainDeckCues(ShellDecks& decks, ShellGuards& guards, ShellMenus& menus, ShellTracks& tracks, ShellCues& kept,
                 MainCommandState& state, DeckTransport& transport)
        : m_decks(decks),
          m_guards(guards),
          m_menus(menus),
          m_tracks(tracks),
          m_kept(kept),
          m_state(state),
          m_transport(transport),
          m_cues(*this, *this, *this, *this, *this, *this)
    {
    }
    // A copy's feature would still call the ports of the object it was copied from, so copying is
    // ruled out.
    MainDeckCues(const MainDeckCues&) = delete;
    MainDeckCues& operator=(const MainDeckCues&) = delete;

    DeckCues& Cues() { return m_cues; }

    bool HasDeck(int deck) const override;
    bool HasPanel(int deck) const override;
    bool PanelHasDeck(int deck) const override;
    bool IsLoaded(int deck) const override;
    bool IsPlaying(int deck) const override;
    bool ShowsCue(int deck, int cue) const override;
    bool CueIsSet(int deck, int cue) const override;
    bool CuesLocked(int deck) const override;
    bool HasBeats(int deck) const override;
    // An index into the loop lengths, not a number of beats; LoopBeats gives beats.
    int ChosenLength(int deck) const override;
    bool IsLoopActive(int deck) const override;
    double LoopBeats(int deck) const override;
    int AppliedCueLoop(int deck) const override;
    int CueLoopLength(int deck, int cue) const override;

    void Set(int deck, int cue) override;
    void Unset(int deck, int cue) override;
    void SeekTo(int deck, int cue) override;
    void Play(int deck) override;
    void ShowLocked(int deck) override;
    void Save(int deck, int cue) override;
    void Reload(int deck) override;
    void ShowText(int deck, int cue) override;
    void ShowTexts(int deck) override;
    void ToggleLock(int deck) override;

    void KeepLength(int deck, int cue, int length) override;
    void RunLoop(int deck, int cue) override;
    void ClearLoop(int deck, int cue) override;
    void ResizeLoop(int deck, int cue, int length) override;
    void ChooseLength(int deck, int length) override;
    void MarkLength(int deck) override;
    void StopLoop(int deck) override;
    void LoopWholeTrack(int deck) override;
    void SaveLoop(int deck) override;

    bool RefusesUnsafeDeckAction(int deck) override;
    int AutoplayMode() const override;
    bool RefusesInAutoplay() override;
    void ShowAutoplayTip() override;
    void RefreshControls() override;
    void RefreshMarks() override;
    void RefreshDeckView(int deck) override;

private:
    ShellDecks& m_decks;
    ShellGuards& m_guards;
    ShellMenus& m_menus;
    ShellTracks& m_tracks;
    ShellCues& m_kept;
    MainCommandState& m_state;
    DeckTransport& m_transport;
    // Kept last: members are built in the order they are declared, so the references above are
    // bound before the feature that works through them exists.
    DeckCues m_cues;
};
