// In-place editing (blank and unchanged texts, deactivation, menus held
// meanwhile), the click-to-edit timer, and row drags that only this program
// can offer.
#include "support/ListTestWindow.h"
#include "LMenu.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const LVColDynamicGlobal kTable[] = {
    { "Name", 10, 1, false }, { "Comment", 20, 1, false }, { nullptr, -1, -1, false },
};
const LVExtCol kEditableComment[] = { { 1, 4 }, { -1, 0 } };

class EditRecorder : public LListViewExtColumnHandler {
public:
    void EvLVEditInitData(int, int column, int row) override { inits.push_back({ row, column }); }
    bool EvLVEditTextChanged(int, int, int, const char* text) override
    {
        changed.emplace_back(text);
        return true;
    }
    void EvLVLabelEditFinish(int, const char* text) override { finished.emplace_back(text); }
    std::vector<std::pair<int, int>> inits;
    std::vector<std::string> changed;
    std::vector<std::string> finished;
};

class ListViewEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_TRUE(window.Open(500, 300));
        window.AddList(kListId, 0, 0, 480, 280, {});
        window.LVInit(kListId, kTable, nullptr, &recorder, kEditableComment, false);
        window.LVAddRow(kListId, "a", "Old", static_cast<const char*>(nullptr));
        window.LVAddRow(kListId, "b", "Other", static_cast<const char*>(nullptr));
        ListTestWindow::Settle();
        list = window.List();
        ASSERT_NE(list, nullptr);
    }
    GtkEntry* EditField()
    {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window.GetGtkWindow()));
        return focus != nullptr && GTK_IS_ENTRY(focus) ? GTK_ENTRY(focus) : nullptr;
    }
    // Types text into the open edit field and presses Return.
    void TypeAndCommit(const char* text)
    {
        GtkEntry* entry = EditField();
        ASSERT_NE(entry, nullptr);
        gtk_entry_set_text(entry, text);
        g_signal_emit_by_name(entry, "activate");
    }
    std::string Cell(int row, int column)
    {
        char buffer[LWindow::kControlTextBytes];
        return window.LVGetColumnString(kListId, row, column, buffer);
    }
    ListTestWindow window;
    EditRecorder recorder;
    LListView* list = nullptr;
};

TEST_F(ListViewEditing, TheHintNamesTheEditableColumn)
{
    EXPECT_STREQ(list->GetDescription(), "Long click on the \"Comment\" column to edit it");
    EXPECT_TRUE(list->IsColumnEditable(1));
    EXPECT_FALSE(list->IsColumnEditable(0));
    list->CreateDescription({ "A", "B", "C" });
    EXPECT_STREQ(list->GetDescription(), "Long click on either the \"A\", \"B\", or \"C\" column to edit it");
}

TEST_F(ListViewEditing, ANewTextFinishesWithItsSpacesAndHoldsMenusMeanwhile)
{
    ASSERT_TRUE(list->BeginEdit(0, 1));
    EXPECT_EQ(recorder.inits, (std::vector<std::pair<int, int>> { { 0, 1 } }));
    EXPECT_TRUE(LMainMenu::AreMenusDisabled());
    EXPECT_TRUE(list->IsEditing());
    TypeAndCommit("  New  ");
    EXPECT_FALSE(LMainMenu::AreMenusDisabled());
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(recorder.finished, (std::vector<std::string> { "  New  " }));
    // The list keeps the old text until the owner stores the new one.
    EXPECT_EQ(Cell(0, 1), "Old");
}

TEST_F(ListViewEditing, SpacesOnlyOrAnUnchangedTextGiveNoFinish)
{
    for (const char* typed : { "   ", "\t ", "Old" }) {
        ASSERT_TRUE(list->BeginEdit(0, 1)) << typed;
        TypeAndCommit(typed);
        EXPECT_EQ(recorder.changed.back(), typed);
        EXPECT_EQ(Cell(0, 1), "Old");
    }
    EXPECT_TRUE(recorder.finished.empty());
    EXPECT_FALSE(LMainMenu::AreMenusDisabled());
}

