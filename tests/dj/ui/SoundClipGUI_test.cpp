// The sampler's clip list under a recording parent: removal reports the ids
// and renumbers, Safe Live Mode keeps playing rows, clicks select (single,
// Ctrl toggle, Shift range from the anchor), the search filters and sizes the
// content by one rule, adders stop at 32, playing rows refuse double clicks
// and guarded toggles, and rows paint their selection.
#include "DJThemeTables.h"
#include "LBubbleTip.h"
#include "LInterWinMessageHandler.h"
#include "LKey.h"
#include "LMenu.h"
#include "SoundClip.h"
#include "VSoundClipGUI.h"
#include "support/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The payload stays as two raw longs, because the meaning of a depends on the message: a row id
// for play, stop, sync and pitch, but the address of an int array for kMessageClipsRemoved. A
// recorded address may be stale once the call has returned, so the tests compare a just for
// messages that carry a row id.
struct Message {
    int id;
    long a, b;
};

// The parent: records every message and the ids message 26 points at.
class Owner : public ControlTestWindow, public LInterWinMessageHandler {
public:
    std::vector<Message> messages;
    std::vector<std::vector<int>> removedArrays;

    void EvInterWinMessage(int id, long a, long b) override
    {
        messages.push_back({ id, a, b });
        // The ids are copied while the sender's call is still running, so the array need not
        // outlive it. The copy reads kMaxClips ints whatever the number removed, so the sender has
        // to supply a full-length array and mark the unused tail.
        if (id == VSoundClipGUI::kMessageClipsRemoved) {
            const int* ids = reinterpret_cast<const int*>(a);
            removedArrays.emplace_back(ids, ids + VSoundClipGUI::kMaxClips);
        }
    }
    int Count(int id) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.id == id ? 1 : 0;
        return n;
    }
    // Keeps the order of arrival, so comparing the result with a whole vector also fails on an
    // extra, repeated or misplaced message, which Count would miss for other ids.
    std::vector<int> Ids() const
    {
        std::vector<int> out;
        for (const Message& m : messages)
            out.push_back(m.id);
        return out;
    }
};

