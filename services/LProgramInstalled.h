#pragma once
// Whether one of the maker's programs is installed for this user: its
// folder "<user data>/apps/<application key>/" exists, or a program named
// by the application key in lower case is on PATH. A key that fails
// LLaunchIsValidKey is never installed.

// buildKey is mapped through the program table first; the bool is unused.
bool LIsProgramInstalled(const char* buildKey, bool = false);

// The program's folder "<user data>/apps/<application key>" into out (260
// bytes); false for an invalid key.
bool LProgramInstallFolder(const char* applicationKey, char* out);

// Tests replace the check; null restores the real one. Returns the previous.
using LProgramInstalledCheck = bool (*)(const char* applicationKey);
LProgramInstalledCheck LProgramSetInstalledCheck(LProgramInstalledCheck check);
