// Drops into windows: routing to the registered handler under the pointer,
// files from "text/uri-list", rows of this program's lists, and the limits.
// Drags are driven through the window's own drag signals with built data.
#include "LDragDropHandler.h"
#include "support/ListTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEditId = 501, kStaticId = 502;

// A handler that notes its callbacks in order and keeps what was dropped, so tests can compare
// whole sequences, including callbacks that should not have come.
struct Recorder : LDragDropHandler {
    explicit Recorder(std::string n) : name(std::move(n)) { }
    bool EvDragStarted(LDroppedFileData&) override
    {
        events.push_back("start-files");
        // The call is noted before the answer is given, so a refused drag still leaves
        // "start-files" in the list.
        return acceptFiles;
    }
    bool EvDragStarted(LDroppedListViewElement) override
    {
        events.push_back("start-row");
        return true;
    }
    void EvDropFiles(LDroppedFileData& data) override
    {
        events.push_back("drop-files");
        // The iterator does the filtering: it steps over items that are not usable local files, so
        // paths can be shorter than the list of dropped items.
        for (LDroppedFilesIterator it(data); !it.Done(); it.Next())
            paths.emplace_back(it.path);
    }
    void EvDropListViewElement(LDroppedListViewElement& element) override
    {
        events.push_back("drop-row");
        droppedRow = element.iRow;
        droppedList = element.pListView;
    }
    void EvDragStopped() override { events.push_back("stopped"); }
    std::string name;
    bool acceptFiles = true;
    std::vector<std::string> events;
    std::vector<std::string> paths;
    int droppedRow = -1;
    LListView* droppedList = nullptr;
};

// The toolkit's selection record, filled as a drag's data arrives.
struct BuiltSelection {
    // Receive hands a pointer to this struct to the signal in place of GTK's own record, so the
    // order and types of the fields must match that record. Moving one would make the receiver
    // read the wrong bytes.
    GdkAtom selection, target, type;
    gint format;
    guchar* data;
    gint length;
    GdkDisplay* display;
};

// Globals, because the platform functions that fill them are lambdas without captures. SetUp
// empties both before a test.
std::vector<bool> gStatuses, gFinishes;

const LVColDynamicGlobal kTable[] = { { "Title", 20, 1, true }, { nullptr, -1, -1, false } };

