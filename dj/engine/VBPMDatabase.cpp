/*
 * Saves and looks up track tempos, one record at a time. Each public operation on a track locks
 * the recursive mutex, opens the list afresh and gets its record through BPMRecordOpen, which
 * checks the contents and moves a damaged record out of the way. BPMRecordOpen and BPMDatabaseOpen
 * take no lock themselves and rely on the caller's. Storing and looking up also ask
 * BPMRecordHasPath before using a record's values. The writers report success when Invalidate
 * succeeds and the record then exists.
 */
#include "VBPMDatabase.h"

#include "LFile.h"
#include "LFileStoreListBase.h"
#include "LRecord.h"

#include "LSettingsProblem.h"

#include <cstring>
#include <string>
#include <unistd.h>

LFileStoreDataStoreAppFolder gBPMDatabase;
LRecursiveMutex mtxBPMFileData;

namespace {

// "-" and digits, then for a fraction "." and digits: what SetInt and
// SetFloat write.
bool IsWrittenNumber(const char* text, bool fraction)
{
    // Passes "120", "-12" and, with fraction set, "128.5"; fails an empty text, "-", ".5", "5.",
    // "+3" and "1e3".
    const char* p = text + (*text == '-' ? 1 : 0);
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == digits)
        return false;
    // Without fraction the point is left unread and the end test below fails, so "44100.0" is no
    // whole number.
    if (fraction && *p == '.') {
        const char* decimals = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p == decimals)
            return false;
    }
    return *p == 0;
}

// Whether an opened record holds what this file writes: its numbers are
// numbers, and its path names this very record file (a record is found by
// its file's name, so another path there means a changed byte).
bool IsRecordWhole(const LFileStoreListBase& library, const LRecord& record, const char* path)
{
    // The fraction flags have to match the setters used below: a field written with SetFloat but
    // marked false here would make good records look damaged.
    static constexpr struct {
        const char* name;
        bool fraction;
    } kNumbers[] = { { kBPMFieldUserModified, false }, { kBPMFieldUserBPM, true }, { kBPMFieldUserOffset, false },
                     { kBPMFieldBPM, true },           { kBPMFieldOffset, false },  { kBPMFieldSampleRate, false } };
    for (const auto& number : kNumbers) {
        // A field that GetString does not find is no damage, since the readers have defaults for
        // it; text that is there must be a number.
        char value[LRecord::kValueBytes];
        if (record.GetString(number.name, "0", value) && !IsWrittenNumber(value, number.fraction))
            return false;
    }
    // Both paths are turned into record file names and those are compared. Two tracks whose paths
    // led to the same file name would pass here, which is why BPMRecordHasPath compares the path
    // text as well.
    char stored[LRecord::kValueBytes];
    char own[kMaxPathBytes];
    char named[kMaxPathBytes];
    return record.GetString(kBPMFieldFilePath, "", stored) && library.MakeRecordPath(path, own) &&
           library.MakeRecordPath(stored, named) && std::strcmp(own, named) == 0;
}

// A damaged record is moved aside byte for byte ("….dat.damaged") and told
// once: the track's tempo is then found again, and what the user set in it
// is still there to be read.
void KeepDamagedRecord(const LFileStoreListBase& library, const char* path)
{
    char file[kMaxPathBytes];
    if (!library.MakeRecordPath(path, file))
        return;
    std::string keptAs;
    // The original is unlinked after the copy has succeeded, so a failed copy leaves the record
    // where it was. In either failure nothing is reported.
    if (!LSettingsKeepCopy(file, keptAs) || unlink(file) != 0)
        return;
    LReportKeptFileProblem(std::string("bpm records ") + library.GetFolder(),
                           std::string("A damaged BPM record was kept as \"") + keptAs +
                               "\" and its track's BPM is found again; other damaged records in \"" +
                               library.GetFolder() + "\" are kept the same way.");
}

} // namespace

bool BPMRecordOpen(const LFileStoreListBase& library, LRecord& record, const char* path)
{
    bool asWritten = true;
    if (!library.Open(record, path, &asWritten))
        return false;
    if (asWritten && IsRecordWhole(library, record, path))
        return true;
    // The record is let go before its file is copied and unlinked. The caller gets false, just as
    // for a track without a record, and may make a new one.
    record.Invalidate();
    KeepDamagedRecord(library, path);
    return false;
}

LFileStoreListBase BPMDatabaseOpen()
{
    // Covers a use before BPMDatabaseInit. A folder that is already set is kept, so a changed user
    // data folder takes effect through BPMDatabaseInit.
    if (!gBPMDatabase.GetFolder()[0])
        gBPMDatabase.SetDefaultFolder();
    return LFileStoreListBase(gBPMDatabase, kBPMLibraryName);
}

