/*
 * Chooses the tag readers by file extension and gives them common ways to store text, lengths and
 * pictures. The picture bytes, their extension and the path of the temporary file belong together:
 * StorePicture deletes the file of an earlier picture before replacing the bytes, and
 * GetPicturePath writes a file only when none exists yet. The sniffer is shared by all objects and
 * held in an atomic pointer, so it can be replaced while other threads read tags.
 */
#include "LAudioTagData.h"

#include "LFile.h"
#include "LFormatFileIO.h"
#include "LString.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr char kSpace = ' ';
// Unique picture names: six random characters after a '0', then the extension.
constexpr const char* kPictureNameTemplate = "0XXXXXX";

const char* SniffPictureBySignature(const unsigned char* data, std::size_t bytes)
{
    static constexpr unsigned char kJPEG[] = {0xFF, 0xD8, 0xFF};
    static constexpr unsigned char kPNG[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    constexpr std::size_t kBMPHeaderBytes = 14 + 12;  // file header and the smallest DIB header
    if (bytes >= sizeof kJPEG && std::memcmp(data, kJPEG, sizeof kJPEG) == 0)
        return ".jpg";
    if (bytes >= sizeof kPNG && std::memcmp(data, kPNG, sizeof kPNG) == 0)
        return ".png";
    if (bytes >= kBMPHeaderBytes && data[0] == 'B' && data[1] == 'M')
        return ".bmp";
    return nullptr;
}

std::atomic<LAudioTagData::PictureSniffer> gPictureSniffer{SniffPictureBySignature};

} // namespace

void LAudioTagData::SetPictureSniffer(PictureSniffer sniffer)
{
    // Null restores the signature check, so SniffPicture can call the pointer without testing it.
    gPictureSniffer = sniffer ? sniffer : SniffPictureBySignature;
}

const char* LAudioTagData::SniffPicture(const unsigned char* data, std::size_t bytes)
{
    return gPictureSniffer.load()(data, bytes);
}

LAudioTagData::~LAudioTagData()
{
    RemovePictureFile();
}

bool LAudioTagData::ReadTags(const char* path, int wavKind)
{
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, path ? path : "");
    auto is = [&extension](const char* e) { return strcasecmp(extension, e) == 0; };
    if (is(".wav")) {
        switch (wavKind) {
        case kWavKindInfo:
            return ReadTagsWAV(path);
        case kWavKindBWF:
            return ReadTagsBWF(path);
        case kWavKindCART:
            return ReadTagsCART(path);
        case kWavKindAll: {
            // Each reader runs into its own variable first; joining the calls directly with ||
            // would skip the later readers once one found tags.
            const bool cartFound = ReadTagsCART(path);
            const bool bwfFound = ReadTagsBWF(path);
            const bool infoFound = ReadTagsWAV(path);
            return cartFound || bwfFound || infoFound;
        }
        default:
            return false;
        }
    }
    if (is(".mp3"))
        return ReadTagsMP3(path);
    if (is(".m4a") || is(".mp4") || is(".m4r"))
        return ReadTagsM4A(path);
    if (is(".ogg"))
        return ReadTagsOGG(path);
    if (is(".opus"))
        return ReadTagsOPUS(path);
    if (is(".flac"))
        return ReadTagsFLAC(path);
    return false;
}

void LAudioTagData::SetTag(const char* name, const char* value, bool overwrite)
{
    // A missing tag and an empty one look the same here, so both are filled even when overwrite is
    // false.
    if (!overwrite && *GetParm(name, ""))
        return;
    const char* begin = value ? value : "";
    const char* end = begin + std::strlen(begin);
    while (begin < end && *begin == kSpace)
        ++begin;
    while (end > begin && end[-1] == kSpace)
        --end;
    // Text made up only of spaces ends with begin equal to end and is stored as an empty value.
    SetParmBottom(name, std::string(begin, end).c_str());
}

void LAudioTagData::StoreLength(std::uint64_t milliseconds)
{
    if (milliseconds == 0)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, milliseconds);
    SetTag("LENGTH", text, true);
}

void LAudioTagData::StorePicture(const unsigned char* data, std::size_t bytes, const char* extension)
{
    if (!data || bytes == 0 || !extension)
        return;
    // Without this, GetPicturePath would go on returning the file of the previous picture, because
    // it stops at a non-empty path.
    RemovePictureFile();
    pictureData.assign(data, data + bytes);
    std::snprintf(pictureExtension, sizeof pictureExtension, "%s", extension);
}

const char* LAudioTagData::GetPicturePath()
{
    if (picturePath[0] || pictureData.empty())
        return picturePath;
    // A fresh name, created exclusively, so two readers never share a file.
    char name[kMaxPathBytes];
    const int fd = LFile::CreateUniqueTempFile(name, kPictureNameTemplate, pictureExtension);
    if (fd < 0)
        return picturePath;
    const bool written = LFormatWriteFully(fd, pictureData.data(), pictureData.size());
    // close comes first in the test so that the descriptor is released even after a failed write.
    // A partial file is deleted and the path stays empty, so a later call tries again.
    if (close(fd) != 0 || !written) {
        unlink(name);
        return picturePath;
    }
    std::snprintf(picturePath, sizeof picturePath, "%s", name);
    return picturePath;
}

void LAudioTagData::RemovePictureFile()
{
    if (picturePath[0])
        unlink(picturePath);
    picturePath[0] = '\0';
}
