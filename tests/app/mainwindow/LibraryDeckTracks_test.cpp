// The audio library and the decks in the window the program builds: what a
// deck writes (cue points, beat loops, play counts, BPM edits) lands on the
// track in the deck through every sort, move, removal and import; a folder
// is added whole with one report; the order shown is the order saved,
// exported and restored; exports name the tracks' own files in the form the
// typed name asks for.
#include "DJConsole.h"
#include "DJDeck.h"
#include "DeckCues.h"
#include "FileConversion.h"
#include "LAlert.h"
#include "LFileNavigationDialog.h"
#include "LInfoBarBase.h"
#include "LListView.h"
#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"
#include "MainMenuTable.h"
#include "VITunesDialog.h"
#include "VLibraryRows.h"
#include "support/ModalTestSupport.h"
#include "support/FileText.h"
#include "support/LoadTestWindow.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// What the next file chooser answers: these paths and this filter row, or
// Cancel when empty.
struct NextChoice {
    static std::vector<std::string>& Paths()
    {
        static std::vector<std::string> paths;
        return paths;
    }
    static int& Filter()
    {
        static int filter = 0;
        return filter;
    }
};

LFileNavigationDialog::Answer FakeChooser(LFileNavigationDialog&, LWindow*)
{
    LFileNavigationDialog::Answer answer;
    answer.accepted = !NextChoice::Paths().empty();
    for (const std::string& path : NextChoice::Paths())
        answer.items.push_back({ path, path, true });
    answer.filterIndex = NextChoice::Filter();
    NextChoice::Paths().clear();
    NextChoice::Filter() = 0;
    return answer;
}

class LibraryDeckTracks : public LoadTestFixture {
protected:
    void SetUp() override
    {
        LUserSettingSetString("Settings", "DontShowDuplicateAudioFileWarning", "1");
        LUserSettingDeleteItem("LVAudioPlaylist", "SortColumn");
        LUserSettingDeleteItem("LVAudioPlaylist", "SortOrder");
        LoadTestFixture::SetUp();
        // After the window is up: its start installs the real chooser.
        previous = LFileNavigationDialog::GetChooser();
        LFileNavigationDialog::SetChooser(FakeChooser);
    }
    void TearDown() override
    {
        LoadTestFixture::TearDown();
        if (previous != nullptr)
            LFileNavigationDialog::SetChooser(previous);
        for (const char* name : { "DontShowDuplicateAudioFileWarning", "LoadFromFolder", "NotWarnWhenRemovingTracks" })
            LUserSettingDeleteItem("Settings", name);
        LUserSettingDeleteItem("LVAudioPlaylist", "SortColumn");
        LUserSettingDeleteItem("LVAudioPlaylist", "SortOrder");
    }

    // Adds files the way "Add Music File(s)..." does.
    void AddFiles(const std::vector<std::string>& paths)
    {
        NextChoice::Paths() = paths;
        main.Command(MainDialog::kCmdAddMusicFiles, 0);
    }
    LListView& List() { return *main.GetVisibleLibraryGui().GetList(); }
    // The titles as the user sees them, top row first.
    std::vector<std::string> ShownTitles()
    {
        std::vector<std::string> titles;
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(List().GetView()));
        GtkTreeIter iter;
        for (bool more = gtk_tree_model_get_iter_first(model, &iter); more;
             more = gtk_tree_model_iter_next(model, &iter)) {
            int id = 0;
            gtk_tree_model_get(model, &iter, 0, &id, -1);
            std::string title = "?";
            for (int i = 0; i < List().GetCount(); ++i)
                if (List().GetIDFromIndex(i) == id)
                    title = List().RowAt(i)->Text(libraryrows::kTitle);
            titles.push_back(title);
        }
        return titles;
    }
    // The column the header's arrow stands on and its direction ("Title v"
    // descending, "Title ^" ascending), as GTK shows it; "" without one.
    static std::string Arrow(LListView& list)
    {
        std::string arrow;
        GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(list.GetView()));
        for (GList* l = columns; l != nullptr; l = l->next) {
            GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(l->data);
            if (!gtk_tree_view_column_get_sort_indicator(column))
                continue;
            const char* title = gtk_tree_view_column_get_title(column);
            arrow += std::string(title ? title : "?") +
                     (gtk_tree_view_column_get_sort_order(column) == GTK_SORT_DESCENDING ? " v" : " ^");
        }
        g_list_free(columns);
        return arrow;
    }
    void Search(const char* text)
    {
        main.GetVisibleLibraryGui().SetSearchText(text);
        main.RefreshAudioLibrary();
    }
    std::vector<std::string> LibraryTitles()
    {
        std::vector<std::string> titles;
        for (const LPlayItem* item = main.GetAudioLibrary().GetFirst(); item; item = item->next)
            titles.push_back(item->Attributes().GetParm("title", ""));
        return titles;
    }
    const LPlayItem* ItemOf(const std::string& path) { return main.GetAudioLibrary().FindByPath(path.c_str()); }
    std::string Attribute(const std::string& path, const char* name)
    {
        const LPlayItem* item = ItemOf(path);
        return item != nullptr ? item->Attributes().GetParm(name, "") : "<gone>";
    }
    // The paths of the items carrying the attribute with a value other than
    // the one every untouched track has.
    std::vector<std::string> Carrying(const char* name, const char* untouched)
    {
        std::vector<std::string> paths;
        for (const LPlayItem* item = main.GetAudioLibrary().GetFirst(); item; item = item->next) {
            const char* value = item->Attributes().GetParm(name, untouched);
            if (std::strcmp(value, untouched) != 0)
                paths.push_back(item->Path());
        }
        return paths;
    }
    int RowOf(const std::string& path)
    {
        const LPlayItem* item = ItemOf(path);
        return item != nullptr ? List().FindItemData(uint32_t(item->GetOrder())) : -1;
    }
    void SelectOnly(const std::string& path)
    {
        for (int i = 0; i < List().GetCount(); ++i)
            List().SetSel(i, false);
        List().SetSel(RowOf(path), true);
    }
    std::string InfoBarText()
    {
        return std::string(main.GetInfoBar().IsShown() ? "" : "(hidden) ") + main.GetInfoBar().GetMessage();
    }

    LFileNavigationDialog::Chooser previous = nullptr;
};

} // namespace

