// The rows a list owns, without a display: item ids, row indices, the slot
// table's growth, the stable sort and the searches.
#include "LListRowStore.h"
#include "LNaturalCompare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

int AddRow(LListRowStore& store, const char* text, uint32_t data = 0)
{
    const int id = store.AddNewItem();
    LListRow* row = store.RowOfId(id);
    row->SetText(0, text);
    row->SetItemData(data);
    return id;
}

std::vector<std::string> Column0InOrder(const LListRowStore& store)
{
    std::vector<std::string> out;
    for (int i = 0; i < store.Count(); ++i)
        out.emplace_back(store.RowAt(i)->Text(0));
    return out;
}

TEST(ListViewStore, FirstRowGetsIdOneIndexZeroAndThirtyTwoSlots)
{
    LListRowStore store;
    EXPECT_EQ(store.Capacity(), 0u);
    const int id = store.AddNewItem();
    EXPECT_EQ(id, 1);
    EXPECT_EQ(store.RowOfId(id)->index, 0);
    EXPECT_EQ(store.Capacity(), 32u);
    const LListRow* row = store.RowOfId(id);
    EXPECT_EQ(row->image, -1);
    EXPECT_EQ(row->ItemData(), 0u);
    EXPECT_FALSE(row->check);
    EXPECT_STREQ(row->Text(0), "");
}

TEST(ListViewStore, ThirtySecondRowGrowsTheTableTo64AndTakesSlot32)
{
    LListRowStore store;
    for (int i = 0; i < 31; ++i)
        store.AddNewItem();
    EXPECT_EQ(store.Capacity(), 32u);
    EXPECT_EQ(store.AddNewItem(), 32);
    EXPECT_EQ(store.Capacity(), 64u);
    EXPECT_EQ(store.GetIDFromIndex(31), 32);
}

TEST(ListViewStore, IdsAndIndicesRestartAfterRemoveAllAndTheTableKeepsItsSize)
{
    LListRowStore store;
    for (int i = 0; i < 40; ++i)
        store.AddNewItem();
    store.RemoveAll();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Capacity(), 64u);
    EXPECT_EQ(store.GetIDFromIndex(0), -1);
    const int id = store.AddNewItem();
    EXPECT_EQ(id, 1);
    EXPECT_EQ(store.RowOfId(id)->index, 0);
}

TEST(ListViewStore, LookupsOutsideTheRowsAnswerNothing)
{
    LListRowStore store;
    AddRow(store, "a");
    EXPECT_EQ(store.GetIDFromIndex(-1), -1);
    EXPECT_EQ(store.GetIDFromIndex(1), -1);
    EXPECT_EQ(store.RowOfId(0), nullptr);
    EXPECT_EQ(store.RowOfId(2), nullptr);
    EXPECT_FALSE(store.RowAt(0)->SetText(12, "x"));
    EXPECT_STREQ(store.RowAt(0)->Text(12), "");
}

int ByColumn0(const LListRow& a, const LListRow& b)
{
    return LNaturalCompare(a.Text(0), b.Text(0));
}

TEST(ListViewStore, EqualKeysKeepTheOrderTheyWereAddedInBothDirections)
{
    LListRowStore store;
    const char* texts[] = { "b", "a", "b", "a", "c" };
    for (int i = 0; i < 5; ++i)
        AddRow(store, texts[i], uint32_t(i));
    store.Sort(ByColumn0, true);
    std::vector<uint32_t> data;
    for (int i = 0; i < store.Count(); ++i)
        data.push_back(store.RowAt(i)->ItemData());
    EXPECT_EQ(data, (std::vector<uint32_t> { 1, 3, 0, 2, 4 }));
    // A descending sort compares negated: indices still run in ascending
    // order and equal keys still take the lower index in slot order.
    store.Sort([](const LListRow& a, const LListRow& b) { return -ByColumn0(a, b); }, false);
    data.clear();
    for (int i = 0; i < store.Count(); ++i)
        data.push_back(store.RowAt(i)->ItemData());
    EXPECT_EQ(data, (std::vector<uint32_t> { 1, 3, 0, 2, 4 }));
    // Ties follow slot order, not the order shown before the sort.
    store.Sort([](const LListRow& a, const LListRow& b) { return -ByColumn0(a, b); }, true);
    store.Sort(ByColumn0, true);
    EXPECT_EQ(Column0InOrder(store), (std::vector<std::string> { "a", "a", "b", "b", "c" }));
    EXPECT_EQ(store.RowAt(0)->id, 2);
    EXPECT_EQ(store.RowAt(1)->id, 4);
}

