// The main window's command table: a key, a menu item, a MIDI note and the
// deck panel's Play button each start deck A on the real engine through the
// transport's rows (the first three toggle, the panel's button only plays and
// its Pause button pauses), the Play/Pause items follow the decks' tracks,
// Jump to Start takes a playing deck back to its first sound unless Safe Live
// Mode keeps one that is heard, a key, a menu item, a MIDI knob and the strip
// each move the crossfader through the mixer, and every id the menus,
// the key list and the MIDI list can send is a row of the table.
#include "CommandTable.h"
#include "DeckTransport.h"
#include "LMidiEvent.h"
#include "MainMixer.h"
#include "MainMenuTable.h"
#include "MidiInputFeature.h"
#include "VKeyCommandTables.h"
#include "VKeyCommands.h"
#include "VMidiCommandProcessor.h"
#include "VMidiMonitor.h"
#include "support/DeckWindowFixture.h"
#include "support/KeyTestSupport.h"
#include "support/MenuItemText.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

class CommandTableMainWindow : public DeckWindowTest { };

TEST_F(CommandTableMainWindow, AKeyAMenuItemAMidiNoteAndThePanelEachPlayDeckA)
{
    const CommandTable& table = main->GetCommandTable();
    for (int id : { MainCommand::kCmdPlayPauseA, MainCommand::kCmdPlayPauseB }) {
        ASSERT_NE(table.Find(id), nullptr) << id;
        EXPECT_EQ(table.Find(id)->owner, DeckTransport::kOwner);
    }
    ASSERT_TRUE(ShowAndMap(*main));
    ASSERT_GE(Load(0, Tone("a440", 440, 20)), 0);
    main->EnableControls();
    GtkWidget* itemA = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdPlayPauseA);
    GtkWidget* itemB = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdPlayPauseB);
    ASSERT_NE(itemA, nullptr);
    ASSERT_NE(itemB, nullptr);
    EXPECT_TRUE(gtk_widget_get_sensitive(itemA)) << "deck A holds a track";
    EXPECT_FALSE(gtk_widget_get_sensitive(itemB)) << "deck B is empty";

    const struct {
        const char* name;
        std::function<void()> press;
        bool toggles;
    } ways[] = {
        { "key",
          [&] {
              SendKey(*main, GDK_KEY_space, 0, true, [] { return true; });
              SendKey(*main, GDK_KEY_space, 0, false, [] { return true; });
          },
          true },
        { "menu", [&] { gtk_menu_item_activate(GTK_MENU_ITEM(itemA)); }, true },
        { "MIDI note",
          [&] {
              LMidiEvent note;
              note.status = 0x90;
              note.data2 = 100;
              main->GetMidiInput().Process(MainCommand::kCmdPlayPauseA, note);
          },
          true },
        { "panel", [&] { main->GetDeckPanel(0).Command(DJDeckGUI::kIdPlay, 0); }, false },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_FALSE(Playing(0));
        way.press();
        EXPECT_TRUE(RunLoopUntil([&] { return Playing(0); }));
        EXPECT_TRUE(main->GetDeckPanel(0).IsCoolButtonDown(DJDeckGUI::kIdPlay));
        if (way.toggles) {
            way.press();
            EXPECT_TRUE(RunLoopUntil([&] { return !Playing(0); }));
        } else {
            // The panel's message plays a deck that already plays: it never pauses.
            main->EvInterWinMessage(MainCommand::kMessagePlayDeck, 0, 0);
            EXPECT_TRUE(Playing(0));
            main->GetDeckPanel(0).Command(DJDeckGUI::kIdPause, 0);
        }
        ASSERT_TRUE(RunLoopUntil([&] { return !Playing(0); }));
    }
    // An empty deck's Play/Pause does nothing; the panel's message names its deck.
    main->Command(MainCommand::kCmdPlayPauseB, 0);
    EXPECT_FALSE(Playing(1));
    ASSERT_GE(Load(1, Tone("b660", 660, 20)), 0);
    main->EvInterWinMessage(MainCommand::kMessagePlayDeck, 1, 0);
    EXPECT_TRUE(RunLoopUntil([&] { return Playing(1); }));
    EXPECT_FALSE(Playing(0));
}

