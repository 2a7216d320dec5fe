/*
 * Cuts a text into fields: each call finds the next separator from the stored position, copies
 * what lies before it and moves on.
 */
#include "LStringParserTemplate.h"

namespace {

template <class C>
size_t Length(const C* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// An empty pattern is never found, so an empty separator makes the whole rest one field.
template <class C>
const C* Find(const C* text, const C* pattern, size_t patternLength)
{
    if (patternLength == 0)
        return nullptr;
    for (; *text; ++text) {
        size_t i = 0;
        while (i < patternLength && text[i] == pattern[i])
            ++i;
        if (i == patternLength)
            return text;
    }
    return nullptr;
}

} // namespace

template <class C>
bool LStringParserTemplate<C>::GetToStringAndSkip(const C* separator, C* out)
{
    // Taken before the move: "a," yields "a", then false with an empty field.
    const bool hadText = *m_position != 0;
    const size_t separatorLength = Length(separator);
    const C* end = Find(m_position, separator, separatorLength);
    const C* stop = end ? end : m_position + Length(m_position);
    size_t n = 0;
    for (const C* c = m_position; c < stop; ++c)
        if (n < kStringParserFieldBytes - 1)
            out[n++] = *c;
    out[n] = 0;
    m_position = end ? end + separatorLength : stop;
    return hadText;
}

template class LStringParserTemplate<char>;
