/*
 * Builds the main window's GTK menu bar and the pop-up menus from rows of ids and texts, and turns
 * a chosen item or a shortcut key into a command record for a window. The state sits in file-level
 * globals: the bar, the main window's handle, the key table and the menus still waiting for their
 * items. Before the main window is mapped, a top-level menu gets only its title; its rows are kept
 * in gPending and become widgets when the menu is selected, looked up, or the first frame is done.
 * Code that changes items therefore goes through OnItems, which also records the change for
 * waiting menus, while code that reads or moves items builds the waiting ones first.
 * SetMenuFromMainWindow has to run before AppendMenus, which does nothing without a bar.
 */
#include "LMenu.h"
#include "LMenuTrigger.h"

#include "LApplication.h"
#include "LCaption.h"
#include "LWindow.h"
#include "LWindowFirstFrame.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Keys of the data hung on the widgets themselves: an item carries its command and mark, a menu
// its caption, and a pop-up its owner window and control. No separate table maps widgets to
// commands.
constexpr const char* kTagCommand = "vorn-menu-command";
constexpr const char* kTagCaption = "vorn-menu-caption";
constexpr const char* kTagMark = "vorn-menu-mark";
constexpr const char* kTagWindowListItem = "vorn-menu-window";
constexpr const char* kTagPopupOwner = "vorn-menu-popup-owner";
constexpr const char* kTagPopupControl = "vorn-menu-popup-control";
constexpr int kMarkNone = 0;
constexpr int kMarkCheck = 1;
constexpr int kMarkDiamond = 2;

// Null until a bar is built and again once it is destroyed (OnMenuBarGone), so its users test it
// or pass it to CollectItems, which accepts null.
GtkWidget* gMenuBar = nullptr;
LWindowHandle gMainWindow = 0;
// Searched from the front, so the first entry for a key or a command wins over later ones.
std::vector<LKeyToCommandMap> gKeys;
int gNextMenuId = LMainMenu::kFirstMenuId;
// 0 while rows become titles of the bar, above 0 while they become submenus; AddMenuFromTable
// branches on it.
int gChildDepth = 0;
unsigned gDisableCount = 0;
int gOpenMenus = 0;
bool gMarking = false; // marks change without running the item's command

// 0 when the widget has no command: g_object_get_data gives null for a missing key, which reads
// back as 0.
int CommandOf(GtkWidget* item)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kTagCommand));
}

// The form in which captions are stored and compared. Stored and searched captions both pass
// through here, so a caller can search with the same text it built the menu from.
std::string Prepared(const char* text)
{
    char out[260];
    LPrepareForMenuItem(out, text);
    return out;
}

std::string Mnemonic(const char* text)
{
    char out[260];
    LPrepareForGtkMenuItem(out, text);
    return out;
}

// Every item of menu and its submenus, depth first, in order.
void CollectItems(GtkWidget* menu, std::vector<GtkWidget*>& out)
{
    // Null is normal here: there may be no bar yet, and an item without a submenu hands null to
    // the recursive call.
    if (menu == nullptr)
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l != nullptr; l = l->next) {
        GtkWidget* item = GTK_WIDGET(l->data);
        out.push_back(item);
        if (GTK_IS_MENU_ITEM(item))
            CollectItems(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)), out);
    }
    g_list_free(children);
}

// Finds only items that exist as widgets, so callers build the pending menus first or run inside
// OnItems. More than one item may carry the command, and command 0 finds nothing.
std::vector<GtkWidget*> ItemsWithCommand(unsigned command, GtkWidget* root = gMenuBar)
{
    std::vector<GtkWidget*> all, found;
    CollectItems(root, all);
    for (GtkWidget* item : all)
        if (CommandOf(item) != 0 && static_cast<unsigned>(CommandOf(item)) == command)
            found.push_back(item);
    return found;
}

// Only check items can show a mark; separators and submenu titles are left alone. The mark is also
// kept as data on the item, because GTK flips the active state by itself on a click and
// OnItemActivate needs the real value to put back.
void SetMark(GtkWidget* item, int mark)
{
    if (!GTK_IS_CHECK_MENU_ITEM(item))
        return;
    g_object_set_data(G_OBJECT(item), kTagMark, GINT_TO_POINTER(mark));
    // Changing the active state makes GTK emit "activate", which would run the item's command; the
    // flag makes OnItemActivate ignore that emission.
    gMarking = true;
    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(item), mark == kMarkDiamond);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), mark != kMarkNone);
    gMarking = false;
}

void OnItemActivate(GtkMenuItem* item, gpointer)
{
    if (gMarking)
        return;
    // The toolkit toggles check items by itself; marks are the program's.
    SetMark(GTK_WIDGET(item), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kTagMark)));
    if (gtk_menu_item_get_submenu(item) != nullptr)
        return;
    const int command = CommandOf(GTK_WIDGET(item));
    // A pop-up's items go to the window that opened it, or to the painted
    // control it was opened for, as a menu bar's do.
    if (GtkWidget* menu = gtk_widget_get_parent(GTK_WIDGET(item)); menu != nullptr) {
        // The owner is stored as a handle and looked up only now, so a window closed in the
        // meantime gives no delivery.
        if (gpointer owner = g_object_get_data(G_OBJECT(menu), kTagPopupOwner); owner != nullptr) {
            LWindow* window = LWindow::FromHandle(static_cast<LWindowHandle>(GPOINTER_TO_UINT(owner)));
            auto* control = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(menu), kTagPopupControl));
            if (window != nullptr && command != 0)
                window->DeliverPopupMenuCommand(command, control);
            // Returns even when nothing was delivered, so that a pop-up's command does not fall
            // through to the main window below.
            return;
        }
    }
    if (LWindow* window = LWindow::FromHandle(gMainWindow); window != nullptr && command != 0) {
        LCommandRecord record;
        record.attributes = kCommandFromMenu;
        record.id = command;
        window->DeliverCommand(record);
    }
}

void OnWindowListItemActivate(GtkMenuItem* item, gpointer)
{
    // The stored pointer may belong to a window that has since been destroyed. It is only compared
    // with the toplevels that exist now, and used once it is found among them.
    auto* target = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(item), kTagWindowListItem));
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next)
        if (l->data == target)
            gtk_window_present(GTK_WINDOW(target));
    g_list_free(toplevels);
}

