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
#include "MidiInput.h"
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
    main.SetShortcutsEnabled(false);
    SendKey(main, GDK_KEY_space, 0, true, [] { return true; });
    SendKey(main, GDK_KEY_space, 0, false, [] { return true; });
    EXPECT_FALSE(main.Ran(1433));
    main.SetShortcutsEnabled(true);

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

} // namespace
