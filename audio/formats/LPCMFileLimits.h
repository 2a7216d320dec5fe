#pragma once
// Size rules shared by the file sources and sinks.

#include <cstdint>

// A stored data size from this value up means "not known yet": the provisional sizes
// a WAV writer leaves until it closes, and the AU format's unknown size.
constexpr std::uint32_t kFirstUnknownDataBytes = 0xFFFFFF01u;
// The sizes that writers leave in a WAV file while they are still writing it:
// the data size of our own WAV writer (-39) and the all-ones "unknown" size.
// Any other size of the unknown range is a finished file whose data outgrew the
// 32-bit field (a recording of more than 4 GiB): it is read to the file's end,
// as a file of fixed length.
constexpr bool LWaveDataStillBeingWritten(std::uint32_t dataBytes)
{
    return dataBytes == 0xFFFFFFFFu || dataBytes == 0xFFFFFFD9u;
}
// The largest frame number a source reports; 0x7FFFFFFF itself means endless.
constexpr std::int64_t kLargestEndFrame = 0x7FFFFFFE;
// A writer never lets header plus data pass this size: every 32-bit size field of
// the header stays exact and out of the unknown range that readers skip.
constexpr std::uint64_t kLargestFileBytes = 0xFFFFFF00u;
