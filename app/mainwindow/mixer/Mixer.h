#pragma once
// The mixer: the crossfader, each deck's channel (headphones, volume,
// equaliser, stereo pan and its editor), the master and headphone volumes,
// recording and the microphone; its command rows and the panels' messages
// for them.

#include "Crossfader.h"

class CommandTable;

// A deck's channel on its panel and the console.
class MixerChannels {
public:
    virtual ~MixerChannels() = default;
    // The window has a console to mix on.
    virtual bool HasConsole() const = 0;
    // The deck's panel shows a loaded engine deck.
    virtual bool PanelDeckLoaded(int deck) const = 0;
    // The panel's headphone button, as if pressed.
    virtual void PressHeadphones(int deck) = 0;
    // The panel's volume slider one key's step up or down.
    virtual void StepVolume(int deck, bool up) = 0;
    // The panel's equaliser back to flat.
    virtual void FlattenEqualiser(int deck) = 0;
    // The panel's equaliser onto the console's deck.
    virtual void ApplyEqualiser(int deck) = 0;
    virtual bool HasPan(int deck) const = 0;
    // The console's stereo pan, then the controls and the menus' marks.
    virtual void SetPan(int deck, bool on) = 0;
    // The pan curve editor on the deck; the decks stop while it previews.
    virtual void EditPan(int deck) = 0;
};

// The console's outputs, its recorder and the microphone.
class MixerOutputs {
public:
    virtual ~MixerOutputs() = default;
    static constexpr int kMaster = 0, kHeadphones = 1;
    // The strip's slider of output one key's step up or down.
    virtual void StepOutputVolume(int output, bool up) = 0;
    virtual bool IsRecording() const = 0;
    // False when the recording could not start.
    virtual bool StartRecording() = 0;
    virtual void StopRecording() = 0;
    // The menu's mark and the strip's record button; a recording that
    // started is timed.
    virtual void ShowRecording(bool on) = 0;
    // The console and the strip that switch the microphone are there.
    virtual bool HasMicrophone() const = 0;
    virtual bool MicrophoneOn() const = 0;
    virtual void StartSpeaking() = 0;
    virtual void StopSpeaking() = 0;
    // The menu's mark and the strip's microphone button.
    virtual void ShowMicrophone(bool on) = 0;
    // The recordings' folder in the file manager, or why it cannot be shown.
    virtual void RevealRecordingFolder() = 0;
};

// Safe Live Mode as the mixer meets it.
class MixerSafeLive {
public:
    virtual ~MixerSafeLive() = default;
    // Refuses what would interrupt the show (the pan editor stops the
    // decks), telling the user why.
    virtual bool RefusesInSafeLiveMode() = 0;
};

class Mixer {
public:
    static constexpr const char* kOwner = "mixer";

    Mixer(CrossfaderConsole& console, CrossfaderWindow& window, CrossfaderClock& clock, MixerChannels& channels,
          MixerOutputs& outputs, MixerSafeLive& safeLive)
        : m_crossfader(console, window, clock), m_channels(channels), m_outputs(outputs), m_safeLive(safeLive)
    {
    }

    Crossfader& Crossfade() { return m_crossfader; }
    const Crossfader& Crossfade() const { return m_crossfader; }

    void ToggleHeadphones(int deck);
    void StepVolume(int deck, bool up);
    void ResetEqualiser(int deck);
    // The panel's equaliser onto the console.
    void ApplyEqualiser(int deck);
    // Switches the deck's stereo pan over.
    void TogglePan(int deck);
    void EditPan(int deck);
    void StepOutputVolume(int output, bool up);
    // Starts or stops recording.
    void Record();
    void ToggleMicrophone();
    void RevealRecordingFolder() { m_outputs.RevealRecordingFolder(); }

    // The crossfader's, the decks' channel, the output volumes', Record,
    // Microphone and Open Recording Folder rows, and the panels' crossfader,
    // pan, equaliser, record and microphone messages. False when the table
    // refused one.
    bool Register(CommandTable& table);

private:
    bool RegisterCrossfader(CommandTable& table);
    bool RegisterChannels(CommandTable& table);
    bool RegisterOutputs(CommandTable& table);
    bool RegisterMessages(CommandTable& table);

    Crossfader m_crossfader;
    MixerChannels& m_channels;
    MixerOutputs& m_outputs;
    MixerSafeLive& m_safeLive;
};
