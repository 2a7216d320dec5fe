// The library list: what a row shows, the search filter, the comparisons the
// sortable columns use, the Deck cell, and the panel under GTK: rows, search,
// numeric sort, an edited comment and a Feed To choice passed on to the
// window that holds it, and the remembered selection.
#include "LPlayList.h"
#include "LUserSetting.h"
#include "LListView.h"
#include "Screenshot.h"
#include "VAudioLibraryGui.h"
#include "VLibraryRows.h"
#include "VListViewPlaylistHandler.h"
#include "support/LibraryHostWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace libraryrows;

TEST(LibraryRows, CellsOfATrack)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        int order;
        Cells cells;
    } cases[] = {
        { "no attributes, even index", {}, 0,
          { "Unknown", "", "Unknown", "Unknown", "-Not Set-", "0", "--", "", "Deck A" } },
        { "no attributes, odd index", {}, 3,
          { "Unknown", "", "Unknown", "Unknown", "-Not Set-", "0", "--", "", "Deck B" } },
        { "a full track",
          { { "title", "T" }, { "comment", "c" }, { "artist", "A" }, { "album", "L" }, { "length", "2646000" },
            { "samplerate", "44100" }, { "playtimes", "7" }, { "bpm", "128" }, { "feedto", "None" } },
          1, { "T", "c", "A", "L", "0:01:00.0", "7", "128.00", "", "None" } },
        { "bpm up to 1, long track", { { "bpm", "0.5" }, { "length", "158760000" }, { "samplerate", "44100" } }, 2,
          { "Unknown", "", "Unknown", "Unknown", "1:00:00.0", "0", "Unknown", "", "Deck A" } },
        { "bpm not a number, no rate", { { "bpm", "--" }, { "length", "66150" } }, 2,
          { "Unknown", "", "Unknown", "Unknown", "0:00:01.5", "0", "--", "", "Deck A" } },
        { "rate 0, under a second", { { "length", "100" }, { "samplerate", "0" } }, 2,
          { "Unknown", "", "Unknown", "Unknown", "-Not Set-", "0", "--", "", "Deck A" } },
    };
    for (const Case& c : cases) {
        LPlayItem item("/x.mp3");
        for (const auto& [key, value] : c.attributes)
            item.Attributes().SetString(key, value);
        item.SetOrder(c.order);
        Cells cells;
        FormatRow(item, cells);
        EXPECT_EQ(cells, c.cells) << c.name;
    }
}

TEST(LibraryRows, SearchMatchesTitleCommentArtistAlbumInAnyCase)
{
    LPlayItem item("/x.mp3");
    item.Attributes().SetString("title", "My ABC Song");
    item.Attributes().SetString("album", "\xC3\x89T\xC3\x89"); // "ÉTÉ"
    LPlayItem bare("/y.mp3");
    struct Case {
        const char* search;
        bool item, bare;
    } cases[] = {
        { "", true, true }, { "abc", true, false }, { "ABC", true, false }, { "\xC3\xA9t\xC3\xA9", true, false },
        { "unkn", true, true }, { "zzz", false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesSearch(item, FoldCase(c.search)), c.item) << c.search;
        EXPECT_EQ(MatchesSearch(bare, FoldCase(c.search)), c.bare) << c.search;
    }
}

TEST(LibraryRows, SearchOfAWholeListAnswersInTheListsOrderAfterASort)
{
    // The items are read in memory order: the answers must still come back
    // in the list's order, which a sort has shuffled.
    LPlayList list;
    const char* titles[] = { "Alpha", "beta", "GAMMA", "delta", "Älpha" };
    for (int i = 0; i < 200; ++i)
        list.AddSingleTrack(("/t" + std::to_string(i) + ".mp3").c_str())
            .Attributes()
            .SetString("title", (std::string(titles[i % 5]) + " " + std::to_string(i)).c_str());
    std::mt19937 random(7);
    std::vector<int> orders(200);
    for (int i = 0; i < 200; ++i)
        orders[std::size_t(i)] = i;
    std::shuffle(orders.begin(), orders.end(), random);
    int at = 0;
    for (LPlayItem* item = list.GetFirst(); item; item = item->next)
        item->SetOrder(orders[std::size_t(at++)]);
    list.Sort();
    for (const char* search : { "", "alpha", "ä", "1", "gamma 1", "nothing" }) {
        const std::vector<bool> found = MatchesInChainOrder(list, FoldCase(search));
        ASSERT_EQ(found.size(), 200u) << search;
        std::size_t i = 0;
        for (const LPlayItem* item = list.GetFirst(); item; item = item->next, ++i)
            EXPECT_EQ(found[i], MatchesSearch(*item, FoldCase(search))) << search << " at " << i;
    }
}

