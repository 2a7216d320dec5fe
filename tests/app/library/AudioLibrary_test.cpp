// The audio library of the main window on a private "library.xml": start-up
// load, search, sort and an edited comment written back at quit; the decks'
// rows following moves, sorts and removals; play counts; duplicates; a
// library that cannot be read is never saved over; clearing asks first.
#include "FileConversion.h"
#include "LAlert.h"
#include "LListView.h"
#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"
#include "LUserSetting.h"
#include "MainDialog.h"
#include "MainDuplicateCheck.h"
#include "VLibraryDeckHooks.h"
#include "VLibraryRows.h"
#include "support/DialogTestSupport.h"
#include "support/LibraryHostWindow.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// Records what the library asked of the decks and timers.
class FakeDecks : public VLibraryDeckHooks {
public:
    bool IsDeckPlaying(int deck) override { return playing[deck]; }
    void ClearDeck(int deck) override { cleared.push_back(deck); }
    void StartTimer(int id, unsigned) override { timers.push_back(id); }
    void RemoveFromBPMQueue(const char* path) override { unqueued.push_back(path); }
    bool playing[2] = { false, false };
    std::vector<int> cleared;
    std::vector<int> timers;
    std::vector<std::string> unqueued;
};

// A host that hands the panel's messages to the main window, as the main
// window's own message dispatch does.
class ForwardingHost : public LibraryHostWindow {
public:
    explicit ForwardingHost(MainDialog& main) : m_main(main) { }
    void EvInterWinMessage(int id, long a, long b) override
    {
        LibraryHostWindow::EvInterWinMessage(id, a, b);
        m_main.HandleAudioLibraryMessage(id, a, b);
    }

private:
    MainDialog& m_main;
};

std::string TrackPath(const LibraryTestFolder& folder, int i)
{
    return folder.Path() + "/music/track " + std::to_string(i) + ".mp3";
}

// A library of count tracks as the program writes one.
void WriteLibrary(const LibraryTestFolder& folder, int count)
{
    LPlayList list;
    for (int i = 0; i < count; ++i) {
        LPlayItem& item = list.AddSingleTrack(TrackPath(folder, i).c_str());
        LItemAttributes& a = item.Attributes();
        a.SetString("originalfilepath", item.GetPath());
        a.SetString("title", ((i % 10 == 3 ? "Song ABC " : "Song ") + std::to_string(i)).c_str());
        a.SetString("artist", "Artist");
        a.SetString("album", "Album");
        a.SetString("bpm", std::to_string(80 + (i * 37) % 90).c_str());
        a.SetInt("playtimes", i % 5);
        a.SetString("comment", "");
        a.SetString("length", "441000");
        a.SetString("samplerate", "44100");
        a.SetString("feedto", i % 2 ? "Deck B" : "Deck A");
    }
    LProcessInterfaceVoid job;
    std::string error;
    ASSERT_TRUE(list.SaveToXml(job, (folder.Path() + "/library.xml").c_str(), error)) << error;
}

class AudioLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        LUserSettingSetString("Settings", "LibraryPath", folder.Path().c_str());
        LUserSettingDeleteItem("Settings", "FeedTo");
        // Removals here are the list's own work; the question before one is
        // the main window's, answered "do not warn me again" as a user may.
        LUserSettingSetString("Settings", "NotWarnWhenRemovingTracks", "1");
        main.SetLibraryDeckHooks(&decks);
    }
    void TearDown() override
    {
        LUserSettingDeleteItem("Settings", "LibraryPath");
        LUserSettingDeleteItem("Settings", "NotWarnWhenRemovingTracks");
    }
    void OpenLibrary()
    {
        ASSERT_TRUE(host.OpenHost(1000, 500));
        ASSERT_TRUE(main.InitAudioLibraryPanel(host));
        main.GetAudioLibraryGui().MovePanel(0, 0, 1000, 500);
        LProcessInterfaceVoid job;
        main.LoadDJLibrary(job);
        ControlTestWindow::Settle();
        list = main.GetAudioLibraryGui().GetList();
        ASSERT_NE(list, nullptr);
    }
    std::string LibraryText() const { return LibraryTestFolder::Read(folder.Path() + "/library.xml"); }
    int RowOfItem(int order) const { return list->FindItemData(uint32_t(order)); }

    LibraryTestFolder folder;
    FakeDecks decks;
    MainDialog main;
    ForwardingHost host { main };
    LListView* list = nullptr;
};

