#include "LLoopSourceBase.h"

#include <algorithm>

LLoopSourceBase::LLoopSourceBase(const LSoundSource& source, int start, int end)
    : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), kDefaultPeakCeiling), upstream(source),
      tail(new int[static_cast<size_t>(kWrapFadeFrames) * std::max<int>(1, source.GetChannels())]())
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
    // An empty loop is silence.
    if (loopStart == loopEnd) {
        std::fill(buffer, buffer + static_cast<long>(frames) * channels, 0);
        return;
    }
    // Play up to the loop end, then jump back to its start.
    while (frames > 0) {
        const long long remaining = static_cast<long long>(loopEnd) - upstream.GetPositionSample();
        if (remaining <= 0) {
            Wrap();
            continue;
        }
        const int n = static_cast<int>(std::min<long long>(remaining, frames));
        upstream.Read(buffer, n);
        if (fadeDone < fadeFrames)
            FadeFromTail(buffer, n);
        buffer += static_cast<long>(n) * channels;
        frames -= n;
    }
}

void LLoopSourceBase::Wrap()
{
    // Only a loop that ends before its upstream does has a continuation, and
    // a fade longer than half the loop would reach into the next wrap.
    const long long after = static_cast<long long>(upstream.GetEndSample()) - loopEnd;
    fadeFrames = static_cast<int>(std::min<long long>({kWrapFadeFrames, loopLength / 2, std::max(after, 0LL)}));
    fadeDone = 0;
    // A tempo stage may stand a few frames past the end after reading up to
    // it (its positions round): what it plays next still follows what was heard.
    if (fadeFrames > 0)
        upstream.Read(tail.get(), fadeFrames);
    upstream.Seek(loopStart);
}

void LLoopSourceBase::FadeFromTail(int* buffer, int frames)
{
    // old + (new - old) x f / F: equal audio stays exactly as it is.
    const int n = std::min(frames, fadeFrames - fadeDone);
    for (int f = 0; f < n; ++f, ++fadeDone)
        for (int c = 0; c < channels; ++c) {
            const long long from = tail[static_cast<size_t>(fadeDone) * channels + c];
            int& v = buffer[static_cast<size_t>(f) * channels + c];
            v = static_cast<int>(from + (static_cast<long long>(v) - from) * fadeDone / fadeFrames);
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