// Deck A holds X and deck B holds Y; after each change of the library a cue
// point, a beat loop, a play and a BPM edit on each deck land on X and Y and
// on nothing else, in memory and in the file written.
TEST_F(LibraryDeckTracks, WhatADeckWritesLandsOnItsOwnTrackThroughEveryChange)
{
    std::vector<std::string> files;
    for (const char* name : { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot" })
        files.push_back(MakeTone(std::string(name) + ".wav", 440, 2));
    const std::string m3u = folder + "/more.m3u";
    const std::string golf = MakeTone("golf.wav", 330, 2), hotel = MakeTone("hotel.wav", 550, 2);
    { std::ofstream(m3u) << "golf.wav\nhotel.wav\n"; }

    // Removes the first (or last) track that is in neither deck.
    const auto RemoveOther = [&](bool first) {
        const LPlayItem* pick = nullptr;
        for (const LPlayItem* item = main.GetAudioLibrary().GetFirst(); item; item = item->next)
            if (item->Path() != files[0] && item->Path() != files[1] && (pick == nullptr || !first))
                pick = item;
        ASSERT_NE(pick, nullptr);
        SelectOnly(pick->Path());
        main.Command(MainDialog::kCmdRemoveFiles, 0);
    };
    using Change = std::function<void()>;
    const auto sortBy = [&](int column, bool ascending) {
        return Change([&, column, ascending] {
            List().HeaderSortChanged(column, ascending);
            RunLoopUntil([] { return false; }, 50);
        });
    };
    const struct {
        const char* name;
        Change change;
    } rows[] = {
        { "sort by title, descending", sortBy(libraryrows::kTitle, false) },
        { "sort by comment", sortBy(libraryrows::kComment, true) },
        { "sort by artist, descending", sortBy(libraryrows::kArtist, false) },
        { "sort by album", sortBy(libraryrows::kAlbum, true) },
        { "sort by length, descending", sortBy(libraryrows::kLength, false) },
        { "sort by play count", sortBy(libraryrows::kPlayCount, true) },
        { "sort by BPM, descending", sortBy(libraryrows::kBPM, false) },
        { "sort by deck", sortBy(libraryrows::kDeck, true) },
        { "drag the first row to the last", [&] { main.EvInterWinMessage(39, 0, long(main.GetAudioLibrary().GetCount() - 1)); } },
        { "drag the last row to the first", [&] { main.EvInterWinMessage(39, long(main.GetAudioLibrary().GetCount() - 1), 0); } },
        { "remove a track above a deck's track", [&] { RemoveOther(true); } },
        { "remove a track below a deck's track", [&] { RemoveOther(false); } },
        { "import a playlist while loaded",
          [&] {
              NextChoice::Paths() = { m3u };
              main.Command(MainDialog::kCmdAddPlaylist, 0);
          } },
    };

    AddFiles(files);
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), files.size());
    // Distinct values in every sortable column, none in title order.
    const char* comments[] = { "m", "z", "a", "q", "c", "k" };
    int n = 0;
    for (LPlayItem* item = main.GetAudioLibrary().GetFirst(); item; item = item->next, ++n) {
        LItemAttributes& a = item->Attributes();
        a.SetString("comment", comments[n]);
        a.SetString("artist", comments[(n + 2) % 6]);
        a.SetString("album", comments[(n + 4) % 6]);
        a.SetInt("length", 88200 + 100 * ((n * 5) % 6));
        a.SetInt("playtimes", (n * 7) % 6);
        a.SetString("bpm", (std::to_string(100 + (n * 11) % 6) + ".00").c_str());
    }
    main.RefreshAudioLibrary();
    const std::string& x = files[0];
    const std::string& y = files[1];
    main.CmAddTrackToDeck(0, ItemOf(x)->GetOrder());
    main.CmAddTrackToDeck(1, ItemOf(y)->GetOrder());
    DJDeck& deckA = *main.GetConsole().GetDeck(kDeckA);
    DJDeck& deckB = *main.GetConsole().GetDeck(kDeckB);
    ASSERT_TRUE(deckA.IsLoaded() && deckB.IsLoaded());
    ASSERT_STREQ(deckB.GetSourcePath(), y.c_str());

    unsigned long cue = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        ASSERT_TRUE(ItemOf(x) && ItemOf(y));
        // A cue point on each deck ("5" on A, "1" on B, as the keys do).
        main.DeckSeek(int(4410 * (cue + 1)), &deckA);
        main.DeckSeek(int(4410 * (cue + 2)), &deckB);
        const std::string posName = "cuemarkpos" + std::to_string(cue);
        // A cue set in an earlier round is cleared first (so the key sets it).
        main.GetDeckCues().ClearCue(0, int(cue));
        main.GetDeckCues().ClearCue(1, int(cue));
        main.Command(MainCommand::kFirstDeckCueA + int(cue), 0);
        main.Command(MainCommand::kFirstDeckCueB + int(cue), 0);
        std::vector<std::string> expected = { x, y };
        std::vector<std::string> got = Carrying(posName.c_str(), "-1");
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "the cue points of the two decks";
        // A play counted on deck B (message 16) goes to Y only.
        const std::string before = Attribute(y, "playtimes");
        main.EvInterWinMessage(16, 1, 0);
        EXPECT_EQ(std::stoi(Attribute(y, "playtimes")), std::stoi(before) + 1);
        // Edit BPM of deck A (command 1515) edits X.
        main.editedBpm = 90.0 + double(cue);
        main.Command(1515, 0);
        char bpm[16];
        std::snprintf(bpm, sizeof bpm, "%3.2f", main.editedBpm);
        EXPECT_EQ(Attribute(x, "bpm"), bpm);
        EXPECT_EQ(Carrying("bpm", "").size(), main.GetAudioLibrary().GetCount());
        int edited = 0;
        for (const LPlayItem* item = main.GetAudioLibrary().GetFirst(); item; item = item->next)
            edited += std::strcmp(item->Attributes().GetParm("bpm", ""), bpm) == 0;
        EXPECT_EQ(edited, 1) << "only the deck's track took the edit";
        // The Deck cells follow their tracks.
        EXPECT_STREQ(List().RowAt(RowOf(x))->Text(libraryrows::kDeck), "A");
        EXPECT_STREQ(List().RowAt(RowOf(y))->Text(libraryrows::kDeck), "B");
        cue = (cue + 1) % 8;
    }
    EXPECT_TRUE(ItemOf(golf) && ItemOf(hotel)) << "the import went in";

    // What the file keeps after a restart: the cue points on X and Y.
    ASSERT_TRUE(main.SaveDJLibrary());
    LPlayList reread;
    LProcessInterfaceVoid job;
    std::string error;
    ASSERT_TRUE(reread.Load(job, MainDialog::GetLibraryFilePath().c_str(), error)) << error;
    for (const LPlayItem* item = reread.GetFirst(); item; item = item->next) {
        const bool deckTrack = item->Path() == x || item->Path() == y;
        EXPECT_EQ(std::strcmp(item->Attributes().GetParm("cuemarkpos4", "-1"), "-1") != 0, deckTrack) << item->Path();
    }
}