TEST_F(AudioLibrary, LoadsSearchesSortsAndKeepsAnEditedComment)
{
    WriteLibrary(folder, 200);
    OpenLibrary();
    ASSERT_TRUE(main.IsAudioLibraryLoaded());
    EXPECT_EQ(list->GetCount(), 200);
    EXPECT_EQ(main.GetAudioLibrary().FindByOrder(7)->Attributes().GetParm("filepathvalid", ""), std::string("0"));

    main.GetAudioLibraryGui().SetSearchText("abc");
    main.RefreshAudioLibrary();
    EXPECT_EQ(list->GetCount(), 20);
    main.GetAudioLibraryGui().SetSearchText("");
    main.RefreshAudioLibrary();

    main.SetDeckRow(0, 0); // deck A holds the first item
    list->HeaderSortChanged(libraryrows::kBPM, true);
    // The library follows the view's order; deck A's row follows its item.
    std::vector<long long> bpms;
    for (const LPlayItem* item = main.GetAudioLibrary().GetFirst(); item; item = item->next)
        bpms.push_back(libraryrows::ReadDigits(item->Attributes().GetParm("bpm", "0")));
    EXPECT_TRUE(std::is_sorted(bpms.begin(), bpms.end()));
    EXPECT_EQ(main.GetAudioLibrary().FindByOrder(main.GetDeckRow(0))->Path(), TrackPath(folder, 0));
    EXPECT_EQ(RowOfItem(main.GetDeckRow(0)), main.GetDeckRow(0));

    ASSERT_TRUE(list->BeginEdit(5, libraryrows::kComment));
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(host.GetGtkWindow()));
    ASSERT_TRUE(focus != nullptr && GTK_IS_ENTRY(focus));
    gtk_entry_set_text(GTK_ENTRY(focus), "peak time & <loud>");
    g_signal_emit_by_name(focus, "activate");
    const LPlayItem* edited = main.GetAudioLibrary().FindByOrder(int32_t(list->RowAt(5)->ItemData()));
    EXPECT_STREQ(edited->Attributes().GetParm("comment", ""), "peak time & <loud>");
    EXPECT_STREQ(list->RowAt(5)->Text(libraryrows::kComment), "peak time & <loud>");

    std::string error;
    ASSERT_TRUE(main.SaveDJLibrary(&error)) << error; // what quitting does
    EXPECT_NE(LibraryText().find("<comment>peak time &amp; &lt;loud&gt;</comment>"), std::string::npos);
}

TEST_F(AudioLibrary, DeckRowsFollowAMoveAndPlayCountsAreChecked)
{
    WriteLibrary(folder, 8);
    OpenLibrary();
    main.SetDeckRow(0, 4);
    main.SetDeckRow(1, 2);
    main.HandleAudioLibraryMessage(39, 2, 5);
    EXPECT_EQ(main.GetDeckRow(0), 3);
    EXPECT_EQ(main.GetDeckRow(1), 5);
    EXPECT_EQ(main.GetAudioLibrary().FindByOrder(5)->Path(), TrackPath(folder, 2));
    EXPECT_STREQ(list->RowAt(5)->Text(libraryrows::kDeck), "B");
    EXPECT_STREQ(list->RowAt(3)->Text(libraryrows::kDeck), "A");

    const LPlayItem* item = main.GetAudioLibrary().FindByOrder(1);
    const int before = item->Attributes().GetInt("playtimes", 0);
    for (const char* typed : { "12a", "", "-3" }) {
        decks.timers.clear();
        main.CmSetTrackPlaycount(1, typed);
        EXPECT_EQ(item->Attributes().GetInt("playtimes", -1), before) << typed;
        EXPECT_EQ(std::string(list->RowAt(1)->Text(libraryrows::kPlayCount)), std::to_string(before)) << typed;
        EXPECT_EQ(decks.timers, std::vector<int>{ MainDialog::kTimerPlayCountRefused }) << typed;
    }
    main.CmSetTrackPlaycount(1, "2147483646");
    main.IncreasePlayCount(1);
    EXPECT_EQ(item->Attributes().GetInt("playtimes", -1), 0);
    main.IncreasePlayCount(1);
    EXPECT_STREQ(list->RowAt(1)->Text(libraryrows::kPlayCount), "1");
}

