// Pull-down lists: a GtkMenuButton that owns a GtkMenu of plain items and
// separators. Windows count items without the separators; the control keeps
// the chosen item's menu position as its value.
#include "LControlLookup.h"
#include "LSoundPlayDevice.h"
#include "LSoundPlayDeviceList.h"
#include "LTextCopy.h"
#include "LWindow.h"

#include "EventLoop.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Builds drop-down choosers out of GTK menu buttons and keeps their state as data on the button
// widget. The list functions look a control up by id, read the menu's children afresh and
// translate between two countings: 0-based indexes that skip separators, and 1-based menu
// positions that include them. Menu signals find their button through a pointer stored on the menu
// and its items, then pass commands on to the window. Opening and closing are reported once
// _PDLInit has connected the menu; choices are connected as NewItem makes each text item.
constexpr int kKindPullDown = int(platform::FourCC("popb"));
constexpr uint32_t kTagChosen = platform::FourCC("PDch");
constexpr uint32_t kTagItemPressed = platform::FourCC("PDbc");
constexpr uint32_t kTagOpening = platform::FourCC("PDdd");
constexpr uint32_t kTagClosedNoChoice = platform::FourCC("PDdc");
constexpr const char* kDataPrepared = "vorn-PDin";
constexpr const char* kDataNumeric = "vorn-PDmn";
constexpr const char* kDataPointed = "vorn-PDmi"; // 1-based menu position, 0 none
// 1-based menu position with separators counted; data that was never set reads as 0, which means
// nothing is chosen.
constexpr const char* kDataValue = "vorn-pd-value";
// Written as one more than the number of menu children, separators included, so three children
// give 4. PDLSetCurSel accepts values below it.
constexpr const char* kDataMaximum = "vorn-pd-maximum";
constexpr const char* kDataLabel = "vorn-pd-label";
constexpr const char* kDataControl = "vorn-pd-control"; // on the menu and its items
// Set by OnItemActivate and cleared by OnMenuShow, which lets ClosedWithoutChoice tell a choice
// from a plain closing.
constexpr const char* kDataActivated = "vorn-pd-activated";
constexpr int kDefaultHeight = 20;

// Null for a null control or one of another kind, so callers can pass the result of FindControl
// unchecked and test the menu alone.
GtkMenu* MenuOf(GtkWidget* control)
{
    if (control == nullptr || !GTK_IS_MENU_BUTTON(control))
        return nullptr;
    return gtk_menu_button_get_popup(GTK_MENU_BUTTON(control));
}

// A snapshot of the menu's children in menu order, separators included, and empty when there is no
// menu. Because it is a copy, callers may destroy items while walking it; the pointers are
// borrowed from the menu.
std::vector<GtkWidget*> Items(GtkWidget* control)
{
    std::vector<GtkWidget*> items;
    if (GtkMenu* menu = MenuOf(control)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* l = children; l != nullptr; l = l->next)
            items.push_back(GTK_WIDGET(l->data));
        // The list cells belong to the caller, the widgets do not, so the cells alone are freed.
        g_list_free(children);
    }
    return items;
}

bool IsSeparator(GtkWidget* item)
{
    return GTK_IS_SEPARATOR_MENU_ITEM(item);
}

// The 0-based menu position of the index-th item that is not a separator, -1
// when there is none.
int PositionOfIndex(const std::vector<GtkWidget*>& items, int index)
{
    if (index < 0)
        return -1;
    int seen = 0;
    for (size_t p = 0; p < items.size(); ++p) {
        if (IsSeparator(items[p]))
            continue;
        // With A, separator, B and index 1: A raises seen to 1, the separator is skipped, and B
        // matches at position 2.
        if (seen++ == index)
            return int(p);
    }
    return -1;
}

// The index of the item at 0-based menu position p: p minus the separators
// before it.
int IndexOfPosition(const std::vector<GtkWidget*>& items, int p)
{
    // A value of 0 arrives here as position -1, so "nothing chosen" comes out as index -1.
    if (p < 0 || p >= int(items.size()) || IsSeparator(items[size_t(p)]))
        return -1;
    int separators = 0;
    for (int i = 0; i < p; ++i)
        separators += IsSeparator(items[size_t(i)]) ? 1 : 0;
    return p - separators;
}