// The packed copy of the searched texts answers as the item-by-item search
// does: made, after a title changes, through a sort that only moves orders,
// and after a delete.
TEST(LibraryRows, TheSearchIndexAnswersAsTheItemByItemSearchThroughChanges)
{
    LPlayList list;
    for (int i = 0; i < 60; ++i) {
        LItemAttributes& a = list.AddSingleTrack(("/m/" + std::to_string(i) + ".mp3").c_str()).Attributes();
        a.SetString("title", ("Song " + std::to_string(i)).c_str());
        if (i % 4 == 0)
            a.SetString("comment", "warm x");
        if (i % 7 == 0)
            a.SetString("artist", "\xc3\x84rger"); // a Latin-1 capital, folded
    }
    SearchIndex index;
    const auto check = [&](const char* when) {
        for (const char* search : { "x", "song 1", "\xc3\xa4r", "", "unknown", "g 2", "nothing" }) {
            const std::string folded = FoldCase(search);
            EXPECT_EQ(index.Matches(list, folded), MatchesInChainOrder(list, folded)) << when << ": " << search;
        }
    };
    check("made");
    EXPECT_TRUE(index.IsCurrent(list));
    list.FindByOrder(3)->Attributes().SetString("title", "Fresh x");
    EXPECT_FALSE(index.IsCurrent(list));
    check("a title changed");
    const bool current = index.IsCurrent(list); // taken from the journal
    const int n = int(list.GetCount());
    std::vector<LPlayItem*> items;
    for (LPlayItem* item = list.GetFirst(); item; item = item->next)
        items.push_back(item);
    for (int k = 0; k < n; ++k)
        items[std::size_t(k)]->SetOrder((k * 7) % n); // 7 and 60 share no factor
    list.Sort();
    EXPECT_TRUE(current);
    EXPECT_TRUE(index.IsCurrent(list)); // orders alone changed
    check("sorted");
    list.DeleteItem(list.FindByOrder(5));
    check("deleted, chain not renumbered");
    list.ReOrder();
    check("deleted and renumbered");
}

// A big library's texts are scanned in parts on several threads: every
// part's matches land at their tracks' places, in the chain's order and in a
// sorted one, as the item-by-item search finds them.
TEST(LibraryRows, TheSearchIndexScannedInPartsAnswersAsTheItemByItemSearch)
{
    constexpr int kTracks = 100000; // three parts
    LPlayList list;
    for (int i = 0; i < kTracks; ++i) {
        LItemAttributes& a = list.AddSingleTrack(("/m/" + std::to_string(i) + ".mp3").c_str()).Attributes();
        a.SetString("title", ("Song " + std::to_string(i)).c_str());
        if (i % 9 == 0)
            a.SetString("comment", "warm x");
    }
    SearchIndex index;
    const auto check = [&](const char* when) {
        // Matches in every part, in some, at the edges of the parts, in none.
        for (const char* search : { "song", "x", "song 3", "song 99999", "song 0", "song 33333", "nothing" }) {
            const std::string folded = FoldCase(search);
            const std::vector<bool> expected = MatchesInChainOrder(list, folded);
            const std::vector<bool> found = index.Matches(list, folded);
            ASSERT_EQ(found.size(), expected.size()) << when << ": " << search;
            EXPECT_TRUE(found == expected) << when << ": " << search << ", " << std::count(found.begin(), found.end(), true)
                                           << " found where " << std::count(expected.begin(), expected.end(), true);
        }
    };
    check("made");
    std::vector<LPlayItem*> items;
    for (LPlayItem* item = list.GetFirst(); item; item = item->next)
        items.push_back(item);
    for (int k = 0; k < kTracks; ++k)
        items[std::size_t(k)]->SetOrder(int32_t((uint64_t(k) * 7919u) % kTracks)); // 7919 and 100,000 share no factor
    list.Sort();
    check("sorted");
}

