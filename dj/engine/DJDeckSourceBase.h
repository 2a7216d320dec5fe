#pragma once
// The last node of a deck's chain: passes the sound on unchanged and records in
// the deck's level ring which levels left the deck at which output time. It
// also stands before the track's start: sought to a negative place, it plays
// silence until place 0, so that a deck can start at an exact frame of the mix
// and a mix sought back over a deck's start keeps that start where it was.
// A chain that loops and came round its loop has no such start: the mix sought
// back over the loop's wrap lands in the loop's end, where the loop was heard.

#include "DJDeckSourceBaseInfo.h"
#include "LSoundSource.h"

#include <atomic>

class DJDeckSourceBase : public LSoundSourceBase {
public:
    // Mean square (of samples shifted right by 5) to power: a full-scale sine's
    // 2^27 comes out at 0 dB.
    static constexpr double kMeanSquareToPower = 7.450749521186896e-09;
    // Above this mean square the level in decibels is positive.
    static constexpr unsigned kZeroDbMeanSquare = 0x7FFF41C;

    // ring may be null: then nothing is recorded. loopStart and loopLength:
    // the loop the upstream plays (a length of 0 without one), as it wraps.
    DJDeckSourceBase(const LSoundSource& upstream, DJDeckSourceBaseInfo* ring, int loopStart = 0, int loopLength = 0);

    // Feeder thread: two mean squares and two logarithms per block, no allocation.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return upstream.GetPositionSample() - leadIn; }
    int GetEndSample() const override { return upstream.GetEndSample(); }
    // Empties the ring (outside a scratch) before seeking the upstream, to
    // Place(frame).
    void Seek(int frame) override;
    // Where a seek to frame puts the chain: a place before the track's start
    // stays there (the lead-in) while the chain has not played yet, is in its
    // lead-in or has not wrapped since; once the chain came round its loop it
    // lies in the loop's end. Any thread (the main thread plans a cut with it
    // while the feeder reads).
    int Place(int frame) const;
    // Where the chain stood, or will stand, `frames` (negative: back) from
    // place: from a place in the loop, round the loop, as the chain that
    // loops there wraps (the ring's queue is often longer than a loop: a cut
    // planned in it from the place last mixed must not leave the loop). Else
    // Place(place + frames). Any thread.
    int PlaceMoved(int place, int frames) const;
    bool ControlMessage(int code, long* value) override { return upstream.ControlMessage(code, value); }
    bool IsStreaming() const override { return upstream.IsStreaming(); }
    void WaitForStreamingData(int milliseconds) override { upstream.WaitForStreamingData(milliseconds); }

    // A channel's mean square in whole decibels, rounded half away from zero and
    // held within -127..127; 0 gives -127.
    static signed char MeanSquareToDb(unsigned meanSquare);

private:
    LSoundTime UpstreamTime() const;

    LSoundSource upstream;
    DJDeckSourceBaseInfo* ring;
    // Silent frames still to play before the upstream is read.
    int leadIn = 0;
    const int loopStart;
    const int loopLength;
    // Feeder-side history: the upstream was read, and the chain's place came
    // from its lead-in without a wrap since.
    bool played = false;
    bool fromLeadIn = false;
    // From both: a place before the start lies in the loop (for Place).
    std::atomic<bool> wrapsBeforeStart {false};
};
