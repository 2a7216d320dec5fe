#pragma once
// The rows of a list view, owned by the program: up to twelve texts, an image
// index, a 32-bit value of the owner's and a check state per row. A row's
// texts may also be left to the owner's cell source, which makes each one
// when it is first read (a 500,000-row refill then formats only the rows the
// view draws, not every cell of every row). Two numbers
// name a row: its item id (its slot, counted from 1, fixed while the row
// lives) and its row index (its place in the list's order, renumbered by a
// sort). Both ways in are constant time; the sort is a stable O(n log n) one.
// No toolkit here: the view reads the rows through this class.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LListRowStore;

// How a column's texts order when that can be said without comparing pairs:
// as numbers the owner reads from them, or as their bytes with ASCII capitals
// taken as small letters. A whole-list sort then makes one key a row, kept
// between sorts, instead of comparing texts some twenty times a row.
enum class LListKeyKind { kPairs, kNumber, kText };

// The texts of a list's rows, packed into large blocks: a library fill makes
// 600,000 texts. Clearing keeps the blocks for the next fill.
class LListTextArena {
public:
    // A copy of text (length bytes and a terminator).
    const char* Copy(const char* text, size_t length);
    void Clear();

private:
    static constexpr size_t kBlockBytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<std::unique_ptr<char[]>> large; // texts above a quarter block
    size_t current = 0;                          // the block being filled
    size_t used = 0;
};

struct LListRow {
    static constexpr int kColumns = 12;
    int32_t id = 0;
    int32_t index = 0;
    int32_t image = -1;
    bool check = false;

    // A text not made yet is made by the store's cell source now; with no
    // source it reads as empty.
    const char* Text(int column) const;
    // False (and nothing changed) for a column outside 0-11; null stores empty.
    bool SetText(int column, const char* text);
    // The owner's value; set through the row so that the store's look-up by
    // value stays true.
    uint32_t ItemData() const { return itemData; }
    void SetItemData(uint32_t data);

private:
    friend class LListRowStore;
    // Marks a text left to the cell source.
    static const char kMadeLater[];
    // Null reads as the empty text. Mutable: a text left to the source is
    // made (and kept) by its first reader.
    mutable std::array<const char*, kColumns> texts {};
    uint32_t itemData = 0;
    LListRowStore* store = nullptr;
};

class LListRowStore {
public:
    static constexpr uint32_t kSlotGrowth = 32;
    // Writes the text of one cell of a row into text (given empty).
    using CellSource = std::function<void(const LListRow& row, int column, std::string& text)>;

    // A new row at the end of the order; its item id.
    int AddNewItem();
    // A new row with that value whose every text is made by the cell source
    // when first read; its item id.
    int AddItemMadeLater(uint32_t data);
    // Kept through RemoveAll; null leaves texts not made yet empty.
    // concurrent: the source may be called from several threads at once
    // while the rows do not change (it only reads, once called here first):
    // a column's sort keys are then made on several cores.
    void SetCellSource(CellSource source, bool concurrent = false)
    {
        cellSource = std::move(source);
        cellSourceConcurrent = concurrent && cellSource;
    }
    // Frees every row; the slot table keeps its size, ids restart at 1.
    void RemoveAll();

    int Count() const { return int(order.size()); }
    uint32_t Capacity() const { return capacity; }
    // -1 when no row has that index.
    int GetIDFromIndex(int index) const;
    LListRow* RowAt(int index);
    const LListRow* RowAt(int index) const;
    LListRow* RowOfId(int id);
    const LListRow* RowOfId(int id) const;

    // The index of the first row, in slot order, with that value, or -1.
    // Constant time: the rows' values are indexed once and kept up to date
    // (a tempo or play count arriving for each of 500,000 rows would walk
    // them all each time).
    int FindItemData(uint32_t data) const;
    // The index of the first row, in slot order, whose non-empty text in
    // column equals text (less its first skip bytes when skip >= 0) without
    // regard to ASCII case; -1 for a null or empty text, a skip not below its
    // length, or a column outside 0-11.
    int FindColumnString(const char* text, int column, int skip) const;