// What the library's journal names (imports, deletes, tag reads, edits) is
// taken into the packed texts alone: each step is followed without packing
// every track again, and the index answers as the item-by-item search.
TEST(LibraryRows, TheSearchIndexFollowsImportsDeletesAndTagReadsAlone)
{
    LPlayList list;
    const auto import = [&list](const std::string& title, const char* album) {
        LItemAttributes& a = list.AddSingleTrack(("/m/" + title + ".mp3").c_str()).Attributes();
        a.SetString("title", title.c_str());
        a.SetString("album", album);
        a.SetString("bpm", "0");
        a.SetInt("playtimes", 0);
    };
    for (int i = 0; i < 40; ++i)
        import("Song " + std::to_string(i), i % 3 ? "Night" : "Day");
    SearchIndex index;
    const char* searches[] = { "song 3", "x", "night", "unknown", "\xc3\xa4r", "128", "fresh", "" };
    const auto check = [&](const std::string& when) {
        for (const char* search : searches) {
            const std::string folded = FoldCase(search);
            EXPECT_EQ(index.Matches(list, folded), MatchesInChainOrder(list, folded)) << when << ": " << search;
        }
    };
    check("made");
    struct Step {
        const char* what;
        std::function<void()> apply;
    } steps[] = {
        { "a tag read", [&] { list.FindByOrder(3)->Attributes().SetString("title", "Brand x"); } },
        { "the same track again, its last change seen",
          [&] { list.FindByOrder(3)->Attributes().SetString("title", "Song 3 again"); } },
        { "a comment added", [&] { list.FindByOrder(30)->Attributes().SetString("comment", "\xc3\x84rger"); } },
        { "an album removed", [&] { list.FindByOrder(6)->Attributes().DeleteField("album"); } },
        { "a tempo (not searched)", [&] { list.FindByOrder(7)->Attributes().SetString("bpm", "128.00"); } },
        { "every attribute replaced", [&] {
              LHashTable table;
              table.SetString("title", "Fresh from a table");
              list.FindByOrder(8)->Attributes().Assign(table);
          } },
        { "an import", [&] {
              for (int i = 0; i < 5; ++i)
                  import("Fresh " + std::to_string(i), "Imported x");
          } },
        { "a delete, renumbered", [&] { list.RemoveSingleItem(2); } },
        { "a delete, not renumbered yet", [&] { list.DeleteItem(list.FindByOrder(10)); } },
        { "renumbered", [&] { list.ReOrder(); } },
        { "deleted, another imported (perhaps where it lay)", [&] {
              list.RemoveSingleItem(0);
              import("Fresh again", "x");
          } },
        { "imported and deleted between two keys", [&] {
              import("Gone", "Gone x");
              list.RemoveSingleItem(int(list.GetCount()) - 1);
          } },
        { "cleared attributes", [&] { list.FindByOrder(12)->Attributes().Clear(); } },
        { "sorted", [&] {
              const int n = int(list.GetCount());
              std::vector<int> map(static_cast<std::size_t>(n), 0);
              for (int k = 0; k < n; ++k)
                  map[std::size_t(k)] = n - 1 - k;
              ASSERT_TRUE(list.Renumber(map));
          } },
        { "many changes (the left texts copied together)", [&] {
              for (int round = 0; round < 20; ++round)
                  for (LPlayItem* item = list.GetFirst(); item; item = item->next)
                      item->Attributes().SetString("comment", (std::to_string(round) + " x").c_str());
          } },
    };
    for (const Step& step : steps) {
        step.apply();
        // Orders alone are no change of the texts.
        const bool ordersOnly = step.what == std::string("sorted") || step.what == std::string("renumbered");
        EXPECT_EQ(index.IsCurrent(list), ordersOnly) << step.what;
        EXPECT_TRUE(index.Follow(list)) << step.what; // what changed alone, no repack
        EXPECT_TRUE(index.IsCurrent(list)) << step.what;
        check(step.what);
    }
    // More changes than the journal keeps between two keys: packed again.
    for (int round = 0; round < 200; ++round)
        for (LPlayItem* item = list.GetFirst(); item; item = item->next) {
            item->Attributes().SetString("comment", (std::to_string(round) + " x").c_str());
            std::uint64_t end = list.JournalEnd(); // a reader that saw each change: nothing folds
            list.ChangesSince(end, [](const LPlayItemChange&) {});
        }
    EXPECT_FALSE(index.Follow(list));
    check("journal outrun");
    EXPECT_TRUE(index.IsCurrent(list));
    // Cleared and filled again: every item is new.
    list.Clear();
    EXPECT_FALSE(index.Follow(list));
    import("After clear", "x");
    check("cleared and filled");
    // Another list's journal is never taken for this one's.
    LPlayList other;
    other.AddSingleTrack("/m/0.mp3").Attributes().SetString("title", "stranger");
    EXPECT_FALSE(index.Follow(other));
}

TEST(LibraryRows, ComparisonsOrderTheSortableColumns)
{
    struct Case {
        const char* a;
        const char* b;
        int numeric, text;
    } cases[] = {
        { "9", "10", -1, 1 },       { "95.50", "120.00", -1, 1 }, { "7", "7", 0, 0 },   { "", "0", 0, -1 },
        { " -3", "2", -1, -1 },     { "1:02", "99", 1, -1 },      { "abc", "ABD", 0, -1 }, { "Zed", "alpha", 0, 1 },
        { "99999999999999999999999", "1", 1, 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareNumeric(c.a, c.b), c.numeric) << c.a << " " << c.b;
        EXPECT_EQ(CompareNumeric(c.b, c.a), -c.numeric) << c.b << " " << c.a;
        EXPECT_EQ(CompareText(c.a, c.b), c.text) << c.a << " " << c.b;
    }
    EXPECT_EQ(ReadDigits("120.50"), 12050);
    EXPECT_EQ(ReadDigits("+1:02"), 102);
    // A strict weak order: a standard sort over many equal values is safe.
    std::vector<std::string> values(2000, "5");
    for (int i = 0; i < 200; ++i)
        values[std::size_t(i * 7)] = std::to_string(i % 13);
    std::mt19937 random(7);
    std::shuffle(values.begin(), values.end(), random);
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return CompareNumeric(a.c_str(), b.c_str()) < 0; });
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
        return CompareNumeric(a.c_str(), b.c_str()) < 0;
    }));
}

TEST(LibraryRows, DeckCellAndPlayCounts)
{
    std::string cell = "B";
    cell = UpdateDeckCell(cell.c_str(), libraryrows::kDeckA, true);
    EXPECT_EQ(cell, "A+B");
    cell = UpdateDeckCell(cell.c_str(), libraryrows::kDeckB, false);
    EXPECT_EQ(cell, "A");
    cell = UpdateDeckCell(cell.c_str(), libraryrows::kDeckA, false);
    EXPECT_EQ(cell, "");
    VLVDeckPositionHelper decks(2);
    decks.ApplyToDeck(5, true);
    EXPECT_FALSE(decks.IsAppliedToDeck(5));
    EXPECT_TRUE(decks.IsAppliedToDeck(1));

    struct Typed {
        const char* text;
        bool taken;
        int value;
    } typed[] = { { "12", true, 12 }, { "12a", false, 0 }, { "", false, 0 }, { "-1", false, 0 },
                  { "2147483647", true, 2147483647 }, { "2147483648", false, 0 }, { "007", true, 7 } };
    for (const Typed& t : typed) {
        int value = 0;
        EXPECT_EQ(ParsePlayCount(t.text, value), t.taken) << t.text;
        if (t.taken) {
            EXPECT_EQ(value, t.value) << t.text;
        }
    }
    EXPECT_EQ(NextPlayCount("5"), 6);
    EXPECT_EQ(NextPlayCount("2147483646"), 0);
    EXPECT_EQ(NextPlayCount("-4"), 0);
    EXPECT_EQ(NextPlayCount("abc"), 1);
}

class LibraryPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        const char* titles[] = { "Alpha abc", "Beta", "Gamma", "Delta ABC", "Epsilon" };
        const char* counts[] = { "10", "9", "100", "2", "9" };
        for (int i = 0; i < 5; ++i) {
            LPlayItem& item = library.AddSingleTrack(("/music/" + std::to_string(i) + ".mp3").c_str());
            item.Attributes().SetString("title", titles[i]);
            item.Attributes().SetString("playtimes", counts[i]);
        }
        // The selection memory is shared by every panel; a test before this
        // one may have left rows of a list the same length selected.
        VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
        gui.CmResetTrackSelection();
        // A panel starts in the sort the last one saved; each test starts
        // from the order the tracks were added in.
        LUserSettingDeleteItem("LVAudioPlaylist", VListViewPlaylistHandler::kSortColumnSetting);
        LUserSettingDeleteItem("LVAudioPlaylist", VListViewPlaylistHandler::kSortOrderSetting);
        ASSERT_TRUE(host.OpenHost(900, 400));
        ASSERT_TRUE(gui.Init(host, library));
        gui.MovePanel(0, 0, 900, 400);
        gui.RefreshLibraryList();
        ControlTestWindow::Settle();
        list = gui.GetList();
        ASSERT_NE(list, nullptr);
    }
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->GetCount(); ++i)
            texts.push_back(list->RowAt(i)->Text(column));
        return texts;
    }

    LPlayList library;
    LibraryHostWindow host;
    VAudioLibraryGui gui { VAudioLibraryGui::kDockedListId, VAudioLibraryGui::kDockedSection };
    LListView* list = nullptr;
};

TEST_F(LibraryPanel, SearchFiltersRowsAndSaysWhenNothingMatches)
{
    EXPECT_EQ(list->GetCount(), 5);
    cairo_surface_t* surface = RenderWidget(host.GetGtkWindow());
    WriteScreenshot("LibraryPanel", surface);
    cairo_surface_destroy(surface);
    gui.SetSearchText("abc");
    gui.RefreshLibraryList();
    EXPECT_EQ(Column(kTitle), (std::vector<std::string>{ "Alpha abc", "Delta ABC" }));
    EXPECT_EQ(list->RowAt(1)->ItemData(), 3u);
    gui.SetSearchText("nothing like it");
    gui.RefreshLibraryList();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_STREQ(list->GetEmptyText(), VAudioLibraryGui::kNoTracksFoundText);
    gui.SetSearchText("");
    gui.RefreshLibraryList();
    EXPECT_STREQ(list->GetEmptyText(), VAudioPlaylistHandler::kEmptyText);
}

TEST_F(LibraryPanel, PlayCountSortsAsNumbersStablyAndReportsIt)
{
    list->HeaderSortChanged(kPlayCount, true);
    EXPECT_EQ(Column(kPlayCount), (std::vector<std::string>{ "2", "9", "9", "10", "100" }));
    EXPECT_EQ(Column(kTitle)[1], "Beta"); // equal counts keep their order
    EXPECT_EQ(Column(kTitle)[2], "Epsilon");
    EXPECT_EQ(host.Messages(64).size(), 1u);
    list->HeaderSortChanged(kTitle, false);
    EXPECT_EQ(Column(kTitle), (std::vector<std::string>{ "Gamma", "Epsilon", "Delta ABC", "Beta", "Alpha abc" }));
}

// A header sort keeps each column's keys between clicks: cells changed since
// (a play count, an edited title) and a refill over a changed library must
// still give exactly the order of the texts shown now.
TEST_F(LibraryPanel, HeaderSortsFollowCellsChangedBetweenThemAndARefill)
{
    const auto rowOfTitle = [&](const char* title) {
        for (int i = 0; i < list->GetCount(); ++i)
            if (std::string(list->RowAt(i)->Text(kTitle)) == title)
                return i;
        return -1;
    };
    list->HeaderSortChanged(kPlayCount, true);
    list->HeaderSortChanged(kTitle, true);
    EXPECT_EQ(Column(kTitle), (std::vector<std::string>{ "Alpha abc", "Beta", "Delta ABC", "Epsilon", "Gamma" }));
    // As a play and an edit leave them: the list's cells set, row by row.
    list->SetColumnString(rowOfTitle("Gamma"), kPlayCount, "1");
    list->SetColumnString(rowOfTitle("Beta"), kPlayCount, "11");
    list->SetColumnString(rowOfTitle("Alpha abc"), kTitle, "zulu");
    list->HeaderSortChanged(kPlayCount, false);
    EXPECT_EQ(Column(kPlayCount), (std::vector<std::string>{ "11", "10", "9", "2", "1" }));
    EXPECT_EQ(Column(kTitle), (std::vector<std::string>{ "Beta", "zulu", "Epsilon", "Delta ABC", "Gamma" }));
    list->HeaderSortChanged(kTitle, true);
    EXPECT_EQ(Column(kTitle), (std::vector<std::string>{ "Beta", "Delta ABC", "Epsilon", "Gamma", "zulu" }));
    // The library changes and the list is filled again: more tracks, and
    // titles that tie.
    library.FindByOrder(1)->Attributes().SetString("title", "gamma");
    for (const char* title : { "GAMMA", "alpha" })
        library.AddSingleTrack((std::string("/music/") + title + ".mp3").c_str()).Attributes().SetString("title", title);
    VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
    gui.RefreshLibraryList();
    list->HeaderSortChanged(kTitle, false);
    list->HeaderSortChanged(kTitle, true);
    // Equal texts in any letter case keep the library's order.
    EXPECT_EQ(Column(kTitle),
              (std::vector<std::string>{ "alpha", "Alpha abc", "Delta ABC", "Epsilon", "gamma", "Gamma", "GAMMA" }));
    list->HeaderSortChanged(kPlayCount, true);
    EXPECT_EQ(Column(kPlayCount), (std::vector<std::string>{ "0", "0", "2", "9", "9", "10", "100" }));
}

