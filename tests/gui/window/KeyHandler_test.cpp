// The key handler: keys held now, the standard keys of dialogs, and key
// tables that do nothing while a menu is open.
#include "LDialog.h"
#include "LKeyHandler.h"
#include "LMenu.h"
#include "LMenuTrigger.h"
#include "support/KeyTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Sends made key events to a small dialog and checks the key downs, ups, repeats, cancels and
// commands that KeyDialog records. A test calls Open first, since that installs the key handler,
// and ends with Close. The key held now is the static LKeyHandler::KeyDown, shared between tests,
// so SetUp clears it. Cancels are checked only after Settle, which posts kMarker and runs the loop
// until that id comes back as a command.
constexpr int kMarker = 7001;

// The lists only grow, so a wait compares with a size taken before sending, or with a fixed count
// in a fresh dialog.
struct KeyDialog : public LKeyDialog<LDialog> {
    std::vector<LKey> downs, ups, repeats;
    int cancels = 0;
    std::vector<int> commands;
    bool CmCancel() override { ++cancels; return false; } // stays open to be looked at
    void Command(int id, int) override { commands.push_back(id); }
    bool EvKeyDown(LKey key) override
    {
        // Recorded before the base class acts, so a key that cancels still ends the wait in Tap.
        downs.push_back(key);
        return LKeyDialog<LDialog>::EvKeyDown(key);
    }
    bool EvKeyUp(LKey key) override { ups.push_back(key); return false; }
    bool EvKeyRepeat(LKey key) override { repeats.push_back(key); return false; }
    // Everything posted before the marker has been served once it arrives.
    void Settle()
    {
        // Taken before posting, so the marker of an earlier Settle cannot end this wait: with 7001
        // already last, the list must still grow.
        const size_t before = commands.size();
        PostCommand(kMarker);
        RunLoopUntil([&] { return commands.size() > before && commands.back() == kMarker; });
    }
};

class KeyHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LKeyHandler::KeyDown = LKey(); // no key held from an earlier test
    }
    void Open(KeyDialog& dialog, bool modal, const char* shot)
    {
        // A modal and a modeless dialog answer Escape differently, so the flag matters to the key
        // tests and not only to the look.
        ASSERT_TRUE(modal ? dialog.CreateNonResizableModalWindow(240, 100) : dialog.CreateResizableModelessWindow(240, 100));
        dialog.InitKeyHandler(dialog);
        ASSERT_TRUE(ShowAndMap(dialog));
        cairo_surface_t* surface = RenderRootView(dialog);
        SaveScreenshot(surface, shot);
        cairo_surface_destroy(surface);
    }
    static void Tap(KeyDialog& dialog, unsigned keyval, unsigned modifiers)
    {
        // The key must not be held already: a second press goes to repeats, downs does not grow
        // and the wait is not met.
        const size_t downs = dialog.downs.size();
        ASSERT_TRUE(SendKey(dialog, keyval, modifiers, true, [&] { return dialog.downs.size() > downs; }));
        const size_t ups = dialog.ups.size();
        ASSERT_TRUE(SendKey(dialog, keyval, modifiers, false, [&] { return dialog.ups.size() > ups; }));
    }
    static void Close(KeyDialog& dialog)
    {
        // Undoes Open in reverse: the key handler goes before its window.
        dialog.DestroyKeyHandler();
        dialog.DestroyCommon();
    }
};

TEST_F(KeyHandler, ShiftThenAGivesTwoKeyDownsAndReleasingALeavesShiftHeld)
{
    KeyDialog dialog;
    Open(dialog, false, "KeyHandler_modeless");
    // The state of an event tells the modifiers held before it, so pressing Shift carries 0 and
    // releasing it carries GDK_SHIFT_MASK.
    ASSERT_TRUE(SendKey(dialog, GDK_KEY_Shift_L, 0, true, [&] { return dialog.downs.size() == 1; }));
    EXPECT_TRUE(LKeyHandler::IsKeyPressed(LKey(0x00020000)));
    ASSERT_TRUE(SendKey(dialog, GDK_KEY_A, GDK_SHIFT_MASK, true, [&] { return dialog.downs.size() == 2; }));
    EXPECT_EQ(dialog.downs[0].code, 0x00020000u);
    // 0x41 is the letter A, with 0x00020000 for Shift added.
    EXPECT_EQ(dialog.downs[1].code, 0x00020041u);
    EXPECT_TRUE(LKeyHandler::IsKeyPressed(LKey(0x00020041)));
    ASSERT_TRUE(SendKey(dialog, GDK_KEY_A, GDK_SHIFT_MASK, false, [&] { return dialog.ups.size() == 1; }));
    EXPECT_EQ(dialog.ups[0].code, 0x00000041u); // released without its modifiers
    // The held key drops from 0x00020041 to Shift alone, not to an empty key.
    EXPECT_EQ(LKeyHandler::KeyDown.code, 0x00020000u);
    EXPECT_TRUE(LKeyHandler::IsKeyPressed(LKey(0x00020000)));
    EXPECT_FALSE(LKeyHandler::IsKeyPressed(LKey(0x00020041)));
    ASSERT_TRUE(SendKey(dialog, GDK_KEY_Shift_L, GDK_SHIFT_MASK, false, [&] { return dialog.ups.size() == 2; }));
    EXPECT_EQ(dialog.ups[1].code, 0x00020000u);
    EXPECT_FALSE(LKeyHandler::IsKeyPressed(LKey(0x00020000)));
    Close(dialog);
}

