/*
 * Holds a folder path in a fixed buffer, cutting longer ones and storing null as an empty path.
 */
#include "LFileStoreDataStore.h"

#include <cstdio>

LFileStoreDataStore::LFileStoreDataStore(const char* folder)
{
    SetFolder(folder);
}

void LFileStoreDataStore::SetFolder(const char* folder)
{
    std::snprintf(m_folder, sizeof m_folder, "%s", folder ? folder : "");
}

void LFileStoreDataStoreAppFolder::SetDefaultFolder()
{
    LFile::GetUserDataFolderApp(m_folder);
}
