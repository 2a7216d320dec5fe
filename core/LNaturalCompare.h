#pragma once
// The order people expect of track and file names: runs of ASCII digits
// compare by their value (file9 before file10), letters compare with ASCII
// case folded, and bytes of non-ASCII UTF-8 characters (0x80-0xFF) come
// before every ASCII character. A text sorts before every longer text it
// starts.

// Negative, zero or positive as a sorts before, with or after b; null reads
// as the empty text.
int LNaturalCompare(const char* a, const char* b);
