// Track loading's rules over fake ports, each step recorded in order: Add to
// Deck A, B and the freest deck with and without a selected track, the
// panels' loads, a deck letting its track go, conversions stopped, dragged
// tracks, the cache and background update commands, and the rows it
// registers with their menu states and keys.
#include "CommandTable.h"
#include "MainCommandIds.h"
#include "MenuState.h"
#include "TrackLoading.h"
#include "VKeyCommandTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// One object serves as all four ports, so calls made through different ports land in a single list
// and their order across ports can be checked. The two plain queries, SelectedItem and LoadedItem,
// answer without logging, so no expected list mentions them; FreestDeck does log, which shows when
// it was asked.
struct FakePorts : LoadingLibrary, LoadingDecks, LoadingDrag, LoadingWindow {
    long selected = 3;
    int freest = 1;
    // -1 stands for a deck holding no library track; unloading such a deck must not lead to an
    // UnmarkDeck call.
    long loaded[2] = { -1, -1 };
    Calls calls;
    std::vector<std::string> alerts;

    // The expected lists spell out this format exactly, with no spaces: Log("Load", 1, 3) below
    // gives "Load(1,3)".
    void Log(const std::string& what, long a) { calls.push_back(what + "(" + std::to_string(a) + ")"); }
    void Log(const std::string& what, long a, long b)
    {
        calls.push_back(what + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }

    long SelectedItem() const override { return selected; }
    void UnmarkDeck(long item, int deck) override { Log("UnmarkDeck", item, deck); }
    void CacheSelected() override { calls.push_back("CacheSelected"); }

    void Load(int deck, long item) override { Log("Load", deck, item); }
    int FreestDeck() override
    {
        calls.push_back("FreestDeck");
        return freest;
    }
    void StopConverting(int deck) override { Log("StopConverting", deck); }
    // The deck indexes a two-element array, so it must be 0 or 1. The case that unloads deck 5
    // relies on the deck being checked before this is asked.
    long LoadedItem(int deck) const override { return loaded[deck]; }
    void ForgetTrack(int deck) override { Log("ForgetTrack", deck); }

    void ShowDropTargets() override { calls.push_back("ShowDropTargets"); }
    void Dragging(long x, long y) override { Log("Dragging", x, y); }
    void Dropped(long x, long y) override { Log("Dropped", x, y); }

    void Alert(const char* text, const char* caption) override
    {
        // The wording is kept apart as "caption|text" while the call list only gets "Alert", so a
        // test can check the order of steps without repeating the message.
        alerts.push_back(std::string(caption) + "|" + text);
        calls.push_back("Alert");
    }
    void RefreshControls() override { calls.push_back("RefreshControls"); }
    void StartBackgroundUpdate() override { calls.push_back("StartBackgroundUpdate"); }
    void StopBackgroundUpdate() override { calls.push_back("StopBackgroundUpdate"); }
};

// Members are built in the order declared, so ports must stay above loading, which is constructed
// from it, and both must exist before the constructor registers the rows. Tests change ports
// afterwards, and the commands see the new values when they run.
struct Registered {
    FakePorts ports;
    TrackLoading loading { ports, ports, ports, ports };
    CommandTable table;
    // A non-fatal check is needed here: GoogleTest's ASSERT macros return from the function, which
    // a constructor does not allow.
    Registered() { EXPECT_TRUE(loading.Register(table)); }
};

// A command with the freest deck the ports name, and the calls it makes.
struct CommandCase {
    const char* name;
    int id;
    // The fixed-deck rows name the other deck as the freest: Add to Deck A runs with 1 here and
    // must still give "Load(0,3)", so a command that asked for the freest deck by mistake would
    // show.
    int freest;
    Calls expected;
};

TEST(TrackLoading, EachCommandReachesItsActionWithTheSelectedTrack)
{
    const CommandCase cases[] = {
        { "Add to Deck A", MainCommand::kAddToDeckA, 1, { "Load(0,3)" } },
        { "Add to Deck B", MainCommand::kAddToDeckB, 0, { "Load(1,3)" } },
        { "freest deck B", MainCommand::kAddToFreestDeck, 1, { "FreestDeck", "Load(1,3)" } },
        { "freest deck A", MainCommand::kAddToFreestDeck, 0, { "FreestDeck", "Load(0,3)" } },
        { "no deck free enough", MainCommand::kAddToFreestDeck, 9, { "FreestDeck" } },
        { "cache", MainCommand::kCmdCacheTracks, 1, { "CacheSelected" } },
        { "background start", MainCommand::kCmdStartBackgroundUpdate, 1, { "StartBackgroundUpdate" } },
        { "background stop", MainCommand::kCmdStopBackgroundUpdate, 1, { "StopBackgroundUpdate" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Registered r;
        r.ports.freest = c.freest;
        EXPECT_TRUE(r.table.Perform(c.id, 0));
        EXPECT_EQ(r.ports.calls, c.expected);
        EXPECT_TRUE(r.ports.alerts.empty());
    }
}

// The freest deck is looked for before the selection is checked. With deck 0 free the calls are
// FreestDeck and then Alert; with the answer 9 there is no deck, and the command ends without an
// alert.
TEST(TrackLoading, AddingWithoutASelectedTrackAsksForOneAndLoadsNothing)
{
    const CommandCase cases[] = {
        { "deck A", MainCommand::kAddToDeckA, 1, { "Alert" } },
        { "deck B", MainCommand::kAddToDeckB, 1, { "Alert" } },
        { "freest deck", MainCommand::kAddToFreestDeck, 0, { "FreestDeck", "Alert" } },
        // No deck to go to: nothing to ask either.
        { "freest deck, none free", MainCommand::kAddToFreestDeck, 9, { "FreestDeck" } },
    };
    // Two different negative values show that a negative item in general means no selection, not
    // just -1.
    for (long none : { -1L, -7L }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", item " + std::to_string(none));
            Registered r;
            r.ports.selected = none;
            r.ports.freest = c.freest;
            r.table.Perform(c.id, 0);
            EXPECT_EQ(r.ports.calls, c.expected);
            const std::vector<std::string> asked { "Add track to deck|Please select a track in the list" };
            // A row expects an alert exactly when its last call is "Alert". Reading back()
            // requires each row to list at least one call, so a row expecting no calls could not
            // be added as things stand.
            EXPECT_EQ(r.ports.alerts, c.expected.back() == "Alert" ? asked : std::vector<std::string> {});
        }
    }
}

// A deck number out of range is treated differently by each message: an unload still refreshes the
// controls, a stopped conversion is ignored, and a load falls back to deck A.
TEST(TrackLoading, PanelMessagesReachTheirActions)
{
    // 1 << 40 is 1099511627776, too large for 32 bits, so a drag position narrowed to an int on
    // its way to the port would come out changed.
    const long big = long(1) << 40;
    const struct {
        const char* name;
        int message;
        long a, b;
        Calls expected;
    } cases[] = {
        { "deck B unloaded, its row unmarked", MainCommand::kMessageDeckUnloaded, 1, 0,
          { "UnmarkDeck(7,1)", "ForgetTrack(1)", "RefreshControls" } },
        { "deck A unloaded, no library track", MainCommand::kMessageDeckUnloaded, 0, 0,
          { "ForgetTrack(0)", "RefreshControls" } },
        { "no deck unloaded", MainCommand::kMessageDeckUnloaded, 5, 0, { "RefreshControls" } },
        { "conversion onto B stopped", MainCommand::kMessageStopConverting, 1, 0, { "StopConverting(1)" } },
        { "conversion onto no deck", MainCommand::kMessageStopConverting, 9, 0, {} },
        { "conversion, negative deck", MainCommand::kMessageStopConverting, -1, 0, {} },
        { "drag starts", MainCommand::kMessageTrackDragStart, 0, 0, { "ShowDropTargets" } },
        { "drag moves", MainCommand::kMessageTrackDragMove, 10, 20, { "Dragging(10,20)" } },
        { "drag moves, values whole", MainCommand::kMessageTrackDragMove, big, -big,
          { "Dragging(" + std::to_string(big) + "," + std::to_string(-big) + ")" } },
        { "drag ends", MainCommand::kMessageTrackDragEnd, 10, 20, { "Dropped(10,20)" } },
        { "panel loads onto B", MainCommand::kMessageAddTrackToDeck, 1, 12, { "Load(1,12)" } },
        { "panel naming no deck loads onto A", MainCommand::kMessageAddTrackToDeck, 7, 12, { "Load(0,12)" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Registered r;
        // Only deck B holds a library track; deck A keeps -1. That is why unloading B starts with
        // "UnmarkDeck(7,1)" and unloading A goes straight to ForgetTrack.
        r.ports.loaded[1] = 7;
        // Deliver answers true even for the rows that expect no calls: the message has a handler,
        // which then chooses to do nothing.
        EXPECT_TRUE(r.table.Deliver(c.message, c.a, c.b));
        EXPECT_EQ(r.ports.calls, c.expected);
    }
    // A load for a deck the window does not have goes nowhere.
    Registered r;
    // Called directly because the message route turns an unknown deck into deck A before it gets
    // here. Track 3 is selected, so the second call is dropped for its deck alone, without an
    // alert.
    r.loading.AddTrackToDeck(2, 12);
    r.loading.AddSelectedTrackToDeck(-1);
    EXPECT_TRUE(r.ports.calls.empty());
}

// The expected states come from MenuState rather than from written-out values, so a changed menu
// rule fails here only if the table's rows do not follow it.
TEST(TrackLoading, MenuStatesAreTheWindowsAndTheKeysTheKeyLists)
{
    Registered r;
    const int ids[] = { MainCommand::kAddToDeckA, MainCommand::kAddToDeckB, MainCommand::kAddToFreestDeck,
                        MainCommand::kCmdCacheTracks, MainCommand::kCmdStartBackgroundUpdate,
                        MainCommand::kCmdStopBackgroundUpdate };
    // Each role is one bit of providedRoles, so ~0u provides them all and 0 none; these two masks
    // provide a single owner at a time.
    const uint32_t loading = 1u << unsigned(MainRole::kLoading), tools = 1u << unsigned(MainRole::kLibraryTools);
    const struct {
        const char* name;
        uint32_t roles;
        long selected;
        bool cacheable;
    } snapshots[] = {
        { "every owner, nothing selected", ~0u, 0, false },
        { "every owner, one selected, not cacheable", ~0u, 1, false },
        { "every owner, two selected, cacheable", ~0u, 2, true },
        { "cacheable but nothing selected", ~0u, 0, true },
        { "no owner", 0, 2, true },
        { "loading only", loading, 2, true },
        { "library tools only", tools, 1, true },
    };
    for (const auto& c : snapshots) {
        MenuSnapshot s;
        s.providedRoles = c.roles;
        s.libraryCount = 5;
        s.selectedCount = c.selected;
        s.selectedCacheable = c.cacheable;
        MenuState state;
        state.Compute(s);
        for (int id : ids) {
            SCOPED_TRACE(std::string(c.name) + ", id " + std::to_string(id));
            EXPECT_EQ(r.table.Enabled(id, s), state.Enabled(id));
            EXPECT_EQ(r.table.Checked(id, s), state.Checked(id));
        }
    }

    // Each row's key is the one the keyboard list gives its command.
    for (int id : ids) {
        // Stays 0 when the list has no matching row, and the table's row must then have key 0 too.
        // Should several rows match, the last one counts.
        uint32_t listed = 0;
        for (size_t i = 0; i < kKeyboardCommandRowCount; ++i)
            if (kKeyboardCommandRows[i].command == id && kKeyboardCommandRows[i].run == 1)
                listed = kKeyboardCommandRows[i].defaultKey;
        // This has to be fatal, because the next two lines dereference the result.
        ASSERT_NE(r.table.Find(id), nullptr) << id;
        EXPECT_EQ(r.table.Find(id)->defaultKey, listed) << id;
        EXPECT_EQ(r.table.Find(id)->owner, TrackLoading::kOwner) << id;
    }
    // Guards the loop above, which would also pass if both sides gave 0 for each command.
    EXPECT_NE(r.table.Find(MainCommand::kAddToDeckA)->defaultKey, 0u);
}

TEST(TrackLoading, RegistrationTakesEveryRowOnce)
{
    Registered r;
    EXPECT_TRUE(r.table.Refusals().empty());
    EXPECT_EQ(r.table.Ids().size(), 6u);
    // The vectors are compared in order, so the messages must be listed in this sequence as well
    // as be complete.
    EXPECT_EQ(r.table.MessageIds(),
              (std::vector<int> { MainCommand::kMessageDeckUnloaded, MainCommand::kMessageStopConverting,
                                  MainCommand::kMessageTrackDragStart, MainCommand::kMessageTrackDragMove,
                                  MainCommand::kMessageTrackDragEnd, MainCommand::kMessageAddTrackToDeck }));
    // A second owner of the same ids is refused, row by row.
    TrackLoading again(r.ports, r.ports, r.ports, r.ports);
    EXPECT_FALSE(again.Register(r.table));
    // One less than the 6 command ids and 6 messages together, so the count is not simply one
    // refusal per id.
    EXPECT_EQ(r.table.Refusals().size(), 11u);
}

} // namespace