TEST_F(ListViewEditing, DeactivationCommitsWhatWasTypedAndEscapeDoesNot)
{
    ASSERT_TRUE(list->BeginEdit(1, 1));
    GtkEntry* entry = EditField();
    ASSERT_NE(entry, nullptr);
    gtk_entry_set_text(entry, "Typed");
    // The window loses the focus: the field's focus goes with it.
    gtk_widget_send_focus_change(GTK_WIDGET(entry), [] {
        static GdkEvent event {};
        event.focus_change.type = GDK_FOCUS_CHANGE;
        event.focus_change.in = FALSE;
        return &event;
    }());
    EXPECT_EQ(recorder.finished, (std::vector<std::string> { "Typed" }));
    EXPECT_FALSE(list->IsEditing());
    EXPECT_FALSE(LMainMenu::AreMenusDisabled());

    ASSERT_TRUE(list->BeginEdit(1, 1));
    entry = EditField();
    ASSERT_NE(entry, nullptr);
    gtk_entry_set_text(entry, "Thrown away");
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(entry))));
    key->key.keyval = GDK_KEY_Escape;
    gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(entry), key);
    gdk_event_free(key);
    EXPECT_EQ(recorder.finished.size(), 1u);
    EXPECT_FALSE(list->IsEditing());
}

TEST_F(ListViewEditing, ANonEditableColumnOrAPopupColumnCannotBeTextEdited)
{
    EXPECT_FALSE(list->BeginEdit(0, 0));
    EXPECT_FALSE(list->BeginEdit(5, 1));
    EXPECT_TRUE(recorder.inits.empty());
}

TEST_F(ListViewEditing, ClickOnASelectedRowEditsAfterTheDelayADoubleClickCancels)
{
    g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 20, nullptr);
    const int y = window.RowMiddleY(0);
    const int x = window.ColumnMiddleX(1);
    // An unselected row, or a column that is not editable, arms nothing.
    window.ClickRows(GDK_BUTTON_PRESS, 1, x, y);
    window.LVSetCurSel(kListId, 0);
    window.ClickRows(GDK_BUTTON_PRESS, 1, window.ColumnMiddleX(0), y);
    EXPECT_FALSE(list->IsEditTimerArmed());

    window.ClickRows(GDK_BUTTON_PRESS, 1, x, y);
    EXPECT_TRUE(list->IsEditTimerArmed());
    window.ClickRows(GDK_2BUTTON_PRESS, 1, x, y);
    EXPECT_FALSE(list->IsEditTimerArmed());

    window.ClickRows(GDK_BUTTON_PRESS, 1, x, y);
    ASSERT_TRUE(RunLoopUntil([&] { return list->IsEditing(); }));
    EXPECT_EQ(recorder.inits.back(), (std::pair<int, int> { 0, 1 }));
    TypeAndCommit("Old");
}

TEST_F(ListViewEditing, TheTimerLetsARefilledListBe)
{
    g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 20, nullptr);
    window.LVSetCurSel(kListId, 0);
    window.ClickRows(GDK_BUTTON_PRESS, 1, window.ColumnMiddleX(1), window.RowMiddleY(0));
    ASSERT_TRUE(list->IsEditTimerArmed());
    // A command refills the list before the timer fires; the new first row
    // has the same id and index, but it is not the row that was clicked.
    window.LVClear(kListId);
    window.LVAddRow(kListId, "x", "New row", static_cast<const char*>(nullptr));
    window.LVSetCurSel(kListId, 0);
    EXPECT_FALSE(list->IsEditTimerArmed());
    EXPECT_FALSE(list->IsEditing());
    EXPECT_TRUE(recorder.inits.empty());
}

class DropRecorder : public LListViewDragHandler {
public:
    void EvLVDragFinish(int controlId, int targetRow) override { drops.push_back({ controlId, targetRow }); }
    std::vector<std::pair<int, int>> drops;
};

