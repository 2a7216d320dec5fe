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
// sequence too, at a cost that does not grow with the distance: a short seek
// forward, a seek back within the kept history and any seek into the first
// kSeekPrerollFrames give exactly what a read from the start would; a longer
// one restarts the sequence kSeekPrerollFrames before the target, with the
// programs and controllers in force there, so that only notes begun before
// that pre-roll are missing (and events may fall a block of 64 frames apart
// from where a straight read has them).
class LMIDIFileSourceBase : public LSoundSourceBase {
public:
    static constexpr int kRateHz = 44100;
    static constexpr unsigned char kChannels = 2;
    static constexpr int kCeiling = 0x200000;
    static constexpr double kTailBeats = 8.0;
    static constexpr double kGraphFullScale = 524288.0; // 2^19: synthesiser full scale
    // The last frames rendered are kept, so that a seek back by up to this
    // much (a player's resync) replays them instead of rendering anew.
    static constexpr int kHistoryFrames = 2 * kRateHz;
    // A seek forward by up to this much renders up to the target.
    static constexpr int kExactSeekFrames = kRateHz / 4;
    // A longer seek restarts the sequence this much before the target and
    // renders up to it, so that the notes of that stretch sound there.
    static constexpr int kSeekPrerollFrames = kRateHz / 2;

    // A file that cannot be read gets status 4, one that is not a well-formed
    // MIDI file status 3, and no synthesiser or SoundFont status 5; such a
    // source has end 0 and GetErrorText says why.
    explicit LMIDIFileSourceBase(const char* path);
    ~LMIDIFileSourceBase() override;

    // Feeder thread: renders in place, allocates nothing.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    // Under the player lock: costs at most a new synthesiser and the render
    // of kSeekPrerollFrames, wherever the frame is.
    void Seek(int frame) override;

    const char* GetErrorText() const { return errorText.c_str(); }
    // The length in frames of a sequence at the source's rate.
    static int LengthFrames(const LMIDIFileSequence& sequence);

private:
    bool Load(const char* path, std::vector<uint8_t>& file);
    // Renders frames at synthFrame into buffer and keeps them in the history.
    void RenderLive(int* buffer, int frames);
    void ReplayHistory(int* buffer, int frames);
    void SkipFrames(int frames);
    bool RestartAt(int frame);

    LMIDIFileSequence sequence;   // the tempo map, for the tick of a frame
    std::unique_ptr<platform::MidiFileSynth> synth;
    std::vector<float> scratch;   // one Read's worth of rendered frames
    std::vector<int> skipped;     // where frames rendered by a seek go
    std::vector<int> history;     // ring of the last kHistoryFrames frames, by frame number
    int historyFrames = 0;        // kept frames, ending at synthFrame
    int position = 0;             // never beyond synthFrame
    int end = 0;
    int synthFrame = 0;           // the frame the synthesiser renders next
    std::string errorText;
};
