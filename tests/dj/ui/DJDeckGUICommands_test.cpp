// The deck panel's input turned into the main window's messages: the command
// table for each deck state, pitch bends and MIDI pitch, the sync bubble, the
// context menu's items with and without the key map, the tips, the child
// messages passed on, the volume guard of safe live mode and the headphones.

#include <gtest/gtest.h>

#include "LBubbleTip.h"
#include "Screenshot.h"
#include "support/DeckPanelFixture.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

using Messages = SliderMessages;

// A key map: a key per key command, and command texts.
class FakeKeyNames : public DJDeckKeyNames {
public:
    // The map counts as usable only while this is true. The menu and tip tests clear it with keys
    // already bound and expect the plain texts.
    bool built = false;
    std::map<int, std::string> keys;
    std::map<int, std::string> texts;

    bool IsBuilt() const override { return built; }
    // An unbound command gives an empty string, which the panels treat as no key: the label stays
    // without brackets.
    std::string KeyFor(int command) const override
    {
        const auto it = keys.find(command);
        return it != keys.end() ? it->second : std::string();
    }
    // An empty string makes the panel fall back on its own wording. In the tips test 1497 has a
    // text and gives "Sync Now" on the first deck, while the second shows "Sync to Selected Deck".
    std::string CommandText(int command) const override
    {
        const auto it = texts.find(command);
        return it != texts.end() ? it->second : std::string();
    }
};

// Both panels share one key map, so a test can see that each panel looks up the commands of its
// own deck. The panels get a pointer, so a test may change the map after SetUp without setting it
// again.
class DJDeckGUICommands : public DeckPanelFixture {
protected:
    FakeKeyNames keys;

    void SetUp() override
    {
        DeckPanelFixture::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone, so it
        // has to be asked for here before the panels are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        panel.SetKeyNames(&keys);
        panelB.SetKeyNames(&keys);
    }
};

