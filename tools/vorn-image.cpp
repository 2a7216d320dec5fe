// vorn-image IN OUT: converts an image file between the formats the image
// library reads and writes, each chosen by its file's extension. On failure
// it prints the failure text and exits 1.

#include "LImage.h"
#include "RegularFile.h"
#include "LImageCodec.h"
#include "LProcessImageLoad.h"
#include "LProcessImageSave.h"
#include "ToolExit.h"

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

// mkstemp creates its file with mode 0600, so WriteWholeFile sets this mode itself; fchmod ignores
// the umask, so the output gets exactly these bits.
constexpr mode_t kFileMode = 0644;

struct FileType {
    const char* extension;
    int32_t codec;
    // Copied into the save settings for each output type, so entries of other codecs hold 0.
    int32_t pnmKind; // the PNM type written for this extension
};

// Camera RAW files are read only, GIF files written only.
constexpr FileType kFileTypes[] = {
    {".pbm", kImageCodecPNM, kPNMKindRawBitmap},  {".pgm", kImageCodecPNM, kPNMKindRawGreyMap},
    {".ppm", kImageCodecPNM, kPNMKindRawPixMap},  {".pnm", kImageCodecPNM, kPNMKindRawPixMap},
    {".jpg", kImageCodecJPEG, 0},                 {".jpeg", kImageCodecJPEG, 0},
    {".bmp", kImageCodecBMP, 0},                  {".dib", kImageCodecBMP, 0},
    {".gif", kImageCodecGIF, 0},
    {".pcx", kImageCodecPCX, 0},                  {".png", kImageCodecPNG, 0},
    {".psd", kImageCodecPSD, 0},                  {".ras", kImageCodecRAS, 0},
    {".tga", kImageCodecTGA, 0},                  {".tif", kImageCodecTIFF, 0},
    {".tiff", kImageCodecTIFF, 0},                {".wbmp", kImageCodecWBMP, 0},
    {".jp2", kImageCodecJPEG2000, 0},             {".j2k", kImageCodecJPEG2000, 0},
    {".dng", kImageCodecRAW, 0},                  {".cr2", kImageCodecRAW, 0},
    {".nef", kImageCodecRAW, 0},                  {".arw", kImageCodecRAW, 0},
    {".orf", kImageCodecRAW, 0},                  {".raf", kImageCodecRAW, 0},
    {".rw2", kImageCodecRAW, 0},                  {".pef", kImageCodecRAW, 0},
};

// Returns a pointer into the static table, or null when the name has no extension or one the table
// lacks.
const FileType* TypeOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: in "/a.b/photo" the slash is at 4 and
    // the dot at 2, so the path has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    for (const FileType& type : kFileTypes) {
        // The compared text runs from the last dot to the end, ignoring case: "a.tar.TIF" is
        // looked up as ".TIF" and matches ".tif".
        if (strcasecmp(path.c_str() + dot, type.extension) == 0)
            return &type;
    }
    return nullptr;
}

// A job interface that keeps the error text a job reports.
class ToolJob : public LProcessInterfaceVoid {
public:
    // The text is copied, so it outlives the job's own buffer; a later error replaces an earlier
    // one.
    void SetError(const char* text) override { sError = text; }
    std::string sError;
};

int Fail(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    return kToolExitFailure;
}

// Reads errno, so call it straight after the failed call, before a close or unlink can change the
// value.
std::string SystemError(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The whole file in one block of its size, read straight into it (no
// clearing, no copies through a growing string).
bool ReadWholeFile(const std::string& path, std::unique_ptr<char[]>& contents, size_t& size, std::string& error)
{
    // When the open fills this text it becomes the reason shown; otherwise errno supplies it.
    std::string refused;
    const int fd = platform::OpenRegularFileForReading(path.c_str(), &refused);
    if (fd < 0) {
        error = refused.empty() ? SystemError("Could not open", path) : "Could not open " + refused;
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        size = size_t(info.st_size);
        // An empty file still gets one byte, so a null pointer can only mean that the allocation
        // failed, which nothrow turns into an ordinary read error.
        contents.reset(new (std::nothrow) char[size ? size : 1]);
        ok = contents != nullptr;
    }
    // read may deliver less than asked, so the loop goes on from done until the size fstat gave is
    // reached; bytes appended after that are not read.
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::read(fd, contents.get() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Without this the loop would spin at the end of the file: with 1000 bytes expected and
        // 600 found, size becomes 600 and the loop ends.
        if (n == 0)
            size = done; // the file shrank while being read
        ok = n >= 0;
        if (n > 0)
            done += size_t(n);
    }
    if (!ok)
        error = SystemError("Could not read", path);
    ::close(fd);
    return ok;
}

// Writes to a temporary file in the same folder and renames it over the
// target, so a failed write never leaves a half-written file.
bool WriteWholeFile(const std::string& path, const unsigned char* data, size_t size, std::string& error)
{
    // rename cannot cross file systems, hence the shared folder. mkstemp overwrites the six X
    // characters in place, so this string then holds the real name that rename and unlink need.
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
        // A write of zero bytes counts as failure, since retrying it could loop forever.
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the target
    // name on incomplete contents.
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        error = SystemError("Could not write", path);
    // close comes first in the condition so that it runs on failure too; its own error is reported
    // only if no earlier one was.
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
    constexpr const char* kUsage = "usage: vorn-image IN OUT (formats chosen by extension)\n";
    if (ToolAnswersHelp(argc, argv, kUsage))
        return kToolExitSuccess;
    if (argc != 3)
        return ToolWrongArguments(kUsage);
    const std::string inPath = argv[1];
    const std::string outPath = argv[2];
    const FileType* inType = TypeOfPath(inPath);
    const FileType* outType = TypeOfPath(outPath);
    if (!inType)
        return Fail("Unknown image file type: " + inPath);
    if (!outType)
        return Fail("Unknown image file type: " + outPath);

    std::unique_ptr<char[]> contents;
    size_t contentsSize = 0;
    std::string error;
    if (!ReadWholeFile(inPath, contents, contentsSize, error))
        return Fail(error);

    LImageBuffer image;
    {
        ToolJob job;
        LProcessImageLoad<LInputStreamBuffer> load{LInputStreamBuffer(contents.get(), contentsSize),
                                                   inType->codec, image};
        if (Process(job, load) != kProcessDone)
            return Fail(job.sError.empty() ? "The image could not be loaded." : job.sError);
    }
    // The loader and its stream ended with the block above, so the input bytes can go before the
    // encoded output grows in memory.
    contents.reset();

    LSizedArray<unsigned char> file;
    file.Empty();
    {
        ToolJob job;
        LOutputStreamByteArray stream(&file);
        LImageEncodeSettings settings;
        settings.pnmKind = outType->pnmKind;
        LProcessImageSave<LOutputStreamByteArray> save{image, outType->codec, settings,
                                                       stream};
        // An empty result is a failure even when the job reports success, so an existing target is
        // not replaced by an empty file.
        if (Process(job, save) != kProcessDone || file.GetLength() == 0)
            return Fail(job.sError.empty() ? "The image could not be saved" : job.sError);
    }

    // OUT is first touched here, after IN was read and closed, so both may name the same file.
    if (!WriteWholeFile(outPath, file.GetData(), file.GetLength(), error))
        return Fail(error);
    return kToolExitSuccess;
}
