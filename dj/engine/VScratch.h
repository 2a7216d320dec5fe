#pragma once
// The scratch stage's settings: the deck's move queue and where the record
// stood when the stage is built. Made on the stack while the chain is built.

#include "LSoundProcess.h"
#include "LTransitionManager.h"

class VScratch : public LSoundProcess {
public:
    VScratch(LTransitionManager* queue, int startPosition) : moves(queue), start(startPosition) {}

    // A new scratch stage over the source with its cache loaded around the start.
    LSoundSource OpenSource(LSoundSource& upstream) override;

private:
    LTransitionManager* moves;
    int start;
};
