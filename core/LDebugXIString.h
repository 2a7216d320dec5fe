// The short diagnostic text of bug reports: "prefix-system-suffix-thread",
// the last part naming the thread and, on the main thread, what it was doing.
#pragma once

#include "LDebugThreadData.h"

constexpr int kDebugXIStringBytes = 260;

// The system part: name, machine and version ("Linux", "x86_64", 6, 1).
struct LDebugSystemFacts {
    char name[16];
    char machine[32];
    int major;
    int minor;
};

// Read from the system once and kept.
const LDebugSystemFacts& LDebugGetSystemFacts();

// Writes the text for the calling thread into out (kDebugXIStringBytes).
void LDebugGenerateXIString(char* out, const char* prefix, const char* suffix);
// The same from given facts: the crash report of an earlier run is written
// from what its crash handler recorded.
void LDebugFormatXIString(char* out, const char* prefix, const char* suffix, const LDebugSystemFacts& system,
                          const LDebugThreadSnapshot& thread);
