// vorn-playlist [--playlist NAME] IN OUT: reads a playlist or library file
// (M3U, M3U8, PLS, WPL, the library's XML, or an iTunes library, known by its
// content) the way the program imports one and writes it in the form OUT's
// extension names, as the library export does. Of an iTunes library it takes
// the playlist named NAME, else the first one, as the paths the import
// gathers before it looks for the files. A list read in an extended form
// ("#EXTM3U", or entries that carry their "#EXTINF" title and length) is
// written extended, keeping them. Web entries are
// never downloaded: they are listed on stderr and left out. On failure it
// prints the failure text and exits 1.

#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"
#include "VITunesLibrary.h"
#include "ToolExit.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// IN's folder made absolute, so relative entries resolve as they would for
// the program, whatever the current folder.
std::string AbsolutePath(const char* path)
{
    if (path[0] == '/')
        return path;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here))
        return path;
    return std::string(here) + "/" + path;
}

// The chosen playlist of an iTunes library into list; false with error.
bool LoadITunes(LProcessInterface& job, const std::string& text, const char* path, const char* name, LPlayList& list,
                std::string& error)
{
    VITunesLibrary library;
    if (!library.LoadText(job, text.c_str(), path, error))
        return false;
    const VItunesPlaylistData* chosen = nullptr;
    for (const VItunesPlaylistData& playlist : library.Playlists())
        if (!chosen && (!name || playlist.name == name))
            chosen = &playlist;
    if (!chosen) {
        error = name ? std::string("no playlist is named \"") + name + "\" in \"" + path + "\""
                     : std::string("no playlists were found in \"") + path + "\"";
        return false;
    }
    std::vector<std::string> paths;
    std::size_t skipped = 0;
    library.GatherPaths(job, chosen->persistentId, paths, skipped);
    if (skipped > 0)
        std::fprintf(stderr, "vorn-playlist: %zu track(s) without a local file left out\n", skipped);
    for (const std::string& track : paths)
        list.AddSingleTrack(track.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: vorn-playlist [--playlist NAME] IN OUT\n";
    if (ToolAnswersHelp(argc, argv, kUsage))
        return kToolExitSuccess;
    const char* playlistName = nullptr;
    if (argc == 5 && std::string(argv[1]) == "--playlist") {
        playlistName = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 3) {
        return ToolWrongArguments(kUsage);
    }
    const std::string in = AbsolutePath(argv[1]);
    LProcessInterfaceVoid job;
    LPlayList list;
    std::string error;
    if (!LPlayList::IsPlayListFile(argv[2])) {
        std::fprintf(stderr, "vorn-playlist: cannot write \"%s\": the name must end in .m3u, .m3u8, .pls, .wpl or .xml\n",
                     argv[2]);
        return kToolExitFailure;
    }
    std::string text;
    // An unreadable file is reported by the playlist readers below.
    const bool itunes = LPlayList::ReadFileText(in.c_str(), text, error) && VITunesLibrary::LooksLikeLibrary(text);
    if (itunes ? !LoadITunes(job, text, in.c_str(), playlistName, list, error) : !list.Load(job, in.c_str(), error)) {
        std::fprintf(stderr, "vorn-playlist: %s\n", error.c_str());
        return kToolExitFailure;
    }
    if (list.SkippedLines() > 0)
        std::fprintf(stderr, "vorn-playlist: %zu line(s) that name no path left out\n", list.SkippedLines());
    for (const std::string& address : list.WebEntries())
        std::fprintf(stderr, "vorn-playlist: web entry left out (not downloaded): %s\n", address.c_str());
    if (list.IsEmpty()) {
        std::fprintf(stderr, "vorn-playlist: no tracks were found in \"%s\"\n", argv[1]);
        return kToolExitFailure;
    }
    // An extended list stays extended, with each entry's title and length.
    if (!list.Save(job, argv[2], list.WasReadExtended(), error)) {
        std::fprintf(stderr, "vorn-playlist: %s\n", error.c_str());
        return kToolExitFailure;
    }
    return kToolExitSuccess;
}
