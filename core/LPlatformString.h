// Holder of a platform string. Here the held string is well-formed UTF-8 text
// of our own; what goes in as UTF-8 comes out as UTF-8.
#pragma once

#include <cstddef>

#include "LStringLongTemplate.h"

class LPlatformString {
public:
    LPlatformString() = default;
    explicit LPlatformString(const char* utf8) { SetString(utf8); }
    LPlatformString(const LPlatformString& other) = default;
    LPlatformString& operator=(const LPlatformString& other) = default;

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
