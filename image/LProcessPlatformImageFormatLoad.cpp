/*
 * Gives each library-decoded format its own Process overload, which sets the format's status name,
 * runs the shared decode held in the record and copies the resulting bit depth out. Camera RAW
 * differs in that it moves the decode to a worker when called on the main thread.
 */
#include "LProcessPlatformImageFormatLoad.h"

#include "LImageCodec.h"
#include "LProcessThread.h"

namespace {

LProcessResult DecodeAs(LProcessInterface& job, LProcessPlatformImageFormatLoad& record, const char* statusName)
{
    LImageSetDecodingStatus(job, statusName);
    const LProcessResult result = Process(job, record.decode);
    record.depth = record.decode.bitsPerPixel;
    return result;
}

} // namespace

LProcessResult Process(LProcessInterface& job, LProcessJPEGLoad<LInputStreamBuffer>& record)
{
    return DecodeAs(job, record, "JPEG");
}

LProcessResult Process(LProcessInterface& job, LProcessPNGLoad<LInputStreamBuffer>& record)
{
    return DecodeAs(job, record, "PNG");
}

LProcessResult Process(LProcessInterface& job, LProcessTIFFLoad<LInputStreamBuffer>& record)
{
    return DecodeAs(job, record, "TIFF");
}

LProcessResult Process(LProcessInterface& job, LProcessJPEG2000Load<LInputStreamBuffer>& record)
{
    return DecodeAs(job, record, "JPEG 2000");
}

LProcessResult Process(LProcessInterface& job, LProcessCamRAWLoad<LInputStreamBuffer>& record)
{
    LImageSetDecodingStatus(job, "RAW");
    LProcessResult result = kProcessFailed;
    // The worker data only points at record.decode, so the result and depth arrive in the same
    // place on either path, and the record must outlive the worker.
    if (LIsMainThread()) {
        LProcessThreadData<LProcessPlatformImageLoad<LInputStreamBuffer>> worker{&record.decode};
        result = Process(job, worker);
    } else {
        result = Process(job, record.decode);
    }
    record.depth = record.decode.bitsPerPixel;
    return result;
}