// With deck A's track removed from the library (and still in the deck), its
// cue point, play count and BPM edit write nothing to any other track and
// the window says why.
// Remove File(s) (BackSpace) asks first, with the box that silences it; a
// "no" keeps the track with all it holds; after a removal the row below (the
// last row at the end) is selected, so a second BackSpace never hits a row
// the list jumped to.
TEST_F(LibraryDeckTracks, RemovingAsksFirstAndSelectsTheNeighbouringRow)
{
    LUserSettingDeleteItem("Settings", "NotWarnWhenRemovingTracks");
    std::vector<std::string> files;
    for (const char* name : { "one", "two", "three", "four", "five" })
        files.push_back(MakeTone(std::string(name) + ".wav", 440, 1));
    AddFiles(files);
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), 5u);
    const auto selectedTitles = [&] {
        std::vector<std::string> titles;
        for (const LPlayItem* item : main.GetSelectedLibraryItems())
            titles.push_back(item->Attributes().GetParm("title", ""));
        return titles;
    };
    const std::vector<std::string> none;
    main.checkAlerts.clear();

    SelectOnly(files[1]);
    main.checkAnswer = 2; // Cancel
    main.Command(MainDialog::kCmdRemoveFiles, 0);
    ASSERT_EQ(main.checkAlerts, std::vector<std::string> { "Remove from Library" });
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 5u) << "a no removes nothing";
    EXPECT_NE(ItemOf(files[1]), nullptr);

    main.checkAnswer = 1;
    main.checkTicked = true; // "Do not warn me again"
    main.Command(MainDialog::kCmdRemoveFiles, 0);
    EXPECT_EQ(ItemOf(files[1]), nullptr);
    EXPECT_EQ(selectedTitles(), std::vector<std::string> { "three" });
    EXPECT_EQ(Setting("NotWarnWhenRemovingTracks"), "1");

    // Silenced: the next removal takes the neighbour without a question.
    main.Command(MainDialog::kCmdRemoveFiles, 0);
    EXPECT_EQ(main.checkAlerts.size(), 2u);
    EXPECT_EQ(ItemOf(files[2]), nullptr);
    EXPECT_EQ(selectedTitles(), std::vector<std::string> { "four" });
    SelectOnly(files[4]);
    main.Command(MainDialog::kCmdRemoveFiles, 0);
    EXPECT_EQ(selectedTitles(), std::vector<std::string> { "four" }) << "the new last row";
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 2u);
}

