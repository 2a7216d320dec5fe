#pragma once
// The last node of a deck's chain: passes the sound on unchanged and records in
// the deck's level ring which levels left the deck at which output time. It
// also stands before the track's start: sought to a negative place, it plays
// silence until place 0, so that a deck can start at an exact frame of the mix
// and a mix sought back over a deck's start keeps that start where it was.

#include "DJDeckSourceBaseInfo.h"
#include "LSoundSource.h"

class DJDeckSourceBase : public LSoundSourceBase {
public:
    // Mean square (of samples shifted right by 5) to power: a full-scale sine's
    // 2^27 comes out at 0 dB.
    static constexpr double kMeanSquareToPower = 7.450749521186896e-09;
    // Above this mean square the level in decibels is positive.
    static constexpr unsigned kZeroDbMeanSquare = 0x7FFF41C;

    // ring may be null: then nothing is recorded.
    DJDeckSourceBase(const LSoundSource& upstream, DJDeckSourceBaseInfo* ring);

    // Feeder thread: two mean squares and two logarithms per block, no allocation.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return upstream.GetPositionSample() - leadIn; }
    int GetEndSample() const override { return upstream.GetEndSample(); }
    // Empties the ring (outside a scratch) before seeking the upstream.
    void Seek(int frame) override;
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
};