// Never null: separators and items without a label give an empty string. The text belongs to the
// item, so it has to be copied if it must outlive it.
const char* ItemText(GtkWidget* item)
{
    const char* text = IsSeparator(item) ? nullptr : gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    return text != nullptr ? text : "";
}

int Value(GtkWidget* control)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), kDataValue));
}

int Maximum(GtkWidget* control)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), kDataMaximum));
}

// The button shows the chosen item's text.
void Redraw(GtkWidget* control)
{
    // The label is the one AddPullDownList stored. A value of 0, or one past the last item, blanks
    // it.
    auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(control), kDataLabel));
    const std::vector<GtkWidget*> items = Items(control);
    const int p = Value(control) - 1;
    const char* text = p >= 0 && p < int(items.size()) ? ItemText(items[size_t(p)]) : "";
    if (label != nullptr)
        gtk_label_set_text(GTK_LABEL(label), text);
    gtk_widget_queue_draw(control);
}

// Stores a 1-based menu position and shows it at once. It runs no command, so program changes stay
// silent.
void SetValue(GtkWidget* control, int value)
{
    g_object_set_data(G_OBJECT(control), kDataValue, GINT_TO_POINTER(value));
    Redraw(control);
}

// Follows a handled command: the handler may have altered the list or the choice, so the text is
// refreshed and the window works out again which controls are enabled.
void AfterChange(GtkWidget* control)
{
    Redraw(control);
    if (LWindow* owner = LControlOwner(control))
        owner->EnableControls();
}

GtkWidget* ControlOfMenuPart(gpointer part)
{
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(part), kDataControl));
}

// ---- the menu's signals

void OnMenuShow(GtkWidget* menu, gpointer)
{
    GtkWidget* control = ControlOfMenuPart(menu);
    LWindow* owner = control != nullptr ? LControlOwner(control) : nullptr;
    if (owner == nullptr)
        return;
    // An item pointed at in an earlier opening is no choice of this one.
    g_object_set_data(G_OBJECT(control), kDataPointed, nullptr);
    // The mark of an earlier choice would otherwise hide a closing without choice this time.
    g_object_set_data(G_OBJECT(control), kDataActivated, nullptr);
    owner->_BubbleTipHideAndClearFocus();
    if (LWindow::CheckAndHandleControlEvent(kTagOpening, control))
        AfterChange(control);
}

void OnItemSelect(GtkMenuItem* item, gpointer)
{
    GtkWidget* control = ControlOfMenuPart(item);
    if (control == nullptr || LControlOwner(control) == nullptr)
        return;
    // Stays true while items are being pointed at; OnItemActivate and OnMenuDeactivate reset it.
    LWindow::bIsUsingPopupMenu = true;
    const std::vector<GtkWidget*> items = Items(control);
    for (size_t p = 0; p < items.size(); ++p)
        if (items[p] == GTK_WIDGET(item))
            g_object_set_data(G_OBJECT(control), kDataPointed, GINT_TO_POINTER(int(p) + 1));
}

gboolean OnItemPress(GtkWidget* item, GdkEventButton*, gpointer)
{
    GtkWidget* control = ControlOfMenuPart(item);
    if (control != nullptr && LControlOwner(control) != nullptr && LWindow::CheckAndHandleControlEvent(kTagItemPressed, control))
        AfterChange(control);
    // FALSE lets the toolkit go on handling the press, so the item can still activate.
    return FALSE;
}

// The user's choice: the value first, so the command reads the new index; a
// choice the command makes itself is what stays shown.
void OnItemActivate(GtkMenuItem* item, gpointer)
{
    GtkWidget* control = ControlOfMenuPart(item);
    if (control == nullptr || LControlOwner(control) == nullptr)
        return;
    LWindow::bIsUsingPopupMenu = false;
    // Marked before the command runs, so that the idle call queued by the closing finds the choice
    // even if the command runs a nested event loop.
    g_object_set_data(G_OBJECT(control), kDataActivated, GINT_TO_POINTER(1));
    const std::vector<GtkWidget*> items = Items(control);
    for (size_t p = 0; p < items.size(); ++p)
        if (items[p] == GTK_WIDGET(item))
            g_object_set_data(G_OBJECT(control), kDataValue, GINT_TO_POINTER(int(p) + 1));
    // The command may destroy the control; the extra reference keeps the object valid for
    // AfterChange.
    g_object_ref(control);
    LWindow::CheckAndHandleControlEvent(kTagChosen, control);
    AfterChange(control);
    g_object_unref(control);
}