// Gives 0xRRGGBB with the top byte zero, the form the painting test compares with PixelAt. Red 1,
// green 2, blue 3 becomes 0x010203. The casts come before the shifts so that they work on 32
// unsigned bits.
uint32_t Packed(const DJThemeTables::RGB& c)
{
    return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

// The height decides what several tests see. Rows start at y 1 and stand 34 apart, so the eighth
// starts at 239 and leaves room below it for the clicks and the pixel probe, while the twentieth
// starts at 647 and makes the list overflow.
constexpr int kListWidth = 700;
constexpr int kListHeight = 320;

class SoundClipGUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_TRUE(owner.CreateResizableModelessWindow(kListWidth, kListHeight + 20));
        owner.SetInterWinMessageHandler(&owner);
        // The floating flag is static and outlives the list, so it is put back before each test;
        // the menu test turns it on for its last part.
        VSoundClipGUI::SetFloating(false);
        ASSERT_TRUE(list.Init(owner));
        list.MovePixels(0, 0, kListWidth, kListHeight);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp skipped or failed, so these two calls can meet
        // a list on which Init was not reached.
        list.ClearAllClips();
        list.Destroy();
        // The theme is shared by the whole process, so it is dropped once the list is gone and the
        // next test does not inherit it.
        DJTheme::DestroyInstance();
    }

    // Numbering restarts at 0 on every call, so "Clip 3" is row 3 only if the list was empty
    // before. A failed ASSERT here leaves just this helper; the calling test carries on.
    void AddRows(int count, const char* stem = "Clip")
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(list.AddSoundClip((std::string(stem) + " " + std::to_string(i)).c_str()));
    }
    // Waits for the first row's Play button when there is one, otherwise for the list's own root
    // view, so a test that clicks or probes rows must add them before calling this.
    bool Show()
    {
        VSoundClipItem* first = list.GetSoundClip(0);
        return ShowAndWait(owner, first != nullptr ? first->FindControl(VSoundClipItem::kIdPlay)
                                                   : list.GetRootView());
    }
    // Relies on the ids being dense: rows run from 0 to GetRowCount() - 1 with no gap. The
    // pointers are used unchecked, so a hole in the numbering would crash here rather than fail an
    // expectation.
    std::set<unsigned> Selected() const
    {
        std::set<unsigned> out;
        for (unsigned id = 0; id < unsigned(list.GetRowCount()); ++id)
            if (list.GetSoundClip(id)->bSelected)
                out.insert(id);
        return out;
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> out;
        for (unsigned id = 0; id < unsigned(list.GetRowCount()); ++id)
            out.push_back(list.GetSoundClip(id)->GetTitle());
        return out;
    }

    // A pointer event at (x, y) of view (a pane without a window of its own),
    // delivered on the window it draws on, as the display would.
    static void PointerAt(GtkWidget* view, GdkEventType type, int x, int y, guint state)
    {
        // GTK gives the allocation of a widget without a window in the coordinates of the window
        // it draws on, so adding a.x and a.y turns view coordinates into event coordinates. For a
        // view with a window of its own the sum would be wrong.
        GtkAllocation a {};
        gtk_widget_get_allocation(view, &a);
        // The walk up the parents just proves that some ancestor has a window. The events below
        // take theirs from gtk_widget_get_window(view), which for a windowless widget already
        // returns the inherited one.
        GtkWidget* windowed = view;
        while (windowed != nullptr && !gtk_widget_get_has_window(windowed))
            windowed = gtk_widget_get_parent(windowed);
        ASSERT_NE(windowed, nullptr);
        if (type == GDK_MOTION_NOTIFY) {
            GdkEvent* event = gdk_event_new(type);
            // The event needs a reference of its own, because gdk_event_free releases the window
            // it holds. Without g_object_ref the widget would lose its window's reference when the
            // event is freed.
            event->motion.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
            event->motion.x = a.x + x;
            event->motion.y = a.y + y;
            event->motion.state = state;
            Deliver(event);
            return;
        }
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
        event->button.button = 1;
        event->button.x = a.x + x;
        event->button.y = a.y + y;
        event->button.state = state;
        event->button.time = GDK_CURRENT_TIME;
        Deliver(event);
    }
    // A click on a row's face, clear of its controls.
    void ClickRow(unsigned id, guint state)
    {
        // The motion comes first so that the pointer is already over the row when the button goes
        // down. The release carries GDK_BUTTON1_MASK because GDK reports the state as it was just
        // before the event, when the button was still held.
        GtkWidget* row = list.GetSoundClip(id)->GetRootView();
        PointerAt(row, GDK_MOTION_NOTIFY, 200, 17, state);
        PointerAt(row, GDK_BUTTON_PRESS, 200, 17, state);
        PointerAt(row, GDK_BUTTON_RELEASE, 200, 17, state | GDK_BUTTON1_MASK);
    }

    // Members are destroyed in reverse order, so the list, which has the owner as its parent and
    // handler, goes before it. Swapping the two declarations would turn that round.
    Owner owner;
    VSoundClipGUI list;
};

