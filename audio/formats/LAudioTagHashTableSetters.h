#pragma once
// Length-limited stores of fixed-width tag fields (WAV bext and cart records)
// into a table. Lengths count bytes; a UTF-8 character cut by a limit is
// dropped, and text that is not UTF-8 is read as Latin-1 (LTagText.h).

#include "LHashTable.h"
#include "LStringLongTemplate.h"

#include <cstddef>

// Short texts of the records never pass the table's 259-character values.
inline constexpr std::size_t kHashTableShortTextChars = LHashTable::kStringBytes - 1;

// NUL-terminated text: its first min(length, maxLength, 259) characters.
void SetHashTableString(LHashTable& table, const char* name, const char* text, std::size_t maxLength);
// A long string: its first min(length, maxLength) characters.
void SetHashTableString(LHashTable& table, const char* name, const LStringLongTemplate<char>& string,
                        std::size_t maxLength);
// NUL-terminated text, stored as the long-string form when isLong.
void SetHashTableString(LHashTable& table, const char* name, const char* text, std::size_t maxLength, bool isLong);
// A long string held in a field of width bytes: its first min(length, width - 1) characters.
void SetHashTableStringNotNullTerminated(LHashTable& table, const char* name, const LStringLongTemplate<char>& string,
                                         std::size_t width);
// A fixed-width field that need not end in a NUL: up to its first NUL, at most
// min(width, 259) - 1 characters (width - 1 when isLong).
void SetHashTableStringNotNullTerminated(LHashTable& table, const char* name, const char* text, std::size_t width,
                                         bool isLong);