TEST(ListViewStore, SortKeepsIdsReportsFormerIndicesAndLookupsFollow)
{
    LListRowStore store;
    AddRow(store, "track10", 100);
    AddRow(store, "track9", 90);
    AddRow(store, "Track1", 10);
    std::vector<int> oldIndexAt;
    store.Sort(ByColumn0, true, &oldIndexAt);
    EXPECT_EQ(Column0InOrder(store), (std::vector<std::string> { "Track1", "track9", "track10" }));
    EXPECT_EQ(oldIndexAt, (std::vector<int> { 2, 1, 0 }));
    EXPECT_EQ(store.GetIDFromIndex(0), 3);
    EXPECT_EQ(store.FindItemData(100), 2);
    EXPECT_EQ(store.FindItemData(5), -1);
}

TEST(ListViewStore, FindItemDataFollowsEveryChangeOfTheRowsValues)
{
    // Each step changes the rows, then every value is looked up and the
    // answer compared with the first row in slot order holding it.
    LListRowStore store;
    const auto firstHolding = [&store](uint32_t data) {
        for (int id = 1; id <= store.Count(); ++id)
            if (store.RowOfId(id)->ItemData() == data)
                return store.RowOfId(id)->index;
        return -1;
    };
    const auto lookupsAgree = [&] {
        for (uint32_t data = 0; data <= 12; ++data)
            if (store.FindItemData(data) != firstHolding(data))
                return false;
        return true;
    };
    for (uint32_t i = 0; i < 6; ++i)
        AddRow(store, "row", i * 2);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        { "first look-up", [] {} },
        { "a later row takes a value an earlier one holds", [&] { store.RowOfId(5)->SetItemData(2); } },
        { "the leading row of a value changes", [&] { store.RowOfId(2)->SetItemData(11); } },
        { "an earlier row takes a held value", [&] { store.RowOfId(1)->SetItemData(11); } },
        { "a row added holding a held value", [&] { AddRow(store, "new", 11); } },
        { "a row added holding the default value", [&] { store.AddNewItem(); } },
        { "sorted", [&] { store.Sort([](const LListRow& a, const LListRow& b) { return int(b.id) - int(a.id); }, true); } },
        { "refilled", [&] { store.RemoveAll(); AddRow(store, "again", 4); AddRow(store, "again", 4); } },
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_TRUE(lookupsAgree()) << step.what;
    }
}

TEST(ListViewStore, FindColumnStringEdgeCases)
{
    LListRowStore store;
    AddRow(store, "");
    AddRow(store, "Deck A");
    AddRow(store, "deck b");
    struct Case {
        const char* text;
        int column;
        int skip;
        int expected;
    } cases[] = {
        { "", 0, -1, -1 },            // an empty text finds nothing
        { nullptr, 0, -1, -1 },
        { "deck a", 0, -1, 1 },       // case is ignored
        { "DECK B", 0, 0, 2 },
        { "xxDeck A", 0, 2, 1 },      // the first skip bytes are not searched
        { "abc", 0, 3, -1 },          // a skip equal to the length
        { "Deck A", 12, -1, -1 },     // no such column
        { "Deck", 0, -1, -1 },        // whole texts only
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.FindColumnString(c.text, c.column, c.skip), c.expected)
            << (c.text ? c.text : "(null)") << " skip " << c.skip;
    // An empty cell never matches, not even an empty search.
    EXPECT_EQ(LListRowStore().FindColumnString("a", 0, -1), -1);
}

