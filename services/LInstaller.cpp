/*
 * Decides whether this copy of the program still needs its install step, and carries that step
 * out. The check compares stored settings with the running executable; the step copies the shipped
 * folder tree and then rewrites the same settings the check reads. User settings are written
 * inside a batch that ends with Commit. The hooks from LInstallerSetHooks run in the middle of the
 * bookkeeping, before the new dates and version are stored, so they must be set before the step
 * starts.
 */
#include "LInstaller.h"

#include "CmdCounts.h"
#include "LApplication.h"
#include "LAppFolder.h"
#include "LFile.h"
#include "LMakerServices.h"
#include "LUserSetting.h"
#include "LXMLSetting.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kSoftware = "Software";
constexpr const char* kInstallFolderName = "install";

LInstallerHooks gHooks;

// Decimal value as strtol reads it; text that is no number gives 0.
long SettingNumber(const char* text)
{
    // Reading stops at the first character that doesn't fit, so "12abc" gives 12.
    return std::strtol(text, nullptr, 10);
}

bool ExecutablePath(char* out)
{
    ssize_t n = readlink("/proc/self/exe", out, kMaxPathBytes - 1);
    // readlink adds no terminator and cuts silently. A result that fills the whole allowance may
    // be a cut path, so it counts as a failure and out becomes empty.
    if (n <= 0 || n >= ssize_t(kMaxPathBytes - 1)) {
        out[0] = '\0';
        return false;
    }
    out[n] = '\0';
    return true;
}

using FolderId = std::pair<dev_t, ino_t>;

// chain: the folders being copied above this one, so that a link back up the
// tree ends the walk instead of copying for ever.
void CopyFolder(const char* source, const char* destination, std::vector<FolderId>& chain)
{
    // stat follows links, so a link to a folder is judged, and later recognised, by the folder it
    // points to.
    struct stat st;
    if (stat(source, &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    // Device and inode identify a folder whatever path led to it. If a/b holds a link to a, the
    // walk meets a's pair in the chain and turns back.
    for (const FolderId& id : chain)
        if (id == FolderId(st.st_dev, st.st_ino))
            return;
    if (!LFile::IsFolder(destination)) {
        LFile::CreateFolderTree(destination, kFolderMode);
        if (!LFile::IsFolder(destination))
            return;
    }
    chain.emplace_back(st.st_dev, st.st_ino);
    // The iterator stands on the first entry once made.
    for (LFile::FolderIteratorAllFiles entries(source); entries.Name()[0] != '\0'; entries.Next()) {
        const char* name = entries.Name();
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        char from[kMaxPathBytes];
        char to[kMaxPathBytes];
        LFile::_MakeFilePath(from, source, name, "");
        LFile::_MakeFilePath(to, destination, name, "");
        // A path cut to the buffer would name another entry.
        if (std::strlen(from) + 1 >= kMaxPathBytes || std::strlen(to) + 1 >= kMaxPathBytes)
            continue;
        if (LFile::IsFolder(from)) {
            // The result is ignored because the folder may exist already; CopyFolder tests the
            // destination itself.
            mkdir(to, kFolderMode);
            CopyFolder(from, to, chain);
        } else {
            LFile::CopyFile(from, to);
        }
    }
    // Only the folders above the current one stay in the chain, so two links side by side to the
    // same folder are both copied.
    chain.pop_back();
}

} // namespace

LInstaller::LInstaller()
{
    LFile::GetSharedDataFolderApp(m_destination);
}

void LInstaller::GetApplicationInstallFolder(char* path)
{
    char resources[kMaxPathBytes];
    if (!LGetInstalledApplicationResourcesFolder(resources, sizeof resources)) {
        path[0] = '\0';
        return;
    }
    LFile::_MakeFilePath(path, resources, kInstallFolderName, "");
}

void LInstaller::_InstallFilesFromInstallFolder()
{
    char folder[kMaxPathBytes];
    GetApplicationInstallFolder(folder);
    if (folder[0] == '\0' || !LFile::IsFolder(folder) || m_destination[0] == '\0')
        return;
    LInstallCopyFolderFiles(folder, folder, m_destination);
    // Readable by the user's other programs, writable by nobody else: a
    // folder others could write would let them plant files this program
    // reads later.
    LFile::SetFolderSecurityAllAccess(m_destination);
}

void LInstallCopyFolderFiles(const char* root, const char* source, const char* destination)
{
    (void)root;
    std::vector<FolderId> chain;
    CopyFolder(source, destination, chain);
}

bool LInstallerMain()
{
    LInstaller installer;
    char ref[kMaxPathBytes];
    LApplication::GetRefFromResourcesRefTxt(ref);
    // The reference joins the install's settings in their one write.
    LUserSettingBatch batch;
    LUserSettingSetString(kSoftware, "Ref", ref);
    LSharedSettingSetString(kSoftware, "Ref", ref);
    installer._InstallFilesFromInstallFolder();
    // The bookkeeping follows the copy: if the program ends while copying, the old date and
    // version still stand and the next start tries again. LUnixInstallCommonAt opens a batch of
    // its own inside the one above, so the single write depends on batches nesting.
    LUnixInstallCommon();
    batch.Commit();
    return true;
}

bool LInstallerRun()
{
    return LInstallerMain();
}

void LInstallerInstallIfRequired()
{
    if (LUnixInstallShouldInstall())
        LInstallerRun();
}

int64_t LInstallerGetExecutableCreationTime()
{
    char path[kMaxPathBytes];
    if (!ExecutablePath(path))
        return 0;
    struct statx sx;
    // statx can succeed without a birth time, on file systems that keep none; only the mask bit
    // tells whether the field was filled.
    if (statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) != 0)
        return sx.stx_btime.tv_sec;
    struct stat st;
    if (stat(path, &st) == 0)
        return st.st_ctime;
    // Zero is never later than a positive install date, so an unreadable time doesn't trigger an
    // install by itself.
    return 0;
}