TEST_F(SoundClipGUITest, RemovingSelectedRowsReportsTheirIdsAndRenumbersTheRest)
{
    // removed holds the ids as they were before the removal, and remaining the titles in their new
    // order. In the Safe Live case the result is true although playing row 2 stays, because rows 1
    // and 3 did go; the kept row costs one refusal.
    struct Case {
        const char* name;
        std::vector<unsigned> selected, playing;
        bool safeLive;
        bool result;
        std::vector<int> removed;
        int refusals;
        std::vector<std::string> remaining;
    } cases[] = {
        { "rows 1 and 3 of 5", { 1, 3 }, {}, false, true, { 1, 3 }, 0, { "Clip 0", "Clip 2", "Clip 4" } },
        { "safe live keeps the playing row", { 1, 2, 3 }, { 2 }, true, true, { 1, 3 }, 1,
          { "Clip 0", "Clip 2", "Clip 4" } },
        { "outside safe live a playing row goes", { 2 }, { 2 }, false, true, { 2 }, 0,
          { "Clip 0", "Clip 1", "Clip 3", "Clip 4" } },
        { "every row", { 0, 1, 2, 3, 4 }, {}, false, true, { 0, 1, 2, 3, 4 }, 0, {} },
        { "nothing selected", {}, {}, false, false, {}, 0, { "Clip 0", "Clip 1", "Clip 2", "Clip 3", "Clip 4" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ClearAllClips();
        AddRows(5);
        // Adds a row to the selection and keeps those already in it; the cases with several
        // selected rows depend on that.
        for (unsigned id : c.selected)
            list.EvTargetSelection(id);
        for (unsigned id : c.playing)
            list.SetPlay(id);
        // Set in every round because the flag belongs to the list and ClearAllClips is not relied
        // on to reset it. The records are cleared after the set-up, so messages sent by selecting
        // and playing do not count.
        list.bSafeLiveMode = c.safeLive;
        owner.messages.clear();
        owner.removedArrays.clear();

        EXPECT_EQ(list.RemoveSelectedClips(), c.result);

        EXPECT_EQ(owner.Count(VSoundClipGUI::kMessageSafeRefused), c.refusals);
        if (c.result) {
            ASSERT_EQ(owner.removedArrays.size(), 1u) << "message 26 once";
            // The array is filled from the front and padded with -1. For rows 1 and 3 it reads 1,
            // 3, -1, -1 and so on: the second id is still 3, although removing row 1 alone would
            // have made that row number 2.
            std::vector<int> expected(VSoundClipGUI::kMaxClips, -1);
            std::copy(c.removed.begin(), c.removed.end(), expected.begin());
            EXPECT_EQ(owner.removedArrays[0], expected);
        } else {
            // With nothing selected the call is silent: neither a removal nor a refusal reaches
            // the parent.
            EXPECT_TRUE(owner.messages.empty());
        }
        EXPECT_EQ(Titles(), c.remaining) << "renumbered 0, 1, 2 ... in list order";
        // The first id past the last row gives null, which shows that the numbering ends exactly
        // at the number of rows left.
        EXPECT_EQ(list.GetSoundClip(unsigned(c.remaining.size())), nullptr);
    }
    // The survivor of Safe Live Mode is still selected and playing, now as row 1.
    list.ClearAllClips();
    AddRows(3);
    list.EvTargetSelection(1);
    list.SetPlay(1);
    list.bSafeLiveMode = true;
    list.RemoveSelectedClips();
    // The one selected row is playing, so nothing is removed and all three rows stay.
    ASSERT_EQ(list.GetRowCount(), 3);
    EXPECT_TRUE(list.GetSoundClip(1)->bSelected);
    EXPECT_TRUE(list.IsClipPlaying(1));
}

TEST_F(SoundClipGUITest, ClicksSelectSingleToggleAndRangeFromTheAnchor)
{
    AddRows(8);
    ASSERT_TRUE(Show());
    // The steps form one sequence, each starting from the selection and anchor the last one left,
    // so they cannot be reordered or run singly. Shift keeps the anchor unless nothing was
    // selected: from anchor 5, row 2 selects 2 to 5, then row 4 gives 4 to 5 and drops 2 and 3.
    // Ctrl moves the anchor to the row it toggles.
    struct Step {
        const char* name;
        int row; // -1: below every row
        guint state;
        std::set<unsigned> selected;
        unsigned anchor;
    } steps[] = {
        { "shift with nothing selected toggles", 3, GDK_SHIFT_MASK, { 3 }, 3 },
        { "ctrl toggles off", 3, GDK_CONTROL_MASK, {}, 3 },
        { "plain click", 5, 0, { 5 }, 5 },
        { "shift from anchor 5 to 2", 2, GDK_SHIFT_MASK, { 2, 3, 4, 5 }, 5 },
        { "shift narrows from the same anchor", 4, GDK_SHIFT_MASK, { 4, 5 }, 5 },
        { "ctrl adds", 7, GDK_CONTROL_MASK, { 4, 5, 7 }, 7 },
        { "plain click replaces", 0, 0, { 0 }, 0 },
        { "below the rows clears", -1, 0, {}, 0 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        owner.messages.clear();
        if (s.row >= 0) {
            ClickRow(unsigned(s.row), s.state);
        } else {
            // Twenty pixels under the last row yet still inside the 320 of the list, so the press
            // lands on the list's own face and not on a row.
            const int y = VSoundClipGUI::ContentHeightFor(8) + 20;
            PointerAt(list.GetRootView(), GDK_MOTION_NOTIFY, 200, y, 0);
            PointerAt(list.GetRootView(), GDK_BUTTON_PRESS, 200, y, 0);
            PointerAt(list.GetRootView(), GDK_BUTTON_RELEASE, 200, y, GDK_BUTTON1_MASK);
        }
        EXPECT_EQ(Selected(), s.selected);
        EXPECT_EQ(list.GetAnchor(), s.anchor);
        // One click is one message, even when a range of rows changes or press and release are
        // both handled.
        EXPECT_EQ(owner.Ids(), std::vector<int> { VSoundClipGUI::kMessageSelection });
    }
    // A click below the rows with nothing selected says nothing.
    owner.messages.clear();
    const int y = VSoundClipGUI::ContentHeightFor(8) + 20;
    PointerAt(list.GetRootView(), GDK_BUTTON_PRESS, 200, y, 0);
    PointerAt(list.GetRootView(), GDK_BUTTON_RELEASE, 200, y, GDK_BUTTON1_MASK);
    EXPECT_TRUE(owner.messages.empty());
}

TEST_F(SoundClipGUITest, SearchShowsMatchingTitlesAndSizesTheContentByOneRule)
{
    // Rows 1, 5, 9, 13 and 17 become "Kick Drum", the other fifteen "Snare". Matching ignores case
    // and looks inside the title, so "drum 1" finds 1, 13 and 17, which makes three.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(list.AddSoundClip(i % 4 == 1 ? ("Kick Drum " + std::to_string(i)).c_str()
                                                  : ("Snare " + std::to_string(i)).c_str()));
    struct Case {
        const char* text;
        int visible;
    } cases[] = {
        { "KICK", 5 }, { "drum 1", 3 }, { "", 20 }, { "zzz", 0 }, { "snare", 15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        list.EvRefreshSearch(c.text);
        EXPECT_EQ(list.GetVisibleClipAmount(), c.visible);
        int width = 0, height = 0;
        list.GetContentSize(width, height);
        EXPECT_EQ(height, VSoundClipGUI::ContentHeightFor(c.visible));
        // Shown rows stack from the top, 34 apart, whatever lies hidden between.
        int k = 0;
        // A hidden row takes up no slot: k advances just for visible ones. Under "KICK" the rows
        // 1, 5 and 9 stand at y 1, 35 and 69.
        for (unsigned id = 0; id < 20; ++id) {
            VSoundClipItem* row = list.GetSoundClip(id);
            if (!row->bVisible)
                continue;
            EXPECT_EQ(row->iPlacedY, 1 + 34 * k) << row->GetTitle();
            EXPECT_EQ(row->iPlacedX, 1);
            ++k;
        }
        EXPECT_EQ(k, c.visible);
    }
    // Pins the rule to a number, since the loop above compares the list with the same function:
    // five rows of 34 make 170, and 2 more give 172.
    EXPECT_EQ(VSoundClipGUI::ContentHeightFor(5), 172);
    // Null and the empty string differ: empty text showed all 20 rows above, while null leaves the
    // current filter and its five rows in place.
    list.EvRefreshSearch("KICK");
    list.EvRefreshSearch(nullptr);
    EXPECT_EQ(list.GetVisibleClipAmount(), 5) << "a null text changes nothing";
}

TEST_F(SoundClipGUITest, EveryAdderIsRefusedAtThirtyTwoRowsAndTheMenuSaysSo)
{
    AddRows(32);
    SoundClip clip;
    clip.title = "Thirty-three";
    EXPECT_FALSE(list.AddSoundClip("Thirty-three"));
    EXPECT_FALSE(list.AddSoundClip(&clip));
    EXPECT_FALSE(list.AddSoundClip(list.GetSoundClip(0)));
    // Both adding messages carry a pointer in the long and bring back no result to check here, so
    // the row count afterwards is what shows that they were refused.
    list.SendInterWinMessage(VSoundClipGUI::kMessageAdd, reinterpret_cast<long>("Thirty-three"), 0);
    list.SendInterWinMessage(VSoundClipGUI::kMessageAddClip, reinterpret_cast<long>(&clip), 0);
    EXPECT_EQ(list.GetRowCount(), 32);

    struct Case {
        const char* name;
        int rows;
        std::vector<unsigned> selected;
        // Lists the commands whose state matters to the case; the loop below leaves the others
        // unchecked. Adding depends on the row count, clearing on there being rows, removal on any
        // selection, and Edit BPM and Move To Top on exactly one selected row.
        std::vector<std::pair<int, bool>> enabled;
    } cases[] = {
        { "32 rows, one selected", 32, { 4 },
          { { VSoundClipGUI::kCmdAddSamples, false }, { VSoundClipGUI::kCmdAddSampleList, false },
            { VSoundClipGUI::kCmdClearAll, true }, { VSoundClipGUI::kCmdRemoveSelected, true },
            { VSoundClipGUI::kCmdEditBPM, true }, { VSoundClipGUI::kCmdMoveToTop, true },
            { VSoundClipGUI::kCmdEditWithTovik, true } } },
        { "no rows", 0, {},
          { { VSoundClipGUI::kCmdAddSamples, true }, { VSoundClipGUI::kCmdClearAll, false },
            { VSoundClipGUI::kCmdRemoveSelected, false }, { VSoundClipGUI::kCmdEditBPM, false } } },
        { "two selected", 3, { 0, 2 },
          { { VSoundClipGUI::kCmdRemoveSelected, true }, { VSoundClipGUI::kCmdEditBPM, false },
            { VSoundClipGUI::kCmdMoveToTop, false } } },
    };
    const LKeyToCommandMap keys[] = { { LKey::Char(u'O', LKey::kModCtrl), VSoundClipGUI::kCmdKeyAddSamples } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ClearAllClips();
        AddRows(c.rows);
        for (unsigned id : c.selected)
            list.EvTargetSelection(id);
        GtkWidget* menu = list.CreateContextMenu(keys, 1);
        // Takes a reference for the test, floating or not. gtk_widget_destroy takes the menu
        // apart, and the g_object_unref after it gives this reference back.
        g_object_ref_sink(menu);
        std::vector<std::pair<std::string, bool>> items;
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* i = children; i != nullptr; i = i->next)
            if (!GTK_IS_SEPARATOR_MENU_ITEM(i->data))
                items.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)),
                                   gtk_widget_get_sensitive(GTK_WIDGET(i->data)));
        // Frees the list cells alone; the items belong to the menu. Their labels were copied into
        // strings, so they stay valid after the menu is gone.
        g_list_free(children);
        // Seven commands and the dock entry, separators left out. It is an ASSERT because the loop
        // below indexes the items directly.
        ASSERT_EQ(items.size(), 8u);
        EXPECT_EQ(items.back().first, "Undock Samples and Loops");
        const char* order[] = { "Add Sample(s)...", "Add Sample List...", "Clear All Samples",
                                "Remove Selected Samples", "Edit selected Sample's BPM...",
                                "Move Selected Sample To Top", "Edit with Tovik..." };
        const int commands[] = { VSoundClipGUI::kCmdAddSamples,     VSoundClipGUI::kCmdAddSampleList,
                                 VSoundClipGUI::kCmdClearAll,       VSoundClipGUI::kCmdRemoveSelected,
                                 VSoundClipGUI::kCmdEditBPM,        VSoundClipGUI::kCmdMoveToTop,
                                 VSoundClipGUI::kCmdEditWithTovik };
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(items[i].first, order[i]);
            for (const auto& [command, on] : c.enabled)
                if (command == commands[i]) {
                    EXPECT_EQ(items[i].second, on) << order[i];
                }
        }
        gtk_widget_destroy(menu);
        g_object_unref(menu);
    }
    VSoundClipGUI::SetFloating(true);
    GtkWidget* floating = list.CreateContextMenu(nullptr, 0);
    g_object_ref_sink(floating);
    GList* children = gtk_container_get_children(GTK_CONTAINER(floating));
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(g_list_last(children)->data)), "Dock Samples and Loops");
    g_list_free(children);
    gtk_widget_destroy(floating);
    g_object_unref(floating);
    VSoundClipGUI::SetFloating(false);
}