TEST(ListViewStore, TextsSurviveLongCellsReplacementAndARefill)
{
    LListRowStore store;
    const std::string longText(40000, 'L'); // longer than a quarter of an arena block
    for (int i = 0; i < 3000; ++i) {
        const int id = AddRow(store, ("row " + std::to_string(i)).c_str());
        if (i % 1000 == 0)
            store.RowOfId(id)->SetText(11, longText.c_str());
    }
    store.RowAt(5)->SetText(0, "replaced");
    store.RowAt(6)->SetText(0, "");
    EXPECT_STREQ(store.RowAt(5)->Text(0), "replaced");
    EXPECT_STREQ(store.RowAt(6)->Text(0), "");
    EXPECT_STREQ(store.RowAt(2999)->Text(0), "row 2999");
    EXPECT_EQ(std::string(store.RowAt(1000)->Text(11)), longText);
    // A clear keeps the memory for the next fill; the new texts are whole.
    store.RemoveAll();
    for (int i = 0; i < 3000; ++i)
        AddRow(store, ("again " + std::to_string(i)).c_str());
    for (int i = 0; i < 3000; i += 499)
        EXPECT_EQ(std::string(store.RowAt(i)->Text(0)), "again " + std::to_string(i));
    EXPECT_STREQ(store.RowAt(1000)->Text(11), "");
    EXPECT_EQ(store.RowAt(0)->ItemData(), 0u);
}

TEST(ListViewStore, RowsMadeLaterAskTheSourceOncePerCellAndOnlyWhenRead)
{
    LListRowStore store;
    std::vector<std::pair<uint32_t, int>> asked;
    store.SetCellSource([&asked](const LListRow& row, int column, std::string& text) {
        asked.emplace_back(row.ItemData(), column);
        if (column != 2) // column 2 is left empty by the source
            text = "cell " + std::to_string(row.ItemData()) + "." + std::to_string(column);
    });
    AddRow(store, "plain", 100);
    EXPECT_EQ(store.FindItemData(100), 0); // the value index is built before the rows below
    for (uint32_t data : { 30u, 10u, 20u })
        store.AddItemMadeLater(data);
    EXPECT_TRUE(asked.empty()) << "nothing is made before it is read";
    EXPECT_EQ(store.FindItemData(20), 3);
    EXPECT_STREQ(store.RowAt(1)->Text(0), "cell 30.0");
    EXPECT_STREQ(store.RowAt(1)->Text(0), "cell 30.0");
    EXPECT_STREQ(store.RowAt(1)->Text(2), "");
    EXPECT_STREQ(store.RowAt(1)->Text(2), "");
    EXPECT_STREQ(store.RowAt(0)->Text(1), "") << "a row given its texts never asks";
    EXPECT_EQ(asked.size(), 2u) << "each cell is asked for once";
    // A text set before it is read is the row's; the source is not asked.
    store.RowAt(2)->SetText(1, "typed");
    EXPECT_STREQ(store.RowAt(2)->Text(1), "typed");
    EXPECT_EQ(asked.size(), 2u);
    // A sort and a look-up by text read every row's cell in that column.
    store.Sort([](const LListRow& a, const LListRow& b) { return std::strcmp(a.Text(0), b.Text(0)); }, true);
    EXPECT_EQ(Column0InOrder(store), (std::vector<std::string> { "cell 10.0", "cell 20.0", "cell 30.0", "plain" }));
    EXPECT_EQ(store.FindColumnString("CELL 20.3", 3, -1), 1);
    // Without a source a text not made reads as empty; the source survives a refill.
    store.SetCellSource(nullptr);
    store.AddItemMadeLater(7);
    EXPECT_STREQ(store.RowAt(4)->Text(0), "");
    store.RemoveAll();
    store.SetCellSource([](const LListRow&, int, std::string& text) { text = "again"; });
    store.AddItemMadeLater(1);
    EXPECT_STREQ(store.RowAt(0)->Text(11), "again");
}

