#pragma once
// Texts copied into the fixed buffers windows hand out.

#include <cstddef>

// Copies text (null reads as empty) into a buffer of size bytes, always
// terminated, cut before a UTF-8 character that would not fit whole.
void CopyOnCharacterBoundary(char* out, size_t size, const char* text);
