#pragma once
// An iTunes library file (the XML property list iTunes keeps beside its
// library), read only: its playlists by name and persistent id, and the
// local files of one playlist's tracks in playlist order. The file is parsed
// as XML by core's loader (no DTD fetched, the readers' size cap), so files
// written by other tools read too; tracks are indexed by id once.
// Main thread only.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LProcessInterface;

struct VItunesPlaylistData {
    std::string name;
    std::string persistentId;
};

class VITunesLibrary {
public:
    // Reads and parses the file; false with the reason in error (unreadable,
    // too large, not XML, not a property list with "Tracks", stopped).
    bool Load(LProcessInterface& job, const char* path, std::string& error);
    bool LoadText(LProcessInterface& job, const char* text, const char* path, std::string& error);
    // A property list holding "Tracks": what the converter takes as an
    // iTunes library by its content.
    static bool LooksLikeLibrary(std::string_view text);

    // Every playlist, in file order. One without a persistent id is named
    // by kPlaylistIdPrefix and its "Playlist ID", else by kPlaylistPlacePrefix
    // and its place in the file (from 1), and shown by that name when it has
    // none of its own.
    const std::vector<VItunesPlaylistData>& Playlists() const { return m_playlists; }
    static constexpr const char* kPlaylistIdPrefix = "Playlist ID ";
    static constexpr const char* kPlaylistPlacePrefix = "Playlist #";
    // The index of the playlist with that persistent id, -1 for none.
    int FindPlaylist(const std::string& persistentId) const;

    // The files of the playlist's tracks, in its order. Tracks without a
    // local file (streams, cloud items, other hosts, unknown ids) are left
    // out and counted in skipped. False when no playlist has that id or the
    // job stopped (paths then holds what was gathered).
    bool GatherPaths(LProcessInterface& job, const std::string& persistentId, std::vector<std::string>& paths,
                     std::size_t& skipped) const;

    // A "file://" location as the local path it names ("file:///" or
    // "file://localhost/"; "%XX" decoded byte for byte, '+' kept); "" for
    // other schemes, other hosts and "%00".
    static std::string LocationToPath(std::string_view location);

private:
    struct Playlist {
        std::vector<long long> trackIds;
    };
    std::vector<VItunesPlaylistData> m_playlists;
    std::vector<Playlist> m_items; // beside m_playlists
    std::unordered_map<long long, std::string> m_locations;
};
