// Files dragged from another X client onto the real main window, the way a
// file manager drags them: the whole XDND exchange (enter, positions and
// their answers, the uri list through the selection, drop, finished) runs
// between the test's own raw X client and the window under Xvfb, and the
// program's real add-files job takes the files.
#include "DJConsole.h"
#include "LScreenGeometry.h"
#include "XdndSource.h"
#include "support/LoadTestWindow.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kDragLimitMs = 20000;

class DeckXdndDrop : public LoadTestFixture {
protected:
    void SetUp() override
    {
        LoadTestFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(source.Open());
    }
    void TearDown() override
    {
        source.Close(); // before the window goes
        LoadTestFixture::TearDown();
    }
    // The middle of a control of a deck on the screen.
    bool DeckPoint(int deck, int control, int& x, int& y)
    {
        LScreenRect rect;
        if (!RunLoopUntil([&] { return LScreenRectOfControl(main.GetDeckPanel(deck), control, rect) && rect.width > 10; }))
            return false;
        x = rect.x + rect.width / 2;
        y = rect.y + rect.height / 2;
        return true;
    }
    // A file manager's URI of a path: "file://" and the path percent-escaped.
    static std::string Uri(const std::string& path)
    {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        std::string text = uri != nullptr ? uri : "";
        g_free(uri);
        return text;
    }
    // Serves both sides until the target answered every position.
    bool Answered()
    {
        return RunLoopUntil([&] { source.Pump(); return source.statuses > 0 && !source.positionPending; },
                            kDragLimitMs);
    }
    // Lets go and serves both sides until the drag is over.
    bool Released()
    {
        source.Release();
        return RunLoopUntil([&] { source.Pump(); return source.finished || source.left; }, kDragLimitMs);
    }
    int LibraryItemOf(const std::string& path) { return main.FindTrackInLibrary(path.c_str(), nullptr); }

    XdndSource source;
};

TEST(XdndUriList, EachUriEndsInCarriageReturnLineFeed)
{
    EXPECT_EQ(XdndSource::UriList({ "file:///a.wav", "file:///b%20c.wav" }), "file:///a.wav\r\nfile:///b%20c.wav\r\n");
    EXPECT_EQ(XdndSource::UriList({}), "");
}

// The drag comes in over deck A, moves on to deck B and is let go there:
// each position is answered (the data is looked at while the pointer moves),
// the file goes into the library and deck B loads it.
TEST_F(DeckXdndDrop, AFileDroppedOnDeckBIsAddedToTheLibraryAndLoaded)
{
    const std::string wav = MakeTone("My Track.wav", 440, 2);
    const std::string uri = Uri(wav);
    ASSERT_NE(uri.find("/My%20Track.wav"), std::string::npos) << uri;
    int ax = 0, ay = 0, bx = 0, by = 0;
    ASSERT_TRUE(DeckPoint(kDeckA, MainDialog::kOverviewWaveId, ax, ay));
    ASSERT_TRUE(DeckPoint(kDeckB, MainDialog::kDetailedWaveId, bx, by));

    ASSERT_TRUE(source.Enter({ uri }, ax, ay));
    ASSERT_TRUE(Answered());
    EXPECT_TRUE(source.accepted) << "over deck A";
    source.MoveTo(bx, by);
    ASSERT_TRUE(Answered());
    EXPECT_GE(source.statuses, 2);
    EXPECT_TRUE(source.accepted) << "over deck B";
    EXPECT_GE(source.dataRequests, 1);

    ASSERT_TRUE(Released());
    EXPECT_TRUE(source.dropped);
    EXPECT_TRUE(source.finished);
    EXPECT_TRUE(source.finishedOk);

    const int id = LibraryItemOf(wav);
    ASSERT_GE(id, 0) << "not added to the library";
    DJDeck& deckB = *main.GetConsole().GetDeck(kDeckB);
    ASSERT_TRUE(RunLoopUntil([&] { return deckB.IsLoaded(); }, kDragLimitMs));
    EXPECT_STREQ(deckB.GetSourcePath(), wav.c_str());
    EXPECT_EQ(main.GetCommandState().loadedItem[kDeckB], id);
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());
    EXPECT_TRUE(main.alerts.empty());
}

// Dropped on the library list: the local files go in through the add-files
// job; a file of another host and a web address are not files of ours.
TEST_F(DeckXdndDrop, FilesDroppedOnTheLibraryListGoInThroughTheAddFilesJob)
{
    const std::string first = MakeTone("Side A.wav", 440, 1), second = MakeTone("b.wav", 660, 1);
    LScreenRect list;
    ASSERT_TRUE(RunLoopUntil([&] { return LScreenRectOfView(main.GetVisibleLibraryGui(), list) && list.height > 40; }));
    const std::size_t before = main.GetAudioLibrary().GetCount();

    ASSERT_TRUE(source.Enter({ Uri(first), "file://elsewhere.example/srv/c.wav", "https://example.com/d.wav", Uri(second) },
                             list.x + list.width / 2, list.y + list.height / 2));
    ASSERT_TRUE(Answered());
    EXPECT_TRUE(source.accepted);
    ASSERT_TRUE(Released());
    EXPECT_TRUE(source.dropped);
    EXPECT_TRUE(source.finishedOk);

    EXPECT_EQ(main.GetAudioLibrary().GetCount(), before + 2);
    EXPECT_GE(LibraryItemOf(first), 0);
    EXPECT_GE(LibraryItemOf(second), 0);
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckA)->IsLoaded());
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckB)->IsLoaded());
}

// A drag that carries no file of this machine is refused while it moves, so
// the source leaves instead of dropping and nothing is added or loaded.
TEST_F(DeckXdndDrop, ADragWithoutLocalFilesIsRefusedAndLeft)
{
    int bx = 0, by = 0;
    ASSERT_TRUE(DeckPoint(kDeckB, MainDialog::kDetailedWaveId, bx, by));
    const std::size_t before = main.GetAudioLibrary().GetCount();

    ASSERT_TRUE(source.Enter({ "https://example.com/d.wav", "file://elsewhere.example/srv/c.wav" }, bx, by));
    ASSERT_TRUE(Answered());
    EXPECT_FALSE(source.accepted);
    ASSERT_TRUE(Released());
    EXPECT_TRUE(source.left);
    EXPECT_FALSE(source.dropped);
    EXPECT_EQ(main.GetAudioLibrary().GetCount(), before);
    EXPECT_FALSE(main.GetConsole().GetDeck(kDeckB)->IsLoaded());
}

} // namespace
