/*
 * Gives reports an empty default and turns formatted ones into plain ones, so a subclass that
 * overrides SetStatus or SetError receives both kinds.
 */
#include "LProcessInterface.h"

#include <cstdarg>
#include <cstdio>

void LProcessInterface::SetError(const char*) { }
void LProcessInterface::SetStatus(const char*, int) { }
void LProcessInterface::SetProgress(double) { }
void LProcessInterface::SetProgressIndeterminateOn() { }
void LProcessInterface::SetProgressIndeterminateOff() { }

void LProcessInterface::SetStatusF(int line, const char* format, ...)
{
    // The text lives in this stack frame: an override that keeps it must copy it.
    char text[kFormatBufferBytes];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    SetStatus(text, line);
}

void LProcessInterface::SetErrorF(const char* format, ...)
{
    char text[kFormatBufferBytes];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    SetError(text);
}
