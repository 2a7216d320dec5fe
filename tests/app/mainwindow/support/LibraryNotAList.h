#pragma once
// Library files the program must never take for a list nor write over: some
// other XML, plain text, and a link at the library's place to a list
// elsewhere; with what the window says of each.
#include <string>
#include <vector>

struct LibraryNotAList {
    const char* name;
    std::string bytes; // at library.xml, or at the file a link there names
    bool link;
    const char* says;
};

inline std::vector<LibraryNotAList> LibrariesNotAList()
{
    const std::string list = "<playlist>\n\n\t<playitem>\n\t\t<path>/music/x.wav</path>\n\t</playitem>\n\n</playlist>\n";
    return {
        { "other XML", "<?xml version=\"1.0\"?>\n<config><volume>7</volume></config>\n", false,
          "library.xml\" is not a playlist: it holds <config>" },
        { "plain text", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n", false,
          "library.xml\" is not a playlist" },
        { "a link to a list elsewhere", list, true, "library.xml\" is a symbolic link" },
    };
}
