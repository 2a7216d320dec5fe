// Drops on the real main window: where files dropped off the decks go (tab
// and floating windows), a floating window in front of a deck takes the drop,
// files dropped on deck B all go to the library and the first playable one
// is loaded, and rows dropped on a deck or on the sample pads.
#include "DJConsole.h"
#include "LDragDropHandler.h"
#include "LListView.h"
#include "LScreenGeometry.h"
#include "support/DroppedFiles.h"
#include "support/LoadTestWindow.h"
#include "support/RowsOnThePads.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using trackloading::DropList;

namespace {

TEST(DeckDragDropRules, FilesDroppedOffTheDecksGoToTheListShown)
{
    struct Case {
        bool libraryFloating, samplesFloating;
        int tab;
        DropList expected;
    };
    const Case cases[] = {
        { false, false, 0, DropList::kLibrary }, { false, false, 1, DropList::kSamples },
        { false, false, 4, DropList::kVideo },   { false, false, 2, DropList::kNone },
        { false, false, -1, DropList::kNone },   { false, true, 1, DropList::kLibrary },
        { true, false, 0, DropList::kSamples },  { true, true, 4, DropList::kVideo },
        { true, true, 0, DropList::kNone },
    };
    for (const Case& c : cases)
        EXPECT_EQ(trackloading::RouteFileDrop(c.libraryFloating, c.samplesFloating, c.tab), c.expected)
            << c.libraryFloating << c.samplesFloating << " tab " << c.tab;
}

// Adds dropped files to the library as the add-files job does.
class FakeLibraryJobs : public MainLibraryDropTarget {
public:
    explicit FakeLibraryJobs(LoadTestWindow& main) : m_main(main) { }
    void EvFilesDroppedOnPlaylist(LDroppedFileData& files) override
    {
        for (LDroppedFilesIterator it(files); !it.Done(); it.Next()) {
            added.push_back(it.path);
            m_main.GetAudioLibrary().AddSingleTrack(it.path);
        }
    }
    void EvFilesDroppedOnSoundCliplist(LDroppedFileData&) override { ++toSamples; }
    std::vector<std::string> added;
    int toSamples = 0;

private:
    LoadTestWindow& m_main;
};

class FakeClips : public MainClipAdder {
public:
    bool AddClip(const char* path) override
    {
        clips.push_back(path);
        return true;
    }
    void CmSetClipName(const char* path, const char* name) override { names.push_back(std::string(path) + "=" + name); }
    std::vector<std::string> clips, names;
};

class DeckDragDrop : public LoadTestFixture {
protected:
    void SetUp() override
    {
        LoadTestFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        main.SetLibraryDropTarget(&jobs);
        main.SetClipAdder(&clips);
    }
    void TearDown() override
    {
        main.SetLibraryDropTarget(nullptr);
        main.SetClipAdder(nullptr);
        LoadTestFixture::TearDown();
    }
    // The middle of a deck's detailed waveform on the screen.
    bool WaveCentre(int deck, int& x, int& y)
    {
        LScreenRect rect;
        if (!RunLoopUntil([&] { return LScreenRectOfControl(main.GetDeckPanel(deck), MainDialog::kDetailedWaveId, rect) && rect.width > 10; }))
            return false;
        x = rect.x + rect.width / 2;
        y = rect.y + rect.height / 2;
        return true;
    }

    FakeLibraryJobs jobs { main };
    FakeClips clips;
};

TEST_F(DeckDragDrop, ThreeFilesOnDeckBAreAllAddedAndTheFirstPlayableOneLoads)
{
    const std::string notes = folder + "/notes.txt";
    std::ofstream(notes) << "not audio";
    const std::string first = MakeTone("first.wav", 440, 2), second = MakeTone("second.wav", 660, 2);
    ASSERT_TRUE(WaveCentre(1, main.mouseX, main.mouseY));
    LDroppedFileData files = DroppedFiles({ notes, first, second });
    main.EvDropFiles(files);
    EXPECT_EQ(jobs.added, (std::vector<std::string> { notes, first, second }));
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckB);
    ASSERT_TRUE(deck.IsLoaded());
    EXPECT_STREQ(deck.GetSourcePath(), first.c_str());
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());
}

