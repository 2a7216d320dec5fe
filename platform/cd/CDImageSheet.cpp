#include "CDImageSheet.h"
#include "RegularFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

constexpr long long kMaxSheetBytes = 1 << 20;
constexpr int kSectorsPerSecond = 75;

// What is at path when it is not a regular file that can be opened ("" when it is).
std::string NotRegular(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::string("cannot open \"") + path + "\": " + std::strerror(errno);
    return platform::NotRegularFileText(path.c_str());
}

bool ReadSheet(const std::string& path, std::string& text, std::string& error)
{
    std::string refused;
    const int fd = platform::OpenRegularFileForReading(path.c_str(), &refused);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size > kMaxSheetBytes) {
        error = !refused.empty() ? refused
                : fd < 0         ? "cannot open \"" + path + "\": " + std::strerror(errno)
                                 : "\"" + path + "\" is not a cue sheet that can be read";
        if (fd >= 0)
            close(fd);
        return false;
    }
    text.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    close(fd);
    text.resize(done);
    return true;
}

std::string Msf(long long sectors)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", sectors / (60 * kSectorsPerSecond),
                  sectors / kSectorsPerSecond % 60, sectors % kSectorsPerSecond);
    return text;
}

// line's first word is keyword (any letter case).
bool IsKeywordLine(const std::string& line, const char* keyword)
{
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t length = std::strlen(keyword);
    return first != std::string::npos && strncasecmp(line.c_str() + first, keyword, length) == 0 &&
           (line.size() == first + length || line[first + length] == ' ' || line[first + length] == '\t');
}

// Each FILE line of the sheet's text is followed by a TRACK line before the
// next FILE line or the end.
bool EveryFileLineHasATrack(const std::string& text)
{
    bool waitingForTrack = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (IsKeywordLine(line, "FILE")) {
            if (waitingForTrack)
                return false;
            waitingForTrack = true;
        } else if (IsKeywordLine(line, "TRACK")) {
            waitingForTrack = false;
        }
    }
    return !waitingForTrack;
}

// The folder of the file at path once every link is resolved, the file's
// own included ("" when it cannot be).
std::string RealFolderOf(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return std::string();
    const std::string file = resolved;
    const std::size_t slash = file.rfind('/');
    return slash == 0 ? "/" : file.substr(0, slash);
}

} // namespace

bool CDImageIsBesideSheet(const std::string& sheet, const std::string& image)
{
    const std::string sheetFolder = RealFolderOf(sheet);
    const std::string imageFolder = RealFolderOf(image);
    if (sheetFolder.empty() || imageFolder.empty())
        return false;
    return imageFolder == sheetFolder || imageFolder.rfind(sheetFolder == "/" ? "/" : sheetFolder + "/", 0) == 0;
}

bool CDIsCueSheet(const std::string& path)
{
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".cue") == 0;
}

bool CDCueSheetImage(const std::string& sheet, std::string& image, std::string& error)
{
    image.clear();
    std::string text;
    if (!ReadSheet(sheet, text, error))
        return false;
    if (!EveryFileLineHasATrack(text)) {
        // libcdio's sheet reader loses the FILE line's record when no track
        // follows it: such a sheet never reaches it.
        error = "\"" + sheet + "\" has a FILE line with no TRACK after it";
        return false;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (!IsKeywordLine(line, "FILE"))
            continue;
        std::size_t from = line.find_first_not_of(" \t", first + 4);
        if (from == std::string::npos)
            break;
        std::string name;
        if (line[from] == '"') {
            const std::size_t close = line.find('"', from + 1);
            if (close == std::string::npos)
                break;
            name = line.substr(from + 1, close - from - 1);
        } else {
            name = line.substr(from, line.find_first_of(" \t", from) - from);
        }
        if (name.empty() || name.find('\0') != std::string::npos)
            break;
        if (name[0] != '/') {
            const std::size_t slash = sheet.rfind('/');
            name = (slash == std::string::npos ? std::string() : sheet.substr(0, slash + 1)) + name;
        }
        image = name;
        return true;
    }
    error = "\"" + sheet + "\" names no image file (no FILE line)";
    return false;
}

bool CDImageDataFile(const CDDriveEntry& drive, std::string& data, std::string& error)
{
    data = drive.device;
    if (CDIsCueSheet(drive.device) && !CDCueSheetImage(drive.device, data, error))
        return false;
    error = NotRegular(data);
    return error.empty();
}

bool CDCheckTracksInImage(const std::vector<CDTrackEntry>& tracks, std::string& error)
{
    if (tracks.empty())
        return true;
    const long long sectors = tracks.back().start;
    for (std::size_t i = 0; i + 1 < tracks.size(); ++i) {
        const long long end = tracks[i + 1].start;  // the sector after the track
        if (tracks[i].start < 0 || end < tracks[i].start || end > sectors) {
            error = "track " + std::to_string(i + 1) + " runs past the end of the image (it ends at " +
                    Msf(std::max<long long>(end, 0)) + ", the image at " + Msf(sectors) + ")";
            return false;
        }
    }
    return true;
}