// Play by key and by a controller's note, from the monitor on: the window
// is handed the command once, straight from its keys' and controllers'
// entry rather than the toolkit's delivery, under the command's crash
// marker and with one refresh of the enabled states. A menu item still
// comes through the delivery, which refreshes after the command.
TEST_F(CommandTableMainWindow, AKeyAndANoteHandTheWindowPlayOnceOutsideTheToolkitsDelivery)
{
    ASSERT_TRUE(ShowAndMap(*main));
    ASSERT_GE(Load(0, Tone("a440", 440, 20)), 0);
    main->EnableControls();
    GtkWidget* item = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdPlayPauseA);
    ASSERT_NE(item, nullptr);
    VMidiMonitor* monitor = main->GetMidiInputMonitor();
    ASSERT_NE(monitor, nullptr);
    VKeyCommands& midiKeys = VKeyCommandsMIDISingleton::Instance();
    VKeyCommand* playRow = nullptr;
    for (size_t i = 0; i < midiKeys.Count() && playRow == nullptr; ++i)
        if (midiKeys.Row(i).command == MainCommand::kCmdPlayPauseA)
            playRow = &midiKeys.Row(i);
    ASSERT_NE(playRow, nullptr);
    // The list is the program's: its word goes back however the test ends.
    struct KeepWord {
        VKeyCommands& keys;
        VKeyCommand& row;
        uint16_t word;
        ~KeepWord() { keys.SetMidiWord(row, word); }
    } keep { midiKeys, *playRow, playRow->midiWord };
    midiKeys.SetMidiWord(*playRow, MidiWord(0x90, 60));

    const struct {
        const char* name;
        std::function<void()> press;
        bool delivered;
    } ways[] = {
        { "key",
          [&] {
              SendKey(*main, GDK_KEY_space, 0, true, [] { return true; });
              SendKey(*main, GDK_KEY_space, 0, false, [] { return true; });
          },
          false },
        { "MIDI note",
          [&] {
              LMidiEvent note;
              note.status = 0x90;
              note.data1 = 60;
              note.data2 = 100;
              monitor->mrntfEvent(0, note, 0);
          },
          false },
        { "menu", [&] { gtk_menu_item_activate(GTK_MENU_ITEM(item)); }, true },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        for (bool play : { true, false }) {
            ASSERT_EQ(Playing(0), !play);
            main->handed.clear();
            way.press();
            EXPECT_TRUE(RunLoopUntil([&] { return Playing(0) == play; }));
            const auto handed = main->HandedOf(MainCommand::kCmdPlayPauseA);
            ASSERT_EQ(handed.size(), 1u);
            EXPECT_EQ(handed[0].delivered, way.delivered);
            EXPECT_TRUE(handed[0].marked);
            EXPECT_EQ(handed[0].refreshes, way.delivered ? 0 : 1);
        }
    }
}

TEST_F(CommandTableMainWindow, JumpToStartTakesAPlayingDeckBackToItsFirstSound)
{
    const CommandTable& table = main->GetCommandTable();
    for (int id : { MainCommand::kCmdJumpToStartA, MainCommand::kCmdJumpToStartB }) {
        ASSERT_NE(table.Find(id), nullptr) << id;
        EXPECT_EQ(table.Find(id)->owner, DeckTransport::kOwner);
    }
    ASSERT_TRUE(ShowAndMap(*main));
    ASSERT_GE(Load(0, Tone("a440", 440, 20)), 0);
    main->EnableControls();
    GtkWidget* itemA = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdJumpToStartA);
    GtkWidget* itemB = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdJumpToStartB);
    ASSERT_NE(itemA, nullptr);
    ASSERT_NE(itemB, nullptr);
    EXPECT_TRUE(gtk_widget_get_sensitive(itemA)) << "deck A holds a track";
    EXPECT_FALSE(gtk_widget_get_sensitive(itemB)) << "deck B is empty";

    main->Command(MainCommand::kCmdPlayPauseA, 0);
    ASSERT_TRUE(RunLoopUntil([&] { return Playing(0); }));
    // The deck's position follows what is heard as the console's tick
    // applies it; so does the seek.
    const int first = Deck(0).GetFirstSound();
    ASSERT_TRUE(RunLoopUntil([&] {
        Hear(kPeriodFrames);
        return Deck(0).GetCurrentPosition() > first + kRate / 4;
    }));
    gtk_menu_item_activate(GTK_MENU_ITEM(itemA));
    EXPECT_TRUE(RunLoopUntil([&] { return Deck(0).GetCurrentPosition() < first + kRate / 8; }));
    EXPECT_TRUE(Playing(0)) << "the jump keeps the deck playing";
    // In Safe Live Mode the panel asks the window before it jumps on a deck
    // that plays: one that is heard stays where it is.
    SetSafeLive(true);
    ASSERT_TRUE(RunLoopUntil([&] {
        Hear(kPeriodFrames);
        return Deck(0).GetCurrentPosition() > first + kRate / 4;
    }));
    const int heard = Deck(0).GetCurrentPosition();
    main->Command(MainCommand::kCmdJumpToStartA, 0);
    RunLoopUntil([] { return false; }, 300);
    EXPECT_GE(Deck(0).GetCurrentPosition(), heard);
    EXPECT_TRUE(Playing(0));
    SetSafeLive(false);
    // An empty deck has nothing to jump in.
    main->Command(MainCommand::kCmdJumpToStartB, 0);
    EXPECT_FALSE(Playing(1));
    main->Command(MainCommand::kCmdPlayPauseA, 0);
    EXPECT_TRUE(RunLoopUntil([&] { return !Playing(0); }));
}