// The open windows between the window-list separators, refreshed each time
// the menu opens.
void RefreshWindowList(GtkWidget* menu)
{
    // The list is a copy of the children, so items can be destroyed during the walk. Old window
    // items sit after the start separator, so removing them does not shift startPosition.
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    int startPosition = -1, position = 0;
    for (GList* l = children; l != nullptr; l = l->next, ++position) {
        GtkWidget* item = GTK_WIDGET(l->data);
        if (g_object_get_data(G_OBJECT(item), kTagWindowListItem) != nullptr)
            gtk_widget_destroy(item);
        else if (CommandOf(item) == kMenuWindowListStart)
            startPosition = position;
    }
    g_list_free(children);
    if (startPosition < 0)
        return;
    // With the start separator at position 5 the windows go in at 6, 7 and so on, ahead of the end
    // separator and in the order GTK lists them.
    int insertAt = startPosition + 1;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        GtkWidget* window = GTK_WIDGET(l->data);
        const char* title = gtk_window_get_title(GTK_WINDOW(window));
        // Hidden and untitled windows are left out, and so are GTK's pop-up type windows, which
        // menus and tooltips use.
        if (!gtk_widget_get_visible(window) || title == nullptr || title[0] == 0 ||
            gtk_window_get_window_type(GTK_WINDOW(window)) != GTK_WINDOW_TOPLEVEL)
            continue;
        GtkWidget* item = gtk_menu_item_new_with_label(title);
        g_object_set_data(G_OBJECT(item), kTagWindowListItem, window);
        g_signal_connect(item, "activate", G_CALLBACK(OnWindowListItemActivate), nullptr);
        gtk_widget_show(item);
        gtk_menu_shell_insert(GTK_MENU_SHELL(menu), item, insertAt++);
    }
    g_list_free(toplevels);
}

void OnMenuShow(GtkWidget* menu, gpointer)
{
    // Submenus come from NewMenu too, so an open submenu counts on top of its parent; IsMenuOpen
    // only asks whether the count is above 0.
    ++gOpenMenus;
    RefreshWindowList(menu);
}

void OnMenuHide(GtkWidget*, gpointer)
{
    // A hide without a counted show must not take the count below 0, or the next open menu would
    // go unnoticed.
    if (gOpenMenus > 0)
        --gOpenMenus;
}

// Menus made here take part in the open count and refresh their window list when shown. A menu
// without a window-list start separator comes out of that refresh unchanged.
GtkWidget* NewMenu()
{
    GtkWidget* menu = gtk_menu_new();
    g_object_set_data(G_OBJECT(menu), kTagCommand, GINT_TO_POINTER(0));
    g_signal_connect(menu, "show", G_CALLBACK(OnMenuShow), nullptr);
    g_signal_connect(menu, "hide", G_CALLBACK(OnMenuHide), nullptr);
    LMainMenu::GenerateMenuID();
    return menu;
}

GtkWidget* NewCommandItem(int command, const char* text)
{
    // Check items, so any item can carry a mark later.
    GtkWidget* item = gtk_check_menu_item_new_with_mnemonic(Mnemonic(text).c_str());
    g_object_set_data(G_OBJECT(item), kTagCommand, GINT_TO_POINTER(command));
    g_signal_connect(item, "activate", G_CALLBACK(OnItemActivate), nullptr);
    gtk_widget_show(item);
    return item;
}

// The menu a top-level title or submenu item holds, found by caption.
GtkWidget* FindMenu(GtkWidget* shell, const std::string& caption)
{
    if (shell == nullptr)
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    GtkWidget* found = nullptr;
    // Depth first, stopping at the first match: a submenu under an earlier title is found before a
    // later title with the same caption.
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
        if (!GTK_IS_MENU_ITEM(l->data))
            continue;
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data));
        if (submenu == nullptr)
            continue;
        const char* title = static_cast<const char*>(g_object_get_data(G_OBJECT(submenu), kTagCaption));
        if (title != nullptr && caption == title)
            found = submenu;
        else
            found = FindMenu(submenu, caption);
    }
    g_list_free(children);
    return found;
}

// Declared early because AddItems and AddMenuFromTable call each other for nested menus. Both
// return the index of the first row they did not use.
unsigned long AddItems(GtkWidget* menu, const LMenuItem* items, unsigned long index, unsigned long count);

// A top-level menu of the main window whose items are made later: the bar
// and its titles show in the first frame, the items only once a menu is
// opened or reached by caption, or right after that frame.
struct PendingMenu {
    GtkWidget* menu = nullptr; // cleared when the menu goes
    std::vector<int32_t> ids;
    std::vector<std::string> texts;
    // Keeps a null text apart from an empty one, which texts cannot do. The difference decides
    // whether a -1 row opens a submenu or ends the menu.
    std::vector<bool> hasText;
    std::vector<LKeyToCommandMap> keys; // the shortcuts shown, as they were when asked for
    // What was set on items by command while this menu waited, in order,
    // done on its items once they are made. Each menu keeps its own: a menu
    // made later (another window's) never gets what was meant for this one.
    std::vector<std::shared_ptr<const std::function<void(GtkWidget*)>>> replay;
};
// Held by pointer because GTK keeps the address of the menu field as a weak pointer; the objects
// must stay where they are when the vector grows or shrinks.
std::vector<std::unique_ptr<PendingMenu>> gPending;
LWindowHandle gBuildScheduledFor = 0; // the main window whose first frame makes them
// True while the "select" emission hook is installed, so that deferring several menus adds it
// once.
bool gSelectHooked = false;

// The index after the items of the menu whose rows start at index, as
// AddItems walks them.
unsigned long SkipItems(const LMenuItem* items, unsigned long index, unsigned long count)
{
    // For the rows (101 "Open"), (-1 "Recent"), (102 "A"), (-1 null), (103 "Quit"), (-1 null) from
    // index 0: row 1 opens a nested menu whose skip returns 4, row 4 is an item, row 5 ends the
    // menu, and the result is 6. A table that stops without an end row returns count.
    while (index < count) {
        const LMenuItem& entry = items[index];
        if (entry.id == -1 && entry.text != nullptr) {
            index = SkipItems(items, index + 1, count);
            continue;
        }
        if (entry.id == -1)
            return index + 1;
        ++index;
    }
    return index;
}

