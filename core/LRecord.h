// A short ordered list of named text fields, loaded whole from a record
// store, changed field by field and written back when it is released
// (Invalidate, a new Open or CreateNewRecord on it, or its destruction).
// Numbers are decimal text; fractional ones have six decimals and a '.'.
#pragma once

#include "LList.h"
#include "LStringLongTemplate.h"

#include <cstddef>
#include <string>

class LRecordStore;

// One field. The name is cut to kNameChars when stored, so callers keep
// their names shorter.
struct LRecordField {
    static constexpr std::size_t kNameBytes = 64;
    static constexpr std::size_t kNameChars = kNameBytes - 1;

    LRecordField* next = nullptr;
    char name[kNameBytes] = {};
    LStringLongTemplate<char> value;
    bool modified = false;

    LRecordField(const char* fieldName, const char* fieldValue, bool isModified);
};

class LRecord {
public:
    // String results are copied into 260-byte buffers. Keys are kept whole:
    // two track paths that differ only past 259 bytes are two records.
    static constexpr std::size_t kValueBytes = 260;

    LRecord() = default;
    LRecord(const LRecord&) = delete;
    LRecord& operator=(const LRecord&) = delete;
    ~LRecord();

    // The value of the first field called name (cut to 259 bytes), or def;
    // true when the field exists.
    bool GetString(const char* name, const char* def, char* out) const;
    // A present field read as strtol reads base 10 (empty gives 0), or def.
    int GetInt(const char* name, int def) const;
    bool GetBool(const char* name, bool def) const { return GetInt(name, def ? 1 : 0) != 0; }
    // A present, non-empty field read with ttofl, or def.
    double GetFloat(const char* name, double def) const;

    // An unchanged value marks nothing; a new or changed one marks the field
    // and the record modified.
    void SetString(const char* name, const char* value);
    void SetInt(const char* name, int value);
    void SetFloat(const char* name, double value);

    // Saves a modified attached record, detaches it, and empties it. False
    // when the save failed (the changes are then lost).
    bool Invalidate();

    // ---- for record stores ----
    void Attach(LRecordStore* store);  // takes ownership
    bool IsAttached() const { return m_store != nullptr; }
    bool IsModified() const { return m_modified; }
    const char* GetKey() const { return m_key.c_str(); }
    const char* GetStoredKey() const { return m_storedKey.c_str(); }
    void SetKey(const char* key);
    void SetStoredKey(const char* key);
    LList<LRecordField>& Fields() { return m_fields; }
    const LList<LRecordField>& Fields() const { return m_fields; }
    LRecordField* FindField(const char* name) const;

private:
    // Saves through the store when attached and modified; true otherwise.
    bool SaveIfModified();

    LRecordStore* m_store = nullptr;
    std::string m_key;
    std::string m_storedKey;
    LList<LRecordField> m_fields;
    bool m_modified = false;
};
