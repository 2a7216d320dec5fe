/*
 * Holds heap text as a buffer, a length and a capacity; the capacity counts the terminator and so
 * stays above the length while there is a buffer. Assignments build a complete new buffer first
 * and hand it to Adopt, which frees the old one. Append grows to the exact need, while PutChar,
 * which the formatting writers call, grows in steps of four. Without a buffer, length and capacity
 * are both 0.
 */
#include "LStringLongTemplate.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

// Null counts as empty. The cut stops one short of the maximum so that the callers' length + 1
// cannot wrap to 0.
template <class C>
std::uint32_t TextLength(const C* text)
{
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    // Our lengths are 32-bit; longer text is cut (it cannot be held anyway).
    return n < std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(n)
                                                          : std::numeric_limits<std::uint32_t>::max() - 1;
}

}  // namespace

template <class C>
LStringLongTemplate<C>::LStringLongTemplate(const C* text)
{
    *this = text;
}

template <class C>
LStringLongTemplate<C>::LStringLongTemplate(const LStringLongTemplate& other)
{
    *this = other;
}

template <class C>
LStringLongTemplate<C>::LStringLongTemplate(LStringLongTemplate&& other) noexcept
    : m_buffer(std::exchange(other.m_buffer, nullptr)),
      m_length(std::exchange(other.m_length, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

template <class C>
LStringLongTemplate<C>::~LStringLongTemplate()
{
    delete[] m_buffer;
}

template <class C>
LStringLongTemplate<C>& LStringLongTemplate<C>::operator=(const C* text)
{
    // Null gives a one-element buffer holding only the terminator, not the state without a buffer.
    const std::uint32_t length = TextLength(text);
    C* buffer = new C[length + 1];
    if (length)
        std::memcpy(buffer, text, length * sizeof(C));
    buffer[length] = 0;
    Adopt(buffer, length, length + 1);  // after the copy: text may be our own
    return *this;
}

template <class C>
LStringLongTemplate<C>& LStringLongTemplate<C>::operator=(const LStringLongTemplate& other)
{
    if (this == &other)
        return *this;
    if (!other.m_buffer) {
        Free();
        return *this;
    }
    C* buffer = new C[other.m_length + 1];
    std::memcpy(buffer, other.m_buffer, other.m_length * sizeof(C));
    buffer[other.m_length] = 0;
    Adopt(buffer, other.m_length, other.m_length + 1);
    return *this;
}

template <class C>
LStringLongTemplate<C>& LStringLongTemplate<C>::operator=(LStringLongTemplate&& other) noexcept
{
    if (this != &other) {
        delete[] m_buffer;
        m_buffer = std::exchange(other.m_buffer, nullptr);
        m_length = std::exchange(other.m_length, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

// Only m_length characters move over, so text written directly into the buffer must be recorded
// with SetLength first. Pointers taken earlier are dead after a growth.
template <class C>
void LStringLongTemplate<C>::GrowToSize(std::uint32_t size)
{
    if (m_capacity >= size)
        return;
    C* buffer = new C[size];
    if (m_buffer)
        std::memcpy(buffer, m_buffer, m_length * sizeof(C));
    buffer[m_length] = 0;
    delete[] m_buffer;
    m_buffer = buffer;
    m_capacity = size;
}

template <class C>
C* LStringLongTemplate<C>::Append(const C* text)
{
    const std::uint32_t added = TextLength(text);
    // text may point into our own buffer, which GrowToSize replaces.
    if (m_buffer && text >= m_buffer && text < m_buffer + m_capacity) {
        // The copy lies outside our buffer, so the inner call takes the plain path and the
        // recursion ends there.
        LStringLongTemplate copy(text);
        return Append(copy.c_str());
    }
    GrowToSize(m_length + added + 1);
    if (added)
        std::memcpy(m_buffer + m_length, text, added * sizeof(C));
    m_length += added;
    m_buffer[m_length] = 0;
    return m_buffer;
}

template <class C>
void LStringLongTemplate<C>::AssignSubString(const C* source, std::uint32_t start, std::uint32_t count)
{
    const std::uint32_t sourceLength = TextLength(source);
    if (start >= sourceLength || count == 0) {
        Free();
        return;
    }
    // Subtracting, instead of adding start and count, avoids a wrap: "hello" with start 3 and
    // count 10 leaves 5 - 3 = 2 characters, "lo".
    const std::uint32_t length = sourceLength - start < count ? sourceLength - start : count;
    C* buffer = new C[length + 1];
    std::memcpy(buffer, source + start, length * sizeof(C));
    buffer[length] = 0;
    Adopt(buffer, length, length + 1);
}

template <class C>
void LStringLongTemplate<C>::Empty()
{
    m_length = 0;
    if (m_buffer)
        m_buffer[0] = 0;
}

template <class C>
void LStringLongTemplate<C>::Free()
{
    delete[] m_buffer;
    m_buffer = nullptr;
    m_length = 0;
    m_capacity = 0;
}

template <class C>
void LStringLongTemplate<C>::SetLength(std::uint32_t length)
{
    if (!m_buffer)
        return;
    // Keeps the last place for the terminator: with capacity 260, a length of 300 becomes 259.
    m_length = length < m_capacity ? length : m_capacity - 1;
    m_buffer[m_length] = 0;
}

template <class C>
void LStringLongTemplate<C>::Adopt(C* buffer, std::uint32_t length, std::uint32_t capacity)
{
    if (buffer != m_buffer)
        delete[] m_buffer;
    m_buffer = buffer;
    m_length = length;
    m_capacity = capacity;
}

template <class C>
const C* LStringLongTemplate<C>::c_str() const
{
    static const C empty[1] = {0};
    return m_buffer ? m_buffer : empty;
}

// The caller stores the terminator after its last character. Growing as soon as the buffer is full
// keeps a place for it: the 260th character takes the capacity from 260 to 1040.
template <class C>
void LStringLongTemplate<C>::PutChar(C c)
{
    constexpr std::uint32_t kMaxCapacity = std::numeric_limits<std::uint32_t>::max();
    if (!m_buffer)
        GrowToSize(kFormatReserveBytes);
    if (m_length + 1 >= m_capacity && m_capacity == kMaxCapacity)
        return;  // cannot grow further: dropped
    m_buffer[m_length++] = c;
    // Above a quarter of the maximum, times four would wrap: 1073741824 * 4 gives 0 in 32 bits.
    if (m_length == m_capacity)
        GrowToSize(m_capacity > kMaxCapacity / 4 ? kMaxCapacity : m_capacity * 4);
}

template class LStringLongTemplate<char>;