// Opens a window with a list, an edit field and a static text, and swaps the platform functions of
// the drag code for recorders. Tests then play a drag by hand: Track for the pointer passing over
// a place, Drop for letting go there.
class DragDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        // The platform functions are shared by the program, so they are saved here and restored in
        // TearDown.
        saved = LDragDropHandlerHolder::platform;
        gStatuses.clear();
        gFinishes.clear();
        // The first two note the answers given to the drag source. The third normally asks for the
        // data; here it just reports success, and the test delivers the data itself through
        // Receive.
        LDragDropHandlerHolder::platform = {
            [](_GdkDragContext*, bool accept, uint32_t) { gStatuses.push_back(accept); },
            [](_GdkDragContext*, bool success, uint32_t) { gFinishes.push_back(success); },
            [](_GtkWidget*, _GdkDragContext*, uint32_t) { return true; },
        };
        ASSERT_NE(window.OpenWithList(420, 300, {}, kTable, nullptr, 200, 150), nullptr);
        window.LVAddString(kListId, "First");
        window.LVAddString(kListId, "Second");
        window._AddEditText(kEditId, "", 220, 10, 150, 30);
        window._AddStatic(kStaticId, "Drop here", 220, 200, 150, 30);
        // The widgets need their final places before Middle can work out coordinates.
        ListTestWindow::Settle();
        top = window.GetGtkWindow();
        // A bare context with no real drag behind it. The fixture owns this reference and releases
        // it in TearDown.
        drag = GDK_DRAG_CONTEXT(g_object_new(GDK_TYPE_DRAG_CONTEXT, nullptr));
    }
    void TearDown() override
    {
        // Still null if an assertion ended SetUp early, since TearDown runs even then.
        if (drag != nullptr)
            g_object_unref(drag);
        LDragDropHandlerHolder::platform = saved;
    }
    // The middle of a control in the top level's coordinates.
    std::pair<int, int> Middle(GtkWidget* w)
    {
        int x = 0, y = 0;
        // Half the width and height is a point in the widget's own coordinates; the signals take
        // it relative to the top level.
        gtk_widget_translate_coordinates(w, top, gtk_widget_get_allocated_width(w) / 2,
                                         gtk_widget_get_allocated_height(w) / 2, &x, &y);
        return { x, y };
    }
    std::pair<int, int> Middle(int id) { return Middle(window.FindControl(id)); }
    void Motion(std::pair<int, int> at)
    {
        gboolean handled = FALSE;
        g_signal_emit_by_name(top, "drag-motion", drag, at.first, at.second, 0u, &handled);
    }
    // Emits the data signal directly. The type defaults to the target, as in an ordinary transfer,
    // and the format of 8 says that the data consists of single bytes.
    void Receive(std::pair<int, int> at, const char* target, const std::string& bytes, const char* type = nullptr)
    {
        // The record needs writable bytes. The emission is synchronous, so a local copy lives long
        // enough.
        std::string copy = bytes;
        BuiltSelection s { GDK_NONE, gdk_atom_intern(target, FALSE), gdk_atom_intern(type ? type : target, FALSE), 8,
                           reinterpret_cast<guchar*>(copy.data()), gint(copy.size()), gdk_display_get_default() };
        g_signal_emit_by_name(top, "drag-data-received", drag, at.first, at.second, &s, 0u, 0u);
    }
    // Motion comes first, so data that follows without a drop before it belongs to a drag still in
    // progress and leads to a status answer.
    void Track(std::pair<int, int> at, const char* target, const std::string& bytes)
    {
        Motion(at);
        Receive(at, target, bytes);
    }
    // The data arrives by the same signal as in Track. It is the drag-drop signal before it that
    // makes this data count as the drop and leads to a finish answer.
    void Drop(std::pair<int, int> at, const char* target, const std::string& bytes)
    {
        gboolean handled = FALSE;
        g_signal_emit_by_name(top, "drag-drop", drag, at.first, at.second, 0u, &handled);
        Receive(at, target, bytes);
    }
    std::string RowPayload(uint32_t list, uint32_t generation, int item)
    {
        LListRowDragPayload p { list, generation, item };
        // The length is given explicitly because the raw bytes of the payload can contain zeros,
        // at which a plain C string would end.
        return std::string(reinterpret_cast<const char*>(&p), sizeof p);
    }

    ListTestWindow window;
    GtkWidget* top = nullptr;
    GdkDragContext* drag = nullptr;
    LDragDropHandlerHolder::Platform saved {};
};

const std::string kThreeItems = "http://example.com/a.mp3\r\nfile:///tmp/b.wav\r\nftp://example.com/c.mp3\r\n";

// Runs the iterator without a window. Items that are remote, malformed or too long are left out,
// and the ones after them still come through.
TEST(DroppedFiles, OnlyLocalFilesThatFitTheBufferArePassedOn)
{
    // The path is 5 + 300 + 4 = 309 bytes long. It has to be skipped whole, since a cut path would
    // name some other file.
    const std::string longName = "file:///tmp/" + std::string(300, 'x') + ".mp3";
    const struct {
        std::vector<std::string> uris;
        std::vector<std::string> paths;
    } cases[] = {
        { { "http://example.com/a.mp3", "file:///tmp/b.wav", "ftp://example.com/c.mp3" }, { "/tmp/b.wav" } },
        { { "file:///tmp/My%20Mix%20%C3%A9t%C3%A9.flac" }, { "/tmp/My Mix été.flac" } },
        { { "file://otherhost/tmp/a.mp3", "file://localhost/tmp/l.mp3" }, { "/tmp/l.mp3" } },
        { { longName, "file:///tmp/short.mp3" }, { "/tmp/short.mp3" } },
        { { "not a uri", "" }, {} },
        { {}, {} },
    };
    for (const auto& c : cases) {
        LDroppedFileData data;
        data.uris = c.uris;
        std::vector<std::string> paths;
        for (LDroppedFilesIterator it(data); !it.Done(); it.Next())
            paths.emplace_back(it.path);
        // The first address names the failing case; an empty list has none, so it is tested before
        // indexing.
        EXPECT_EQ(paths, c.paths) << (c.uris.empty() ? "" : c.uris[0]);
    }
}

