#pragma once
// Renders a Standard MIDI File through a General MIDI software synthesiser.
// Nothing plays by itself: every Render advances the sequence by exactly the
// frames rendered, so the same calls give the same audio.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MidiFileSynth {
public:
    static constexpr int kChannels = 2;
    static constexpr const char* kSoundFontVariable = "VORN_SOUNDFONT";

    // The General MIDI SoundFont to use: the variable's file when it names
    // one, else the first installed of the distribution's sets; empty when
    // there is none.
    static std::string FindSoundFont();

    // A synthesiser at `rate` playing the file's bytes (already checked by
    // the caller) from its start. Null with a reason in `error` when no
    // SoundFont is installed or the synthesiser cannot be set up.
    static std::unique_ptr<MidiFileSynth> Open(std::vector<uint8_t> file, int rate, std::string& error);

    ~MidiFileSynth();
    MidiFileSynth(const MidiFileSynth&) = delete;
    MidiFileSynth& operator=(const MidiFileSynth&) = delete;

    // Renders `frames` interleaved stereo frames, full scale 1.0, and advances
    // the sequence by them. Allocates nothing.
    void Render(float* interleaved, int frames);
    // Back to the start of the sequence: what follows equals a render from a
    // new synthesiser. Sets up a new synthesiser, so it allocates. False (and
    // the old one kept) when that fails.
    bool Rewind();
    // Moves the sequence to `tick`: the voices sounding now stop, programs,
    // controllers and tempo are those in force at the tick, and notes that
    // began before it are not heard. Cheap (no audio is rendered); allocates
    // only when the sequence had ended and a new synthesiser is set up.
    bool SeekToTick(int tick);

private:
    struct State;
    MidiFileSynth(std::vector<uint8_t> file, std::string soundFont, int rate);
    std::unique_ptr<State> NewState(std::string& error) const;
    void RenderBlock();

    std::vector<uint8_t> mFile;
    std::string mSoundFont;
    int mRate;
    std::unique_ptr<State> mState;
};

} // namespace platform