// A track played from a cached copy is listed by the copy's path: adding its
// own file again is a duplicate, with caching on (the cache folder, no
// extension) and off (the temporary folder, the extension kept), alone or in
// an add job's batch.
TEST_F(AudioLibrary, AFileWhoseCachedCopyIsListedIsADuplicate)
{
    OpenLibrary();
    const std::string cacheFolder = folder.Path() + "/cache";
    const std::string flac = folder.Path() + "/Artist/song.flac";
    const std::string other = folder.Path() + "/Artist/other.flac";
    for (const char* caching : { "1", "0" }) {
        LUserSettingSetString("Settings", "CachePath", cacheFolder.c_str());
        LUserSettingSetString("Settings", "CacheYesNo", caching);
        char cached[kMaxPathBytes];
        FileConversion::MakeCachedPath(cached, flac.c_str());
        LPlayItem& item = main.GetAudioLibrary().AddSingleTrack(cached);
        item.Attributes().SetString("originalfilepath", flac.c_str());
        const int order = item.GetOrder();
        for (bool inBatch : { false, true }) {
            std::optional<MainDuplicateCheck::Batch> batch;
            if (inBatch)
                batch.emplace();
            EXPECT_TRUE(main.IsFileDuplicate(main.GetAudioLibrary(), flac.c_str())) << caching << inBatch;
            EXPECT_FALSE(main.IsFileDuplicate(main.GetAudioLibrary(), other.c_str())) << caching << inBatch;
            bool onCopy = false;
            EXPECT_EQ(main.FindTrackInLibrary(flac.c_str(), &onCopy), order) << caching << inBatch;
            EXPECT_TRUE(onCopy);
            EXPECT_EQ(main.FindTrackInLibrary(cached, &onCopy), order);
            EXPECT_FALSE(onCopy) << "the copy's own path is a plain match";
        }
        main.GetAudioLibrary().RemoveSingleItem(order);
    }
}

TEST_F(AudioLibrary, DuplicatesAndRemovalsFollowThePathIndex)
{
    WriteLibrary(folder, 6);
    OpenLibrary();
    EXPECT_TRUE(main.IsFileDuplicate(main.GetAudioLibrary(), TrackPath(folder, 3).c_str()));
    std::string upper = TrackPath(folder, 3);
    upper.replace(upper.find("track"), 5, "TRACK");
    EXPECT_FALSE(main.IsFileDuplicate(main.GetAudioLibrary(), upper.c_str()));
    EXPECT_EQ(main.FindTrackInLibrary(TrackPath(folder, 4).c_str(), nullptr), 4);

    // Deck A holds item 2 (not playing): removing rows 1 and 2 clears it
    // without a question, and deck B's item 4 becomes 2.
    main.SetDeckRow(0, 2);
    main.SetDeckRow(1, 4);
    list->SetSel(1, true);
    list->SetSel(2, true);
    main.CmRemoveSelectedPlaylistFiles();
    EXPECT_EQ(decks.cleared, std::vector<int>{ 0 });
    EXPECT_EQ(main.GetDeckRow(0), -1);
    EXPECT_EQ(main.GetDeckRow(1), 2);
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 4u);
    EXPECT_FALSE(main.IsFileDuplicate(main.GetAudioLibrary(), TrackPath(folder, 1).c_str()));
    EXPECT_EQ(main.FindTrackInLibrary(TrackPath(folder, 5).c_str(), nullptr), 3);
    EXPECT_EQ(decks.unqueued.size(), 2u);
    // The removal was saved.
    EXPECT_EQ(LibraryText().find("track 1.mp3"), std::string::npos);
    EXPECT_NE(LibraryText().find("track 5.mp3"), std::string::npos);

    // Select All, then the removal: every track goes, and nothing reads as
    // selected in the empty list.
    list->SelectAll();
    ASSERT_EQ(list->GetSelCount(), 4);
    main.CmRemoveSelectedPlaylistFiles();
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 0u);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetSelCount(), 0);
    EXPECT_TRUE(list->GetSelectedIndexes().empty());
    EXPECT_EQ(LibraryText().find("track 5.mp3"), std::string::npos);
}

