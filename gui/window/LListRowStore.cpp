#include "LListRowStore.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

const char* LListRow::Text(int column) const
{
    if (column < 0 || column >= kColumns || texts[size_t(column)] == nullptr)
        return "";
    return texts[size_t(column)].get();
}

bool LListRow::SetText(int column, const char* text)
{
    if (column < 0 || column >= kColumns)
        return false;
    auto& slot = texts[size_t(column)];
    if (text == nullptr || *text == '\0') {
        slot.reset();
        return true;
    }
    const size_t length = std::strlen(text);
    slot.reset(new char[length + 1]);
    std::memcpy(slot.get(), text, length + 1);
    return true;
}

int LListRowStore::AddNewItem()
{
    // Rows are only ever removed all at once, so the first free slot is the
    // one after the last row.
    const uint32_t slot = uint32_t(order.size()) + 1;
    if (slot >= capacity)
        capacity += kSlotGrowth;
    auto row = std::make_unique<LListRow>();
    row->id = int32_t(slot);
    row->index = int32_t(order.size());
    order.push_back(row.get());
    bySlot.push_back(std::move(row));
    return int(slot);
}

void LListRowStore::RemoveAll()
{
    order.clear();
    bySlot.clear();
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
    return id >= 1 && size_t(id) <= bySlot.size() ? bySlot[size_t(id) - 1].get() : nullptr;
}

const LListRow* LListRowStore::RowOfId(int id) const
{
    return id >= 1 && size_t(id) <= bySlot.size() ? bySlot[size_t(id) - 1].get() : nullptr;
}

int LListRowStore::FindItemData(uint32_t data) const
{
    for (const auto& row : bySlot)
        if (row->itemData == data)
            return row->index;
    return -1;
}

int LListRowStore::FindColumnString(const char* text, int column, int skip) const
{
    if (text == nullptr || *text == '\0' || column < 0 || column >= LListRow::kColumns || bySlot.empty())
        return -1;
    const size_t length = std::strlen(text);
    if (skip >= 0 && size_t(skip) >= length)
        return -1;
    const char* wanted = skip > 0 ? text + skip : text;
    for (const auto& row : bySlot) {
        const char* cell = row->Text(column);
        if (*cell != '\0' && strcasecmp(cell, wanted) == 0)
            return row->index;
    }
    return -1;
}

void LListRowStore::Sort(const std::function<int(const LListRow& a, const LListRow& b)>& compare, bool ascending,
                         std::vector<int>* oldIndexAt)
{
    // Start from slot order, so that a stable sort keeps equal rows in the
    // order they were added whatever order they were shown in before.
    std::vector<LListRow*> sorted;
    sorted.reserve(bySlot.size());
    for (const auto& row : bySlot)
        sorted.push_back(row.get());
    std::stable_sort(sorted.begin(), sorted.end(), [&](const LListRow* a, const LListRow* b) {
        const int r = compare(*a, *b);
        return ascending ? r < 0 : r > 0;
    });
    if (oldIndexAt != nullptr) {
        oldIndexAt->resize(sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i)
            (*oldIndexAt)[i] = sorted[i]->index;
    }
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i]->index = int32_t(i);
    order = std::move(sorted);
}
