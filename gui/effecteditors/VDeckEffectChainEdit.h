#pragma once
// The edits the Deck Effects tab makes to the deck effect chain, apart from
// any window: row i of the tab stands for entry i of both decks' lists (two
// copies of one effect). Each operation keeps the two lists the same length
// and tells the listener (may be null) what the console must rebuild. Main
// thread only.

#include "VEffectChainNotify.h"
#include "VSoundProcessChain.h"

#include <memory>
#include <vector>

// A row's "Applied Decks" choice; the value is the row's item data.
enum VDeckChoice : int { kDeckChoiceNone = 0, kDeckChoiceBoth = 1, kDeckChoiceA = 2, kDeckChoiceB = 3 };
constexpr int kDeckChoiceCount = 4;

// "None", "Both Decks", "Deck A", "Deck B"; "" for another value.
const char* DeckChoiceText(int choice);
// The choice the two entries' applied flags make (a missing entry is off).
VDeckChoice DeckChoiceOf(const VSoundProcess* a, const VSoundProcess* b);
// The chain's code and flag for a choice (SetAppliedDeckPosition).
void DeckChoiceCode(int choice, unsigned& code, bool& on);

// The rows: deck A's entries.
int DeckChainCount(VSoundProcessChain& chain);
VSoundProcess* DeckChainEntry(VSoundProcessChain& chain, DJDeckPosition deck, int index);

// Appends a row of two copies of one effect, applied to no deck; takes both.
void DeckChainAdd(VSoundProcessChain& chain, LSoundProcess* a, LSoundProcess* b);

// Unlinks the selected rows' entries of both lists. audible is set when a
// taken entry was applied with its effect on: the console must rebuild now,
// before the entries (and their effects) are deleted with the vector.
std::vector<std::unique_ptr<VSoundProcess>> DeckChainTakeRows(VSoundProcessChain& chain,
                                                              const std::vector<bool>& selected, bool& audible);

// Switches every effect off, has the console rebuild without them at once,
// then deletes every entry. False (nothing done) for an empty chain.
bool DeckChainClear(VSoundProcessChain& chain, VSoundProcessChainNotify* notify);

// Moves the selected rows as one block for a drop on row drop (-1: below the
// last row) while anchor is the selection's anchor: onto row 0 they go first,
// else after the row before the drop when dragged up, after the drop row
// when dragged down. Nothing (false) with fewer than two rows, for a drop
// on a selected row, when the row they would follow is itself moved, or
// when the lists differ in length.
bool DeckChainReorder(VSoundProcessChain& chain, const std::vector<bool>& selected, int anchor, int drop);

// Copies the shown effect's parameter values into the other deck's copy of
// the same row. shownIsDeckB: the shown effect is deck B's copy.
void DeckChainSyncCopies(VSoundProcessChain& chain, const LSoundProcess* shown, bool shownIsDeckB);

// Bypass flags of both copies from the rows' check boxes (on: effect on).
void DeckChainSetEnabled(VSoundProcessChain& chain, const std::vector<bool>& enabled);