TEST_F(DragDrop, DroppedFilesArriveDecodedAndOtherItemsAreSkipped)
{
    Recorder handler("window");
    ASSERT_TRUE(handler.DragDropInit(window));
    Track(Middle(kStaticId), "text/uri-list", kThreeItems);
    EXPECT_EQ(gStatuses, (std::vector<bool> { true }));
    Drop(Middle(kStaticId), "text/uri-list", "file:///tmp/Deep%20House%20%C3%BC.mp3\r\nhttp://example.com/x\r\n");
    EXPECT_EQ(handler.paths, (std::vector<std::string> { "/tmp/Deep House ü.mp3" }));
    EXPECT_EQ(gFinishes, (std::vector<bool> { true }));
    // A drag without any file is neither offered nor dropped as files.
    handler.events.clear();
    Track(Middle(kStaticId), "text/uri-list", "http://example.com/a.mp3\r\n");
    Drop(Middle(kStaticId), "text/uri-list", "http://example.com/a.mp3\r\n");
    // Not even the start callback is made, so a handler never has to deal with a drag of files
    // that contains none.
    EXPECT_EQ(handler.events, std::vector<std::string> {});
    EXPECT_EQ(gFinishes.back(), false);
    handler.DragDropDestroy(window);
}

// Three overlapping views are registered, the window first. A view that is registered itself gets
// its own handler; otherwise the earliest registration that contains the view under the pointer is
// taken.
TEST_F(DragDrop, FirstRegistrationContainingTheViewWinsAndLeavingStopsTheDrag)
{
    Recorder windowHandler("window"), editHandler("edit"), listHandler("list");
    ASSERT_TRUE(windowHandler.DragDropInit(window));
    GtkWidget* edit = window.FindControl(kEditId);
    // The list's parent is its scroll view. That is the widget registered here, and also the one
    // that gets highlighted.
    GtkWidget* listScroll = gtk_widget_get_parent(window.FindControl(kListId));
    ASSERT_TRUE(LDragDropHandlerHolder::Install(window, &editHandler, edit));
    ASSERT_TRUE(LDragDropHandlerHolder::Install(window, &listHandler, listScroll));
    ASSERT_TRUE(windowHandler.DragDropInit(window)); // again: nothing added
    LDragDropHandlerHolder* holder = LDragDropHandlerHolder::Of(top);
    ASSERT_NE(holder, nullptr);
    // Four calls succeeded but the count is three: registering the same handler and view twice
    // returns true without a second entry.
    EXPECT_EQ(holder->Count(), 3);

    // The edit field is a registered view itself; the list only lies inside one.
    Track(Middle(kEditId), "text/uri-list", kThreeItems);
    EXPECT_EQ(holder->Current(), &editHandler);
    Track(Middle(kListId), "text/uri-list", kThreeItems);
    // The list lies inside both the window and its scroll view, and the window was registered
    // earlier, so listHandler hears nothing.
    EXPECT_EQ(holder->Current(), &windowHandler);
    // Moving on to another handler's area tells the old one that the drag has stopped, with no
    // drop in between.
    EXPECT_EQ(editHandler.events, (std::vector<std::string> { "start-files", "stopped" }));
    EXPECT_TRUE(listHandler.events.empty());
    // An accepted drag over a list highlights the list's scroll view.
    EXPECT_EQ(holder->Highlighted(), listScroll);
    Track(Middle(kStaticId), "text/uri-list", kThreeItems);
    // The drag is still accepted here, but the static text is not in a list, so the highlight must
    // go.
    EXPECT_EQ(holder->Highlighted(), nullptr);
    windowHandler.DragDropDestroy(window);
}

