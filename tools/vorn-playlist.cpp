// vorn-playlist IN OUT: reads a playlist or library file (M3U, M3U8, PLS, WPL
// or the library's XML) the way the program imports one and writes it in the
// form OUT's extension names, as the library export does. Web entries are
// never downloaded: they are listed on stderr and left out. On failure it
// prints the failure text and exits 1.

#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorn-playlist IN OUT\n");
        return 1;
    }
    const std::string in = AbsolutePath(argv[1]);
    LProcessInterfaceVoid job;
    LPlayList list;
    std::string error;
    if (!LPlayList::IsPlayListFile(argv[2])) {
        std::fprintf(stderr, "vorn-playlist: cannot write \"%s\": the name must end in .m3u, .m3u8, .pls, .wpl or .xml\n",
                     argv[2]);
        return 1;
    }
    if (!list.Load(job, in.c_str(), error)) {
        std::fprintf(stderr, "vorn-playlist: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& address : list.WebEntries())
        std::fprintf(stderr, "vorn-playlist: web entry left out (not downloaded): %s\n", address.c_str());
    if (list.IsEmpty()) {
        std::fprintf(stderr, "vorn-playlist: no tracks were found in \"%s\"\n", argv[1]);
        return 1;
    }
    if (!list.Save(job, argv[2], false, error)) {
        std::fprintf(stderr, "vorn-playlist: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
