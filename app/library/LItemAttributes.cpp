#include "LItemAttributes.h"

#include "LAttributeNames.h"
#include "LPlayList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <malloc.h>
#include <utility>

namespace {

constexpr std::size_t kIntTextBytes = 16;
// Below this many entries a look-up compares numbers one by one, which beats
// comparing names.
constexpr std::size_t kScanEntries = 24;

std::string_view OrEmpty(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

} // namespace

LItemAttributes::LItemAttributes(const LItemAttributes& other)
{
    if (other.Count() > 0)
        m_block = other.Packed(other.Count(), other.LiveBytes());
}

LItemAttributes::LItemAttributes(LItemAttributes&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) { }

LItemAttributes& LItemAttributes::operator=(const LItemAttributes& other)
{
    if (this != &other) {
        LItemAttributes copy(other);
        std::swap(m_block, copy.m_block);
        Changed();
    }
    return *this;
}

LItemAttributes& LItemAttributes::operator=(LItemAttributes&& other) noexcept
{
    if (this != &other) {
        std::free(m_block);
        m_block = std::exchange(other.m_block, nullptr);
        Changed();
    }
    return *this;
}

LItemAttributes::~LItemAttributes()
{
    std::free(m_block);
}

const std::string& LItemAttributes::NameAt(std::size_t index) const
{
    return LAttributeNames::Name(Entries()[index].name);
}

const char* LItemAttributes::ValueAt(std::size_t index) const
{
    return Bytes() + Entries()[index].offset;
}

const LItemAttributes::Entry* LItemAttributes::FindEntry(std::uint32_t name) const
{
    const std::size_t count = Count();
    if (count == 0 || name == LAttributeNames::kAbsent)
        return nullptr;
    const Entry* entries = Entries();
    if (count <= kScanEntries) {
        for (std::size_t i = 0; i < count; ++i)
            if (entries[i].name == name)
                return entries + i;
        return nullptr;
    }
    const std::string& wanted = LAttributeNames::Name(name);
    const Entry* at = std::lower_bound(entries, entries + count, wanted, [](const Entry& entry, const std::string& key) {
        return LAttributeNames::Name(entry.name) < key;
    });
    return at != entries + count && at->name == name ? at : nullptr;
}

std::size_t LItemAttributes::PlaceFor(std::uint32_t name) const
{
    const std::size_t count = Count();
    if (count == 0)
        return 0;
    const Entry* entries = Entries();
    const std::string& key = LAttributeNames::Name(name);
    // The readers add a file's entries in the order they were written.
    if (LAttributeNames::Name(entries[count - 1].name) < key)
        return count;
    return std::size_t(std::lower_bound(entries, entries + count, key,
                                        [](const Entry& entry, const std::string& k) {
                                            return LAttributeNames::Name(entry.name) < k;
                                        }) -
                       entries);
}

std::size_t LItemAttributes::LiveBytes() const
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < Count(); ++i)
        bytes += std::strlen(ValueAt(i)) + 1;
    return bytes;
}

LItemAttributes::Head* LItemAttributes::Packed(std::size_t entries, std::size_t bytes) const
{
    const std::size_t want = sizeof(Head) + entries * sizeof(Entry) + bytes;
    auto* block = static_cast<Head*>(std::malloc(want));
    if (block == nullptr)
        std::abort(); // out of memory, as a failed new would end
    // The allocator's rounding is room for values too.
    const std::size_t got = std::max(want, malloc_usable_size(block));
    const std::size_t count = Count();
    block->count = std::uint32_t(count);
    block->entryRoom = std::uint32_t(entries);
    block->byteRoom = std::uint32_t(got - sizeof(Head) - entries * sizeof(Entry));
    auto* to = reinterpret_cast<Entry*>(block + 1);
    char* bytesTo = reinterpret_cast<char*>(to + entries);
    std::uint32_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char* value = ValueAt(i);
        const std::size_t length = std::strlen(value) + 1;
        std::memcpy(bytesTo + used, value, length);
        to[i] = Entry{Entries()[i].name, used};
        used += std::uint32_t(length);
    }
    block->used = used;
    return block;
}

void LItemAttributes::SetString(const char* name, const char* value)
{
    SetString(OrEmpty(name), OrEmpty(value));
}

void LItemAttributes::SetString(std::string_view name, std::string_view value)
{
    if (value.data() == nullptr)
        value = std::string_view("", 0);
    // A value read from these attributes would move with the block.
    std::string own;
    if (m_block && value.data() >= reinterpret_cast<const char*>(m_block) &&
        value.data() < Bytes() + m_block->byteRoom) {
        own.assign(value);
        value = own;
    }
    // A value stops at its first NUL, as a text read back would.
    if (const void* nul = std::memchr(value.data(), 0, value.size()))
        value = value.substr(0, std::size_t(static_cast<const char*>(nul) - value.data()));
    const std::uint32_t id = LAttributeNames::Add(name);
    const std::size_t length = value.size() + 1;
    Entry* entry = const_cast<Entry*>(FindEntry(id));
    if (entry) {
        char* old = Bytes() + entry->offset;
        const std::size_t oldLength = std::strlen(old) + 1;
        if (std::string_view(old, oldLength - 1) == value)
            return; // the same text again is no change
        if (length <= oldLength) {
            std::memcpy(old, value.data(), length - 1);
            old[length - 1] = '\0';
            if (entry->offset + oldLength == m_block->used)
                m_block->used = std::uint32_t(entry->offset + length);
            Changed();
            return;
        }
    }
    const std::size_t count = Count();
    const bool room = m_block && (entry || count < m_block->entryRoom) && m_block->used + length <= m_block->byteRoom;
    if (!room) {
        // Grown by half, so that setting a new item's attributes one by one
        // copies them a few times only.
        const std::size_t entries = entry ? count : std::max<std::size_t>(count + 1, count + count / 2);
        const std::size_t live = LiveBytes() + length;
        Head* grown = Packed(std::max<std::size_t>(entries, 4), live + live / 2);
        std::free(m_block);
        m_block = grown;
        entry = const_cast<Entry*>(FindEntry(id));
    }
    char* bytes = Bytes();
    const auto offset = m_block->used;
    std::memcpy(bytes + offset, value.data(), length - 1);
    bytes[offset + length - 1] = '\0';
    m_block->used = std::uint32_t(offset + length);
    if (entry) {
        entry->offset = offset;
    } else {
        const std::size_t at = PlaceFor(id);
        Entry* entries = Entries();
        std::memmove(entries + at + 1, entries + at, (count - at) * sizeof(Entry));
        entries[at] = Entry{id, offset};
        ++m_block->count;
    }
    Changed();
}