// Turns the kept rows into widgets by the same walk AddItems does for a table, then repeats what
// was set on them while they waited. The caller has already taken the entry out of gPending.
void BuildPending(PendingMenu& pending)
{
    GtkWidget* menu = pending.menu;
    if (menu == nullptr)
        return;
    // The weak pointer has to go first: pending is freed soon after, and GTK would otherwise write
    // null into that memory when the menu is destroyed.
    g_object_remove_weak_pointer(G_OBJECT(menu), reinterpret_cast<gpointer*>(&pending.menu));
    pending.menu = nullptr;
    // The rows point into the strings of pending, so pending must outlive the AddItems call.
    std::vector<LMenuItem> rows(pending.ids.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = { pending.ids[i], pending.hasText[i] ? pending.texts[i].c_str() : nullptr };
    std::vector<LKeyToCommandMap> keys = std::move(pending.keys);
    // AddItems reads shortcuts from gKeys, so the table kept at deferral stands in for it during
    // the build; the second swap puts the current one back.
    std::swap(keys, gKeys);
    const int depth = gChildDepth;
    // These rows lie directly under a title of the bar. Starting at 0, AddItems raises the depth
    // to 1 for a nested title, which makes it a submenu and not another title.
    gChildDepth = 0;
    AddItems(menu, rows.data(), 0, rows.size());
    gChildDepth = depth;
    std::swap(keys, gKeys);
    // Replayed in the order asked for, so a disable followed by an enable leaves the item enabled.
    for (const auto& step : pending.replay)
        (*step)(menu);
}

// Pending menus whose widget went (the window was destroyed first) are
// dropped with what they kept.
void ForgetGonePending()
{
    std::erase_if(gPending, [](const std::unique_ptr<PendingMenu>& pending) { return pending->menu == nullptr; });
}

// Makes the items of the pending menu of that menu widget, if it is one.
void BuildPendingMenu(GtkWidget* menu)
{
    for (auto it = gPending.begin(); it != gPending.end(); ++it) {
        if ((*it)->menu != menu)
            continue;
        // Taken out of the list before building, because the build calls LMenu::AddItem, which
        // searches gPending for this same menu again. The loop ends right after, since the erase
        // has invalidated the iterator.
        std::unique_ptr<PendingMenu> pending = std::move(*it);
        gPending.erase(it);
        BuildPending(*pending);
        break;
    }
}

void BuildAllPending()
{
    // The list is read afresh on each turn and its front entry removed before that entry is built,
    // so nothing depends on an iterator surviving the build. With nothing pending this costs next
    // to nothing, so callers need not check first.
    while (!gPending.empty()) {
        std::unique_ptr<PendingMenu> pending = std::move(gPending.front());
        gPending.erase(gPending.begin());
        BuildPending(*pending);
    }
}

// Whether an item with this command is still to be made. The tests match those of AddItems: a text
// and an id other than 0 and -1, with the sign ignored, so a row with id -40 answers for command
// 40.
bool PendingHasCommand(unsigned command)
{
    for (const auto& pending : gPending)
        for (size_t i = 0; pending->menu != nullptr && i < pending->ids.size(); ++i) {
            const int32_t id = pending->ids[i];
            if (pending->hasText[i] && id != 0 && id != -1 && unsigned(id < 0 ? -id : id) == command)
                return true;
        }
    return false;
}

// Looks only for nested titles. A waiting top-level menu already has its widget and caption, so
// FindMenu finds that one without building anything.
bool PendingHasCaption(const std::string& caption)
{
    for (const auto& pending : gPending)
        for (size_t i = 0; pending->menu != nullptr && i < pending->ids.size(); ++i)
            if (pending->ids[i] == -1 && pending->hasText[i] && Prepared(pending->texts[i].c_str()) == caption)
                return true;
    return false;
}

// Something set on items by command: done on the items made, and kept for
// those still to be made.
void OnItems(std::function<void(GtkWidget*)> step)
{
    // There may be no bar, in which case the step gets null; steps must accept that, as
    // CollectItems does.
    step(gMenuBar);
    ForgetGonePending();
    if (gPending.empty())
        return;
    // One shared copy serves all the waiting menus. A step runs again later, so it must own what
    // it captures and not refer to the caller's arguments.
    auto shared = std::make_shared<const std::function<void(GtkWidget*)>>(std::move(step));
    for (const auto& pending : gPending)
        pending->replay.push_back(shared);
}

// A title of the bar selected (opened by pointer, key or mnemonic): its
// items are made before its menu shows.
gboolean OnItemSelectHook(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (gPending.empty()) {
        // Returning FALSE makes GLib remove the hook, so the flag is cleared with it and the next
        // deferred menu installs a new one.
        gSelectHooked = false;
        return FALSE; // nothing left to make
    }
    // The first value of an emission is the object that emits it. The hook sees "select" from all
    // menu items of the program, pop-ups included; BuildPendingMenu ignores menus that are not
    // waiting.
    GObject* object = count > 0 ? static_cast<GObject*>(g_value_get_object(&values[0])) : nullptr;
    if (object != nullptr && GTK_IS_MENU_ITEM(object))
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(object)))
            BuildPendingMenu(submenu);
    return TRUE;
}

// Whether the main window's first frame is still to come: until then a
// top-level menu's items wait.
bool ItemsWait()
{
    // Without a main window or its GTK window the answer is false, and the items are made at once.
    LWindow* window = LWindow::FromHandle(gMainWindow);
    GtkWidget* gtkWindow = window != nullptr ? window->GetGtkWindow() : nullptr;
    return gtkWindow != nullptr && !gtk_widget_get_mapped(gtkWindow);
}

