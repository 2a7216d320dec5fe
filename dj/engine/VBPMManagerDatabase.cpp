// The BPM database operations the main window reaches through the manager.
#include "VBPMManager.h"

#include "LFile.h"
#include "LRecord.h"
#include "VBPMDatabase.h"

bool VBPMManager::EditBPM(const char* path, double bpm, int offset) const
{
    // Held until return, so finding or creating the record and writing it are one step to other
    // holders of this mutex.
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    LRecord record;
    if (!BPMRecordOpen(library, record, path)) {
        library.CreateNewRecord(record, path);
        record.SetString(kBPMFieldFilePath, path);
    }
    if (!BPMRecordHasPath(record, path)) {
        record.Invalidate();
        return false;
    }
    // The user's tempo has fields of its own; the detected one that GetCalculatedBPM reads stays
    // untouched.
    record.SetInt(kBPMFieldUserModified, 1);
    record.SetFloat(kBPMFieldUserBPM, bpm);
    record.SetInt(kBPMFieldUserOffset, offset);
    return record.Invalidate();
}

bool VBPMManager::IsBPMUserEdited(const char* path) const
{
    return IsBPMRecordUserEdited(path);
}

void VBPMManager::SetUserBPMFlag(const char* path, bool edited) const
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    LRecord record;
    // Unlike EditBPM, this creates no record: a path without one is left alone.
    if (!BPMRecordOpen(library, record, path) || !BPMRecordHasPath(record, path))
        return;
    // Clearing the flag leaves the user's tempo and offset in the record.
    record.SetInt(kBPMFieldUserModified, edited ? 1 : 0);
    record.Invalidate();
}

bool VBPMManager::GetCalculatedBPM(const char* path, double& bpm, int& offset) const
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    LFileStoreListBase library = BPMDatabaseOpen();
    LRecord record;
    if (!BPMRecordOpen(library, record, path) || !BPMRecordHasPath(record, path)) {
        bpm = 0.0;
        offset = 0;
        return false;
    }
    // A record without a tempo still gives true, with kNoBPM in bpm, so the return value alone
    // does not prove a tempo.
    bpm = record.GetFloat(kBPMFieldBPM, LProcessSoundSourceBPMDetectionData::kNoBPM);
    offset = record.GetInt(kBPMFieldOffset, 0);
    return true;
}

bool VBPMManager::DoesDataRecordExist(const char* path) const
{
    LRecursiveMutexLocker lock(mtxBPMFileData);
    // A record whose file is gone counts as absent, and the database is then not opened.
    return LFile::Exists(path) && BPMDatabaseOpen().TestRecordExists(path);
}
