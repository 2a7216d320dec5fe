#pragma once
// The scratch stage: plays exactly the hand's moves, nothing else. Each move
// runs through the audio between the previous position and its target in the
// move's duration, forwards or backwards, from a cache of the audio around the
// record; with no move queued the stage is silent. Stereo only.

#include "LSoundProcessBase.h"
#include "LTransitionManager.h"

#include <memory>

class VSRCScratch : public LSoundProcessBase {
public:
    static constexpr int kCacheFrames = 352800;          // eight seconds: the buffer
    static constexpr int kWindowHalfFrames = 88200;      // two seconds either side of the centre
    static constexpr int kLoadBlockFrames = 8192;
    static constexpr double kFramesPerMillisecond = 44.1;
    static constexpr double kMillisecondsPerFrame = 0.022675736961451247;
    static constexpr unsigned char kStereo = 2;

    // Allocates the cache and loads the window around start. An upstream in
    // error gives status 2 and a silent cache; one that is not stereo gives 7.
    VSRCScratch(LSoundSource& upstream, LTransitionManager* queue, int start);

    // Feeder thread: allocates nothing, frees nothing; reads the upstream only
    // to reload the cache window when a move leaves it.
    void Read(int* buffer, int frames) override;
    bool IsStreaming() const override { return false; }
    // The record stands where the hand holds it: a seek only notes the place
    // asked for. The upstream is read and sought only to load a window, so a
    // seek under the player lock primes nothing.
    void Seek(int frame) override { place = frame; }
    int GetPositionSample() const override { return place; }

    int GetCurrentPosition() const { return current; }
    int GetCacheStart() const { return cacheStart; }
    int GetCacheEnd() const { return cacheEnd; }

private:
    void LoadWindow(int centre);
    // k frames from the current position to current + delta into out.
    void WriteSweep(int* out, int k, int delta) const;

    LTransitionManager* moves;
    int current = 0;
    int place = 0;
    int cacheCentre = 0;
    int cacheStart = 0;
    int cacheEnd = 0;
    std::unique_ptr<int[]> cache;
};
