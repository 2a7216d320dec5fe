#pragma once
// Finds the row that shows a library item (row value = the item's order
// index) without walking the list for each look-up: a tempo arriving for
// each of 50,000 tracks would otherwise walk 50,000 rows each time. The
// places are learned in one walk and kept while the list keeps its rows; a
// sort (which moves rows) is noticed at the next look-up, which learns them
// again. Main thread only.

#include <cstdint>
#include <vector>

class LListView;

class VLibraryRowIndex {
public:
    // The row index showing item id, or -1 when no row shows it.
    int Find(const LListView& list, int id);

private:
    void Learn(const LListView& list);

    uint32_t m_list = 0;       // the list's registry id
    uint32_t m_generation = 0; // its fill
    int m_rows = -1;           // its row count
    std::vector<int> m_rowOf;  // by item id; -1: not shown
};
