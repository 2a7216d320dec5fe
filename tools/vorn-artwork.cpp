// vorn-artwork FOLDER: draws the program's icons, pictures and cursors into
// FOLDER/icns, FOLDER/png, FOLDER/bmp and FOLDER/cur (the resources folder's layout).
#include "LGuiArtwork.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorn-artwork FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const char* sub : {"", "/icns", "/png", "/bmp", "/cur"})
        mkdir((folder + sub).c_str(), 0755);
    if (!LGuiArtwork::Write(folder)) {
        std::fprintf(stderr, "vorn-artwork: could not write every file into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