// Files given on the command line or by a later start: as a drop on deck A,
// wherever the pointer is.
TEST_F(DeckDragDrop, FilesOpenedFromTheDesktopAreAddedAndTheFirstPlayableOneLoadsOnDeckA)
{
    const std::string notes = folder + "/notes.txt";
    std::ofstream(notes) << "not audio";
    const std::string first = MakeTone("first one.wav", 440, 2), second = MakeTone("100%.wav", 660, 2);
    main.mouseX = main.mouseY = -1000; // over no deck
    main.OpenFiles({ notes, first, second });
    EXPECT_EQ(jobs.added, (std::vector<std::string> { notes, first, second }));
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
    ASSERT_TRUE(deck.IsLoaded());
    EXPECT_STREQ(deck.GetSourcePath(), first.c_str());
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckB)->IsLoaded());

    // A later start's file replaces what deck A holds while it is stopped;
    // the library holds it already, so it is not added again.
    jobs.added.clear();
    main.OpenFiles({ second });
    EXPECT_TRUE(jobs.added.empty());
    EXPECT_STREQ(deck.GetSourcePath(), second.c_str());
    // No files: nothing is added or loaded.
    jobs.added.clear();
    main.OpenFiles({});
    EXPECT_TRUE(jobs.added.empty());
    EXPECT_STREQ(deck.GetSourcePath(), second.c_str());
}

// Through the library's own add-files job: opening a track the library holds
// (the second "vorndj FILE" from the file manager) loads it on deck A with no
// duplicate notice and leaves no progress window up; a new file beside it is
// still added.
class DesktopOpen : public LoadTestFixture { };

TEST_F(DesktopOpen, OpeningATrackTheLibraryHoldsLoadsItOnDeckAWithNoNotice)
{
    LUserSettingDeleteItem("Settings", "DontShowDuplicateAudioFileWarning");
    const std::string known = MakeTone("known.wav", 440, 1), other = MakeTone("other.wav", 660, 1);
    main.mouseX = main.mouseY = -1000; // over no deck
    main.OpenFiles({ known });
    auto& library = main.GetAudioLibrary();
    ASSERT_NE(library.FindByPath(known.c_str()), nullptr);
    main.OpenFiles({ other });
    const size_t count = library.GetCount();
    DJDeck& deck = *main.GetConsole().GetDeck(kDeckA);
    ASSERT_STREQ(deck.GetSourcePath(), other.c_str());

    main.OpenFiles({ known });
    EXPECT_STREQ(deck.GetSourcePath(), known.c_str());
    EXPECT_EQ(library.GetCount(), count);
    EXPECT_TRUE(main.checkAlerts.empty()) << main.checkAlerts[0];
    EXPECT_TRUE(main.alerts.empty()) << main.alerts[0];
    // A known and a new file together: only the new one is added.
    const std::string fresh = MakeTone("fresh.wav", 550, 1);
    main.OpenFiles({ known, fresh });
    EXPECT_EQ(library.GetCount(), count + 1);
    EXPECT_NE(library.FindByPath(fresh.c_str()), nullptr);
    EXPECT_TRUE(main.checkAlerts.empty());
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        const char* title = gtk_window_get_title(GTK_WINDOW(w->data));
        EXPECT_FALSE(title != nullptr && std::string(title) == "Adding Files..." &&
                     gtk_widget_get_visible(GTK_WIDGET(w->data)))
            << "the progress window is left up";
    }
    g_list_free(windows);
}

TEST_F(DeckDragDrop, ADropUnderTheFloatingLibraryInFrontIsNotADeckDrop)
{
    int x = 0, y = 0;
    ASSERT_TRUE(WaveCentre(0, x, y));
    EXPECT_EQ(main.DeckUnderPoint(x, y), 0);
    main.OpenFloatingAudioLibrary();
    GtkWidget* floating = main.GetFloatingPlaylist().GetGtkWindow();
    ASSERT_NE(floating, nullptr);
    gtk_window_move(GTK_WINDOW(floating), x - 20, y - 20);
    LScreenRect frame;
    ASSERT_TRUE(RunLoopUntil([&] {
        return LScreenRectOfWindowFrame(main.GetFloatingPlaylist(), frame) && frame.Contains(x, y);
    }));
    EXPECT_EQ(main.DeckUnderPoint(x, y), 9);
    // Files dropped there go where the window says: the sample list.
    const std::string wav = MakeTone("covered.wav", 440, 1);
    main.mouseX = x;
    main.mouseY = y;
    LDroppedFileData files = DroppedFiles({ wav });
    main.EvDropFiles(files);
    EXPECT_TRUE(jobs.added.empty());
    EXPECT_EQ(jobs.toSamples, 1);
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());
    main.HideFloatingAudioLibrary();
    EXPECT_EQ(main.DeckUnderPoint(x, y), 0);
}

