/*
 * Stands between a DeckTransport and the main window. The constructor passes this object as all
 * five interfaces the transport is built on, so callers enter through Transport() and the
 * transport's questions and actions come back through the overrides. The seven collaborators are
 * kept as references and not owned, so they must outlive this object.
 */
#pragma once
// The deck transport over the window: its ports reach the console and the
// panels the window's commands work on, behind the window's guards.

#include "DeckTransport.h"
#include "MainShellPorts.h"

class DeckPitch;

class MainDeckTransport final : public TransportDecks,
                                public TransportWindow,
                                public TransportDeckActions,
                                public TransportSafeLive,
                                public TransportSeeking {
public:
    MainDeckTransport(ShellDecks& decks, ShellGuards& guards, ShellMenus& menus, ShellStatus& status,
                      ShellTracks& tracks, MainCommandState& state, DeckPitch& pitch)
        : m_decks(decks),
          m_guards(guards),
          m_menus(menus),
          m_status(status),
          m_tracks(tracks),
          m_state(state),
          m_pitch(pitch),
          m_transport(*this, *this, *this, *this, *this)
    {
    }
    // Copying is barred because m_transport is built on *this: a memberwise copy would carry a
    // transport that was constructed around the other object.
    MainDeckTransport(const MainDeckTransport&) = delete;
    MainDeckTransport& operator=(const MainDeckTransport&) = delete;

    // The reference points into this object and must not be used after it is gone.
    DeckTransport& Transport() { return m_transport; }

    bool HasDeck(int deck) const override;
    bool IsLoaded(int deck) const override;
    bool IsPlaying(int deck) const override;
    bool IsRunning(int deck) const override;
    bool FollowsStoppedDeck(int deck) const override;
    bool IsAtEnd(int deck) const override;
    bool Start(int deck) override;
    void Stop(int deck) override;

    bool RefusesStartOrStop(int deck) override;
    void Unsync(int deck) override;
    void SeekToStart(int deck) override;
    void ShowStartFailed(int deck) override;
    void CountPlay(int deck) override;
    void AudioStarted() override;
    void ShowPlaying(int deck) override;
    void ShowPaused(int deck) override;

    void JumpToStart(int deck) override;
    bool RefusesCuePause(int deck) override;
    void CuePause(int deck, unsigned long cue) override;
    bool RefusesUnsafeDeckAction(int deck) override;
    bool PanelHasDeck(int deck) const override;
    void Reset(int deck) override;
    void Clear(int deck) override;

    bool SafeLiveMode() const override;
    bool RefusesWhileHeard(int deck) override;
    void PanelJumpToStart(int deck) override;

    bool RefusesSeek() override;
    int DeckOf(long named) const override;
    void Seek(int deck, long position) override;

private:
    ShellDecks& m_decks;
    ShellGuards& m_guards;
    ShellMenus& m_menus;
    ShellStatus& m_status;
    ShellTracks& m_tracks;
    MainCommandState& m_state;
    DeckPitch& m_pitch;
    // Declared last so that it is built after the references above and destroyed before them; its
    // constructor already receives *this, whose overrides work through those references.
    DeckTransport m_transport;
};
