/*
 * Plays source A, the upstream, with a crossfade against partner B at both ends. The opening goes
 * from B's first frames into A, the middle is A alone, and the closing goes from A into B's last
 * frames. Read chooses the section from the count of delivered frames and may pass through several
 * in one call, with Blend mixing the two faded ones.
 */
#include "LSRCCrossMix.h"

#include "LEffectMath.h"
#include "LSPConvertSourceRateChannels.h"
#include "LSampleBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

LSRCCrossMix::LSRCCrossMix(LSoundSource& source, const LSoundSource& partner, int frames)
    : LSoundProcessBase(source), second(partner), fadeFrames(std::max(frames, 0))
{
    // A partner of another rate or channel count would not fit A's frames.
    LSPConvertSourceRateChannels(sampleRate, channels, second);
    const std::size_t samples = static_cast<std::size_t>(kMaxReadFrames) * channels;
    // Allocated here so that Read needs no memory of its own.
    scratchA = LTryAllocateSamples(samples);
    scratchB = LTryAllocateSamples(samples);
    if (fadeFrames > 0) {
        fadeIn.reset(new (std::nothrow) float[static_cast<std::size_t>(fadeFrames)]);
        fadeOut.reset(new (std::nothrow) float[static_cast<std::size_t>(fadeFrames)]);
    }
    if (!scratchA || !scratchB || (fadeFrames > 0 && (!fadeIn || !fadeOut))) {
        status = kSoundStatusErrorSource;
        fadeFrames = 0;
        return;
    }
    // A partner that could not be converted (a closed source) is heard as silence.
    partnerFits = second.GetChannels() == channels;
    // Cleared once is enough, because Blend then never writes to this buffer.
    if (!partnerFits)
        std::memset(scratchB.get(), 0, sizeof(int) * samples);
    const float step = 1.0f / static_cast<float>(fadeFrames);
    // For four frames fadeIn is 0, 0.25, 0.5, 0.75 and fadeOut 1, 0.75, 0.5, 0.25, so each pair
    // adds up to 1. With no fade the loop does not run and the step is unused.
    for (int i = 0; i < fadeFrames; ++i) {
        fadeIn[static_cast<std::size_t>(i)] = static_cast<float>(i) * step;
        fadeOut[static_cast<std::size_t>(i)] = 1.0f - fadeIn[static_cast<std::size_t>(i)];
    }
}

void LSRCCrossMix::Blend(int* out, int n, const float* wA, const float* wB)
{
    // The scratch buffers hold kMaxReadFrames frames, so callers must keep n within that.
    upstream.Read(scratchA.get(), n);
    if (partnerFits)
        second.Read(scratchB.get(), n);
    for (int j = 0; j < n; ++j)
        for (int c = 0; c < channels; ++c) {
            const long at = static_cast<long>(j) * channels + c;
            out[at] = LTruncToInt(static_cast<float>(scratchA[at]) * wA[j] + static_cast<float>(scratchB[at]) * wB[j]);
        }
}

void LSRCCrossMix::Read(int* out, int frames)
{
    if (!scratchA) {
        std::memset(out, 0, sizeof(int) * static_cast<std::size_t>(frames) * channels);
        return;
    }
    const std::int64_t endA = upstream.GetEndSample();
    const int endB = second.GetEndSample();
    // With A ending at 1000 and a fade of 100 this is 900. A Read of 100 frames at 850 then takes
    // 50 plain frames and blends 50, starting at weight 0.
    const std::int64_t closing = endA - fadeFrames;  // S: the first frame of the closing fade
    int done = 0;
    while (done < frames) {
        const int remaining = frames - done;
        int* at = out + static_cast<long>(done) * channels;
        std::int64_t n = 0;
        if (delivered < fadeFrames) {
            // Opening fade: B's head into A.
            n = std::min<std::int64_t>({remaining, fadeFrames - delivered, kMaxReadFrames});
            const std::size_t w = static_cast<std::size_t>(delivered);
            Blend(at, static_cast<int>(n), &fadeIn[w], &fadeOut[w]);
        } else if (delivered + remaining <= closing) {
            // All before the closing fade.
            second.Seek(endB - fadeFrames);
            n = remaining;
            upstream.Read(at, remaining);
        } else if (delivered < closing) {
            // Up to the closing fade.
            second.Seek(endB - fadeFrames);
            n = closing - delivered;
            upstream.Read(at, static_cast<int>(n));
        } else {
            // Closing fade: A into B's tail.
            n = std::min<std::int64_t>({remaining, endA - delivered, kMaxReadFrames});
            // A has ended; the rest of the buffer is filled with silence below.
            if (n <= 0)
                break;
            const std::size_t w = static_cast<std::size_t>(delivered - closing);
            // The weights swap places compared with the opening: A now falls while B rises.
            Blend(at, static_cast<int>(n), &fadeOut[w], &fadeIn[w]);
        }
        delivered += n;
        done += static_cast<int>(n);
    }
    if (done < frames)
        std::memset(out + static_cast<long>(done) * channels, 0,
                    sizeof(int) * static_cast<std::size_t>(frames - done) * channels);
}
