#include "LVideoFileRepair.h"

#include "LFFMPEGManager.h"
#include "LFile.h"
#include "LMultiplexerTS.h"
#include "LAnimatedGIFSink.h"
#include "LVSPSourceToSink2.h"
#include "LVideoConvert.h"
#include "LVideoFile.h"
#include "LVideoFileIndex.h"
#include "LVideoFileSinks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Decoder threads for the time of a conversion.
class ConversionThreads {
public:
    ConversionThreads()
    {
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        LFFMPEGManager::iThreadsCount.store(processors > 0 ? int(processors) : 1);
    }
    ~ConversionThreads() { LFFMPEGManager::iThreadsCount.store(1); }
    ConversionThreads(const ConversionThreads&) = delete;
    ConversionThreads& operator=(const ConversionThreads&) = delete;
};

} // namespace

bool LVideoFileRepairOutputPath(const char* path, const char* folder, const LVideoOutputSettings& settings,
                                char* outputPath)
{
    if (!path || !folder || !outputPath)
        return false;
    std::string out(folder);
    if (!out.empty() && out.back() != '/' && out.back() != '\\')
        out += '/';
    const char* slash = std::strrchr(path, '/');
    std::string name(slash ? slash + 1 : path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    out += name;
    out += settings.GetExtension();
    if (out.size() + 1 > kMaxPathBytes)
        return false;
    std::memcpy(outputPath, out.c_str(), out.size() + 1);
    return CreateUniqueFilePath(outputPath, kMaxPathBytes);
}

LProcessResult LVideoFileConvertInto(LProcessInterface& job, LVideoSource& video, LSoundSource& sound,
                                     int speakerLayout, const char* path, const LVideoOutputSettings& settings,
                                     bool allowMinimumRate)
{
    std::string temporary;
    if (!LVideoFileMakeTemporaryPath(path, temporary)) {
        job.SetErrorF("The file \"%s\" could not be created.", path);
        return kProcessFailed;
    }
    LVSPSourceToSink2 record;
    record.stopSoundAtVideoEnd = true;
    record.waitWithoutLimit = false;
    if (!LVideoConvert::MatchSources(job, video, sound, temporary.c_str(), record.videoSink, record.soundSink,
                                     settings, nullptr, nullptr, allowMinimumRate, speakerLayout)) {
        record.videoSink.Close();
        record.soundSink.Close();
        unlink(temporary.c_str());
        return kProcessFailed;
    }
    record.videoSource = video;
    record.soundSource = sound;
    // Kept past the copy loop, which lets go of its handles: the file is
    // finished here, where its result is known.
    LVideoSink output = record.videoSink;
    LProcessResult result = Process(job, record, "Converting video");
    bool complete = false;
    if (auto* gif = dynamic_cast<LAnimatedGIFSink*>(output.Get()))
        complete = gif->Finish();
    else
        complete = LVideoFileFinishSink(output);
    output.Close();
    if (result == kProcessDone && !complete) {
        job.SetErrorF("The file \"%s\" could not be completed.", path);
        result = kProcessFailed;
    }
    if (result == kProcessDone && std::rename(temporary.c_str(), path) != 0) {
        job.SetErrorF("The converted file could not be named \"%s\".", path);
        result = kProcessFailed;
    }
    // A Blu-ray stream's clip information was written beside the temporary name.
    const std::string clipInfo = LMultiplexerTS::ClipInfoPath(temporary);
    if (access(clipInfo.c_str(), F_OK) == 0) {
        if (result == kProcessDone)
            std::rename(clipInfo.c_str(), LMultiplexerTS::ClipInfoPath(path).c_str());
        else
            unlink(clipInfo.c_str());
    }
    if (result != kProcessDone)
        unlink(temporary.c_str());
    return result;
}

LProcessResult Process(LProcessInterface& job, ConvertVideoFileForIndexData& data)
{
    if (!data.path || !data.folder || !data.settings || !data.outputPath)
        return kProcessFailed;
    ConversionThreads threads;
    LVideoSource video;
    LSoundSource sound;
    uint64_t layoutMask = 0;
    char extension[kMaxPathBytes];
    LVideoFileGetExtension(data.path, extension, sizeof extension);
    if (!LVidSourceIsIgnored(extension) && LVideoFileIsNonEmptyFile(data.path))
        LVideoFile::OpenFFMPEGSource(job, data.path, video, sound, layoutMask);
    if (video.Error())
        return kProcessFailed;
    if (!LVideoFileRepairOutputPath(data.path, data.folder, *data.settings, data.outputPath)) {
        job.SetErrorF("No free name for the converted copy of \"%s\".", data.path);
        return kProcessFailed;
    }
    // The speaker layout follows the channel count.
    const LProcessResult result =
        LVideoFileConvertInto(job, video, sound, -1, data.outputPath, *data.settings, false);
    if (result != kProcessDone)
        data.outputPath[0] = 0;
    return result;
}
