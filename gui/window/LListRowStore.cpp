#include "LListRowStore.h"

#include "LRunInParts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>
#include <utility>

const char* LListTextArena::Copy(const char* text, size_t length)
{
    const size_t need = length + 1;
    char* out = nullptr;
    if (need > kBlockBytes / 4) {
        large.push_back(std::make_unique_for_overwrite<char[]>(need));
        out = large.back().get();
    } else {
        if (current < blocks.size() && used + need > kBlockBytes) {
            ++current;
            used = 0;
        }
        if (current == blocks.size()) {
            blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
            used = 0;
        }
        out = blocks[current].get() + used;
        used += need;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
    return out;
}

void LListTextArena::Clear()
{
    large.clear();
    current = 0;
    used = 0;
}

const char LListRow::kMadeLater[] = "";

const char* LListRow::Text(int column) const
{
    if (column < 0 || column >= kColumns || texts[size_t(column)] == nullptr)
        return "";
    if (texts[size_t(column)] == kMadeLater)
        texts[size_t(column)] = store != nullptr ? store->MakeText(*this, column) : nullptr;
    return texts[size_t(column)] != nullptr ? texts[size_t(column)] : "";
}

const char* LListRowStore::MakeText(const LListRow& row, int column) const
{
    if (!cellSource)
        return nullptr;
    made.clear();
    cellSource(row, column, made);
    return made.empty() ? nullptr : arena.Copy(made.data(), made.size());
}

bool LListRow::SetText(int column, const char* text)
{
    if (column < 0 || column >= kColumns)
        return false;
    // A replaced text stays in the arena until the list is cleared.
    texts[size_t(column)] = (text == nullptr || *text == '\0' || store == nullptr)
                                ? nullptr
                                : store->arena.Copy(text, std::strlen(text));
    if (store != nullptr)
        store->TextSet(*this);
    return true;
}

void LListRow::SetItemData(uint32_t data)
{
    const uint32_t before = itemData;
    itemData = data;
    if (store != nullptr && before != data)
        store->ItemDataChanged(*this, before);
}

void LListRowStore::ItemDataChanged(const LListRow& row, uint32_t before)
{
    if (dataIndexStale)
        return;
    const uint32_t slot = uint32_t(row.id);
    // The row led the rows of its old value: the next one is not known.
    if (auto old = slotOfData.find(before); old != slotOfData.end() && old->second == slot) {
        dataIndexStale = true;
        return;
    }
    auto [place, added] = slotOfData.emplace(row.ItemData(), slot);
    if (!added && slot < place->second)
        place->second = slot;
}

int LListRowStore::AddNewItem()
{
    // Rows are only ever removed all at once, so the first free slot is the
    // one after the last row.
    const uint32_t slot = uint32_t(order.size()) + 1;
    if (slot >= capacity)
        capacity += kSlotGrowth;
    if ((slot - 1) / kRowsPerChunk == rowChunks.size())
        rowChunks.push_back(std::make_unique<LListRow[]>(kRowsPerChunk));
    LListRow& row = SlotRow(slot);
    row = LListRow {};
    row.id = int32_t(slot);
    row.index = int32_t(order.size());
    row.store = this;
    order.push_back(&row);
    ++rowsVersion;
    textsSet.clear();
    // Every other row has a lower slot: it leads its value only if alone.
    if (!dataIndexStale)
        slotOfData.emplace(row.ItemData(), slot);
    return int(slot);
}

int LListRowStore::AddItemMadeLater(uint32_t data)
{
    const bool indexed = !dataIndexStale;
    dataIndexStale = true; // the new row is indexed with its value below
    const int id = AddNewItem();
    LListRow& row = SlotRow(size_t(id));
    row.itemData = data;
    row.texts.fill(LListRow::kMadeLater);
    if (indexed) {
        dataIndexStale = false;
        slotOfData.emplace(data, uint32_t(id));
    }
    return id;
}

void LListRowStore::RemoveAll()
{
    order.clear();
    arena.Clear();
    ++rowsVersion;
    textsSet.clear();
    // Indexed again at the next look-up: a refill that looks nothing up
    // pays nothing for it.
    slotOfData.clear();
    dataIndexStale = true;
}

int LListRowStore::GetIDFromIndex(int index) const
{
    const LListRow* row = RowAt(index);
    return row != nullptr ? row->id : -1;
}

LListRow* LListRowStore::RowAt(int index)
{
    return index >= 0 && index < Count() ? order[size_t(index)] : nullptr;
}

const LListRow* LListRowStore::RowAt(int index) const
{
    return index >= 0 && index < Count() ? order[size_t(index)] : nullptr;
}

LListRow* LListRowStore::RowOfId(int id)
{
    return id >= 1 && size_t(id) <= order.size() ? &SlotRow(size_t(id)) : nullptr;
}

const LListRow* LListRowStore::RowOfId(int id) const
{
    return id >= 1 && size_t(id) <= order.size() ? &SlotRow(size_t(id)) : nullptr;
}

int LListRowStore::FindItemData(uint32_t data) const
{
    if (dataIndexStale) {
        slotOfData.clear();
        slotOfData.reserve(order.size());
        for (uint32_t slot = uint32_t(order.size()); slot >= 1; --slot)
            slotOfData[SlotRow(slot).ItemData()] = slot; // the lowest slot is written last
        dataIndexStale = false;
    }
    const auto found = slotOfData.find(data);
    return found != slotOfData.end() ? SlotRow(found->second).index : -1;
}

int LListRowStore::FindColumnString(const char* text, int column, int skip) const
{
    if (text == nullptr || *text == '\0' || column < 0 || column >= LListRow::kColumns || order.empty())
        return -1;
    const size_t length = std::strlen(text);
    if (skip >= 0 && size_t(skip) >= length)
        return -1;
    const char* wanted = skip > 0 ? text + skip : text;
    for (size_t slot = 1; slot <= order.size(); ++slot) {
        const char* cell = SlotRow(slot).Text(column);
        if (*cell != '\0' && strcasecmp(cell, wanted) == 0)
            return SlotRow(slot).index;
    }
    return -1;
}

void LListRowStore::Sort(const std::function<int(const LListRow& a, const LListRow& b)>& compare, bool ascending,
                         std::vector<int>* oldIndexAt)
{
    // Start from slot order, so that a stable sort keeps equal rows in the
    // order they were added whatever order they were shown in before.
    std::vector<LListRow*> sorted;
    sorted.reserve(order.size());
    for (size_t slot = 1; slot <= order.size(); ++slot)
        sorted.push_back(&SlotRow(slot));
    std::stable_sort(sorted.begin(), sorted.end(), [&](const LListRow* a, const LListRow* b) {
        const int r = compare(*a, *b);
        return ascending ? r < 0 : r > 0;
    });
    std::vector<int32_t> ids;
    ids.reserve(sorted.size());
    for (const LListRow* row : sorted)
        ids.push_back(row->id);
    Reorder(ids, oldIndexAt);
}

void LListRowStore::Reorder(const std::vector<int32_t>& ids, std::vector<int>* oldIndexAt)
{
    std::vector<LListRow*> reordered;
    reordered.reserve(ids.size());
    std::vector<bool> seen(order.size() + 1, false);
    for (int32_t id : ids) {
        LListRow* row = RowOfId(id);
        if (row == nullptr || seen[size_t(id)])
            return;
        seen[size_t(id)] = true;
        reordered.push_back(row);
    }
    if (reordered.size() != order.size())
        return; // not a permutation of the rows: keep the order
    if (oldIndexAt != nullptr) {
        oldIndexAt->resize(reordered.size());
        for (size_t i = 0; i < reordered.size(); ++i)
            (*oldIndexAt)[i] = reordered[i]->index;
    }
    for (size_t i = 0; i < reordered.size(); ++i)
        reordered[i]->index = int32_t(i);
    order = std::move(reordered);
}

void LListRowStore::TextSet(const LListRow& row)
{
    // A list filled by setting each text would list every cell: past a
    // bound, every kept key is made again instead.
    if (textsSet.size() >= 1024 + order.size() / 8) {
        textsSet.clear();
        ++rowsVersion;
        return;
    }
    textsSet.push_back(uint32_t(row.id));
}

namespace {

// A text's key: its number with the sign bit turned, or its first eight
// folded bytes (big-endian) with the folded rest appended to tails.
void KeyText(LListKeyKind kind, const char* text, const std::function<int64_t(const char*)>& number, uint64_t& head,
             uint32_t& tail, std::string& tails)
{
    if (kind == LListKeyKind::kNumber) {
        head = uint64_t(number(text)) ^ (uint64_t(1) << 63);
        return;
    }
    head = 0;
    size_t length = 0;
    for (; length < 8 && text[length] != '\0'; ++length) {
        unsigned char c = static_cast<unsigned char>(text[length]);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        head |= uint64_t(c) << (56 - 8 * length);
    }
    if (length < 8 || text[8] == '\0') {
        tail = UINT32_MAX; // nothing beyond the head
        return;
    }
    tail = uint32_t(std::min<size_t>(tails.size(), UINT32_MAX - 1));
    for (const char* rest = text + 8; *rest != '\0'; ++rest) {
        const char c = *rest;
        tails.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
    }
    tails.push_back('\0');
}

// Rows a thread keys at least: below that, starting threads costs more
// than it saves.
constexpr uint32_t kRowsPerKeyThread = 8192;
constexpr unsigned kMaxKeyThreads = 4;

} // namespace

void LListRowStore::KeyRow(ColumnKeys& keys, uint32_t slot, const std::function<int64_t(const char*)>& number)
{
    uint32_t unused = UINT32_MAX;
    KeyText(keys.kind, SlotRow(slot).Text(keys.column), number, keys.head[slot - 1],
            keys.kind == LListKeyKind::kText ? keys.tail[slot - 1] : unused, keys.tails);
}

void LListRowStore::KeyRange(ColumnKeys& keys, uint32_t first, uint32_t last,
                             const std::function<int64_t(const char*)>& number, std::string& tails) const
{
    std::string made;
    uint32_t unused = UINT32_MAX;
    for (uint32_t slot = first; slot < last; ++slot) {
        const char* text = SlotRow(slot).texts[size_t(keys.column)];
        if (text == LListRow::kMadeLater) {
            made.clear();
            if (cellSource)
                cellSource(SlotRow(slot), keys.column, made);
            text = made.c_str();
        } else if (text == nullptr) {
            text = "";
        }
        KeyText(keys.kind, text, number, keys.head[slot - 1],
                keys.kind == LListKeyKind::kText ? keys.tail[slot - 1] : unused, tails);
    }
}

void LListRowStore::KeyAll(ColumnKeys& keys, const std::function<int64_t(const char*)>& number)
{
    const uint32_t n = uint32_t(order.size());
    if (n == 0)
        return;
    const unsigned threads = cellSourceConcurrent ? LPartsFor(n, kRowsPerKeyThread, kMaxKeyThreads) : 1;
    if (threads <= 1) {
        for (uint32_t slot = 1; slot <= n; ++slot)
            KeyRow(keys, slot, number);
        return;
    }
    // The source is called once here first, whatever the rows hold: what it
    // reads is then ready for the others to read at once (the owner's
    // look-ups build their indexes on first use). Each part of the rows is
    // then keyed beside the others (making 500,000 cells, each a look-up in
    // a track's attributes, took the main thread most of a second); this
    // thread keys the first part.
    std::string primer;
    cellSource(SlotRow(1), keys.column, primer);
    KeyRow(keys, 1, number);
    std::vector<std::string> partTails(threads);
    // Slots 2 to n in parts.
    std::vector<uint32_t> bounds(threads + 1);
    for (unsigned t = 0; t <= threads; ++t)
        bounds[t] = 2 + uint32_t(LPartStart(n - 1, threads, t));
    LRunInParts(n - 1, threads, [&](unsigned part, std::size_t, std::size_t) {
        KeyRange(keys, bounds[part], bounds[part + 1], number, partTails[part]);
    });
    // Each part counted its tails' places from its own start.
    for (unsigned t = 0; t < threads; ++t) {
        const size_t base = keys.tails.size();
        if (keys.kind == LListKeyKind::kText && base != 0)
            for (uint32_t slot = bounds[t]; slot < bounds[t + 1]; ++slot)
                if (keys.tail[slot - 1] != UINT32_MAX)
                    keys.tail[slot - 1] = uint32_t(std::min<size_t>(keys.tail[slot - 1] + base, UINT32_MAX - 1));
        keys.tails += partTails[t];
    }
}

LListRowStore::ColumnKeys& LListRowStore::KeysOf(int column, LListKeyKind kind,
                                                 const std::function<int64_t(const char*)>& number)
{
    ColumnKeys* keys = nullptr;
    for (ColumnKeys& kept : keptKeys)
        if (kept.column == column && kept.kind == kind)
            keys = &kept;
    const uint32_t n = uint32_t(order.size());
    const size_t pending = keys != nullptr ? textsSet.size() - std::min(keys->textsSeen, textsSet.size()) : 0;
    if (keys != nullptr && keys->rowsVersion == rowsVersion && keys->textsSeen <= textsSet.size() &&
        pending <= 64 + n / 4) {
        // Only the rows whose texts were set since are keyed again.
        for (size_t k = keys->textsSeen; k < textsSet.size(); ++k)
            if (textsSet[k] >= 1 && textsSet[k] <= n)
                KeyRow(*keys, textsSet[k], number);
        keys->textsSeen = textsSet.size();
        return *keys;
    }
    if (keys == nullptr) {
        keys = &keptKeys[nextKept];
        nextKept = (nextKept + 1) % keptKeys.size();
    }
    keys->column = column;
    keys->kind = kind;
    keys->rowsVersion = rowsVersion;
    keys->textsSeen = textsSet.size();
    keys->head.assign(n, 0);
    keys->tail.assign(kind == LListKeyKind::kText ? n : 0, UINT32_MAX);
    keys->tails.clear();
    KeyAll(*keys, number);
    return *keys;
}

bool LListRowStore::SortByKey(int column, LListKeyKind kind, const std::function<int64_t(const char*)>& number,
                              bool ascending, std::vector<int>* oldIndexAt)
{
    if (kind == LListKeyKind::kPairs || column < 0 || column >= LListRow::kColumns ||
        (kind == LListKeyKind::kNumber && !number))
        return false;
    ColumnKeys& keys = KeysOf(column, kind, number);
    if (keys.tails.size() >= UINT32_MAX) {
        keys.column = -1; // too large to key: compared in pairs
        return false;
    }
    struct Entry {
        uint64_t head;
        uint32_t tail;
        int32_t slot;
    };
    const uint32_t n = uint32_t(order.size());
    std::vector<Entry> entries(n);
    for (uint32_t slot = 1; slot <= n; ++slot)
        entries[slot - 1] = { keys.head[slot - 1], keys.tail.empty() ? UINT32_MAX : keys.tail[slot - 1],
                              int32_t(slot) };
    const char* tails = keys.tails.data();
    // -1, 0 or 1 as a's key orders before, with or after b's.
    auto compare = [tails](const Entry& a, const Entry& b) {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        if (a.tail == b.tail) // both without a tail (numbers, or texts of eight bytes at most)
            return 0;
        const int r = std::strcmp(a.tail == UINT32_MAX ? "" : tails + a.tail, b.tail == UINT32_MAX ? "" : tails + b.tail);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    };
    // By head first, one byte at a time from the lowest (a stable radix
    // sort: equal heads keep slot order, the order the rows were added in);
    // bytes every head shares are skipped. Comparing pairs took 100-200 ms
    // of the main thread at 500,000 rows.
    std::array<std::array<uint32_t, 256>, 8> counts {};
    const uint64_t flip = ascending ? 0 : ~uint64_t(0);
    for (const Entry& e : entries)
        for (unsigned byte = 0; byte < 8; ++byte)
            ++counts[byte][((e.head ^ flip) >> (8 * byte)) & 0xFF];
    std::vector<Entry> moved(n);
    for (unsigned byte = 0; byte < 8; ++byte) {
        std::array<uint32_t, 256>& count = counts[byte];
        if (std::find(count.begin(), count.end(), n) != count.end())
            continue;
        uint32_t at = 0;
        for (uint32_t& c : count)
            at += std::exchange(c, at);
        for (const Entry& e : entries)
            moved[count[((e.head ^ flip) >> (8 * byte)) & 0xFF]++] = e;
        entries.swap(moved);
    }
    // Then the rows whose heads are equal by the rest of their texts.
    for (uint32_t first = 0; first < n;) {
        uint32_t last = first + 1;
        while (last < n && entries[last].head == entries[first].head)
            ++last;
        if (last - first > 1)
            std::sort(entries.begin() + first, entries.begin() + last,
                      [&compare, ascending](const Entry& a, const Entry& b) {
                          const int r = compare(a, b);
                          if (r != 0)
                              return ascending ? r < 0 : r > 0;
                          return a.slot < b.slot; // equal keys keep the order the rows were added in
                      });
        first = last;
    }
    std::vector<int32_t> ids(n);
    for (uint32_t i = 0; i < n; ++i)
        ids[i] = entries[i].slot;
    Reorder(ids, oldIndexAt);
    return true;
}
