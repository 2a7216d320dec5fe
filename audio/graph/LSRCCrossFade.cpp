#include "LSRCCrossFade.h"

#include "LCrossFadeSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

int LSRCCrossFade::Fade(int oldValue, int newValue, int newGain)
{
    const std::int64_t difference = static_cast<std::int64_t>(newValue) - oldValue;
    return static_cast<int>(oldValue + ((difference * newGain) >> kGainShiftBits));
}

int LSRCCrossFade::Carry(int newValue, int oldAtJunction, int newAtJunction, int newGain)
{
    const long long step = static_cast<long long>(oldAtJunction) - newAtJunction;
    const long long offset = (step * (kGainUnityQ24 - newGain)) >> kGainShiftBits;
    const int lowest = std::min({newValue, oldAtJunction, -kPeakCeiling16Bit});
    const int highest = std::max({newValue, oldAtJunction, kPeakCeiling16Bit});
    return static_cast<int>(std::clamp<long long>(newValue + offset, lowest, highest));
}

int LSRCCrossFade::PredictNext(int last, int beforeLast)
{
    return static_cast<int>(std::clamp<long long>(2LL * last - beforeLast, std::min(last, -kPeakCeiling16Bit),
                                                  std::max(last, kPeakCeiling16Bit)));
}

LSRCCrossFade::LSRCCrossFade(const LSoundSource& source, LCrossFadeSource& fadeOwner)
    : LSoundProcessBase(source), owner(fadeOwner)
{
}

void LSRCCrossFade::FadeFromHistory(int* values, int firstFrame, int frames, int totalFrames, int droppedFrames)
{
    const int* history = owner.history.get();
    for (int f = 0; f < frames; ++f) {
        const int at = firstFrame + f;
        const int newGain = NewGain(at, totalFrames);
        for (int k = 0; k < channels; ++k) {
            int& v = values[f * channels + k];
            if (at < droppedFrames) {
                const long index = (static_cast<long>(owner.writeIndex) + static_cast<long>(f) * channels + k) %
                                   LCrossFadeSource::kHistoryValues;
                if (at == droppedFrames - 1) {
                    junctionOld[k] = history[index];
                    junctionNew[k] = v;
                }
                v = Fade(history[index], v, newGain);
                continue;
            }
            if (at == 0) {
                junctionOld[k] = predictedOld[k];
                junctionNew[k] = v;
            }
            v = Carry(v, junctionOld[k], junctionNew[k], newGain);
        }
    }
}

void LSRCCrossFade::PredictOldAudio()
{
    const int* history = owner.history.get();
    auto at = [&](int back, int k) {
        long index = (static_cast<long>(owner.writeIndex) - static_cast<long>(back) * channels + k) %
                     LCrossFadeSource::kHistoryValues;
        if (index < 0)
            index += LCrossFadeSource::kHistoryValues;
        return index;
    };
    for (int k = 0; k < channels; ++k)
        predictedOld[k] = PredictNext(history[at(1, k)], history[at(2, k)]);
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
    // Too many channels to record (or no memory for the history): pass
    // straight through.
    if (channels > kMaxFadeChannels || !owner.history) {
        upstream.Read(buffer, frames);
        owner.fadeRequest.store(false, std::memory_order_relaxed);
        return;
    }
    // The fade spans the whole read, but reads the history no further than
    // the audio dropped: beyond that it holds nothing the device was about to
    // play. Less dropped than the shortest fade, the rest of the shortest
    // fade carries away the step left where the dropped audio ends (where the
    // new audio equals the old there, nothing is left to carry).
    const bool fade = owner.fadeRequest.exchange(false, std::memory_order_acq_rel) && frames > 0;
    const int droppedFrames = owner.fresh ? frames : owner.droppedAhead / channels;
    const int fadeFrames = !fade ? 0 : FadeFrames(frames, droppedFrames);
    if (fade && droppedFrames == 0)
        PredictOldAudio();
    // The new audio goes straight into the caller's buffer: each block is
    // then copied once, into the history, rather than through a scratch too.
    upstream.Read(buffer, frames);
    if (fadeFrames > 0)
        FadeFromHistory(buffer, 0, fadeFrames, fadeFrames, droppedFrames);
    Record(buffer, frames * channels);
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