TEST_F(DeckDragDrop, RowsDroppedOnADeckLoadTheSelectionOrAskForOne)
{
    const std::string wav = MakeTone("row.wav", 440, 2);
    const int id = AddTrack(wav, "", "Row", "120.00");
    int x = 0, y = 0;
    ASSERT_TRUE(WaveCentre(0, x, y));
    LListView* list = main.GetVisibleLibraryGui().GetList();
    ASSERT_NE(list, nullptr);
    main.EvTrackDragFinish(x, y);
    ASSERT_EQ(main.alerts.size(), 1u);
    EXPECT_EQ(main.alerts[0], "Add track to deck");
    list->SetSel(0, true);
    main.EvTrackDragFinish(x, y);
    EXPECT_EQ(main.GetCommandState().loadedItem[0], id);
    EXPECT_TRUE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());
}

TEST_F(DeckDragDrop, RowsDroppedOnTheSamplePadsBecomeClipsNamedByTitle)
{
    AddTrack(folder + "/a.wav", "", "Alpha", "0.0");
    LPlayItem& untitled = main.GetAudioLibrary().AddSingleTrack((folder + "/b.wav").c_str());
    ASSERT_NO_FATAL_FAILURE(DropAllRowsOnThePads(main));
    EXPECT_EQ(clips.clips, (std::vector<std::string> { folder + "/a.wav", untitled.GetPath() }));
    EXPECT_EQ(clips.names, (std::vector<std::string> { folder + "/a.wav=Alpha", std::string(untitled.GetPath()) + "=Unknown" }));
}

// The list's own report of a row drag: lit decks from its start, the hovered
// deck while it moves, and an end that loads only where no target took it.
TEST_F(DeckDragDrop, TheListsOwnDragReportLightsTheDecksAndLoadsOnlyARowLetGoOverNoTarget)
{
    const std::string wav = MakeTone("dragged.wav", 440, 2);
    const int id = AddTrack(wav, "", "Dragged", "120.00");
    int x = 0, y = 0;
    ASSERT_TRUE(WaveCentre(0, x, y));
    VAudioLibraryGui& gui = main.GetVisibleLibraryGui();
    LListView* list = gui.GetList();
    ASSERT_NE(list, nullptr);
    list->SetSel(0, true);
    DJDeckGUI& deckA = main.GetDeckPanel(0);
    DJDeckGUI& deckB = main.GetDeckPanel(1);

    GList* atoms = g_list_append(nullptr, gdk_atom_intern_static_string(LListView::kRowDragTarget));
    GdkDragContext* drag = gdk_drag_begin(gtk_widget_get_window(main.GetRootView()), atoms);
    g_list_free(atoms);
    ASSERT_NE(drag, nullptr);
    GdkDevice* pointer = gdk_drag_context_get_device(drag);
    gdk_device_warp(pointer, gdk_screen_get_default(), x, y);
    ASSERT_TRUE(RunLoopUntil([&] {
        int px = 0, py = 0;
        gdk_device_get_position(pointer, nullptr, &px, &py);
        return px == x && py == y;
    }));

    // Rows taken by another target: the end clears the look and loads nothing.
    gui.DragSignal(LListViewDragHandler::kDragBegin, drag, 0);
    EXPECT_TRUE(deckA.GetScrollingWaveform().bListDragOver);
    EXPECT_TRUE(deckB.GetOverviewWaveform().bListDragOver);
    ASSERT_TRUE(RunLoopUntil([&] { return deckA.GetScrollingWaveform().bDropTarget; }));
    EXPECT_FALSE(deckB.GetScrollingWaveform().bDropTarget);
    gui.DragSignal(LListViewDragHandler::kDragEnd, drag, 0);
    EXPECT_FALSE(deckA.GetScrollingWaveform().bListDragOver);
    EXPECT_FALSE(deckA.GetScrollingWaveform().bDropTarget);
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());
    EXPECT_TRUE(main.alerts.empty());

    // A cancel over the deck loads nothing either.
    gui.DragSignal(LListViewDragHandler::kDragBegin, drag, 0);
    gui.DragSignal(LListViewDragHandler::kDragFailed, drag, GTK_DRAG_RESULT_USER_CANCELLED);
    gui.DragSignal(LListViewDragHandler::kDragEnd, drag, 0);
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());

    // Let go over the deck with no target taking it: the deck loads the row.
    gui.DragSignal(LListViewDragHandler::kDragBegin, drag, 0);
    gui.DragSignal(LListViewDragHandler::kDragFailed, drag, GTK_DRAG_RESULT_NO_TARGET);
    gui.DragSignal(LListViewDragHandler::kDragEnd, drag, 0);
    EXPECT_EQ(main.GetCommandState().loadedItem[0], id);
    EXPECT_TRUE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());
    EXPECT_FALSE(deckA.GetScrollingWaveform().bListDragOver);
    g_object_unref(drag);
}

} // namespace
