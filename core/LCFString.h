// Holder of a platform string. Here the held string is well-formed UTF-8 text
// of our own; what goes in as UTF-8 comes out as UTF-8.
#pragma once

#include <cstddef>

#include "LStringLongTemplate.h"

class LCFString {
public:
    LCFString() = default;
    explicit LCFString(const char* utf8) { SetString(utf8); }
    LCFString(const LCFString& other) = default;
    LCFString& operator=(const LCFString& other) = default;

    // Holds the text; bytes that are not well-formed UTF-8 end it at the
    // first ill-formed sequence. A null text holds nothing.
    void SetString(const char* utf8);
    // Empties out; when a string is held, out receives it.
    void GetString(LStringLongTemplate<char>& out) const;
    // Stores the held text cut at a whole character to at most size - 1
    // bytes (an empty text when nothing is held).
    void GetString(char* buffer, std::size_t size) const;

    bool IsSet() const { return m_held; }
    void Release();

private:
    LStringLongTemplate<char> m_text;
    bool m_held = false;
};