// A library big enough that a header click makes a column's keys on several
// threads, changed behind the panel between clicks and searches as imports,
// deletes and tag reads change it (nobody tells the panel): every sort shows
// exactly the order of the texts now, every search exactly the tracks whose
// texts match now.
TEST_F(LibraryPanel, SortsAndSearchesFollowALibraryChangedBehindThePanel)
{
    const auto import = [this](int i) {
        const int n = int((uint64_t(i) * 7919u) % 100003u);
        LItemAttributes& a = library.AddSingleTrack(("/music/big " + std::to_string(i) + ".mp3").c_str()).Attributes();
        a.SetString("title", ("Track " + std::to_string(n)).c_str());
        a.SetString("bpm", (std::to_string(80 + n % 90) + "." + std::to_string(n % 100)).c_str());
    };
    for (int i = 0; i < 20000; ++i)
        import(i);
    const auto shown = [this] {
        std::vector<uint32_t> rows;
        for (int i = 0; i < list->GetCount(); ++i)
            rows.push_back(list->RowAt(i)->ItemData());
        return rows;
    };
    // The library's orders sorted as the column's texts, ties in order.
    const auto sortedBy = [this](int column, bool ascending) {
        std::vector<std::pair<std::string, uint32_t>> cells;
        std::string text;
        for (const LPlayItem* item = library.GetFirst(); item; item = item->next) {
            FormatCell(*item, column, text);
            cells.emplace_back(text, uint32_t(item->GetOrder()));
        }
        std::stable_sort(cells.begin(), cells.end(), [&](const auto& a, const auto& b) {
            const int r = column == kBPM ? CompareNumeric(a.first.c_str(), b.first.c_str())
                                         : CompareText(a.first.c_str(), b.first.c_str());
            return ascending ? r < 0 : r > 0;
        });
        std::vector<uint32_t> orders;
        for (const auto& cell : cells)
            orders.push_back(cell.second);
        return orders;
    };
    const auto matching = [this](const char* search) {
        std::vector<uint32_t> orders;
        for (const LPlayItem* item = library.GetFirst(); item; item = item->next)
            if (MatchesSearch(*item, FoldCase(search)))
                orders.push_back(uint32_t(item->GetOrder()));
        return orders;
    };
    const auto refill = [this](const char* search) {
        VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
        gui.SetSearchText(search);
        gui.RefreshLibraryList();
    };
    refill("");
    list->HeaderSortChanged(kBPM, true);
    EXPECT_EQ(shown(), sortedBy(kBPM, true));
    refill("7");
    EXPECT_EQ(shown(), matching("7"));
    // Tag reads, an import and deletes, with nothing told.
    for (int k = 0; k < 300; ++k) {
        LItemAttributes& a = library.FindByOrder(k * 61)->Attributes();
        a.SetString("title", k % 2 ? "Re-read 77" : "Re-read");
        a.SetString("bpm", std::to_string(200 - k % 7).c_str());
    }
    for (int i = 20000; i < 20040; ++i)
        import(i);
    for (int k = 0; k < 25; ++k)
        library.RemoveSingleItem(k * 500);
    refill("7");
    EXPECT_EQ(shown(), matching("7"));
    refill("re-read");
    EXPECT_EQ(shown(), matching("re-read"));
    EXPECT_GT(list->GetCount(), 250);
    // Filled again over the changed library: the next clicks make their keys anew.
    refill("");
    list->HeaderSortChanged(kTitle, false);
    EXPECT_EQ(shown(), sortedBy(kTitle, false));
    list->HeaderSortChanged(kBPM, true);
    EXPECT_EQ(shown(), sortedBy(kBPM, true));
}

// A cell set on a shown row is drawn again: the row's own strip of the view
// is invalidated, nothing else; a row scrolled out of sight invalidates
// nothing.
TEST_F(LibraryPanel, ASetCellRedrawsItsRowsStripAlone)
{
    for (int i = 5; i < 400; ++i)
        library.AddSingleTrack(("/music/" + std::to_string(i) + ".mp3").c_str()).Attributes().SetString("title", "T");
    VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
    gui.RefreshLibraryList();
    ControlTestWindow::Settle();
    GtkTreeView* view = GTK_TREE_VIEW(list->GetView());
    GdkWindow* rows = gtk_tree_view_get_bin_window(view);
    ASSERT_NE(rows, nullptr);
    const auto pending = [rows] {
        cairo_region_t* region = gdk_window_get_update_area(rows); // taken: nothing is left pending
        cairo_rectangle_int_t box { 0, 0, 0, 0 };
        if (region != nullptr) {
            cairo_region_get_extents(region, &box);
            cairo_region_destroy(region);
        }
        return box;
    };
    pending();
    for (const int row : { 0, 3 }) {
        ASSERT_TRUE(list->SetColumnString(row, kComment, ("changed " + std::to_string(row)).c_str()));
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        GdkRectangle strip {};
        gtk_tree_view_get_background_area(view, path, nullptr, &strip);
        gtk_tree_path_free(path);
        const cairo_rectangle_int_t box = pending();
        EXPECT_GT(strip.height, 0);
        EXPECT_EQ(box.y, strip.y) << row;
        EXPECT_EQ(box.height, strip.height) << row;
        EXPECT_GE(box.width, strip.width) << row;
    }
    ASSERT_TRUE(list->SetColumnString(390, kComment, "out of sight"));
    EXPECT_EQ(pending().height, 0);
    EXPECT_STREQ(list->RowAt(390)->Text(kComment), "out of sight");
}