// Copies the rows from first up to end, since the caller's table need not live until they are
// built. The range includes the menu's own end row, where AddItems stops again.
void DeferItems(GtkWidget* menu, const LMenuItem* items, unsigned long first, unsigned long end)
{
    auto pending = std::make_unique<PendingMenu>();
    pending->menu = menu;
    // GTK sets the field to null when the menu goes, which is how ForgetGonePending and the
    // searches recognise an entry that has lost its menu.
    g_object_add_weak_pointer(G_OBJECT(menu), reinterpret_cast<gpointer*>(&pending->menu));
    for (unsigned long i = first; i < end; ++i) {
        pending->ids.push_back(items[i].id);
        pending->hasText.push_back(items[i].text != nullptr);
        pending->texts.emplace_back(items[i].text != nullptr ? items[i].text : "");
    }
    pending->keys = gKeys;
    gPending.push_back(std::move(pending));
    if (!gSelectHooked) {
        gSelectHooked = true;
        g_signal_add_emission_hook(g_signal_lookup("select", GTK_TYPE_MENU_ITEM), 0, OnItemSelectHook, nullptr,
                                   nullptr);
    }
    // One callback per main window is enough, as it builds all that waits by then. The handle is
    // cleared before the build, so menus deferred later can schedule again.
    if (gBuildScheduledFor != gMainWindow) {
        if (LWindow* window = LWindow::FromHandle(gMainWindow)) {
            gBuildScheduledFor = gMainWindow;
            LCallAfterFirstFrame(*window, [] {
                gBuildScheduledFor = 0;
                BuildAllPending();
            });
        }
    }
}

// items[index] must be a title row with a text. Makes the menu, hangs it on the bar or in its
// parent, and returns the index after the menu's end row whether the items are made now or
// deferred.
unsigned long AddMenuFromTable(GtkWidget* parent, const LMenuItem* items, unsigned long index, unsigned long count)
{
    // A top-level menu replaces the one of the same title.
    const std::string caption = Prepared(items[index].text);
    // Done before the new menu is hung in, or the search by caption could find and delete the new
    // one.
    if (gChildDepth == 0)
        LMainMenu::DeleteMenuByCaption(caption.c_str());
    GtkWidget* menu = NewMenu();
    if (gChildDepth == 0) {
        GtkWidget* title = gtk_menu_item_new_with_mnemonic(Mnemonic(items[index].text).c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
        g_object_set_data_full(G_OBJECT(menu), kTagCaption, g_strdup(caption.c_str()), g_free);
        gtk_widget_show(title);
        gtk_menu_shell_append(GTK_MENU_SHELL(parent), title);
    } else {
        LMenu::AddMenu(parent, items[index].text, menu);
    }
    // The first frame shows only the titles.
    if (gChildDepth == 0 && ItemsWait()) {
        const unsigned long end = SkipItems(items, index + 1, count);
        DeferItems(menu, items, index + 1, end);
        return end;
    }
    return AddItems(menu, items, index + 1, count);
}

// Reads rows until the end of this menu: -1 with a text opens a submenu, -1 without one ends the
// menu, 0 without a text is a separator, and another id with a text is an item. Any other
// combination is skipped, apart from the window-list id, which becomes two separators.
unsigned long AddItems(GtkWidget* menu, const LMenuItem* items, unsigned long index, unsigned long count)
{
    while (index < count) {
        const LMenuItem& entry = items[index];
        if (entry.id == -1 && entry.text != nullptr) {
            ++gChildDepth;
            index = AddMenuFromTable(menu, items, index, count);
            --gChildDepth;
            continue;
        }
        if (entry.id == -1)
            return index + 1;
        if (entry.id == kMenuWindowList && entry.text == nullptr) {
            // The two separators only mark the place; RefreshWindowList fills in the windows after
            // the first one when the menu is shown.
            LMenu::AddSeparator(menu, kMenuWindowListStart);
            LMenu::AddSeparator(menu, kMenuWindowListEnd);
        } else if (entry.id == 0 && entry.text == nullptr) {
            LMenu::AddSeparator(menu);
        } else if (entry.id != 0 && entry.text != nullptr) {
            // A negative id stands for the same command as its positive value: -40 makes an item
            // for command 40.
            const int command = entry.id < 0 ? -entry.id : entry.id;
            LKey key;
            for (const LKeyToCommandMap& map : gKeys)
                if (map.command == command) {
                    key = map.key;
                    break;
                }
            LMenu::AddItem(menu, command, entry.text, key);
        }
        ++index;
    }
    return index;
}

// A combo box counts whether the focus is on the box itself or on a direct child of it, such as
// its entry.
bool IsTextField(GtkWidget* widget)
{
    return widget != nullptr && (GTK_IS_ENTRY(widget) || GTK_IS_TEXT_VIEW(widget) || GTK_IS_COMBO_BOX(widget) ||
                                 (gtk_widget_get_parent(widget) != nullptr &&
                                  GTK_IS_COMBO_BOX(gtk_widget_get_parent(widget))));
}

// The letters and digits that Alt with them runs a shortcut for: the menu
// bar's titles leave them to the shortcuts.
std::string AltShortcutCharacters()
{
    std::string taken;
    for (const LKeyToCommandMap& map : gKeys) {
        const LKey key = map.key;
        // Alt together with Ctrl or Super does not clash with a menu mnemonic, nor does a key that
        // has a key code. Alt with Shift is still counted.
        if (!key.HasModifier(LKey::kModAlt) || key.HasModifier(LKey::kModCtrl) || key.HasModifier(LKey::kModSuper) ||
            key.KeyCode() != 0)
            continue;
        const char16_t c = key.Character();
        // The range test comes before the cast, which would cut a wider character down to some
        // unrelated ASCII one.
        if (c < 0x80 && g_ascii_isalnum(static_cast<char>(c)))
            taken += g_ascii_tolower(static_cast<char>(c));
    }
    return taken;
}

bool IsFreeMnemonic(char c, const std::string& taken)
{
    // Letters are compared in lower case, as taken holds them. Bytes of non-ASCII characters fail
    // the test, so a mnemonic mark cannot land inside a multi-byte character.
    return g_ascii_isalnum(c) && taken.find(g_ascii_tolower(c)) == std::string::npos;
}

// The first free word initial of caption, or with anyLetter the first free
// letter or digit; npos when none is.
size_t FreeMnemonicAt(const std::string& caption, const std::string& taken, bool anyLetter)
{
    // For "Work Space" with "w" taken, the W at 0 is refused and the S at 5, which follows a
    // space, is returned. With anyLetter the o at 1 would be the answer.
    for (size_t i = 0; i < caption.size(); ++i)
        if ((anyLetter || i == 0 || caption[i - 1] == ' ') && IsFreeMnemonic(caption[i], taken))
            return i;
    return std::string::npos;
}

// Counts different free letters, not positions: "Tools" with "t" taken gives 3, for o, l and s.
size_t FreeLetterCount(const std::string& caption, const std::string& taken)
{
    std::string seen;
    for (char c : caption)
        if (IsFreeMnemonic(c, taken) && seen.find(g_ascii_tolower(c)) == std::string::npos)
            seen += g_ascii_tolower(c);
    return seen.size();
}

struct BarTitle {
    GtkWidget* item;
    std::string caption;
    // Index in caption of the letter to underline; npos while none is assigned.
    size_t at = std::string::npos;
};

// Gives each title of the bar a mnemonic of its own that no Alt shortcut
// uses: a shared letter would make Alt with it either open the menu or run
// the shortcut, and the shortcut wins. Word initials first, then any free
// letter, the titles with the fewest free letters choosing first. A title
// left without one is still reached with F10 and the arrows.
void AssignBarMnemonics()
{
    if (gMenuBar == nullptr)
        return;
    std::string taken = AltShortcutCharacters();
    std::vector<BarTitle> titles;
    GList* children = gtk_container_get_children(GTK_CONTAINER(gMenuBar));
    for (GList* l = children; l != nullptr; l = l->next) {
        GtkWidget* submenu = GTK_IS_MENU_ITEM(l->data) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data)) : nullptr;
        const char* caption = submenu != nullptr ? static_cast<const char*>(g_object_get_data(G_OBJECT(submenu), kTagCaption))
                                                 : nullptr;
        if (caption != nullptr)
            titles.push_back({ GTK_WIDGET(l->data), caption });
    }
    g_list_free(children);
    // For File, Format and View with nothing taken, File gets f, Format finds its only initial
    // used, and View gets v. The second pass then gives Format its o, shown as "F_ormat".
    for (BarTitle& title : titles)
        if ((title.at = FreeMnemonicAt(title.caption, taken, false)) != std::string::npos)
            taken += g_ascii_tolower(title.caption[title.at]);
    // Points into titles, which must not grow from here on.
    std::vector<BarTitle*> rest;
    for (BarTitle& title : titles)
        if (title.at == std::string::npos)
            rest.push_back(&title);
    // The counts use the letters left after the first pass, and taken does not change during the
    // sort. Titles with equal counts keep their order in the bar.
    std::stable_sort(rest.begin(), rest.end(), [&](const BarTitle* a, const BarTitle* b) {
        return FreeLetterCount(a->caption, taken) < FreeLetterCount(b->caption, taken);
    });
    for (BarTitle* title : rest)
        if ((title->at = FreeMnemonicAt(title->caption, taken, true)) != std::string::npos)
            taken += g_ascii_tolower(title->caption[title->at]);
    for (const BarTitle& title : titles) {
        std::string label;
        for (size_t i = 0; i < title.caption.size(); ++i) {
            if (i == title.at)
                label += '_';
            // With underlines on, a single underscore marks the mnemonic, so one that belongs to
            // the caption is doubled. The caption "a_b" with its mnemonic at 2 becomes "a___b".
            label += title.caption[i] == '_' ? std::string("__") : std::string(1, title.caption[i]);
        }
        gtk_menu_item_set_use_underline(GTK_MENU_ITEM(title.item), TRUE);
        gtk_menu_item_set_label(GTK_MENU_ITEM(title.item), label.c_str());
    }
}

