// The main window's enabled states and check marks computed from snapshots
// of its state, the library list's context menu for 0, 1 and many selected
// rows, and the cue-point and sync item texts.
#include "MainMenuTable.h"
#include "MenuState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Tables of named cases drive the checks, with no window opened: a row holds a small change to a
// snapshot, a command id and the expected answer. ComputedFor applies that change to a fresh
// LoadedDecks snapshot and runs Compute on it, so rows cannot affect one another and may stand in
// any order. The context menu cases start from Everyone instead, and Shape flattens the returned
// rows into one string that is compared whole or searched. The cue and sync texts depend on their
// arguments alone and are called directly.
MenuSnapshot Everyone()
{
    MenuSnapshot s;
    // All role bits are set, so no item is greyed for want of an owner. A case about owners sets
    // the field to 0 itself: 1397 and 1374 then go off, while 1373 and 1376 stay on.
    s.providedRoles = ~0u;
    return s;
}

// Only the strip and the decks are filled in here. Library count, clip count, autoplay mode and
// the rest keep the snapshot's own defaults, and a row with an empty change tests exactly that
// state, so a changed default shows up in those rows.
MenuSnapshot LoadedDecks()
{
    MenuSnapshot s = Everyone();
    s.stripAttached = true;
    // Taken by reference, because a copy would leave the snapshot's own decks as they were.
    for (MenuSnapshot::Deck& d : s.deck) {
        // The three flags are separate conditions, and rows take them away one at a time: without
        // attached the headphones item 1504 is off, without hasDeck the pan mark 1545 is gone,
        // without loaded the play item 1433 is off.
        d.attached = true;
        d.hasDeck = true;
        d.loaded = true;
    }
    return s;
}

// The state computed for loaded decks changed by set.
MenuState ComputedFor(const std::function<void(MenuSnapshot&)>& set)
{
    MenuSnapshot s = LoadedDecks();
    set(s);
    MenuState state;
    state.Compute(s);
    return state;
}

