/*
 * Saves a cairo surface as a PNG: the surface's status is checked before the disk is touched, then
 * the folder is made, the name reduced to a single path component, and the image written and
 * renamed into place. A failure at these steps comes back as an empty string.
 */
#include "Screenshot.h"

#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool MakeFolders(const std::string& path)
{
    // Searching from 1 skips the root slash: "/a/b" makes "/a", then "/a/b", where no slash is
    // left and the loop ends.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

std::string SafeName(const std::string& name)
{
    std::string safe;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        safe += plain ? c : '_';
    }
    // Keeps the file from being hidden: "../x" is ".._x" by now and becomes "_.._x".
    if (safe.empty() || safe[0] == '.')
        safe.insert(safe.begin(), '_');
    return safe;
}

} // namespace

std::string ScreenshotFolder()
{
    const char* chosen = std::getenv("VORN_SCREENSHOT_DIR");
    const std::string folder = chosen && *chosen ? chosen : VORN_BINARY_DIR "/screenshots";
    return MakeFolders(folder) ? folder : std::string();
}

std::string WriteScreenshot(const std::string& name, cairo_surface_t* surface)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return {};
    const std::string folder = ScreenshotFolder();
    if (folder.empty())
        return {};
    const std::string path = folder + "/" + SafeName(name) + ".png";
    // Written beside its final name and renamed, so nobody sees half a file.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    cairo_surface_flush(surface);
    if (cairo_surface_write_to_png(surface, temporary.c_str()) != CAIRO_STATUS_SUCCESS ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Also reached when only the rename failed, with a complete temporary file on disk.
        std::remove(temporary.c_str());
        return {};
    }
    return path;
}
