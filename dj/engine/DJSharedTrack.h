#pragma once
// A deck's opened track, read by more than one chain at a time: the chain that
// plays (on the output feeder) and the chain the main thread builds to replace
// it. Each chain reads through its own tap, which keeps its own position; the
// taps take turns on the track under a mutex held for one short block at a
// time, so a chain can be built, primed and its scratch window loaded while the
// old chain plays, and only the swap needs the player lock.

#include "LSoundSource.h"

#include <memory>
#include <pthread.h>
#include <vector>

// A mutex with priority inheritance: a real-time feeder waiting for a turn
// lends its priority to the normal-priority thread that holds it.
class DJTurnMutex {
public:
    DJTurnMutex();
    ~DJTurnMutex() { pthread_mutex_destroy(&mutex); }
    DJTurnMutex(const DJTurnMutex&) = delete;
    DJTurnMutex& operator=(const DJTurnMutex&) = delete;
    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }

private:
    pthread_mutex_t mutex;
};

class DJSharedTrack : public std::enable_shared_from_this<DJSharedTrack> {
public:
    // The most frames one tap reads while holding the track: keeps the time the
    // feeder can wait for a building chain to one short decode.
    static constexpr int kTurnFrames = 2048;
    // The decoded audio kept behind the track's read position (2 MB): a chain
    // sought back into it (a resync, a restarted tempo stage, a short loop)
    // reads it again without seeking, since a seek re-primes a compressed
    // track, which costs far more than the read it serves.
    static constexpr int kRecentSamples = 1 << 19;

    static std::shared_ptr<DJSharedTrack> Share(const LSoundSource& track);

    // A new tap at frame 0. The tap keeps the track alive.
    LSoundSource OpenTap();

private:
    friend class DJTrackTap;
    explicit DJSharedTrack(const LSoundSource& source);

    // Reads frames at position into buffer, in turns of kTurnFrames.
    void ReadAt(int position, int* buffer, int frames);
    bool Control(int code, long* value);
    // One turn, under the turn mutex.
    void ReadTurn(long long at, int* buffer, int frames);
    // Copies the frames [at, at + frames) that the recent audio holds.
    void CopyRecent(long long at, int* buffer, int frames) const;
    void KeepRecent(const int* buffer, int frames);

    LSoundSource track;
    DJTurnMutex turn;
    // Where the track stands after the last read, so that a tap that goes on
    // where it stopped costs no seek (a seek re-primes a compressed track).
    int trackAt = 0;
    bool trackAtKnown = false;
    // Frames [recentStart, recentEnd) of the track, at their index modulo
    // recentFrames; recentEnd is where the track stands when trackAtKnown.
    std::vector<int> recent;
    int recentFrames = 0;
    long long recentStart = 0;
    long long recentEnd = 0;
};
