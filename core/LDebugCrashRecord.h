// The record the crash handler leaves for the next start: the signal and what
// the diagnostic text needs about the crashed thread. Written with plain
// open/write/close from the handler; read, and removed, at the next start.
#pragma once

#include "LDebugThreadData.h"

struct LDebugCrashRecord {
    char tag[8];
    int32_t signalNumber;
    LDebugThreadSnapshot thread;
};

// "_vorn_cr_<login>" in the private runtime folder. Prepare (outside any
// signal handler) notes the path the handler writes to; false when the folder
// cannot be had, and crashes then leave no record.
bool LDebugCrashRecordPreparePath();
const char* LDebugCrashRecordPath(); // empty when none was prepared

// Async-signal-safe: writes the record of the calling thread.
void LDebugCrashRecordWrite(int signalNumber);

// Reads and deletes the record of an earlier run. False when there is none or
// it is not one of ours.
bool LDebugCrashRecordTake(LDebugCrashRecord& record);

// The login name in file names: LOGNAME, else USER, else empty; characters
// that could leave the folder are replaced.
void LDebugGetLoginForFileName(char* out, int bytes);
