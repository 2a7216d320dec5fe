/*
 * Brings a component from its name to an unpacked item with a recorded version, and later replaces
 * it when the server offers a newer one. The version is asked for first, because the signature
 * covers name and version along with the archive; then archive and signature are fetched, checked
 * and unpacked, and the version is stored in the shared settings for the next update check to
 * compare with. The install job and the update job hold the same system-wide lock around
 * DownloadAndInstall. LComponentInstallSignedArchive takes the same check, unpack and record steps
 * for an archive already on disk.
 */
#include "LComponentInstall.h"

#include "LComponent.h"
#include "LComponentServer.h"
#include "LComponentSignature.h"
#include "LHTTP.h"
#include "LProcessInterfaceVoid.h"
#include "LSystemLockMutex.h"
#include "LUserSetting.h"
#include "LXMLSetting.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kVersionFileLimitMs = 25000;
constexpr size_t kVersionReplyBytes = 2048;
// These three decide an update when a version is not known. A server that cannot be read counts as
// 1.0: an item present without a record is 1.0 too, and 1.0 > 1.0 is false, so it stays; a missing
// item is 0.0, and 1.0 > 0.0 starts an install.
constexpr double kVersionWhenUnknown = 1.0;
constexpr const char* kVersionWhenUnstored = "1.0";
constexpr const char* kVersionWhenMissing = "0.0";

std::atomic<LComponentInstallRunner> gInstallRunner {nullptr};

// A decimal number as atof reads one, but independent of the locale.
double ParseVersion(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    double value = 0;
    const char* end = text + strnlen(text, 64);
    // Text without a number, or with one out of range, gives 0, which callers take as no version.
    // Parsing stops at the first character that does not fit, so "1.25" followed by a line end
    // gives 1.25.
    if (std::from_chars(text, end, value, std::chars_format::fixed).ec != std::errc())
        return 0;
    return value;
}

// Two decimals, so 1.5 becomes "1.50". This exact text goes into the signed message and into the
// settings, so signatures made for this form stop matching if it changes. to_chars writes no
// terminator, hence the byte held back; a number that does not fit leaves an empty string.
void FormatVersion(double version, char* out, size_t outBytes)
{
    auto result = std::to_chars(out, out + outBytes - 1, version, std::chars_format::fixed, 2);
    *(result.ec == std::errc() ? result.ptr : out) = 0;
}