// Clear All Files while a deck plays in Safe Live Mode is refused before its
// question: every track stays, the deck keeps its track and the strip says why.
TEST_F(LibraryDeckTracks, ClearAllFilesWhileADeckPlaysInSafeLiveModeIsRefusedBeforeItsQuestion)
{
    std::vector<std::string> files;
    for (const char* name : { "one", "two" })
        files.push_back(MakeTone(std::string(name) + ".wav", 440, 20));
    AddFiles(files);
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), 2u);
    main.CmAddTrackToDeck(0, ItemOf(files[0])->GetOrder());
    main.CmPlayDeck(0);
    ASSERT_TRUE(main.GetConsole().IsDeckPlaying(0));
    main.Command(MainCommand::kSafeLiveMode, 0);
    ASSERT_TRUE(main.GetCommandState().safeLiveMode);
    // A question asked would wait for its answer: it is cancelled, and told.
    bool asked = false;
    const guint guard = g_timeout_add(
        3000,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            LAlert::CancelAll();
            return G_SOURCE_REMOVE;
        },
        &asked);
    main.Command(MainDialog::kCmdClearFiles, 0);
    if (!asked)
        g_source_remove(guard);
    EXPECT_FALSE(asked) << "the question came up";
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 2u);
    EXPECT_TRUE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());
    EXPECT_TRUE(main.GetConsoleStrip().IsSafeModeTipShown());
    main.Command(MainCommand::kSafeLiveMode, 0);
    main.CmPauseDeck(0);
}

// "Edit BPM of a Track" on a converted track's own file starts from the tempo
// the library shows, and the tempo set lands on the library's track.
TEST_F(LibraryDeckTracks, EditBPMOfATrackOnAConvertedFileStartsFromTheLibrarysTempo)
{
    const std::string flac = MakeTone("tune.flac", 440, 1);
    char cached[kMaxPathBytes] = {};
    FileConversion::MakeCachedPath(cached, flac.c_str());
    ASSERT_NE(cached[0], 0);
    AddTrack(cached, flac, "Tune", "100.0");
    main.editedBpm = 123.5;
    NextChoice::Paths() = { flac };
    main.Command(MainDialog::kCmdEditTrackBPM, 0);
    ASSERT_EQ(main.bpmDialogs, 1);
    EXPECT_DOUBLE_EQ(main.shownBpm, 100.0);
    EXPECT_DOUBLE_EQ(std::strtod(Attribute(cached, "bpm").c_str(), nullptr), 123.5);
    EXPECT_EQ(List().RowAt(RowOf(cached))->Text(libraryrows::kBPM), std::string("123.50"));
}

// After a removal the rows shown stay where they were, with the neighbouring
// row selected: the list does not jump, so the next click lands where the
// user looks.
TEST_F(LibraryDeckTracks, RemovingKeepsTheRowsShownWhereTheyWere)
{
    LUserSettingSetString("Settings", "NotWarnWhenRemovingTracks", "1");
    std::vector<std::string> paths;
    for (int i = 0; i < 150; ++i) {
        char title[16];
        std::snprintf(title, sizeof title, "Track %03d", i);
        paths.push_back(folder + "/" + title + ".wav");
        AddTrack(paths.back(), paths.back(), title, "0.0");
    }
    int first = -1, last = -1;
    ASSERT_TRUE(RunLoopUntil([&] { return List().GetShownDisplayRange(first, last); }));
    ASSERT_LT(last, 100) << "the list must scroll for this test";
    List().ScrollDisplayPositionToTop(60);
    ASSERT_TRUE(RunLoopUntil([&] { return List().GetShownDisplayRange(first, last) && first >= 55; })) << first;
    const int top = first;
    SelectOnly(paths[top + 2]);
    main.Command(MainDialog::kCmdRemoveFiles, 0);
    ASSERT_EQ(ItemOf(paths[top + 2]), nullptr);
    EXPECT_TRUE(RunLoopUntil([&] { return List().GetShownDisplayRange(first, last) && first == top; }))
        << first << ".." << last << ", was " << top;
    ASSERT_EQ(main.GetSelectedLibraryItems().size(), 1u);
    char neighbour[32];
    std::snprintf(neighbour, sizeof neighbour, "Track %03d", top + 3);
    EXPECT_STREQ(main.GetSelectedLibraryItems()[0]->Attributes().GetParm("title", ""), neighbour);
}

