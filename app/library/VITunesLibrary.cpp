#include "VITunesLibrary.h"

#include "LPlayList.h"
#include "LString.h"
#include "LProcessInterface.h"
#include "LXMLDocument.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool IsElement(const LXMLElement* e)
{
    return e && !e->IsText() && e->GetName() && e->GetName()[0] && e->GetName()[0] != '!' && e->GetName()[0] != '?';
}

bool Named(const LXMLElement* e, const char* name)
{
    return IsElement(e) && std::strcmp(e->GetName(), name) == 0;
}

// The text of a value element ("" for an empty one). Blank text around
// child elements is not a value.
std::string TextOf(const LXMLElement* e)
{
    std::string text;
    for (const LXMLElement* c = e ? e->Children().GetFirst() : nullptr; c; c = c->next)
        if (c->IsText() && c->GetData())
            text += c->GetData();
    return text;
}

// Calls each(key, value) for the key and value pairs of a dict, in order.
template <class Each>
void ForEachEntry(const LXMLElement* dict, Each each)
{
    if (!dict)
        return;
    const LXMLElement* key = nullptr;
    for (const LXMLElement* c = dict->Children().GetFirst(); c; c = c->next) {
        if (!IsElement(c))
            continue;
        if (!key) {
            if (Named(c, "key"))
                key = c;
            continue;
        }
        const std::string name = TextOf(key);
        key = nullptr;
        if (!each(name, c))
            return;
    }
}

bool ReadInteger(const std::string& text, long long& value)
{
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')
        ++begin;
    if (!*begin)
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(begin, &end, 10);
    while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r'))
        ++end;
    return errno == 0 && end && *end == 0;
}

bool IsThisHost(std::string_view host)
{
    if (host.empty())
        return true;
    std::string lower(host);
    for (char& c : lower)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "localhost")
        return true;
    char name[HOST_NAME_MAX + 1] = "";
    return gethostname(name, sizeof name) == 0 && host == name;
}

} // namespace

bool VITunesLibrary::LooksLikeLibrary(std::string_view text)
{
    const std::size_t head = std::min<std::size_t>(text.size(), 4096);
    return text.substr(0, head).find("<plist") != std::string_view::npos &&
           text.find("<key>Tracks</key>") != std::string_view::npos;
}

bool VITunesLibrary::Load(LProcessInterface& job, const char* path, std::string& error)
{
    std::string text;
    if (!LPlayList::ReadFileText(path, text, error))
        return false;
    return LoadText(job, text.c_str(), path, error);
}

