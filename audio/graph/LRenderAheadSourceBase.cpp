/*
 * Serves reads from a block rendered earlier, then from the upstream. RenderAhead fills the block,
 * Read drains it before touching the upstream, and Seek either moves the read place inside it or
 * drops it. While frames are held the upstream already stands at their end, so dropping unread
 * ones needs an upstream seek.
 */
#include "LRenderAheadSourceBase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

LRenderAheadSourceBase::LRenderAheadSourceBase(const LSoundSource& source)
    : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), source.GetPeakCeiling()),
      upstream(source),
      ahead(static_cast<size_t>(kMostFrames) * source.GetChannels())
{
    if (upstream.Error())
        status = kSoundStatusUpstreamError;
}

int LRenderAheadSourceBase::RenderAhead(int frames)
{
    // A seek target with nothing read since is used as is, because a rescaling upstream may report
    // it rounded.
    const int start = sought ? soughtTo : GetPositionSample();
    if (held > 0)
        upstream.Seek(start);
    held = served = 0;
    const int n = std::clamp(frames, 0, kMostFrames);
    if (n == 0 || Error())
        return 0;
    upstream.Read(ahead.data(), n);
    // From 1000 with 512 frames the upstream must end within 16 of 1512; a wrap back to 200 fails.
    if (std::abs(upstream.GetPositionSample() - (start + n)) > kRoundingFrames) {
        // A loop wrapped inside: the held frames would have no one position.
        upstream.Seek(start);
        Sought(start);
        return 0;
    }
    aheadStart = start;
    held = n;
    sought = false;
    return held;
}

void LRenderAheadSourceBase::Read(int* buffer, int frames)
{
    const int fromAhead = std::min(std::max(frames, 0), held - served);
    if (fromAhead > 0) {
        std::memcpy(buffer, ahead.data() + static_cast<size_t>(served) * channels,
                    static_cast<size_t>(fromAhead) * channels * sizeof(int));
        served += fromAhead;
        buffer += static_cast<size_t>(fromAhead) * channels;
        frames -= fromAhead;
    }
    if (served == held)
        held = served = 0;
    if (frames > 0)
        upstream.Read(buffer, frames);
    sought = false;
}

void LRenderAheadSourceBase::Seek(int frame)
{
    // The end itself counts as inside: the upstream already stands there, so the next Read drops
    // the block and goes on.
    if (held > 0 && frame >= aheadStart && frame <= aheadStart + held) {
        served = frame - aheadStart;
        return;
    }
    held = served = 0;
    upstream.Seek(frame);
    Sought(frame);
}

void LRenderAheadSourceBase::Sought(int frame)
{
    soughtTo = frame;
    sought = true;
}

bool LRenderAheadSourceBase::ControlMessage(int code, long* value)
{
    if (code != kControlRenderAhead)
        return upstream.ControlMessage(code, value);
    if (value)
        *value = RenderAhead(static_cast<int>(std::clamp<long>(*value, 0, kMostFrames)));
    return true;
}
