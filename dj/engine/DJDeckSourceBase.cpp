#include "DJDeckSourceBase.h"

#include "LBufferLevels.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMillisecondsPerSecond = 1000;
}

DJDeckSourceBase::DJDeckSourceBase(const LSoundSource& source, DJDeckSourceBaseInfo* levelRing, int start, int length)
    : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), kDefaultPeakCeiling),
      upstream(source),
      ring(levelRing),
      loopStart(std::max(start, 0)),
      loopLength(std::max(length, 0))
{
    if (upstream.Error())
        status = kSoundStatusUpstreamError;
}

signed char DJDeckSourceBase::MeanSquareToDb(unsigned meanSquare)
{
    if (meanSquare == 0)
        return DJDeckSourceBaseInfo::kSilenceDb;
    double dB = 10.0 * std::log10(meanSquare * kMeanSquareToPower);
    dB += meanSquare > kZeroDbMeanSquare ? 0.5 : -0.5;
    if (dB >= 128.0)
        return DJDeckSourceBaseInfo::kLoudestDb;
    if (dB <= -128.0)
        return DJDeckSourceBaseInfo::kSilenceDb;
    return static_cast<signed char>(static_cast<int>(dB));
}

LSoundTime DJDeckSourceBase::UpstreamTime() const
{
    const int rate = upstream.GetSampleRate();
    if (rate <= 0)
        return LSoundTime(0);
    const int p = upstream.GetPositionSample();
    return LSoundTime((p / rate) * kMillisecondsPerSecond + ((p % rate) * kMillisecondsPerSecond) / rate);
}

void DJDeckSourceBase::Read(int* buffer, int frames)
{
    if (leadIn > 0 && frames > 0) {
        const int silent = std::min(leadIn, frames);
        std::fill(buffer, buffer + static_cast<size_t>(silent) * channels, 0);
        leadIn -= silent;
        buffer += static_cast<size_t>(silent) * channels;
        frames -= silent;
        if (frames <= 0)
            return;
    }
    const LSoundTime start = UpstreamTime();
    const int before = upstream.GetPositionSample();
    upstream.Read(buffer, frames);
    // A loop that wrapped: the start now lies behind its end.
    if (upstream.GetPositionSample() < before)
        fromLeadIn = false;
    played = true;
    wrapsBeforeStart.store(loopLength > 0 && !fromLeadIn, std::memory_order_relaxed);
    if (!ring)
        return;
    const unsigned char upstreamChannels = upstream.GetChannels();
    DJLevels levels;
    levels.SetCount(2);
    for (int channel = 0; channel < 2; ++channel) {
        // A mono upstream measures its one channel for both.
        const unsigned char measured = channel < upstreamChannels ? channel : 0;
        const unsigned meanSquare = GetBufferMeanSquareChan(measured, buffer, frames, upstreamChannels);
        levels[channel] = LdB<signed char>(MeanSquareToDb(meanSquare));
    }
    ring->AddLevels(start, UpstreamTime(), levels);
}

void DJDeckSourceBase::Seek(int frame)
{
    if (ring && !ring->scratching)
        ring->Empty();
    const int place = Place(frame);
    if (place < 0)
        fromLeadIn = true;
    leadIn = place < 0 ? -place : 0;
    upstream.Seek(place < 0 ? 0 : place);
    wrapsBeforeStart.store(loopLength > 0 && played && !fromLeadIn, std::memory_order_relaxed);
}

int DJDeckSourceBase::PlaceMoved(int place, int frames) const
{
    const long long to = (long long)place + frames;
    // Before the track's start Place knows whether the chain came from its lead-in.
    if (loopLength <= 0 || place < loopStart || place >= loopStart + loopLength || to < 0)
        return Place(int(to));
    const long long into = (to - loopStart) % loopLength;
    return int(loopStart + (into < 0 ? into + loopLength : into));
}

int DJDeckSourceBase::Place(int frame) const
{
    if (frame >= 0 || !wrapsBeforeStart.load(std::memory_order_relaxed))
        return frame;
    // As the loop wraps a place before its start.
    const long long behind = (long long)loopStart - frame;
    return int(loopStart + loopLength - behind % loopLength);
}
