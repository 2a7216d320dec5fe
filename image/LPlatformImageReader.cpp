/*
 * Moves images between files, cairo surfaces and image buffers. Loading reads the whole file,
 * decodes it into a buffer and builds a surface from that; the other methods copy a surface into a
 * buffer or paint it onto one. Failures come back as a null surface or a process result, except in
 * painting, which simply draws nothing when the surface gives no size.
 */
#include "LPlatformImageReader.h"

#include "LImageBufferPainterDirect.h"
#include "LImageBufferPixels.h"
#include "LImageCodec.h"
#include "LProcessPlatformImageLoad.h"
#include "LProcessInterfaceVoid.h"
#include "LReadWholeFile.h"

#include <memory>
#include <strings.h>
#include <string>

namespace {

bool HasExtension(const char* path, const char* extension)
{
    const std::string p(path);
    const size_t n = std::string(extension).size();
    // The length test keeps the pointer inside the string for paths shorter than the extension.
    // Case is ignored, so "A.BMP" matches ".bmp".
    return p.size() >= n && strcasecmp(p.c_str() + p.size() - n, extension) == 0;
}

} // namespace

cairo_surface_t* LPlatformImageReader::LoadImageRefFromFile(const char* path) const
{
    // The platform does not read these two; the image library does.
    if (!path || HasExtension(path, ".bmp") || HasExtension(path, ".tga"))
        return nullptr;
    // Must outlive the decoding, because the input stream only points into this memory.
    std::unique_ptr<uint8_t[]> contents;
    uint64_t size = 0;
    if (!LReadWholeFile(path, contents, size))
        return nullptr;
    LImageBuffer buffer;
    LProcessPlatformImageLoad<LInputStreamBuffer> decode{LInputStreamBuffer(contents.get(), size), 0,
                                                   LProcessPlatformImageLoad<LInputStreamBuffer>::kNoCodec, buffer};
    LProcessInterfaceVoid job;
    if (Process(job, decode) != kProcessDone)
        return nullptr;
    return CreateImageRefFromImageBuffer(buffer, false);
}

LProcessResult LPlatformImageReader::GetImageBufferFromImageRef(LProcessInterface& job, LImageBuffer& buffer,
                                                             cairo_surface_t* image) const
{
    int32_t width = 0, height = 0;
    if (!ImageSurface::GetSize(image, width, height) || width < 1 || height < 1)
        return kProcessFailed;
    buffer.CreateIfChanged(kPixelFormatB8G8R8A8, width, height);
    if (!buffer.IsValid())
        return kProcessFailed;
    // This must precede GetScreenRow(0): in a bottom-up buffer the top row is the last in memory,
    // and stepping forward from it would leave the pixels.
    buffer.SetBottomUp(false); // rows go top row first into memory
    bool stopped = false;
    const bool ok = ImageSurface::Read(image, buffer.GetScreenRow(0), buffer.GetStride(), [&job, &stopped] {
        stopped = job.IsToStop();
        return !stopped;
    });
    // Tested before ok, so that a read broken off by the callback is reported as stopped and not
    // as failed.
    if (stopped)
        return kProcessStopped;
    return ok ? kProcessDone : kProcessFailed;
}

cairo_surface_t* LPlatformImageReader::CreateImageRefFromImageBuffer(const LImageBuffer& buffer, bool skipAlpha) const
{
    // Kept alive until the surface has been created, since the image description is a reference
    // obtained from it.
    LImageBufferPixels pixels;
    if (!pixels.Make(buffer, skipAlpha))
        return nullptr;
    const ImagePixels& image = pixels.Get();
    return ImageSurface::Create(image.rows, image.width, image.height, image.stride, !image.alpha);
}

void LPlatformImageReader::PaintImageToBGRAImageBuffer(LImageBuffer& buffer, cairo_surface_t* image) const
{
    int32_t width = 0, height = 0;
    if (!ImageSurface::GetSize(image, width, height))
        return;
    LImageBufferPainterDirect painter(buffer);
    painter.DrawImage(image, 0, 0, width, height);
}