// Limits are tried from both sides: 32 clips turn 1398 off and 31 leave it on, a loop of 32 beats
// cannot be increased but one of 16 can, 0.125 beats cannot be decreased but 0.25 can. Whoever
// moves a limit has to move both rows of its pair.
TEST(MenuState, EnabledStatesFollowTheWindowsState)
{
    // The cue columns are a bit mask counted from bit 0. 0x3 is binary 011 and shows cues 1 and 2,
    // so the item of cue 3 (1441) is off; 0x4 is binary 100, which is cue 3 alone, and turns it
    // on.
    const struct {
        const char* name;
        // An autoplay mode of 1 means starting and 2 means on. The difference matters to clear
        // deck B: 1528 is still enabled at 1 and disabled at 2.
        std::function<void(MenuSnapshot&)> set;
        // For an item that exists once per deck, the id and the deck index used in set must belong
        // together. The loop ids of deck B lie 15 above those of deck A: 1218 and 1219 go with
        // deck[0], 1233 and 1234 with deck[1].
        int id;
        bool enabled;
    } rows[] = {
        { "empty library: autoplay", [](MenuSnapshot&) {}, 1370, false },
        { "empty library: clear", [](MenuSnapshot&) {}, 1407, false },
        { "empty library: export", [](MenuSnapshot&) {}, 1408, false },
        { "one track: autoplay", [](MenuSnapshot& s) { s.libraryCount = 1; }, 1370, true },
        { "one track: clear", [](MenuSnapshot& s) { s.libraryCount = 1; }, 1407, true },
        { "one track: export", [](MenuSnapshot& s) { s.libraryCount = 1; }, 1408, true },
        { "32 clips", [](MenuSnapshot& s) { s.clipCount = 32; }, 1398, false },
        { "31 clips", [](MenuSnapshot& s) { s.clipCount = 31; }, 1398, true },
        { "no clip: export", [](MenuSnapshot&) {}, 1409, false },
        { "no selection: add to deck", [](MenuSnapshot& s) { s.libraryCount = 9; }, 1411, false },
        { "a selection: add to deck", [](MenuSnapshot& s) { s.libraryCount = 9, s.selectedCount = 2; }, 1412, true },
        { "two selected: open location", [](MenuSnapshot& s) { s.libraryCount = 9, s.selectedCount = 2; }, 1432, false },
        { "feed-to off", [](MenuSnapshot& s) { s.libraryCount = 9, s.selectedCount = 1; }, 1867, false },
        { "feed-to on", [](MenuSnapshot& s) { s.libraryCount = 9, s.selectedCount = 1, s.feedTo = true; }, 1867, true },
        { "BPM edit, file gone", [](MenuSnapshot& s) { s.libraryCount = 9, s.selectedCount = 1; }, 1417, false },
        { "BPM edit, file there",
          [](MenuSnapshot& s) { s.libraryCount = 9, s.selectedCount = 1, s.selectedFileExists = true; }, 1417, true },
        { "32-beat loop: increase",
          [](MenuSnapshot& s) { s.deck[0].loopApplied = true, s.deck[0].loopBeats = 32; }, 1219, false },
        { "16-beat loop: increase",
          [](MenuSnapshot& s) { s.deck[0].loopApplied = true, s.deck[0].loopBeats = 16; }, 1219, true },
        { "1/8 loop: decrease",
          [](MenuSnapshot& s) { s.deck[1].loopApplied = true, s.deck[1].loopBeats = 0.125; }, 1235, false },
        { "1/4 loop: decrease",
          [](MenuSnapshot& s) { s.deck[1].loopApplied = true, s.deck[1].loopBeats = 0.25; }, 1235, true },
        { "no loop: increase", [](MenuSnapshot&) {}, 1234, false },
        { "autoplay on: loop track A", [](MenuSnapshot& s) { s.autoplayMode = 2; }, 1218, false },
        { "autoplay on: loop track B", [](MenuSnapshot& s) { s.autoplayMode = 2; }, 1233, false },
        { "autoplay on: edit pan A", [](MenuSnapshot& s) { s.autoplayMode = 2; }, 1551, false },
        { "autoplay on: edit pan B", [](MenuSnapshot& s) { s.autoplayMode = 2; }, 1552, false },
        { "autoplay on: clear deck A", [](MenuSnapshot& s) { s.autoplayMode = 2; }, 1527, false },
        { "autoplay on: clear deck B", [](MenuSnapshot& s) { s.autoplayMode = 2; }, 1528, false },
        { "autoplay starting: clear deck B", [](MenuSnapshot& s) { s.autoplayMode = 1; }, 1528, true },
        { "autoplay off: skip", [](MenuSnapshot&) {}, 1873, false },
        { "autoplay on: skip", [](MenuSnapshot& s) { s.autoplayMode = 2; }, 1873, true },
        { "empty deck: play", [](MenuSnapshot& s) { s.deck[0].loaded = false; }, 1433, false },
        { "hidden cue 3", [](MenuSnapshot& s) { s.deck[0].shownCueColumns = 0x3; }, 1441, false },
        { "shown cue 3", [](MenuSnapshot& s) { s.deck[0].shownCueColumns = 0x4; }, 1441, true },
        { "library docked: dock", [](MenuSnapshot&) {}, 1682, false },
        { "library floating: undock", [](MenuSnapshot& s) { s.libraryFloating = true; }, 1681, false },
        { "no deck B panel: headphones B", [](MenuSnapshot& s) { s.deck[1].attached = false; }, 1504, false },
        { "no deck B panel: length 1/8", [](MenuSnapshot& s) { s.deck[1].attached = false; }, 1483, false },
        { "deck A panel: length 32", [](MenuSnapshot& s) { s.deck[1].attached = false; }, 1482, true },
        { "no strip: master volume", [](MenuSnapshot& s) { s.stripAttached = false; }, 1582, false },
        { "video off: add videos", [](MenuSnapshot&) {}, 1758, false },
        { "video on: add videos", [](MenuSnapshot& s) { s.videoEnabled = true; }, 1758, true },
        { "no owner of the library", [](MenuSnapshot& s) { s.providedRoles = 0; }, 1397, false },
        { "no owner of transport", [](MenuSnapshot& s) { s.providedRoles = 0; }, 1374, false },
        { "shuffle needs no owner", [](MenuSnapshot& s) { s.providedRoles = 0; }, 1373, true },
        { "safe mode needs no owner", [](MenuSnapshot& s) { s.providedRoles = 0; }, 1376, true },
    };
    // Enabled answers 1, 0 or -1, the last for an id it does not cover. The expected bool is
    // therefore turned into 1 or 0, so that a row expecting "off" fails on -1 as well.
    for (const auto& row : rows)
        EXPECT_EQ(ComputedFor(row.set).Enabled(row.id), row.enabled ? 1 : 0) << row.name;
}