TEST_F(CommandTableMainWindow, AKeyAMenuItemAMidiKnobAndTheStripEachMoveTheMix)
{
    const CommandTable& table = main->GetCommandTable();
    for (int id : { MainCommand::kCmdCrossfadeCentre, MainCommand::kCmdCrossfadeRightFull, MainCommand::kCmdRecord,
                    MainCommand::kCmdHeadphonesA }) {
        ASSERT_NE(table.Find(id), nullptr) << id;
        EXPECT_EQ(table.Find(id)->owner, Mixer::kOwner);
    }
    ASSERT_TRUE(ShowAndMap(*main));
    Fader().SetPosition(0);
    GtkWidget* item = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdCrossfadeRightFull);
    ASSERT_NE(item, nullptr);
    const struct {
        const char* name;
        std::function<void()> press;
        int position;
    } ways[] = {
        { "key",
          [&] {
              SendKey(*main, GDK_KEY_equal, 0, true, [] { return true; });
              SendKey(*main, GDK_KEY_equal, 0, false, [] { return true; });
          },
          50 },
        { "menu", [&] { gtk_menu_item_activate(GTK_MENU_ITEM(item)); }, 100 },
        // The controller's crossfader is a knob, not a command.
        { "MIDI knob",
          [&] {
              LMidiEvent knob;
              knob.status = 0xB0;
              knob.data2 = 0;
              main->GetMidiInput().Process(MainCommand::kCmdCrossfadeSlider, knob);
          },
          0 },
        { "strip", [&] { main->EvInterWinMessage(MainCommand::kMessageCrossfader, 30, 0); }, 30 },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.press();
        EXPECT_TRUE(RunLoopUntil([&] { return Console().GetCrossFadePosition() == way.position; }));
        EXPECT_EQ(main->GetCommandState().crossfaderPosition, way.position);
        EXPECT_EQ(main->GetConsoleStrip().GetCrossFader().GetPosition(), way.position);
    }
}

// ---- every id a menu, key or controller can send has someone to do it

// The ids the MIDI list's rows hand to the window as commands (the others
// move sliders and knobs themselves).
std::set<int> MidiCommandsSent()
{
    struct Host : VMidiHost {
        std::set<int> sent;
        void Command(int id, int) override { sent.insert(id); }
    } host;
    VMidiCommandProcessor processor(host);
    for (size_t i = 0; i < kMidiCommandRowCount; ++i)
        for (int n = 0; n < kMidiCommandRows[i].run; ++n) {
            LMidiEvent press;
            press.status = 0x90;
            press.data2 = 127;
            processor.ProcessMidiCommand(kMidiCommandRows[i].command + n, press);
        }
    return host.sent;
}

TEST(CommandCoverage, EveryIdAMenuAKeyOrAControllerSendsHasARow)
{
    REQUIRE_GUI();
    MainDialog main;
    const CommandTable& table = main.GetCommandTable();
    EXPECT_TRUE(table.Refusals().empty()) << ::testing::PrintToString(table.Refusals());

    for (int id : table.Ids())
        EXPECT_TRUE(table.Find(id)->handler) << id;
    // The window has no other dispatch: an id without a row does nothing.
    auto resolves = [&](int id) { return table.Find(id) != nullptr; };

    std::vector<std::string> missing;
    for (unsigned long i = 0; i < kMainMenuRows; ++i) {
        const int id = MainMenuTable()[i].id;
        if (id > 0 && !resolves(id))
            missing.push_back("menu " + std::to_string(id));
    }
    for (size_t i = 0; i < kKeyboardCommandRowCount; ++i)
        for (int n = 0; n < kKeyboardCommandRows[i].run; ++n)
            if (const int id = kKeyboardCommandRows[i].command + n; !resolves(id))
                missing.push_back("key " + std::to_string(id) + " " + kKeyboardCommandRows[i].name);
    const std::set<int> midi = MidiCommandsSent();
    EXPECT_TRUE(midi.count(MainCommand::kCmdPlayPauseA)) << "the processor hands Play/Pause on";
    for (int id : midi)
        if (!resolves(id))
            missing.push_back("MIDI " + std::to_string(id));
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);

    // The table's default keys are the keyboard list's.
    for (size_t i = 0; i < kKeyboardCommandRowCount; ++i) {
        const VKeyCommandTableRow& row = kKeyboardCommandRows[i];
        if (const CommandRow* found = row.run == 1 ? table.Find(row.command) : nullptr) {
            EXPECT_EQ(found->defaultKey, row.defaultKey) << row.name;
        }
    }
}

} // namespace