TEST_F(DJDeckGUICommands, EachCommandSendsTheMessagesOfTheDecksState)
{
    // The setups capture by reference and run later, inside the loop, after the common state is
    // restored. Building the table changes nothing.
    auto loaded = [&] { Load(deck); };
    auto playing = [&] {
        Load(deck);
        deck.ChangeState(DJDeck::kPlaying);
    };
    auto safePlaying = [&] {
        playing();
        panel.bSafeLiveMode = true;
    };
    const struct Row {
        const char* name;
        std::function<void()> setup;
        DJDeckGUI* target;
        int command;
        // Each entry is id, a, b. In this table a is the deck's index, 0 for panel and 1 for
        // panelB. The pitch lock rows carry the wanted state in b: with the lock off the message
        // asks for 1, with it on for 0.
        Messages sent;
        // Some panel commands go on as application commands, not messages, and the id then depends
        // on the deck: 1340 becomes 1218 on panel and 1233 on panelB, while 1873 passes unchanged.
        // Rows that leave this out expect no such command.
        std::vector<int> commands = {};
    } rows[] = {
        { "play without a track", [] {}, &panel, 1003, {} },
        { "play stopped", loaded, &panel, 1003, { { 88, 0, 0 } } },
        { "play playing", playing, &panel, 1003, {} },
        { "play in safe live mode while playing", safePlaying, &panel, 1003, { { 37, 0, 0 } } },
        { "pause without a track", [] {}, &panel, 1006, {} },
        { "pause stopped", loaded, &panel, 1006, {} },
        { "pause playing", playing, &panel, 1006, { { 89, 0, 0 } } },
        { "pause in safe live mode", safePlaying, &panel, 1006, { { 37, 0, 0 } } },
        { "play on deck B", [&] { Load(deckB); }, &panelB, 1003, { { 88, 1, 0 } } },
        { "pitch lock off", [] {}, &panel, 1012, { { 96, 0, 1 } } },
        { "pitch lock on", [&] { deck.pitchLock = true; }, &panel, 1012, { { 96, 0, 0 } } },
        { "sync a free deck", [] {}, &panel, 1015, { { 94, 0, 0 } } },
        { "sync a master", [&] { deck.syncRole = DJDeck::kSyncMaster; }, &panel, 1015, { { 94, 0, 0 } } },
        { "sync a slave", [&] { deck.syncRole = DJDeck::kSyncSlave; }, &panel, 1015, { { 95, 0, 0 } } },
        { "reset", [] {}, &panel, 1332, { { 34, 0, 0 } } },
        { "clear", [] {}, &panelB, 1333, { { 81, 1, 0 } } },
        { "BPM without a track", [] {}, &panel, 1334, {} },
        { "BPM", loaded, &panel, 1334, { { 3, 0, 0 } } },
        { "jump in safe live mode while playing", safePlaying, &panel, 1335, { { 54, 0, 0 } } },
        { "free style", [] {}, &panel, 1336, { { 84, 0, 0 } } },
        { "vinyl", [] {}, &panel, 1337, { { 116, 0, 0 } } },
        { "apply pan", [] {}, &panel, 1338, { { 9, 0, 0 } } },
        { "edit pan", [] {}, &panelB, 1339, { { 50, 1, 0 } } },
        { "save loop", [] {}, &panel, 1341, { { 117, 0, 0 } } },
        { "loop track A", [] {}, &panel, 1340, {}, { 1218 } },
        { "loop track B", [] {}, &panelB, 1340, {}, { 1233 } },
        { "increase A", [] {}, &panel, 1342, {}, { 1219 } },
        { "decrease B", [] {}, &panelB, 1343, {}, { 1235 } },
        { "skip track", [] {}, &panel, 1873, {}, { 1873 } },
        { "headphones up", [] {}, &panel, 1008, {} },
        { "pitch lock up", [] {}, &panel, 1011, {} },
        { "sync up", [] {}, &panel, 1014, {} },
        { "unknown", [] {}, &panel, 4242, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share the decks and the panel, so what a setup may have changed is put back
        // first. Without this a row would depend on the one before, for instance on a left-over
        // safe live mode.
        deck.Unload();
        deckB.Unload();
        deck.ChangeState(DJDeck::kStopped);
        deck.pitchLock = false;
        deck.syncRole = DJDeck::kSyncNone;
        panel.bSafeLiveMode = false;
        row.setup();
        row.target->Command(row.command, 0);
        // Both records are compared in full, so a row with two empty lists proves that the command
        // did nothing, as for 4242.
        EXPECT_EQ(Sent(), row.sent);
        EXPECT_EQ(Commands(), row.commands);
    }
}

TEST_F(DJDeckGUICommands, ABendRestoresExactlyThePitchSavedOnThePress)
{
    const struct {
        // The two ids are the press and the release of one bend button; nudge is the signed step
        // added to the slider's pitch during the press.
        int down, up, nudge;
    } bends[] = { { 1026, 1027, -40 }, { 1029, 1030, 40 } };
    for (const auto& bend : bends) {
        panel.Command(bend.down, 0);
        // This holds in the second pass as well because the deck is unloaded at the end of the
        // first.
        EXPECT_EQ(Sent(), Messages {}) << "no track, no bend";
        Load(deck);
        panel.CmSetPitchSlider(600);
        panel.Command(bend.down, 0);
        EXPECT_EQ(Sent(), (Messages { { 93, 0, 600 + bend.nudge } }));
        panel.CmSetPitchSlider(720); // the main window moved the slider meanwhile
        // The release goes back to the value saved on the press. With 1026 the slider stands at
        // 600, the press sends 560, the slider then moves to 720, and the release still sends 600,
        // neither 720 nor 760.
        panel.Command(bend.up, 0);
        EXPECT_EQ(Sent(), (Messages { { 93, 0, 600 } }));
        deck.Unload();
    }
    // These two calls bend without a loaded track, unlike the button commands above. Both count
    // from the slider's 300, giving 340 and 260, so the second does not build on the first, and
    // 300 stays saved.
    panel.CmSetPitchSlider(300);
    panel.SetPlaySpeedFast();
    panel.SetPlaySpeedLow();
    EXPECT_EQ(Sent(), (Messages { { 93, 0, 340 }, { 93, 0, 260 } }));
    EXPECT_EQ(panel.iSavedPitch, 300);
}

TEST_F(DJDeckGUICommands, MidiValuesBecomePitchesWithTheMiddleTwoCentred)
{
    const struct {
        // Outside the middle, the expected values are midi * 1000 / 127 with the fraction cut: 62
        // gives 488.19, so 488, and 65 gives 511.8, so 511. The same sum would give 496 for 63 and
        // 503 for 64, but both are held at 500 so that a controller's centre means no change.
        // Input beyond 0 to 127 is clamped, 200 to 1000 and -5 to 0.
        int midi, pitch;
    } rows[] = { { 0, 0 }, { 1, 7 }, { 62, 488 }, { 63, 500 }, { 64, 500 }, { 65, 511 }, { 127, 1000 },
                 { 200, 1000 }, { -5, 0 } };
    for (const auto& row : rows) {
        EXPECT_EQ(DJDeckGUI::PitchFromMidi(row.midi), row.pitch) << row.midi;
        // The setter must use the same conversion and address its own deck, hence the 1 in the
        // message.
        panelB.SetPitchFromMidi(row.midi);
        EXPECT_EQ(Sent(), (Messages { { 92, 1, row.pitch } })) << row.midi;
    }
}

TEST_F(DJDeckGUICommands, SyncResultsShowTheirTextBesideTheSyncButton)
{
    const struct {
        // Codes outside the known range, such as -1 and 100, share the text of 8. Code 9 has no
        // text, and a null pointer tells the caller to show nothing.
        int result;
        const char* text;
    } rows[] = {
        { 0, "This deck has no track loaded." },
        { 1, "The deck being synced with does not have a track loaded." },
        { 2, "The deck being synced with is already synced to a deck." },
        { 3, "The BPM hasn't been calculated for the track loaded by the Master Deck(target)." },
        { 4, "The BPM hasn't been calculated for the track loaded by this Deck." },
        { 5, "Vorn DJ is limited to between -50% to +50% of the original pitch." },
        { 6, "This deck is currently a master and can not be synced to another deck." },
        { 7, "The sync target is not playing so the beat can not be matched." },
        { 8, "Unknown error occured with Sync." },
        { -1, "Unknown error occured with Sync." },
        { 100, "Unknown error occured with Sync." },
        { 9, nullptr },
    };
    for (const auto& row : rows) {
        const char* text = DJDeckGUI::SyncAlertText(row.result);
        // The null case is handled apart because building a std::string from a null pointer
        // further down would be undefined.
        if (row.text == nullptr) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr) << row.result;
        EXPECT_STREQ(text, row.text) << row.result;
        // The text is shown as it stands, not used as a printf format, so a doubled percent sign
        // would reach the user as two.
        EXPECT_EQ(std::string(text).find("%%"), std::string::npos) << "each percent sign shows once";
    }
    // The bubble is hidden first so that the check after code 9 cannot be upset by one that was
    // already showing.
    panel.GetBubbleTip().Hide(false);
    panel.CmSyncAlert(9);
    EXPECT_FALSE(panel.GetBubbleTip().IsShown());
    panel.CmSyncAlert(5);
    // The bubble is waited for by running the event loop, since it need not be up when CmSyncAlert
    // returns.
    EXPECT_TRUE(RunLoopUntil([&] { return panel.GetBubbleTip().IsShown(); }));
    EXPECT_STREQ(panel.GetBubbleTip().GetText(), DJDeckGUI::SyncAlertText(5));
    panel.GetBubbleTip().Hide(false);
}

