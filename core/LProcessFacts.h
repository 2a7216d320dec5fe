// Facts about the process and the machine that are settled before main.
#pragma once

#include <cstdint>

// Vector units of the processor, set before main; all false on processors
// without them. gbOptCPUSupportRun is true once the others are set.
extern bool gbOptCPUSupportRun;
extern bool gbOptCPUSupportMMX;
extern bool gbOptCPUSupportSSE;
extern bool gbOptCPUSupportSSE2;
extern bool gbOptCPUSupportSSE3;

// The process's soft limit on its data segment in bytes, or 4294967295 when
// there is none below that. Loaders compare what a file needs against it.
constexpr uint32_t kMemoryNoKnownLimit = 0xFFFFFFFFu;
uint32_t LMemoryGetFreeHeapSize();

// The "Logs" folder of the program's user data folder. Nothing writes a log;
// the folder is made at start-up for tools that look for it.
constexpr int kLogFolderBytes = 260;
extern char gLogFolder[kLogFolderBytes];
bool LMakeLogFolder();
