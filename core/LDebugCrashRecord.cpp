/*
 * Passes a crash from the signal handler of one run to the next start through a small file of raw
 * struct bytes. LDebugCrashRecordPreparePath must fill the shared sPath before a crash, because
 * LDebugCrashRecordWrite builds no path itself and does nothing while sPath is empty.
 * LDebugCrashRecordTake prepares the path again, reads the record and deletes it.
 */
#include "LDebugCrashRecord.h"

#include "LPrivateRuntimeFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char kCrashRecordTag[8] = { 'V', 'o', 'r', 'n', 'C', 'r', 's', '1' };
constexpr char kCrashRecordNameFormat[] = "%s/_vorn_cr_%s";
constexpr int kPathBytes = 260;
constexpr int kLoginBytes = 64;
constexpr mode_t kCrashRecordMode = 0600;

char sPath[kPathBytes] = {};

} // namespace

void LDebugGetLoginForFileName(char* out, int bytes)
{
    const char* login = getenv("LOGNAME");
    if (login == nullptr)
        login = getenv("USER");
    if (login == nullptr)
        login = "";
    // bytes must be above 0, as the loop below relies on the NUL written here. A login "a/b"
    // becomes "a_b".
    snprintf(out, size_t(bytes), "%s", login);
    for (char* c = out; *c; ++c)
        if (*c == '/')
            *c = '_';
}

bool LDebugCrashRecordPreparePath()
{
    char folder[kPrivateRuntimeFolderBytes];
    char login[kLoginBytes];
    sPath[0] = 0;
    if (!LGetPrivateRuntimeFolder(folder))
        return false;
    LDebugGetLoginForFileName(login, sizeof login);
    char path[kPathBytes];
    const int length = snprintf(path, sizeof path, kCrashRecordNameFormat, folder, login);
    if (length < 0 || length >= kPathBytes)
        return false;
    // Copied only once the whole path is known to fit, so sPath is either complete or empty.
    memcpy(sPath, path, sizeof sPath);
    return true;
}

const char* LDebugCrashRecordPath()
{
    return sPath;
}

void LDebugCrashRecordWrite(int signalNumber)
{
    if (sPath[0] == 0)
        return;
    LDebugCrashRecord record {};
    memcpy(record.tag, kCrashRecordTag, sizeof record.tag);
    record.signalNumber = signalNumber;
    LDebugTakeThreadSnapshotFromSignal(record.thread);
    const int saved = errno;
    const int descriptor =
        open(sPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kCrashRecordMode);
    if (descriptor >= 0) {
        // A short write needs no handling here: LDebugCrashRecordTake refuses a record that is not
        // of full size.
        ssize_t ignored = write(descriptor, &record, sizeof record);
        (void)ignored;
        close(descriptor);
    }
    errno = saved;
}

bool LDebugCrashRecordTake(LDebugCrashRecord& record)
{
    if (!LDebugCrashRecordPreparePath())
        return false;
    const int descriptor = open(sPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    const ssize_t got = read(descriptor, &record, sizeof record);
    close(descriptor);
    // Deleted before the checks, so a damaged record is not met again at the next start.
    unlink(sPath);
    if (got != ssize_t(sizeof record) || memcmp(record.tag, kCrashRecordTag, sizeof record.tag) != 0)
        return false;
    // The texts come from a file: make sure they end.
    record.thread.shortName[sizeof record.thread.shortName - 1] = 0;
    record.thread.secondText[sizeof record.thread.secondText - 1] = 0;
    return true;
}
