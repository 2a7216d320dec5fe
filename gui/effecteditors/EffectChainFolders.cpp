#include "EffectChainFolders.h"

#include "LFile.h"
#include "LUserSetting.h"

#include <cstdio>
#include <string>

const char kEffectChainFilter[] = "Effects Chain File (*.ecf)\0*.ecf\0\0";

void EffectChainStartFolder(const char* setting, const char* subfolder, char* folder)
{
    char fallback[kMaxPathBytes] = "";
    LFile::GetUserDataFolderAppSubFolder(subfolder, fallback);
    LFile::CreateFolderTree(fallback);
    if (!_LUserSettingGetString("Settings", setting, fallback, folder))
        std::snprintf(folder, kMaxPathBytes, "%s", fallback);
}

void EffectChainRememberFolder(const char* setting, const char* path)
{
    std::string folder = path != nullptr ? path : "";
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return;
    folder.resize(slash == 0 ? 1 : slash);
    LUserSettingSetString("Settings", setting, folder.c_str());
}
