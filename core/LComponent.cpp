#include "LComponent.h"

#include "LAppFolder.h"
#include "LComponentInstall.h"
#include "LComponentServer.h"
#include "TestSwitch.h"
#include "LZipFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
#define VORN_LIB "/usr/lib/x86_64-linux-gnu/"
#elif defined(__aarch64__)
#define VORN_LIB "/usr/lib/aarch64-linux-gnu/"
#elif defined(__i386__)
#define VORN_LIB "/usr/lib/i386-linux-gnu/"
#else
#define VORN_LIB "/usr/lib/"
#endif

constexpr const char* kFFmpegProgram = "/usr/bin/ffmpeg";

// Longer prefixes before shorter ones that begin the same way.
constexpr LSystemComponent kSystemComponents[] = {
    {"infozip", {"/usr/bin/unzip"}, "unzip"},
    {"zlib", {VORN_LIB "libz.so.1"}, "zlib1g"},
    {"openssl", {VORN_LIB "libssl.so.3", VORN_LIB "libcrypto.so.3"}, "libssl3"},
    {"ffmpeg",
     {VORN_LIB "libavcodec.so.59", VORN_LIB "libavformat.so.59", VORN_LIB "libavutil.so.57",
      VORN_LIB "libswscale.so.6", VORN_LIB "libswresample.so.4"},
     "libavcodec59 libavformat59 libavutil57 libswscale6 libswresample4"},
    {"minizip", {VORN_LIB "libminizip.so.1"}, "libminizip1"},
    {"snappy", {VORN_LIB "libsnappy.so.1"}, "libsnappy1v5"},
    {"macwebp", {"/usr/bin/dwebp", "/usr/bin/cwebp"}, "webp"},
    {"mp3el_dylib", {VORN_LIB "libmp3lame.so.0"}, "libmp3lame0"},
    {"mp3el", {"/usr/bin/lame"}, "lame"},
    {"oggdec", {"/usr/bin/oggdec"}, "vorbis-tools"},
    {"oggenc", {"/usr/bin/oggenc"}, "vorbis-tools"},
    {"flac", {"/usr/bin/flac"}, "flac"},
    {"aacdec", {"/usr/bin/faad"}, "faad"},
    {"speexdec", {"/usr/bin/speexdec"}, "speex"},
    {"mpcdec", {"/usr/bin/mpcdec"}, "musepack-tools"},
    {"mpcenc", {"/usr/bin/mpcenc"}, "musepack-tools"},
    {"opusdec", {"/usr/bin/opusdec"}, "opus-tools"},
    {"amrdec", {kFFmpegProgram}, "ffmpeg"},
    {"aacenc", {kFFmpegProgram}, "ffmpeg"},
    {"wmadec", {kFFmpegProgram}, "ffmpeg"},
    {"qcpdec", {kFFmpegProgram}, "ffmpeg"},
    {"a52dec", {kFFmpegProgram}, "ffmpeg"},
    {"x264enc", {kFFmpegProgram}, "ffmpeg"},
};

constexpr const char* kComponentsParentFolder = "ORV Software";
constexpr const char* kComponentsFolder = "Components";
constexpr size_t kMaxComponentNameChars = 64;
// Installed components: writable by the owner only, readable and runnable
// by everybody (programs and libraries alike).
constexpr mode_t kComponentFolderMode = 0755;
constexpr mode_t kComponentFileMode = 0755;

// Components whose unpacked item is not named after the component.
struct ItemName {
    const char* name;
    const char* item;
};
constexpr ItemName kItemNames[] = {
    {"unrar", "libunrar.so"},
};

int SetModeOfEntry(const char* path, const struct stat* status, int type, struct FTW*)
{
    if (type == FTW_D)
        chmod(path, kComponentFolderMode);
    else if (type == FTW_F && S_ISREG(status->st_mode))
        chmod(path, kComponentFileMode);
    return 0;
}

// Folders 0755, files 0755, links untouched and not followed.
void SetComponentModes(const char* path)
{
    constexpr int kOpenDescriptors = 16;
    nftw(path, SetModeOfEntry, kOpenDescriptors, FTW_PHYS);
}

bool HasExtensionZip(const char* path)
{
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, path);
    return strcasecmp(extension, ".zip") == 0;
}

} // namespace

const LSystemComponent* LComponentSystemComponents(size_t& count)
{
    count = sizeof kSystemComponents / sizeof kSystemComponents[0];
    return kSystemComponents;
}

const LSystemComponent* LComponentFindSystemComponent(const char* name)
{
    for (const LSystemComponent& component : kSystemComponents)
        if (strncasecmp(name, component.prefix, strlen(component.prefix)) == 0)
            return &component;
    return nullptr;
}

void LComponentGetSystemFilePath(const char* file, char* out)
{
    const char* root = platform::TestSwitch(platform::kSystemRootSwitch);
    snprintf(out, kMaxPathBytes, "%s%s", root && *root == '/' ? root : "", file);
}

