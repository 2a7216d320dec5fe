#pragma once
// The main window's menu bar, built from the application's table of items
// and its key table. Items are found by their command ids; choosing one sends
// its command to the main window. Shortcuts are shown in the menus but never
// registered with the toolkit: the main window's key handler maps its keys
// through the same key table, and other windows match them in their key
// handler unless a text field has the focus. Main thread only.

#include "LKey.h"
#include "LWindowCommands.h"

#include <cstdint>

struct _GtkWidget;
class LWindow;

// One entry of a menu table:
//   {any, "Title"} at the top level   a menu of the menu bar
//   {-1, "Title"} inside a menu       a submenu
//   {-1, null}                        ends the current menu or submenu
//   {id, "Text"}, id > 0              an item (id < -1: the same as -id)
//   {0, null}                         a separator
//   {0, "Text"}, {id, null}           nothing
//   {'wind', null}                    the list of open windows
struct LMenuItem {
    int32_t id;
    const char* text;
};

constexpr int32_t kMenuWindowList = LCommandCode("wind");
// Window › Maximize: zooms the main window, or puts a zoomed one back.
constexpr int32_t kMenuWindowMaximize = LCommandCode("maxi");
constexpr int32_t kMenuWindowListStart = LCommandCode("wldv");
constexpr int32_t kMenuWindowListEnd = LCommandCode("wlst");

// Operations on one menu (a GtkMenu).
class LMenu {
public:
    // A new empty menu whose opening and closing the key tables watch.
    static _GtkWidget* Create();
    // Appends an item; with a key other than 0 the key is shown as its
    // shortcut. The item's position.
    static int AddItem(_GtkWidget* menu, int command, const char* text, LKey key = LKey());
    static void AddSeparator(_GtkWidget* menu, int command = 0);
    // Appends an item titled caption with submenu attached.
    static void AddMenu(_GtkWidget* parent, const char* caption, _GtkWidget* submenu);
    static int GetNumberOfItems(_GtkWidget* menu);
    static void Clear(_GtkWidget* menu);
    // Marks the item of menu with command (a check mark, or none).
    static void CheckItem(_GtkWidget* menu, int command, bool on);
    // Enables or greys out the items of menu with command.
    static void EnableItem(_GtkWidget* menu, int command, bool enable);
    // Shows menu at the pointer. The chosen item's command goes to owner as
    // a menu bar's would (the crash marker, then the controls' state), or to
    // control's own command handler when the menu was opened for a painted
    // control. The menu is the pop-up's from now on and goes when it closes.
    static void Popup(LWindow& owner, _GtkWidget* menu, _GtkWidget* control = nullptr);
    // The pop-up menu showing now, or null.
    static _GtkWidget* GetOpenPopup();
};

class LMainMenu {
public:
    static constexpr int kFirstMenuId = 6000;

    // Builds the menus of items into the main window's menu bar; a menu with
    // the title of an existing one replaces it.
    static void SetMenuFromMainWindow(LWindow& mainWindow, const LMenuItem* items, unsigned long count,
                                      const LKeyToCommandMap* keys, unsigned long keyCount);
    // Appends menus to the bar built above; their keys join the key table.
    static void AppendMenus(const LMenuItem* items, unsigned long count, const LKeyToCommandMap* keys,
                            unsigned long keyCount);
    static const LKeyToCommandMap* GetKeys(unsigned long& count);
    // The bar with every item made (items wait for the main window's first
    // frame, or until a menu is opened or reached).
    static _GtkWidget* GetMenuBar();
    static bool HasMenuBar();
    static LWindow* GetMainWindow();

    static bool EnableMenuItem(unsigned command, bool enable);
    static void EnableMenuItemList(const unsigned* commands, bool enable);
    static void EnableMenuItemRange(unsigned first, unsigned last, bool enable);
    // ---- batch enabling
    // The items of commands[i] enabled as enable[i], all in one walk of the bar.
    static void EnableMenuItems(const unsigned* commands, const bool* enable, unsigned long count);
    // ---- end of batch enabling
    static bool IsMenuItemEnabled(unsigned command);
    // Unmarks first..last, then marks marked (a check, or a diamond).
    static void CheckMenuItem(unsigned first, unsigned last, unsigned marked);
    static void CheckMenuRadioItem(unsigned first, unsigned last, unsigned selected);
    static void CheckMenuItem(unsigned command, bool on);
    // 0: none, 1: check, 2: diamond.
    static int GetMenuItemMark(unsigned command);
    static bool SetMenuTitle(unsigned command, const char* text);
    static int InsertMenuItem(unsigned newCommand, unsigned existingCommand, const char* text);
    static void InsertMenuSeparator(unsigned command, unsigned separatorCommand);
    // 0 when no item with the command is left.
    static int RemoveMenuItem(unsigned command);
    // The menu (GtkMenu) of that title anywhere in the bar, or null; "Help"
    // is created when missing.
    static _GtkWidget* GetMenuByCaption(const char* caption);
    static _GtkWidget* FindMenuByCaption(const char* caption);
    static void DeleteMenuByCaption(const char* caption);
    static int GenerateMenuID();

    // Counted: nested disabling needs as many enables.
    static void DisableMenus();
    static void EnableMenus();
    static bool AreMenusDisabled();
    // While a menu is open keys map to nothing.
    static bool IsMenuOpen();

    // For a window other than the main one: runs the menu command whose
    // shortcut key is, unless a text field of window has the focus.
    static bool MatchShortcut(LWindow& window, LKey key);
    // The command the key table gives key, 0 if none.
    static int CommandForKey(LKey key);
};
