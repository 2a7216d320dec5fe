/*
 * Finds the program's resources and its helper programs by starting from the running executable's
 * own path. The resource search tries the test override first, then the folder beside the
 * executable, then the source tree, and an empty string means nothing was found. No result is
 * kept, so each call looks at the file system again.
 */
#include "LAppFolder.h"

#include "LFile.h"
#include "TestSwitch.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Installed: a name of its own, never the user's data folder's ("vorn").
constexpr const char* kResourcesUnderPrefix = "share/vorndj";
// The source tree's folder, which the install copies to the one above.
constexpr const char* kResourcesInSourceTree = "share/vorn";
constexpr const char* kLibraryResourcesSubFolder = "resources";

// "/usr/bin/vorndj" gives "/usr/bin", "/vorndj" gives "/", and a name without a slash gives "".
std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so one byte of the buffer is held back for it.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "";
    buffer[n] = '\0';
    return buffer;
}

// <prefix>/share/vorndj for an executable in <prefix>/bin (or any folder one
// level below the prefix, as the build tree's bin/), there or not.
std::string ExpectedBesideExecutable()
{
    std::string exe = ExecutablePath();
    if (exe.empty())
        return "";
    std::string prefix = ParentOf(ParentOf(exe));
    // A root prefix is dropped to avoid a double slash: "/bin/vorndj" gives "/share/vorndj".
    return (prefix == "/" ? "" : prefix) + "/" + kResourcesUnderPrefix;
}

std::string ResourcesBesideExecutable()
{
    std::string folder = ExpectedBesideExecutable();
    return !folder.empty() && LFile::IsFolder(folder.c_str()) ? folder : "";
}

const char* ResourcesOverride()
{
    const char* override = platform::TestSwitch(platform::kResourcesSwitch);
    // A relative path counts as no override, so the result never depends on the working directory.
    return override && override[0] == '/' ? override : nullptr;
}

std::string ResourcesInSourceTree()
{
#if defined(VORN_BUILD_TREE_DIR) && defined(VORN_SOURCE_TREE_DIR)
    std::string exe = ExecutablePath();
    std::string build = VORN_BUILD_TREE_DIR;
    // The added slash makes the match end at a whole folder name: a build folder "/src/build" does
    // not match "/src/build2/vorndj".
    if (exe.compare(0, build.size() + 1, build + "/") != 0)
        return "";
    std::string folder = std::string(VORN_SOURCE_TREE_DIR) + "/" + kResourcesInSourceTree;
    return LFile::IsFolder(folder.c_str()) ? folder : "";
#else
    return "";
#endif
}

std::string ResourcesFolder(bool* bundled)
{
    std::string folder;
    if (const char* override = ResourcesOverride()) {
        // Named, it is the only place looked at: a missing one is told.
        *bundled = LFile::IsFolder(override);
        return *bundled ? override : "";
    }
    folder = ResourcesBesideExecutable();
    if (folder.empty())
        folder = ResourcesInSourceTree();
    *bundled = !folder.empty();
    return folder;
}

} // namespace

bool LGetInstalledApplicationResourcesFolder(char* out, size_t size)
{
    if (size == 0)
        return false;
    bool bundled;
    std::string folder = ResourcesFolder(&bundled);
    // size includes the NUL: 260 bytes hold a path of at most 259.
    if (folder.size() >= size)
        folder.clear(); // a cut path would name another folder
    snprintf(out, size, "%s", folder.c_str());
    return !folder.empty();
}

void LGetInstalledApplicationDUDResourcesFolder(char* out)
{
    char folder[kMaxPathBytes];
    if (!LGetInstalledApplicationResourcesFolder(folder, sizeof folder)) {
        out[0] = '\0';
        return;
    }
    LFile::_MakeFilePath(out, folder, kLibraryResourcesSubFolder, "");
}

std::string LFindHelperProgram(const char* name)
{
    // A slash in the name could lead out of the folders searched below.
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr)
        return "";
    const std::string folder = ParentOf(ExecutablePath());
    if (folder.empty())
        return "";
    const std::string prefix = ParentOf(folder);
    const std::string base = prefix == "/" ? "" : prefix;
    // For "/usr/bin/vorndj" this tries "/usr/bin", the same folder again, then
    // "/usr/libexec/vorn". Folders are ruled out separately because X_OK also succeeds on a folder
    // that may be searched.
    for (const std::string& candidate :
         {folder + "/" + name, base + "/bin/" + name, base + "/" + kLHelperProgramsUnderPrefix + "/" + name})
        if (access(candidate.c_str(), X_OK) == 0 && !LFile::IsFolder(candidate.c_str()))
            return candidate;
    return "";
}

bool LHasApplicationResources()
{
    bool bundled;
    ResourcesFolder(&bundled);
    return bundled;
}

std::string LGetExpectedApplicationResourcesFolder()
{
    // Returned without a check, so that a missing folder can still be named.
    if (const char* override = ResourcesOverride())
        return override;
    return ExpectedBesideExecutable();
}