TEST_F(LibraryDeckTracks, ATrackThatLeftTheLibraryLeavesItsDeckAndNothingIsWrittenForIt)
{
    std::vector<std::string> files;
    for (const char* name : { "one", "two", "three" })
        files.push_back(MakeTone(std::string(name) + ".wav", 440, 2));
    AddFiles(files);
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), 3u);
    main.CmAddTrackToDeck(0, ItemOf(files[0])->GetOrder());
    DJDeck& deckA = *main.GetConsole().GetDeck(kDeckA);
    ASSERT_TRUE(deckA.IsLoaded());
    SelectOnly(files[0]);
    main.Command(MainDialog::kCmdRemoveFiles, 0);
    ASSERT_EQ(ItemOf(files[0]), nullptr);
    // The removal takes the track off its deck too: a deck playing a track the
    // library no longer holds would have nowhere to keep its cues and counts.
    EXPECT_FALSE(deckA.IsLoaded()) << "the removed track is still in deck A";
    ASSERT_TRUE(main.SaveDJLibrary());
    const std::string before = ReadAll(MainDialog::GetLibraryFilePath());
    // What the deck's commands would write lands on no other track.
    main.Command(MainCommand::kFirstDeckCueA, 0);
    EXPECT_TRUE(Carrying("cuemarkpos0", "-1").empty());
    main.EvInterWinMessage(16, 0, 0);
    main.editedBpm = 77.0;
    main.Command(1515, 0);
    for (const std::string& other : { files[1], files[2] }) {
        EXPECT_EQ(Attribute(other, "playtimes"), "0") << other;
        EXPECT_NE(Attribute(other, "bpm"), "77.00") << other;
    }
    ASSERT_TRUE(main.SaveDJLibrary());
    EXPECT_EQ(ReadAll(MainDialog::GetLibraryFilePath()), before);
}

// Validate Playlist says what it found, also when every file is there.
TEST_F(LibraryDeckTracks, ValidatePlaylistSaysWhatItFoundEvenWhenAllIsWell)
{
    std::vector<std::string> files;
    for (const char* name : { "here", "gone" })
        files.push_back(MakeTone(std::string(name) + ".wav", 440, 1));
    AddFiles(files);
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), 2u);
    main.Command(MainDialog::kCmdValidatePlaylist, 0);
    EXPECT_EQ(InfoBarText(), "All 2 tracks in the audio library were found.");
    ASSERT_EQ(std::remove(files[1].c_str()), 0);
    main.Command(MainDialog::kCmdValidatePlaylist, 0);
    EXPECT_EQ(InfoBarText(), "1 of 2 tracks in the audio library was not found; it is marked in the list.");
    EXPECT_EQ(Attribute(files[1], "filepathvalid"), "0");
    EXPECT_EQ(Attribute(files[0], "filepathvalid"), "1");
}

