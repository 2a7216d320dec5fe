#include "LCharSet.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "LStringLongTemplate.h"

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kLastHighSurrogate = 0xDBFF;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastLowSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
// Latin-1 takes at most two UTF-8 bytes per character.
constexpr std::size_t kUTF8BytesPerLatin1Char = 2;
// UTF-16 takes at most three UTF-8 bytes per unit (a pair takes four).
constexpr std::size_t kUTF8BytesPerUTF16Unit = 3;

bool IsSurrogate(char32_t c)
{
    return c >= kFirstHighSurrogate && c <= kLastLowSurrogate;
}
bool IsHighSurrogate(char32_t c)
{
    return c >= kFirstHighSurrogate && c <= kLastHighSurrogate;
}
bool IsLowSurrogate(char32_t c)
{
    return c >= kFirstLowSurrogate && c <= kLastLowSurrogate;
}

// The byte count of a UTF-8 sequence, read from its first byte alone.
int SequenceBytes(unsigned char lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

// Checks one sequence against the table of well-formed UTF-8. The following
// bytes are checked in order, so a NUL ends the check and nothing past the
// terminator is read.
bool IsWellFormed(const unsigned char* s, int bytes)
{
    const unsigned char lead = s[0];
    if (bytes > 4 || (lead >= 0x80 && lead <= 0xC1) || lead > 0xF4)
        return false;
    for (int i = 1; i < bytes; ++i) {
        unsigned char low = 0x80, high = 0xBF;
        if (i == 1) {
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
            else if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        if (s[i] < low || s[i] > high)
            return false;
    }
    return true;
}

char32_t AssembleCodePoint(const unsigned char* s, int bytes)
{
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = s[0] & kLeadMask[bytes];
    for (int i = 1; i < bytes; ++i)
        c = (c << 6) | (s[i] & 0x3F);
    return c;
}

// Encodes one code point; returns its byte count.
int EncodeUTF8(char32_t c, unsigned char (&out)[4])
{
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < kFirstSupplementary) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

template <class T>
std::size_t UnitsBeforeZero(const T* text)
{
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

}  // namespace

template <class O, class I>
void LCopyIconvFixedLength(O* out, const I* in, std::size_t size, const char* toCode, const char* fromCode)
{
    if (!out || size == 0)
        return;
    // An empty output whatever happens next.
    out[0] = 0;
    if (!in)
        return;
    // One converter per call, so threads may convert at the same time.
    iconv_t converter = iconv_open(toCode, fromCode);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return;
    char* inBytes = const_cast<char*>(reinterpret_cast<const char*>(in));
    std::size_t inLeft = UnitsBeforeZero(in) * sizeof(I);
    char* outBytes = reinterpret_cast<char*>(out);
    std::size_t outLeft = (size - 1) * sizeof(O);
    // Running out of room (E2BIG), an invalid sequence (EILSEQ) or any
    // other error ends the conversion quietly after the last whole character.
    iconv(converter, &inBytes, &inLeft, &outBytes, &outLeft);
    // Terminate after the last character converted.
    iconv_close(converter);
    out[(reinterpret_cast<O*>(outBytes) - out)] = 0;
}

template <class O, class I>
void LCopyIconvFixedLength(O* out, const I* in, const char* toCode, const char* fromCode)
{
    LCopyIconvFixedLength(out, in, UnitsBeforeZero(in) + 1, toCode, fromCode);
}

template void LCopyIconvFixedLength<char, char>(char*, const char*, std::size_t, const char*, const char*);
template void LCopyIconvFixedLength<char, char>(char*, const char*, const char*, const char*);

void LCopyFromISO88591(char* out, const char* latin1, std::size_t size)
{
    LCopyIconvFixedLength(out, latin1, size, "UTF-8", "ISO-8859-1");
}

void LCopyFromISO88591(char* out, const char* latin1)
{
    LCopyIconvFixedLength(out, latin1, "UTF-8", "ISO-8859-1");
}

void LCopyFromISO88591(LStringLongTemplate<char>& out, const char* latin1)
{
    const std::size_t room = kUTF8BytesPerLatin1Char * UnitsBeforeZero(latin1) + 1;
    out.GrowToSize(static_cast<std::uint32_t>(room));
    LCopyFromISO88591(out.GetBuffer(), latin1, room);
    out.SetLength(static_cast<std::uint32_t>(std::strlen(out.GetBuffer())));
}

std::size_t LWellFormedUTF8Bytes(const char* s, std::size_t available)
{
    if (s == nullptr || available == 0)
        return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s);
    const int length = SequenceBytes(bytes[0]);
    if (std::size_t(length) > available || !IsWellFormed(bytes, length))
        return 0;
    return std::size_t(length);
}

std::size_t utf8strlcpy(char* out, const char* in, std::size_t size)
{
    if (!out || size == 0)
        return 0;
    std::size_t copied = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in ? in : "");
    while (s[copied]) {
        const std::size_t bytes = static_cast<std::size_t>(SequenceBytes(s[copied]));
        if (copied + bytes > size - 1)
            break;
        // The following bytes are taken as they are, but a character cut by
        // the terminator is not copied.
        std::size_t i = 1;
        while (i < bytes && s[copied + i])
            ++i;
        if (i < bytes)
            break;
        std::memcpy(out + copied, s + copied, bytes);
        copied += bytes;
    }
    out[copied] = 0;
    return copied;
}