// The toolkit hands a drag's data over without the pointer's place (0, 0)
// while the pointer moves: the place is the last motion's or the drop's.
TEST_F(DragDrop, DataArrivingWithoutAPlaceGoesWhereTheDragIs)
{
    Recorder editHandler("edit");
    ASSERT_TRUE(LDragDropHandlerHolder::Install(window, &editHandler, window.FindControl(kEditId)));
    const std::pair<int, int> nowhere { 0, 0 };
    Motion(Middle(kEditId));
    // Only the edit field is registered, and it starts at (220, 10). Taking (0, 0) literally would
    // find no handler and the drag would not be accepted.
    Receive(nowhere, "text/uri-list", kThreeItems);
    EXPECT_EQ(gStatuses, (std::vector<bool> { true }));
    EXPECT_EQ(LDragDropHandlerHolder::Of(top)->Current(), &editHandler);
    gboolean handled = FALSE;
    // The drop sends its own coordinates, and the data after it again comes without any.
    const auto [x, y] = Middle(kEditId);
    g_signal_emit_by_name(top, "drag-drop", drag, x, y, 0u, &handled);
    Receive(nowhere, "text/uri-list", kThreeItems);
    EXPECT_EQ(editHandler.paths, (std::vector<std::string> { "/tmp/b.wav" }));
    EXPECT_EQ(gFinishes, (std::vector<bool> { true }));
}

// Answering false when the drag starts affects the status, bAccepting and the highlight. It does
// not block the drop: the handler still receives the files.
TEST_F(DragDrop, RefusedDragIsStillDropped)
{
    Recorder handler("window");
    handler.acceptFiles = false;
    ASSERT_TRUE(handler.DragDropInit(window));
    Track(Middle(kListId), "text/uri-list", kThreeItems);
    EXPECT_EQ(gStatuses, (std::vector<bool> { false }));
    EXPECT_FALSE(handler.bAccepting);
    EXPECT_EQ(LDragDropHandlerHolder::Of(top)->Highlighted(), nullptr);
    Drop(Middle(kListId), "text/uri-list", kThreeItems);
    EXPECT_EQ(handler.paths, (std::vector<std::string> { "/tmp/b.wav" }));
    handler.DragDropDestroy(window);
}

TEST_F(DragDrop, ListRowReachesTheRowCallbacksOnlyWhenItNamesALiveRow)
{
    Recorder handler("window");
    ASSERT_TRUE(handler.DragDropInit(window));
    LListView* list = window.List();
    // A payload names a row by the list's registry id, the list's generation and the row's id, not
    // by its index. Index 1 is the row "Second".
    const std::string live = RowPayload(list->GetRegistryId(), list->GetGeneration(), list->GetIDFromIndex(1));
    Track(Middle(kStaticId), LListView::kRowDragTarget, live);
    Drop(Middle(kStaticId), LListView::kRowDragTarget, live);
    // A completed drop ends the sequence; no "stopped" follows it.
    EXPECT_EQ(handler.events, (std::vector<std::string> { "start-row", "drop-row" }));
    EXPECT_EQ(handler.droppedList, list);
    // The row id in the payload has been turned back into an index for the handler.
    EXPECT_EQ(handler.droppedRow, 1);

    // Each entry spoils one thing: the list id, the row id, the generation, the length (4 bytes
    // are too few) and the target name.
    const std::string refused[][2] = {
        { LListView::kRowDragTarget, RowPayload(list->GetRegistryId() + 1000, list->GetGeneration(), 1) },
        { LListView::kRowDragTarget, RowPayload(list->GetRegistryId(), list->GetGeneration(), 999) },
        { LListView::kRowDragTarget, RowPayload(list->GetRegistryId(), list->GetGeneration() + 1, 1) },
        { LListView::kRowDragTarget, live.substr(0, 4) },
        { "application/octet-stream", live }, // the same bytes without the same-app target
    };
    // Neither row callback may run for these, but the source must still be answered, with one
    // finish of false.
    for (const auto& [target, bytes] : refused) {
        handler.events.clear();
        gFinishes.clear();
        Track(Middle(kStaticId), target.c_str(), bytes);
        Drop(Middle(kStaticId), target.c_str(), bytes);
        EXPECT_EQ(handler.events, std::vector<std::string> {}) << target;
        EXPECT_EQ(gFinishes, (std::vector<bool> { false })) << target;
    }
    // Once the list is refilled the old payload names nothing.
    window.LVClear(kListId);
    window.LVAddString(kListId, "Again");
    handler.events.clear();
    Drop(Middle(kStaticId), LListView::kRowDragTarget, live);
    EXPECT_TRUE(handler.events.empty());
    handler.DragDropDestroy(window);
}