void OnMenuBarGone(GtkWidget*, gpointer)
{
    gMenuBar = nullptr;
}

// The bar sits above the window's root view.
GtkWidget* EnsureMenuBar(LWindow& mainWindow)
{
    if (gMenuBar != nullptr && gMainWindow == mainWindow.GetHandle())
        return gMenuBar;
    GtkWidget* window = mainWindow.GetGtkWindow();
    GtkWidget* root = mainWindow.GetRootView();
    if (window == nullptr || root == nullptr)
        return nullptr;
    gMenuBar = gtk_menu_bar_new();
    g_signal_connect(gMenuBar, "destroy", G_CALLBACK(OnMenuBarGone), nullptr);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Removing the root view drops the window's reference to it; this extra one keeps the view
    // alive until the box holds it. A GTK window takes one child only, hence the box around the
    // bar and the view.
    g_object_ref(root);
    gtk_container_remove(GTK_CONTAINER(window), root);
    gtk_box_pack_start(GTK_BOX(column), gMenuBar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), root, TRUE, TRUE, 0);
    g_object_unref(root);
    gtk_container_add(GTK_CONTAINER(window), column);
    gtk_widget_show(gMenuBar);
    gtk_widget_show(column);
    // DisableMenus may have been called before the bar existed, so the count is applied to the new
    // bar.
    gtk_widget_set_sensitive(gMenuBar, gDisableCount == 0);
    return gMenuBar;
}

void ApplyDisabled()
{
    if (gMenuBar != nullptr)
        gtk_widget_set_sensitive(gMenuBar, gDisableCount == 0);
}

} // namespace

GtkWidget* LMenu::Create()
{
    return NewMenu();
}

// Returns the position of the new item, separators included. A key with code 0 means no shortcut
// text.
int LMenu::AddItem(GtkWidget* menu, int command, const char* text, LKey key)
{
    BuildPendingMenu(menu); // its own items first, in their order
    GtkWidget* item = NewCommandItem(command, text);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    if (key.code != 0) {
        unsigned keyval = 0, modifiers = 0;
        LKeyShortcut(key, keyval, modifiers);
        // This only draws the shortcut beside the text and registers nothing with GTK; keys are
        // turned into commands through CommandForKey.
        if (keyval != 0)
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(item))), keyval,
                                      GdkModifierType(modifiers));
    }
    return GetNumberOfItems(menu) - 1;
}