    // Renumbers the indices so that they follow compare (negative: a first).
    // Rows that compare equal keep the order in which they were added.
    // ascending false takes the opposite of compare's order, as the list's
    // descending sort does with an oriented comparison. Fills oldIndexAt
    // (when given) with each new index's former index.
    void Sort(const std::function<int(const LListRow& a, const LListRow& b)>& compare, bool ascending,
              std::vector<int>* oldIndexAt = nullptr);

    // Sort with keys instead of a comparison (kind kNumber or kText; number
    // reads a kNumber text). The same order as Sort with the comparison the
    // kind stands for: equal keys keep the order in which the rows were
    // added. Each column's keys are kept until rows are added or removed; a
    // text set since is keyed again alone. False (nothing changed) for
    // kPairs or a column outside 0-11.
    bool SortByKey(int column, LListKeyKind kind, const std::function<int64_t(const char*)>& number, bool ascending,
                   std::vector<int>* oldIndexAt = nullptr);

    // Puts the rows in the order of ids (every row's id once); fills
    // oldIndexAt like Sort.
    void Reorder(const std::vector<int32_t>& ids, std::vector<int>* oldIndexAt = nullptr);

private:
    friend struct LListRow;
    static constexpr size_t kRowsPerChunk = 1024;
    // One column's sort keys by slot: the first eight bytes of the folded
    // text (big-endian, so they compare as the text does) or the number with
    // its sign bit turned, and where the rest of a longer text lies.
    struct ColumnKeys {
        int column = -1;
        LListKeyKind kind = LListKeyKind::kPairs;
        uint64_t rowsVersion = 0; // rowsVersion when made
        size_t textsSeen = 0;     // entries of textsSet taken since
        std::vector<uint64_t> head;
        std::vector<uint32_t> tail;
        std::string tails;
    };
    ColumnKeys& KeysOf(int column, LListKeyKind kind, const std::function<int64_t(const char*)>& number);
    void KeyRow(ColumnKeys& keys, uint32_t slot, const std::function<int64_t(const char*)>& number);
    // Keys the rows of slots first to last - 1 from their texts as they are
    // or as the source makes them, keeping no text made (safe beside other
    // threads doing the same); longer texts' rests go to tails, their places
    // counted from tails' start.
    void KeyRange(ColumnKeys& keys, uint32_t first, uint32_t last, const std::function<int64_t(const char*)>& number,
                  std::string& tails) const;
    void KeyAll(ColumnKeys& keys, const std::function<int64_t(const char*)>& number);
    void TextSet(const LListRow& row);
    void ItemDataChanged(const LListRow& row, uint32_t before);
    const char* MakeText(const LListRow& row, int column) const;
    LListRow& SlotRow(size_t slot) { return rowChunks[(slot - 1) / kRowsPerChunk][(slot - 1) % kRowsPerChunk]; }
    const LListRow& SlotRow(size_t slot) const
    {
        return rowChunks[(slot - 1) / kRowsPerChunk][(slot - 1) % kRowsPerChunk];
    }

    uint32_t capacity = 0;                                // slot 0 is never used
    std::vector<std::unique_ptr<LListRow[]>> rowChunks;   // rows by slot; kept through a clear
    std::vector<LListRow*> order;                         // row index -> row
    mutable LListTextArena arena; // texts made on reading go here too
    CellSource cellSource;
    bool cellSourceConcurrent = false;
    mutable std::string made; // the cell source's text, reused
    // Value -> the first slot holding it; rebuilt on demand when stale.
    mutable std::unordered_map<uint32_t, uint32_t> slotOfData;
    mutable bool dataIndexStale = true;
    // Grows when rows are added or removed: kept sort keys are then made
    // again. Texts set since are listed by slot (up to a bound, past which
    // the keys are all made again too).
    uint64_t rowsVersion = 1;
    std::vector<uint32_t> textsSet;
    std::array<ColumnKeys, 2> keptKeys; // the last two columns sorted by key
    size_t nextKept = 0;
};
