#pragma once
// Running a program to its end. A command line is split into arguments (the
// command-line argument splitter) and run directly: no shell ever sees it, so
// a path reaches the program as it is. Callers that pass paths use the
// argument-vector forms.

#include "LStringLongTemplate.h"

// True only when the program ran and exited normally with status 0.
bool RunCommandLineProcess(const char* commandLine);
bool RunCommandLineProcess(const char* const* argv);

// Everything the program writes to its standard output (each chunk up to its
// first NUL), after it has finished. Empty when it cannot be started.
void LRunCommandAndGetOutputAsString(LStringLongTemplate<char>& out, const char* commandLine);
void LRunCommandAndGetOutputAsString(LStringLongTemplate<char>& out, const char* const* argv);
