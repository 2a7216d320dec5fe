// Keys, the wheel and a MIDI controller reaching the real main window: key
// presses through GTK run the keyboard list's commands, the menus' own keys
// still work, and a mapped note from a MIDI source runs its command.

#include "EventLoop.h"
#include "LMenu.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "LFileNavigationDialog.h"
#include "MainDialog.h"
#include "support/RecordingMain.h"
#include "LListView.h"
#include "MidiInput.h"
#include "VAudioLibraryGui.h"
#include "VBottomPanelButtons.h"
#include "VFloatingPlaylistWindow.h"
#include "VKeyCommands.h"
#include "VMidiMonitor.h"
#include "support/KeyTestSupport.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// GDK key presses to packed keys, as the stored keys have always been coded.
TEST(MainKeyInput, KeyValuesPackIntoTheStoredCodes)
{
    REQUIRE_GUI();
    const struct {
        unsigned keyval, state;
        uint32_t code;
    } cases[] = {
        { GDK_KEY_o, GDK_CONTROL_MASK, 0x0001004F },
        { GDK_KEY_BackSpace, 0, 0x33000000 },
        { GDK_KEY_Up, GDK_MOD1_MASK | GDK_SHIFT_MASK, 0x7E0A0000 },
        { GDK_KEY_F12, 0, 0x6F000000 },
        { GDK_KEY_Return, 0, 0x24000000 },
        { GDK_KEY_Tab, 0, 0x30000000 },
        { GDK_KEY_Delete, 0, 0x75000000 },
        { GDK_KEY_Escape, 0, 0x35000000 },
        { GDK_KEY_Left, 0, 0x7B000000 },
        { GDK_KEY_space, 0, 0x00000020 },
        { GDK_KEY_s, GDK_CONTROL_MASK | GDK_MOD1_MASK, 0x00090053 },
        { GDK_KEY_1, GDK_SUPER_MASK, 0x00100031 },
    };
    GdkDisplay* display = gdk_display_get_default();
    GdkKeymap* keymap = gdk_keymap_get_for_display(display);
    for (const auto& c : cases) {
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(keymap, c.keyval, &keys, &count)) << c.keyval;
        GdkEventKey event{};
        event.type = GDK_KEY_PRESS;
        event.keyval = c.keyval;
        event.state = c.state;
        event.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        g_free(keys);
        EXPECT_EQ(LKeyFromRawKeyEvent(&event).code, c.code) << std::hex << c.code;
    }
}

TEST(MainKeyInput, KeysRunTheirCommandsInTheMainWindow)
{
    REQUIRE_GUI();
    LUserSettingDeleteSection(VKeyCommand::kKeySection);
    // Ctrl+O opens the file chooser: the user cancels it.
    const LFileNavigationDialog::Chooser chooser = LFileNavigationDialog::GetChooser();
    LFileNavigationDialog::SetChooser([](LFileNavigationDialog&, LWindow*) { return LFileNavigationDialog::Answer{}; });
    RecordingMain main;
    ASSERT_TRUE(main.MainWindowInitWindow());
    main.MainWindowInitCommon();
    ASSERT_TRUE(ShowAndMap(main));

    // Space: deck A's Play/Pause; Ctrl+O: Add Music File(s)...; Alt+Shift+Up
    // grows deck B's loop.
    const struct {
        unsigned keyval, modifiers;
        int command;
    } cases[] = {
        { GDK_KEY_space, 0, 1433 },
        { GDK_KEY_o, GDK_CONTROL_MASK, 1397 },
        { GDK_KEY_Up, GDK_MOD1_MASK | GDK_SHIFT_MASK, 1234 },
        { GDK_KEY_BackSpace, 0, 1406 },
    };
    for (const auto& c : cases) {
        main.commands.clear();
        EXPECT_TRUE(SendKey(main, c.keyval, c.modifiers, true, [&] { return main.Ran(c.command); })) << c.command;
        SendKey(main, c.keyval, c.modifiers, false, [] { return true; });
    }

    // Shortcuts off (a library cell edited): Space runs nothing.
    main.commands.clear();
    main.SendInterWinMessage(MainCommand::kMessageEditState, 0, 0); // as the library sends it
    ASSERT_FALSE(main.GetKeyInput().ShortcutsEnabled());
    SendKey(main, GDK_KEY_space, 0, true, [] { return true; });
    SendKey(main, GDK_KEY_space, 0, false, [] { return true; });
    EXPECT_FALSE(main.Ran(1433));
    main.SendInterWinMessage(MainCommand::kMessageEditState, 1, 0);
    ASSERT_TRUE(main.GetKeyInput().ShortcutsEnabled());

    // A key changed in the preferences is used from the first press on.
    VKeyCommands& keys = VKeyCommandsSingleton::Instance();
    keys.SetKey(const_cast<VKeyCommand&>(*keys.FindByCommand(1434)), LKey(0x00000050)); // P
    main.commands.clear();
    EXPECT_TRUE(SendKey(main, GDK_KEY_p, 0, true, [&] { return main.Ran(1434); }));
    SendKey(main, GDK_KEY_p, 0, false, [] { return true; });

    // The menus show the table's shortcuts to the floating windows too.
    EXPECT_EQ(LMainMenu::CommandForKey(LKey(0x00000020)), 1433);

    main.bSystemQuit = true;
    main.MainWindowDestroyCommon();
    LFileNavigationDialog::SetChooser(chooser);
}

