#pragma once
// Size rules shared by the file sources and sinks.

#include <cstdint>

// A stored data size from this value up means "not known yet": the provisional sizes
// a WAV writer leaves until it closes, and the AU format's unknown size.
constexpr std::uint32_t kFirstUnknownDataBytes = 0xFFFFFF01u;
// The largest frame number a source reports; 0x7FFFFFFF itself means endless.
constexpr std::int64_t kLargestEndFrame = 0x7FFFFFFE;
// A writer never lets header plus data pass this size: every 32-bit size field of
// the header stays exact and out of the unknown range that readers skip.
constexpr std::uint64_t kLargestFileBytes = 0xFFFFFF00u;