TEST(ListViewStore, ReorderRefusesAnythingButAPermutation)
{
    LListRowStore store;
    AddRow(store, "a");
    AddRow(store, "b");
    AddRow(store, "c");
    store.Reorder({ 3, 1 });
    store.Reorder({ 3, 1, 9 });
    store.Reorder({ 1, 1, 2 });
    EXPECT_EQ(Column0InOrder(store), (std::vector<std::string> { "a", "b", "c" }));
    std::vector<int> oldIndexAt;
    store.Reorder({ 3, 1, 2 }, &oldIndexAt);
    EXPECT_EQ(Column0InOrder(store), (std::vector<std::string> { "c", "a", "b" }));
    EXPECT_EQ(oldIndexAt, (std::vector<int> { 2, 0, 1 }));
}

TEST(ListViewStore, FiftyThousandRowsSortWithConstantTimeLookups)
{
    LListRowStore store;
    constexpr int kRows = 50000;
    for (int i = 0; i < kRows; ++i) {
        const std::string text = "Track " + std::to_string((i * 7919) % kRows);
        AddRow(store, text.c_str(), uint32_t(i));
    }
    long comparisons = 0;
    store.Sort([&](const LListRow& a, const LListRow& b) { ++comparisons; return ByColumn0(a, b); }, true);
    EXPECT_LT(comparisons, 2'000'000); // n log n, not n² / 2
    for (int i = 0; i < kRows; ++i)
        ASSERT_EQ(store.RowOfId(store.GetIDFromIndex(i))->index, i);
    EXPECT_STREQ(store.RowAt(0)->Text(0), "Track 0");
    EXPECT_STREQ(store.RowAt(kRows - 1)->Text(0), "Track 49999");
}

// The texts a keyed sort must order as the comparisons do: ties, texts equal
// in their first eight bytes, letter case, bytes above 127, numbers with
// signs and separators.
const char* const kKeyedTexts[] = {
    "",          "a",          "A",         "abcdefgh",  "ABCDEFGH",  "abcdefghi", "abcdefgh\xe9", "abcdefgHa",
    "abcdefg",   "abcdefgh ",  "Zed",       "zed ",      "\xc3\xa9t\xc3\xa9", "10", "9",          "-3",
    "+4",        "1:02",       "120.50",    "x1y",       "track 0000001", "Track 0000002", "track 000000",
    "-",         "99999999999", "-99999999999",
};

int FoldedCompare(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        x = x >= 'A' && x <= 'Z' ? static_cast<unsigned char>(x + 32) : x;
        y = y >= 'A' && y <= 'Z' ? static_cast<unsigned char>(y + 32) : y;
        if (x != y || x == 0)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
}

int64_t Digits(const char* text)
{
    int64_t value = 0;
    for (const char* p = *text == '-' || *text == '+' ? text + 1 : text; *p; ++p)
        if (*p >= '0' && *p <= '9')
            value = value * 10 + (*p - '0');
    return *text == '-' ? -value : value;
}

// The sort a key stands for, by comparing pairs: column 1 as numbers, the
// others as folded texts.
void SortByComparison(LListRowStore& store, int column, bool ascending, std::vector<int>* oldIndexAt)
{
    store.Sort(
        [column](const LListRow& a, const LListRow& b) {
            if (column != 1)
                return FoldedCompare(a.Text(column), b.Text(column));
            const int64_t x = Digits(a.Text(column)), y = Digits(b.Text(column));
            return x < y ? -1 : (x > y ? 1 : 0);
        },
        ascending, oldIndexAt);
}

