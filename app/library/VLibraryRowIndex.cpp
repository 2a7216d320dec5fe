#include "VLibraryRowIndex.h"

#include "LListView.h"

int VLibraryRowIndex::Find(const LListView& list, int id)
{
    if (id < 0)
        return -1;
    // A new fill, rows added or another list: learned again.
    if (list.GetRegistryId() != m_list || list.GetGeneration() != m_generation || list.GetCount() != m_rows)
        Learn(list);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int index = std::size_t(id) < m_rowOf.size() ? m_rowOf[std::size_t(id)] : -1;
        if (index < 0)
            return -1; // the same rows as learned: it is not shown
        if (const LListRow* row = list.RowAt(index); row != nullptr && int32_t(row->ItemData()) == id)
            return index;
        Learn(list); // the rows were sorted since
    }
    return -1;
}

void VLibraryRowIndex::Learn(const LListView& list)
{
    m_list = list.GetRegistryId();
    m_generation = list.GetGeneration();
    m_rows = list.GetCount();
    m_rowOf.assign(m_rowOf.size(), -1);
    for (int index = 0; index < m_rows; ++index) {
        const LListRow* row = list.RowAt(index);
        if (row == nullptr || int32_t(row->ItemData()) < 0)
            continue;
        const std::size_t id = row->ItemData();
        if (id >= m_rowOf.size())
            m_rowOf.resize(id + 1, -1);
        // The first row in row order shows it, as a walk would find it.
        if (m_rowOf[id] < 0)
            m_rowOf[id] = index;
    }
}