bool LUnixInstallShouldInstallForExecutableTime(int64_t executableTime)
{
    char date[kSettingValueBytes];
    _LUserSettingGetString(kSettings, "InstallDate", "", date);
    if (date[0] == '\0')
        return true;
    const long installDate = SettingNumber(date);
    if (installDate == -1)
        return true;
    char version[kSettingValueBytes];
    _LUserSettingGetString(kSettings, "CurrentVersion", "", version);
    // Any difference counts, so going back to an older version installs again too.
    if (std::strcmp(version, kMakerProductVersion) != 0)
        return true;
    // Strictly later: with an install date of 1000, an executable from 1000 is left alone and one
    // from 1001 installs.
    return executableTime > installDate;
}

bool LUnixInstallShouldInstall()
{
    return LUnixInstallShouldInstallForExecutableTime(LInstallerGetExecutableCreationTime());
}

void LInstallCommon()
{
    LUserSettingDeleteItem(kSoftware, "SVar");
    char counts[kMaxPathBytes];
    if (CmdCounts::GetFilePath(counts))
        unlink(counts);
}

namespace {

void InstallSettingsAt(int64_t now)
{
    LInstallCommon();
    char oldVersion[kSettingValueBytes];
    // Read here because the setting is overwritten at the end, and PreviousVersion needs the old
    // value.
    _LUserSettingGetString(kSettings, "CurrentVersion", "", oldVersion);
    LUserSettingDeleteItem(kSettings, "Thanks");
    if (gHooks.onInstall)
        gHooks.onInstall();
    if (gHooks.onInstallWithExe) {
        char exe[kMaxPathBytes];
        // When the path can't be read, exe is empty and the hook is still called, so it must
        // accept an empty path.
        ExecutablePath(exe);
        gHooks.onInstallWithExe(exe);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(now));
    LUserSettingSetString(kSettings, "InstallDate", text);
    char first[kSettingValueBytes];
    _LUserSettingGetString(kSettings, "InstallDateFirst", "", first);
    // Text that is no number reads as 0 and is replaced as well; any other first date is kept for
    // good.
    if (first[0] == '\0' || SettingNumber(first) == 0)
        LUserSettingSetString(kSettings, "InstallDateFirst", text);
    // Going from "1.2" to "1.3" stores "1.2". Installing the same version again leaves the earlier
    // PreviousVersion as it was.
    if (oldVersion[0] != '\0' && std::strcmp(oldVersion, kMakerProductVersion) != 0)
        LUserSettingSetString(kSettings, "PreviousVersion", oldVersion);
    LUserSettingSetString(kSettings, "CurrentVersion", kMakerProductVersion);
}

} // namespace

void LUnixInstallCommonAt(int64_t now)
{
    // The install's settings go to the file in one write, not one each.
    LUserSettingBatch batch;
    InstallSettingsAt(now);
    batch.Commit();
}

void LUnixInstallCommon()
{
    LUnixInstallCommonAt(static_cast<int64_t>(std::time(nullptr)));
}

void LInstallerSetHooks(const LInstallerHooks& hooks)
{
    // The struct is copied whole, so a hook left unset here also clears one set earlier.
    gHooks = hooks;
}