// Two stores of the same rows: one sorted by key, one by the comparison the
// key stands for. Column 0 holds texts, column 1 numbers, column 2 texts.
struct KeyedPair {
    LListRowStore keyed, compared;
    void Add(const char* text0, const char* text1)
    {
        for (LListRowStore* store : { &keyed, &compared }) {
            LListRow* row = store->RowOfId(store->AddNewItem());
            row->SetText(0, text0);
            row->SetText(1, text1);
            row->SetText(2, text1);
        }
    }
    void Set(int index, int column, const char* text)
    {
        // The same row (by id) in both, wherever each shows it.
        const int id = keyed.GetIDFromIndex(index);
        keyed.RowOfId(id)->SetText(column, text);
        compared.RowOfId(id)->SetText(column, text);
    }
    // Sorts both; the ids in order and the former indices must agree.
    void SortAndCompare(int column, bool ascending, const char* what)
    {
        SCOPED_TRACE(std::string(what) + " column " + std::to_string(column) + (ascending ? " up" : " down"));
        const LListKeyKind kind = column == 1 ? LListKeyKind::kNumber : LListKeyKind::kText;
        std::vector<int> keyedOld, comparedOld;
        ASSERT_TRUE(keyed.SortByKey(column, kind, Digits, ascending, &keyedOld));
        SortByComparison(compared, column, ascending, &comparedOld);
        std::vector<int> keyedIds, comparedIds;
        for (int i = 0; i < keyed.Count(); ++i) {
            keyedIds.push_back(keyed.GetIDFromIndex(i));
            comparedIds.push_back(compared.GetIDFromIndex(i));
        }
        EXPECT_EQ(keyedIds, comparedIds);
        EXPECT_EQ(keyedOld, comparedOld);
    }
};

TEST(ListViewStore, KeyedSortsOrderAsTheComparisonsAndFollowEveryChange)
{
    KeyedPair pair;
    constexpr size_t kTexts = std::size(kKeyedTexts);
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) { // every text several times, in a scrambled order
        seed = seed * 1103515245u + 12345u;
        pair.Add(kKeyedTexts[(seed >> 8) % kTexts], kKeyedTexts[(seed >> 16) % kTexts]);
    }
    for (int column : { 0, 1, 2, 0, 1 }) // a third column pushes out the keys of the first
        for (bool ascending : { true, false })
            pair.SortAndCompare(column, ascending, "filled");
    // Texts set after a sort: those rows alone are keyed again, wherever the
    // sort put them.
    pair.Set(0, 0, "aaa");
    pair.Set(150, 0, "ABCDEFGHZ");
    pair.Set(299, 0, "");
    pair.Set(10, 1, "-1000");
    pair.Set(20, 1, "7");
    for (int column : { 0, 1 })
        for (bool ascending : { true, false })
            pair.SortAndCompare(column, ascending, "texts set");
    // More set than a few: every key is made again.
    for (int i = 0; i < 300; i += 2)
        pair.Set(i, 0, kKeyedTexts[size_t(i) % kTexts]);
    pair.SortAndCompare(0, true, "most texts set");
    // Rows added, and a refill with fewer rows.
    pair.Add("Zed", "5");
    pair.Add("abcdefgh", "-3");
    pair.SortAndCompare(0, false, "rows added");
    pair.SortAndCompare(1, true, "rows added");
    pair.keyed.RemoveAll();
    pair.compared.RemoveAll();
    for (int i = 0; i < 40; ++i)
        pair.Add(kKeyedTexts[size_t(i * 7) % kTexts], kKeyedTexts[size_t(i) % kTexts]);
    pair.SortAndCompare(0, true, "refilled");
    pair.SortAndCompare(1, false, "refilled");
    // No key form: nothing is done.
    std::vector<int> old;
    EXPECT_FALSE(pair.keyed.SortByKey(0, LListKeyKind::kPairs, Digits, true, &old));
    EXPECT_FALSE(pair.keyed.SortByKey(12, LListKeyKind::kText, Digits, true, &old));
    EXPECT_FALSE(pair.keyed.SortByKey(1, LListKeyKind::kNumber, nullptr, true, &old));
}

