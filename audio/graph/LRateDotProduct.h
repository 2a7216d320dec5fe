#pragma once
#include <cstdint>

// The sum of count products of filter taps and buffered values, in 64 bits: a half
// row of 32 taps against 16-bit values reaches about 5.4e9 for a signal whose signs
// follow the taps. Picks an AVX2 loop once at start-up where the processor has it.
// Runs on the feeder thread.
std::int64_t LRateDotProduct(const int* taps, const int* values, int count);
