// A growable list of owned NUL-terminated strings whose array always ends
// with a null entry once anything was added (so it can serve as an argv).
#pragma once

#include <cstddef>
#include <cstdint>

template <class C>
class LStringListTemplate {
public:
    LStringListTemplate() = default;
    LStringListTemplate(const LStringListTemplate&) = delete;
    LStringListTemplate& operator=(const LStringListTemplate&) = delete;
    ~LStringListTemplate();

    // A new string buffer of size bytes (size >= 1) whose first byte is NUL.
    C* Add(std::size_t size);
    // Adds a copy of text.
    C* AddString(const C* text);

    std::uint32_t GetCount() const { return m_count; }
    std::uint32_t GetCapacity() const { return m_capacity; }
    C* operator[](std::uint32_t index) const { return m_items[index]; }
    // The array, null-terminated; null before the first Add.
    C** GetArray() const { return m_items; }

private:
    C** m_items = nullptr;
    std::uint32_t m_count = 0;
    std::uint32_t m_capacity = 0;
};

extern template class LStringListTemplate<char>;