bool BPMRecordHasPath(const LRecord& record, const char* path)
{
    char stored[LRecord::kValueBytes];
    // If the field is missing, stored is empty and matches no real path. The comparison stops at
    // kMaxPathBytes - 1 bytes, so longer paths that differ later count as equal.
    record.GetString(kBPMFieldFilePath, "", stored);
    return std::strncmp(stored, path, kMaxPathBytes - 1) == 0;
}

void BPMDatabaseInit()
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    gBPMDatabase.SetDefaultFolder();
}

bool AddBPMDataToLibrary(const LProcessBPMDetectionData& job)
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    // The user's values stay in the record; it is updated in place rather than
    // deleted and made again, so a crash in between cannot lose them.
    LRecord record;
    // A new record is made in three cases: there was none, it was damaged, or it belongs to
    // another path.
    if (!BPMRecordOpen(library, record, job.path) || !BPMRecordHasPath(record, job.path))
        library.CreateNewRecord(record, job.path);
    // The user's values are read before anything is written; a new record gives false, kNoBPM and
    // 0. If the user set 128 and the scan finds 127.9, USER_BPM stays 128 and BPM becomes 127.9.
    const bool edited = record.GetBool(kBPMFieldUserModified, false);
    const double userBPM = record.GetFloat(kBPMFieldUserBPM, LProcessSoundSourceBPMDetectionData::kNoBPM);
    const int userOffset = record.GetInt(kBPMFieldUserOffset, 0);
    record.SetString(kBPMFieldFilePath, job.path);
    record.SetInt(kBPMFieldUserModified, edited ? 1 : 0);
    record.SetFloat(kBPMFieldUserBPM, userBPM);
    record.SetInt(kBPMFieldUserOffset, userOffset);
    record.SetFloat(kBPMFieldBPM, job.bpm);
    record.SetInt(kBPMFieldOffset, job.offset);
    record.SetInt(kBPMFieldSampleRate, job.sampleRate);
    return record.Invalidate() && library.TestRecordExists(job.path);
}

// On false the job is left as it was. The user's tempo and offset are taken as a pair, never one
// of them mixed with a detected value.
bool RetrieveBPMDataFromLibrary(LProcessBPMDetectionData& job, const char* path, bool useUserValues)
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    LRecord record;
    if (!BPMRecordOpen(library, record, path) || !BPMRecordHasPath(record, path))
        return false;
    if (useUserValues && record.GetBool(kBPMFieldUserModified, false)) {
        job.bpm = record.GetFloat(kBPMFieldUserBPM, LProcessSoundSourceBPMDetectionData::kNoBPM);
        job.offset = record.GetInt(kBPMFieldUserOffset, 0);
    } else {
        job.bpm = record.GetFloat(kBPMFieldBPM, LProcessSoundSourceBPMDetectionData::kNoBPM);
        job.offset = record.GetInt(kBPMFieldOffset, 0);
    }
    // There is one sample rate for both pairs, written with the detection.
    job.sampleRate = record.GetInt(kBPMFieldSampleRate, kBPMDefaultSampleRate);
    return true;
}

bool IsBPMRecordUserEdited(const char* path)
{
    // Even this query can change the disk, as BPMRecordOpen moves a damaged record aside.
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    LRecord record;
    return BPMRecordOpen(library, record, path) && BPMRecordHasPath(record, path) &&
           record.GetBool(kBPMFieldUserModified, false);
}

bool AddBPMDataToLibraryFromSpecifiedRecord(const char* from, const char* to)
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    LRecord source;
    if (!BPMRecordOpen(library, source, from))
        return false;
    LRecord target;
    // Unlike AddBPMDataToLibrary, this does not read what the target held before: the user's
    // values come from the source too.
    library.CreateNewRecord(target, to);
    // The path must be the target's own; with the source's path IsRecordWhole would take the copy
    // for damaged at its next opening.
    target.SetString(kBPMFieldFilePath, to);
    target.SetInt(kBPMFieldUserModified, source.GetBool(kBPMFieldUserModified, false) ? 1 : 0);
    target.SetFloat(kBPMFieldUserBPM, source.GetFloat(kBPMFieldUserBPM, LProcessSoundSourceBPMDetectionData::kNoBPM));
    target.SetInt(kBPMFieldUserOffset, source.GetInt(kBPMFieldUserOffset, 0));
    target.SetFloat(kBPMFieldBPM, source.GetFloat(kBPMFieldBPM, LProcessSoundSourceBPMDetectionData::kNoBPM));
    target.SetInt(kBPMFieldOffset, source.GetInt(kBPMFieldOffset, 0));
    target.SetInt(kBPMFieldSampleRate, source.GetInt(kBPMFieldSampleRate, kBPMDefaultSampleRate));
    source.Invalidate();
    return target.Invalidate() && library.TestRecordExists(to);
}