TEST(MainKeyInput, AMappedControllerNoteRunsItsCommand)
{
    REQUIRE_GUI();
    LUserSettingDeleteSection(VKeyCommand::kMidiSection);
    ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kMidiSection, "Play/Pause (A)",
                                      std::to_string(MidiWord(0x90, 60)).c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "MidiControl", "Main Window Test Pad"));
    platform::MidiVirtualSource pad("Main Window Test Pad");
    LThreadRunOnMainThread::Init(); // as the program's start-up does
    RecordingMain main;
    ASSERT_TRUE(main.MainWindowInitWindow());
    main.MainWindowInitCommon();
    ASSERT_NE(main.GetMidiInputMonitor(), nullptr);
    ASSERT_TRUE(main.GetMidiInputMonitor()->IsRunning());
    EXPECT_EQ(pad.Send({ 0x90, 61, 100 }), 1u); // unmapped
    EXPECT_EQ(pad.Send({ 0x90, 60, 100 }), 1u);
    EXPECT_TRUE(RunLoopUntil([&] { return main.Ran(1433); }));
    EXPECT_EQ(std::count(main.commands.begin(), main.commands.end(), 1433), 1);
    LUserSettingDeleteItem("Settings", "MidiControl");
    main.bSystemQuit = true;
    main.MainWindowDestroyCommon();
}