bool LComponentIsValidName(const char* name)
{
    const size_t length = strlen(name);
    if (length == 0 || length > kMaxComponentNameChars || name[0] == '.')
        return false;
    for (const char* c = name; *c; ++c) {
        const bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                             *c == '_' || *c == '-' || *c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

bool LComponentGetComponentsFolder(char* out, bool create)
{
    char data[kMaxPathBytes];
    LFile::GetUserDataFolder(data);
    char parent[kMaxPathBytes];
    LFile::_MakeFilePath(parent, data, kComponentsParentFolder, "");
    LFile::_MakeFilePath(out, parent, kComponentsFolder, "");
    // Made only when something is written into it.
    if (!create)
        return true;
    LFile::CreateFolderTree(out, kFolderMode);
    return LFile::IsFolder(out);
}

bool LComponentGetItemPath(const char* name, char* out)
{
    if (!LComponentGetComponentsFolder(out) || !LComponentIsValidName(name))
        return false;
    const char* item = name;
    for (const ItemName& special : kItemNames)
        if (strcmp(name, special.name) == 0)
            item = special.item;
    LFile::_MakeFilePath(out, out, item, "");
    return true;
}

bool LComponentIsComponentInstalled(const char* name, char* path)
{
    path[0] = 0;
    if (const LSystemComponent* system = LComponentFindSystemComponent(name)) {
        LComponentGetSystemFilePath(system->files[0], path);
        for (const char* file : system->files) {
            char filePath[kMaxPathBytes];
            if (file) {
                LComponentGetSystemFilePath(file, filePath);
                if (!LFile::Exists(filePath))
                    return false;
            }
        }
        return true;
    }
    if (!LComponentGetItemPath(name, path))
        return false;
    // A component folder (copied from the resources) must hold something.
    return LFile::Exists(path) && !(LFile::IsFolder(path) && LFolderIsEmpty(path));
}

bool LComponentGetPath(const char* name, char* path)
{
    return LComponentIsComponentInstalled(name, path);
}

void LComponentGetComponentFileName(const char* name, char* localBase, char* archiveName, char* localZip)
{
    if (!LComponentGetItemPath(name, localBase))
        localBase[0] = 0;
    snprintf(archiveName, kMaxPathBytes, "%s.zip", name);
    snprintf(localZip, kMaxPathBytes, "%s.zip", localBase);
}

int LComponentInstallZipComponentOptionallyDeleteZipFile(const char* name, const char* zip, bool deleteZip)
{
    char folder[kMaxPathBytes];
    char item[kMaxPathBytes];
    if (!LComponentGetComponentsFolder(folder, true) || !LComponentGetItemPath(name, item))
        return 2;
    // Unpack (archives that reach outside the folder are refused whole).
    if (!LZipFileExtractAllFiles(zip, folder))
        return 2;
    // The archive is no longer needed.
    if (deleteZip)
        unlink(zip);
    // The component must be there now.
    if (!LFile::Exists(item))
        return 2;
    // Runnable by everybody, writable by the owner only.
    SetComponentModes(item);
    return 0;
}

void LComponentInstallShippedComponentsFromResourcesFolder()
{
    // The shipped components of this machine's architecture.
    char resources[kMaxPathBytes];
    LGetInstalledApplicationDUDResourcesFolder(resources);
    char source[kMaxPathBytes];
    const int length = snprintf(source, sizeof source, "%s/components/%s", resources, LComponentArchitecture());
    if (!resources[0] || length >= int(sizeof source) || !LFile::IsFolder(source))
        return;

    // Each archive whose component is not installed yet. The resources
    // folder is no safer a source than the component server: only an
    // archive signed with the maker's key for its name and version (the
    // version file beside it, as on the server) is unpacked; anything else
    // there (folders, bare programs, unsigned archives) is ignored.
    // The iterator stands on the first entry once made.
    for (LFile::FolderIterator entries(source); entries.Name()[0]; entries.Next()) {
        char entry[kMaxPathBytes];
        entries.GetPath(entry);
        if (entries.IsFolder() || !HasExtensionZip(entry))
            continue;
        char name[kMaxPathBytes];
        LFile::_GetFileNameFromPath(name, entries.Name());
        char path[kMaxPathBytes];
        if (LComponentFindSystemComponent(name) || !LComponentIsValidName(name) ||
            LComponentIsComponentInstalled(name, path))
            continue;
        // Checked like a download, then unpacked (the archive stays).
        char versionFile[kMaxPathBytes];
        const int length =
            snprintf(versionFile, sizeof versionFile, "%s/%s%s", source, name, kComponentVersionFileSuffix);
        if (length < 0 || size_t(length) >= sizeof versionFile)
            continue; // a version file whose path does not fit is not read
        LComponentInstallSignedArchive(name, entry, versionFile);
    }
}

void LComponentSetPermissionsForAllComponents()
{
    char folder[kMaxPathBytes];
    if (!LComponentGetComponentsFolder(folder) || !LFile::IsFolder(folder))
        return;
    SetComponentModes(folder);
    if (LComponentGetCountOfFilesWithNoExecutePermission(folder) > 0)
        SetComponentModes(folder);
}

bool LFolderIsEmpty(const char* path)
{
    LFile::FolderIterator entries(path);
    return !entries.Name()[0];
}

int LComponentGetCountOfFilesWithNoExecutePermission(const char* folder)
{
    int count = 0;
    for (LFile::FolderIterator entries(folder); entries.Name()[0]; entries.Next()) {
        char path[kMaxPathBytes];
        entries.GetPath(path);
        struct stat status;
        if (lstat(path, &status) != 0) {
            ++count;
        } else if (S_ISDIR(status.st_mode)) {
            count += LComponentGetCountOfFilesWithNoExecutePermission(path);
        } else if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != (S_IXUSR | S_IXGRP | S_IXOTH)) {
            ++count;
        }
    }
    return count;
}
