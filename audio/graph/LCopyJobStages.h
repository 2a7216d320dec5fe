#pragma once
#include "LSoundSource.h"

// The two effect stages the copy jobs put in front of their sink. The effects
// library sits above the graph and installs them at start-up; until then a copy
// passes its audio unchanged.
struct LCopyJobStages {
    // Keeps every sample within level (returns the source itself when its ceiling
    // is not above level).
    LSoundSource (*peakLimit)(LSoundSource& source, int level) = nullptr;
    // Blends partner into the first and last fadeFrames frames of source.
    LSoundSource (*crossMix)(LSoundSource& source, LSoundSource& partner, int fadeFrames) = nullptr;
};

// Called once at start-up (and by tests) before any copy job runs.
void LSetCopyJobStages(const LCopyJobStages& stages);
const LCopyJobStages& LGetCopyJobStages();
