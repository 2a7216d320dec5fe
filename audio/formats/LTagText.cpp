#include "LTagText.h"

#include <cstring>

namespace {

// Length of the well-formed UTF-8 sequence at p (at most left bytes), 0 when
// it is ill-formed, or -1 when it is well-formed so far but cut at the end.
int SequenceLength(const unsigned char* p, std::size_t left)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else
        return 0;
    for (int i = 1; i < length; ++i) {
        if (std::size_t(i) >= left)
            return -1;
        const unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (p[i] < lo || p[i] > hi)
            return 0;
    }
    return length;
}

} // namespace

std::size_t LTagTextLength(const char* bytes, std::size_t count)
{
    if (count == 0)
        return 0;
    const void* nul = std::memchr(bytes, 0, count);
    return nul ? std::size_t(static_cast<const char*>(nul) - bytes) : count;
}

std::string LTagTextFromLatin1(const char* bytes, std::size_t count)
{
    std::string out;
    out.reserve(count + count / 4);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string LTagTextToUTF8(const char* bytes, std::size_t count)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    bool multiByte = false;
    while (i < count) {
        const int n = SequenceLength(p + i, count - i);
        // A sequence cut at the end of text that is UTF-8 elsewhere is a
        // character cut by the field's limit; in plain ASCII it is Latin-1.
        if (n < 0 && multiByte)
            return std::string(bytes, i);
        if (n <= 0)
            return LTagTextFromLatin1(bytes, count);
        multiByte = multiByte || n > 1;
        i += std::size_t(n);
    }
    return std::string(bytes, count);
}
