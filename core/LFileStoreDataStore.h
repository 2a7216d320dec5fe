// The root folder of record lists.
#pragma once

#include "LFile.h"

class LFileStoreDataStore {
public:
    LFileStoreDataStore() = default;
    explicit LFileStoreDataStore(const char* folder);
    const char* GetFolder() const { return m_folder; }
    void SetFolder(const char* folder);

protected:
    char m_folder[kMaxPathBytes] = {};
};

// Record lists in the program's user data folder.
class LFileStoreDataStoreAppFolder : public LFileStoreDataStore {
public:
    void SetDefaultFolder();
};