TEST_F(KeyHandler, HoldingAKeyRepeatsIt)
{
    KeyDialog dialog;
    Open(dialog, false, "KeyHandler_repeat");
    ASSERT_TRUE(SendKey(dialog, GDK_KEY_b, 0, true, [&] { return dialog.downs.size() == 1; }));
    // A second press with no release between is what holding a key looks like; it lands in repeats
    // and downs stays at 1.
    ASSERT_TRUE(SendKey(dialog, GDK_KEY_b, 0, true, [&] { return dialog.repeats.size() == 1; }));
    EXPECT_EQ(dialog.repeats[0].code, 0x42u);
    EXPECT_EQ(dialog.downs.size(), 1u);
    ASSERT_TRUE(SendKey(dialog, GDK_KEY_b, 0, false, [&] { return dialog.ups.size() == 1; }));
    Close(dialog);
}

TEST_F(KeyHandler, CtrlWCancelsAModelessDialogButEscapeDoesNot)
{
    KeyDialog dialog;
    Open(dialog, false, "KeyHandler_modeless_keys");
    Tap(dialog, GDK_KEY_Escape, 0);
    // Without this, a count of 0 could only mean that the cancel had not been served yet.
    dialog.Settle();
    EXPECT_EQ(dialog.cancels, 0);
    Tap(dialog, GDK_KEY_w, GDK_CONTROL_MASK);
    dialog.Settle();
    EXPECT_EQ(dialog.cancels, 1);
    Close(dialog);
}

TEST_F(KeyHandler, EscapeCancelsAModalDialog)
{
    KeyDialog dialog;
    Open(dialog, true, "KeyHandler_modal_keys");
    Tap(dialog, GDK_KEY_Escape, 0);
    dialog.Settle();
    EXPECT_EQ(dialog.cancels, 1);
    Close(dialog);
}

TEST_F(KeyHandler, KeyTablesRunTheirCommandAndAreInertWhileAMenuIsOpen)
{
    KeyDialog dialog;
    Open(dialog, false, "KeyHandler_table");
    const LKeyToCommandMap table[] = { { LKey::Char(u'K', LKey::kModCtrl), 501 } };
    // Called directly, without an event; the command has run by the time the call returns, so no
    // Settle is needed.
    EXPECT_TRUE(LKeyHandler::MapKeyToCommand(dialog, LKey::Char(u'K', LKey::kModCtrl), table, 1));
    EXPECT_EQ(dialog.commands, std::vector<int>{ 501 });
    // Caps Lock is no part of the key.
    EXPECT_TRUE(LKeyHandler::MapKeyToCommand(dialog, LKey(LKey::Char(u'K', LKey::kModCtrl).code, true), table, 1));
    EXPECT_EQ(dialog.commands.size(), 2u);
    EXPECT_FALSE(LKeyHandler::MapKeyToCommand(dialog, LKey::Char(u'J', LKey::kModCtrl), table, 1));

    // An open menu.
    GtkWidget* menu = LMenu::Create();
    LMenu::AddItem(menu, 502, "Item");
    gtk_menu_attach_to_widget(GTK_MENU(menu), dialog.GetRootView(), nullptr);
    GdkEvent* trigger = LMenuTriggerEvent(gtk_widget_get_window(dialog.GetRootView()));
    gtk_menu_popup_at_widget(GTK_MENU(menu), dialog.GetRootView(), GDK_GRAVITY_CENTER, GDK_GRAVITY_CENTER, trigger);
    gdk_event_free(trigger);
    EXPECT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(menu); }));
    EXPECT_TRUE(LMainMenu::IsMenuOpen());
    // The same key and table gave true above; only the open menu differs.
    EXPECT_FALSE(LKeyHandler::MapKeyToCommand(dialog, LKey::Char(u'K', LKey::kModCtrl), table, 1));
    // With an empty table only the standard keys could answer Ctrl+W, and they must be quiet too.
    EXPECT_FALSE(LKeyHandler::MapKeyToCommand(dialog, LKey::Char(u'W', LKey::kModCtrl), nullptr, 0));
    dialog.Settle();
    // 501 ran twice before the menu opened, and the marker makes three, so Ctrl+J ran nothing
    // either.
    EXPECT_EQ(dialog.commands.size(), 3u); // the marker only
    EXPECT_EQ(dialog.cancels, 0);
    gtk_menu_popdown(GTK_MENU(menu));
    // Seen closed before it is destroyed, so later tests do not start with a menu open.
    EXPECT_TRUE(RunLoopUntil([&] { return !LMainMenu::IsMenuOpen(); }));
    gtk_widget_destroy(menu);
    Close(dialog);
}

} // namespace
