#pragma once
// A deck's queue of scratch moves. The main thread appends, the scratch stage
// consumes on the feeder thread; the console's player lock guards both sides.
// The moves live in a ring made once with the deck, so neither side allocates
// or frees anything.

#include <memory>

// One move of the hand: where the record is to be, and how long it took.
struct LTransition {
    int target = 0;             // output samples of the deck
    unsigned durationMs = 0;
};

class LTransitionManager {
public:
    // Moves arrive every few milliseconds and are consumed every feeder block;
    // this holds many seconds of them.
    static constexpr int kCapacity = 1024;

    LTransitionManager() : moves(new LTransition[kCapacity]) {}

    // Appends a move. When the ring is full, the newest move absorbs this one
    // (its target moves on and its duration grows), so the hand's last position
    // is never lost.
    void AddTransition(int target, unsigned durationMs);
    // The current (oldest) move, or null; it may be changed in place.
    LTransition* PeekNextTransition() { return count ? &moves[head] : nullptr; }
    // Drops the current move.
    void DeleteTransition();
    void Clear() { head = count = 0; }
    int GetCount() const { return count; }

private:
    std::unique_ptr<LTransition[]> moves;
    int head = 0;
    int count = 0;
};