void LItemAttributes::SetInt(const char* name, int value)
{
    char text[kIntTextBytes];
    std::snprintf(text, sizeof text, "%d", value);
    SetString(name, text);
}

void LItemAttributes::DeleteField(const char* name)
{
    const Entry* entry = FindEntry(LAttributeNames::Find(OrEmpty(name)));
    if (entry == nullptr)
        return;
    const char* value = Bytes() + entry->offset;
    if (entry->offset + std::strlen(value) + 1 == m_block->used)
        m_block->used = entry->offset;
    Entry* entries = Entries();
    const std::size_t at = std::size_t(entry - entries);
    std::memmove(entries + at, entries + at + 1, (Count() - at - 1) * sizeof(Entry));
    --m_block->count;
    Changed();
}

void LItemAttributes::Clear()
{
    std::free(m_block);
    m_block = nullptr;
    Changed();
}

void LItemAttributes::Trim()
{
    if (m_block == nullptr)
        return;
    const std::size_t live = LiveBytes();
    const std::size_t spare = (m_block->entryRoom - m_block->count) * sizeof(Entry) + (m_block->byteRoom - live);
    // Below this the allocator's own rounding would keep most of it.
    if (spare < 32)
        return;
    Head* packed = Packed(Count(), live);
    std::free(m_block);
    m_block = packed;
}

const char* LItemAttributes::GetParm(const char* name, const char* def) const
{
    const Entry* entry = m_block ? FindEntry(LAttributeNames::Find(OrEmpty(name))) : nullptr;
    return entry ? Bytes() + entry->offset : def;
}

void LItemAttributes::GetString(const char* name, const char* def, char* out, std::size_t outBytes) const
{
    if (outBytes == 0)
        return;
    const char* text = GetParm(name, def);
    if (text == nullptr)
        text = "";
    const std::size_t length = std::min(std::strlen(text), outBytes - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

int LItemAttributes::GetInt(const char* name, int def) const
{
    char text[LHashTable::kStringBytes];
    GetString(name, "", text);
    return LHashTable::IntFromText(text, def);
}

bool LItemAttributes::GetBool(const char* name, bool def) const
{
    char text[LHashTable::kStringBytes];
    GetString(name, "", text);
    return LHashTable::BoolFromText(text, def);
}

LHashTable LItemAttributes::ToTable() const
{
    LHashTable table;
    for (std::size_t i = 0; i < Count(); ++i)
        table.SetString(NameAt(i).c_str(), ValueAt(i));
    return table;
}

void LItemAttributes::Assign(const LHashTable& table)
{
    LItemAttributes fresh;
    for (auto* entry = table.First(); entry; entry = LHashTable::Next(entry))
        fresh.SetString(std::string_view(entry->key), std::string_view(entry->value.c_str()));
    *this = std::move(fresh);
}

void LItemAttributes::TellItem()
{
    m_item->AttributesChanged();
}

bool LItemAttributes::operator==(const LItemAttributes& other) const
{
    if (Count() != other.Count())
        return false;
    for (std::size_t i = 0; i < Count(); ++i)
        if (Entries()[i].name != other.Entries()[i].name || std::strcmp(ValueAt(i), other.ValueAt(i)) != 0)
            return false;
    return true;
}

void LItemAttributes::Filler::Set(std::string_view name, std::string_view value)
{
    // A name after every one already in is added at the end.
    const std::size_t count = m_attributes.Count();
    if (count == 0 || std::string_view(m_attributes.NameAt(count - 1)) < name) {
        m_attributes.SetString(name, value);
        return;
    }
    m_late.emplace_back(std::string(name), value.data() ? std::string(value) : std::string());
}

void LItemAttributes::Filler::Finish()
{
    if (m_late.empty())
        return;
    // A name set aside always came after the entry of that name already in
    // (the last name in only grows), so the stable sort keeps file order
    // among equal names and the last one is the one that stays.
    std::vector<std::pair<std::string, std::string>> all;
    all.reserve(m_attributes.Count() + m_late.size());
    for (std::size_t i = 0; i < m_attributes.Count(); ++i)
        all.emplace_back(m_attributes.NameAt(i), m_attributes.ValueAt(i));
    std::move(m_late.begin(), m_late.end(), std::back_inserter(all));
    m_late.clear();
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_attributes.Clear();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i + 1 == all.size() || all[i + 1].first != all[i].first)
            m_attributes.SetString(std::string_view(all[i].first), std::string_view(all[i].second));
}
