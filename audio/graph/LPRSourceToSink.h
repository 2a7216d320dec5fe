#pragma once
#include "LProcessInterface.h"
#include "LSoundSink.h"
#include "LSoundSource.h"

// The data of the job that copies a source of known length into a sink (tracks to
// cached WAV files, a deck loop saved as a sample).
struct LPRSourceToSink {
    const char* statusText = "";
    LSoundSource source;
    LSoundSink sink;
    LSoundSource partner;   // blended into both ends when crossMix is set
    bool crossMix = false;
};

constexpr int kCopyBlockFrames = 8192;
constexpr int kCopyBlocks = 10;            // read before writing
constexpr int kCopyLimitLevel = 0x7FFF0;   // 16-bit full scale
constexpr int kCrossMixMaxFadeDivisor = 10;  // at most a tenth of a second and of the copy

// Converts the source to the sink's rate and channels, limits it to 16-bit full
// scale, and copies all of it. 0 done, 1 stopped, 2 source or sink in error.
LProcessResult Process(LProcessInterface& job, LPRSourceToSink& data);

// The fade of a cross-mixed copy of total frames at rate.
int LCopyCrossMixFadeFrames(int rate, int totalFrames);

// The shared first step of both copies: rate, channels and the 16-bit limit.
void LPrepareCopySource(LSoundSource& source, const LSoundSink& sink);
