#include "LNaturalCompare.h"

#include <cstdint>

namespace {

// A digit run counts at most this many digits and saturates at the largest
// signed 32-bit value, so a long serial number cannot overflow.
constexpr int kMaxRunDigits = 259;
constexpr int64_t kRunValueLimit = INT32_MAX;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int RunLength(const char* s)
{
    int n = 0;
    while (IsDigit(s[n]))
        ++n;
    return n;
}

int64_t RunValue(const char* s, int length)
{
    int64_t value = 0;
    for (int i = 0; i < length && i < kMaxRunDigits; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > kRunValueLimit)
            return kRunValueLimit;
    }
    return value;
}

// ASCII letters fold to upper case; bytes from 0x80 stay negative and so sort
// before every ASCII character.
int FoldedByte(char c)
{
    const auto s = static_cast<signed char>(c);
    return (s >= 'a' && s <= 'z') ? s - ('a' - 'A') : s;
}

int Sign(int64_t v)
{
    return (v > 0) - (v < 0);
}

} // namespace

int LNaturalCompare(const char* a, const char* b)
{
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    for (;;) {
        if (*a == '\0')
            return *b == '\0' ? 0 : -1;
        if (*b == '\0')
            return 1;
        const int na = RunLength(a);
        const int nb = RunLength(b);
        if (na > 0 && nb > 0) {
            const int64_t va = RunValue(a, na);
            const int64_t vb = RunValue(b, nb);
            if (va != vb)
                return Sign(va - vb);
            // Equal numbers that end both texts: more leading zeros sort later.
            if (a[na] == '\0' && b[nb] == '\0')
                return Sign(int64_t(na) - nb);
            a += na;
            b += nb;
            continue;
        }
        const int ca = FoldedByte(*a);
        const int cb = FoldedByte(*b);
        if (ca != cb)
            return ca > cb ? 1 : -1;
        ++a;
        ++b;
    }
}