// The menu closes before the chosen item activates, so whether this closing
// chose nothing is known only once the toolkit has finished with the choice.
gboolean ClosedWithoutChoice(gpointer data)
{
    // Runs once from the idle queue and owns the reference taken in OnMenuDeactivate, which it
    // gives back at the end. The owner is looked up again here because time has passed since the
    // menu closed.
    auto* control = static_cast<GtkWidget*>(data);
    if (g_object_get_data(G_OBJECT(control), kDataActivated) == nullptr && LControlOwner(control) != nullptr)
        LWindow::CheckAndHandleControlEvent(kTagClosedNoChoice, control);
    g_object_unref(control);
    return G_SOURCE_REMOVE;
}

void OnMenuDeactivate(GtkMenuShell* menu, gpointer)
{
    GtkWidget* control = ControlOfMenuPart(menu);
    if (control == nullptr)
        return;
    LWindow::bIsUsingPopupMenu = false;
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, ClosedWithoutChoice, g_object_ref(control), nullptr);
}

// A null text makes a separator, which gets no signal handlers. The item comes back without a
// parent; the caller has to put it into the menu.
GtkWidget* NewItem(GtkWidget* control, const char* text)
{
    // Texts are shown literally: no mnemonics, no markup.
    GtkWidget* item = text == nullptr ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(text);
    // A plain pointer without a reference: the handlers use it to get from the item back to its
    // button.
    g_object_set_data(G_OBJECT(item), kDataControl, control);
    if (text != nullptr) {
        g_signal_connect(item, "select", G_CALLBACK(OnItemSelect), nullptr);
        g_signal_connect(item, "activate", G_CALLBACK(OnItemActivate), nullptr);
        g_signal_connect(item, "button-press-event", G_CALLBACK(OnItemPress), nullptr);
    }
    gtk_widget_show(item);
    return item;
}

// Null and empty texts fail, as do signs, spaces and decimal points: "120" passes, "-5" and "1.5"
// do not.
bool IsDigitsOnly(const char* text)
{
    if (text == nullptr || *text == 0)
        return false;
    for (const char* p = text; *p != 0; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

} // namespace

_GtkWidget* LWindow::AddPullDownList(int id, int x, int y, int width, int height)
{
    GtkWidget* button = gtk_menu_button_new();
    GtkWidget* label = gtk_label_new("");
    // Long texts are cut with an ellipsis instead of widening the button.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    GtkWidget* arrow = gtk_image_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_BUTTON);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(box), arrow, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(button), box);
    g_object_set_data(G_OBJECT(button), kDataLabel, label);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
    g_object_set_data(G_OBJECT(menu), kDataControl, button);
    // Heights below 1 become kDefaultHeight, so 0 gives 20.
    if (!_PlaceControl(button, id, kKindPullDown, x, y, width, height < 1 ? kDefaultHeight : height))
        return nullptr;
    _PDLInit(button);
    return button;
}

// Connects the menu's signals once; the mark in kDataPrepared turns later calls into no-ops, since
// a second connection would report each opening twice. With an id above 1 the control is looked up
// by that id, and its chosen command runs once at the end; otherwise the control passed in is used
// and no command runs.
void LWindow::_PDLInit(_GtkWidget* control)
{
    const int id = GetControlId(control);
    GtkWidget* list = id > 1 ? FindControl(id) : control;
    if (list == nullptr || g_object_get_data(G_OBJECT(list), kDataPrepared) != nullptr)
        return;
    GtkMenu* menu = MenuOf(list);
    if (menu == nullptr)
        return;
    g_signal_connect(menu, "show", G_CALLBACK(OnMenuShow), nullptr);
    g_signal_connect(menu, "deactivate", G_CALLBACK(OnMenuDeactivate), nullptr);
    g_object_set_data(G_OBJECT(list), kDataPrepared, GINT_TO_POINTER(1));
    if (id > 1)
        HandleControlEvent(kTagChosen, id, id);
}

// Appends an item and reports its index without separators, or -1 when the control is missing or a
// numeric list refuses the text. The first item added to an empty menu becomes the chosen one.
void LWindow::_PDLAddString(int id, const char* text, int& index)
{
    index = -1;
    GtkWidget* control = FindControl(id);
    GtkMenu* menu = MenuOf(control);
    if (menu == nullptr)
        return;
    if (g_object_get_data(G_OBJECT(control), kDataNumeric) != nullptr && !IsDigitsOnly(text))
        return;
    // Has to be read before the append, after which the menu is no longer empty.
    const bool wasEmpty = Items(control).empty();
    // NewItem takes null as a request for a separator, so a null text is turned into an empty item
    // here.
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), NewItem(control, text != nullptr ? text : ""));
    const std::vector<GtkWidget*> items = Items(control);
    g_object_set_data(G_OBJECT(control), kDataMaximum, GINT_TO_POINTER(int(items.size()) + 1));
    if (wasEmpty)
        PDLSetCurSel(id, 0);
    index = IndexOfPosition(items, int(items.size()) - 1);
}

