#pragma once

#include "LMIDIFileSequence.h"
#include "LSoundSourceBase.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class MidiFileSynth;
}

// A Standard MIDI File as a sound source of 44.1 kHz stereo: every Read
// renders exactly the frames asked through the General MIDI synthesiser, so
// the same reads give the same audio. The length is the longest track plus 8
// beats for releases, through the file's tempo map. Seeking moves the
// sequence too: what a read after Seek(n) gives equals a read from the start
// that skipped n frames.
class LMIDIFileSourceBase : public LSoundSourceBase {
public:
    static constexpr int kRateHz = 44100;
    static constexpr unsigned char kChannels = 2;
    static constexpr int kCeiling = 0x200000;
    static constexpr double kTailBeats = 8.0;
    static constexpr double kGraphFullScale = 524288.0; // 2^19: synthesiser full scale

    // A file that cannot be read gets status 4, one that is not a well-formed
    // MIDI file status 3, and no synthesiser or SoundFont status 5; such a
    // source has end 0 and GetErrorText says why.
    explicit LMIDIFileSourceBase(const char* path);
    ~LMIDIFileSourceBase() override;

    // Feeder thread: renders in place, allocates nothing.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    // Renders from the current point (or from the start, when seeking back)
    // up to the frame: its cost grows with the distance.
    void Seek(int frame) override;

    const char* GetErrorText() const { return errorText.c_str(); }
    // The length in frames of a sequence at the source's rate.
    static int LengthFrames(const LMIDIFileSequence& sequence);

private:
    bool Load(const char* path, std::vector<uint8_t>& file);
    void Render(int* buffer, int frames);
    void SkipFrames(int frames);

    std::unique_ptr<platform::MidiFileSynth> synth;
    std::vector<float> scratch; // one Read's worth of rendered frames
    int position = 0;
    int end = 0;
    int synthFrame = 0; // the frame the synthesiser renders next
    std::string errorText;
};
