#pragma once
#include "LSoundSource.h"

#include <atomic>
#include <cstdlib>
#include <memory>

// Owned by an output player: the history of everything its chain delivered and the
// request to fade the next block from that history into a rebuilt chain. The
// history and its write index outlive the cross-fade nodes made over each chain.
// The history (8 MiB) is allocated by the first node made over a chain, on the
// thread that starts the player, never by the feeder; a player that never
// plays costs nothing. Its pages are made present at once, so that the feeder
// does not take a page fault every few blocks while it first fills them.
class LCrossFadeSource {
public:
    static constexpr int kHistoryValues = 0x200000;  // about 23.8 s of stereo at 44.1 kHz

    LCrossFadeSource();
    LCrossFadeSource(const LCrossFadeSource&) = delete;
    LCrossFadeSource& operator=(const LCrossFadeSource&) = delete;

    // A new cross-fade node over the source, bound to this history (made
    // here when there is none yet).
    LSoundSource OpenSource(LSoundSource& source);

    // When the player starts: silence and the write index at 0 (a history
    // with nothing recorded since it was last cleared is silent already).
    void ClearHistory();
    // The next block fades from the history; set under the player's lock during a resync.
    void RequestFade() { fadeRequest.store(true, std::memory_order_release); }

    std::atomic<bool> fadeRequest{false};
    struct FreeHistory {
        void operator()(int* values) const { std::free(values); }
    };
    std::unique_ptr<int[], FreeHistory> history;
    int writeIndex = 0;
    // Values beyond the write index that the seeks back since the last read
    // dropped: the old audio a fade may read. Anything recorded clears it,
    // since past the new audio the history holds audio of an earlier drop,
    // which no longer follows what was played.
    int droppedAhead = 0;
    // Nothing recorded since the history was cleared: all of it is silence,
    // and a fade from it is a fade-in.
    bool fresh = true;
};
