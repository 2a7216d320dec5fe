#include "LSRCCrossFade.h"

#include "LCrossFadeSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// old + (new - old) x gain, gain in Q24: a fade between two equal signals gives
// that signal back exactly, whatever the gain (a resync that changed nothing
// fades the audio into itself and must not touch a sample). The result lies
// between old and new, so it needs no limiting.
int FadeQ24(int oldValue, int newValue, int gain)
{
    const std::int64_t difference = static_cast<std::int64_t>(newValue) - oldValue;
    return static_cast<int>(oldValue + ((difference * gain) >> LSRCCrossFade::kGainShiftBits));
}

} // namespace

LSRCCrossFade::LSRCCrossFade(const LSoundSource& source, LCrossFadeSource& fadeOwner)
    : LSoundProcessBase(source), owner(fadeOwner), scratch(new int[kScratchValues])
{
}

void LSRCCrossFade::FadeFromHistory(int* values, int firstFrame, int frames, int totalFrames)
{
    const int step = kGainUnityQ24 / totalFrames;
    const int* history = owner.history.get();
    for (int f = 0; f < frames; ++f) {
        const int at = firstFrame + f;
        const int newGain = step * at;
        for (int k = 0; k < channels; ++k) {
            const long index = (static_cast<long>(owner.writeIndex) + static_cast<long>(f) * channels + k) %
                               LCrossFadeSource::kHistoryValues;
            int& v = values[f * channels + k];
            v = FadeQ24(history[index], v, newGain);
        }
    }
}

void LSRCCrossFade::Record(const int* values, int count)
{
    int* history = owner.history.get();
    while (count > 0) {
        const int piece = std::min(count, LCrossFadeSource::kHistoryValues - owner.writeIndex);
        std::memcpy(history + owner.writeIndex, values, sizeof(int) * piece);
        owner.writeIndex = (owner.writeIndex + piece) % LCrossFadeSource::kHistoryValues;
        owner.droppedAhead = 0;
        owner.fresh = false;
        values += piece;
        count -= piece;
    }
}

void LSRCCrossFade::Read(int* buffer, int frames)
{
    // 1. Too many channels to record (or no memory for the history): pass
    // straight through.
    if (channels > kMaxFadeChannels || !owner.history) {
        upstream.Read(buffer, frames);
        owner.fadeRequest.store(false, std::memory_order_relaxed);
        return;
    }
    // The fade spans the whole read, but no more of it than the audio dropped:
    // beyond that the history holds nothing the device was about to play.
    const bool fade = owner.fadeRequest.exchange(false, std::memory_order_acq_rel) && frames > 0;
    const int fadeFrames = !fade ? 0 : owner.fresh ? frames : std::min(frames, owner.droppedAhead / channels);
    // The scratch holds 8192 frames of 32 channels; larger reads go in pieces.
    const int pieceFrames = kScratchValues / channels;
    for (int done = 0; done < frames;) {
        const int n = std::min(pieceFrames, frames - done);
        // 2.
        upstream.Read(scratch.get(), n);
        // 3.
        if (done < fadeFrames)
            FadeFromHistory(scratch.get(), done, std::min(n, fadeFrames - done), fadeFrames);
        // 4. and 5.
        Record(scratch.get(), n * channels);
        std::memcpy(buffer + static_cast<long>(done) * channels, scratch.get(), sizeof(int) * n * channels);
        done += n;
    }
}

void LSRCCrossFade::Seek(int frame)
{
    const std::int64_t before = upstream.GetPositionSample();
    upstream.Seek(frame);
    const std::int64_t moved = (static_cast<std::int64_t>(frame) - before) * channels;
    const std::int64_t ahead = std::clamp<std::int64_t>(owner.droppedAhead - moved, 0, LCrossFadeSource::kHistoryValues);
    owner.droppedAhead = static_cast<int>(ahead);
    std::int64_t index = (owner.writeIndex + moved) % LCrossFadeSource::kHistoryValues;
    if (index < 0)
        index += LCrossFadeSource::kHistoryValues;
    owner.writeIndex = static_cast<int>(index);
}
