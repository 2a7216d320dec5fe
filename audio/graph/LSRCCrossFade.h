#pragma once
#include "LSoundProcessBase.h"

#include <algorithm>

class LCrossFadeSource;

// The last stage of a player's chain: records what it delivers in its owner's
// history and, on request, fades one block from the recorded audio (the audio a
// resync dropped) into the audio of the new chain. Where the two are equal the
// fade leaves the audio as it is. Less dropped than the shortest fade (a feeder
// that fell behind), the step left where the dropped audio ends dies away over
// the rest of the shortest fade; nothing dropped, the old audio is the last
// frame played carried on along its slope.
class LSRCCrossFade : public LSoundProcessBase {
public:
    static constexpr int kMaxFadeChannels = 32;
    static constexpr int kGainUnityQ24 = 0x1000000;
    static constexpr int kGainShiftBits = 24;
    static constexpr int kShortestFadeFrames = 128;  // about 3 ms at 44.1 kHz

    LSRCCrossFade(const LSoundSource& source, LCrossFadeSource& owner);

    // The seam's arithmetic, shared with whatever copies the output and must
    // hold what the device heard (the mix recorder).
    // Frames a fade lasts in a block of `frames` after `droppedFrames` were dropped.
    static int FadeFrames(int frames, int droppedFrames)
    {
        return std::min(frames, std::max(droppedFrames, int(kShortestFadeFrames)));
    }
    // Frame `at` of a fade: what the new audio weighs (Q24).
    static int NewGain(int at, int fadeFrames) { return kGainUnityQ24 / fadeFrames * at; }
    // old + (new - old) x gain: a fade between two equal signals gives that
    // signal back exactly, whatever the gain (a resync that changed nothing
    // fades the audio into itself and must not touch a sample). The result
    // lies between old and new, so it needs no limiting.
    static int Fade(int oldValue, int newValue, int newGain);
    // Past the dropped audio: the new audio, offset by the step left at the
    // junction (old minus new there) as much as the old audio still weighs;
    // no louder than the 16-bit ceiling, the new audio or the old at the
    // junction, so that a limited chain stays within its ceiling.
    static int Carry(int newValue, int oldAtJunction, int newAtJunction, int newGain);
    // What the old audio would have been next: the last value carried on
    // along its slope, no louder than the 16-bit ceiling or the last value.
    static int PredictNext(int last, int beforeLast);

    // Runs on the feeder thread: no allocation.
    void Read(int* buffer, int frames) override;
    // Moves the history's write index with the position, so that seeking back by the
    // queued frames points it at the audio just dropped.
    void Seek(int frame) override;

private:
    void FadeFromHistory(int* values, int firstFrame, int frames, int totalFrames, int droppedFrames);
    // With nothing dropped: what the old audio would have been next, the last
    // frame played carried on along its slope.
    void PredictOldAudio();
    void Record(const int* values, int count);

    LCrossFadeSource& owner;
    int predictedOld[kMaxFadeChannels] = {};
    // The old and the new audio where the dropped audio ends: the step
    // between them dies away over the rest of the fade.
    int junctionOld[kMaxFadeChannels] = {};
    int junctionNew[kMaxFadeChannels] = {};
};
