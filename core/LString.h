// The text toolkit: string classes, the formatter, the HTML escaper, text
// file loading with encoding detection and a few small functions.
#pragma once

#include "LPlatformString.h"
#include "LCharSet.h"
#include "LCommandLineArgumentStringExpander.h"
#include "LFormat.h"
#include "LStringListTemplate.h"
#include "LStringLongTemplate.h"
#include "LStringShortTemplate.h"

// Writes text escaped for HTML and XML: '&', '<', '>', '"' and '\'' as
// entities, one line break (CR, LF, CR LF or LF CR) as "<br>", a blank line
// as "<p>". No terminator; what passes the writer's limit is dropped.
template <class Writer>
void LHTMLEncodeToWriter(Writer& writer, const char* text);

// The file's bytes as they are; false (out empty, errno set) when it cannot
// be opened, is too large, or a read fails or ends before the whole file.
bool LLoadText(const char* path, LStringLongTemplate<char>& out);
// The file's text converted to UTF-8 by its byte-order mark (UTF-16 either
// way round, UTF-8; none: taken as UTF-8).
bool LLoadTextAutoChar(const char* path, LStringLongTemplate<char>& out);

// Hexadecimal digits up to the first other character (no prefix), 32-bit
// wrap-around.
int atoh(const char* text);
// The value of one hexadecimal digit, -1 for any other character.
int LHexDigitValue(char c);
char* strlwr(char* text);
char* strupr(char* text);
// The number of 16-bit units before the first zero unit.
int lstrlen(const unsigned short* text);
// Seeds the standard library's random generator from the time of day.
void randomize();
