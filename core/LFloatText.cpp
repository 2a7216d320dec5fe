/*
 * Writes and reads doubles as text without depending on the locale's decimal mark. ftotl prints
 * through snprintf and turns a foreign mark into '.'; ttofl scans the bytes itself, collecting
 * integer and fraction digits as two separate integers that it joins at the end.
 */
#include "LFloatText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int kMaxIntegerDigits = 259;
constexpr int kMaxFractionDigits = 6;

void ReplaceFirst(char* text, const char* what, char by)
{
    char* found = std::strstr(text, what);
    if (!found)
        return;
    const std::size_t length = std::strlen(what);
    *found = by;
    // Closes the gap a two-byte mark leaves, moving the terminator too; the ranges overlap, so
    // memcpy would not do.
    std::memmove(found + 1, found + length, std::strlen(found + length) + 1);
}

}  // namespace

void ftotl(double value, char* out, std::size_t outBytes)
{
    if (!out || outBytes == 0)
        return;
    // The longest finite value takes 317 characters: a sign, 309 digits, the point and six
    // decimals.
    char text[kFloatTextBytes];
    std::snprintf(text, sizeof text, "%.6lf", value);
    // A locale with a decimal comma or middle dot still writes a '.'.
    ReplaceFirst(text, ",", '.');
    ReplaceFirst(text, "\xC2\xB7", '.');
    std::snprintf(out, outBytes, "%s", text);
}

double ttofl(const char* text)
{
    if (!text)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p >= 0x01 && *p <= 0x20)
        ++p;
    constexpr std::uint64_t kHeld = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t integer = 0;
    int integerDigits = 0;
    std::uint64_t fraction = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    bool negative = false;
    for (; *p > 0x20; ++p) {
        const unsigned char c = *p;
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            if (inFraction) {
                fraction = fraction * 10 + (c - '0');
                if (++fractionDigits == kMaxFractionDigits)
                    break;
            } else if (integerDigits++ < kMaxIntegerDigits) {
                // Tests before multiplying, so the result cannot pass kHeld; once held there,
                // further digits leave it unchanged.
                integer = integer > (kHeld - (c - '0')) / 10 ? kHeld : integer * 10 + (c - '0');
            }
        }
    }
    double result = static_cast<double>(integer);
    if (fractionDigits > 0) {
        double scale = 1;
        for (int i = 0; i < fractionDigits; ++i)
            scale *= 10;
        // "12.345" gives 12 + 345 / 1000.
        result += static_cast<double>(fraction) / scale;
    }
    return negative ? -result : result;
}