TEST_F(SoundClipGUITest, CopiedRowsTakeEveryStateWithoutReportingItBack)
{
    SoundClip clip;
    clip.title = "Vocal Loop";
    clip.loop = true;
    clip.volume = LdB<signed char>(-9);
    ASSERT_TRUE(list.AddSoundClip(&clip));
    VSoundClipItem* from = list.GetSoundClip(0);
    // Set on the row itself, since these two states are to come from a row and not from the
    // SoundClip, which supplied title, loop and volume. The copy must also take over the playing
    // state, with bStopped cleared.
    from->bSync = from->bPitchLock = true;
    list.SetPlay(0);
    ASSERT_TRUE(list.AddSoundClip(from));
    const VSoundClipItem* copy = list.GetSoundClip(1);
    EXPECT_STREQ(copy->GetTitle(), "Vocal Loop");
    EXPECT_TRUE(copy->bLoop && copy->bSync && copy->bPitchLock && copy->bPlaying && !copy->bStopped);
    EXPECT_EQ(copy->GetVolumeLevel().Get(), -9);
    EXPECT_EQ(owner.Count(VSoundClipGUI::kMessageVolume), 0) << "levels the list set are not the user's";
}

TEST_F(SoundClipGUITest, PlayingRowsIgnoreDoubleClicksAndSafeLiveRevertsTheirToggles)
{
    AddRows(3);
    ASSERT_TRUE(Show());
    list.SetPlay(1);

    // Double clicks: a stopped row starts, a playing one is left alone.
    for (unsigned id : { 0u, 1u }) {
        owner.messages.clear();
        // The double press is sent alone, without the two single presses a display would send
        // before it, so whatever the parent hears comes from the double click or the release.
        GtkWidget* row = list.GetSoundClip(id)->GetRootView();
        PointerAt(row, GDK_MOTION_NOTIFY, 200, 17, 0);
        PointerAt(row, GDK_2BUTTON_PRESS, 200, 17, 0);
        PointerAt(row, GDK_BUTTON_RELEASE, 200, 17, GDK_BUTTON1_MASK);
        if (id == 0) {
            ASSERT_EQ(owner.Count(VSoundClipGUI::kMessagePlay), 1);
            EXPECT_EQ(owner.messages[0].a, 0);
        } else {
            EXPECT_EQ(owner.Count(VSoundClipGUI::kMessagePlay), 0);
        }
    }

    // The Sync and Pitch buttons pressed on a playing row and on a stopped one.
    struct Case {
        const char* name;
        unsigned row;
        int button;
        bool safeLive;
        int message; // the parent's message, 0: the refusal instead
        bool on;     // the toggle afterwards
    } cases[] = {
        { "sync, playing, safe live", 1, VSoundClipItem::kIdSync, true, 0, false },
        { "pitch, playing, safe live", 1, VSoundClipItem::kIdPitch, true, 0, false },
        { "sync, stopped, safe live", 2, VSoundClipItem::kIdSync, true, VSoundClipGUI::kMessageSync, true },
        { "sync, playing, no safe live", 1, VSoundClipItem::kIdSync, false, VSoundClipGUI::kMessageSync, true },
        { "pitch, playing, no safe live", 1, VSoundClipItem::kIdPitch, false, VSoundClipGUI::kMessagePitch, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VSoundClipItem* row = list.GetSoundClip(c.row);
        // Both toggles start off, so every press tries to switch one on. A refused press must end
        // with it off again, and an accepted one sends 1 as the new state.
        row->bSync = row->bPitchLock = false;
        list.bSafeLiveMode = c.safeLive;
        owner.messages.clear();
        GtkWidget* button = row->FindControl(c.button);
        SendCrossing(button, GDK_ENTER_NOTIFY, 5, 5);
        SendButton(button, GDK_BUTTON_PRESS, 1, 5, 5);
        SendButton(button, GDK_BUTTON_RELEASE, 1, 5, 5, GDK_BUTTON1_MASK);
        const bool flag = c.button == VSoundClipItem::kIdSync ? row->bSync : row->bPitchLock;
        EXPECT_EQ(flag, c.on);
        // The flag and the button's drawn state are checked apart, because a refusal has to undo
        // both; otherwise the button would stay down over a toggle that is off.
        EXPECT_EQ(row->IsCoolButtonDown(c.button), c.on);
        if (c.message == 0) {
            EXPECT_EQ(owner.Ids(), std::vector<int> { VSoundClipGUI::kMessageSafeRefused });
        } else {
            ASSERT_EQ(owner.Ids(), std::vector<int> { c.message });
            EXPECT_EQ(owner.messages[0].a, long(c.row));
            EXPECT_EQ(owner.messages[0].b, 1);
        }
    }
}

TEST_F(SoundClipGUITest, RowsPaintTheirSelectionAndTheListItsFace)
{
    const char* titles[] = { "Kick Drum", "Snare Roll", "Vocal - Hey!", "Air Horn", "Bass Drop",
                             "Scratch FX", "Crowd Cheer", "Synth Stab" };
    for (const char* t : titles)
        ASSERT_TRUE(list.AddSoundClip(t));
    list.SetPlay(2);
    list.GetSoundClip(4)->bLoop = true;
    list.GetSoundClip(5)->bSync = true;
    // The flags were written straight into the rows, so the rows are told to repaint.
    list.GetSoundClip(5)->Repaint();
    list.GetSoundClip(4)->Repaint();
    // The single selection has to come first, since it replaces what was selected; row 6 is then
    // added to it.
    list.EvSingleSelection(1);
    list.EvTargetSelection(6);
    ASSERT_TRUE(Show());
    Drain();

    cairo_surface_t* surface = RenderRootView(list);
    const uint32_t selected = Packed(DJThemeTables::kColours[3]);
    const uint32_t plain = Packed(DJThemeTables::kColours[8]);
    const uint32_t listFace = Packed(DJThemeTables::kBrushes[30]);
    // If the two colours were equal, the probes below could not tell a selected row from a plain
    // one.
    ASSERT_NE(selected, plain);
    for (unsigned id = 0; id < 8; ++id) {
        SCOPED_TRACE(id);
        // Between the Stop button and the title.
        const uint32_t face = PixelAt(surface, 1 + 82, 1 + 34 * int(id) + 3);
        // The probe sits at x 83, three pixels into each row: row 6 starts at 1 + 34 * 6 = 205 and
        // is read at y 208.
        EXPECT_EQ(face, id == 1 || id == 6 ? selected : plain) << std::hex << face;
    }
    EXPECT_EQ(PixelAt(surface, 300, VSoundClipGUI::ContentHeightFor(8) + 30), listFace);
    SaveScreenshot(surface, "SoundClipGUIEightClips");
    cairo_surface_destroy(surface);
}

TEST_F(SoundClipGUITest, TheWheelOverARowScrollsTheListOnceAndOnlyWhenRowsOverflow)
{
    struct Case {
        const char* name;
        int rows;
        GdkScrollDirection direction;
        // The expected offset after a single wheel event. A step is 120, so an event handled by
        // both the row and the list would show up as 240.
        int scrolled;
    } cases[] = {
        { "20 rows, one line down", 20, GDK_SCROLL_DOWN, 120 },
        { "20 rows, up at the top", 20, GDK_SCROLL_UP, 0 },
        { "3 rows fit: nothing", 3, GDK_SCROLL_DOWN, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ClearAllClips();
        AddRows(c.rows);
        // Without this the 120 left by the first case would let the second one scroll up instead
        // of finding itself at the top.
        list.SetScrollPosition(0, 0);
        ASSERT_TRUE(Show());
        GtkWidget* row = list.GetSoundClip(0)->GetRootView();
        PointerAt(row, GDK_MOTION_NOTIFY, 200, 10, 0);
        GtkAllocation a {};
        gtk_widget_get_allocation(row, &a);
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(row)));
        event->scroll.direction = c.direction;
        event->scroll.x = a.x + 200;
        event->scroll.y = a.y + 10;
        Deliver(event);
        EXPECT_EQ(list.GetScrollView().iScrollY, c.scrolled);
    }
}

