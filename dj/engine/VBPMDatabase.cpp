#include "VBPMDatabase.h"

#include "LFile.h"
#include "LFileStoreListBase.h"
#include "LRecord.h"

#include <cstring>

LFileStoreDataStoreAppFolder gBPMDatabase;
LRecursiveMutex mtxBPMFileData;

LFileStoreListBase BPMDatabaseOpen()
{
    if (!gBPMDatabase.GetFolder()[0])
        gBPMDatabase.SetDefaultFolder();
    return LFileStoreListBase(gBPMDatabase, kBPMLibraryName);
}

bool BPMRecordHasPath(const LRecord& record, const char* path)
{
    char stored[LRecord::kValueBytes];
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
    if (!library.Open(record, job.path) || !BPMRecordHasPath(record, job.path))
        library.CreateNewRecord(record, job.path);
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

bool RetrieveBPMDataFromLibrary(LProcessBPMDetectionData& job, const char* path, bool useUserValues)
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    LRecord record;
    if (!library.Open(record, path) || !BPMRecordHasPath(record, path))
        return false;
    if (useUserValues && record.GetBool(kBPMFieldUserModified, false)) {
        job.bpm = record.GetFloat(kBPMFieldUserBPM, LProcessSoundSourceBPMDetectionData::kNoBPM);
        job.offset = record.GetInt(kBPMFieldUserOffset, 0);
    } else {
        job.bpm = record.GetFloat(kBPMFieldBPM, LProcessSoundSourceBPMDetectionData::kNoBPM);
        job.offset = record.GetInt(kBPMFieldOffset, 0);
    }
    job.sampleRate = record.GetInt(kBPMFieldSampleRate, kBPMDefaultSampleRate);
    return true;
}

bool IsBPMRecordUserEdited(const char* path)
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    LRecord record;
    return library.Open(record, path) && BPMRecordHasPath(record, path) &&
           record.GetBool(kBPMFieldUserModified, false);
}

bool AddBPMDataToLibraryFromSpecifiedRecord(const char* from, const char* to)
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    LRecord source;
    if (!library.Open(source, from))
        return false;
    LRecord target;
    library.CreateNewRecord(target, to);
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
