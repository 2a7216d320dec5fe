/*
 * Moves pictures between files, cairo surfaces and LImageBuffer pixels. Loading a file reads it
 * whole into memory, decodes it into an image buffer and hands that to
 * CreateImageRefFromImageBuffer, which also serves callers that already have a buffer. The
 * opposite direction reads a surface into a top-down 32-bit buffer and can be stopped by its job.
 * Failures on the way to a surface come back as null.
 */
#include "LCGImageRefReader.h"

#include "LImageBufferPainterDirect.h"
#include "LImageCodec.h"
#include "LProcessCGImageLoad.h"
#include "LProcessInterfaceVoid.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <strings.h>
#include <string>
#include <sys/stat.h>

namespace {

bool HasExtension(const char* path, const char* extension)
{
    // Compares the tail of the path without regard to case. The length test must come first, since
    // p.size() - n would wrap for a path shorter than the extension. For "a.BMP" and ".bmp" the
    // comparison starts at offset 5 - 4 = 1.
    const std::string p(path);
    const size_t n = std::string(extension).size();
    return p.size() >= n && strcasecmp(p.c_str() + p.size() - n, extension) == 0;
}

bool ReadWholeFile(const char* path, std::string& contents)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        contents.append(chunk, n);
    // fread returns 0 both at the end and on an error, so ferror decides, and it has to be asked
    // before the file is closed. An empty file counts as read.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

} // namespace

cairo_surface_t* LCGImageRefReader::LoadImageRefFromFile(const char* path) const
{
    // The platform does not read these two; the image library does.
    if (!path || HasExtension(path, ".bmp") || HasExtension(path, ".tga"))
        return nullptr;
    std::string contents;
    if (!ReadWholeFile(path, contents))
        return nullptr;
    LImageBuffer buffer;
    LProcessCGImageLoad<LInputStreamBuffer> decode{LInputStreamBuffer(contents.data(), contents.size()), 0,
                                                   LProcessCGImageLoad<LInputStreamBuffer>::kNoCodec, buffer};
    LProcessInterfaceVoid job;
    if (Process(job, decode) != kProcessDone)
        return nullptr;
    return CreateImageRefFromImageBuffer(buffer, false);
}

LProcessResult LCGImageRefReader::GetImageBufferFromImageRef(LProcessInterface& job, LImageBuffer& buffer,
                                                             cairo_surface_t* image) const
{
    int32_t width = 0, height = 0;
    if (!ImageSurface::GetSize(image, width, height) || width < 1 || height < 1)
        return kProcessFailed;
    buffer.CreateIfChanged(kPixelFormatB8G8R8A8, width, height);
    if (!buffer.IsValid())
        return kProcessFailed;
    // CreateIfChanged leaves a matching buffer alone, bottom-up flag included, so the flag is
    // cleared here. Only then is GetScreenRow(0) the lowest address, from which Read can step
    // forward by the stride.
    buffer.SetBottomUp(false); // rows go top row first into memory
    bool stopped = false;
    // Read reports just true or false, so the callback notes a stop separately to tell it from a
    // failure.
    const bool ok = ImageSurface::Read(image, buffer.GetScreenRow(0), buffer.GetStride(), [&job, &stopped] {
        stopped = job.IsToStop();
        return !stopped;
    });
    if (stopped)
        return kProcessStopped;
    return ok ? kProcessDone : kProcessFailed;
}

cairo_surface_t* LCGImageRefReader::CreateImageRefFromImageBuffer(const LImageBuffer& buffer, bool skipAlpha) const
{
    if (!buffer.IsValid() || buffer.GetWidth() < 1 || buffer.GetHeight() < 1)
        return nullptr;
    ImageSurface::RowLayout layout;
    switch (buffer.GetCode()) {
    case kPixelFormatB8G8R8A8: layout = ImageSurface::RowLayout::kStraightBGRA; break;
    case kPixelFormatB8G8R8: layout = ImageSurface::RowLayout::kBGR; break;
    case kPixelFormatB5G5R5X1: layout = ImageSurface::RowLayout::kX1R5G5B5; break;
    default: return nullptr;
    }
    // A bottom-up buffer's screen rows run backwards through memory.
    const int64_t step = buffer.GetHeight() > 1 ? buffer.GetScreenRow(1) - buffer.GetScreenRow(0) : 0;
    // Create receives a first row and an unsigned row size, so it cannot be told to step
    // backwards; the rows are first copied into top-down order. With stride 12 and height 3,
    // screen row 0 lies at byte 24 and row 1 at byte 12, giving a step of -12. A single row gives
    // step 0 and needs no copy.
    if (step < 0) {
        const int32_t height = buffer.GetHeight();
        const size_t rowBytes = buffer.GetStride();
        std::unique_ptr<uint8_t[]> flipped(new (std::nothrow) uint8_t[rowBytes * size_t(height)]);
        if (!flipped)
            return nullptr;
        for (int32_t y = 0; y < height; ++y)
            std::copy_n(buffer.GetScreenRow(y), rowBytes, flipped.get() + size_t(y) * rowBytes);
        return ImageSurface::Create(flipped.get(), buffer.GetWidth(), height, rowBytes, layout, skipAlpha);
    }
    return ImageSurface::Create(buffer.GetScreenRow(0), buffer.GetWidth(), buffer.GetHeight(), buffer.GetStride(),
                                layout, skipAlpha);
}

void LCGImageRefReader::PaintImageToBGRAImageBuffer(LImageBuffer& buffer, cairo_surface_t* image) const
{
    int32_t width = 0, height = 0;
    if (!ImageSurface::GetSize(image, width, height))
        return;
    LImageBufferPainterDirect painter(buffer);
    // Drawn at the top left corner in the image's own size, without scaling to the buffer.
    painter.DrawImage(image, 0, 0, width, height);
}
