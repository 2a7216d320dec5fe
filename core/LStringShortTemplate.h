// The fixed string: 260 bytes, at most 259 characters and a terminator, the
// size of every path buffer. Formatting into it keeps the first 259
// characters and drops the rest silently.
#pragma once

#include <cstddef>
#include <cstdint>

#include "LFormat.h"

// Wraps a format text so that the formatting constructor of the fixed string
// is chosen unambiguously.
template <class C>
struct LStringPrintFormatTemplate {
    const C* format;
    explicit LStringPrintFormatTemplate(const C* text) : format(text) {}
};

template <class C>
class LStringShortTemplate {
public:
    static constexpr std::size_t kSizeBytes = 260;
    static constexpr std::uint32_t kMaxChars = kSizeBytes - 1;

    LStringShortTemplate() { m_text[0] = 0; }
    // Copies text, cut after kMaxChars bytes.
    LStringShortTemplate(const C* text) { Assign(text); }
    template <class... A>
    LStringShortTemplate(LStringPrintFormatTemplate<C> format, const A&... arguments)
    {
        sprintf(format.format, arguments...);
    }

    LStringShortTemplate& operator=(const C* text)
    {
        Assign(text);
        return *this;
    }

    // Formats into the string's own bytes; returns the characters stored.
    template <class... A>
    int sprintf(const C* format, const A&... arguments)
    {
        LFixedLengthStringWriterTemplate<C> writer(m_text, kMaxChars);
        LFormatToWriter(writer, format, arguments...);
        writer.Terminate();
        return writer.Count();
    }

    C* GetBuffer() { return m_text; }
    const C* GetBuffer() const { return m_text; }
    const C* c_str() const { return m_text; }
    operator C*() { return m_text; }
    operator const C*() const { return m_text; }
    std::uint32_t GetLength() const
    {
        std::uint32_t n = 0;
        while (m_text[n])
            ++n;
        return n;
    }

private:
    C m_text[kSizeBytes];

    void Assign(const C* text)
    {
        std::uint32_t n = 0;
        if (text)
            for (; n < kMaxChars && text[n]; ++n)
                m_text[n] = text[n];
        m_text[n] = 0;
    }
};

// Same as the member sprintf.
template <class... A>
int sprintf(LStringShortTemplate<char>& target, const char* format, const A&... arguments)
{
    return target.sprintf(format, arguments...);
}
