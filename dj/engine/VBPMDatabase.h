#pragma once
// The BPM database: a record list "BPMLibrary" in the user data folder, one
// record per track keyed by its full path, holding the detected tempo and
// first beat and the ones the user set. Every operation holds
// mtxBPMFileData from opening the list until its record is written back, so
// the workers and the main thread never interleave inside one record; the
// store's file locks and merging guard against other processes, and each
// record is written to a temporary file and renamed.

#include "LFileStoreDataStore.h"
#include "LFileStoreListBase.h"
#include "LProcessBPMDetectionData.h"
#include "LRecursiveMutex.h"

extern LFileStoreDataStoreAppFolder gBPMDatabase;
extern LRecursiveMutex mtxBPMFileData;

constexpr const char* kBPMLibraryName = "BPMLibrary";
constexpr const char* kBPMFieldFilePath = "FILEPATH";
constexpr const char* kBPMFieldUserModified = "USER_MODIFIED";
constexpr const char* kBPMFieldUserBPM = "USER_BPM";
constexpr const char* kBPMFieldUserOffset = "USER_OFFSET";
constexpr const char* kBPMFieldBPM = "BPM";
constexpr const char* kBPMFieldOffset = "OFFSET";
constexpr const char* kBPMFieldSampleRate = "SAMPLERATE";
constexpr int kBPMDefaultSampleRate = 44100;

// Points the database at the user data folder as it is now (program start;
// tests call it again after changing the folder).
void BPMDatabaseInit();

// The database's record list (its folder made when missing). Callers hold
// mtxBPMFileData while they use it.
LFileStoreListBase BPMDatabaseOpen();
// Opens the track's record: false when there is none, or when it is
// damaged (a byte changed on the disk); a damaged record is moved aside
// byte for byte ("….dat.damaged") and told once through the settings'
// problem reporter, so that the track's tempo is found again.
bool BPMRecordOpen(const LFileStoreListBase& library, LRecord& record, const char* path);
// True when the record belongs to exactly this path (a record is used only
// then).
bool BPMRecordHasPath(const LRecord& record, const char* path);

// Stores a finished detection (bpm, offset, sampleRate for record.path),
// keeping the user's values of an existing record.
bool AddBPMDataToLibrary(const LProcessBPMDetectionData& record);
// Fills bpm, offset and sampleRate from the track's record (the user's
// tempo when useUserValues and the user set one); false without a record
// for exactly this path.
bool RetrieveBPMDataFromLibrary(LProcessBPMDetectionData& record, const char* path, bool useUserValues);
// True when the track's record carries a tempo the user set.
bool IsBPMRecordUserEdited(const char* path);
// Copies every value of from's record into a record for to.
bool AddBPMDataToLibraryFromSpecifiedRecord(const char* from, const char* to);