// Escape, Ctrl+A, Ctrl+F and the wheel on the library list the window shows:
// docked in the Audio Library tab, then in its floating window.
TEST(MainKeyInput, EscapeSelectAllFindAndTheWheelActOnTheLibraryShown)
{
    REQUIRE_GUI();
    LUserSettingDeleteSection(VKeyCommand::kKeySection);
    ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDevice", "Null output"));
    RecordingMain main;
    ASSERT_TRUE(main.MainWindowInitWindow());
    main.MainWindowInitCommon();
    ASSERT_TRUE(ShowAndMap(main));
    main.SelectTabCommand(MainTabs::kLibrary);
    constexpr int kRows = 80;
    for (int i = 0; i < kRows; ++i)
        main.GetAudioLibrary()
            .AddSingleTrack(("/music/track" + std::to_string(i) + ".wav").c_str())
            .Attributes()
            .SetString("title", ("track" + std::to_string(i)).c_str());
    VAudioLibraryGui::ResizeTrackSelectionVector(main.GetAudioLibrary().GetCount()); // as an import does
    main.RefreshAudioLibrary();
    VAudioLibraryGui& docked = main.GetAudioLibraryGui();
    LListView* list = docked.GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return list->GetCount() == kRows; }, 30000));
    const auto release = [&](unsigned keyval, unsigned modifiers) {
        SendKey(main, keyval, modifiers, false, [] { return true; });
    };

    // Ctrl+A selects every row (the Edit menu's key must not take it first):
    // the view itself holds them selected, and the library's memory of the
    // selection has every track.
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list->GetView()));
    const auto everyRowSelected = [&] {
        return list->GetCount() > 0 && list->GetSelCount() == list->GetCount() &&
               gtk_tree_selection_count_selected_rows(selection) == list->GetCount();
    };
    EXPECT_TRUE(SendKey(main, GDK_KEY_a, GDK_CONTROL_MASK, true, [&] { return list->GetSelCount() == kRows; }));
    release(GDK_KEY_a, GDK_CONTROL_MASK);
    EXPECT_TRUE(everyRowSelected());
    for (int order = 0; order < kRows; ++order)
        EXPECT_TRUE(VAudioLibraryGui::IsTrackSelected(order)) << order;

    // Ctrl+F puts the focus into the search box; Escape there empties it.
    EXPECT_TRUE(SendKey(main, GDK_KEY_f, GDK_CONTROL_MASK, true, [&] { return main.IsEditControlFocus(); }));
    release(GDK_KEY_f, GDK_CONTROL_MASK);
    docked.SetSearchText("track1");
    docked.GetBottomPanel().Command(VBottomPanel::kSearchChangedCommand, 0); // as typing does
    ASSERT_TRUE(RunLoopUntil([&] { return list->GetCount() < kRows; }, 30000));
    // Every track was selected: so is every row the search shows.
    EXPECT_TRUE(RunLoopUntil(everyRowSelected, 30000)) << list->GetCount() << " rows, " << list->GetSelCount() << " selected";
    EXPECT_EQ(list->GetCount(), 11); // track1, track10 to track19
    EXPECT_TRUE(SendKey(main, GDK_KEY_Escape, 0, true, [&] { return docked.GetSearchText().empty(); }));
    release(GDK_KEY_Escape, 0);
    EXPECT_TRUE(RunLoopUntil([&] { return list->GetCount() == kRows; }, 30000));
    EXPECT_TRUE(RunLoopUntil(everyRowSelected, 30000));

    // The wheel scrolls the docked list: a row further down comes to the top.
    GtkAdjustment* scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(list->GetView()));
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_adjustment_get_upper(scroll) > gtk_adjustment_get_page_size(scroll) + 40; },
                             30000));
    const double top = gtk_adjustment_get_value(scroll);
    main.EvMouseWheel(10, 10, -1);
    main.EvMouseWheel(10, 10, -1);
    EXPECT_TRUE(RunLoopUntil([&] { return gtk_adjustment_get_value(scroll) > top; }, 30000));
    const double down = gtk_adjustment_get_value(scroll);
    main.EvMouseWheel(10, 10, 1);
    EXPECT_TRUE(RunLoopUntil([&] { return gtk_adjustment_get_value(scroll) < down; }, 30000));

    // Floating: the keys pressed in the library's own window act on its list.
    main.commands.clear();
    main.Command(MainDialog::kCmdUndockLibrary, 0);
    VFloatingPlaylistWindow& floating = main.GetFloatingPlaylist();
    ASSERT_TRUE(RunLoopUntil([&] { return floating.HasWindow() && floating.IsWindowVisible(); }, 30000));
    auto* shown = dynamic_cast<VAudioLibraryGui*>(&floating.GetPanel());
    ASSERT_NE(shown, nullptr);
    LListView* floatingList = shown->GetList();
    ASSERT_NE(floatingList, nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return floatingList->GetCount() == kRows; }, 30000));
    floatingList->SetSel(0, false);
    ASSERT_LT(floatingList->GetSelCount(), kRows);
    EXPECT_TRUE(SendKey(floating, GDK_KEY_a, GDK_CONTROL_MASK, true,
                        [&] { return floatingList->GetSelCount() == kRows; }));
    release(GDK_KEY_a, GDK_CONTROL_MASK);
    shown->SetSearchText("track2");
    shown->GetBottomPanel().Command(VBottomPanel::kSearchChangedCommand, 0);
    ASSERT_TRUE(RunLoopUntil([&] { return floatingList->GetCount() < kRows; }, 30000));
    EXPECT_TRUE(SendKey(floating, GDK_KEY_Escape, 0, true, [&] { return shown->GetSearchText().empty(); }));
    EXPECT_TRUE(RunLoopUntil([&] { return floatingList->GetCount() == kRows; }, 30000));
    EXPECT_TRUE(floating.IsWindowVisible()) << "Escape empties the search box, it does not dock the list";

    main.bSystemQuit = true;
    main.MainWindowDestroyCommon();
}

} // namespace