TEST_F(LibraryPanel, AnEditedCommentAndAFeedToChoiceGoToTheHost)
{
    ASSERT_TRUE(list->BeginEdit(2, kComment));
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(host.GetGtkWindow()));
    ASSERT_TRUE(focus != nullptr && GTK_IS_ENTRY(focus));
    gtk_entry_set_text(GTK_ENTRY(focus), "great & loud <live>");
    g_signal_emit_by_name(focus, "activate");
    const auto edits = host.Messages(14);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].a, 2);
    EXPECT_EQ(edits[0].text, "great & loud <live>");
    const auto states = host.Messages(41);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].a, 0);
    EXPECT_EQ(states[1].a, 1);

    gui.EvLVDropDownSelectionChanged(gui.GetListId(), 3, kFeedTo, 0, "None");
    gui.EvLVDropDownSelectionChanged(gui.GetListId(), 1, kFeedTo, 2, "Deck B");
    const auto feeds = host.Messages(40);
    ASSERT_EQ(feeds.size(), 2u);
    EXPECT_EQ(feeds[0].a, 3);
    EXPECT_EQ(feeds[0].b, 9);
    EXPECT_EQ(feeds[1].b, 1);
    EXPECT_EQ(Column(kFeedTo)[3], "None");
}

TEST_F(LibraryPanel, TheSelectionSurvivesASearchAndARefresh)
{
    list->SetSel(1, true);
    list->SetSel(3, true);
    ControlTestWindow::Settle();
    EXPECT_TRUE(VAudioLibraryGui::IsTrackSelected(1));
    EXPECT_TRUE(VAudioLibraryGui::IsTrackSelected(3));
    gui.SetSearchText("abc");
    gui.RefreshLibraryList();
    EXPECT_FALSE(list->GetSel(0));
    EXPECT_TRUE(list->GetSel(1)); // "Delta ABC", item 3
    gui.SetSearchText("");
    gui.RefreshLibraryList();
    EXPECT_TRUE(list->GetSel(1));
    EXPECT_TRUE(list->GetSel(3));
    EXPECT_FALSE(list->GetSel(0));
    // Every track selected: every row shown stays selected through a search.
    list->SelectAll();
    ControlTestWindow::Settle();
    gui.SetSearchText("abc");
    gui.RefreshLibraryList();
    EXPECT_EQ(list->GetSelCount(), 2);
    EXPECT_EQ(list->GetSelectedIndexes(), (std::vector<int>{ 0, 1 }));
    gui.SetSearchText("");
    gui.RefreshLibraryList();
    EXPECT_EQ(list->GetSelCount(), 5);
    list->SetCurSel(-1);
    ControlTestWindow::Settle();
    gui.SetSearchText("abc");
    gui.RefreshLibraryList();
    EXPECT_EQ(list->GetSelCount(), 0);
    // Order indexes past the memory are neither read nor written.
    VAudioLibraryGui::SetTrackSelected(1000, true);
    EXPECT_FALSE(VAudioLibraryGui::IsTrackSelected(1000));
    EXPECT_FALSE(VAudioLibraryGui::IsTrackSelected(-1));
}

// Select All, then searches whose rows the view keeps and ones it builds
// anew: every row shown stays selected, in the list and in the view's own
// count, and clearing brings every track back selected. A part selected
// stays exactly those tracks wherever their rows fall: rows the view keeps by
// place never carry another track's selection.
TEST_F(LibraryPanel, EveryTrackSelectedStaysSelectedThroughSearchesAndAPartStaysThatPart)
{
    for (int i = 5; i < 80; ++i)
        library.AddSingleTrack(("/music/" + std::to_string(i) + ".mp3").c_str())
            .Attributes()
            .SetString("title", ((i % 3 != 0 ? "Song " : "Tune x ") + std::to_string(i)).c_str());
    VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
    gui.RefreshLibraryList();
    ASSERT_EQ(list->GetCount(), 80);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list->GetView()));
    const auto search = [&](const char* text) {
        gui.SetSearchText(text);
        gui.RefreshLibraryList();
        ControlTestWindow::Settle();
    };
    // Kept, kept, built anew, anew (cleared), anew, anew, none, anew.
    const char* searches[] = { "song", "x", "song 1", "", "tune", "", "nothing like it", "" };
    list->SelectAll();
    ControlTestWindow::Settle();
    for (const char* text : searches) {
        search(text);
        std::vector<int> every(std::size_t(list->GetCount()));
        std::iota(every.begin(), every.end(), 0);
        EXPECT_EQ(list->GetSelectedIndexes(), every) << text;
        EXPECT_EQ(list->GetSelCount(), list->GetCount()) << text;
        EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), list->GetCount()) << text;
    }
    for (int order = 0; order < 80; ++order)
        EXPECT_TRUE(VAudioLibraryGui::IsTrackSelected(order)) << order;

    // The first ten tracks only.
    list->SetSelEach([](int i) { return i < 10; });
    ControlTestWindow::Settle();
    for (const char* text : searches) {
        search(text);
        std::vector<int> expected;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->RowAt(i)->ItemData() < 10)
                expected.push_back(i);
        EXPECT_EQ(list->GetSelectedIndexes(), expected) << text;
        EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), int(expected.size())) << text;
    }
}