// A column sort reverses on the second click, and the order shown is the
// order kept, written, exported and shown again after a restart; a playlist
// imported meanwhile comes in its file's order.
TEST_F(LibraryDeckTracks, TheOrderShownIsSavedExportedAndRestoredBothWays)
{
    std::vector<std::string> files;
    for (const char* name : { "b-side", "a-side", "d-side", "c-side" })
        files.push_back(MakeTone(std::string(name) + ".wav", 440, 1));
    AddFiles(files);
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), 4u);
    const std::vector<std::string> ascending = { "a-side", "b-side", "c-side", "d-side" };
    const std::vector<std::string> descending = { "d-side", "c-side", "b-side", "a-side" };
    for (bool up : { true, false, true, false }) {
        SCOPED_TRACE(up ? "ascending" : "descending");
        List().HeaderSortChanged(libraryrows::kTitle, up);
        EXPECT_EQ(ShownTitles(), up ? ascending : descending);
        EXPECT_EQ(LibraryTitles(), ShownTitles());
    }
    // Descending now. A playlist imported keeps its file's order at the end.
    const std::string z = MakeTone("z.wav", 440, 1), y = MakeTone("y.wav", 440, 1), x = MakeTone("x.wav", 440, 1);
    const std::string pls = folder + "/three.pls";
    { std::ofstream(pls) << "[playlist]\nFile1=z.wav\nFile2=x.wav\nFile3=y.wav\nNumberOfEntries=3\nVersion=2"; }
    NextChoice::Paths() = { pls };
    main.Command(MainDialog::kCmdAddPlaylist, 0);
    const std::vector<std::string> shown = { "d-side", "c-side", "b-side", "a-side", "z", "x", "y" };
    EXPECT_EQ(ShownTitles(), shown);
    EXPECT_EQ(LibraryTitles(), shown);

    // Exported in that order.
    const std::string m3u = folder + "/export.m3u";
    NextChoice::Paths() = { m3u };
    NextChoice::Filter() = 3;
    main.Command(MainDialog::kCmdExportLibrary, 0);
    std::string exported;
    for (const std::string& name : shown)
        exported += name + ".wav\n";
    EXPECT_EQ(ReadAll(m3u), exported);

    // Saved, and shown so again (with the header's arrow) after a restart.
    main.Quit();
    opened = false;
    LoadTestWindow again;
    ASSERT_TRUE(again.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return again.AreLibrariesLoaded(); }));
    std::vector<std::string> restored;
    for (const LPlayItem* item = again.GetAudioLibrary().GetFirst(); item; item = item->next)
        restored.push_back(item->Attributes().GetParm("title", ""));
    EXPECT_EQ(restored, shown);
    LListView& list = *again.GetVisibleLibraryGui().GetList();
    EXPECT_EQ(list.GetSortColumn(), libraryrows::kTitle);
    EXPECT_EQ(list.GetSortOrder(), 2);
    EXPECT_EQ(Arrow(list), "Title v");
    ASSERT_EQ(list.GetCount(), 7);
    EXPECT_STREQ(list.RowAt(0)->Text(libraryrows::kTitle), "d-side");
    // A click turns it to ascending, shown and kept so.
    list.HeaderSortChanged(libraryrows::kTitle, true);
    EXPECT_STREQ(list.RowAt(0)->Text(libraryrows::kTitle), "a-side");
    EXPECT_STREQ(again.GetAudioLibrary().GetFirst()->Attributes().GetParm("title", ""), "a-side");
    again.Quit();
}

// A sort made while the search shows some of the tracks orders the whole
// library, so it is still there once the search is cleared; the docked and
// the floating list show one sort, and the next start shows it as well.
TEST_F(LibraryDeckTracks, ASortMadeWhileSearchingIsKeptAndBothListsShowIt)
{
    std::vector<std::string> files;
    for (const char* name : { "b-x", "a-y", "d-x", "c-y" })
        files.push_back(MakeTone(std::string(name) + ".wav", 440, 1));
    AddFiles(files);
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), 4u);
    Search("x");
    ASSERT_EQ(List().GetCount(), 2);
    List().HeaderSortChanged(libraryrows::kTitle, false);
    EXPECT_EQ(ShownTitles(), (std::vector<std::string> { "d-x", "b-x" }));
    Search("");
    const std::vector<std::string> descending = { "d-x", "c-y", "b-x", "a-y" };
    const std::vector<std::string> ascending = { "a-y", "b-x", "c-y", "d-x" };
    EXPECT_EQ(ShownTitles(), descending);
    EXPECT_EQ(LibraryTitles(), descending);
    EXPECT_EQ(Arrow(List()), "Title v");

    // The floating list: the same order and arrow; a sort there is the
    // docked list's too once it is back.
    main.OpenFloatingAudioLibrary();
    LListView& floating = List();
    ASSERT_NE(&floating, main.GetAudioLibraryGui().GetList());
    EXPECT_EQ(ShownTitles(), descending);
    EXPECT_EQ(Arrow(floating), "Title v");
    Search("y");
    floating.HeaderSortChanged(libraryrows::kTitle, true);
    Search("");
    EXPECT_EQ(ShownTitles(), ascending);
    main.HideFloatingAudioLibrary();
    ASSERT_EQ(&List(), main.GetAudioLibraryGui().GetList());
    EXPECT_EQ(ShownTitles(), ascending);
    EXPECT_EQ(Arrow(List()), "Title ^");

    main.Quit();
    opened = false;
    LoadTestWindow again;
    ASSERT_TRUE(again.Open());
    ASSERT_TRUE(RunLoopUntil([&] { return again.AreLibrariesLoaded(); }));
    LListView& list = *again.GetVisibleLibraryGui().GetList();
    EXPECT_EQ(Arrow(list), "Title ^");
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_STREQ(list.RowAt(0)->Text(libraryrows::kTitle), "a-y");
    again.Quit();
}

