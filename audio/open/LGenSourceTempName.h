#pragma once
// The temporary file of one open: "Temp<n>.wav" in the folder of the work
// path (when given and existing) or in the temporary folder, with the
// smallest n whose lock file ("Temp<n>.lck") this open can hold and whose
// file is free: absent, or left over and deletable. A file that another
// open still reads (it holds a shared lock on it) is never taken.

#include "LLockFile.h"

class LGenSourceTempName {
public:
    // Fills path (260 bytes) and holds the name's lock file in lock; false
    // (path empty) when no lock file can be made in either folder.
    static bool Reserve(const char* workPath, LLockFile& lock, char* path);

private:
    static bool ReserveIn(const char* folder, LLockFile& lock, char* path);
};