bool VITunesLibrary::LoadText(LProcessInterface& job, const char* text, const char* path, std::string& error)
{
    m_playlists.clear();
    m_items.clear();
    m_locations.clear();
    LXMLDocument document;
    if (!LPlayList::ParseXml(job, text, path, document, error))
        return false;
    const LXMLElement* plist = nullptr;
    for (const LXMLElement* c = document.Children().GetFirst(); c && !plist; c = c->next)
        if (Named(c, "plist"))
            plist = c;
    const LXMLElement* root = nullptr;
    for (const LXMLElement* c = plist ? plist->Children().GetFirst() : nullptr; c && !root; c = c->next)
        if (Named(c, "dict"))
            root = c;
    const LXMLElement* tracks = nullptr;
    const LXMLElement* playlists = nullptr;
    ForEachEntry(root, [&](const std::string& key, const LXMLElement* value) {
        if (key == "Tracks" && Named(value, "dict"))
            tracks = value;
        else if (key == "Playlists" && Named(value, "array"))
            playlists = value;
        return true;
    });
    if (!tracks) {
        error = std::string("\"") + path + "\" is not an iTunes library: it holds no tracks.";
        return false;
    }
    ForEachEntry(tracks, [&](const std::string& key, const LXMLElement* track) {
        long long id = 0;
        if (!ReadInteger(key, id) || !Named(track, "dict"))
            return true;
        ForEachEntry(track, [&](const std::string& field, const LXMLElement* value) {
            if (field != "Location")
                return true;
            if (Named(value, "string"))
                m_locations[id] = TextOf(value);
            return false;
        });
        return true;
    });
    for (const LXMLElement* c = playlists ? playlists->Children().GetFirst() : nullptr; c; c = c->next) {
        if (!Named(c, "dict"))
            continue;
        VItunesPlaylistData data;
        Playlist items;
        std::string playlistId;
        ForEachEntry(c, [&](const std::string& key, const LXMLElement* value) {
            if (key == "Name" && Named(value, "string")) {
                data.name = TextOf(value);
            } else if (key == "Playlist Persistent ID" && Named(value, "string")) {
                data.persistentId = TextOf(value);
            } else if (key == "Playlist ID" && Named(value, "integer")) {
                playlistId = TextOf(value);
            } else if (key == "Playlist Items" && Named(value, "array")) {
                for (const LXMLElement* item = value->Children().GetFirst(); item; item = item->next) {
                    if (!Named(item, "dict"))
                        continue;
                    long long id = LLONG_MIN;
                    ForEachEntry(item, [&](const std::string& field, const LXMLElement* number) {
                        if (field != "Track ID")
                            return true;
                        if (!Named(number, "integer") || !ReadInteger(TextOf(number), id))
                            id = LLONG_MIN;
                        return false;
                    });
                    items.trackIds.push_back(id);
                }
            }
            return true;
        });
        // The persistent id names a playlist for the next run; a file
        // without one (other writers leave it out) names it by its playlist
        // id, else by its place in the file. Neither form can be mistaken
        // for a persistent id, which is hexadecimal.
        if (data.persistentId.empty())
            data.persistentId = !playlistId.empty() ? kPlaylistIdPrefix + playlistId
                                                    : kPlaylistPlacePrefix + std::to_string(m_playlists.size() + 1);
        if (data.name.empty())
            data.name = data.persistentId;
        m_playlists.push_back(std::move(data));
        m_items.push_back(std::move(items));
    }
    return true;
}

int VITunesLibrary::FindPlaylist(const std::string& persistentId) const
{
    for (std::size_t i = 0; i < m_playlists.size(); ++i)
        if (m_playlists[i].persistentId == persistentId)
            return int(i);
    return -1;
}

bool VITunesLibrary::GatherPaths(LProcessInterface& job, const std::string& persistentId,
                                 std::vector<std::string>& paths, std::size_t& skipped) const
{
    skipped = 0;
    const int index = FindPlaylist(persistentId);
    if (index < 0)
        return false;
    const std::vector<long long>& ids = m_items[std::size_t(index)].trackIds;
    std::size_t done = 0;
    for (long long id : ids) {
        if ((++done & 255) == 0) {
            if (job.IsToStop())
                return false;
            job.SetProgress(double(done) / double(ids.size()));
        }
        const auto found = m_locations.find(id);
        std::string path = found == m_locations.end() ? std::string() : LocationToPath(found->second);
        if (path.empty())
            ++skipped;
        else
            paths.push_back(std::move(path));
    }
    return true;
}

std::string VITunesLibrary::LocationToPath(std::string_view location)
{
    constexpr std::string_view kScheme = "file://";
    if (location.size() < kScheme.size())
        return std::string();
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        const char c = location[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kScheme[i])
            return std::string();
    }
    std::string_view rest = location.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || !IsThisHost(rest.substr(0, slash)))
        return std::string();
    rest.remove_prefix(slash);
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        const int high = c == '%' && i + 2 < rest.size() ? LHexDigitValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? LHexDigitValue(rest[i + 2]) : -1;
        if (low < 0) {
            path += c; // a '%' that starts no escape is itself
            continue;
        }
        const char byte = char(high * 16 + low);
        if (byte == 0)
            return std::string(); // no file name holds a NUL
        path += byte;
        i += 2;
    }
    return path;
}