// The command lets the separator be found again later, as RefreshWindowList does with the start of
// the window list.
void LMenu::AddSeparator(GtkWidget* menu, int command)
{
    BuildPendingMenu(menu); // its own items first, in their order
    GtkWidget* separator = gtk_separator_menu_item_new();
    g_object_set_data(G_OBJECT(separator), kTagCommand, GINT_TO_POINTER(command));
    gtk_widget_show(separator);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), separator);
}

void LMenu::AddMenu(GtkWidget* parent, const char* caption, GtkWidget* submenu)
{
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(Mnemonic(caption).c_str());
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    // The caption hangs on the submenu and not on the item, because that is where FindMenu and
    // AssignBarMnemonics read it.
    g_object_set_data_full(G_OBJECT(submenu), kTagCaption, g_strdup(Prepared(caption).c_str()), g_free);
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(parent), item);
    // A new title on the bar can clash with the letters already given out, so they are all
    // assigned anew.
    if (parent == gMenuBar)
        AssignBarMnemonics();
}

int LMenu::GetNumberOfItems(GtkWidget* menu)
{
    BuildPendingMenu(menu); // its own items first, in their order
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    const int n = static_cast<int>(g_list_length(children));
    g_list_free(children);
    return n;
}

// Waiting items are built only to be destroyed here; left waiting, they would appear in the
// cleared menu when it is next opened.
void LMenu::Clear(GtkWidget* menu)
{
    BuildPendingMenu(menu); // its own items first, in their order
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l != nullptr; l = l->next)
        gtk_widget_destroy(GTK_WIDGET(l->data));
    g_list_free(children);
}

// Replaces the key table even when there are no items, so a call with a null table or a count of 0
// changes just the keys and leaves the bar as it is.
void LMainMenu::SetMenuFromMainWindow(LWindow& mainWindow, const LMenuItem* items, unsigned long count,
                                      const LKeyToCommandMap* keys, unsigned long keyCount)
{
    // Set before any menu is made: ItemsWait and DeferItems use this handle to decide whether and
    // until when items wait.
    gMainWindow = mainWindow.GetHandle();
    gKeys.assign(keys, keys + (keys != nullptr ? keyCount : 0));
    if (count == 0 || items == nullptr)
        return;
    // The keys are already in gKeys, so none are passed on; AppendMenus would add them a second
    // time.
    if (EnsureMenuBar(mainWindow) != nullptr)
        AppendMenus(items, count, nullptr, 0);
}

void LMainMenu::AppendMenus(const LMenuItem* items, unsigned long count, const LKeyToCommandMap* keys,
                            unsigned long keyCount)
{
    GtkWidget* bar = gMenuBar;
    if (bar == nullptr || items == nullptr)
        return;
    // Added behind the present entries, so for the same key or command an earlier entry still
    // wins.
    if (keys != nullptr)
        gKeys.insert(gKeys.end(), keys, keys + keyCount);
    gChildDepth = 0;
    unsigned long index = 0;
    while (index < count) {
        if (items[index].text == nullptr) { // a top-level entry without a title makes no menu
            ++index;
            continue;
        }
        index = AddMenuFromTable(bar, items, index, count);
    }
    // Once at the end, when all the titles are in place, because the choice of one letter depends
    // on the other titles.
    AssignBarMnemonics();
}

// The pointer leads into gKeys itself and holds only until the table is next changed.
const LKeyToCommandMap* LMainMenu::GetKeys(unsigned long& count)
{
    count = gKeys.size();
    return gKeys.data();
}

GtkWidget* LMainMenu::GetMenuBar()
{
    // Whoever walks the bar's widgets finds every item.
    BuildAllPending();
    return gMenuBar;
}

// Unlike GetMenuBar, this answers without building the waiting items.
bool LMainMenu::HasMenuBar()
{
    return gMenuBar != nullptr;
}

LWindow* LMainMenu::GetMainWindow()
{
    return LWindow::FromHandle(gMainWindow);
}

bool LMainMenu::EnableMenuItem(unsigned command, bool enable)
{
    // Asked before the change and in both places, since an item still waiting has no widget to be
    // found.
    const bool found = PendingHasCommand(command) || !ItemsWithCommand(command).empty();
    OnItems([command, enable](GtkWidget* root) {
        for (GtkWidget* item : ItemsWithCommand(command, root))
            gtk_widget_set_sensitive(item, enable);
    });
    return found;
}

void LMainMenu::EnableMenuItemList(const unsigned* commands, bool enable)
{
    // The list ends at the first 0; a null list is accepted and does nothing.
    for (; commands != nullptr && *commands != 0; ++commands)
        EnableMenuItem(*commands, enable);
}

void LMainMenu::EnableMenuItemRange(unsigned first, unsigned last, bool enable)
{
    // Leaves from inside after last, because with last at the highest unsigned value the increment
    // would wrap to 0 and the condition would hold for good. A range with first above last does
    // nothing.
    for (unsigned command = first; command <= last && last >= first; ++command) {
        EnableMenuItem(command, enable);
        if (command == last)
            break;
    }
}

// Sets many items in one walk over the menus, where EnableMenuItem would walk them for each
// command. A command listed twice takes its last value.
void LMainMenu::EnableMenuItems(const unsigned* commands, const bool* enable, unsigned long count)
{
    if (count == 0)
        return;
    std::unordered_map<unsigned, bool> wanted;
    for (unsigned long i = 0; i < count; ++i)
        wanted[commands[i]] = enable[i];
    OnItems([wanted = std::move(wanted)](GtkWidget* root) {
        std::vector<GtkWidget*> all;
        CollectItems(root, all);
        for (GtkWidget* item : all) {
            const int command = CommandOf(item);
            if (command == 0)
                continue;
            if (const auto found = wanted.find(unsigned(command)); found != wanted.end())
                gtk_widget_set_sensitive(item, found->second);
        }
    });
}

bool LMainMenu::IsMenuItemEnabled(unsigned command)
{
    BuildAllPending();
    const std::vector<GtkWidget*> items = ItemsWithCommand(command);
    // Reads the first item's own flag, so a bar switched off by DisableMenus does not make its
    // items look disabled.
    return !items.empty() && gtk_widget_get_sensitive(items.front());
}

