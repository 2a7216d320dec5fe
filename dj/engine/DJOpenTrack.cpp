/*
 * Opens tracks in three layers: DJOpenTrack runs the opener under a job that can stop it,
 * VGenSourceOpen supplies a job of its own, and VSourceOpenWithConvert adds the conversion to the
 * deck format. Success is reported only for a source that is not in error.
 */
#include "DJOpenTrack.h"

#include "LProcessInterfaceVoid.h"
#include "LSPConvertSourceRateChannels.h"
#include "ProcessGenSourceOpenSource.h"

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
    // The open-any-sound-file path without dialogs; its temporary files go
    // to the program's temporary folder.
    LGenSourceOpenInterfaceProcess opening(job);
    const LProcessResult result = ProcessGenSourceOpenSource(out, path, opening, true, "");
    if (result == kProcessStopped)
        return kProcessStopped;
    // An opening that ran to its end but left the source in error still counts as failed.
    return result == kProcessDone && !out.Error() ? kProcessDone : kProcessFailed;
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
    // A 48,000 Hz or mono source is converted; a failure there shows in the final Error test.
    if (out.GetSampleRate() != kDeckRateHz || out.GetChannels() != kDeckChannels)
        LSPConvertSourceRateChannels(kDeckRateHz, kDeckChannels, out);
    return !out.Error();
}
