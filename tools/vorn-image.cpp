// vorn-image IN OUT: converts an image file between the formats the image
// library reads and writes, each chosen by its file's extension. On failure
// it prints the failure text and exits 1.

#include "LImage.h"
#include "LImageCodec.h"
#include "LProcessImageLoad.h"
#include "LProcessImageSave.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFileMode = 0644;

struct FileType {
    const char* extension;
    int32_t encoding;
    int32_t pnmKind; // the PNM type written for this extension
};

constexpr FileType kFileTypes[] = {
    {".pbm", LImage::kEncodingPNM, kPNMKindRawBitmap}, {".pgm", LImage::kEncodingPNM, kPNMKindRawGreyMap},
    {".ppm", LImage::kEncodingPNM, kPNMKindRawPixMap}, {".pnm", LImage::kEncodingPNM, kPNMKindRawPixMap},
    {".jpg", LImage::kEncodingJPEG, 0},                {".jpeg", LImage::kEncodingJPEG, 0},
    {".bmp", LImage::kEncodingBMP, 0},                 {".dib", LImage::kEncodingBMP, 0},
    {".pcx", LImage::kEncodingPCX, 0},                 {".png", LImage::kEncodingPNG, 0},
    {".psd", LImage::kEncodingPSD, 0},                 {".ras", LImage::kEncodingRAS, 0},
    {".tga", LImage::kEncodingTGA, 0},                 {".tif", LImage::kEncodingTIFF, 0},
    {".tiff", LImage::kEncodingTIFF, 0},               {".wbmp", LImage::kEncodingWBMP, 0},
};

const FileType* TypeOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    for (const FileType& type : kFileTypes) {
        if (strcasecmp(path.c_str() + dot, type.extension) == 0)
            return &type;
    }
    return nullptr;
}

// A job interface that keeps the error text a job reports.
class ToolJob : public LProcessInterfaceVoid {
public:
    void SetError(const char* text) override { sError = text; }
    std::string sError;
};

int Fail(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

std::string SystemError(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool ReadWholeFile(const std::string& path, std::string& contents, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = SystemError("Could not open", path);
        return false;
    }
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        contents.append(chunk, n);
    const bool ok = !std::ferror(file);
    if (!ok)
        error = SystemError("Could not read", path);
    std::fclose(file);
    return ok;
}

// Writes to a temporary file in the same folder and renames it over the
// target, so a failed write never leaves a half-written file.
bool WriteWholeFile(const std::string& path, const unsigned char* data, size_t size, std::string& error)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = SystemError("Could not write", path);
        return false;
    }
    bool ok = ::fchmod(fd, kFileMode) == 0;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        error = SystemError("Could not write", path);
    if (::close(fd) != 0 && ok) {
        error = SystemError("Could not write", path);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = SystemError("Could not write", path);
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: vorn-image IN OUT (formats chosen by extension)");
    const std::string inPath = argv[1];
    const std::string outPath = argv[2];
    const FileType* inType = TypeOfPath(inPath);
    const FileType* outType = TypeOfPath(outPath);
    if (!inType)
        return Fail("Unknown image file type: " + inPath);
    if (!outType)
        return Fail("Unknown image file type: " + outPath);

    std::string contents;
    std::string error;
    if (!ReadWholeFile(inPath, contents, error))
        return Fail(error);

    LImageBuffer image;
    {
        ToolJob job;
        LProcessImageLoad<LInputStreamBuffer> load{LInputStreamBuffer(contents.data(), contents.size()),
                                                   LImageGetCodecFromEncoding(inType->encoding), image};
        if (Process(job, load) != kProcessDone)
            return Fail(job.sError.empty() ? "The image could not be loaded." : job.sError);
    }

    LSizedArray<unsigned char> file;
    file.Empty();
    {
        ToolJob job;
        LOutputStreamByteArray stream(&file);
        LImageEncodeSettings settings;
        settings.pnmKind = outType->pnmKind;
        LProcessImageSave<LOutputStreamByteArray> save{image, LImageGetCodecFromEncoding(outType->encoding), settings,
                                                       stream};
        if (Process(job, save) != kProcessDone || file.GetLength() == 0)
            return Fail(job.sError.empty() ? "The image could not be saved" : job.sError);
    }

    if (!WriteWholeFile(outPath, file.GetData(), file.GetLength(), error))
        return Fail(error);
    return 0;
}
