#pragma once
// Text taken from tag fields into the system's UTF-8. Fields that should hold
// UTF-8 or ASCII sometimes hold Latin-1 (RIFF INFO, old encoders): valid UTF-8
// is kept, with a sequence cut by a field limit dropped at the end of text
// that holds other UTF-8 characters; anything else is read as Latin-1, so no
// tag value is ever ill-formed UTF-8.

#include <cstddef>
#include <string>

std::string LTagTextToUTF8(const char* bytes, std::size_t count);
// Latin-1 (ISO-8859-1) bytes to UTF-8.
std::string LTagTextFromLatin1(const char* bytes, std::size_t count);
// Up to the first NUL within count bytes.
std::size_t LTagTextLength(const char* bytes, std::size_t count);