TEST(ListViewDrags, RowsAreOfferedToThisProgramOnlyAndResolvedAgainstLiveLists)
{
    REQUIRE_GUI();
    ListTestWindow window;
    ASSERT_NE(window.OpenWithList(400, 300, {}, kTable), nullptr);
    AddRows(window, { "a", "b", "c" });
    DropRecorder handler;
    handler.LVDragInit(window, kListId);
    LListView* list = window.List();

    // The drop side accepts our row target, from this program alone.
    GtkTargetList* targets = gtk_drag_dest_get_target_list(GTK_WIDGET(window.Tree()));
    ASSERT_NE(targets, nullptr);
    gint count = 0;
    GtkTargetEntry* entries = gtk_target_table_new_from_list(targets, &count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(entries[0].target, LListView::kRowDragTarget);
    EXPECT_EQ(entries[0].flags, guint(GTK_TARGET_SAME_APP));
    gtk_target_table_free(entries, count);

    const LListRowDragPayload good { list->GetRegistryId(), list->GetGeneration(), list->GetIDFromIndex(2) };
    LListRowDragPayload forged = good;
    forged.listRegistryId += 1000;
    LListRowDragPayload noRow = good;
    noRow.itemId = 99;
    struct Case {
        const char* target;
        const void* data;
        size_t size;
        bool accepted;
    } cases[] = {
        { "text/uri-list", &good, sizeof good, false },     // files and text are refused
        { LListView::kRowDragTarget, &forged, sizeof forged, false },
        { LListView::kRowDragTarget, &noRow, sizeof noRow, false },
        { LListView::kRowDragTarget, &good, 4, false },      // a 4-byte pointer-sized payload
        { LListView::kRowDragTarget, nullptr, 0, false },
        { LListView::kRowDragTarget, &good, sizeof good, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(handler.AcceptDrop(c.target, c.data, c.size, 1), c.accepted) << c.target << " " << c.size;
    EXPECT_EQ(handler.drops, (std::vector<std::pair<int, int>> { { kListId, 1 } }));
    EXPECT_EQ(handler.GetSourceList(), list);

    LListView* source = nullptr;
    int row = -1;
    ASSERT_TRUE(LListView::ResolveRowDrag(&good, sizeof good, source, row));
    EXPECT_EQ(row, 2);
    // After a refill the payload names a row that is gone.
    window.LVClear(kListId);
    AddRows(window, { "x", "y", "z" });
    EXPECT_FALSE(LListView::ResolveRowDrag(&good, sizeof good, source, row));
    EXPECT_EQ(source, nullptr);
}

TEST(ListViewDrags, ARowOfAListThatHasGoneDoesNotResolve)
{
    REQUIRE_GUI();
    LListRowDragPayload payload {};
    {
        ListTestWindow window;
        ASSERT_NE(window.OpenWithList(400, 300, {}, kTable), nullptr);
        AddRows(window, { "a" });
        LListView* list = window.List();
        payload = { list->GetRegistryId(), list->GetGeneration(), list->GetIDFromIndex(0) };
        LListView* source = nullptr;
        int row = -1;
        ASSERT_TRUE(LListView::ResolveRowDrag(&payload, sizeof payload, source, row));
    }
    LListView* source = nullptr;
    int row = -1;
    EXPECT_FALSE(LListView::ResolveRowDrag(&payload, sizeof payload, source, row));
    EXPECT_EQ(LListView::FromRegistryId(payload.listRegistryId), nullptr);
}

// Records the drag's course and the mouse button as the list reports them.
class DragCourseRecorder : public LListViewDragHandler {
public:
    struct End {
        int x, y;
        bool takenOrCancelled;
        bool operator==(const End&) const = default;
    };
    void EvLVDragStart(int id) override { log.push_back("start " + std::to_string(id)); }
    void EvLVDragMove(int, int x, int y) override { moves.push_back({ x, y }); }
    void EvLVDragEnd(int, int x, int y, bool takenOrCancelled) override
    {
        ends.push_back({ x, y, takenOrCancelled });
        log.push_back("end");
    }
    void EvLVButtonDown(int) override { log.push_back("down"); }
    void EvLVButtonUp(int) override { log.push_back("up"); }
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> moves;
    std::vector<End> ends;
};

GdkDevice* Pointer()
{
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

// Runs the main loop until done() holds; false after 10 s of waiting.
template <class Done>
bool RunUntil(Done done)
{
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    return done();
}

// A list window whose drag course a recorder hears.
class ListViewDragCourse : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ASSERT_NE(window.OpenWithList(400, 300, {}, kTable), nullptr);
        handler.LVDragInit(window, kListId);
    }
    ListTestWindow window;
    DragCourseRecorder handler;
};

TEST_F(ListViewDragCourse, ARealDragReportsItsStartThePointerOnTheScreenAndACancelledEnd)
{
    AddRows(window, { "a", "b" });
    GdkScreen* screen = gdk_screen_get_default();
    gdk_device_warp(Pointer(), screen, 40, 40);

    GtkTargetEntry entry { const_cast<gchar*>(LListView::kRowDragTarget), GTK_TARGET_SAME_APP, 0 };
    GtkTargetList* targets = gtk_target_list_new(&entry, 1);
    GdkDragContext* drag = gtk_drag_begin_with_coordinates(GTK_WIDGET(window.Tree()), targets, GDK_ACTION_MOVE, 1,
                                                           nullptr, 10, 10);
    gtk_target_list_unref(targets);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(handler.log, std::vector<std::string> { "start " + std::to_string(kListId) });

    // The source gets no motion events while the drag holds the pointer; the
    // list still reports where it goes, in screen coordinates.
    gdk_device_warp(Pointer(), screen, 321, 123);
    ASSERT_TRUE(RunUntil([&] { return !handler.moves.empty() && handler.moves.back() == std::pair { 321, 123 }; }));

    gtk_drag_cancel(drag);
    ASSERT_TRUE(RunUntil([&] { return !handler.ends.empty(); }));
    ASSERT_EQ(handler.ends.size(), 1u);
    EXPECT_TRUE(handler.ends[0].takenOrCancelled) << "a cancelled drag must not be taken as a drop there";
    // No more pointer reports once the drag has ended.
    const size_t moves = handler.moves.size();
    gdk_device_warp(Pointer(), screen, 200, 200);
    for (int i = 0; i < 10; ++i)
        ListTestWindow::Settle();
    EXPECT_EQ(handler.moves.size(), moves);
}

TEST_F(ListViewDragCourse, AnEndCarriesItsPointOnlyWhenTheRowsWereLetGoOverNoTarget)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(window.GetRootView());
    GList* atoms = g_list_append(nullptr, gdk_atom_intern_static_string(LListView::kRowDragTarget));
    GdkDragContext* drag = gdk_drag_begin(gdkWindow, atoms);
    g_list_free(atoms);
    ASSERT_NE(drag, nullptr);
    gdk_device_warp(Pointer(), gdk_screen_get_default(), 77, 66);
    ListTestWindow::Settle();

    constexpr int kTaken = -1; // no failure: a target took the rows
    const struct {
        int result;
        bool takenOrCancelled;
    } cases[] = {
        { kTaken, true },
        { GTK_DRAG_RESULT_NO_TARGET, false },
        { GTK_DRAG_RESULT_ERROR, true },
        { GTK_DRAG_RESULT_TIMEOUT_EXPIRED, true },
        { GTK_DRAG_RESULT_USER_CANCELLED, true },
        { GTK_DRAG_RESULT_GRAB_BROKEN, true },
    };
    for (const auto& c : cases) {
        handler.ends.clear();
        handler.DragSignal(LListViewDragHandler::kDragBegin, drag, 0);
        if (c.result != kTaken)
            handler.DragSignal(LListViewDragHandler::kDragFailed, drag, c.result);
        handler.DragSignal(LListViewDragHandler::kDragEnd, drag, 0);
        ASSERT_EQ(handler.ends.size(), 1u) << c.result;
        EXPECT_EQ(handler.ends[0], (DragCourseRecorder::End { 77, 66, c.takenOrCancelled })) << c.result;
    }
    g_object_unref(drag);
}

TEST_F(ListViewDragCourse, APressInTheListIsReleasedOnceByTheButtonOrByADragThatSwallowsTheRelease)
{
    AddRows(window, { "a", "b" });
    const int y = window.RowMiddleY(0);

    window.ClickRows(GDK_BUTTON_PRESS, 1, 20, y);
    window.ClickRows(GDK_BUTTON_RELEASE, 1, 20, y);
    window.ClickRows(GDK_BUTTON_RELEASE, 1, 20, y); // a stray release
    EXPECT_EQ(handler.log, (std::vector<std::string> { "down", "up" }));

    // A drag takes the release: its end lets the button go.
    handler.log.clear();
    window.ClickRows(GDK_BUTTON_PRESS, 1, 20, y);
    GdkWindow* gdkWindow = gtk_widget_get_window(window.GetRootView());
    GList* atoms = g_list_append(nullptr, gdk_atom_intern_static_string(LListView::kRowDragTarget));
    GdkDragContext* drag = gdk_drag_begin(gdkWindow, atoms);
    g_list_free(atoms);
    ASSERT_NE(drag, nullptr);
    handler.DragSignal(LListViewDragHandler::kDragBegin, drag, 0);
    handler.DragSignal(LListViewDragHandler::kDragEnd, drag, 0);
    window.ClickRows(GDK_BUTTON_RELEASE, 1, 20, y);
    EXPECT_EQ(handler.log, (std::vector<std::string> { "down", "start " + std::to_string(kListId), "up", "end" }));
    g_object_unref(drag);

    // Unbound, the list reports nothing to the handler.
    handler.log.clear();
    handler.LVDragDestroy(window, kListId);
    window.ClickRows(GDK_BUTTON_PRESS, 1, 20, y);
    window.ClickRows(GDK_BUTTON_RELEASE, 1, 20, y);
    EXPECT_TRUE(handler.log.empty());
}

} // namespace