// Some marks need more than their own flag: fullscreen (1775) is marked only while video is on,
// and pan (1545) only when there is a deck. Of the sync roles, 2 marks 1498 and 1, the master,
// does not.
TEST(MenuState, CheckMarksFollowTheWindowsState)
{
    const struct {
        const char* name;
        std::function<void(MenuSnapshot&)> set;
        // The applied cue loop counts from 0, the captions from 1: the value 2 marks loop 3 (1465)
        // and leaves loop 2 (1464) unmarked.
        int id;
        bool checked;
    } rows[] = {
        { "shuffle", [](MenuSnapshot& s) { s.shuffle = true; }, 1373, true },
        { "autoplay starting", [](MenuSnapshot& s) { s.autoplayMode = 1; }, 1370, false },
        { "autoplay on", [](MenuSnapshot& s) { s.autoplayMode = 2; }, 1370, true },
        { "safe live mode", [](MenuSnapshot& s) { s.safeLive = true; }, 1376, true },
        { "freestyle B", [](MenuSnapshot& s) { s.deck[1].strictBeat = false; }, 1534, true },
        { "strict A", [](MenuSnapshot&) {}, 1533, false },
        { "vinyl A", [](MenuSnapshot& s) { s.deck[0].vinyl = true; }, 1539, true },
        { "synced B", [](MenuSnapshot& s) { s.deck[1].syncRole = 2; }, 1498, true },
        { "sync master B", [](MenuSnapshot& s) { s.deck[1].syncRole = 1; }, 1498, false },
        { "whole track loop A", [](MenuSnapshot& s) { s.deck[0].wholeTrackLoop = true; }, 1218, true },
        { "pan without a deck", [](MenuSnapshot& s) { s.deck[0].hasDeck = false, s.deck[0].pan = true; }, 1545, false },
        { "cue beat loop 3 of B", [](MenuSnapshot& s) { s.deck[1].appliedCueLoop = 2; }, 1465, true },
        { "cue beat loop 2 of B", [](MenuSnapshot& s) { s.deck[1].appliedCueLoop = 2; }, 1464, false },
        { "fullscreen, video off", [](MenuSnapshot& s) { s.videoFullscreen = true; }, 1775, false },
        { "fullscreen, video on", [](MenuSnapshot& s) { s.videoFullscreen = true, s.videoEnabled = true; }, 1775, true },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ComputedFor(row.set).Checked(row.id), row.checked ? 1 : 0) << row.name;
    // The answer -1 is kept apart from 0. Command 1397 can be enabled or greyed but carries no
    // mark, so only Checked gives -1 for it; 1100 has no enabled state either.
    const MenuState state = ComputedFor([](MenuSnapshot&) {});
    EXPECT_EQ(state.Checked(1397), -1) << "items without a mark are left alone";
    EXPECT_EQ(state.Enabled(1100), -1) << "not a command of the window";
}

// Writes "-" for a separator (id 0), the caption and "{" for a row that opens a submenu, "}" for
// the row that closes it, and "(off)" behind a disabled item. A submenu S holding a greyed item
// None becomes "S{|None(off)|}".
std::string Shape(const std::vector<ContextMenuRow>& rows)
{
    std::string out;
    for (const ContextMenuRow& row : rows) {
        out += out.empty() ? "" : "|";
        // The special ids are tested before the text is used as a caption, since a closing row has
        // a null text and a std::string must not be built from null. An ordinary row therefore has
        // to bring a caption.
        if (row.id == 0)
            out += "-";
        else if (row.id == -1)
            out += row.text != nullptr ? std::string(row.text) + "{" : "}";
        else
            out += std::string(row.text) + (row.enabled ? "" : "(off)");
    }
    return out;
}