namespace {
// Clears the whole range, then marks one command: 10 to 12 with 11 marked leaves only 11 set. A
// marked command outside the range still gets its mark, and one that matches no item leaves the
// range cleared.
void MarkRange(unsigned first, unsigned last, unsigned marked, int mark)
{
    OnItems([=](GtkWidget* root) {
        for (unsigned command = first; command <= last && last >= first; ++command) {
            for (GtkWidget* item : ItemsWithCommand(command, root))
                SetMark(item, kMarkNone);
            if (command == last)
                break;
        }
        for (GtkWidget* item : ItemsWithCommand(marked, root))
            SetMark(item, mark);
    });
}
} // namespace

void LMainMenu::CheckMenuItem(unsigned first, unsigned last, unsigned marked)
{
    MarkRange(first, last, marked, kMarkCheck);
}

void LMainMenu::CheckMenuRadioItem(unsigned first, unsigned last, unsigned selected)
{
    MarkRange(first, last, selected, kMarkDiamond);
}

void LMainMenu::CheckMenuItem(unsigned command, bool on)
{
    OnItems([command, on](GtkWidget* root) {
        for (GtkWidget* item : ItemsWithCommand(command, root))
            SetMark(item, on ? kMarkCheck : kMarkNone);
    });
}

int LMainMenu::GetMenuItemMark(unsigned command)
{
    BuildAllPending();
    const std::vector<GtkWidget*> items = ItemsWithCommand(command);
    // Read from the data SetMark keeps; an item that was never marked has none and gives 0, which
    // is kMarkNone.
    return items.empty() ? kMarkNone : GPOINTER_TO_INT(g_object_get_data(G_OBJECT(items.front()), kTagMark));
}

bool LMainMenu::SetMenuTitle(unsigned command, const char* text)
{
    const bool found = PendingHasCommand(command) || !ItemsWithCommand(command).empty();
    // The label is prepared once and captured as a string, since text may be gone when the step is
    // replayed on a waiting menu.
    OnItems([command, label = Mnemonic(text)](GtkWidget* root) {
        for (GtkWidget* item : ItemsWithCommand(command, root))
            gtk_menu_item_set_label(GTK_MENU_ITEM(item), label.c_str());
    });
    return found;
}

// Puts the new item directly after the first item with existingCommand and returns its position:
// after an item at 2 that is 3. The result is at least 1 on success, so 0 means the existing
// command was not found.
int LMainMenu::InsertMenuItem(unsigned newCommand, unsigned existingCommand, const char* text)
{
    BuildAllPending();
    const std::vector<GtkWidget*> items = ItemsWithCommand(existingCommand);
    if (items.empty())
        return 0;
    GtkWidget* menu = gtk_widget_get_parent(items.front());
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    const int position = g_list_index(children, items.front()) + 1;
    g_list_free(children);
    gtk_menu_shell_insert(GTK_MENU_SHELL(menu), NewCommandItem(static_cast<int>(newCommand), text), position);
    return position;
}

// Places the separator directly after the first item with command, and does nothing when there is
// none. The separator carries separatorCommand, so RemoveMenuItem can take it away again.
void LMainMenu::InsertMenuSeparator(unsigned command, unsigned separatorCommand)
{
    BuildAllPending();
    const std::vector<GtkWidget*> items = ItemsWithCommand(command);
    if (items.empty())
        return;
    GtkWidget* menu = gtk_widget_get_parent(items.front());
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    const int position = g_list_index(children, items.front()) + 1;
    g_list_free(children);
    GtkWidget* separator = gtk_separator_menu_item_new();
    g_object_set_data(G_OBJECT(separator), kTagCommand, GINT_TO_POINTER(static_cast<int>(separatorCommand)));
    gtk_widget_show(separator);
    gtk_menu_shell_insert(GTK_MENU_SHELL(menu), separator, position);
}

int LMainMenu::RemoveMenuItem(unsigned command)
{
    // Built first, or an item still waiting would escape the removal and appear later.
    BuildAllPending();
    for (GtkWidget* item : ItemsWithCommand(command))
        gtk_widget_destroy(item);
    return 0;
}

GtkWidget* LMainMenu::FindMenuByCaption(const char* caption)
{
    // A submenu still to be made is made first; a top-level menu only when
    // it is the one reached.
    const std::string prepared = Prepared(caption);
    if (PendingHasCaption(prepared))
        BuildAllPending();
    GtkWidget* menu = FindMenu(gMenuBar, prepared);
    if (menu != nullptr)
        BuildPendingMenu(menu);
    return menu;
}

GtkWidget* LMainMenu::GetMenuByCaption(const char* caption)
{
    GtkWidget* menu = FindMenuByCaption(caption);
    // The Help menu is made on demand when the bar has none: a title row and an end row give an
    // empty menu for the caller to fill. Other missing captions return null.
    if (menu == nullptr && gMenuBar != nullptr && Prepared(caption) == "Help") {
        const LMenuItem help[] = { { -1, "Help" }, { -1, nullptr } };
        gChildDepth = 0;
        AddMenuFromTable(gMenuBar, help, 0, 2);
        menu = FindMenuByCaption("Help");
    }
    return menu;
}

void LMainMenu::DeleteMenuByCaption(const char* caption)
{
    const std::string prepared = Prepared(caption);
    if (PendingHasCaption(prepared))
        BuildAllPending();
    GtkWidget* menu = FindMenu(gMenuBar, prepared);
    // The attach widget of a bar menu or submenu is the item that opens it; destroying that item
    // takes the menu along, while destroying the menu alone would leave a dead title behind.
    if (menu != nullptr)
        gtk_widget_destroy(gtk_menu_get_attach_widget(GTK_MENU(menu)));
}

int LMainMenu::GenerateMenuID()
{
    return gNextMenuId++;
}

void LMainMenu::DisableMenus()
{
    // Calls nest: after two disables, two enables are needed before the bar reacts again. Only the
    // steps between 0 and 1 touch the widget.
    if (gDisableCount++ == 0)
        ApplyDisabled();
}

