#pragma once

#include <atomic>
#include <cstdint>

// The clamp table of the 10-bit YUV decoders and the studio-to-full range
// converter: byte kCropTableCentre + i holds i clamped to 0..255 for i from
// -1024 to 1279, so a sum is clamped by one read instead of two comparisons.
constexpr int kCropTableCentre = 1024;
constexpr int kCropTableBytes = 2304;

extern uint8_t ff_cropTbl[kCropTableBytes];
// Set once the table is complete (release order: a reader that sees it set
// sees the whole table).
extern std::atomic<bool> gbCropTableInit;

// Fills the table the first time any thread asks; concurrent first callers
// wait until it is complete. Every user calls it before its first lookup.
void InitCropTable();

// The table's centre, for lookups as kCrop[sum >> 10].
inline const uint8_t* LCropTableCentre()
{
    return ff_cropTbl + kCropTableCentre;
}