TEST_F(SoundClipGUITest, MenuCommandsBecomeTheParentsMessagesAndCommands)
{
    struct Case {
        int command;
        // Both channels are compared for every command, so a command sent as a message must leave
        // the command list empty, and the other way round. The sample list command changes its id
        // on the way to the parent; BPM, Tovik and dock keep theirs.
        std::vector<int> messages, commands;
    } cases[] = {
        { VSoundClipGUI::kCmdAddSamples, { VSoundClipGUI::kMessageAdd }, {} },
        { VSoundClipGUI::kCmdClearAll, { VSoundClipGUI::kMessageClear }, {} },
        { VSoundClipGUI::kCmdRemoveSelected, { VSoundClipGUI::kMessageRemove }, {} },
        { VSoundClipGUI::kCmdAddSampleList, {}, { VSoundClipGUI::kCmdParentAddSampleList } },
        { VSoundClipGUI::kCmdEditBPM, {}, { VSoundClipGUI::kCmdEditBPM } },
        { VSoundClipGUI::kCmdEditWithTovik, {}, { VSoundClipGUI::kCmdEditWithTovik } },
        { VSoundClipGUI::kCmdDock, {}, { VSoundClipGUI::kCmdDock } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        owner.messages.clear();
        owner.commands.clear();
        list.Command(c.command, 0);
        EXPECT_EQ(owner.Ids(), c.messages);
        EXPECT_EQ(owner.commands, c.commands);
    }
    // Undocking is posted: the list may be torn down by it.
    owner.commands.clear();
    list.Command(VSoundClipGUI::kCmdUndock, 0);
    // Nothing may arrive during the call itself; the command comes once the main loop runs.
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_TRUE(RunLoopUntil([&] { return !owner.commands.empty(); }));
    EXPECT_EQ(owner.commands, std::vector<int> { VSoundClipGUI::kCmdUndock });
}

TEST_F(SoundClipGUITest, StopAllMoveToTopAndTheTipsActOnTheRowsTheyName)
{
    AddRows(4);
    ASSERT_TRUE(Show());
    list.SetPlay(1);
    list.SetPlay(3);
    list.SetPlay(40); // beyond any row: nothing
    list.StopAllPlayingClips();
    // Exactly two, in row order, which also shows that SetPlay reports nothing to the parent. The
    // rows are already marked stopped on return, without an answer from the parent.
    ASSERT_EQ(owner.messages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(owner.messages[i].id, VSoundClipGUI::kMessageStop);
        EXPECT_EQ(owner.messages[i].a, long(i == 0 ? 1 : 3));
    }
    EXPECT_FALSE(list.IsClipPlaying(1) || list.IsClipPlaying(3));
    EXPECT_TRUE(list.GetSoundClip(1)->bStopped);

    list.EvSingleSelection(2);
    // Row 2 goes to the front, rows 0 and 1 move down by one and row 3 stays. The selection
    // follows the clip, so the first selected id is now 0.
    list.MoveSelectedClipToTop();
    EXPECT_EQ(Titles(), (std::vector<std::string> { "Clip 2", "Clip 0", "Clip 1", "Clip 3" }));
    EXPECT_EQ(list.GetFirstSelectedClipID(), 0);

    struct Case {
        SoundClipList::SyncResult result;
        const char* text; // null: no tip
    } cases[] = {
        { SoundClipList::kSyncNoClip, "The syncing of the sample has failed." },
        { SoundClipList::kSyncNoBPM, "The BPM has not been calculated for the track of the currently synced deck." },
        { SoundClipList::kSyncOutOfRange, "Vorn DJ is limited to between -50% to +50% of the original pitch." },
        { SoundClipList::kSynced, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.result));
        // Hides the tip of the previous case, so that the successful sync, which must show none,
        // is not judged by a leftover.
        list.BubbleTipHide();
        list.EvSyncAlert(2, c.result);
        LBubbleTip& tip = list.GetBubbleTip();
        EXPECT_EQ(tip.IsShown(), c.text != nullptr);
        if (c.text != nullptr) {
            EXPECT_STREQ(tip.GetText(), c.text);
        }
    }
    list.BubbleTipHide();
    list.CmSoundClipInvalidAlert(1);
    EXPECT_STREQ(list.GetBubbleTip().GetText(), VSoundClipItem::kInvalidClipText);
    list.BubbleTipHide();
}

} // namespace
