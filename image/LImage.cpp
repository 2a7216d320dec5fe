/*
 * Encodes and decodes image files held in memory by turning an encoding into a codec number and
 * running that codec as a job. The resource loaders build on this: LoadResource finds the
 * resources folder, LoadResourceFromFolder builds the path and reads the file, and Load decodes
 * the bytes. The load functions report every failure along that path as 0.
 */
#include "LImage.h"

#include "LAppFolder.h"
#include "LImageCodec.h"
#include "LProcessImageLoad.h"
#include "LProcessImageSave.h"
#include "LReadWholeFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's resources folder as the core finds it (installed, staged in
// the build tree, or named by VORN_RESOURCES_DIR); empty when there is none.
std::string ResourcesFolder()
{
    char folder[PATH_MAX];
    if (!LGetInstalledApplicationResourcesFolder(folder, sizeof folder))
        return std::string();
    return folder;
}

} // namespace

int32_t LImageGetCodecFromEncoding(int32_t encoding)
{
    // A new encoding needs a case here before Load or Save will accept it, as both give up on a
    // negative codec.
    switch (encoding) {
    case LImage::kEncodingJPEG: return kImageCodecJPEG;
    case LImage::kEncodingBMP: return kImageCodecBMP;
    case LImage::kEncodingGIF: return kImageCodecGIF;
    case LImage::kEncodingPCX: return kImageCodecPCX;
    case LImage::kEncodingPNG: return kImageCodecPNG;
    case LImage::kEncodingPNM: return kImageCodecPNM;
    case LImage::kEncodingPSD: return kImageCodecPSD;
    case LImage::kEncodingRAS: return kImageCodecRAS;
    case LImage::kEncodingTGA: return kImageCodecTGA;
    case LImage::kEncodingTIFF: return kImageCodecTIFF;
    case LImage::kEncodingWBMP: return kImageCodecWBMP;
    default: return -1;
    }
}

int32_t LImage::Load(LImageBuffer& buffer, const void* data, uint64_t size, int32_t encoding)
{
    const int32_t codec = LImageGetCodecFromEncoding(encoding);
    if (codec < 0)
        return 0;
    LProcessInterfaceVoid job;
    LProcessImageLoad<LInputStreamBuffer> record{LInputStreamBuffer(data, size), codec, buffer};
    // The depth is taken from the record only after the job is done, so a codec that fails halfway
    // still yields 0.
    return Process(job, record) == kProcessDone ? record.depth : 0;
}

void LImage::Save(const LImageBuffer& buffer, LSizedArray<unsigned char>& array, int32_t encoding,
                  const LImageEncodeSettings& settings)
{
    const int32_t codec = LImageGetCodecFromEncoding(encoding);
    if (codec < 0)
        return;
    // Emptied only once a codec is known; doing it earlier would lose the old contents for an
    // unknown encoding.
    array.Empty();
    LOutputStreamByteArray stream(&array);
    LProcessInterfaceVoid job;
    LProcessImageSave<LOutputStreamByteArray> record{buffer, codec, settings, stream};
    Process(job, record);
}

void LImage::Save(const LImageBuffer& buffer, LSizedArray<unsigned char>& array, int32_t encoding)
{
    Save(buffer, array, encoding, LImageEncodeSettings());
}

bool LImage::MakeResourcePath(char (&path)[kPathBytes], const char* resourcesFolder, int32_t id, int32_t encoding)
{
    // The extension also names the subfolder: id 12 as PNG gives "<folder>/resources/png/12.png".
    const char* extension = nullptr;
    switch (encoding) {
    case kEncodingJPEG: extension = "jpg"; break;
    case kEncodingBMP: extension = "bmp"; break;
    case kEncodingPNG: extension = "png"; break;
    default: return false;
    }
    const int n = std::snprintf(path, sizeof path, "%s/resources/%s/%d.%s", resourcesFolder, extension, id, extension);
    // snprintf returns the length the full path needs, without the terminator, even when it cut
    // the text. A length of 259 therefore fits the 260 bytes, while 260 means a truncated path and
    // is refused.
    return n > 0 && size_t(n) < sizeof path;
}

int32_t LImage::LoadResourceFromFolder(LImageBuffer& buffer, const char* resourcesFolder, int32_t id, int32_t encoding)
{
    char path[kPathBytes];
    if (!MakeResourcePath(path, resourcesFolder, id, encoding))
        return 0;
    // Owns the file's bytes and has to outlive the Load call below, which reads them in place from
    // the caller's memory.
    std::unique_ptr<uint8_t[]> block;
    uint64_t size = 0;
    if (!LReadWholeFile(path, block, size))
        return 0;
    return Load(buffer, block.get(), size, encoding);
}

int32_t LImage::LoadResource(LImageBuffer& buffer, int32_t id, int32_t encoding)
{
    const std::string folder = ResourcesFolder();
    return folder.empty() ? 0 : LoadResourceFromFolder(buffer, folder.c_str(), id, encoding);
}