// Exports name each track's own file, never the program's cached copy, and
// a typed "mix.m3u" is written as M3U while the type box shows XML.
TEST_F(LibraryDeckTracks, ExportsNameTheTracksOwnFilesInTheFormTheNameAsks)
{
    const std::string ogg = MakeTone("song.ogg", 440, 1), flac = MakeTone("tune.flac", 440, 1);
    const std::string wav = MakeTone("plain.wav", 440, 1);
    AddFiles({ ogg, flac, wav });
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), 3u);
    ASSERT_NE(main.GetAudioLibrary().GetFirst()->Path(), ogg) << "an Ogg file is kept as a cached copy";

    const std::string mix = folder + "/lists/mix.m3u";
    std::filesystem::create_directories(folder + "/lists");
    NextChoice::Paths() = { mix };
    NextChoice::Filter() = 0; // "Vorn DJ XML (*.xml)"
    main.Command(MainDialog::kCmdExportLibrary, 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/lists/mix.xml")) << "never silently renamed";
    EXPECT_EQ(ReadAll(mix), ogg + "\n" + flac + "\n" + wav + "\n");

    for (const char* extension : { ".xml", ".pls", ".wpl" }) {
        SCOPED_TRACE(extension);
        const std::string path = folder + "/lists/all" + extension;
        NextChoice::Paths() = { path };
        main.Command(MainDialog::kCmdExportLibrary, 0);
        const std::string text = ReadAll(path);
        EXPECT_NE(text.find("song.ogg"), std::string::npos);
        EXPECT_NE(text.find("tune.flac"), std::string::npos);
        EXPECT_EQ(text.find(cache), std::string::npos) << text;
        LPlayList back;
        LProcessInterfaceVoid job;
        std::string error;
        ASSERT_TRUE(back.Load(job, path.c_str(), error)) << error;
        ASSERT_EQ(back.GetCount(), 3u);
        EXPECT_EQ(back.GetFirst()->Path(), ogg);
    }
}

// "Add Music Folder..." adds every readable sound file at every level, goes
// on past duplicates and unreadable files, and tells the user once.
TEST_F(LibraryDeckTracks, AddMusicFolderAddsEveryReadableFileAndReportsOnce)
{
    const std::string music = folder + "/music";
    std::filesystem::create_directories(music + "/sub/deeper");
    std::vector<std::string> wanted;
    for (const char* name : { "music/top one.wav", "music/top two.ogg", "music/sub/middle.flac",
                              "music/sub/middle two.wav", "music/sub/deeper/bottom.mp3" }) {
        const std::string path = folder + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(fixtures::RunProgram({ "sox", "-D", "-n", "-r", "44100", "-c", "2", path, "synth", "1", "sine",
                                           "440" }))
            << path;
        wanted.push_back(path);
    }
    // Already in the library, and a file that claims to be a WAV.
    AddFiles({ wanted[1] });
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), 1u);
    { std::ofstream(music + "/sub/broken.wav") << "RIFF this is not a sound file at all"; }
    { std::ofstream(music + "/notes.txt") << "not audio"; }
    main.alerts.clear();
    main.alertTexts.clear();

    NextChoice::Paths() = { music };
    main.Command(MainDialog::kCmdAddMusicFolder, 0);
    std::vector<std::string> originals;
    for (const LPlayItem* item = main.GetAudioLibrary().GetFirst(); item; item = item->next)
        originals.push_back(item->Attributes().GetParm("originalfilepath", ""));
    std::sort(originals.begin(), originals.end());
    std::vector<std::string> expected = wanted;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(originals, expected);
    ASSERT_EQ(main.alertTexts.size(), 1u) << "one report, not one alert per file";
    EXPECT_NE(main.alertTexts[0].find("4 tracks were added"), std::string::npos) << main.alertTexts[0];
    EXPECT_NE(main.alertTexts[0].find("1 was already in the library"), std::string::npos) << main.alertTexts[0];
    EXPECT_NE(main.alertTexts[0].find("1 could not be read"), std::string::npos) << main.alertTexts[0];
    EXPECT_FALSE(std::filesystem::exists(MainDialog::UnfinishedImportPath())) << "a finished import leaves no note";
}

// A folder import cut short by a kill leaves its note behind: the next start
// names the folder in the window and says how to add the rest, once.
TEST_F(LibraryDeckTracks, AnImportCutShortIsToldAtTheNextStart)
{
    const std::string music = folder + "/cut short";
    { std::ofstream(MainDialog::UnfinishedImportPath()) << music; }
    main.ReportUnfinishedImport();
    EXPECT_NE(InfoBarText().find("Adding the folder \"" + music + "\" was cut short"), std::string::npos)
        << InfoBarText();
    EXPECT_NE(InfoBarText().find("Add Music Folder again"), std::string::npos) << InfoBarText();
    EXPECT_FALSE(std::filesystem::exists(MainDialog::UnfinishedImportPath()));
    main.GetInfoBar().Hide();
    main.ReportUnfinishedImport();
    EXPECT_FALSE(main.GetInfoBar().IsShown()) << "told once: " << InfoBarText();
}

