// vorn-artwork FOLDER: draws the program's icons, pictures and cursors into
// FOLDER/icns, FOLDER/png, FOLDER/bmp and FOLDER/cur (the resources folder's layout).
// vorn-artwork --desktop-icons FOLDER: draws the program's icon for the
// desktop's icon theme into FOLDER/hicolor/<size>x<size>/apps and
// FOLDER/hicolor/scalable/apps (the installed icons' layout).
#include "LAppIcon.h"
#include "LAppFolder.h"
#include "LGuiArtwork.h"
#include "ToolExit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kDesktopIconSizes[] = {48, 128, 256};
constexpr int kScalableIconUnits = 256;

// Creates each parent in turn: "/a/b/c" makes /a, /a/b, then /a/b/c. The search starts at 1 to
// skip a leading slash. mkdir results are ignored, since it also fails for folders that exist; the
// final stat decides.
bool MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "&=" still runs its right side after a failure, so one bad size does not stop the others, while
// "&&" skips the drawing when its folder is missing.
bool WriteDesktopIcons(const std::string& folder)
{
    bool ok = true;
    // An icon theme finds an icon by its file name, so every size shares this one.
    const std::string name = std::string(kLApplicationId);
    for (int size : kDesktopIconSizes) {
        const std::string apps = folder + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        ok &= MakeFolders(apps) && LAppIconWritePNG((apps + "/" + name + ".png").c_str(), size);
    }
    const std::string scalable = folder + "/hicolor/scalable/apps";
    ok &= MakeFolders(scalable) && LAppIconWriteSVG((scalable + "/" + name + ".svg").c_str(), kScalableIconUnits);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: vorn-artwork FOLDER\n       vorn-artwork --desktop-icons FOLDER\n";
    // Must come before the count check: "--help" alone also makes argc 2 and would be taken for
    // FOLDER.
    if (ToolAnswersHelp(argc, argv, kUsage))
        return kToolExitSuccess;
    const bool desktop = argc == 3 && std::strcmp(argv[1], "--desktop-icons") == 0;
    if (argc != 2 && !desktop) {
        return ToolWrongArguments(kUsage);
    }
    // FOLDER is the last argument in both forms.
    const std::string folder = argv[argc - 1];
    if (desktop) {
        if (!WriteDesktopIcons(folder)) {
            std::fprintf(stderr, "vorn-artwork: could not write every icon into %s\n", folder.c_str());
            return kToolExitFailure;
        }
        return kToolExitSuccess;
    }
    // The empty entry makes FOLDER itself and must come first, because mkdir creates one level
    // only. Parents of FOLDER must already exist here, unlike with MakeFolders.
    for (const char* sub : {"", "/icns", "/png", "/bmp", "/cur"})
        mkdir((folder + sub).c_str(), 0755);
    if (!LGuiArtwork::Write(folder)) {
        std::fprintf(stderr, "vorn-artwork: could not write every file into %s\n", folder.c_str());
        return kToolExitFailure;
    }
    return kToolExitSuccess;
}
