/*
 * Presents a stretch of an upstream source while keeping the upstream's own sample numbers.
 * OpenSource refuses an end below 0 or a start at or past the upstream's end, the constructor
 * clamps what remains, and Read and Seek work through the upstream's position, their only cursor.
 */
#include "LLoopSaveSource.h"

#include <algorithm>
#include <cstring>

LLoopSaveSourceBase::LLoopSaveSourceBase(const LSoundSource& source, int startSample, int endSample)
    : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), kDefaultPeakCeiling),
      upstream(source),
      start(startSample),
      end(endSample),
      length(endSample - startSample)
{
    if (upstream.Error())
        status = kSoundStatusUpstreamError;
    const int upstreamEnd = upstream.GetEndSample();
    if (start < 0)
        start = 0;
    // Slides back by the requested length, which is still unclamped here: with an upstream end of
    // 1000, 1200..1500 becomes 700..1000.
    if (start > upstreamEnd)
        start = std::max(0, upstreamEnd - length);
    if (end < 0)
        end = 0;
    if (end > upstreamEnd)
        end = upstreamEnd;
    end = std::max(end, start);
    length = end - start;
    upstream.Seek(start);
}

void LLoopSaveSourceBase::Read(int* buffer, int frames)
{
    // The difference is negative once the position is past the end, hence the floor of 0.
    const int available = std::clamp(end - upstream.GetPositionSample(), 0, frames);
    if (available > 0)
        upstream.Read(buffer, available);
    std::memset(buffer + size_t(available) * channels, 0, sizeof(int) * size_t(frames - available) * channels);
}

void LLoopSaveSourceBase::Seek(int frame)
{
    if (length == 0)
        return;
    upstream.Seek(std::clamp(frame, start, end));
}

LSoundSource LLoopSaveSource::OpenSource(LSoundSource& upstream, int start, int end)
{
    if (end < 0 || start >= upstream.GetEndSample())
        return LSoundSource(kSoundStatusInvalidLoop);
    return LSoundSource(new LLoopSaveSourceBase(upstream, start, end));
}