using Item = DJDeckGUI::MenuItem;

std::vector<int> Enabled(const std::vector<Item>& items)
{
    // Separators have id 0 and are left out. The ids keep the order of the menu, so comparing this
    // list checks the order of the items as well as their state.
    std::vector<int> ids;
    for (const Item& item : items)
        if (item.id != 0 && item.enabled)
            ids.push_back(item.id);
    return ids;
}

// The item with id (a copy: the list is often a temporary).
std::optional<Item> Find(const std::vector<Item>& items, int id)
{
    for (const Item& item : items)
        if (item.id == id)
            return item;
    // Disabled items are found too, since only the id is compared; an empty result means that the
    // menu lacks the item altogether.
    return std::nullopt;
}

TEST_F(DJDeckGUICommands, TheMenuEnablesWhatTheDecksStateAllows)
{
    constexpr int kSamplesPerBeat = 22050;
    const struct Row {
        const char* name;
        // Autoplay takes away clear, jump, BPM, pan editing and the loop items even with a track
        // loaded. While it plays, 1873 becomes available, and 1341 stays usable as long as a loop
        // is on.
        bool load, autoplay, playing;
        // The limits are 32 beats, where 1342 is disabled, and 0.125, where 1343 is; at 4 beats
        // both are enabled. A loop of -1 covers the whole track and can be neither lengthened nor
        // shortened, though still saved.
        double loopBeats; // 0: no loop
        std::vector<int> enabled;
    } rows[] = {
        { "empty deck", false, false, false, 0, { 1332, 1336, 1337, 1338 } },
        { "loaded", true, false, false, 0, { 1333, 1332, 1335, 1336, 1337, 1334, 1338, 1339, 1340 } },
        { "looping 4 beats", true, false, false, 4,
          { 1333, 1332, 1335, 1336, 1337, 1334, 1338, 1339, 1340, 1342, 1343, 1341 } },
        { "32 beats: no increase", true, false, false, 32,
          { 1333, 1332, 1335, 1336, 1337, 1334, 1338, 1339, 1340, 1343, 1341 } },
        { "an eighth: no decrease", true, false, false, 0.125,
          { 1333, 1332, 1335, 1336, 1337, 1334, 1338, 1339, 1340, 1342, 1341 } },
        { "whole track", true, false, false, -1, { 1333, 1332, 1335, 1336, 1337, 1334, 1338, 1339, 1340, 1341 } },
        { "autoplay", true, true, false, 0, { 1332, 1336, 1337, 1338 } },
        { "autoplay playing and looping", true, true, true, 4, { 1332, 1873, 1336, 1337, 1338, 1341 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row's track, play state and loop must be gone before the next is set up.
        // The track is then loaded ahead of the loop, whose length is given in beats of that
        // track.
        deck.Unload();
        deck.ChangeState(DJDeck::kStopped);
        panel.SetAutoPlayMode(row.autoplay);
        if (row.load)
            Load(deck, kSamplesPerBeat);
        if (row.loopBeats != 0)
            deck.SetBeatLoopWithStart(row.loopBeats, 0);
        if (row.playing)
            deck.ChangeState(DJDeck::kPlaying);
        const std::vector<Item> items = panel.ContextMenuItems();
        EXPECT_EQ(Enabled(items), row.enabled);
        // A 4-beat loop leaves the item enabled but unchecked; the check stands for a whole-track
        // loop alone.
        EXPECT_EQ(Find(items, 1340)->checked, row.loopBeats < 0) << "loop track checked on a whole-track loop";
    }
    panel.SetAutoPlayMode(false);

    // Checks follow the deck's modes.
    deck.strictBeatMode = false;
    deck.scratchWhilePlaying = false;
    deck.SetPan(true);
    std::vector<Item> items = panel.ContextMenuItems();
    // Item 1336 is the reverse of strictBeatMode and is checked while that is off. The other two
    // follow their flags directly.
    EXPECT_TRUE(Find(items, 1336)->checked);
    EXPECT_FALSE(Find(items, 1337)->checked);
    EXPECT_TRUE(Find(items, 1338)->checked);
    // All three flags are turned over, so an item whose check was fixed in either state would fail
    // one of the two rounds.
    deck.strictBeatMode = true;
    deck.scratchWhilePlaying = true;
    deck.SetPan(false);
    // The list is a snapshot taken at the call, so it has to be fetched again after the modes
    // change.
    items = panel.ContextMenuItems();
    EXPECT_FALSE(Find(items, 1336)->checked);
    EXPECT_TRUE(Find(items, 1337)->checked);
    EXPECT_FALSE(Find(items, 1338)->checked);
}

TEST_F(DJDeckGUICommands, ShortcutsAreAppendedOnceTheKeyMapIsBuilt)
{
    // The keys are bound to application commands, not to the menu's own ids. For item 1333 the
    // first panel looks up 1527 and the second 1528; item 1873 uses one key on both.
    keys.keys = { { 1527, "Ctrl+K" }, { 1528, "Ctrl+L" }, { 1515, "Ctrl+B" }, { 1873, "Ctrl+S" },
                  { 1233, "Ctrl+T" } };
    const struct {
        DJDeckGUI* panel;
        bool built;
        int id;
        // The key goes in brackets before the trailing dots, as in "BPM (Ctrl+B)...". Item 1340
        // shows a key on panelB alone, because 1233 is bound here and the first deck's 1218 is
        // not.
        const char* text;
    } rows[] = {
        { &panel, false, 1333, "Clear Deck" },
        { &panel, false, 1334, "Edit Loaded Track's BPM..." },
        { &panel, true, 1333, "Clear Deck (Ctrl+K)" },
        { &panelB, true, 1333, "Clear Deck (Ctrl+L)" },
        { &panel, true, 1334, "Edit Loaded Track's BPM (Ctrl+B)..." },
        { &panel, true, 1873, "Skip Track (Ctrl+S)" },
        { &panelB, true, 1873, "Skip Track (Ctrl+S)" },
        { &panel, true, 1340, "Loop Track" },
        { &panelB, true, 1340, "Loop Track (Ctrl+T)" },
        { &panel, true, 1332, "Reset Deck to Defaults" },
    };
    for (const auto& row : rows) {
        keys.built = row.built;
        const std::optional<Item> item = Find(row.panel->ContextMenuItems(), row.id);
        ASSERT_TRUE(item) << row.id;
        EXPECT_EQ(item->text, row.text);
    }
    // Items that never carry a key, even when the map binds their ids.
    keys.built = true;
    keys.keys = { { 1337, "V" }, { 1339, "E" }, { 1341, "S" } };
    const std::vector<Item> items = panel.ContextMenuItems();
    EXPECT_EQ(Find(items, 1337)->text, "Set Scratch Mode Vinyl");
    EXPECT_EQ(Find(items, 1339)->text, "Edit Stereo Pan");
    EXPECT_EQ(Find(items, 1341)->text, "Save Loop To Sample");
}

TEST_F(DJDeckGUICommands, TipsNameTheKeysOfTheDeck)
{
    const struct {
        const char* name;
        bool built;
        // These are application commands, while control is the id of the button. Play and pause
        // both look up 1433 on the first deck and 1434 on the second, so binding just 1433 leaves
        // "Pause" bare on the second.
        std::map<int, std::string> keyMap;
        std::map<int, std::string> texts;
        int control;
        // The volume tip names two keys or none. In its row the first deck has 1576 and 1570
        // bound; the second has just 1577, so its tip stays plain.
        const char* tipA;
        const char* tipB;
    } rows[] = {
        { "play", true, { { 1433, "Z" }, { 1434, "M" } }, {}, 1003, "Play (Z)", "Play (M)" },
        { "pause shares play's key", true, { { 1433, "Z" } }, {}, 1006, "Pause (Z)", "Pause" },
        { "jump", true, { { 1510, "B" } }, {}, 1022, "Jump to Start", "Jump to Start (B)" },
        { "headphones", true, { { 1503, "H" } }, {}, 1007, "Headphones On/Off (H)", "Headphones On/Off" },
        { "pitch lock never has a key", true, { { 1010, "P" } }, {}, 1010,
          "Preserve the pitch of the original recording when adjusting speed.",
          "Preserve the pitch of the original recording when adjusting speed." },
        { "sync uses the command's text", true, { { 1497, "S" } }, { { 1497, "Sync Now" } }, 1013, "Sync Now (S)",
          "Sync to Selected Deck" },
        { "volume needs both keys", true, { { 1576, "Up" }, { 1570, "Down" }, { 1577, "PgUp" } }, {}, 1020,
          "Volume Control (Up or Down)", "Volume Control" },
        { "no map yet", false, { { 1433, "Z" } }, {}, 1003, "Play", "Play" },
    };
    // A tip set while the pointer rests on its control shows at once rather
    // than being stored; other cases may leave the pointer on a slider.
    GtkWidget* top = gtk_widget_get_toplevel(panel.FindControl(DJDeckGUI::kIdVolume));
    // Twenty pixels beyond the bottom right corner is outside the window, so the pointer rests on
    // no control.
    MovePointer(top, gtk_widget_get_allocated_width(top) + 20, gtk_widget_get_allocated_height(top) + 20);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        keys.built = row.built;
        keys.keys = row.keyMap;
        keys.texts = row.texts;
        // Tips are stored texts and do not follow the map by themselves. The two panels are
        // refreshed by different calls on purpose: the hotkey event and the direct update must
        // both rebuild them.
        panel.EvHotkeyUpdate();
        panelB.UpdateToolTips();
        EXPECT_EQ(panel.ToolTipText(row.control), row.tipA);
        EXPECT_EQ(panelB.ToolTipText(row.control), row.tipB);
    }
}

TEST_F(DJDeckGUICommands, ChildMessagesReachTheMainWindowWithTheDeck)
{
    // The second deck is used so that the index 1 shows where the panel adds the deck; report 12
    // also needs a track.
    Load(deckB);
    const struct {
        int id;
        long a, b;
        // The panel rearranges what a child reports. For 85 the child's 1234 moves to b and the
        // deck's index takes its place in a; for 86 the 10 and 30 are dropped. 36 and 87 go on
        // without a deck, so they carry 0 even from panelB, and 9 and 11 stop here.
        Messages sent;
    } rows[] = {
        { 1, 1021, 640, { { 92, 1, 640 } } },
        { 12, 0, 0, { { 3, 1, 0 } } },
        { 36, 0, 0, { { 36, 0, 0 } } },
        { 85, 1234, 0, { { 85, 1, 1234 } } },
        { 91, -20, 0, { { 91, 1, -20 } } },
        { 86, 10, 30, { { 86, 1, 0 } } },
        { 87, 0, 0, { { 87, 0, 0 } } },
        { 7, 4, 0, { { 2, 1, 4 } } },
        { 9, 1, 1, {} },
        { 11, 0, 0, {} },
    };
    for (const auto& row : rows) {
        panelB.SendInterWinMessage(row.id, row.a, row.b);
        EXPECT_EQ(Sent(), row.sent) << row.id;
    }
    deckB.Unload();
    // The same report that opened the editor in the table is now swallowed, so the track is what
    // decides.
    panelB.SendInterWinMessage(12, 0, 0);
    EXPECT_EQ(Sent(), Messages {}) << "no BPM editor without a track";
}

TEST_F(DJDeckGUICommands, DragReportsMarkOnlyTheWaveformsTheyName)
{
    DJWaveDetailed& scrolling = panel.GetScrollingWaveform();
    DJWavePreview& overview = panel.GetOverviewWaveform();
    const struct {
        // The id selects the mark: 6 covers both waveforms for the whole drag, 4 is the scrolling
        // one as target and 10 the overview. A value of 1 in a sets the mark and 0 clears it.
        int id;
        long a;
        bool dragOver, scrollingTarget, overviewTarget;
    } rows[] = {
        { 6, 1, true, false, false },  // a library row is dragged
        { 4, 1, true, true, false },   // over the scrolling waveform
        { 10, 1, true, true, true },   // over the overview too
        { 4, 0, true, false, true },
        { 10, 0, true, false, false },
        { 6, 0, false, false, false }, // the drag ended
    };
    for (const auto& row : rows) {
        // The marks carry over from row to row, so the order of the table matters. After 4 and
        // then 10 both are targets, and clearing 4 leaves the overview marked until its own 0
        // arrives.
        panel.SendInterWinMessage(row.id, row.a, 0);
        EXPECT_EQ(scrolling.bListDragOver, row.dragOver) << row.id << " " << row.a;
        EXPECT_EQ(overview.bListDragOver, row.dragOver) << row.id << " " << row.a;
        EXPECT_EQ(scrolling.bDropTarget, row.scrollingTarget) << row.id << " " << row.a;
        EXPECT_EQ(overview.bDropTarget, row.overviewTarget) << row.id << " " << row.a;
    }
    // Drag marks are the panel's own affair; nothing goes on to the main window.
    EXPECT_EQ(Sent(), Messages {});
}

TEST_F(DJDeckGUICommands, JumpToStartAsksForASeekCarryingTheDeck)
{
    Load(deck, 22050);
    deck.SetBeatLoopWithStart(4, 0);
    ASSERT_TRUE(deck.IsLoopActive());
    panel.Command(1023, 0);
    // Sent() hands over what has gathered since the last call and empties the record, so the
    // result is kept for the checks that follow.
    const Messages sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (SliderMessage { 6, 0, 0 })) << "the loop went off";
    // The seek message differs from the others: a is the position of the first sound and b holds
    // the deck's address as an integer, not its index, hence the cast back.
    EXPECT_EQ(sent[1].id, 18);
    EXPECT_EQ(sent[1].a, deck.GetFirstSound());
    EXPECT_EQ(reinterpret_cast<DJDeck*>(static_cast<intptr_t>(sent[1].b)), &deck);
    EXPECT_FALSE(deck.IsLoopActive());
    panel.Command(1024, 0);
    EXPECT_EQ(Sent(), Messages {});
}

