#pragma once
// Local files as a file manager's drop hands them over: file:// addresses.
#include "LDragDropHandler.h"

#include <string>
#include <vector>

inline LDroppedFileData DroppedFiles(const std::vector<std::string>& paths)
{
    LDroppedFileData data;
    for (const std::string& path : paths)
        data.uris.push_back("file://" + path);
    return data;
}
