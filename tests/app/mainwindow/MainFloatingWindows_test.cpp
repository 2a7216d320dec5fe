// The main window's floating windows: the View menu's entries undock and dock
// each panel, the record of it in the settings, the close box docking, and
// the geometry of a docked window stored when the main window goes.
#include "LMenu.h"
#include "LUserSetting.h"
#include "MainDialog.h"
#include "VSoundClipGUI.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Setting(const char* section, const char* name)
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(section, name, "", value);
    return value;
}

bool Shown(VFloatingWindow& window)
{
    return window.HasWindow() && window.IsWindowVisible();
}

TEST(MainFloatingWindows, ViewMenuUndocksAndDocksEachPanel)
{
    REQUIRE_GUI();
    // Chosen, the null output is a device the user can hear: no no-device
    // alert holds the loop up.
    LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
    MainDialog main;
    ASSERT_TRUE(main.MainWindowInitWindow());
    main.MainWindowInitCommon();
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(main.GetGtkWindow()); }));

    struct Case {
        const char* name;
        int undock, dock;
        VFloatingWindow* window;
        const char* record;
        const char* section;
    } cases[] = {
        { "library", MainDialog::kCmdUndockLibrary, MainDialog::kCmdDockLibrary, &main.GetFloatingPlaylist(),
          "IsPlaylistFloating", "FloatingPlaylist" },
        { "samples", MainDialog::kCmdUndockSamples, MainDialog::kCmdDockSamples, &main.GetFloatingSamples(),
          "IsCliplistFloating", "FloatingSamplelist" },
        { "deck effects", MainDialog::kCmdUndockEffects, MainDialog::kCmdDockEffects, &main.GetFloatingEffects(),
          "IsEffectChainFloating", "FloatingEffectChain" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LMainMenu::IsMenuItemEnabled(unsigned(c.undock))) << "in the View menu";
        main.SendCommand(c.undock);
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(c.window->GetGtkWindow()); }));
        EXPECT_EQ(Setting("Settings", c.record), "1");
        EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(c.undock)), 1);
        if (c.undock == MainDialog::kCmdUndockSamples) {
            EXPECT_TRUE(VSoundClipGUI::bIsFloating) << "the list's menu offers docking";
        }
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(c.window->GetGtkWindow())),
                  GTK_WINDOW(main.GetGtkWindow()));

        // The close box docks through the main window; the window only hides.
        c.window->OnModelessCloseBox();
        EXPECT_FALSE(Shown(*c.window));
        EXPECT_TRUE(c.window->HasWindow());
        EXPECT_EQ(Setting("Settings", c.record), "0");
        EXPECT_EQ(LMainMenu::GetMenuItemMark(unsigned(c.undock)), 0);
        EXPECT_FALSE(VSoundClipGUI::bIsFloating);

        // Either command of the pair undocks a docked panel, and docks it again.
        main.SendCommand(c.dock);
        EXPECT_TRUE(RunLoopUntil([&] { return Shown(*c.window); }));
        main.SendCommand(c.undock);
        EXPECT_FALSE(Shown(*c.window));
        LUserSettingDeleteSection(c.section);
    }

    // Quitting with both docked still stores where they were.
    main.bSystemQuit = true;
    main.MainWindowDestroyCommon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.window->HasWindow());
        EXPECT_EQ(Setting(c.section, "Width"), std::to_string(VFloatingWindow::kWidthUnits * 8));
        EXPECT_EQ(Setting(c.section, "Height"), std::to_string((VFloatingWindow::kHeightUnits + 2) * 17));
        EXPECT_FALSE(Setting(c.section, "X").empty());
    }
}

} // namespace
