// The general table of named text values: attributes of XML elements and of
// library items, tags of audio files, attribute tables handed along with a
// track. Every value is text (numbers and booleans as their decimal text).
// It is an ordered tree, so a walk (First, Next) always yields the entries in
// ascending byte order of their names ("B" before "a", "" first).
#pragma once

#include "LRBTree.h"

#include <cstddef>
#include <string>

class LHashTable : public LRBTree<std::string, std::string> {
public:
    // Size of the output buffer of GetString, terminating NUL included.
    static constexpr std::size_t kStringBytes = 260;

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
};