// Whole menus are compared, so an item that is added, moved or renamed has to be carried into
// every string it appears in. The items for a single track (the two decks, Edit BPM, Edit with
// Tovik, Open track location) are there for one selected row and gone for three.
TEST(MenuState, ContextMenuHasTheShapeOfTheSelection)
{
    const struct {
        const char* name;
        long items, selected;
        std::string shape;
    } rows[] = {
        { "nothing selected", 4, 0,
          "Add Music File(s)...|Add Music Folder...|Add Playlist...|-|Validate Playlist|Clear All Files|-|"
          "Skip Playing Track(off)|Undock Audio Library" },
        { "empty library", 0, 0,
          "Add Music File(s)...|Add Music Folder...|Add Playlist...|-|Validate Playlist|Clear All Files(off)|-|"
          "Skip Playing Track(off)|Undock Audio Library" },
        { "one row", 4, 1,
          "Add Music File(s)...|Add Music Folder...|Add Playlist...|-|Add to Deck A|Add to Deck B|-|"
          "Edit BPM...(off)|Edit with Tovik...|Open track location...|Edit Comment...|Edit Play Count...|-|"
          "Scan selected tracks for BPM|Reset BPM to calculated value|Set Feed To Deck for selected tracks{|"
          "None(off)|Deck A(off)|Deck B(off)|}|-|Clear All Files|Remove File(s)|-|"
          "Set file paths for selected tracks|Cache selected tracks(off)|Validate Playlist|-|"
          "Skip Playing Track(off)|Undock Audio Library" },
        { "many rows", 4, 3,
          "Add Music File(s)...|Add Music Folder...|Add Playlist...|-|Edit Comment...|Edit Play Count...|-|"
          "Scan selected tracks for BPM|Reset BPM to calculated value|Set Feed To Deck for selected tracks{|"
          "None(off)|Deck A(off)|Deck B(off)|}|-|Clear All Files|Remove File(s)|-|"
          "Set file paths for selected tracks|Cache selected tracks(off)|Validate Playlist|-|"
          "Skip Playing Track(off)|Undock Audio Library" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Feed-to and the cacheable flag are left at their defaults here, which is why the strings
        // show None, Deck A, Deck B and Cache selected tracks as "(off)". The floating snapshot
        // after the loop turns them on.
        MenuSnapshot s = Everyone();
        s.libraryCount = row.items;
        s.selectedCount = row.selected;
        EXPECT_EQ(Shape(LibraryContextMenu(s)), row.shape);
    }
    MenuSnapshot floating = Everyone();
    floating.libraryFloating = true;
    floating.autoplayMode = 2;
    floating.libraryCount = 1;
    floating.selectedCount = 2;
    floating.feedTo = true;
    floating.selectedCacheable = true;
    // The bars in the searched pieces count: a "|" right behind a caption rules out "(off)", and
    // the one before "Dock Audio Library" keeps "Undock Audio Library" from matching.
    const std::string shape = Shape(LibraryContextMenu(floating));
    EXPECT_NE(shape.find("|Skip Playing Track|Dock Audio Library"), std::string::npos) << shape;
    EXPECT_NE(shape.find("None|Deck A|Deck B"), std::string::npos) << shape;
    EXPECT_NE(shape.find("Cache selected tracks|"), std::string::npos) << shape;
}

// The cue index counts from 0 and the position is in samples, 44100 to the second. For the largest
// one, 2147483647 / 44100 gives 48695 whole seconds, which is 13 hours, 31 minutes and 35 seconds.
TEST(MenuState, CueAndSyncItemTexts)
{
    EXPECT_EQ(CuePointMenuText(2, false, 0), "Set Cue Point 3 with current position");
    // 65.5 s: shown to the second.
    EXPECT_EQ(CuePointMenuText(2, true, 65 * 44100 + 22050), "Play Deck from Cue Point 3 at position (0:01:05)");
    // 3723 seconds are 3600 + 2 * 60 + 3. Minutes and seconds take two digits, hours only as many
    // as they need.
    EXPECT_EQ(CuePointMenuText(7, true, 3723L * 44100), "Play Deck from Cue Point 8 at position (1:02:03)");
    // The longest track position a deck holds does not overflow.
    EXPECT_EQ(CuePointMenuText(0, true, 2147483647L), "Play Deck from Cue Point 1 at position (13:31:35)");
    EXPECT_EQ(SyncMenuText(1), "Sync to Deck B");
    EXPECT_EQ(SyncMenuText(0), "Sync to Deck A");
}

} // namespace
