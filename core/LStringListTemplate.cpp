/*
 * Keeps a null-terminated array of strings that the list owns: Add appends an empty buffer,
 * AddString fills one with a copy, and the destructor frees them all. Growth moves only the
 * pointers, so strings already handed out stay valid.
 */
#include "LStringListTemplate.h"

#include <cstring>

namespace {

// The array grows to this many times (count + 1) entries, null entry included.
constexpr std::uint32_t kGrowthFactor = 8;

}  // namespace

template <class C>
LStringListTemplate<C>::~LStringListTemplate()
{
    for (std::uint32_t i = 0; i < m_count; ++i)
        delete[] m_items[i];
    delete[] m_items;
}

template <class C>
C* LStringListTemplate<C>::Add(std::size_t size)
{
    // Even size 0 gets one element, for the terminator.
    C* text = new C[size ? size : 1];
    text[0] = 0;
    if (m_count == m_capacity) {
        // A full list of 7 gets 8 * 8 = 64 entries and a capacity of 63; the spare one holds the
        // closing null.
        const std::uint32_t entries = kGrowthFactor * (m_count + 1);
        C** items = new C*[entries];
        for (std::uint32_t i = 0; i < m_count; ++i)
            items[i] = m_items[i];
        delete[] m_items;
        m_items = items;
        m_capacity = entries - 1;
    }
    m_items[m_count++] = text;
    m_items[m_count] = nullptr;
    return text;
}

template <class C>
C* LStringListTemplate<C>::AddString(const C* text)
{
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    C* copy = Add(n + 1);
    if (n)
        std::memcpy(copy, text, n * sizeof(C));
    copy[n] = 0;
    return copy;
}

template class LStringListTemplate<char>;