int LCopyUTF32FromUTF8Native(wchar_t* out, const char* in, std::size_t size)
{
    static_assert(sizeof(wchar_t) == 4, "wchar_t holds UTF-32 here");
    if (!out || size == 0)
        return kUTFOutOfRoom;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in ? in : "");
    std::size_t consumed = 0, written = 0;
    int result = kUTFConvertedAll;
    while (s[consumed]) {
        // The sequence length from the first byte.
        const int bytes = SequenceBytes(s[consumed]);
        // The input consumed must stay below size.
        if (consumed + static_cast<std::size_t>(bytes) >= size) {
            out[written] = 0;
            return kUTFOutOfRoom;
        }
        // Well-formed, or stop.
        if (!IsWellFormed(s + consumed, bytes)) {
            out[written] = 0;
            return kUTFIllFormed;
        }
        // Assemble and store.
        char32_t c = AssembleCodePoint(s + consumed, bytes);
        if (IsSurrogate(c)) {
            c = kReplacementChar;
        } else if (c > kMaxCodePoint) {
            c = kReplacementChar;
            result = kUTFIllFormed;
        }
        out[written++] = static_cast<wchar_t>(c);
        consumed += static_cast<std::size_t>(bytes);
    }
    // The input's end.
    out[written] = 0;
    return result;
}

void LCopyUnicodeFromUTF8(unsigned short* out, const char* in, std::size_t size)
{
    if (!out || size == 0)
        return;
    std::unique_ptr<wchar_t[]> codePoints(new wchar_t[size]);
    LCopyUTF32FromUTF8Native(codePoints.get(), in, size);
    codePoints[size - 1] = 0;
    const std::size_t limit = size - 1;
    std::size_t written = 0;
    for (std::size_t i = 0; codePoints[i]; ++i) {
        const char32_t c = static_cast<char32_t>(codePoints[i]);
        if (c < kFirstSupplementary) {
            if (written + 1 > limit)
                break;
            out[written++] = static_cast<unsigned short>(c);
        } else {
            if (written + 2 > limit)
                break;
            const char32_t v = c - kFirstSupplementary;
            out[written++] = static_cast<unsigned short>(kFirstHighSurrogate + (v >> 10));
            out[written++] = static_cast<unsigned short>(kFirstLowSurrogate + (v & 0x3FF));
        }
    }
    out[written] = 0;
}

void LCopyUTF8FromUnicode(char* out, const unsigned short* in, std::size_t size)
{
    if (!out || size == 0)
        return;
    const std::size_t limit = size - 1;
    std::size_t written = 0;
    for (const unsigned short* p = in; p && *p;) {
        // One character: a unit, or a high and a low surrogate together.
        char32_t c = *p;
        int units = 1;
        if (IsHighSurrogate(c) && IsLowSurrogate(p[1])) {
            c = kFirstSupplementary + ((c - kFirstHighSurrogate) << 10) + (p[1] - kFirstLowSurrogate);
            units = 2;
        } else if (IsSurrogate(c)) {
            c = kReplacementChar;
        }
        // Encoded in UTF-8; 3. a character that passes the limit ends it.
        unsigned char bytes[4];
        const int count = EncodeUTF8(c, bytes);
        if (written + static_cast<std::size_t>(count) > limit)
            break;
        std::memcpy(out + written, bytes, static_cast<std::size_t>(count));
        written += static_cast<std::size_t>(count);
        p += units;
    }
    out[written] = 0;
}

void LCopyFromUnicode(LStringLongTemplate<char>& out, const unsigned short* in)
{
    out.Empty();
    const std::size_t room = kUTF8BytesPerUTF16Unit * UnitsBeforeZero(in) + 1;
    out.GrowToSize(static_cast<std::uint32_t>(room));
    LCopyUTF8FromUnicode(out.GetBuffer(), in, room);
    out.SetLength(static_cast<std::uint32_t>(std::strlen(out.GetBuffer())));
}
