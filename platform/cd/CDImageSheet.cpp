#include "CDImageSheet.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

constexpr long long kMaxSheetBytes = 1 << 20;
constexpr int kSectorsPerSecond = 75;

// What is at path when it is not a regular file ("" when it is).
std::string NotRegular(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::string("cannot open \"") + path + "\": " + std::strerror(errno);
    if (S_ISREG(info.st_mode))
        return std::string();
    const char* what = S_ISFIFO(info.st_mode) ? "a pipe" : S_ISDIR(info.st_mode) ? "a folder" : "a device";
    return "\"" + path + "\" is " + what + ", not a regular file";
}

bool ReadSheet(const std::string& path, std::string& text, std::string& error)
{
    error = NotRegular(path);
    if (!error.empty())
        return false;
    // Non-blocking: the file may have been swapped for a pipe since.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxSheetBytes) {
        error = fd < 0 ? "cannot open \"" + path + "\": " + std::strerror(errno)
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

} // namespace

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
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || strncasecmp(line.c_str() + first, "FILE", 4) != 0 ||
            (line.size() > first + 4 && line[first + 4] != ' ' && line[first + 4] != '\t'))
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
