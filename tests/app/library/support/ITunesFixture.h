/*
 * Builds the text of an iTunes library property list in memory, for a caller to write to a file.
 * Library walks the tracks, then the playlists, appending to one string; playlists refer to tracks
 * by id alone. FileUrl prepares a track's location beforehand, and Escape is applied inside
 * Library, so callers pass names and locations unescaped.
 */
#pragma once
// iTunes library files as iTunes writes them: one line per key and value,
// tracks by id, playlists with their persistent ids and items.

#include <cstdio>
#include <string>
#include <vector>

namespace itunesfixture {

struct Track {
    long id;
    std::string location; // "" for a track without one (a stream)
};

struct Playlist {
    std::string name;
    std::string persistentId;
    // Track ids in playing order; they are not checked against the tracks, and a repeated id is
    // written again.
    std::vector<long> items;
    bool idFirst = false; // the persistent id before the name
    bool noItems = false; // no "Playlist Items" at all
};

// A path as a file URL: bytes other than unreserved ones and '/' as %XX.
inline std::string FileUrl(const std::string& path, const char* prefix = "file://")
{
    std::string out = prefix;
    // Unsigned, so that a byte above 0x7F formats as two digits: 0xC3 gives "%C3", where a
    // negative char would be widened to FFFFFFC3 and cut short.
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            // Room for '%', two digits and the closing NUL.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Makes text fit for element content only: quotes stay as they are, so the result does not suit
// attribute values.
inline std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&#38;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

inline std::string Library(const std::vector<Track>& tracks, const std::vector<Playlist>& playlists)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\">\n<dict>\n"
                    "\t<key>Major Version</key><integer>1</integer>\n"
                    "\t<key>Show Content Ratings</key><true/>\n"
                    "\t<key>Tracks</key>\n\t<dict>\n";
    for (const Track& t : tracks) {
        const std::string id = std::to_string(t.id);
        x += "\t\t<key>" + id + "</key>\n\t\t<dict>\n";
        x += "\t\t\t<key>Track ID</key><integer>" + id + "</integer>\n";
        x += "\t\t\t<key>Name</key><string>Track " + id + "</string>\n";
        x += "\t\t\t<key>Kind</key><string>MPEG audio file</string>\n";
        // An empty location leaves the key out altogether instead of writing an empty string.
        if (!t.location.empty())
            x += "\t\t\t<key>Location</key><string>" + Escape(t.location) + "</string>\n";
        x += "\t\t</dict>\n";
    }
    x += "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n";
    for (const Playlist& p : playlists) {
        const std::string name = "\t\t\t<key>Name</key><string>" + Escape(p.name) + "</string>\n";
        // Goes in without Escape, so the id must hold no markup characters.
        const std::string id = "\t\t\t<key>Playlist Persistent ID</key><string>" + p.persistentId + "</string>\n";
        x += "\t\t<dict>\n" + (p.idFirst ? id + name : name + id);
        x += "\t\t\t<key>All Items</key><true/>\n";
        // Empty items without noItems still write the key, with an empty array.
        if (!p.noItems) {
            x += "\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
            for (long item : p.items)
                x += "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key><integer>" + std::to_string(item) +
                     "</integer>\n\t\t\t\t</dict>\n";
            x += "\t\t\t</array>\n";
        }
        x += "\t\t</dict>\n";
    }
    x += "\t</array>\n</dict>\n</plist>\n";
    return x;
}

} // namespace itunesfixture
