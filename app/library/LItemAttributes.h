#pragma once
// A track's named text attributes, stored compactly: one block holds a
// number per attribute (the name's number from LAttributeNames) with the
// place of its value, and the values' bytes, each ended by a NUL. A library of
// half a million tracks keeps one allocation a track instead of a tree node
// (and often a text) per attribute. The entries are kept in ascending byte
// order of their names ("B" before "a", "" first), the order the list files
// are written in. Every value is text (numbers as their decimal text).
//
// Like a plain value: no lock; many threads may read one at once.

#include "LHashTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LPlayItem;

class LItemAttributes {
public:
    LItemAttributes() = default;
    // A copy takes exactly the room its entries need and counts its changes
    // nowhere.
    LItemAttributes(const LItemAttributes& other);
    LItemAttributes(LItemAttributes&& other) noexcept;
    LItemAttributes& operator=(const LItemAttributes& other);
    LItemAttributes& operator=(LItemAttributes&& other) noexcept;
    ~LItemAttributes();

    // Every later change adds one to *counter (null: none is counted) and,
    // given the item these are the attributes of, is told to the item's list.
    void CountChangesIn(std::uint64_t* counter, LPlayItem* item = nullptr)
    {
        m_changes = counter;
        m_item = item;
    }

    bool IsEmpty() const { return Count() == 0; }
    std::size_t Count() const { return m_block ? m_block->count : 0; }
    // The entries in name order, 0 to Count() - 1.
    const std::string& NameAt(std::size_t index) const;
    const char* ValueAt(std::size_t index) const;

    // Replaces the value of name, or adds the entry; the same text again is
    // no change. A null name or value counts as "".
    void SetString(const char* name, const char* value);
    void SetString(std::string_view name, std::string_view value);
    // The same as SetString: the name alone decides an entry's place.
    void SetParmBottom(const char* name, const char* value) { SetString(name, value); }
    // Stores the number as decimal text ("%d").
    void SetInt(const char* name, int value);
    // Removes the entry; nothing happens when it is absent.
    void DeleteField(const char* name);
    // Removes every entry.
    void Clear();
    // Gives back the room kept for more entries and longer values (no
    // change: the entries stay).
    void Trim();

    // The stored text, or def itself when the name is absent. The pointer
    // stays valid until these attributes next change.
    const char* GetParm(const char* name, const char* def) const;
    // Copies the value (or def when absent) into out, cut to outBytes - 1
    // bytes and NUL-terminated.
    void GetString(const char* name, const char* def, char* out, std::size_t outBytes) const;
    void GetString(const char* name, const char* def, char (&out)[LHashTable::kStringBytes]) const
    {
        GetString(name, def, out, LHashTable::kStringBytes);
    }
    // def for a missing or empty value; otherwise the value read as a base-10
    // integer as strtol does, limited to the int range.
    int GetInt(const char* name, int def) const;
    // def for a missing or empty value; otherwise true exactly when the value
    // begins with '1'.
    bool GetBool(const char* name, bool def) const;

    // The same entries in a general table, for code that takes one.
    LHashTable ToTable() const;
    // Becomes exactly the table's entries (one change).
    void Assign(const LHashTable& table);

    bool operator==(const LItemAttributes& other) const;

    // For a reader setting the fields of a file one by one: names that come
    // in ascending order go straight in (the files we write are in that
    // order); any other is kept aside, and Finish puts them in place in one
    // pass, so a file whose fields come in any order still reads in
    // n log n, not one move of the entries per field. A later field of one
    // name wins, as with SetString.
    class Filler {
    public:
        explicit Filler(LItemAttributes& attributes) : m_attributes(attributes) {}
        void Set(std::string_view name, std::string_view value);
        void Finish();

    private:
        LItemAttributes& m_attributes;
        std::vector<std::pair<std::string, std::string>> m_late;
    };

private:
    struct Entry {
        std::uint32_t name;
        std::uint32_t offset; // of the value in the bytes
    };
    // The block: this head, room for entryRoom entries, then byteRoom bytes.
    struct Head {
        std::uint32_t count;
        std::uint32_t entryRoom;
        std::uint32_t used;
        std::uint32_t byteRoom;
    };

    Entry* Entries() const { return reinterpret_cast<Entry*>(m_block + 1); }
    char* Bytes() const { return reinterpret_cast<char*>(Entries() + m_block->entryRoom); }
    // The entry of a name number, or null.
    const Entry* FindEntry(std::uint32_t name) const;
    // Where an entry of that name goes to keep the name order.
    std::size_t PlaceFor(std::uint32_t name) const;
    // A new block holding the live entries and values, packed, with room for
    // entries entries and at least bytes bytes.
    Head* Packed(std::size_t entries, std::size_t bytes) const;
    // The bytes the live values take.
    std::size_t LiveBytes() const;
    void Changed()
    {
        if (m_changes)
            ++*m_changes;
        if (m_item)
            TellItem();
    }
    void TellItem();

    Head* m_block = nullptr;
    std::uint64_t* m_changes = nullptr;
    LPlayItem* m_item = nullptr;
};