int LWindow::PDLAddString(int id, const char* text)
{
    int index = -1;
    _PDLAddString(id, text, index);
    return index;
}

// The array ends with a null pointer; a null array adds nothing.
void LWindow::PDLFill(int id, const char* const* texts)
{
    for (; texts != nullptr && *texts != nullptr; ++texts)
        PDLAddString(id, *texts);
}

// Puts a separator after the item at index. Nothing happens if that item does not exist or a
// separator already follows it.
void LWindow::PDLAddSeparator(int id, int index)
{
    GtkWidget* control = FindControl(id);
    GtkMenu* menu = MenuOf(control);
    const std::vector<GtkWidget*> items = Items(control);
    const int p = PositionOfIndex(items, index);
    if (menu == nullptr || p < 0)
        return;
    if (p + 1 < int(items.size()) && IsSeparator(items[size_t(p) + 1]))
        return;
    // With A, B, C and index 0 the separator goes to position 1. If C was chosen, its value 3 is
    // above 1 and becomes 4, still C.
    gtk_menu_shell_insert(GTK_MENU_SHELL(menu), NewItem(control, nullptr), p + 1);
    // The chosen item keeps its place in the menu.
    if (Value(control) > p + 1)
        g_object_set_data(G_OBJECT(control), kDataValue, GINT_TO_POINTER(Value(control) + 1));
    g_object_set_data(G_OBJECT(control), kDataMaximum, GINT_TO_POINTER(int(items.size()) + 2));
}

void LWindow::PDLDeleteItem(int id, int index)
{
    GtkWidget* control = FindControl(id);
    const std::vector<GtkWidget*> items = Items(control);
    const int p = PositionOfIndex(items, index);
    if (p < 0)
        return;
    // With A, separator, B, C and C chosen (value 4), deleting index 1 removes position 2, and the
    // value drops to 3, again C.
    gtk_widget_destroy(items[size_t(p)]);
    g_object_set_data(G_OBJECT(control), kDataMaximum, GINT_TO_POINTER(int(items.size())));
    // A later chosen item keeps being chosen; the deleted one leaves none.
    const int value = Value(control);
    if (value == p + 1)
        SetValue(control, 0);
    else if (value > p + 1)
        SetValue(control, value - 1);
}

void LWindow::PDLClear(int id)
{
    GtkWidget* control = FindControl(id);
    for (GtkWidget* item : Items(control))
        gtk_widget_destroy(item);
    if (control != nullptr)
        Redraw(control);
}

void LWindow::PDLSetNumeric(int id)
{
    if (GtkWidget* control = FindControl(id))
        g_object_set_data(G_OBJECT(control), kDataNumeric, GINT_TO_POINTER(1));
}

int LWindow::_PDLGetCount(_GtkWidget* control)
{
    int count = 0;
    for (GtkWidget* item : Items(control))
        count += IsSeparator(item) ? 0 : 1;
    return count;
}

