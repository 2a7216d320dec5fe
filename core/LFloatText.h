// Fractional numbers as text that reads the same in every locale: written
// with six decimals and always a '.', read by a scanner that ignores the
// locale (and most other bytes).
#pragma once

#include <cstddef>

// Room for any double written with six decimals.
constexpr std::size_t kFloatTextBytes = 400;

// "%.6lf", then the first ',' and the first UTF-8 middle dot (C2 B7) each
// replaced by '.', into out of outBytes (cut when smaller).
void ftotl(double value, char* out, std::size_t outBytes = kFloatTextBytes);

// Leading bytes 0x01-0x20 skipped; then up to the end or the first byte of
// 0x20 or below: digits before a '.' are the integer part (the first 259
// count; held at 2^63-1), up to six digits after it the fraction, a '-'
// anywhere makes the result negative, every other byte is skipped.
double ttofl(const char* text);
