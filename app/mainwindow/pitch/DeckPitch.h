#pragma once
// A deck's pitch and nudge, pitch lock, beat sync, strict-beat (FreeStyle)
// and vinyl modes, the MIDI scratch mode, and a drag on its waveform: a
// scratch, or on a playing deck outside vinyl mode a bend of its pitch that
// ends back at the pitch of the moment of touch; its command rows and the
// panel's messages for them.

class CommandTable;

// The console's decks as pitch, sync and scratch read them.
class PitchDecks {
public:
    virtual ~PitchDecks() = default;
    virtual bool HasDeck(int deck) const = 0;
    virtual bool IsPlaying(int deck) const = 0;
    // Following the other deck's tempo.
    virtual bool IsSynced(int deck) const = 0;
    // In strict-beat mode on a track with a beat: a synced deck keeps its
    // sync when the hand moves its pitch.
    virtual bool KeepsBeat(int deck) const = 0;
    // Vinyl mode: a drag scratches a playing deck instead of bending it.
    virtual bool IsVinyl(int deck) const = 0;
    virtual bool IsScratching(int deck) const = 0;
    // The deck its panel shows has the pitch lock on.
    virtual bool IsPitchLocked(int deck) const = 0;
    // The track's last output sample.
    virtual int EndSample(int deck) const = 0;
};

// What pitch and sync change on the console.
class PitchConsole {
public:
    virtual ~PitchConsole() = default;
    // False when the console refused it.
    virtual bool SetPitch(int deck, int pitch) = 0;
    virtual bool NudgePitch(int deck, int pitch) = 0;
    virtual void SetPitchLock(int deck, bool on) = 0;
    // 0 when the deck follows the other now, else why not (the panel's alert).
    virtual int Sync(int deck) = 0;
    virtual void Unsync(int deck) = 0;
    // Each returns the mode it set.
    virtual bool ToggleStrictBeat(int deck) = 0;
    virtual bool ToggleVinyl(int deck) = 0;
};

// The deck's panel and what shows a sync.
class PitchPanels {
public:
    virtual ~PitchPanels() = default;
    // The pitch slider's position kept for the end of a bend, and read back
    // (the centre without a panel).
    virtual void KeepSliderPitch(int deck) = 0;
    virtual int KeptPitch(int deck) const = 0;
    virtual void ShowPitch(int deck, int pitch) = 0;
    // After the hand ended a sync: the deck takes the panel's pitch.
    virtual void ApplyPanelPitch(int deck) = 0;
    virtual void ShowPitchLock(int deck) = 0;
    virtual void ShowSyncAlert(int deck, int reason) = 0;
    // The panel's pitch, the sync display and the menus after a sync changed.
    virtual void ShowSync(int deck) = 0;
    // The console moved the deck's pitch: a synced deck's panel shows it, a
    // free deck's applies its own; then the sync display and cue texts.
    virtual void ShowEnginePitch(int deck, bool synced) = 0;
};

// The console's scratch of a deck and what shows it.
class PitchScratching {
public:
    virtual ~PitchScratching() = default;
    // Autoplay's refusal (in either mode), telling the user why.
    virtual bool RefusesScratch() = 0;
    // Safe Live Mode's refusal of an action on a deck that can be heard,
    // telling the user why.
    virtual bool RefusesUnsafeDeck(int deck) = 0;
    virtual void StartScratch(int deck, int sample) = 0;
    virtual void ScratchTo(int deck, int sample) = 0;
    virtual void EndScratch(int deck) = 0;
    // The panel's loop held or resumed, and its Play and Pause buttons.
    virtual void ShowScratching(int deck, bool on) = 0;
    // The panel's waveform and time, and the sync display, at sample.
    virtual void ShowScratchAt(int deck, int sample) = 0;
};

// The deck's modes as the panel, the menus and the MIDI commands show them.
class PitchModes {
public:
    virtual ~PitchModes() = default;
    virtual void ShowStrictBeat(int deck, bool strict) = 0;
    virtual void ShowVinyl(int deck, bool on) = 0;
    // The MIDI scratch mode: a jog wheel scratches the deck.
    virtual bool MidiScratchMode(int deck) const = 0;
    virtual void TurnOnMidiScratchMode(int deck) = 0;
    virtual void BeginMidiScratch(int deck) = 0;
    // Ends the mode and any scratch it runs.
    virtual void EndMidiScratchMode(int deck) = 0;
};

class DeckPitch {
public:
    static constexpr const char* kOwner = "deck pitch";
    // Pitch slider units a unit of a bending drag moves.
    static constexpr int kBendPitchPerUnit = 10;
    static constexpr int kPitchMax = 1000;

    DeckPitch(PitchDecks& decks, PitchConsole& console, PitchPanels& panels, PitchScratching& scratching,
              PitchModes& modes)
        : m_decks(decks), m_console(console), m_panels(panels), m_scratching(scratching), m_modes(modes)
    {
    }

    // A synced deck outside strict-beat mode (or without a beat) leaves the
    // sync to follow the hand.
    void Pitch(int deck, int pitch);
    // Within the slider's range; the slider of a synced deck stays.
    void Nudge(int deck, int pitch);
    void PitchLock(int deck, bool on);
    void Sync(int deck);
    void Unsync(int deck);
    void SyncToggle(int deck);
    void ToggleStrictBeat(int deck);
    void ToggleVinyl(int deck);
    void ToggleMidiScratchMode(int deck);
    // The console changed the deck's pitch itself.
    void PitchChanged(int deck);

    // A drag on the deck's waveform; sample in output samples (a bend's
    // units while bending).
    void BeginScratch(int deck, int sample);
    void Scratch(int deck, int sample);
    void EndScratch(int deck);
    // A MIDI jog's bend: the pitch kept; the end of the scratch restores it.
    void BeginBend(int deck);
    // A MIDI scratch starts: the drag no longer bends.
    void CancelBend(int deck);
    bool IsBending(int deck) const;

    // Sync, FreeStyle, Vinyl, Pitch Lock and Scratch Mode A and B, and the
    // panel's pitch, nudge, sync, pitch lock, beat mode, vinyl and scratch
    // messages. False when the table refused one.
    bool Register(CommandTable& table);

private:
    bool Usable(int deck) const;

    PitchDecks& m_decks;
    PitchConsole& m_console;
    PitchPanels& m_panels;
    PitchScratching& m_scratching;
    PitchModes& m_modes;
    bool m_bending[2] = { false, false };
};