void RemoveItem(const char* path)
{
    // lstat, not stat: a symbolic link is unlinked itself and the folder it may point to is left
    // alone.
    struct stat status;
    if (lstat(path, &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        LFile::DeleteFolderTree(path);
    else
        unlink(path);
}

// What happened to the item during one attempt.
struct Attempt {
    int result = kProcessFailed;
    bool itemTouched = false; // unpacking started
};

// Downloads the archive and its signature from one server, checks the
// signature and installs the archive.
Attempt ProcessDownloadComponent(LProcessInterface& job, const char* server, const char* name,
                                 const LProcessCheckForComponentUpdate& offered)
{
    Attempt attempt;
    // Names and paths.
    char item[kMaxPathBytes], archiveName[kMaxPathBytes], localZip[kMaxPathBytes];
    LComponentGetComponentFileName(name, item, archiveName, localZip);
    char url[kHTTPURLBytes];
    char folder[kMaxPathBytes];
    if (!item[0] || !LComponentGetArchiveURL(server, archiveName, url, sizeof url) ||
        !LComponentGetComponentsFolder(folder, true))
        return attempt;

    // The archive, redirections not followed.
    const uint64_t maxArchiveBytes = offered.archiveBytes ? offered.archiveBytes : kHTTPMaxInstallerBytes;
    attempt.result = ProcessHTTPDownloadFile(job, url, localZip, false, maxArchiveBytes);
    if (attempt.result != kProcessDone) {
        unlink(localZip);
        return attempt;
    }

    // Its signature; nothing of an archive that fails the check is used.
    char signatureURL[kHTTPURLBytes + 8];
    char signaturePath[kMaxPathBytes + 8];
    snprintf(signatureURL, sizeof signatureURL, "%s%s", url, kComponentSignatureSuffix);
    snprintf(signaturePath, sizeof signaturePath, "%s%s", localZip, kComponentSignatureSuffix);
    attempt.result = ProcessHTTPDownloadFile(job, signatureURL, signaturePath, false, kComponentSignatureBytes);
    char version[32];
    FormatVersion(offered.version, version, sizeof version);
    const bool verified =
        attempt.result == kProcessDone && LComponentVerifyArchiveSignature(localZip, signaturePath, name, version);
    unlink(signaturePath);
    if (!verified) {
        unlink(localZip);
        // The download itself went well but the check did not; without this the caller would see
        // success. A stop or a failed download keeps its own result.
        if (attempt.result == kProcessDone)
            attempt.result = kProcessFailed;
        return attempt;
    }

    // Unpack, deleting the archive.
    attempt.itemTouched = true;
    attempt.result = LComponentInstallZipComponentOptionallyDeleteZipFile(name, localZip, true);
    return attempt;
}

// The version a version file's body gives ("version="), 0 when none.
double VersionInBody(const char* body)
{
    static constexpr char kKey[] = "version=";
    const char* found = strstr(body, kKey);
    return found ? ParseVersion(found + sizeof kKey - 1) : 0;
}

// The download and install itself: primary, then secondary server; an error
// and the item removed on failure; the version recorded on success.
int DownloadAndInstall(LProcessInterface& job, const char* name, bool replacing)
{
    // The version the archive must be signed for; it is recorded once the
    // archive that carries it is installed.
    LProcessCheckForComponentUpdate offered;
    offered.name = name;
    Attempt attempt;
    // Without an offered version no signature could be checked, so a failed version request ends
    // the attempt before any archive is fetched.
    attempt.result = Process(job, offered);
    char server[kSettingValueBytes];
    LComponentGetServer(kComponentPrimarySetting, server);
    if (attempt.result == kProcessDone)
        attempt = ProcessDownloadComponent(job, server, name, offered);
    // A version above 0 shows that the version request succeeded and that the archive was what
    // failed; only then is the second server asked. A stopped job is not retried.
    if (attempt.result == kProcessFailed && offered.version > 0) {
        LComponentGetServer(kComponentSecondarySetting, server);
        Attempt second = ProcessDownloadComponent(job, server, name, offered);
        // If unpacking began with the first server's archive and the second archive could not even
        // be downloaded, the item may still be damaged and has to go.
        second.itemTouched = second.itemTouched || attempt.itemTouched;
        attempt = second;
    }
    if (attempt.result != kProcessDone) {
        job.SetErrorF("Error downloading component %s", name);
        // A working component being replaced stays unless unpacking began.
        char item[kMaxPathBytes];
        if ((!replacing || attempt.itemTouched) && LComponentGetItemPath(name, item))
            RemoveItem(item);
        return attempt.result;
    }
    char version[32];
    FormatVersion(offered.version, version, sizeof version);
    LSharedSettingSetString(kComponentVersionsSection, name, version);
    return kProcessDone;
}

// A component Debian ships cannot be downloaded; say what to install.
int ReportSystemComponentMissing(LProcessInterface& job, const char* name, const LSystemComponent& system)
{
    job.SetErrorF("The component %s is not installed. Install the Debian package %s "
                  "(for example with \"sudo apt install %s\") and try again.",
                  name, system.packages, system.packages);
    return kProcessFailed;
}

} // namespace

// Takes no lock itself; the job below calls it with the install lock held.
int ProcessDownloadAndInstallComponent(LProcessInterface& job, const char* name, const void*)
{
    // Status.
    job.SetStatus("Download install-on-demand", 0);
    job.SetStatus(name, 1);
    // Nothing to do.
    char path[kMaxPathBytes];
    if (LComponentIsComponentInstalled(name, path))
        return kProcessDone;
    if (const LSystemComponent* system = LComponentFindSystemComponent(name))
        return ReportSystemComponentMissing(job, name, *system);
    if (!LComponentIsValidName(name)) {
        job.SetErrorF("Error downloading component %s", name);
        return kProcessFailed;
    }
    return DownloadAndInstall(job, name, false);
}

int Process(LProcessInterface& job, LProcessDownloadAndInstallComponent& data)
{
    // One install at a time across every running instance.
    LSystemLockMutex lock(kComponentInstallLockName);
    lock.LockForever();
    // Another instance may have installed it meanwhile.
    if (LComponentIsComponentInstalled(data.name, data.path))
        return kProcessDone;
    // Download and install.
    int result = ProcessDownloadAndInstallComponent(job, data.name, nullptr);
    if (result == kProcessStopped)
        return kProcessStopped;
    // The outcome is judged by what is on disk, not by the job's result. The call also fills
    // data.path, for a missing component with the place where it would be, which callers copy even
    // on failure.
    const bool installed = LComponentIsComponentInstalled(data.name, data.path);
    // An unrar component that cannot be installed is not an error.
    return installed || strcmp(data.name, "unrar") == 0 ? kProcessDone : kProcessFailed;
    // The lock is released here.
}

int Process(LProcessInterface& job, LProcessCheckForComponentUpdate& data)
{
    // Stays 0 when the request fails; DownloadAndInstall reads that as no version offered.
    data.version = 0;
    char url[kHTTPURLBytes];
    if (!LComponentGetVersionURL(data.name, url, sizeof url))
        return kProcessFailed;
    char reply[kVersionReplyBytes];
    size_t bodyOffset = 0;
    int result = ProcessHTTPGet(job, url, reply, sizeof reply, kVersionFileLimitMs, &bodyOffset);
    if (result != kProcessDone)
        return result;
    // The body only: a header (a proxy's, a server's) is no version.
    const char* body = reply + bodyOffset;
    if (!strstr(body, "version="))
        return kProcessFailed;
    data.version = VersionInBody(body);
    static constexpr char kSizeKey[] = "size=";
    if (const char* size = strstr(body, kSizeKey)) {
        const char* digits = size + sizeof kSizeKey - 1;
        std::from_chars(digits, digits + strnlen(digits, 24), data.archiveBytes);
    }
    return kProcessDone;
}

int Process(LProcessInterface& job, LProcessCheckForUpdateNamed& data)
{
    // The installed version.
    data.updated = false;
    char path[kMaxPathBytes];
    LComponentGetPath(data.name, path);
    char stored[kSettingValueBytes];
    const bool exists = path[0] && LFile::Exists(path);
    const bool hasStored = _LSharedSettingGetString(kComponentVersionsSection, data.name, "", stored) && stored[0];
    // The record counts only while the item exists: after a failed replacement removed the item,
    // an old record of 1.20 is ignored and 0.0 is compared, so an offered 1.30 is installed
    // afresh.
    const double installed = ParseVersion(exists ? (hasStored ? stored : kVersionWhenUnstored) : kVersionWhenMissing);

    // The server's.
    LProcessCheckForComponentUpdate offered;
    offered.name = data.name;
    if (Process(job, offered) != kProcessDone)
        offered.version = kVersionWhenUnknown;

    // Asked after the fallback above, because a stopped version request also lands there and would
    // otherwise go on to an install.
    if (job.IsToStop())
        return kProcessStopped;
    if (!(offered.version > installed))
        return kProcessDone;

    // Install, or replace what is there, under the install lock.
    if (LComponentFindSystemComponent(data.name))
        return kProcessDone; // Debian updates its own packages
    int result;
    {
        LSystemLockMutex lock(kComponentInstallLockName);
        lock.LockForever();
        job.SetStatus("Download install-on-demand", 0);
        job.SetStatus(data.name, 1);
        // Calls DownloadAndInstall directly, since ProcessDownloadAndInstallComponent returns at
        // once when the item is installed. With exists set, a failed download leaves the present
        // item in place.
        result = LComponentIsValidName(data.name) ? DownloadAndInstall(job, data.name, exists) : kProcessFailed;
    }
    if (result != kProcessDone)
        return result == kProcessStopped ? kProcessStopped : kProcessFailed;
    char now[kSettingValueBytes];
    if (_LSharedSettingGetString(kComponentVersionsSection, data.name, "", now) && now[0]) {
        // DownloadAndInstall asks the server again after the wait for the lock, so the record may
        // be above the version read here; only a lower one is a failure.
        if (ParseVersion(now) < offered.version)
            return kProcessFailed;
    } else if (!LComponentIsComponentInstalled(data.name, path)) {
        return kProcessFailed;
    }
    data.updated = true;
    return kProcessDone;
}

bool LComponentGetPathDownload(LProcessInterface& job, const char* name, char* path)
{
    if (LComponentGetPath(name, path))
        return true;
    LProcessDownloadAndInstallComponent data;
    data.name = name;
    const int result = Process(job, data);
    // Copied on failure too; path must hold kMaxPathBytes. For unrar a true result does not prove
    // that the file is there, as the job reports done even when it could not be installed.
    strcpy(path, data.path);
    return result == kProcessDone;
}

bool LComponentGetPathDownload(const char* name, char* path, void* window)
{
    if (LComponentGetPath(name, path))
        return true;
    LProcessDownloadAndInstallComponent data;
    data.name = name;
    int result;
    // Loaded once, so the pointer tested is the pointer called even if another thread changes the
    // runner.
    if (LComponentInstallRunner runner = gInstallRunner.load()) {
        result = runner(kComponentInstallTitle, window, data);
    } else {
        LProcessInterfaceVoid job;
        result = Process(job, data);
    }
    strcpy(path, data.path);
    return result == kProcessDone;
}

void LComponentSetInstallRunner(LComponentInstallRunner runner)
{
    gInstallRunner = runner;
}

bool LComponentCheckForUpdateNamed(LProcessInterface& job, const char* name, const char*, bool)
{
    LProcessCheckForUpdateNamed data;
    data.name = name;
    return Process(job, data) == kProcessDone && data.updated;
}

void LComponentSetVersionNumberInSettingsFromWebsiteHack(const char* name)
{
    LProcessInterfaceVoid job;
    LProcessCheckForComponentUpdate data;
    data.name = name;
    if (Process(job, data) != kProcessDone)
        return;
    char text[32];
    FormatVersion(data.version, text, sizeof text);
    // Changes the record only; the item is neither looked at nor replaced, and later update checks
    // compare with this version.
    LSharedSettingSetString(kComponentVersionsSection, name, text);
}

bool LComponentInstallSignedArchive(const char* name, const char* zip, const char* versionFile)
{
    char body[kVersionReplyBytes] = {};
    FILE* file = fopen(versionFile, "rb");
    if (file == nullptr)
        return false;
    const size_t read = fread(body, 1, sizeof body - 1, file);
    fclose(file);
    body[read] = 0;
    const double offered = VersionInBody(body);
    if (!(offered > 0))
        return false;
    char version[32];
    FormatVersion(offered, version, sizeof version);
    char signature[kMaxPathBytes + 8];
    snprintf(signature, sizeof signature, "%s%s", zip, kComponentSignatureSuffix);
    if (!LComponentVerifyArchiveSignature(zip, signature, name, version))
        return false;
    if (LComponentInstallZipComponentOptionallyDeleteZipFile(name, zip, false) != 0)
        return false;
    // Stored in the same two-decimal text that was verified, and only after unpacking succeeded.
    LSharedSettingSetString(kComponentVersionsSection, name, version);
    return true;
}
