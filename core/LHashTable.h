// The general table of named text values: attributes of XML elements and of
// library items, tags of audio files, attribute tables handed along with a
// track. Every value is text (numbers and booleans as their decimal text).
// It is an ordered tree, so a walk (First, Next) always yields the entries in
// ascending byte order of their names ("B" before "a", "" first).
#pragma once

#include "LRBTree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class LHashTable : public LRBTree<std::string, std::string> {
public:
    // Size of the output buffer of GetString, terminating NUL included.
    static constexpr std::size_t kStringBytes = 260;

    LHashTable() = default;
    // A copy is a table of its own: it counts its changes nowhere.
    LHashTable(const LHashTable& other) : LRBTree(other) { }
    LHashTable(LHashTable&& other) noexcept : LRBTree(std::move(other)) { }
    LHashTable& operator=(const LHashTable& other)
    {
        LRBTree::operator=(other);
        Changed();
        return *this;
    }
    LHashTable& operator=(LHashTable&& other) noexcept
    {
        LRBTree::operator=(std::move(other));
        Changed();
        return *this;
    }
    ~LHashTable() = default;

    // Every later change adds one to *counter (null: none is counted). An
    // owner that keeps many tables (a track list) learns that something
    // changed without comparing them.
    void CountChangesIn(std::uint64_t* counter) { m_changes = counter; }

    // Removes every entry.
    void Clear()
    {
        LRBTree::Clear();
        Changed();
    }

    // Replaces the value of name, or adds the entry. A null name or value
    // counts as "".
    void SetString(const char* name, const char* value);

    // The same as SetString: the name alone decides an entry's place.
    void SetParmBottom(const char* name, const char* value);

    // Stores the number as decimal text ("%d").
    void SetInt(const char* name, int value);

    // The stored text, or def itself when the name is absent. The pointer
    // stays valid until that entry is changed or removed.
    const char* GetParm(const char* name, const char* def) const;

    // Copies the value (or def when absent) into out, cut to outBytes - 1
    // bytes and NUL-terminated.
    void GetString(const char* name, const char* def, char* out, std::size_t outBytes) const;
    void GetString(const char* name, const char* def, char (&out)[kStringBytes]) const
    {
        GetString(name, def, out, kStringBytes);
    }

    // def for a missing or empty value; otherwise the value read as a base-10
    // integer as strtol does (leading blanks, sign, digits up to the first
    // non-digit; no digits give 0), limited to the int range.
    int GetInt(const char* name, int def) const;

    // def for a missing or empty value; otherwise true exactly when the value
    // begins with '1'.
    bool GetBool(const char* name, bool def) const;

    // Removes the entry; nothing happens when it is absent.
    void DeleteField(const char* name);

    // How GetInt and GetBool read a value (text, already cut as GetString
    // cuts it), for other tables of named texts.
    static int IntFromText(const char* text, int def);
    static bool BoolFromText(const char* text, bool def);

private:
    void Changed()
    {
        if (m_changes)
            ++*m_changes;
    }

    std::uint64_t* m_changes = nullptr;
};
