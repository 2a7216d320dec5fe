// One list of records: a folder holding one file per record, named after the
// record's key escaped byte by byte plus ".dat" (a key too long for one file
// name keeps its first part and gets a hash of the whole key). The body is
// name=value pairs joined by '&', names and values escaped the same way.
// Saving merges with what another writer stored meanwhile: fields this
// record did not change take the file's values, fields only the file has are
// kept. Every save is one read-modify-write under the record's lock, written
// to a temporary file and renamed.
#pragma once

#include "LFile.h"
#include "LList.h"
#include "LRecord.h"

#include <string>

class LFileStoreDataStore;

class LFileStoreListBase {
public:
    // How long loading waits for a shared lock, and saving for the record's
    // lock.
    static constexpr unsigned kLockWaitMs = 10000;
    static constexpr const char* kRecordExtension = ".dat";

    // The folder is the data store's folder joined with listName; it is made
    // when missing. The third argument is not used.
    LFileStoreListBase(const LFileStoreDataStore& dataStore, const char* listName, const char* unused = nullptr);

    const char* GetFolder() const { return m_folder; }

    // Loads the record of key and attaches it to this list; false (the
    // record detached and empty) when there is none. asWritten, when given:
    // whether the file is as Save writes it (see IsBodyAsWritten).
    bool Open(LRecord& record, const char* key, bool* asWritten = nullptr) const;
    // An empty record that will be saved under key (detached for an empty
    // key).
    void CreateNewRecord(LRecord& record, const char* key) const;
    // Replaces the record's fields by the file's; false when it cannot be
    // read (the record is then left as it was).
    bool Load(const char* key, LRecord& record, bool* asWritten = nullptr) const;
    bool TestRecordExists(const char* key) const;
    bool Delete(const char* key) const;
    // Writes the record (see above); false when nothing could be written.
    bool Save(LRecord& record) const;

    // The file of key; false when the folder leaves no room for a name.
    bool MakeRecordPath(const char* key, char* out) const;

    // The body format, exposed for tests and fuzzing.
    static std::string Escape(const char* text);
    static void ParseBody(const char* text, LList<LRecordField>& fields);
    static std::string BuildBody(LList<LRecordField>& fields);  // clears modified flags
    // Whether a body is one BuildBody writes: named fields joined by '&',
    // one '=' each, only the bytes Escape leaves and escapes it makes. A bit
    // flipped on the disk mostly breaks this.
    static bool IsBodyAsWritten(const char* text, std::size_t length);

private:
    bool RenameRecordFile(const char* from, const char* to) const;
    bool ReadFields(const char* path, LList<LRecordField>& fields, bool& missing, bool* asWritten = nullptr) const;
    bool CreateNumberedRecord(LRecord& record, char* path) const;
    bool WriteRecord(const char* path, LRecord& record) const;

    char m_folder[kMaxPathBytes] = {};
};
