#pragma once
// Walks a text field by field: comma-separated indexes, tab-separated
// playlist exports.

#include <cstddef>

constexpr size_t kStringParserFieldBytes = 260;

template <class C>
class LStringParserTemplate {
public:
    explicit LStringParserTemplate(const C* text) : m_position(text) {}

    // Copies the text up to the next separator into out (kStringParserFieldBytes
    // elements, cut to 259) and moves behind the separator; without a further
    // separator the rest is copied and the position moves to the end. False
    // when the position already stood at the end.
    bool GetToStringAndSkip(const C* separator, C* out);

    const C* Position() const { return m_position; }
    bool AtEnd() const { return *m_position == 0; }

private:
    const C* m_position;
};

extern template class LStringParserTemplate<char>;