// A playlist whose entries are gone or damaged adds the rest and tells every
// problem in one report after the import: a missing file is "not found".
TEST_F(LibraryDeckTracks, APlaylistsMissingAndDamagedEntriesAreToldOnceAtTheEnd)
{
    const std::string good = MakeTone("good.wav", 440, 1);
    const std::string gone = folder + "/gone.wav", damaged = folder + "/damaged.wav";
    { std::ofstream(damaged) << "RIFF this is not a sound file at all"; }
    const std::string list = folder + "/set.m3u";
    { std::ofstream(list) << gone << "\n" << damaged << "\n" << good << "\n"; }
    main.alertTexts.clear();
    NextChoice::Paths() = { list };
    main.Command(MainDialog::kCmdAddPlaylist, 0);
    EXPECT_EQ(LibraryTitles(), (std::vector<std::string>{ "good" }));
    ASSERT_EQ(main.alertTexts.size(), 1u) << "one report, not one alert per entry";
    const std::string& report = main.alertTexts[0];
    EXPECT_NE(report.find("1 track was added"), std::string::npos) << report;
    EXPECT_NE(report.find("1 was not found"), std::string::npos) << report;
    EXPECT_NE(report.find(gone), std::string::npos) << report;
    EXPECT_NE(report.find("1 could not be read"), std::string::npos) << report;
}

// An iTunes library written by a tool that sorts keys ("Playlists" before
// "Tracks", every dict in key order) and without "Playlist Persistent ID":
// its playlists are listed, the chosen one is imported in playlist order and
// is chosen again on the next run.
TEST_F(LibraryDeckTracks, ITunesImportTakesAnyKeyOrderAndNoPersistentIds)
{
    const std::string first = MakeTone("first.wav", 440, 1), second = MakeTone("second.wav", 440, 1),
                      third = MakeTone("third.wav", 440, 1);
    const auto url = [](const std::string& path) { return "file://" + path; };
    const auto track = [&](int id, const std::string& path) {
        return "\t\t<key>" + std::to_string(id) + "</key>\n\t\t<dict>\n\t\t\t<key>Location</key>\n\t\t\t<string>" +
               url(path) + "</string>\n\t\t\t<key>Name</key>\n\t\t\t<string>T" + std::to_string(id) +
               "</string>\n\t\t\t<key>Track ID</key>\n\t\t\t<integer>" + std::to_string(id) +
               "</integer>\n\t\t</dict>\n";
    };
    const auto item = [](int id) {
        return "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key>\n\t\t\t\t\t<integer>" + std::to_string(id) +
               "</integer>\n\t\t\t\t</dict>\n";
    };
    const std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>Application Version</key>\n\t<string>12.0</string>\n"
        "\t<key>Playlists</key>\n\t<array>\n"
        "\t\t<dict>\n\t\t\t<key>Name</key>\n\t\t\t<string>Library</string>\n\t\t\t<key>Playlist ID</key>\n"
        "\t\t\t<integer>1</integer>\n\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n" +
        item(7) + item(5) + item(9) +
        "\t\t\t</array>\n\t\t</dict>\n"
        "\t\t<dict>\n\t\t\t<key>Name</key>\n\t\t\t<string>Warm Up</string>\n\t\t\t<key>Playlist ID</key>\n"
        "\t\t\t<integer>2</integer>\n\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n" +
        item(9) + item(7) + item(5) +
        "\t\t\t</array>\n\t\t</dict>\n\t</array>\n"
        "\t<key>Tracks</key>\n\t<dict>\n" +
        track(5, second) + track(7, first) + track(9, third) + "\t</dict>\n</dict>\n</plist>\n";
    const std::string library = folder + "/iTunes Library.xml";
    { std::ofstream(library) << plist; }

    int shownRows = -1, shownSelection = -2;
    const auto choose = [&](int row) {
        WhenReady([] { return OpenWindowOf<ViTunesDialog>() != nullptr; }, [&, row] {
            ViTunesDialog& dialog = *OpenWindowOf<ViTunesDialog>();
            shownRows = dialog.LVGetCount(ViTunesDialog::kIdList);
            shownSelection = dialog.LVGetCurSel(ViTunesDialog::kIdList);
            if (row >= 0)
                dialog.LVSetCurSel(ViTunesDialog::kIdList, row);
            dialog.SendCommand(kCmdOk);
        });
    };
    NextChoice::Paths() = { library };
    choose(1);
    main.Command(MainDialog::kCmdImportITunes, 0);
    EXPECT_EQ(shownRows, 2);
    EXPECT_EQ(LibraryTitles(), (std::vector<std::string> { "third", "first", "second" }));
    EXPECT_EQ(ShownTitles(), LibraryTitles());
    EXPECT_TRUE(main.alerts.empty()) << main.alerts.front();

    NextChoice::Paths() = { library };
    choose(-1);
    main.Command(MainDialog::kCmdImportITunes, 0);
    EXPECT_EQ(shownSelection, 1) << "the playlist chosen last is chosen again";
}
