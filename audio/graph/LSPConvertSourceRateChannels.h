#pragma once
#include "LSoundSource.h"

// Replaces the handle by a chain at the given rate and channel count: channels are
// reduced before the rate conversion and added after it, so the converter filters
// as few channels as possible. A source in error passes unchanged.
void LSPConvertSourceRateChannels(int rate, unsigned char channels, LSoundSource& source);
