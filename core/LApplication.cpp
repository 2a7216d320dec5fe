#include "LApplication.h"

#include "LBundle.h"
#include "LFile.h"
#include "LReadFile.h"

#include <cstdio>

namespace {
constexpr const char* kRefFileFormat = "%s/resources/ref.txt";
}

void LApplication::GetRefFromBundleRefTxt(char* out)
{
    out[0] = '\0';
    char folder[kMaxPathBytes];
    if (!LGetInstalledApplicationResourcesFolder(folder, sizeof folder))
        return;
    char path[kMaxPathBytes];
    if (snprintf(path, sizeof path, kRefFileFormat, folder) >= int(sizeof path))
        return;
    LReadFile file;
    if (file.Open(path) && !file.ReadLine(out, kMaxPathBytes))
        out[0] = '\0';
}
