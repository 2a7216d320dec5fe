#include "LCARingBuffer.h"

#include "LBufferLevels.h"
#include "LSoundSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The unwrapped indices map onto the ring through their remainder.
static_assert((1ull << 32) % LCARingBuffer::kRingSamples == 0);

LCARingBuffer::LCARingBuffer() : data(static_cast<int*>(std::calloc(kRingSamples, sizeof(int))))
{
    SetChannels(2);
}

void LCARingBuffer::SetChannels(unsigned char count)
{
    channels = count ? count : 1;
    capacityFrames = sampleCapacity / channels;
    readScratch.assign(static_cast<size_t>(kChunkFrames) * channels, 0);
    writeScratch.assign(static_cast<size_t>(kChunkFrames) * channels, 0);
}

namespace {

// Samples from `from` to `to` on the unwrapped indices; negative when `to` is behind.
inline int32_t Distance(uint32_t from, uint32_t to)
{
    return static_cast<int32_t>(to - from);
}

} // namespace

uint32_t LCARingBuffer::QueuedSamples() const
{
    const uint32_t w = writeIndex.load(std::memory_order_acquire);
    const uint32_t r = readIndex.load(std::memory_order_acquire);
    return static_cast<uint32_t>(std::clamp<int32_t>(Distance(r, w), 0, static_cast<int32_t>(sampleCapacity)));
}

uint32_t LCARingBuffer::QueuedFramesAfter(uint32_t readAt) const
{
    const uint32_t w = writeIndex.load(std::memory_order_acquire);
    return static_cast<uint32_t>(std::clamp<int32_t>(Distance(readAt, w), 0, static_cast<int32_t>(sampleCapacity))) /
           channels;
}

uint32_t LCARingBuffer::FreeSamples() const
{
    return sampleCapacity - 1 - QueuedSamples();
}

void LCARingBuffer::Write(LSoundSource& source, int frames)
{
    int n = std::min(frames, source.GetEndSample() - source.GetPositionSample());
    while (n > 0) {
        const int k = std::min(n, kChunkFrames);
        source.Read(writeScratch.data(), k);
        const uint32_t samples = static_cast<uint32_t>(k) * channels;
        uint32_t w = writeIndex.load(std::memory_order_relaxed);
        // A consumer that read past a shortened queue waits here for new audio.
        const uint32_t r = readIndex.load(std::memory_order_acquire);
        if (Distance(w, r) > 0)
            w = r;
        const uint32_t at = w % sampleCapacity;
        const uint32_t first = std::min(samples, sampleCapacity - at);
        std::memcpy(&data[at], writeScratch.data(), first * sizeof(int));
        std::memcpy(&data[0], writeScratch.data() + first, (samples - first) * sizeof(int));
        writeIndex.store(w + samples, std::memory_order_release);
        n -= k;
    }
}

signed char LCARingBuffer::LevelOfMeanSquare(unsigned int ms)
{
    if (ms == 0)
        return kLevelSilenceDb;
    const long level = std::lround(10.0 * std::log10(static_cast<double>(ms) / kFullScaleMeanSquare));
    if (level > kLevelMaxDb)
        return kLevelMaxDb;
    if (level <= kLevelSilenceDb - 1)
        return kLevelSilenceDb;
    return static_cast<signed char>(level);
}

void LCARingBuffer::Read(int32_t* out, unsigned long* bytes, int frames, int gain,
                         LDBMultiChannel<LdB<signed char>>& levels)
{
    *bytes = 0;
    while (frames > 0) {
        const int k = std::min(frames, kChunkFrames);
        const uint32_t samples = static_cast<uint32_t>(k) * channels;
        const uint32_t r = readIndex.load(std::memory_order_relaxed);
        const uint32_t at = r % sampleCapacity;
        const uint32_t first = std::min(samples, sampleCapacity - at);
        std::memcpy(readScratch.data(), &data[at], first * sizeof(int));
        std::memcpy(readScratch.data() + first, &data[0], (samples - first) * sizeof(int));
        readIndex.store(r + samples, std::memory_order_release);

        for (int c = 0; c < channels; ++c)
            levels[c] = LevelOfMeanSquare(GetBufferMeanSquareChan(static_cast<unsigned char>(c), readScratch.data(), k, channels));
        GainAudioBufferQuick(gain, readScratch.data(), static_cast<int>(samples));
        // Out of the graph's scale into the device's full 32 bits, held within
        // range so a gain above unity cannot wrap.
        for (uint32_t i = 0; i < samples; ++i)
            out[i] = std::clamp(readScratch[i], kGraphSampleLowest, kGraphSampleHighest) * (1 << kOutputShiftBits);
        *bytes += samples * sizeof(int32_t);
        out += samples;
        frames -= k;
    }
}

uint32_t LCARingBuffer::ClaimFrames(uint32_t frames)
{
    const uint32_t r = readIndex.load(std::memory_order_relaxed);
    // Claim first, then look at the write index (both sequentially
    // consistent): a producer shortening the queue at the same time either
    // sees the claim or is seen by this look.
    claimIndex.store(r + frames * channels, std::memory_order_seq_cst);
    const uint32_t w = writeIndex.load(std::memory_order_seq_cst);
    const int32_t queued = std::clamp<int32_t>(Distance(r, w), 0, static_cast<int32_t>(sampleCapacity));
    return std::min(frames, static_cast<uint32_t>(queued) / channels);
}

int LCARingBuffer::KeepFramesAfter(uint32_t readAt, int frames)
{
    const uint32_t kept = static_cast<uint32_t>(std::max(frames, 0)) * channels;
    const uint32_t w = writeIndex.load(std::memory_order_relaxed);
    // Never lengthens the queue: what lies past the write index is stale.
    if (Distance(readAt, w) <= static_cast<int32_t>(kept))
        return 0;
    const uint32_t end = readAt + kept;
    writeIndex.store(end, std::memory_order_seq_cst);
    // A read under way past the new end takes the old audio it claimed; the
    // queue then ends where that read ends (at most where it ended before).
    const uint32_t claim = claimIndex.load(std::memory_order_seq_cst);
    if (Distance(end, claim) <= 0)
        return 0;
    const uint32_t extended = Distance(claim, w) < 0 ? w : claim;
    writeIndex.store(extended, std::memory_order_release);
    return static_cast<int>(static_cast<uint32_t>(Distance(end, extended)) / channels);
}
