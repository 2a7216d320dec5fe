// Conversions between the system's UTF-8 text and Latin-1, UTF-16 and UTF-32.
//
// Buffers belong to the caller and come with their size including room for
// the terminating zero: in bytes for UTF-8 and Latin-1, in units for 16-bit
// and 32-bit text. Every function terminates its output within that size.
// Ill-formed or unconvertible input ends the output at that point. UTF-16
// surrogate pairs are formed and combined, so text above U+FFFF passes
// intact; an unpaired surrogate becomes U+FFFD.
#pragma once

#include <cstddef>

template <class C>
class LStringLongTemplate;

// Results of LCopyUTF32FromUTF8Native.
inline constexpr int kUTFConvertedAll = 0;
inline constexpr int kUTFOutOfRoom = 1;
inline constexpr int kUTFIllFormed = 2;

// General conversion through iconv between two named encodings, whole
// characters only, into out of size bytes (the form without size uses
// strlen(in) + 1). A converter that cannot be opened leaves out empty.
template <class O, class I>
void LCopyIconvFixedLength(O* out, const I* in, std::size_t size, const char* toCode, const char* fromCode);
template <class O, class I>
void LCopyIconvFixedLength(O* out, const I* in, const char* toCode, const char* fromCode);

// Latin-1 (ISO-8859-1) to UTF-8.
void LCopyFromISO88591(char* out, const char* latin1, std::size_t size);
void LCopyFromISO88591(char* out, const char* latin1);
void LCopyFromISO88591(LStringLongTemplate<char>& out, const char* latin1);

// Copies whole UTF-8 characters, at most size - 1 bytes (size >= 1), never
// past the input's terminator; returns the number of bytes copied.
std::size_t utf8strlcpy(char* out, const char* in, std::size_t size);

// The bytes of the well-formed UTF-8 character at s, which has available
// bytes; 0 when none starts there.
std::size_t LWellFormedUTF8Bytes(const char* s, std::size_t available);

// Strict UTF-8 to UTF-32 (wchar_t is 32-bit here). Returns kUTFConvertedAll,
// kUTFOutOfRoom when the input bytes consumed would reach size, or
// kUTFIllFormed at an ill-formed (or truncated) sequence.
int LCopyUTF32FromUTF8Native(wchar_t* out, const char* in, std::size_t size);

// UTF-8 to UTF-16 into size units; characters above U+FFFF become surrogate
// pairs (a pair that does not fit ends the text).
void LCopyUnicodeFromUTF8(unsigned short* out, const char* in, std::size_t size);

// UTF-16 to UTF-8 into size bytes; a character that would pass the limit is
// not written and ends the conversion.
void LCopyUTF8FromUnicode(char* out, const unsigned short* in, std::size_t size);

// UTF-16 to UTF-8 into a long string.
void LCopyFromUnicode(LStringLongTemplate<char>& out, const unsigned short* in);
