/*
 * Keeps a tree of items in a table of slots and mirrors part of it into a GtkTreeStore that a
 * GtkTreeView displays. The slot index is the item id and is written into each item's row, which
 * lets signal handlers get from a row back to its item. Rows are made late: an item added under an
 * unopened parent stays in the table, the parent's row gets a placeholder child, and the first
 * expansion replaces that with the real children. Selection changes and double clicks go to
 * LWindow as control events. Init creates the object, and the widget's destroy signal deletes it.
 */
#include "LTreeView.h"

#include "LControlFlags.h"
#include "LFixedView.h"
#include "LTextCopy.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <strings.h>

namespace {

constexpr const char* kTagTree = "vorn-tree";
constexpr uint32_t kTagSelectionChanged = uint32_t(LFourChar("TVsc"));
constexpr uint32_t kTagDoubleClick = uint32_t(LFourChar("TVdc"));
// Disclosure triangles, indent and a vertical scroll bar.
constexpr int kColumnMargin = 69;
constexpr int kMinColumnWidth = 20;
enum { kColId, kColText, kColIcon, kColCount };

LTreeIconLoader gIconLoader = nullptr;

// Gives GetText something to refer to when the item is not in use, since it returns a reference.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

} // namespace

struct LTreeView::Item {
    bool container = false;
    int icon = -1;
    uint32_t userData = 0;
    int parent = 0;
    std::string text;
    // True once the item has a row in the store, even if a closed ancestor hides that row on
    // screen.
    bool shown = false;
    // Valid only while shown is true. GtkTreeStore iterators last as long as their row, also
    // across sorting, so they can be kept here.
    GtkTreeIter iter {};
    // Children reach the view when the item is first opened; until then a
    // placeholder child gives it its triangle.
    bool childrenLoaded = false;
    // Tells whether the placeholder iterator below refers to a row; AddChildItems clears it when
    // it removes that row.
    bool hasPlaceholder = false;
    GtkTreeIter placeholder {};
};

struct LTreeView::Glue {
    static int IdAt(GtkTreeModel* model, GtkTreeIter* iter)
    {
        int id = 0;
        gtk_tree_model_get(model, iter, kColId, &id, -1);
        return id;
    }
    static gboolean OnTestExpand(GtkTreeView*, GtkTreeIter* iter, GtkTreePath*, gpointer data)
    {
        auto* tree = static_cast<LTreeView*>(data);
        const int id = IdAt(GTK_TREE_MODEL(tree->store), iter);
        // A row that is closed and opened again already has its children, so this runs once per
        // item. A placeholder has id 0, which InUse rejects.
        if (tree->InUse(id) && !tree->slots[id]->childrenLoaded)
            tree->AddChildItems(id);
        return FALSE; // the row may open
    }
    static void OnSelectionChanged(GtkTreeSelection*, gpointer data)
    {
        LWindow::CheckAndHandleControlEvent(kTagSelectionChanged, static_cast<LTreeView*>(data)->view);
    }
    static void OnRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer data)
    {
        LWindow::CheckAndHandleControlEvent(kTagDoubleClick, static_cast<LTreeView*>(data)->view);
    }
    static void OnEdited(GtkCellRendererText*, gchar* pathText, gchar* text, gpointer data)
    {
        auto* tree = static_cast<LTreeView*>(data);
        GtkTreeIter iter;
        if (!gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(tree->store), &iter, pathText))
            return;
        const int id = IdAt(GTK_TREE_MODEL(tree->store), &iter);
        if (!tree->InUse(id))
            return;
        // An edited text must fit a buffer of kTextBytes (260), while AddString stores its text
        // uncut. Slot and row both get the cut text, so GetText agrees with the view.
        char cut[kTextBytes];
        CopyOnCharacterBoundary(cut, sizeof cut, text != nullptr ? text : "");
        tree->slots[id]->text = cut;
        gtk_tree_store_set(tree->store, &iter, kColText, cut, -1);
    }
    // Equal texts keep the order of their ids.
    static gint Compare(GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b, gpointer)
    {
        // The model hands out copies of the strings, which is why both are freed after the
        // comparison. Case is ignored, so "abc" and "ABC" tie and the lower id comes first.
        gchar* ta = nullptr;
        gchar* tb = nullptr;
        int ia = 0, ib = 0;
        gtk_tree_model_get(model, a, kColId, &ia, kColText, &ta, -1);
        gtk_tree_model_get(model, b, kColId, &ib, kColText, &tb, -1);
        int order = strcasecmp(ta != nullptr ? ta : "", tb != nullptr ? tb : "");
        g_free(ta);
        g_free(tb);
        if (order == 0)
            order = ia < ib ? -1 : (ia > ib ? 1 : 0);
        return order;
    }
    // The width the window gave the tree's scroll view (the toolkit may
    // allocate more than that to fit the content).
    static int HostWidth(GtkWidget* host)
    {
        GdkRectangle r {};
        if (LFixedViewGetRect(gtk_widget_get_parent(host), host, r))
            return r.width;
        return gtk_widget_get_allocated_width(host);
    }
    static void OnHostAllocate(GtkWidget* host, GdkRectangle*, gpointer data)
    {
        static_cast<LTreeView*>(data)->ApplyColumnWidth(HostWidth(host));
    }
    // The tree is owned by its widget: callers of Init must not keep the pointer beyond the
    // control's life.
    static void OnDestroy(GtkWidget*, gpointer data) { delete static_cast<LTreeView*>(data); }
};

