#include "VVideoRepairService.h"

#include "LVideoFileRepair.h"
#include "LVideoOutputSettings.h"

#include <cstdio>
#include <cstring>
#include <string>

LProcessResult VVideoRepairService::Convert(LProcessInterface& job, const char* path, const char* target, char* out,
                                            size_t bytes)
{
    if (bytes > 0)
        out[0] = 0;
    LVideoOutputSettings settings {};
    settings.OutputFormat = kVideoOutputAVI;
    settings.EditOutput.Resize = false;
    settings.EditOutput.ChangeFramerate = true;
    settings.EditOutput.ForceFixedFramerate = false;
    settings.EditOutput.ResizeKeepRatio = false;
    settings.EditOutput.ResizeType = 0;
    settings.EditOutput.Width = 768;
    settings.EditOutput.Height = 576;
    settings.EditOutput.Framerate = 25.0;
    std::snprintf(settings.SectionName, sizeof settings.SectionName, "VideoOutput");
    settings.Load(false);

    const std::string copy = target;
    const size_t slash = copy.rfind('/');
    if (slash == std::string::npos)
        return kProcessFailed;
    const std::string folder = copy.substr(0, slash);
    char written[kVideoPathBytes] = {};
    ConvertVideoFileForIndexData data;
    data.path = path;
    data.folder = folder.c_str();
    data.settings = &settings;
    data.outputPath = written;
    const LProcessResult result = Process(job, data);
    if (result != kProcessDone)
        return result;
    // The repair names its copy after the file; the player finds it again by
    // the key of the source, so the finished copy takes that name.
    const char* taken = std::rename(written, target) == 0 ? target : written;
    std::snprintf(out, bytes, "%s", taken);
    return kProcessDone;
}

void VVideoRepairInstall()
{
    static VVideoRepairService service;
    VVideoLoadServices::Install(&service);
}
