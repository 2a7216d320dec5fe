/*
 * Saves a picture by building the job record of the requested codec and running it on the caller's
 * stream. Process checks the source, the stream and the codec number, then RunSaveJob selects the
 * job and returns its result unchanged. As in loading, a refusal reason is cleared before the job
 * and taken after it, and it decides which error text a failure gets.
 */
#include "LProcessImageSave.h"

#include "LImageCodec.h"
#include "LProcessBMPSave.h"
#include "LProcessPlatformImageSave.h"
#include "LProcessGIFSave.h"
#include "LProcessPCXSave.h"
#include "LProcessPNMSave.h"
#include "LProcessPSDSave.h"
#include "LProcessRASSave.h"
#include "LProcessTGASave.h"
#include "LProcessWBMPSave.h"

namespace {

// Has no full stop, because it is shown as it stands when no reason is known; Process adds one
// when a reason follows.
constexpr const char* kSaveFailedText = "The image could not be saved";

// Must name the same codecs as the switch in RunSaveJob: one missing here is turned away before
// its case is reached. GIF can be saved although the load dispatch has no job for it, while camera
// raw can only be loaded.
bool HasSaveJob(int32_t codec)
{
    return codec == kImageCodecJPEG || codec == kImageCodecJPEG2000 || codec == kImageCodecPNG ||
           codec == kImageCodecTIFF || codec == kImageCodecPNM || codec == kImageCodecBMP || codec == kImageCodecPCX || codec == kImageCodecTGA ||
           codec == kImageCodecWBMP || codec == kImageCodecRAS || codec == kImageCodecPSD || codec == kImageCodecGIF;
}

// Each codec record lives only for its own case and writes into the caller's stream. Only PNM,
// BMP, JPEG and JPEG 2000 are given settings; for the other codecs the record's settings have no
// effect.
LProcessResult RunSaveJob(LProcessInterface& job, LProcessImageSave<LOutputStreamByteArray>& record)
{
    switch (record.codec) {
    case kImageCodecPNM: {
        LProcessPNMSave<LOutputStreamByteArray> pnm(record.source, record.settings.pnmKind, record.settings.pnmThreshold,
                                                    record.stream);
        return Process(job, pnm);
    }
    case kImageCodecBMP: {
        LProcessBMPSave<LOutputStreamByteArray> bmp(record.source, record.settings.bmp, record.stream);
        return Process(job, bmp);
    }
    case kImageCodecPCX: {
        LProcessPCXSave<LOutputStreamByteArray> pcx(record.source, record.stream);
        return Process(job, pcx);
    }
    case kImageCodecTGA: {
        LProcessTGASave<LOutputStreamByteArray> tga(record.source, record.stream);
        return Process(job, tga);
    }
    case kImageCodecWBMP: {
        LProcessWBMPSave<LOutputStreamByteArray> wbmp(record.source, record.stream);
        return Process(job, wbmp);
    }
    case kImageCodecRAS: {
        LProcessRASSave<LOutputStreamByteArray> ras(record.source, record.stream);
        return Process(job, ras);
    }
    case kImageCodecPSD: {
        LProcessPSDSave<LOutputStreamByteArray> psd(record.source, record.stream);
        return Process(job, psd);
    }
    case kImageCodecGIF: {
        LProcessGIFSave<LOutputStreamByteArray> gif(record.source, record.stream);
        return Process(job, gif);
    }
    case kImageCodecJPEG: {
        LProcessJPEGSave<LOutputStreamByteArray> jpeg{record.source, record.settings.jpeg, record.stream};
        return Process(job, jpeg);
    }
    case kImageCodecJPEG2000: {
        LProcessJPEG2000Save<LOutputStreamByteArray> jp2{record.source, record.settings.jpeg2000, record.stream};
        return Process(job, jp2);
    }
    case kImageCodecPNG: {
        LProcessPNGSave<LOutputStreamByteArray> png{record.source, record.stream};
        return Process(job, png);
    }
    case kImageCodecTIFF: {
        LProcessTIFFSave<LOutputStreamByteArray> tiff{record.source, record.stream};
        return Process(job, tiff);
    }
    default:
        return kProcessFailed;
    }
}

} // namespace

LProcessResult Process(LProcessInterface& job, LProcessImageSave<LOutputStreamByteArray>& record)
{
    // These early failures set no error text; only a job that has run and failed does.
    if (!record.source.IsValid() || !record.stream.HasArray())
        return kProcessFailed;
    if (!HasSaveJob(record.codec))
        return kProcessFailed;

    LImageTakeRefusal(); // nothing left over from an earlier job on this thread
    const LProcessResult result = RunSaveJob(job, record);
    // Taken whatever the result, so that no reason is left behind for the next job on this thread.
    const LImageRefusal reason = LImageTakeRefusal();
    // A stopped job is passed on without a text, like a finished one.
    if (result == kProcessFailed) {
        if (reason == LImageRefusal::kNone)
            job.SetError(kSaveFailedText);
        else
            job.SetError(LImageFailureText((std::string(kSaveFailedText) + ".").c_str(), reason).c_str());
    }
    return result;
}