TEST_F(DJDeckGUICommands, AVolumeChangeInSafeLiveModeSnapsBackOnAPlayingDeck)
{
    Load(deck);
    VDBEditSlider& slider = panel.GetVolumeSlider();
    const struct {
        const char* name;
        bool safe, playing;
        // moved is what the user asks for and kept what remains. The rows build on each other: the
        // first leaves -10, so the refused -20 of the second falls back to -10.
        signed char moved, kept;
        Messages sent;
    } rows[] = {
        { "free", false, true, -10, -10, {} },
        { "safe and playing", true, true, -20, -10, { { 36, 0, 0 } } },
        { "safe and stopped", true, false, -3, -3, {} },
        { "off", false, false, -127, -127, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        panel.bSafeLiveMode = row.safe;
        // Mode and play state must be set before the level, because SetLevel reports at once and
        // the guard judges by the state at that moment.
        deck.ChangeState(row.playing ? DJDeck::kPlaying : DJDeck::kStopped);
        slider.SetLevel(LdB<signed char>(row.moved)); // reports as a drag does
        EXPECT_EQ(Sent(), row.sent);
        EXPECT_EQ(slider.GetLevel().Get(), row.kept);
        EXPECT_EQ(deck.GetVolume().Get(), row.kept) << "the level is applied again";
    }
    // The deck is changed behind the slider's back, leaving the slider at -127 from the last row.
    // A report from control 1019 leaves the -30 alone; one from the volume slider makes the deck
    // take the slider's level.
    deck.SetVolume(LdB<signed char>(-30));
    panel.SendInterWinMessage(5, 1019, 0);
    EXPECT_EQ(deck.GetVolume().Get(), -30) << "only the volume slider's reports count";
    panel.SendInterWinMessage(5, DJDeckGUI::kIdVolume, 0);
    EXPECT_EQ(deck.GetVolume().Get(), -127);
}

// A drag of the volume slider shows the level in a bubble above it, which
// goes with the release.
TEST_F(DJDeckGUICommands, DraggingTheVolumeShowsTheLevelInABubble)
{
    Load(deck);
    VDBEditSlider& slider = panel.GetVolumeSlider();
    GtkWidget* area = panel.FindControl(DJDeckGUI::kIdVolume);
    const int width = panel.GetLayout().volume.width;
    const int y = panel.GetLayout().volume.height / 2;
    // The knob's place depends on the slider's width, so the pointer positions are worked out from
    // the layout instead of being fixed numbers.
    const int knob = slider.KnobLeftForWidth(width);
    LBubbleTip& bubble = panel.GetBubbleTip();
    bubble.Hide(false);
    MovePointer(area, knob + 9, y);
    HoldLeftButton(true);
    // The press has to be handled before the pointer moves on, otherwise the move would not count
    // as a drag.
    ASSERT_TRUE(RunLoopUntil([&] { return slider.IsDragging(); }));
    // Near the left edge the level reaches its lowest value, -127, which the bubble words as "Off"
    // instead of a number.
    MovePointer(area, 2, y);
    ASSERT_TRUE(RunLoopUntil([&] { return bubble.IsShown() && std::string(bubble.GetText()) == "Deck Volume Off"; }))
        << bubble.GetText();
    EXPECT_EQ(deck.GetVolume().Get(), -127);
    MovePointer(area, knob - 10, y); // some decibels below 0
    const auto levelText = [&] { return std::to_string(slider.GetLevel().Get()) + " dB"; };
    // The level must lie strictly between -127 and 0, so the state left by the previous move
    // cannot satisfy the wait. The expected text is built anew at each poll, as the level may
    // still be changing.
    ASSERT_TRUE(RunLoopUntil([&] {
        return slider.GetLevel().Get() > -127 && slider.GetLevel().Get() < 0 && bubble.GetText() == levelText();
    })) << bubble.GetText();
    EXPECT_EQ(deck.GetVolume(), slider.GetLevel());
    HoldLeftButton(false);
    ASSERT_TRUE(RunLoopUntil([&] { return !slider.IsDragging(); }));
    EXPECT_TRUE(RunLoopUntil([&] { return !bubble.IsShown(); }));
}

TEST_F(DJDeckGUICommands, HeadphonesThatCannotBeUsedStayOff)
{
    console.headphones = false;
    panel.Command(1009, 0);
    // The refused press sends 13 and then the refresh 6; the panel's flag and the deck's mode both
    // stay off.
    EXPECT_EQ(Sent(), (Messages { { 13, 0, 0 }, { 6, 0, 0 } }));
    EXPECT_FALSE(panel.bHeadphones);
    EXPECT_FALSE(deck.GetHeadphoneMode());

    console.headphones = true;
    // The key handler takes the same path as command 1009. With headphones available 13 is not
    // sent, and flag, deck and button must agree that they are on.
    panel.KeyHeadDown();
    EXPECT_EQ(Sent(), (Messages { { 6, 0, 0 } }));
    EXPECT_TRUE(panel.bHeadphones);
    EXPECT_TRUE(deck.GetHeadphoneMode());
    EXPECT_TRUE(panel.IsCoolButtonDown(DJDeckGUI::kIdHeadphones));
    // The same command turns the mode off again when it is on.
    panel.Command(1009, 0);
    EXPECT_FALSE(deck.GetHeadphoneMode());
}

// The menu on screen: its items as the model says, a pick runs the command,
// and a picture of it for people to see.
TEST_F(DJDeckGUICommands, TheContextMenuOpensAtThePointerAndRunsThePick)
{
    Load(deck, 22050);
    deck.SetBeatLoopWithStart(4, 0);
    keys.built = true;
    keys.keys = { { 1527, "Ctrl+Shift+C" }, { 1509, "Home" }, { 1533, "Ctrl+F" }, { 1219, "Ctrl+Up" } };
    panel.SendInterWinMessage(3, 0, 0); // right click on a child
    ASSERT_TRUE(RunLoopUntil([] {
        Drain();
        return LMenu::GetOpenPopup() != nullptr;
    }));
    GtkWidget* menu = LMenu::GetOpenPopup();
    // The menu must be mapped before its widgets are compared and drawn.
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(menu); }));
    std::vector<GtkWidget*> items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l != nullptr; l = l->next)
        items.push_back(GTK_WIDGET(l->data));
    // This frees the list alone; the widgets belong to the menu, and the pointers collected here
    // are good while it exists.
    g_list_free(children);
    const std::vector<Item> model = panel.ContextMenuItems();
    // Widgets and model entries are compared by index from here on, so a differing count has to
    // end the test.
    ASSERT_EQ(items.size(), model.size());
    GtkWidget* reset = nullptr;
    for (size_t i = 0; i < items.size(); ++i) {
        // A separator has no label or state to compare.
        if (model[i].id == 0) {
            EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(items[i])) << i;
            continue;
        }
        EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[i])), model[i].text.c_str());
        EXPECT_EQ(gtk_widget_get_sensitive(items[i]) != 0, model[i].enabled) << model[i].text;
        if (model[i].id == 1332)
            reset = items[i];
    }
    GtkWidget* top = gtk_widget_get_toplevel(menu);
    cairo_surface_t* picture = RenderWidget(top);
    WriteScreenshot("DJDeckGUI-context-menu", picture);
    cairo_surface_destroy(picture);

    ASSERT_NE(reset, nullptr);
    // Activating the item runs its command and deactivating the shell closes the popup; together
    // they stand in for a click.
    gtk_menu_item_activate(GTK_MENU_ITEM(reset));
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
    // The wait looks at the host's messages directly, because Sent() would empty them before the
    // check below.
    ASSERT_TRUE(RunLoopUntil([&] {
        Drain();
        return !host.messages.empty();
    }));
    EXPECT_EQ(Sent(), (Messages { { 34, 0, 0 } }));
    EXPECT_EQ(LMenu::GetOpenPopup(), nullptr);
}

} // namespace

