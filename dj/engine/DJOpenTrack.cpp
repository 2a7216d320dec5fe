#include "DJOpenTrack.h"

#include "LOpenKnownSoundFile.h"
#include "LProcessInterfaceVoid.h"
#include "LSPConvertSourceRateChannels.h"

namespace {
constexpr int kDeckRateHz = 44100;
constexpr unsigned char kDeckChannels = 2;
}  // namespace

LProcessResult DJOpenTrack(LSoundSource& out, const char* path, LProcessInterface& job)
{
    if (job.IsToStop()) {
        out = LSoundSource();
        return kProcessStopped;
    }
    out = LOpenKnownSoundFile(path);
    return out.Error() ? kProcessFailed : kProcessDone;
}

LProcessResult VGenSourceOpen(LSoundSource& out, const char* path)
{
    if (!path || !*path) {
        out = LSoundSource();
        return kProcessFailed;
    }
    LProcessInterfaceVoid job;
    return DJOpenTrack(out, path, job);
}

bool VSourceOpenWithConvert(LSoundSource& out, const char* path)
{
    if (VGenSourceOpen(out, path) != kProcessDone || out.Error())
        return false;
    if (out.GetSampleRate() != kDeckRateHz || out.GetChannels() != kDeckChannels)
        LSPConvertSourceRateChannels(kDeckRateHz, kDeckChannels, out);
    return !out.Error();
}