void LTreeView::SetIconLoader(LTreeIconLoader loader)
{
    gIconLoader = loader;
}

int LTreeView::FirstColumnWidthFor(int controlWidth)
{
    // A control 300 wide gives a column of 231; one 80 wide would leave 11, so it gets 20.
    return std::max(kMinColumnWidth, controlWidth - kColumnMargin);
}

LTreeView* LTreeView::FromControl(_GtkWidget* control)
{
    return control != nullptr ? static_cast<LTreeView*>(g_object_get_data(G_OBJECT(control), kTagTree)) : nullptr;
}

LTreeView* LTreeView::GetTreeView(const LWindow& window, int id)
{
    return FromControl(window.FindControl(id));
}

LTreeView* LTreeView::Init(LWindow& window, int id)
{
    GtkWidget* control = window.FindControl(id);
    if (control == nullptr || !GTK_IS_TREE_VIEW(control))
        return nullptr;
    // Calling Init again for the same control returns the tree it already has, with its items
    // untouched.
    if (LTreeView* existing = FromControl(control))
        return existing;
    if (g_object_get_data(G_OBJECT(control), "Thic") != nullptr)
        return nullptr;
    auto* tree = new LTreeView(control);
    GtkWidget* host = gtk_widget_get_parent(control);
    // Inside a scrolled window the width comes from that host, and OnHostAllocate keeps following
    // it; otherwise the control's own width is used once.
    tree->ApplyColumnWidth(host != nullptr && GTK_IS_SCROLLED_WINDOW(host) ? Glue::HostWidth(host)
                                                                          : window.GetControlWidthPixels(id));
    return tree;
}