void LMainMenu::EnableMenus()
{
    // An enable without a matching disable is ignored, as the unsigned count would wrap and keep
    // the menus disabled.
    if (gDisableCount == 0)
        return;
    if (--gDisableCount == 0)
        ApplyDisabled();
}

bool LMainMenu::AreMenusDisabled()
{
    return gDisableCount > 0;
}

bool LMainMenu::IsMenuOpen()
{
    return gOpenMenus > 0;
}

// The command of the first entry with this key, or 0 when there is none, so command 0 cannot be
// reached by a shortcut.
int LMainMenu::CommandForKey(LKey key)
{
    for (const LKeyToCommandMap& map : gKeys)
        if (map.key.code == key.code)
            return map.command;
    return 0;
}

// Lets a menu shortcut pressed in another window run in the main window. False means the key was
// not used and the caller may handle it; true means the command was handed to the main window.
bool LMainMenu::MatchShortcut(LWindow& window, LKey key)
{
    LWindow* main = GetMainWindow();
    if (main == nullptr || main == &window || gMenuBar == nullptr || gDisableCount > 0 || IsMenuOpen())
        return false;
    // A control of the main window with keys of its own (a slider) leaves
    // the menus' keys to the main window, whose handler may use them first.
    if (window.GetGtkWindow() != nullptr && window.GetGtkWindow() == main->GetGtkWindow())
        return false;
    // A text field types the key instead.
    GtkWidget* toplevel = window.GetGtkWindow();
    if (toplevel != nullptr && IsTextField(gtk_window_get_focus(GTK_WINDOW(toplevel))))
        return false;
    const int command = CommandForKey(key);
    if (command == 0)
        return false;
    // The item's state has to be known before its command may run, and changes made while it
    // waited take effect only when it is built.
    BuildAllPending();
    const std::vector<GtkWidget*> items = ItemsWithCommand(static_cast<unsigned>(command));
    // A command with no item in the menus, or whose first item is disabled, leaves the key unused.
    if (items.empty() || !gtk_widget_is_sensitive(items.front()))
        return false;
    LCommandRecord record;
    record.attributes = kCommandFromMenu;
    record.id = command;
    main->DeliverCommand(record);
    return true;
}

namespace {

GtkWidget* gOpenPopup = nullptr;

// The chosen item activates after the menu closes: the menu goes later.
gboolean DestroyClosedPopup(gpointer data)
{
    // Destroying takes the menu off its widgets; the unref then drops the reference taken in
    // Popup, which kept the pointer valid until this idle call.
    gtk_widget_destroy(GTK_WIDGET(data));
    g_object_unref(data);
    return G_SOURCE_REMOVE;
}

void OnPopupDeactivate(GtkMenuShell* menu, gpointer)
{
    // Another pop-up may have been opened by now; only the one still recorded as open resets the
    // shared state.
    if (gOpenPopup == GTK_WIDGET(menu)) {
        gOpenPopup = nullptr;
        LWindow::bIsUsingPopupMenu = false;
    }
    g_idle_add(DestroyClosedPopup, menu); // holds the reference Popup took
}

} // namespace

// Works on any menu handed in, pop-ups included, and reaches into its submenus. The pending menus
// are built first in case this is one of them.
void LMenu::CheckItem(GtkWidget* menu, int command, bool on)
{
    BuildAllPending();
    std::vector<GtkWidget*> items;
    CollectItems(menu, items);
    for (GtkWidget* item : items)
        if (CommandOf(item) == command)
            SetMark(item, on ? kMarkCheck : kMarkNone);
}

void LMenu::EnableItem(GtkWidget* menu, int command, bool enable)
{
    BuildAllPending();
    std::vector<GtkWidget*> items;
    CollectItems(menu, items);
    for (GtkWidget* item : items)
        if (CommandOf(item) == command)
            gtk_widget_set_sensitive(item, enable);
}

// Takes over the menu: it is destroyed after it closes, or at once when the owner has no window to
// show it in, so the caller must not keep using it unless it holds its own reference.
void LMenu::Popup(LWindow& owner, GtkWidget* menu, GtkWidget* control)
{
    if (menu == nullptr)
        return;
    // A new menu has a floating reference; sinking it makes it this function's own, to be dropped
    // in DestroyClosedPopup or on the early return below.
    g_object_ref_sink(menu);
    GtkWidget* view = owner.GetRootView();
    GdkWindow* window = view != nullptr ? gtk_widget_get_window(view) : nullptr;
    if (window == nullptr) { // nowhere to show it
        gtk_widget_destroy(menu);
        g_object_unref(menu);
        return;
    }
    // Marks the menu as a pop-up: OnItemActivate finds the owner here and sends the command there
    // and not to the main window.
    g_object_set_data(G_OBJECT(menu), kTagPopupOwner, GUINT_TO_POINTER(owner.GetHandle()));
    if (control != nullptr) // kept alive by the menu until it goes
        g_object_set_data_full(G_OBJECT(menu), kTagPopupControl, g_object_ref(control), g_object_unref);
    g_signal_connect(menu, "deactivate", G_CALLBACK(OnPopupDeactivate), nullptr);
    if (GtkWidget* top = gtk_widget_get_toplevel(view); GTK_IS_WINDOW(top))
        gtk_menu_attach_to_widget(GTK_MENU(menu), top, nullptr);
    // At the pointer; opened from a posted request there is no event to
    // take the place from.
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
    int x = 0, y = 0;
    if (pointer != nullptr)
        gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
    const GdkRectangle at { x, y, 1, 1 };
    gOpenPopup = menu;
    owner.BubbleTipHide();
    LWindow::bIsUsingPopupMenu = true;
    GdkEvent* trigger = LMenuTriggerEvent(window);
    // The menu's top left corner goes to the bottom right of a one-pixel rectangle at the pointer,
    // so it opens down and to the right. Without a pointer device the place is the view window's
    // origin.
    gtk_menu_popup_at_rect(GTK_MENU(menu), window, &at, GDK_GRAVITY_SOUTH_EAST, GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
}

GtkWidget* LMenu::GetOpenPopup()
{
    return gOpenPopup;
}