// The view's own count of its rows, not the model's (its selection clears).
int ViewRowCount(GtkTreeView* view)
{
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    gtk_tree_selection_select_all(selection);
    const int count = gtk_tree_selection_count_selected_rows(selection);
    gtk_tree_selection_unselect_all(selection);
    return count;
}

// After each refill the view itself holds exactly the list's rows (it keeps
// hold of them through a refill and is told only how the count changed), the
// rows are the matching tracks in the library's order, whether or not the
// chain is in order-index order, and the sort arrow stays drawn.
TEST_F(LibraryPanel, RefillsShowExactlyTheMatchingTracksInTheLibrarysOrder)
{
    GtkTreeView* view = GTK_TREE_VIEW(list->GetView());
    const auto viewRows = [&] { return ViewRowCount(view); };
    const auto arrows = [&] {
        int shown = 0;
        GList* columns = gtk_tree_view_get_columns(view);
        for (GList* at = columns; at; at = at->next)
            shown += gtk_tree_view_column_get_sort_indicator(GTK_TREE_VIEW_COLUMN(at->data)) ? 1 : 0;
        g_list_free(columns);
        return shown;
    };
    for (int i = 5; i < 80; ++i)
        library.AddSingleTrack(("/music/" + std::to_string(i) + ".mp3").c_str())
            .Attributes()
            .SetString("title", ((i % 3 != 0 ? "Song " : "Tune x ") + std::to_string(i)).c_str());
    const int n = int(library.GetCount());
    VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
    // Orders turned about: each item k takes n-1-k.
    std::vector<LPlayItem*> items;
    for (LPlayItem* item = library.GetFirst(); item; item = item->next)
        items.push_back(item);
    for (int k = 0; k < n; ++k)
        items[std::size_t(k)]->SetOrder(n - 1 - k);
    list->HeaderSortChanged(kTitle, true);
    ASSERT_EQ(arrows(), 1);
    for (const bool sorted : { false, true }) {
        if (sorted)
            library.Sort(); // the chain now runs in order-index order
        ASSERT_EQ(library.ItemsInOrderIfChainIs() != nullptr, sorted);
        for (const char* search :
             { "x", "", "song", "", "song 1", "song", "nothing like it", "", "TUNE", "x", "" }) {
            gui.SetSearchText(search);
            gui.RefreshLibraryList();
            std::vector<uint32_t> expected;
            for (const LPlayItem* item = library.GetFirst(); item; item = item->next)
                if (MatchesSearch(*item, FoldCase(search)))
                    expected.push_back(uint32_t(item->GetOrder()));
            std::vector<uint32_t> shown;
            for (int i = 0; i < list->GetCount(); ++i)
                shown.push_back(list->RowAt(i)->ItemData());
            EXPECT_EQ(shown, expected) << search << (sorted ? " sorted" : "");
            EXPECT_EQ(viewRows(), list->GetCount()) << search << (sorted ? " sorted" : "");
            EXPECT_EQ(arrows(), 1) << search;
            if (!expected.empty()) {
                EXPECT_EQ(std::string(list->RowAt(0)->Text(kTitle)),
                          library.FindByOrder(int32_t(expected[0]))->Attributes().GetParm("title", ""));
            }
        }
    }
}

