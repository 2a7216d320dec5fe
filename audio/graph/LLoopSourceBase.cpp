#include "LLoopSourceBase.h"

#include <algorithm>

LLoopSourceBase::LLoopSourceBase(const LSoundSource& source, int start, int end)
    : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), kDefaultPeakCeiling), upstream(source)
{
    const int sourceEnd = upstream.GetEndSample();
    if (start < 0)
        start = 0;
    else if (start > sourceEnd)
        start = sourceEnd - (end - start);
    end = std::clamp(end, 0, sourceEnd);
    loopStart = start;
    loopEnd = end;
    loopLength = end - start;
}

int LLoopSourceBase::Wrap(long long p) const
{
    if (loopLength <= 0)
        return static_cast<int>(p);
    if (p < loopStart)
        return static_cast<int>(loopEnd - (loopStart - p) % loopLength);
    if (p > loopEnd)
        return static_cast<int>(loopStart + (p - loopEnd) % loopLength);
    return static_cast<int>(p);
}

void LLoopSourceBase::Read(int* buffer, int frames)
{
    // 1. An empty loop is silence.
    if (loopStart == loopEnd) {
        std::fill(buffer, buffer + static_cast<long>(frames) * channels, 0);
        return;
    }
    // 2. Play up to the loop end, then jump back to its start.
    while (frames > 0) {
        const long long remaining = static_cast<long long>(loopEnd) - upstream.GetPositionSample();
        if (remaining <= 0) {
            upstream.Seek(loopStart);
            continue;
        }
        const int n = static_cast<int>(std::min<long long>(remaining, frames));
        upstream.Read(buffer, n);
        buffer += static_cast<long>(n) * channels;
        frames -= n;
    }
}

bool LLoopSourceBase::ControlMessage(int code, long* value)
{
    if (value == nullptr)
        return upstream.ControlMessage(code, value);
    if (code == kControlTranslateOffset) {
        upstream.ControlMessage(code, value);
        const long long position = upstream.GetPositionSample();
        *value = Wrap(position + *value) - position;
        return true;
    }
    if (code == kControlWrapIntoLoop) {
        if (loopLength > 0 && *value < loopStart)
            *value = loopEnd - (loopStart - *value) % loopLength;
        return upstream.ControlMessage(code, value);
    }
    return upstream.ControlMessage(code, value);
}

int LLoopSourceBase::AdjustRelativeOffset(int offset, int position)
{
    const int r = upstream.AdjustRelativeOffset(offset, position);
    return Wrap(static_cast<long long>(position) + r) - position;
}
