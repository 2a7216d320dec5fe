/*
 * Binds one Mixer to the window by implementing the six interfaces it is built on, and passes
 * itself as each of them. Callers reach the mixer through Feature(), and the mixer calls back into
 * the overrides here. Apart from the mixer, the object holds only references, so the shell's
 * ports, the command state, the deck controls and the window must all outlive it.
 */
#pragma once
// The mixer over the window: its ports reach the console, the console strip,
// the deck panels and the window's timer, menus and guards, through the
// shell's ports.

#include <cstdint>
#include <string>

#include "MainShellPorts.h"
#include "Mixer.h"

struct MainDeckControlsState;

class MainMixer final : public CrossfaderConsole,
                        public CrossfaderWindow,
                        public CrossfaderClock,
                        public MixerChannels,
                        public MixerOutputs,
                        public MixerSafeLive {
public:
    // deckControls: the crossfade's clock and the pan editor, as the window
    // has them when asked; window: the alerts' parent.
    MainMixer(ShellDecks& decks, ShellGuards& guards, ShellMenus& menus, ShellStatus& status, ShellTimers& timers,
              ShellMixing& mixing, MainCommandState& state, const MainDeckControlsState& deckControls,
              LWindow& window)
        : m_decks(decks),
          m_guards(guards),
          m_menus(menus),
          m_status(status),
          m_timers(timers),
          m_mixing(mixing),
          m_state(state),
          m_deckControls(deckControls),
          m_window(window),
          m_mixer(*this, *this, *this, *this, *this, *this)
    {
    }
    // Copying is ruled out because m_mixer is constructed over this very object; a copied mixer
    // would have no tie to the copy around it.
    MainMixer(const MainMixer&) = delete;
    MainMixer& operator=(const MainMixer&) = delete;

    // The reference is good only as long as this object lives.
    Mixer& Feature() { return m_mixer; }
    // The stored fade time of the automatic crossfade, in seconds.
    static int FadeSeconds();

    bool HasConsole() const override;
    bool IsPlaying(int deck) const override;
    int Position() const override;
    void Apply(int position) override;
    void ShowControlAt(int position) override;
    void ShowAutoFade(int deck) override;

    bool RefusesMove() override;
    bool SafeLiveMode() const override;
    void ShowSafeLiveRefusal() override;
    void BothDecksFaded() override;
    int Shift() const override;

    int64_t NowMs() override;
    std::string StoredFadeTime() const override;
    void StartTimer(unsigned ms) override;
    void StopTimer() override;

    bool PanelDeckLoaded(int deck) const override;
    void PressHeadphones(int deck) override;
    void StepVolume(int deck, bool up) override;
    void FlattenEqualiser(int deck) override;
    void ApplyEqualiser(int deck) override;
    bool HasPan(int deck) const override;
    void SetPan(int deck, bool on) override;
    void EditPan(int deck) override;

    void StepOutputVolume(int output, bool up) override;
    bool IsRecording() const override;
    bool StartRecording() override;
    void StopRecording() override;
    void ShowRecording(bool on) override;
    bool HasMicrophone() const override;
    bool MicrophoneOn() const override;
    void StartSpeaking() override;
    void StopSpeaking() override;
    void ShowMicrophone(bool on) override;
    void RevealRecordingFolder() override;

    bool RefusesInSafeLiveMode() override;

private:
    // Asked of the shell on each use and possibly null. Test the result before use, and do not
    // keep it in a member, since the shell may hand out another console later.
    DJConsole* Console() const { return m_decks.CommandConsole(); }
    DJConsoleGUI* Strip() const { return m_decks.CommandStrip(); }

    ShellDecks& m_decks;
    ShellGuards& m_guards;
    ShellMenus& m_menus;
    ShellStatus& m_status;
    ShellTimers& m_timers;
    ShellMixing& m_mixing;
    // Shared with the rest of the window and written here: Apply sets the crossfader position, and
    // EditPan changes the autoplay mode for a moment.
    MainCommandState& m_state;
    // Read at each use. A null clock means the system's steady clock, and a null pan dialog means
    // that EditPan has no editor to open.
    const MainDeckControlsState& m_deckControls;
    LWindow& m_window;
    // Declared last, so that the references above are bound before the mixer is constructed with
    // *this.
    Mixer m_mixer;
};