// Many new rows reach the view over several turns of the loop, while the
// list holds them all at once: once the loop ran the view holds every row,
// in the library's order. A search typed meanwhile starts from the rows
// handed so far and shows exactly its tracks; a Select All, or a selected
// track beyond the rows handed, hands over the rest at once.
TEST_F(LibraryPanel, ManyNewRowsReachTheViewOverTurnsOfTheLoopCompleteAndInOrder)
{
    GtkTreeView* view = GTK_TREE_VIEW(list->GetView());
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    const auto viewRows = [&] { return ViewRowCount(view); };
    const int n = 3 * LListView::kRowsHandedAtOnce + 500;
    for (int i = 5; i < n; ++i)
        library.AddSingleTrack(("/music/" + std::to_string(i) + ".mp3").c_str())
            .Attributes()
            .SetString("title", ((i % 3 != 0 ? "Song " : "Tune x ") + std::to_string(i)).c_str());
    VAudioLibraryGui::ResizeTrackSelectionVector(library.GetCount());
    const auto shownInOrder = [&](const char* search) {
        std::vector<uint32_t> expected, shown;
        for (const LPlayItem* item = library.GetFirst(); item; item = item->next)
            if (MatchesSearch(*item, FoldCase(search)))
                expected.push_back(uint32_t(item->GetOrder()));
        for (int i = 0; i < list->GetCount(); ++i)
            shown.push_back(list->RowAt(i)->ItemData());
        return shown == expected;
    };
    const auto handed = [&] { return !list->IsHandingRows(); };

    gui.RefreshLibraryList();
    EXPECT_EQ(list->GetCount(), n);
    EXPECT_TRUE(shownInOrder(""));
    ASSERT_TRUE(list->IsHandingRows());
    EXPECT_LT(viewRows(), n);
    ASSERT_TRUE(RunLoopUntil(handed, 60000));
    EXPECT_EQ(viewRows(), n);
    EXPECT_TRUE(shownInOrder(""));
    EXPECT_STREQ(list->RowAt(n - 1)->Text(kTitle), ("Song " + std::to_string(n - 1)).c_str());

    // A search while rows are handed, then its clearing, then the rest.
    gui.SetSearchText("");
    gui.SetSearchText("nothing like it");
    gui.RefreshLibraryList();
    gui.SetSearchText("");
    gui.RefreshLibraryList();
    ASSERT_TRUE(list->IsHandingRows());
    for (const char* search : { "tune", "song 1", "" }) {
        gui.SetSearchText(search);
        gui.RefreshLibraryList();
        EXPECT_TRUE(shownInOrder(search)) << search;
        ASSERT_TRUE(RunLoopUntil(handed, 60000)) << search;
        EXPECT_EQ(viewRows(), list->GetCount()) << search;
        EXPECT_TRUE(shownInOrder(search)) << search;
    }

    // Select All while rows are handed selects every row.
    gui.SetSearchText("nothing like it");
    gui.RefreshLibraryList();
    gui.SetSearchText("");
    gui.RefreshLibraryList();
    ASSERT_TRUE(list->IsHandingRows());
    list->SelectAll();
    EXPECT_FALSE(list->IsHandingRows());
    EXPECT_EQ(list->GetSelCount(), n);
    EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), n);

    // A remembered selection beyond the first part comes back with its rows.
    list->SetCurSel(-1);
    gui.SetSearchText("nothing like it");
    gui.RefreshLibraryList();
    VAudioLibraryGui::SetTrackSelected(n - 2, true);
    gui.SetSearchText("");
    gui.RefreshLibraryList();
    EXPECT_FALSE(list->IsHandingRows());
    EXPECT_EQ(list->GetSelectedIndexes(), (std::vector<int> { n - 2 }));
    EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 1);
}

TEST_F(LibraryPanel, DeckCellsFollowTheDecks)
{
    gui.UpdateDeckColumn(2, libraryrows::kDeckB, true);
    gui.UpdateDeckColumn(2, libraryrows::kDeckA, true);
    EXPECT_EQ(Column(kDeck)[2], "A+B");
    gui.UpdateDeckColumn(2, libraryrows::kDeckB, false);
    EXPECT_EQ(Column(kDeck)[2], "A");
    EXPECT_EQ(Column(kDeck)[1], "");
}

TEST_F(LibraryPanel, ARowDragAndAPressInTheListReachTheHost)
{
    GtkWidget* view = list->GetView();
    // A press in the list and its release: commands 1870 and 1871.
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->any.window = GDK_WINDOW(g_object_ref(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view))));
    press->any.send_event = TRUE;
    press->button.button = 1;
    press->button.x = press->button.y = 5;
    gdk_event_set_device(press, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(view, press);
    EXPECT_EQ(host.commands, (std::vector<int> { VListViewPlaylistHandler::kCmdButtonDown }));

    // The drag that follows: 43 as it starts, 44 with the pointer's screen
    // point, and 45 that ends it (the release it swallowed goes out too).
    GList* atoms = g_list_append(nullptr, gdk_atom_intern_static_string(LListView::kRowDragTarget));
    GdkDragContext* drag = gdk_drag_begin(gtk_widget_get_window(host.GetRootView()), atoms);
    g_list_free(atoms);
    ASSERT_NE(drag, nullptr);
    GdkDevice* pointer = gdk_drag_context_get_device(drag);
    gdk_device_warp(pointer, gdk_screen_get_default(), 10, 10);
    ControlTestWindow::Settle();
    gui.DragSignal(LListViewDragHandler::kDragBegin, drag, 0);
    ASSERT_EQ(host.Messages(43).size(), 1u);
    gdk_device_warp(pointer, gdk_screen_get_default(), 210, 120);
    auto movedThere = [&] {
        const auto moves = host.Messages(44);
        return !moves.empty() && moves.back().a == 210 && moves.back().b == 120;
    };
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!movedThere() && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    EXPECT_TRUE(movedThere());
    gui.DragSignal(LListViewDragHandler::kDragFailed, drag, GTK_DRAG_RESULT_NO_TARGET);
    gui.DragSignal(LListViewDragHandler::kDragEnd, drag, 0);
    ASSERT_EQ(host.Messages(45).size(), 1u);
    EXPECT_EQ(host.Messages(45)[0].a, 210);
    EXPECT_EQ(host.commands, (std::vector<int> { VListViewPlaylistHandler::kCmdButtonDown,
                                                 VListViewPlaylistHandler::kCmdButtonUp }));

    // Rows another target took: the end carries no point anything lies under.
    gui.DragSignal(LListViewDragHandler::kDragBegin, drag, 0);
    gui.DragSignal(LListViewDragHandler::kDragEnd, drag, 0);
    ASSERT_EQ(host.Messages(45).size(), 2u);
    EXPECT_EQ(host.Messages(45)[1].a, VListViewPlaylistHandler::kNoDropPoint);
    EXPECT_EQ(host.Messages(45)[1].b, VListViewPlaylistHandler::kNoDropPoint);
    gdk_event_free(press);
    g_object_unref(drag);
}

} // namespace