// A big list's rows whose texts the cell source makes: a sort keys them on
// several threads, and must order them as the comparison does, wherever
// their texts came from (made now, made and kept before, set by hand).
TEST(ListViewStore, ColumnKeysMadeOnSeveralThreadsOrderAsTheComparisons)
{
    constexpr size_t kTexts = std::size(kKeyedTexts);
    constexpr uint32_t kRows = 40000;
    // What the owner shows for a value; changed between fills, as a
    // library is between refills.
    uint32_t generation = 0;
    const auto textOf = [&generation](uint32_t data, int column) {
        const uint32_t k = data * 2654435761u + generation * 40503u;
        std::string text = kKeyedTexts[(k >> 7) % kTexts];
        if (column == 0 && (k & 3) != 0)
            text += std::to_string(k % 997); // long texts of every length past eight bytes
        return column == 1 ? std::to_string(int64_t(k % 20001) - 10000) + (k % 3 ? "" : ".5") : text;
    };
    const std::thread::id sorting = std::this_thread::get_id();
    std::atomic<bool> called { false }, firstOnSortingThread { false };
    std::atomic<int> madeElsewhere { 0 };
    LListRowStore keyed, compared;
    keyed.SetCellSource(
        [&](const LListRow& row, int column, std::string& text) {
            const bool here = std::this_thread::get_id() == sorting;
            if (!called.exchange(true))
                firstOnSortingThread = here;
            if (!here)
                ++madeElsewhere;
            text = textOf(row.ItemData(), column);
        },
        true);
    compared.SetCellSource([&](const LListRow& row, int column, std::string& text) { text = textOf(row.ItemData(), column); });
    const auto fill = [&] {
        for (LListRowStore* store : { &keyed, &compared }) {
            store->RemoveAll();
            for (uint32_t i = 0; i < kRows; ++i)
                store->AddItemMadeLater(i);
        }
        // Some texts made before the sort (drawn rows), some set by hand.
        for (int id = 1; id <= int(kRows); id += 97) {
            EXPECT_STREQ(keyed.RowOfId(id)->Text(0), compared.RowOfId(id)->Text(0));
            keyed.RowOfId(id + 1)->SetText(0, "Set By Hand");
            compared.RowOfId(id + 1)->SetText(0, "Set By Hand");
        }
    };
    const auto sortAndCompare = [&](int column, bool ascending, const char* what) {
        SCOPED_TRACE(std::string(what) + " column " + std::to_string(column) + (ascending ? " up" : " down"));
        called = false;
        madeElsewhere = 0;
        const LListKeyKind kind = column == 1 ? LListKeyKind::kNumber : LListKeyKind::kText;
        std::vector<int> keyedOld, comparedOld;
        ASSERT_TRUE(keyed.SortByKey(column, kind, Digits, ascending, &keyedOld));
        SortByComparison(compared, column, ascending, &comparedOld);
        bool same = true;
        for (int i = 0; i < int(kRows) && same; ++i)
            same = keyed.GetIDFromIndex(i) == compared.GetIDFromIndex(i);
        EXPECT_TRUE(same);
        EXPECT_EQ(keyedOld, comparedOld);
        // Made beside each other, the first on the sorting thread (the
        // owner's look-ups are ready before the others read them).
        EXPECT_GT(madeElsewhere.load(), int(kRows / 2));
        EXPECT_TRUE(called && firstOnSortingThread);
    };
    fill();
    for (int column : { 0, 1 })
        for (bool ascending : { true, false }) {
            sortAndCompare(column, ascending, "filled");
            keyed.RemoveAll(); // every key dropped: the next sort makes them all again
            compared.RemoveAll();
            fill();
        }
    // The owner's texts changed, then the list filled again.
    generation = 1;
    fill();
    sortAndCompare(0, true, "changed and refilled");
    // Keys made on several threads are kept: a few texts set since are keyed
    // again alone, on this thread.
    keyed.RowAt(5)->SetText(0, "aaa");
    compared.RowOfId(keyed.GetIDFromIndex(5))->SetText(0, "aaa");
    std::vector<int> old;
    ASSERT_TRUE(keyed.SortByKey(0, LListKeyKind::kText, Digits, false, &old));
    compared.Sort([](const LListRow& a, const LListRow& b) { return FoldedCompare(a.Text(0), b.Text(0)); }, false);
    bool same = true;
    for (int i = 0; i < int(kRows) && same; ++i)
        same = keyed.GetIDFromIndex(i) == compared.GetIDFromIndex(i);
    EXPECT_TRUE(same);
}

} // namespace
