// The deck's beat grid queries, cue points and loop.
#include "DJDeck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
constexpr double kLargestBarNumber = 4294967295.0;
}

int DJDeck::TrackLengthOutput() const
{
    return int(trackSource.GetEndSample() / rate);
}

// --- Beat grid ---

int DJDeck::GetPreviousBeatPos(int p) const
{
    if (!HasGrid())
        return 0;
    const int first = FirstBeatOutput();
    if (p < first)
        return first;
    const double beat = BeatLength();
    return first + int(beat * int((p - first) / beat));
}

int DJDeck::SnapToBeat(int p) const
{
    const int previous = GetPreviousBeatPos(p);
    const int next = HasGrid() ? int(float(previous) + float(BeatLength())) : 0;
    // A tie goes to the later beat.
    const int nearest = (long long)next - p <= (long long)p - previous ? next : previous;
    return nearest >= TrackLengthOutput() ? previous : nearest;
}

int DJDeck::GetClosestBeatPos(int p) const
{
    return HasBPM() ? SnapToBeat(p) : 0;
}

unsigned DJDeck::GetBarPosition(int p) const
{
    const int first = FirstBeatOutput();
    if (!HasBPM() || p < first)
        return 0;
    const double bar = (double(p) - first) / (BeatLength() * kBeatsPerBar);
    return unsigned(std::clamp(bar, 0.0, kLargestBarNumber));
}

double DJDeck::GetRelativeBeatPosition(double p) const
{
    if (!HasBPM() || p < 0)
        return 0.0;
    const double first = firstBeat * (1.0 / rate);
    if (p < first)
        p += first;  // before the first beat: measured from 0
    const double beat = BeatLength();
    return std::fmod(p - first, beat) / beat;
}

double DJDeck::GetRelativeBarPosition(int p) const
{
    if (!HasBPM())
        return 0.0;
    const int first = FirstBeatOutput();
    long long at = p;
    if (at < first)
        at += first;
    const double bar = BeatLength() * kBeatsPerBar;
    const long long barFrames = (long long)bar;
    if (barFrames <= 0)
        return 0.0;
    return double((at - first) % barFrames) / bar;
}

// --- Cue points ---

void DJDeck::SetCuePointAtIndex(unsigned long i, int p)
{
    if (i >= kCueCount || !loaded)
        return;
    if (p == VCuePoint::kNotSet)
        p = currentPosition;
    const int end = TrackLengthOutput();
    if (p >= end)
        return;
    if (strictBeatMode && HasBPM())
        p = SnapToBeat(p);
    cuePoints[i].position = p;
    cuePoints[i].fraction = outputSource.GetEndSample() != 0 && end != 0 ? double(p) / end : 0.0;
}

void DJDeck::SetCuePointFractionAtIndex(unsigned long i, double fraction)
{
    if (i < kCueCount)
        cuePoints[i].fraction = fraction;
}

void DJDeck::CuePointClear(unsigned long i)
{
    if (i < kCueCount)
        cuePoints[i].Clear();
}

void DJDeck::SetCueLoopLength(unsigned long i, int lengthIndex)
{
    if (i < kCueCount)
        cueLoopLengths[i] = lengthIndex;
}

int DJDeck::GetCuePointClosest(int p) const
{
    const int end = TrackLengthOutput();
    int best = 0;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (int i = 0; i < kCueCount; ++i) {
        if (cuePoints[i].position == VCuePoint::kNotSet)
            continue;
        const long long distance = std::llabs((long long)p - (long long)(end * cuePoints[i].fraction));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// --- Loops ---

void DJDeck::StoreLoopFractions()
{
    const int end = TrackLengthOutput();
    if (end != 0) {
        loopLengthFraction = double(loopLength) / end;
        loopStartFraction = double(loopStart) / end;
    }
}

void DJDeck::ClampLoopToTrack()
{
    const int end = TrackLengthOutput();
    if (end < loopStart)
        loopStart = GetPreviousBeatPos(end);
    if ((long long)loopStart + loopLength > end)
        loopLength = end - loopStart;
}

void DJDeck::SetWholeTrackLoop(double beats)
{
    loopActive = true;
    loopStart = 0;
    loopBeats = beats;
    loopStartFraction = 0.0;
    loopLength = TrackLengthOutput();
    loopLengthFraction = 1.0;
}

void DJDeck::SetBeatLoop(double beats)
{
    if (beats < 0) {
        SetWholeTrackLoop(beats);
        NotifyAll([this](DJDeckNotify& l) { l.djDeckNtfBeatLoop(*this); });
        return;
    }
    const bool wasActive = loopActive;
    loopBeats = beats;
    loopActive = beats != 0;
    if (!HasGrid())
        return;
    if (loopActive) {
        if (loopBeats > 0 && loopBeats < kSmallestLoopBeats)
            loopBeats = kSmallestLoopBeats;
        loopLength = int(float(samplesPerBeat / rate) * loopBeats);
        if (!wasActive) {
            const int heard = GetMixedPosition() - console.GetLag(true);
            loopStart = strictBeatMode && HasBPM() ? GetPreviousBeatPos(heard) : heard;
        }
        ClampLoopToTrack();
        StoreLoopFractions();
    }
    NotifyAll([this](DJDeckNotify& l) { l.djDeckNtfBeatLoop(*this); });
}

void DJDeck::SetBeatLoopWithStart(double beats, int start)
{
    if (beats < 0) {
        SetWholeTrackLoop(beats);
        NotifyAll([this](DJDeckNotify& l) { l.djDeckNtfBeatLoop(*this); });
        return;
    }
    // Taken while the loop still wraps it: the output may already have jumped
    // back to the loop's start while its end is still being heard. Read
    // without the player lock, which this deck does not hold.
    int heard = beats == 0 && HasGrid() ? console.GetHeardPosition(position) : 0;
    if (heard < 0)
        heard = GetRealPosition(console.GetLag(true));
    loopBeats = beats;
    loopActive = beats != 0;
    if (!HasGrid())
        return;
    if (loopActive) {
        loopLength = int(float(samplesPerBeat / rate) * loopBeats);
        loopStart = start;
        ClampLoopToTrack();
        StoreLoopFractions();
    } else {
        // Play resumes where the loop was heard.
        startPosition = std::max(0, heard);
    }
    NotifyAll([this](DJDeckNotify& l) { l.djDeckNtfBeatLoop(*this); });
}

void DJDeck::SetBeatLoopStart(int start)
{
    if (loopActive && loopBeats > 0) {
        loopStart = start;
        const int end = TrackLengthOutput();
        if (end != 0)
            loopStartFraction = double(start) / end;
    }
    NotifyAll([this](DJDeckNotify& l) { l.djDeckNtfBeatLoop(*this); });
}

void DJDeck::CmApplyBeatLoop(int start, double beats)
{
    if (beats < 0) {
        SetWholeTrackLoop(beats);
        return;
    }
    loopActive = true;
    loopStart = start;
    loopBeats = beats;
    loopLength = int(float(samplesPerBeat * (1.0 / rate)) * beats);
    const int end = TrackLengthOutput();
    if ((long long)start + loopLength > end)
        loopLength = end - start;
    loopLengthFraction = loopStartFraction = 0.0;
    StoreLoopFractions();
}

void DJDeck::CmRemoveBeatLoop()
{
    loopActive = false;
    loopStart = loopLength = 0;
    loopBeats = loopLengthFraction = loopStartFraction = 0.0;
}