LTreeView::LTreeView(GtkWidget* control) : view(control), slots(kSlotStep, nullptr)
{
    g_object_set_data(G_OBJECT(view), kTagTree, this);
    // These marks count by their presence and are read only here, so they must be on the control
    // before Init. SetEditable can change editing later, but sorting and the icon cell stay as
    // built.
    editable = g_object_get_data(G_OBJECT(view), "TVet") != nullptr;
    sortable = g_object_get_data(G_OBJECT(view), "TVst") != nullptr;
    const bool noIcon = g_object_get_data(G_OBJECT(view), "TVni") != nullptr;

    store = gtk_tree_store_new(kColCount, G_TYPE_INT, G_TYPE_STRING, GDK_TYPE_PIXBUF);
    if (sortable) {
        gtk_tree_sortable_set_sort_func(GTK_TREE_SORTABLE(store), kColText, Glue::Compare, nullptr, nullptr);
        gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), kColText, GTK_SORT_ASCENDING);
    }
    GtkTreeView* tv = GTK_TREE_VIEW(view);
    gtk_tree_view_set_model(tv, GTK_TREE_MODEL(store));
    gtk_tree_view_set_headers_visible(tv, FALSE);
    gtk_tree_view_set_enable_search(tv, FALSE);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(tv), GTK_SELECTION_SINGLE);

    column = gtk_tree_view_column_new();
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    if (!noIcon) {
        GtkCellRenderer* icon = gtk_cell_renderer_pixbuf_new();
        // The fixed width of 20 (16 plus 4) keeps texts aligned when some rows have no picture.
        gtk_cell_renderer_set_fixed_size(icon, kIconSize + 4, -1);
        gtk_tree_view_column_pack_start(column, icon, FALSE);
        gtk_tree_view_column_add_attribute(column, icon, "pixbuf", kColIcon);
    }
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    g_object_set(text, "editable", editable, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    gtk_tree_view_column_pack_start(column, text, TRUE);
    gtk_tree_view_column_add_attribute(column, text, "text", kColText);
    gtk_tree_view_append_column(tv, column);
    gtk_tree_view_set_expander_column(tv, column);
    // Lets SetEditable and the destructor find the text renderer again.
    g_object_set_data(G_OBJECT(view), "vorn-tree-text", text);

    g_signal_connect(view, "test-expand-row", G_CALLBACK(Glue::OnTestExpand), this);
    g_signal_connect(view, "row-activated", G_CALLBACK(Glue::OnRowActivated), this);
    g_signal_connect(text, "edited", G_CALLBACK(Glue::OnEdited), this);
    g_signal_connect(gtk_tree_view_get_selection(tv), "changed", G_CALLBACK(Glue::OnSelectionChanged), this);
    if (GtkWidget* host = gtk_widget_get_parent(view); host != nullptr && GTK_IS_SCROLLED_WINDOW(host))
        g_signal_connect(host, "size-allocate", G_CALLBACK(Glue::OnHostAllocate), this);
    g_signal_connect(view, "destroy", G_CALLBACK(Glue::OnDestroy), this);
}

LTreeView::~LTreeView()
{
    // No command runs while the rows go.
    g_signal_handlers_disconnect_by_data(view, this);
    // The selection, the text renderer and the host are separate objects with handlers of their
    // own, so each is disconnected as well. Otherwise detaching the model below could call back
    // into a tree that is half gone.
    g_signal_handlers_disconnect_by_data(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), this);
    if (auto* text = g_object_get_data(G_OBJECT(view), "vorn-tree-text"))
        g_signal_handlers_disconnect_by_data(text, this);
    if (GtkWidget* host = gtk_widget_get_parent(view))
        g_signal_handlers_disconnect_by_data(host, this);
    g_object_set_data(G_OBJECT(view), kTagTree, nullptr);
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
    // Drops the reference from gtk_tree_store_new; the view held its own, released when its model
    // was set to null.
    g_object_unref(store);
    for (GdkPixbuf* p : pictures)
        if (p != nullptr)
            g_object_unref(p);
    for (Item* item : slots)
        delete item;
}

void LTreeView::ApplyColumnWidth(int controlWidth)
{
    const int width = FirstColumnWidthFor(controlWidth);
    // Runs from the host's size-allocate signal, so an unchanged width is skipped to avoid asking
    // for another layout each time.
    if (gtk_tree_view_column_get_fixed_width(column) != width)
        gtk_tree_view_column_set_fixed_width(column, width);
}

int LTreeView::GetFirstColumnWidth() const
{
    return gtk_tree_view_column_get_fixed_width(column);
}