// With A, separator, B and value 3 the result is 1; with nothing chosen it is -1.
int LWindow::_PDLGetCurSel(_GtkWidget* control)
{
    if (MenuOf(control) == nullptr)
        return -1;
    return IndexOfPosition(Items(control), Value(control) - 1);
}

int LWindow::_PDLGetValue(_GtkWidget* control)
{
    return MenuOf(control) == nullptr ? 0 : Value(control);
}

int LWindow::_PDLGetMaximum(_GtkWidget* control)
{
    return MenuOf(control) == nullptr ? 0 : Maximum(control);
}

void LWindow::PDLSetCurSel(int id, int index)
{
    GtkWidget* control = FindControl(id);
    if (MenuOf(control) == nullptr)
        return;
    const std::vector<GtkWidget*> items = Items(control);
    const int p = PositionOfIndex(items, index);
    // A missing item chooses the first one (the first that is not a separator).
    const int first = PositionOfIndex(items, 0);
    // An empty list has first at -1, which gives value 0, nothing chosen.
    const int value = p >= 0 && p + 1 < Maximum(control) ? p + 1 : first + 1;
    SetValue(control, value);
}

// An unknown text leaves the choice as it is, unlike an unknown index, which falls back to the
// first item.
void LWindow::PDLSetCurSel(int id, const char* text)
{
    const int index = PDLFindString(id, text);
    if (index >= 0)
        PDLSetCurSel(id, index);
}

// Compares whole texts byte for byte, case included, and returns the first of several equal ones.
int LWindow::PDLFindString(int id, const char* text) const
{
    if (text == nullptr)
        return -1;
    const std::vector<GtkWidget*> items = Items(FindControl(id));
    int index = 0;
    for (GtkWidget* item : items) {
        // Separators read as empty text, so without this skip a search for "" could stop at one;
        // they must not advance the index either.
        if (IsSeparator(item))
            continue;
        if (std::strcmp(ItemText(item), text) == 0)
            return index;
        ++index;
    }
    return -1;
}

// The buffer must hold kControlTextBytes. It is emptied first, so a missing item yields an empty
// string.
void LWindow::_PDLGetItemText(_GtkWidget* control, int index, char* text)
{
    if (text == nullptr)
        return;
    text[0] = 0;
    const std::vector<GtkWidget*> items = Items(control);
    const int p = PositionOfIndex(items, index);
    if (p >= 0)
        CopyOnCharacterBoundary(text, kControlTextBytes, ItemText(items[size_t(p)]));
}

char* LWindow::PDLGetText(int id, int index, char* text) const
{
    _PDLGetItemText(FindControl(id), index, text);
    return text;
}

char* LWindow::_PDLGetText(_GtkWidget* control, char* text)
{
    _PDLGetItemText(control, _PDLGetCurSel(control), text);
    return text;
}

// Reads the leading number of the chosen text: "48 k" gives 48, and no choice or no leading digits
// gives 0.
int LWindow::PDLGetInt(int id) const
{
    char text[kControlTextBytes];
    _PDLGetText(FindControl(id), text);
    return std::atoi(text);
}

void LWindow::PDLFillSoundPlayDevice(int id, bool, bool, bool)
{
    GtkWidget* control = FindControl(id);
    if (control == nullptr)
        return;
    _PDLInit(control);
    PDLClear(id);
    // Added to the emptied list first, so it takes index 0 and becomes the chosen item.
    PDLAddString(id, LSoundPlayDevice::kDefaultDeviceName);
    const LSoundPlayDeviceList devices;
    for (const LSoundPlayDeviceList::Node* node = devices.First(); node != nullptr; node = node->next)
        if (node->name[0] != 0)
            PDLAddString(id, node->name);
}

// The device's listIndex is used directly as the item index; one that is not in the list chooses
// the first item.
void LWindow::PDLSetSoundPlayDevice(int id, const LSoundPlayDevice& device)
{
    PDLSetCurSel(id, device.listIndex);
}

LSoundPlayDevice LWindow::PDLGetSoundPlayDevice(int id, bool) const
{
    LSoundPlayDevice device;
    device.listIndex = _PDLGetCurSel(FindControl(id));
    return device;
}