// Select All on a 50,000-track library, then what every menu and command on
// the selection asks: each answers at once, not once per row times the rows.
// Half the rows are removed in one command; the rest keep their order.
TEST_F(AudioLibrary, ASelectionOfFiftyThousandRowsAnswersEveryCommandAtOnce)
{
    constexpr int kTracks = 50000;
    WriteLibrary(folder, kTracks);
    OpenLibrary();
    ASSERT_EQ(list->GetCount(), kTracks);
    LUserSettingSetString("Settings", "CacheYesNo", "1");
    // The main thread's own CPU time: a loaded host does not stretch it.
    const auto cpuSeconds = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    };
    const double start = cpuSeconds();
    list->SelectAll();
    main.GetAudioLibraryGui().UpdatePlayitemSelection();
    const std::vector<LPlayItem*> selected = main.GetSelectedLibraryItems();
    const bool cacheable = main.CanAnySelectedTracksBeCached();
    const std::size_t menuRows = main.ContextMenuRows().size();
    const double seconds = cpuSeconds() - start;
    LUserSettingDeleteItem("Settings", "CacheYesNo");
    ASSERT_EQ(selected.size(), std::size_t(kTracks));
    EXPECT_EQ(selected[123]->Path(), TrackPath(folder, 123));
    EXPECT_TRUE(cacheable);
    EXPECT_GT(menuRows, 0u);
    // Well inside the budget even under the sanitizers; the walk per row took
    // minutes.
    EXPECT_LT(seconds, 3.0);
    std::printf("selection and menus: %.3f s of CPU\n", seconds);

    // Every odd row stays selected; the even ones go.
    for (int i = 1; i < kTracks; i += 2)
        main.GetAudioLibraryGui().SetTrackSelected(i, false);
    main.GetAudioLibraryGui().CmReorderTrackSelection();
    const double removeStart = cpuSeconds();
    main.CmRemoveSelectedPlaylistFiles();
    const double removeSeconds = cpuSeconds() - removeStart;
    // About 5 s of CPU under the sanitizers with the host's other cores busy;
    // a removal walking the list once per row takes minutes.
    EXPECT_LT(removeSeconds, 15.0);
    std::printf("removing 25,000 rows: %.3f s of CPU\n", removeSeconds);
    ASSERT_EQ(main.GetAudioLibrary().GetCount(), std::size_t(kTracks / 2));
    EXPECT_EQ(main.GetAudioLibrary().FindByOrder(0)->Path(), TrackPath(folder, 1));
    EXPECT_EQ(main.GetAudioLibrary().FindByOrder(kTracks / 2 - 1)->Path(), TrackPath(folder, kTracks - 1));
    EXPECT_EQ(main.GetAudioLibrary().FindByOrder(kTracks / 2), nullptr);
}

TEST_F(AudioLibrary, AnUnreadableLibraryIsNeverSavedOver)
{
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        { "truncated", "<playlist>\n\t<playitem>\n\t\t<path>/a.mp3</path>\n\t</playitem>\n\t<playitem><pa" },
        { "unknown entity", "<playlist><playitem><path>/a&nbsp;.mp3</path></playitem></playlist>" },
        { "deep nesting", [] {
              std::string s = "<playlist>";
              for (int i = 0; i < 1000; ++i)
                  s += "<a>";
              return s;
          }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("library.xml", c.text);
        MainDialog other;
        other.SetLibraryDeckHooks(&decks);
        LProcessInterfaceVoid job;
        other.LoadDJLibrary(job);
        EXPECT_FALSE(other.IsAudioLibraryLoaded());
        std::string error;
        EXPECT_FALSE(other.SaveDJLibrary(&error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(LibraryText(), c.text);
    }
}

TEST_F(AudioLibrary, ClearingAsksFirstAndCancelChangesNothing)
{
    WriteLibrary(folder, 3);
    OpenLibrary();
    const std::string before = LibraryText();
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
        LAlert::CancelAll();
    });
    main.CmClearFiles();
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), 3u);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(LibraryText(), before);

    WhenReady([] { return OpenMessageDialog() != nullptr; }, [] {
        gtk_dialog_response(GTK_DIALOG(OpenMessageDialog()), 1);
    });
    main.CmClearFiles();
    EXPECT_TRUE(main.GetAudioLibrary().IsEmpty());
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(LibraryText(), "<playlist>\n\n</playlist>\n");
}

} // namespace
