/*
 * Turns a POSIX path into a percent-encoded file URL and back. CreateFromFullPath builds the URL
 * through Encode and keeps it in m_url; GetFileReference strips the scheme, runs Decode and
 * accepts only a path that exists on disk.
 */
#include "LFileURL.h"

#include "LString.h"

#include "LFile.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char* kFileScheme = "file://";
constexpr size_t kFileSchemeChars = 7;

bool IsUnreserved(unsigned char c)
{
    // '/' stays as it is so that the path's separators survive encoding.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

} // namespace

std::string LFileURL::Encode(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (IsUnreserved(c)) {
            out += char(c);
        } else {
            out += '%';
            // A space, 0x20, becomes "%20"; the unsigned byte keeps both indexes within 0 to 15.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool LFileURL::Decode(const std::string& text, std::string& path)
{
    path.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        int high = LHexDigitValue(text[i + 1]);
        int low = LHexDigitValue(text[i + 2]);
        // "%00" is refused because a NUL would cut the path short once it is used as a C string.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        path += char(high * 16 + low);
        i += 2;
    }
    return true;
}

bool LFileURL::CreateFromFullPath(const char* path)
{
    m_url.clear();
    if (!path || !*path)
        return false;
    std::string absolute = path;
    if (absolute[0] != '/') {
        char folder[PATH_MAX];
        if (!getcwd(folder, sizeof folder))
            return false;
        // folder[1] is NUL only when the working folder is "/", which must not gain a second
        // slash.
        absolute = std::string(folder) + (folder[1] ? "/" : "") + absolute;
    }
    if (LFile::IsFolder(path) && absolute.back() != '/')
        absolute += '/';
    m_url = kFileScheme + Encode(absolute);
    return true;
}

bool LFileURL::GetFileReference(char* out, size_t size) const
{
    if (size == 0)
        return false;
    out[0] = '\0';
    if (m_url.compare(0, kFileSchemeChars, kFileScheme) != 0)
        return false;
    std::string path;
    if (!Decode(m_url.substr(kFileSchemeChars), path) || path.empty())
        return false;
    // Undoes the folder slash CreateFromFullPath adds, but keeps the root "/".
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Equal sizes fail too, since the terminator needs a byte.
    if (path.size() >= size || !LFile::Exists(path.c_str()))
        return false;
    snprintf(out, size, "%s", path.c_str());
    return true;
}