// Takes the lowest free slot and makes no row; AddString or AddChildItems does that. With 32 slots
// the ids 1 to 31 fit, and the next item gets id 32 while the table grows to 64.
int LTreeView::AddNewItem()
{
    auto free = std::find(slots.begin() + 1, slots.end(), nullptr);
    // Computed before the resize, which invalidates the iterator.
    int id = int(free - slots.begin());
    if (free == slots.end())
        slots.resize(slots.size() + kSlotStep, nullptr);
    slots[id] = new Item;
    return id;
}

int LTreeView::AddString(const char* text, int parent)
{
    if (parent != 0 && !InUse(parent))
        return 0;
    const int id = AddNewItem();
    if (text != nullptr)
        slots[id]->text = text;
    // The parent must be set before ShowItem, which takes the parent row from the slot. This also
    // marks the parent as a container, so that it gets a placeholder if its own row is made later.
    SetParent(id, parent);
    if (parent == 0 || (IsShown(parent) && slots[parent]->childrenLoaded))
        ShowItem(id);
    else if (IsShown(parent))
        AddPlaceholder(parent);
    return id;
}

void LTreeView::RemoveAll()
{
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
    // Clearing the store can drop the selected row and emit "changed"; blocking the handler keeps
    // that from running the selection command.
    g_signal_handlers_block_matched(selection, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    gtk_tree_store_clear(store);
    g_signal_handlers_unblock_matched(selection, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    // The table keeps its grown size, but with its slots empty the next item gets id 1 again.
    for (Item*& item : slots) {
        delete item;
        item = nullptr;
    }
}

// Changes the table only and moves no row. An unknown parent, or the item itself, leaves the old
// parent in place.
void LTreeView::SetParent(int item, int parent)
{
    if (!InUse(item) || item == parent)
        return;
    if (parent == 0) {
        slots[item]->parent = 0;
    } else if (InUse(parent)) {
        slots[item]->parent = parent;
        slots[parent]->container = true;
    }
}

int LTreeView::GetParent(int item) const
{
    return InUse(item) ? slots[item]->parent : 0;
}

uint32_t LTreeView::GetUserData(int item) const
{
    return InUse(item) ? slots[item]->userData : 0;
}

void LTreeView::SetUserData(int item, uint32_t value)
{
    if (InUse(item))
        slots[item]->userData = value;
}

bool LTreeView::IsContainer(int item) const
{
    return InUse(item) && slots[item]->container;
}

int LTreeView::GetFirstChild(int item) const
{
    if (item != 0 && !InUse(item))
        return 0;
    // Returns the child with the lowest id, which in a sorted tree need not be the one displayed
    // first. Item 0 asks for the top level.
    for (int i = 1; i < int(slots.size()); ++i)
        if (i != item && slots[i] != nullptr && slots[i]->parent == item)
            return i;
    return 0;
}

const std::string& LTreeView::GetText(int item) const
{
    return InUse(item) ? slots[item]->text : EmptyText();
}

void LTreeView::SetEditable(bool on)
{
    editable = on;
    if (auto* text = g_object_get_data(G_OBJECT(view), "vorn-tree-text"))
        g_object_set(text, "editable", on, nullptr);
}

void LTreeView::SetImages(const int* ids)
{
    // Rows hold their own references to their pictures, so releasing the list's references does
    // not take pictures out of the view.
    for (GdkPixbuf* p : pictures)
        if (p != nullptr)
            g_object_unref(p);
    pictures.clear();
    icons.clear();
    for (int i = 0; ids != nullptr && ids[i] != 0 && int(icons.size()) < kMaxIcons; ++i) {
        icons.push_back(ids[i]);
        // A null is stored when there is no loader or no picture, so both lists stay the same
        // length and one index serves both.
        pictures.push_back(gIconLoader != nullptr ? gIconLoader(ids[i], kIconSize) : nullptr);
    }
}

void LTreeView::SetIcon(int item, int k)
{
    if (!InUse(item) || k < 0 || k >= int(icons.size()))
        return;
    // Kept even without a row; ShowItem picks it up when the row is made.
    slots[item]->icon = k;
    if (slots[item]->shown)
        gtk_tree_store_set(store, &slots[item]->iter, kColIcon, pictures[size_t(k)], -1);
}

bool LTreeView::IsShown(int item) const
{
    return InUse(item) && slots[item]->shown;
}

void LTreeView::AddPlaceholder(int item)
{
    Item& it = *slots[item];
    if (it.hasPlaceholder || it.childrenLoaded || !it.shown)
        return;
    // The iterator is kept so that AddChildItems can remove exactly this row.
    gtk_tree_store_insert_with_values(store, &it.placeholder, &it.iter, -1, kColId, 0, kColText, "", -1);
    it.hasPlaceholder = true;
}

void LTreeView::ShowItem(int item)
{
    Item& it = *slots[item];
    if (it.shown)
        return;
    // A parent other than 0 must already have its row, because its iterator is used here;
    // AddString and AddChildItems see to that.
    GtkTreeIter* parent = it.parent != 0 ? &slots[it.parent]->iter : nullptr;
    // Checked again because SetImages may have shortened the list since the icon was set.
    GdkPixbuf* icon = it.icon >= 0 && it.icon < int(pictures.size()) ? pictures[size_t(it.icon)] : nullptr;
    // Inserting the row together with its values means that sorting sees the id and text at once.
    // In an unsorted tree, -1 appends the row.
    gtk_tree_store_insert_with_values(store, &it.iter, parent, -1, kColId, item, kColText, it.text.c_str(), kColIcon,
                                      icon, -1);
    it.shown = true;
    if (it.container)
        AddPlaceholder(item);
}

void LTreeView::AddChildItems(int parent)
{
    if (parent != 0) {
        if (!IsShown(parent))
            return;
        Item& p = *slots[parent];
        // Set first, so that AddPlaceholder refuses to add another placeholder and AddString gives
        // later children their rows directly.
        p.childrenLoaded = true;
        if (p.hasPlaceholder) {
            p.hasPlaceholder = false;
            gtk_tree_store_remove(store, &p.placeholder);
        }
    }
    // Goes by ascending id, so unsorted children appear in the order they were added. A child that
    // is itself a container gets its own placeholder from ShowItem, and its children wait for its
    // opening.
    for (int i = 1; i < int(slots.size()); ++i)
        if (i != parent && slots[i] != nullptr && slots[i]->parent == parent)
            ShowItem(i);
}

bool LTreeView::Reveal(int item)
{
    if (!InUse(item))
        return false;
    OpenAncestors(item);
    return IsShown(item);
}

void LTreeView::OpenAncestors(int item)
{
    std::vector<int> chain;
    // The length limit ends the walk even if SetParent has linked items into a loop.
    for (int p = GetParent(item); p != 0 && int(chain.size()) < int(slots.size()); p = GetParent(p))
        chain.push_back(p);
    // Opens from the outermost ancestor inwards, because expanding a row is what creates the rows
    // below it through OnTestExpand. For item 7 under 4 under 2 the chain is 4, 2, and 2 is opened
    // before 4.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!IsShown(*it))
            return;
        GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(store), &slots[*it]->iter);
        gtk_tree_view_expand_row(GTK_TREE_VIEW(view), path, FALSE);
        gtk_tree_path_free(path);
    }
}

int LTreeView::GetSelectedItem() const
{
    GtkTreeIter iter;
    GtkTreeModel* model = nullptr;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), &model, &iter))
        return 0;
    return Glue::IdAt(model, &iter);
}

void LTreeView::SelectItem(int item)
{
    // GTK does not select a row inside a closed branch, so the ancestors are opened first. A
    // changed selection runs the bound command, just as a click does.
    if (!Reveal(item))
        return;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
    gtk_tree_selection_select_iter(selection, &slots[item]->iter);
    EnsureItemVisible(item);
}

// Scrolls to the item's display row, wherever sorting and open or closed
// branches put it.
void LTreeView::EnsureItemVisible(int item)
{
    if (!Reveal(item))
        return;
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(store), &slots[item]->iter);
    // With alignment off, GTK scrolls as little as it can and leaves a row that is already visible
    // where it is.
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
}
