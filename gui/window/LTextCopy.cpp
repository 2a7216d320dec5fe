/*
 * Copies text into a fixed buffer, shortening it to whole UTF-8 characters.
 */
#include "LTextCopy.h"

#include <cstring>

void CopyOnCharacterBoundary(char* out, size_t size, const char* text)
{
    if (out == nullptr || size == 0)
        return;
    if (text == nullptr)
        text = "";
    size_t n = std::strlen(text);
    if (n >= size) {
        n = size - 1;
        // For "aéb" and size 3, n starts at 2 on a continuation byte and drops to 1, leaving "a".
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, text, n);
    out[n] = 0;
}
