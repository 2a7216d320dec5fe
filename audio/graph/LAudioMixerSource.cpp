/*
 * Reads one source for the mixer and keeps its latest frames in a ring, so that a short move back
 * can be served from memory. Read copies kept frames first while replaying, takes the rest from
 * the source and passes that to Keep; Seek merely moves replayAt when the ring still covers the
 * frame. This holds only while the source stands at keptEnd, so a source found elsewhere has its
 * ring emptied through ForgetKept.
 */
#include "LAudioMixerSource.h"

#include <algorithm>
#include <cstring>

LAudioMixerSource::LAudioMixerSource(const LSoundSource& input, int inputId)
    : id(inputId), source(input), gains(new std::atomic<signed char>[kMaxChannels * kMaxChannels]),
      routes(new int[kMaxChannels * kMaxChannels])
{
    kept.reset(new int[kKeptSamples]);
    ForgetKept();
    for (int i = 0; i < kMaxChannels * kMaxChannels; ++i)
        gains[i].store(0, std::memory_order_relaxed);
    std::fill(routes.get(), routes.get() + kMaxChannels * kMaxChannels, kNoRoute);
}

void LAudioMixerSource::AddRoute(int inputChannel, int outputChannel)
{
    int* row = routes.get() + inputChannel * kMaxChannels;
    for (int i = 0; i < kMaxChannels; ++i) {
        if (row[i] == outputChannel)
            return;
        if (row[i] == kNoRoute) {
            row[i] = outputChannel;
            return;
        }
    }
}

void LAudioMixerSource::RemoveRoute(int inputChannel, int outputChannel)
{
    int* row = routes.get() + inputChannel * kMaxChannels;
    for (int i = 0; i < kMaxChannels && row[i] != kNoRoute; ++i) {
        if (row[i] != outputChannel)
            continue;
        // Removing 5 from 2, 5, 7, -1 gives 2, 7, -1. The shift leaves the last entry doubled, so
        // it is cleared separately, which matters when the row was full.
        std::copy(row + i + 1, row + kMaxChannels, row + i);
        row[kMaxChannels - 1] = kNoRoute;
        return;
    }
}

void LAudioMixerSource::ForgetKept()
{
    // Whole frames only: 131072 samples give 65536 stereo frames or 21845 of six channels. The max
    // avoids a division by zero for a source reporting 0 channels.
    keptFrames = kKeptSamples / std::max<int>(1, source.GetChannels());
    keptStart = keptEnd = replayAt = source.GetPositionSample();
    replaying = false;
}

int LAudioMixerSource::GetPosition() const
{
    return replaying && SourceStillAtKeptEnd() ? static_cast<int>(replayAt) : source.GetPositionSample();
}

void LAudioMixerSource::Seek(int frame, bool replay)
{
    if (replay && SourceStillAtKeptEnd() && frame >= keptStart && frame <= keptEnd) {
        replayAt = frame;
        // At keptEnd itself nothing is left to replay, and the next Read goes straight to the
        // source.
        replaying = frame < keptEnd;
        return;
    }
    // A source its owner has just placed there (a new chain) is not primed again.
    if (replay && source.GetPositionSample() == frame) {
        ForgetKept();
        return;
    }
    source.Seek(frame);
    ForgetKept();
}

void LAudioMixerSource::Read(int* buffer, int frames)
{
    const size_t channels = source.GetChannels();
    // The owner moved the source since: what was kept no longer leads to it.
    if (!SourceStillAtKeptEnd())
        ForgetKept();
    if (replaying) {
        const int n = static_cast<int>(std::min<long long>(frames, keptEnd - replayAt));
        // Adding keptFrames before the second modulo keeps the slot in range for negative
        // positions: -3 in a ring of 65536 gives 65533.
        const size_t from = static_cast<size_t>(((replayAt % keptFrames) + keptFrames) % keptFrames);
        // A run may cross the ring's end: from slot 65000 of 65536, 1000 frames split into 536
        // there and 464 from slot 0.
        const size_t first = std::min(static_cast<size_t>(n), static_cast<size_t>(keptFrames) - from);
        std::memcpy(buffer, kept.get() + from * channels, first * channels * sizeof(int));
        std::memcpy(buffer + first * channels, kept.get(), (static_cast<size_t>(n) - first) * channels * sizeof(int));
        replayAt += n;
        replaying = replayAt < keptEnd;
        buffer += static_cast<size_t>(n) * channels;
        frames -= n;
    }
    if (frames <= 0)
        return;
    const int before = source.GetPositionSample();
    source.Read(buffer, frames);
    const int after = source.GetPositionSample();
    // Only audio that continues what is kept, position for position, is kept
    // (a loop that wraps starts afresh).
    if (after != static_cast<long long>(before) + frames) {
        ForgetKept();
        return;
    }
    Keep(buffer, frames);
}

void LAudioMixerSource::Keep(const int* buffer, int frames)
{
    const size_t channels = source.GetChannels();
    for (int done = 0; done < frames;) {
        const size_t at = static_cast<size_t>(((keptEnd % keptFrames) + keptFrames) % keptFrames);
        const int n = static_cast<int>(std::min(static_cast<size_t>(frames - done), static_cast<size_t>(keptFrames) - at));
        std::memcpy(kept.get() + at * channels, buffer + static_cast<size_t>(done) * channels,
                    static_cast<size_t>(n) * channels * sizeof(int));
        keptEnd += n;
        done += n;
    }
    // In a ring of 65536 frames, a keptEnd of 70000 moves keptStart up to 4464, as older frames
    // were overwritten.
    keptStart = std::max(keptStart, keptEnd - keptFrames);
    replayAt = keptEnd;
}
