#include "LProgramInstalled.h"

#include "LFile.h"
#include "LLaunchKeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LProgramInstalledCheck gCheck = nullptr;

bool OnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string all(path);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string folder = all.substr(start, end - start);
        if (!folder.empty()) {
            const std::string file = folder + "/" + name;
            struct stat st {};
            if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

bool RealCheck(const char* applicationKey)
{
    char folder[260];
    if (!LProgramInstallFolder(applicationKey, folder))
        return false;
    struct stat st {};
    if (stat(folder, &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    char lower[260];
    std::size_t n = 0;
    for (; applicationKey[n] != '\0' && n + 1 < sizeof lower; ++n) {
        const char c = applicationKey[n];
        lower[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    lower[n] = '\0';
    return OnPath(lower);
}

} // namespace

bool LProgramInstallFolder(const char* applicationKey, char* out)
{
    out[0] = '\0';
    if (!LLaunchIsValidKey(applicationKey))
        return false;
    char data[260];
    LFile::GetUserDataFolder(data);
    const int n = std::snprintf(out, 260, "%s/apps/%s", data, applicationKey);
    if (n < 0 || n >= 260) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool LIsProgramInstalled(const char* buildKey, bool)
{
    const char* applicationKey = LLaunchGetApplicationKeyFromBuildKey(buildKey);
    if (!LLaunchIsValidKey(applicationKey))
        return false;
    return gCheck != nullptr ? gCheck(applicationKey) : RealCheck(applicationKey);
}

LProgramInstalledCheck LProgramSetInstalledCheck(LProgramInstalledCheck check)
{
    LProgramInstalledCheck old = gCheck;
    gCheck = check;
    return old;
}
