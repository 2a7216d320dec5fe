/*
 * Turns text found in playlists into paths of this machine, and prepares text as XML and UTF-8.
 * Paths enter through ResolveListedPath or ResolveWplSource, which decode the value, join it to a
 * folder where needed and end in PreferExistingSlashForm, where the file system decides between
 * two forms. Nothing is kept between calls, so a result depends on the arguments and, for those
 * two, on which files exist at that moment.
 */
#include "LPlayListText.h"

#include "LString.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace playlisttext {

namespace {

bool Exists(const std::string& path)
{
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

// Backslashes become slashes when the text has some, the text as it stands
// names no file and the other form does.
std::string PreferExistingSlashForm(std::string path)
{
    if (path.find('\\') == std::string::npos || Exists(path))
        return path;
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    // Normalising must follow the replacement: "/m\..\a.mp3" has no ".." component until its
    // backslashes are slashes, and only then becomes "/a.mp3".
    slashed = NormalisePath(slashed);
    return Exists(slashed) ? slashed : path;
}

} // namespace

// Each byte after the first carries six bits under 0x80. U+20AC takes the last branch: 0xE0 |
// 0x02, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. A larger code than 0xFFFF does not fit that
// form.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void AppendXmlEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would be negative and pass
            // as control characters. As it is they are copied unchanged, which keeps multi-byte
            // UTF-8 whole.
            if (static_cast<unsigned char>(c) < 0x20) {
                char reference[8];
                std::snprintf(reference, sizeof reference, "&#%d;", int(c));
                out += reference;
            } else {
                out += c;
            }
        }
    }
}

bool IsXmlName(std::string_view name)
{
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        const bool later = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!(start || (i > 0 && later)))
            return false;
    }
    return true;
}

// The first byte of a character gives the number of bytes to follow and the top bits of its code.
// Bytes 0x80 to 0xC1 and 0xF5 upwards cannot start one. Empty text is valid.
bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + std::size_t(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Catches what the byte ranges let through: forms longer than needed, such as E0 80 80 for
        // 0, surrogates, and codes above the Unicode limit, such as F4 90 80 80 for 0x110000.
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

// Only 0x80 to 0x9F need the table; from 0xA0 up the byte equals its code point, so 0xE9 becomes
// C3 A9. The reserve is an estimate, as some table characters take three bytes.
std::string Cp1252ToUtf8(std::string_view text)
{
    static constexpr uint16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    };
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            AppendUtf8(out, kHigh[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

// Each sequence is decoded once and its result is not looked at again: "%2541" gives "%41". The
// decoded bytes need not be UTF-8, so ResolveListedPath checks them afterwards.
std::string PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = LHexDigitValue(text[i + 1]);
            const int low = LHexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

std::string FolderOf(std::string_view path)
{
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string_view::npos)
        return std::string();
    if (cut == 0)
        return std::string(1, path[0]);
    return std::string(path.substr(0, cut));
}

std::string NameWithoutExtension(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}

bool IsListedPathAbsolute(std::string_view path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// Adds each component with a slash before it, so a trailing slash is dropped. "/a/./b//../c" grows
// to "/a/b", shrinks to "/a" and ends as "/a/c". Only the text counts: symbolic links are not
// followed. A path without a leading slash comes back unchanged.
std::string NormalisePath(std::string_view path)
{
    if (path.empty() || path[0] != '/')
        return std::string(path);
    std::string out;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        std::size_t end = path.find('/', i);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(i, end - i);
        i = end;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            const std::size_t cut = out.find_last_of('/');
            out.erase(cut == std::string::npos ? 0 : cut);
            continue;
        }
        out += '/';
        out += part;
    }
    return out.empty() ? std::string("/") : out;
}

std::string ResolveListedPath(std::string_view line, const std::string& folder, bool legacyCharset)
{
    std::string text;
    if (StartsWithNoCase(line, "file://")) {
        std::string_view rest = line.substr(7);
        // Nine characters are dropped, not ten, so the slash after the host stays as the start of
        // the path.
        if (StartsWithNoCase(rest, "localhost/"))
            rest = rest.substr(9);
        text = PercentDecode(rest);
    } else {
        text = std::string(line);
    }
    // A file name may hold bytes that are not UTF-8, so the text is kept when it names a file as
    // it stands. The joined candidate serves only this test; text is joined after its conversion,
    // so the folder's own bytes are not converted.
    if (legacyCharset && !IsValidUtf8(text)) {
        std::string candidate = text;
        if (!IsListedPathAbsolute(candidate) && !folder.empty())
            candidate = NormalisePath(folder + (folder.back() == '/' ? "" : "/") + candidate);
        if (!Exists(candidate))
            text = Cp1252ToUtf8(text);
    }
    if (!IsListedPathAbsolute(text) && !folder.empty()) {
        const char last = folder.back();
        text = folder + ((last == '/' || last == '\\') ? "" : "/") + text;
    }
    if (!text.empty() && text[0] == '/')
        text = NormalisePath(text);
    return PreferExistingSlashForm(std::move(text));
}

std::string ResolveWplSource(std::string_view value, const std::string& folder)
{
    std::string text = StartsWithNoCase(value, "file://") ? ResolveListedPath(value, folder, false) : std::string(value);
    const std::size_t separator = text.find_first_of("/\\");
    const std::size_t colon = text.find(':');
    if (IsListedPathAbsolute(text) || (colon != std::string::npos && colon < separator) || folder.empty())
        return PreferExistingSlashForm(std::move(text));
    std::string base = folder;
    std::string_view rest = text;
    // With folder "/m/lists", "..\..\a.mp3" cuts base to "/m" and then to "/", where a further
    // "../" would leave it, and the result is "/a.mp3". A ".." later in the text is not applied.
    for (;;) {
        if (rest.substr(0, 2) == "./" || rest.substr(0, 2) == ".\\") {
            rest = rest.substr(2);
        } else if (rest.substr(0, 3) == "../" || rest.substr(0, 3) == "..\\") {
            rest = rest.substr(3);
            const std::size_t cut = base.find_last_of("/\\");
            if (cut == std::string::npos)
                base.clear();
            else
                base.erase(cut == 0 ? 1 : cut);
        } else {
            break;
        }
    }
    std::string result = base + ((!base.empty() && (base.back() == '/' || base.back() == '\\')) ? "" : "/");
    result += rest;
    return PreferExistingSlashForm(std::move(result));
}

} // namespace playlisttext