// The pan dialog gets two chains of its own over the deck's track and edits
// the deck's own points; only a confirmed edit turns the pan on.
TEST_F(DJDeckGUICommands, TheStereoPanDialogEditsTheDecksPointsAndAConfirmTurnsThePanOn)
{
    struct FakePanDialog : DJStereoPanDialog {
        bool confirm = false;
        int runs = 0;
        bool separateChains = false, readable = false;
        LList<LPanPoint>* edited = nullptr;
        bool OpenAdvancedPanDialog(LWindow&, LSoundSource& source, LSoundSource& preview,
                                   LList<LPanPoint>& points) override
        {
            ++runs;
            // Source and preview must not be the same node, so that the dialog can play one
            // without moving the read position of the other.
            separateChains = !source.IsSameNode(preview);
            readable = !source.Error() && !preview.Error() && source.GetEndSample() > 0;
            // Only the address is kept. It is compared with the deck's own list to show that the
            // dialog works on that list and not on a copy.
            edited = &points;
            return confirm;
        }
    } dialog;

    Load(deck);
    // Whatever loading may have sent is thrown away, so the check after the cancelled dialog sees
    // just what the dialog caused.
    Sent();
    EXPECT_FALSE(panel.DisplayPanDialog(dialog)) << "cancelled";
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_TRUE(dialog.separateChains);
    EXPECT_TRUE(dialog.readable);
    EXPECT_EQ(dialog.edited, &deck.GetPanPoints());
    EXPECT_FALSE(deck.GetPan());
    EXPECT_TRUE(Sent().empty());

    dialog.confirm = true;
    EXPECT_TRUE(panel.DisplayPanDialog(dialog));
    EXPECT_TRUE(deck.GetPan());
    // The deck's own effects report refreshes the window too; only refreshes go.
    const Messages sent = Sent();
    EXPECT_FALSE(sent.empty());
    // The number of refreshes is left open: the expected list is as long as the one received,
    // filled with 6, 0, 0.
    EXPECT_EQ(sent, Messages(sent.size(), { 6, 0, 0 }));

    // The fake would still confirm, so a false result can come only from the panel refusing, and
    // the count staying at 2 shows that the dialog was not opened.
    DJDeckGUI unbound;
    EXPECT_FALSE(unbound.DisplayPanDialog(dialog)) << "a panel without a deck opens nothing";
    EXPECT_EQ(dialog.runs, 2);
}
