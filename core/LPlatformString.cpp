/*
 * Converts between UTF-8 text and the held string, with m_held telling an empty text from none at
 * all.
 */
#include "LPlatformString.h"

#include <cstring>
#include <memory>

#include "LCharSet.h"

void LPlatformString::SetString(const char* utf8)
{
    Release();
    if (!utf8)
        return;
    const std::size_t bytes = std::strlen(utf8);
    // Well-formed text is held as it is.
    std::unique_ptr<wchar_t[]> check(new wchar_t[bytes + 2]);
    if (LCopyUTF32FromUTF8Native(check.get(), utf8, bytes + 2) == kUTFConvertedAll) {
        m_text = utf8;
        m_held = true;
        return;
    }
    // Otherwise the tolerant decoder keeps the text before the first
    // ill-formed sequence.
    std::unique_ptr<unsigned short[]> units(new unsigned short[bytes + 1]);
    // UTF-16 never needs more units than UTF-8 has bytes (a four-byte character takes two units),
    // so bytes + 1 leaves room for the terminator.
    LCopyUnicodeFromUTF8(units.get(), utf8, bytes + 1);
    LCopyFromUnicode(m_text, units.get());
    m_held = true;
}

void LPlatformString::GetString(LStringLongTemplate<char>& out) const
{
    out.Empty();
    if (!m_held)
        return;
    out = m_text;
    if (!out.GetBuffer())
        out = "";
}

void LPlatformString::GetString(char* buffer, std::size_t size) const
{
    if (!buffer || size == 0)
        return;
    // Cleared before the test, so the caller gets a terminated text even when nothing is held.
    buffer[0] = 0;
    if (!m_held)
        return;
    utf8strlcpy(buffer, m_text.c_str(), size);
}

void LPlatformString::Release()
{
    m_text.Free();
    m_held = false;
}