TEST_F(DragDrop, HolderRefusesTheFiveHundredThirteenthRegistration)
{
    // Held by pointer so that a handler's address stays the same while the vector grows; the
    // holder refers to handlers by address.
    std::vector<std::unique_ptr<Recorder>> handlers;
    for (int i = 0; i < LDragDropHandlerHolder::kMaxRegistrations; ++i) {
        handlers.push_back(std::make_unique<Recorder>("h"));
        // Different handlers may be registered for the same view, so these calls fill the holder
        // up to its limit.
        ASSERT_TRUE(handlers.back()->DragDropInit(window)) << i;
    }
    Recorder extra("extra");
    EXPECT_FALSE(extra.DragDropInit(window));
    EXPECT_EQ(LDragDropHandlerHolder::Of(top)->Count(), 512);
    // The first registration still gets the drags.
    Track(Middle(kStaticId), "text/uri-list", kThreeItems);
    // All 512 cover the whole window, so the earliest registration wins.
    EXPECT_EQ(LDragDropHandlerHolder::Of(top)->Current(), handlers.front().get());
    for (auto& h : handlers)
        h->DragDropDestroy(window);
    // Removing the last registration removes the holder too, so looking it up on the window gives
    // null.
    EXPECT_EQ(LDragDropHandlerHolder::Of(top), nullptr);
}

} // namespace

// A progress box leaves its parent enabled; its application-modal grab keeps
// clicks and keys away, but not drops. While another window holds the grab, a
// drop on this one is neither offered nor delivered; once it is gone, it is.
TEST_F(DragDrop, NothingIsDroppedWhileAnotherWindowHoldsTheModalGrab)
{
    Recorder handler("window");
    ASSERT_TRUE(handler.DragDropInit(window));
    GtkWidget* box = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Showing a modal window makes GTK give it the grab, which is the state being tested. The box
    // has no connection to the window under test.
    gtk_window_set_modal(GTK_WINDOW(box), TRUE);
    gtk_widget_show(box);
    ListTestWindow::Settle();
    Track(Middle(kStaticId), "text/uri-list", "file:///tmp/b.wav\r\n");
    Drop(Middle(kStaticId), "text/uri-list", "file:///tmp/b.wav\r\n");
    EXPECT_TRUE(handler.paths.empty()) << "dropped behind the modal window";
    // Checks the drop callback as well as the paths, because a drop delivered with no usable file
    // would leave the paths empty.
    EXPECT_EQ(std::count(handler.events.begin(), handler.events.end(), "drop-files"), 0);
    // Destroying the box ends its grab. The same Track and Drop are then repeated to show that the
    // grab alone held them back and that the registration survived.
    gtk_widget_destroy(box);
    ListTestWindow::Settle();
    Track(Middle(kStaticId), "text/uri-list", "file:///tmp/b.wav\r\n");
    Drop(Middle(kStaticId), "text/uri-list", "file:///tmp/b.wav\r\n");
    EXPECT_EQ(handler.paths, (std::vector<std::string> { "/tmp/b.wav" }));
    handler.DragDropDestroy(window);
}
