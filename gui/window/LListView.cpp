#include "LListView.h"

#include "LControlFlags.h"
#include "LControlLookup.h"
#include "LFixedView.h"
#include "LListTreeView.h"
#include "LListViewHandlers.h"
#include "LTextCopy.h"
#include "LUserSetting.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

constexpr const char* kTagListView = "Thic";
constexpr const char* kTagOwner = "tLVN";
constexpr const char* kTagColumn = "vorn-list-column";
// The table whose filling columns share the list's width, and the width they
// were last shared for.
constexpr const char* kTagFillTable = "vorn-list-fill-table";
constexpr const char* kTagFillWidth = "vorn-list-fill-width";

// The width the list shows: its scroll view's, else its own.
int ShownWidth(GtkWidget* view)
{
    GtkWidget* parent = gtk_widget_get_parent(view);
    return gtk_widget_get_allocated_width(parent != nullptr && GTK_IS_SCROLLED_WINDOW(parent) ? parent : view);
}
constexpr uint32_t kTagSelectionChanged = uint32_t(LFourChar("LVsc"));
constexpr uint32_t kTagDoubleClick = uint32_t(LFourChar("LVdc"));
constexpr uint32_t kTagRightClick = uint32_t(LFourChar("LVrc"));
constexpr uint32_t kTagCheckClick = uint32_t(LFourChar("LVcc"));
constexpr float kPixelsPerCharacter = 8.0f * 1.4f;
constexpr int kEmptyTextFontPixels = 17;
constexpr int kEmptyTextTopPixels = 30;
constexpr int kEmptyTextMarginPixels = 20;
constexpr double kEmptyTextGrey = 0x8000 / 65535.0;
// The click-to-edit delay is 3.75 double-click intervals (62.5 ms per tick
// of 1/60 s), at least 2 ms.
constexpr int kEditDelayPercentOfDoubleClick = 375;
constexpr int kMinEditDelayMs = 2;
constexpr guint kRightButton = 3;

// Minimum-width caps by column type.
int MinWidthCap(int type)
{
    switch (type) {
    case kLVColumnText:
    case kLVColumnEditableText: return 50;
    case kLVColumnImageAndText: return 60;
    case kLVColumnPopup:
    case kLVColumnPopup2: return 100;
    default: return 20;
    }
}

bool IsPopup(int type)
{
    return type == kLVColumnPopup || type == kLVColumnPopup2;
}

std::unordered_map<uint32_t, LListView*>& Registry()
{
    static std::unordered_map<uint32_t, LListView*> registry;
    return registry;
}
uint32_t gNextRegistryId = 1;

} // namespace

// ---- the model the tree view reads the rows through ---------------------------

struct LListViewModelObject {
    GObject parent;
    LListView* list;
    int stamp;
};

struct LListViewModelObjectClass {
    GObjectClass parent_class;
};

// What the toolkit's callbacks reach of the list view.
struct LListViewGlue {
    static int Count(LListView& l) { return std::min(l.rows.Count(), l.modelRowsLimit); }
    static LListRow* RowAtPosition(LListView& l, int position)
    {
        return position < l.modelRowsLimit ? l.rows.RowAt(l.IndexAtDisplayPosition(position)) : nullptr;
    }
    static int Position(LListView& l, const LListRow& row) { return l.DisplayPosition(row.index); }
    static LListView::Column& ColumnAt(LListView& l, int c) { return l.columns[size_t(c)]; }
    static bool RowDragPayload(LListView& l, int position, LListRowDragPayload& payload);
    static bool RowDropReceived(LListView& l, int position, GtkSelectionData* data);
    static bool RowDropPossible(LListView& l, GtkSelectionData* data);
    static void CellText(GtkTreeViewColumn*, GtkCellRenderer*, GtkTreeModel*, GtkTreeIter*, gpointer);
    static void CellCheck(GtkTreeViewColumn*, GtkCellRenderer*, GtkTreeModel*, GtkTreeIter*, gpointer);
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton*, gpointer);
    static void OnRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer);
    static void OnSelectionChanged(GtkTreeSelection*, gpointer);
    static gboolean OnDrawAfter(GtkWidget*, cairo_t*, gpointer);
    static void OnHeaderClicked(GtkTreeViewColumn*, gpointer);
    static void OnEditingStarted(GtkCellRenderer*, GtkCellEditable*, gchar*, gpointer);
    static void OnEdited(GtkCellRendererText*, gchar*, gchar*, gpointer);
    static void OnEditingCanceled(GtkCellRenderer*, gpointer);
    static gboolean OnEditKey(GtkWidget*, GdkEventKey*, gpointer);
    static void OnToggled(GtkCellRendererToggle*, gchar*, gpointer);
    static void OnComboChanged(GtkCellRendererCombo*, gchar*, GtkTreeIter*, gpointer);
    static void OnDestroy(GtkWidget*, gpointer);
    static gboolean OnEditTimer(gpointer);
    static gboolean OnHandRows(gpointer);
    static void ReleaseEditField(LListView& l);
    // The row index a cell signal's path names, -1 for none.
    static int IndexOfPathText(LListView& l, const gchar* pathText);
};

namespace {

void ModelInterfaceInit(GtkTreeModelIface* iface);
void DragSourceInit(GtkTreeDragSourceIface* iface);
void DragDestInit(GtkTreeDragDestIface* iface);

G_DEFINE_TYPE_WITH_CODE(LListViewModelObject, l_list_view_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, ModelInterfaceInit)
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_DRAG_SOURCE, DragSourceInit)
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_DRAG_DEST, DragDestInit))

void l_list_view_model_class_init(LListViewModelObjectClass*) { }
void l_list_view_model_init(LListViewModelObject* model)
{
    model->list = nullptr;
    model->stamp = 1;
}

LListViewModelObject* AsModel(gpointer model)
{
    return reinterpret_cast<LListViewModelObject*>(model);
}

bool SetIter(LListViewModelObject* m, GtkTreeIter* iter, int position)
{
    LListRow* row = (m->list != nullptr && position >= 0) ? LListViewGlue::RowAtPosition(*m->list, position) : nullptr;
    iter->stamp = row != nullptr ? m->stamp : 0;
    iter->user_data = row;
    iter->user_data2 = iter->user_data3 = nullptr;
    return row != nullptr;
}

int PositionOf(LListViewModelObject* m, GtkTreeIter* iter)
{
    if (m->list == nullptr || iter == nullptr || iter->stamp != m->stamp || iter->user_data == nullptr)
        return -1;
    return LListViewGlue::Position(*m->list, *static_cast<LListRow*>(iter->user_data));
}

GtkTreeModelFlags GetFlags(GtkTreeModel*)
{
    return GtkTreeModelFlags(GTK_TREE_MODEL_LIST_ONLY);
}
gint GetNColumns(GtkTreeModel*)
{
    return 1;
}
GType GetColumnType(GtkTreeModel*, gint)
{
    return G_TYPE_INT;
}
gboolean GetIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path)
{
    return gtk_tree_path_get_depth(path) == 1 && SetIter(AsModel(model), iter, gtk_tree_path_get_indices(path)[0]);
}
GtkTreePath* GetPath(GtkTreeModel* model, GtkTreeIter* iter)
{
    const int position = PositionOf(AsModel(model), iter);
    return position >= 0 ? gtk_tree_path_new_from_indices(position, -1) : gtk_tree_path_new();
}
void GetValue(GtkTreeModel*, GtkTreeIter* iter, gint, GValue* value)
{
    g_value_init(value, G_TYPE_INT);
    if (iter->user_data != nullptr)
        g_value_set_int(value, static_cast<LListRow*>(iter->user_data)->id);
}
gboolean IterNext(GtkTreeModel* model, GtkTreeIter* iter)
{
    const int position = PositionOf(AsModel(model), iter);
    return position >= 0 && SetIter(AsModel(model), iter, position + 1);
}
gboolean IterPrevious(GtkTreeModel* model, GtkTreeIter* iter)
{
    const int position = PositionOf(AsModel(model), iter);
    return position > 0 && SetIter(AsModel(model), iter, position - 1);
}
gboolean IterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent)
{
    return parent == nullptr && SetIter(AsModel(model), iter, 0);
}
gboolean IterHasChild(GtkTreeModel*, GtkTreeIter*)
{
    return FALSE;
}
gint IterNChildren(GtkTreeModel* model, GtkTreeIter* iter)
{
    LListViewModelObject* m = AsModel(model);
    return iter == nullptr && m->list != nullptr ? LListViewGlue::Count(*m->list) : 0;
}
gboolean IterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n)
{
    return parent == nullptr && SetIter(AsModel(model), iter, n);
}
gboolean IterParent(GtkTreeModel*, GtkTreeIter*, GtkTreeIter*)
{
    return FALSE;
}

void ModelInterfaceInit(GtkTreeModelIface* iface)
{
    iface->get_flags = GetFlags;
    iface->get_n_columns = GetNColumns;
    iface->get_column_type = GetColumnType;
    iface->get_iter = GetIter;
    iface->get_path = GetPath;
    iface->get_value = GetValue;
    iface->iter_next = IterNext;
    iface->iter_previous = IterPrevious;
    iface->iter_children = IterChildren;
    iface->iter_has_child = IterHasChild;
    iface->iter_n_children = IterNChildren;
    iface->iter_nth_child = IterNthChild;
    iface->iter_parent = IterParent;
}

// Drags: rows leave as (registry id, fill, item id) and arrive checked
// against the live lists; the tree view moves nothing itself.
gboolean RowDraggable(GtkTreeDragSource* source, GtkTreePath*)
{
    LListViewModelObject* m = AsModel(source);
    return m->list != nullptr && m->list->dragHandler != nullptr;
}
gboolean DragDataGet(GtkTreeDragSource* source, GtkTreePath* path, GtkSelectionData* data)
{
    LListViewModelObject* m = AsModel(source);
    LListRowDragPayload payload {};
    if (m->list == nullptr || gtk_tree_path_get_depth(path) != 1 ||
        !LListViewGlue::RowDragPayload(*m->list, gtk_tree_path_get_indices(path)[0], payload))
        return FALSE;
    gtk_selection_data_set(data, gdk_atom_intern_static_string(LListView::kRowDragTarget), 8,
                           reinterpret_cast<const guchar*>(&payload), sizeof payload);
    return TRUE;
}
gboolean DragDataDelete(GtkTreeDragSource*, GtkTreePath*)
{
    return FALSE;
}
gboolean DragDataReceived(GtkTreeDragDest* dest, GtkTreePath* path, GtkSelectionData* data)
{
    LListViewModelObject* m = AsModel(dest);
    const int position = gtk_tree_path_get_depth(path) >= 1 ? gtk_tree_path_get_indices(path)[0] : -1;
    return m->list != nullptr && LListViewGlue::RowDropReceived(*m->list, position, data);
}
gboolean RowDropPossible(GtkTreeDragDest* dest, GtkTreePath*, GtkSelectionData* data)
{
    LListViewModelObject* m = AsModel(dest);
    return m->list != nullptr && LListViewGlue::RowDropPossible(*m->list, data);
}
void DragSourceInit(GtkTreeDragSourceIface* iface)
{
    iface->row_draggable = RowDraggable;
    iface->drag_data_get = DragDataGet;
    iface->drag_data_delete = DragDataDelete;
}
void DragDestInit(GtkTreeDragDestIface* iface)
{
    iface->drag_data_received = DragDataReceived;
    iface->row_drop_possible = RowDropPossible;
}

GtkTreePath* PathAt(int position)
{
    return gtk_tree_path_new_from_indices(position, -1);
}

// GTK invalidates the rectangle of each row whose selection it changes, and
// the whole view for each row added or taken, one call per row, and skips
// that for a view that is not realized: at 500,000 rows those calls were
// most of a Select All and a fifth of a search key. So while many rows
// change the view reads as unrealized, and it is drawn whole once at the
// end. Only selection calls and row signals may run meanwhile (no main
// loop, no cursor).
class ManyRowsChanging {
public:
    explicit ManyRowsChanging(GtkWidget* view) : view(view), realized(gtk_widget_get_realized(view) != FALSE)
    {
        if (realized)
            gtk_widget_set_realized(view, FALSE);
    }
    ~ManyRowsChanging()
    {
        if (!realized)
            return;
        gtk_widget_set_realized(view, TRUE);
        gtk_widget_queue_draw(view);
    }
    ManyRowsChanging(const ManyRowsChanging&) = delete;
    ManyRowsChanging& operator=(const ManyRowsChanging&) = delete;

private:
    GtkWidget* view;
    bool realized;
};

// A cell's text as shown: line breaks become spaces, cut to 259 bytes.
const char* ShownText(const char* text, char (&buffer)[LListView::kTextBytes])
{
    const size_t length = std::strlen(text);
    if (length < LListView::kTextBytes && std::strpbrk(text, "\r\n") == nullptr)
        return text;
    CopyOnCharacterBoundary(buffer, sizeof buffer, text);
    for (char* p = buffer; *p != '\0'; ++p)
        if (*p == '\r' || *p == '\n')
            *p = ' ';
    return buffer;
}

} // namespace

// ---- callbacks ----------------------------------------------------------------

bool LListViewGlue::RowDragPayload(LListView& l, int position, LListRowDragPayload& payload)
{
    const LListRow* row = RowAtPosition(l, position);
    if (row == nullptr || l.dragHandler == nullptr)
        return false;
    payload = { l.registryId, l.generation, row->id };
    return true;
}

bool LListViewGlue::RowDropPossible(LListView& l, GtkSelectionData* data)
{
    if (l.dragHandler == nullptr || data == nullptr)
        return false;
    gchar* target = gdk_atom_name(gtk_selection_data_get_target(data));
    const bool same = target != nullptr && std::strcmp(target, LListView::kRowDragTarget) == 0;
    g_free(target);
    LListView* source = nullptr;
    int index = -1;
    return same && LListView::ResolveRowDrag(gtk_selection_data_get_data(data),
                                             size_t(std::max(gtk_selection_data_get_length(data), 0)), source, index);
}

bool LListViewGlue::RowDropReceived(LListView& l, int position, GtkSelectionData* data)
{
    if (l.dragHandler == nullptr || data == nullptr)
        return false;
    gchar* target = gdk_atom_name(gtk_selection_data_get_target(data));
    const int targetRow = position >= 0 && position < Count(l) ? l.IndexAtDisplayPosition(position) : -1;
    const bool taken = l.dragHandler->AcceptDrop(target, gtk_selection_data_get_data(data),
                                                 size_t(std::max(gtk_selection_data_get_length(data), 0)), targetRow);
    g_free(target);
    return taken; // the source deletes nothing: the owner moves the rows

}

void LListViewGlue::CellText(GtkTreeViewColumn*, GtkCellRenderer* renderer, GtkTreeModel* model, GtkTreeIter* iter,
                             gpointer data)
{
    LListViewModelObject* m = AsModel(model);
    const int column = GPOINTER_TO_INT(data);
    const auto* row = static_cast<const LListRow*>(iter->user_data);
    if (m->list == nullptr || row == nullptr)
        return;
    LListView& l = *m->list;
    const char* text = row->Text(column);
    std::string item;
    if (IsPopup(l.columns[size_t(column)].type) && l.dropDownHandler != nullptr && l.dropDownHandler->HasMenu(column)) {
        // The cell shows the menu item its text selects (the first when none).
        const int chosen = l.dropDownHandler->PrepareMenu(l, row->index, column);
        const auto& menu = l.dropDownHandler->CurrentMenu();
        item = chosen >= 1 && size_t(chosen) <= menu.size() ? menu[size_t(chosen) - 1] : std::string();
        text = item.c_str();
    }
    char buffer[LListView::kTextBytes];
    g_object_set(renderer, "text", ShownText(text, buffer), nullptr);
}

void LListViewGlue::CellCheck(GtkTreeViewColumn*, GtkCellRenderer* renderer, GtkTreeModel*, GtkTreeIter* iter, gpointer)
{
    if (const auto* row = static_cast<const LListRow*>(iter->user_data))
        gtk_cell_renderer_toggle_set_active(GTK_CELL_RENDERER_TOGGLE(renderer), row->check);
}

namespace {

bool TopWindowEnabled(GtkWidget* view)
{
    GtkWidget* top = gtk_widget_get_toplevel(view);
    auto* window = top != nullptr ? static_cast<LWindow*>(g_object_get_data(G_OBJECT(top), "Thiw")) : nullptr;
    return window == nullptr || window->IsWindowEnabled();
}

bool IsBound(GtkWidget* view, uint32_t tag)
{
    const char key[] = { 'v', 'o', 'r', 'n', '-', char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0 };
    return g_object_get_data(G_OBJECT(view), key) != nullptr;
}

// Whether a primary press may be the second of a double click as GTK counts
// it (soon after the last one, near it), which changes no selection; it is
// remembered as the last.
bool MayEndADoubleClick(GtkWidget* view, const GdkEventButton* event)
{
    static struct {
        const GtkWidget* view = nullptr;
        guint32 time = 0;
        int x = 0, y = 0;
    } last;
    gint doubleClickMs = 400, distance = 5;
    g_object_get(gtk_widget_get_settings(view), "gtk-double-click-time", &doubleClickMs, "gtk-double-click-distance",
                 &distance, nullptr);
    const bool near = last.view == view && event->time - last.time <= guint32(std::max(doubleClickMs, 0)) &&
                      std::abs(int(event->x) - last.x) <= distance && std::abs(int(event->y) - last.y) <= distance;
    last = { view, event->time, int(event->x), int(event->y) };
    return near;
}

bool IsContextClick(const GdkEventButton* event)
{
    const bool super = (event->state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0;
    return event->button == kRightButton || (event->button == 1 && super);
}

} // namespace

gboolean LListViewGlue::OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    GtkTreeView* tree = GTK_TREE_VIEW(widget);
    const bool inRows = event->window == gtk_tree_view_get_bin_window(tree);
    int wx = int(event->x), wy = int(event->y);
    if (inRows)
        gtk_tree_view_convert_bin_window_to_widget_coords(tree, int(event->x), int(event->y), &wx, &wy);
    l.lastHitX = wx;
    l.lastHitY = wy;
    int index = -1;
    int column = -1;
    if (inRows) {
        GtkTreePath* path = nullptr;
        GtkTreeViewColumn* gtkColumn = nullptr;
        if (gtk_tree_view_get_path_at_pos(tree, int(event->x), int(event->y), &path, &gtkColumn, nullptr, nullptr)) {
            index = l.IndexAtDisplayPosition(gtk_tree_path_get_indices(path)[0]);
            column = l.ColumnOf(gtkColumn);
            gtk_tree_path_free(path);
        }
    }
    if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) {
        // A double click is no second single click: its command may refill the list.
        l.CancelEditTimer();
        return FALSE;
    }
    if (event->type != GDK_BUTTON_PRESS)
        return FALSE;
    if (IsContextClick(event)) {
        if (!TopWindowEnabled(widget) || l.owner == nullptr)
            return FALSE;
        if (!inRows || !IsBound(widget, kTagRightClick)) {
            l.owner->EnableControls();
            return FALSE;
        }
        if (l.GetSelCount() < 2 && index >= 0)
            l.SetCurSel(index);
        LWindow::CheckAndHandleControlEvent(kTagRightClick, widget);
        l.owner->EnableControls();
        return TRUE;
    }
    if (event->button == 1 && inRows && index >= 0 && column >= 0 && l.IsColumnEditable(column) &&
        !IsPopup(l.columns[size_t(column)].type) && l.GetSel(index))
        l.ArmEditTimer(l.rows.GetIDFromIndex(index), column);
    // A plain click leaves only its row selected, and GTK clears the others
    // one by one, each with a redraw: with every row selected (Select All)
    // they are cleared here at once, and GTK then selects the row.
    constexpr guint kExtending = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK | GDK_MOD4_MASK;
    if (event->button == 1 && inRows && index >= 0 && !MayEndADoubleClick(widget, event) &&
        (event->state & kExtending) == 0 && l.selectedCount > 1 && l.selectedCount == l.rows.Count() &&
        l.suspendCount == 0)
        l.SelectEvery(false);
    return FALSE;
}

void LListViewGlue::OnRowActivated(GtkTreeView* tree, GtkTreePath* path, GtkTreeViewColumn* gtkColumn, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    l.CancelEditTimer();
    if (l.owner == nullptr || !TopWindowEnabled(GTK_WIDGET(tree)))
        return;
    // The double click's handler may run a modal alert, during which the
    // window and this list can be destroyed (a quit by signal).
    const uint32_t id = l.GetRegistryId();
    const bool handled = LWindow::CheckAndHandleControlEvent(kTagDoubleClick, GTK_WIDGET(tree));
    if (LListView::FromRegistryId(id) != &l || l.owner == nullptr)
        return;
    if (!handled) {
        const int column = l.ColumnOf(gtkColumn);
        const int index = l.IndexAtDisplayPosition(gtk_tree_path_get_indices(path)[0]);
        if (column >= 0 && l.IsColumnEditable(column) && !IsPopup(l.columns[size_t(column)].type))
            l.BeginEdit(index, column);
    }
    l.owner->EnableControls();
}

void LListViewGlue::OnSelectionChanged(GtkTreeSelection*, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    l.selectionMaybe = true;
    l.selectedCount = -1;
    if (l.selectionMute == 0)
        l.NotifySelectionChanged();
}

gboolean LListViewGlue::OnDrawAfter(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    if (l.rows.Count() != 0 || l.emptyText[0] == '\0')
        return FALSE;
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, l.emptyText);
    PangoFontDescription* font = pango_font_description_copy(pango_context_get_font_description(pango_layout_get_context(layout)));
    pango_font_description_set_absolute_size(font, kEmptyTextFontPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    const int controlWidth = gtk_widget_get_allocated_width(widget);
    const int w = std::min(textWidth, controlWidth - kEmptyTextMarginPixels);
    if (w > 0) {
        pango_layout_set_width(layout, w * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        cairo_save(cr);
        cairo_set_source_rgb(cr, kEmptyTextGrey, kEmptyTextGrey, kEmptyTextGrey);
        cairo_move_to(cr, (controlWidth - w) / 2, kEmptyTextTopPixels);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }
    g_object_unref(layout);
    return FALSE;
}

void LListViewGlue::OnHeaderClicked(GtkTreeViewColumn* gtkColumn, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    const int column = l.ColumnOf(gtkColumn);
    const bool ascending = column == l.sortColumn ? l.sortOrder != 1 : true;
    l.HeaderSortChanged(column, ascending);
}

int LListViewGlue::IndexOfPathText(LListView& l, const gchar* pathText)
{
    GtkTreePath* path = pathText != nullptr ? gtk_tree_path_new_from_string(pathText) : nullptr;
    const int index = path != nullptr && gtk_tree_path_get_depth(path) == 1
                          ? l.IndexAtDisplayPosition(gtk_tree_path_get_indices(path)[0]) : -1;
    if (path != nullptr)
        gtk_tree_path_free(path);
    return index;
}

void LListViewGlue::ReleaseEditField(LListView& l)
{
    if (l.editField != nullptr)
        g_object_unref(l.editField);
    l.editField = nullptr;
}

gboolean LListViewGlue::OnEditKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    if (event->keyval == GDK_KEY_Escape)
        static_cast<LListView*>(data)->editEscaped = true;
    return FALSE;
}

void LListViewGlue::OnEditingStarted(GtkCellRenderer* renderer, GtkCellEditable* editable, gchar* pathText, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    const int column = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(renderer), kTagColumn));
    const int index = IndexOfPathText(l, pathText);
    if (IsPopup(l.columns[size_t(column)].type)) {
        // Pop-up cells are never text-edited: their menu is filled afresh.
        if (l.dropDownHandler == nullptr || !GTK_IS_COMBO_BOX(editable))
            return;
        const int chosen = l.dropDownHandler->PrepareMenu(l, index, column);
        GtkListStore* store = GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(editable)));
        gtk_list_store_clear(store);
        for (const std::string& item : l.dropDownHandler->CurrentMenu())
            gtk_list_store_insert_with_values(store, nullptr, -1, 0, item.c_str(), -1);
        gtk_combo_box_set_active(GTK_COMBO_BOX(editable), chosen - 1);
        return;
    }
    ReleaseEditField(l);
    l.editField = GTK_CELL_EDITABLE(g_object_ref(editable));
    l.editEscaped = false;
    g_signal_connect(editable, "key-press-event", G_CALLBACK(OnEditKey), &l);
    if (l.labelEditHandler != nullptr)
        l.labelEditHandler->HdlLVStartLabelEdit(l, index, column);
}

void LListViewGlue::OnEdited(GtkCellRendererText* renderer, gchar* pathText, gchar* newText, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    const int column = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(renderer), kTagColumn));
    if (IsPopup(l.columns[size_t(column)].type))
        return;
    const int index = IndexOfPathText(l, pathText);
    if (l.editableList || column == 0 || l.columns[size_t(column)].editable) {
        char cut[LListView::kTextBytes];
        CopyOnCharacterBoundary(cut, sizeof cut, newText);
        l.SetColumnString(index, column, cut);
    }
    if (l.labelEditHandler != nullptr)
        l.labelEditHandler->HdlLVEndLabelEdit(l);
    l.editing = false;
    ReleaseEditField(l);
}

void LListViewGlue::OnEditingCanceled(GtkCellRenderer* renderer, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    const int column = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(renderer), kTagColumn));
    if (l.editField == nullptr || IsPopup(l.columns[size_t(column)].type))
        return;
    if (l.labelEditHandler != nullptr) {
        // Escape keeps the cell as it was; losing the focus (another window,
        // another control) keeps what the user typed.
        if (l.editEscaped)
            l.labelEditHandler->HdlLVEndLabelEdit(l);
        else
            l.labelEditHandler->HdlLVCancelLabelEdit(l);
    }
    l.editing = false;
    ReleaseEditField(l);
}

void LListViewGlue::OnToggled(GtkCellRendererToggle*, gchar* pathText, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    const int index = IndexOfPathText(l, pathText);
    LListRow* row = l.rows.RowAt(index);
    if (row == nullptr)
        return;
    row->check = !row->check;
    l.RefreshRow(index);
    LWindow::CheckAndHandleControlEvent(kTagCheckClick, l.view);
    if (LWindow* parent = LWindow::GetControlParent(l.view))
        parent->EnableControls();
}

void LListViewGlue::OnComboChanged(GtkCellRendererCombo* renderer, gchar* pathText, GtkTreeIter* item, gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    const int column = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(renderer), kTagColumn));
    GtkTreeModel* menu = nullptr;
    g_object_get(renderer, "model", &menu, nullptr);
    const int index = IndexOfPathText(l, pathText);
    GtkTreePath* itemPath = menu != nullptr ? gtk_tree_model_get_path(menu, item) : nullptr;
    if (index >= 0 && itemPath != nullptr && l.dropDownHandler != nullptr)
        l.dropDownHandler->ChooseItem(l, index, column, gtk_tree_path_get_indices(itemPath)[0] + 1);
    if (itemPath != nullptr)
        gtk_tree_path_free(itemPath);
    if (menu != nullptr)
        g_object_unref(menu);
}

void LListViewGlue::OnDestroy(GtkWidget*, gpointer data)
{
    delete static_cast<LListView*>(data);
}

gboolean LListViewGlue::OnHandRows(gpointer data)
{
    // A part per turn, short enough that a frame or a key between two parts
    // waits no longer than any dispatch does.
    constexpr int64_t kPartMicroseconds = 3000;
    auto& l = *static_cast<LListView*>(data);
    if (!l.HandRowsUntil(g_get_monotonic_time() + kPartMicroseconds)) {
        l.UpdateScrollBars();
        return G_SOURCE_CONTINUE;
    }
    l.handSource = 0;
    l.UpdateScrollBars();
    return G_SOURCE_REMOVE;
}

gboolean LListViewGlue::OnEditTimer(gpointer data)
{
    auto& l = *static_cast<LListView*>(data);
    l.editTimer = 0;
    // The row is found again by its id: a command may have refilled the list.
    const LListRow* row = l.generation == l.editTimerGeneration ? l.rows.RowOfId(l.editTimerItem) : nullptr;
    if (row != nullptr && l.GetSel(row->index))
        l.BeginEdit(row->index, l.editTimerColumn);
    return G_SOURCE_REMOVE;
}

// ---- the list view ------------------------------------------------------------

LListView* LListView::Init(LWindow& window, GtkWidget* control)
{
    if (control == nullptr || !GTK_IS_TREE_VIEW(control))
        return nullptr;
    if (LListView* existing = FromControl(control))
        return existing;
    return new LListView(window, control);
}

LListView* LListView::FromControl(GtkWidget* control)
{
    return control != nullptr ? static_cast<LListView*>(g_object_get_data(G_OBJECT(control), kTagListView)) : nullptr;
}

LListView* LListView::GetListView(const LWindow& window, int id)
{
    // Bulk fills name the same list for every row: the last answer is kept
    // (by registry id, so a list that has gone is never returned) and
    // checked before it is used.
    static struct {
        const LWindow* window = nullptr;
        int id = 0;
        uint32_t list = 0;
    } last;
    if (last.window == &window && last.id == id)
        if (LListView* list = FromRegistryId(last.list))
            if (list->owner == &window)
                return list;
    LListView* list = FromControl(window.FindControl(id));
    if (list != nullptr)
        last = { &window, id, list->registryId };
    return list;
}

LListView* LListView::FromRegistryId(uint32_t id)
{
    auto it = Registry().find(id);
    return it != Registry().end() ? it->second : nullptr;
}

bool LListView::ResolveRowDrag(const void* data, size_t size, LListView*& list, int& rowIndex)
{
    list = nullptr;
    rowIndex = -1;
    if (data == nullptr || size != sizeof(LListRowDragPayload))
        return false;
    LListRowDragPayload payload;
    std::memcpy(&payload, data, sizeof payload);
    LListView* source = FromRegistryId(payload.listRegistryId);
    if (source == nullptr || source->generation != payload.generation)
        return false;
    const LListRow* row = source->rows.RowOfId(payload.itemId);
    if (row == nullptr)
        return false;
    list = source;
    rowIndex = row->index;
    return true;
}

LListView::LListView(LWindow& window, GtkWidget* control) : owner(&window), view(control)
{
    registryId = gNextRegistryId++;
    Registry()[registryId] = this;
    g_object_set_data(G_OBJECT(view), kTagListView, this);
    g_object_set_data(G_OBJECT(view), kTagOwner, owner);
    sortableHeader = g_object_get_data(G_OBJECT(view), "LVsh") != nullptr;
    editableList = g_object_get_data(G_OBJECT(view), "LVec") != nullptr;
    rowIndent = g_object_get_data(G_OBJECT(view), "LVri") != nullptr;
    const bool single = g_object_get_data(G_OBJECT(view), "LVos") != nullptr;

    auto* m = static_cast<LListViewModelObject*>(g_object_new(l_list_view_model_get_type(), nullptr));
    m->list = this;
    model = G_OBJECT(m);
    GtkTreeView* tree = GTK_TREE_VIEW(view);
    gtk_tree_view_set_fixed_height_mode(tree, TRUE);
    gtk_tree_view_set_headers_clickable(tree, sortableHeader);
    gtk_tree_view_set_enable_search(tree, FALSE);
    gtk_tree_view_set_model(tree, GTK_TREE_MODEL(model));
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(tree), single ? GTK_SELECTION_SINGLE : GTK_SELECTION_MULTIPLE);
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(view, "button-press-event", G_CALLBACK(LListViewGlue::OnButtonPress), this);
    g_signal_connect(view, "row-activated", G_CALLBACK(LListViewGlue::OnRowActivated), this);
    g_signal_connect(gtk_tree_view_get_selection(tree), "changed", G_CALLBACK(LListViewGlue::OnSelectionChanged), this);
    g_signal_connect_after(view, "draw", G_CALLBACK(LListViewGlue::OnDrawAfter), this);
    g_signal_connect(view, "destroy", G_CALLBACK(LListViewGlue::OnDestroy), this);
}

LListView::~LListView()
{
    // Dispose: an edit in progress still reports what was typed.
    if (editField != nullptr && labelEditHandler != nullptr && editing)
        labelEditHandler->HdlLVCancelLabelEdit(*this);
    LListViewGlue::ReleaseEditField(*this);
    CancelEditTimer();
    if (handSource != 0)
        g_source_remove(handSource); // the view lets go of the rows it holds below
    handSource = 0;
    Registry().erase(registryId);
    g_signal_handlers_disconnect_by_data(view, this);
    g_signal_handlers_disconnect_by_data(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), this);
    for (Column& c : columns)
        if (c.renderer != nullptr)
            g_signal_handlers_disconnect_by_data(c.renderer, this);
    for (const char* tag : { kTagListView, kTagOwner, "vorn-LVsc", "vorn-LVcc", "vorn-LVdc", "LVeh" })
        g_object_set_data(G_OBJECT(view), tag, nullptr);
    ++selectionMute;
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
    AsModel(model)->list = nullptr;
    g_object_unref(model);
    rows.RemoveAll();
}

int LListView::GetControlId() const
{
    const int id = LControlIdOf(view);
    return id == kReservedControlId ? -1 : id;
}

int LListView::DisplayPosition(int index) const
{
    return ShownReversed() ? rows.Count() - 1 - index : index;
}

int LListView::IndexAtDisplayPosition(int position) const
{
    if (position < 0 || position >= rows.Count())
        return -1;
    return ShownReversed() ? rows.Count() - 1 - position : position;
}

// ---- rows

int LListView::AddNewItem(int)
{
    return AddRow(nullptr);
}

int LListView::AddRow(const char* text)
{
    FinishHandingRows(); // the new row's place is told against every row
    const int id = rows.AddNewItem();
    if (text != nullptr)
        rows.RowOfId(id)->SetText(0, text);
    RowAdded();
    return id;
}

void LListView::RowAdded()
{
    if (suspendCount == 0)
        EmitRowInserted(rows.Count() - 1);
    if (hint[0] != '\0' && rows.Count() == 1)
        gtk_widget_set_tooltip_text(view, hint);
}

int LListView::AddRowMadeLater(uint32_t data)
{
    FinishHandingRows();
    const int index = rows.Count();
    rows.AddItemMadeLater(data);
    RowAdded();
    UpdateScrollBars();
    return index;
}

void LListView::EmitRowInserted(int index)
{
    GtkTreeIter iter;
    const int position = DisplayPosition(index);
    if (!SetIter(AsModel(model), &iter, position))
        return;
    GtkTreePath* path = PathAt(position);
    gtk_tree_model_row_inserted(GTK_TREE_MODEL(model), path, &iter);
    gtk_tree_path_free(path);
}

int LListView::AddString(const char* text)
{
    const int index = rows.Count();
    AddRow(text);
    UpdateScrollBars();
    return index;
}

void LListView::RemoveAll()
{
    CancelEditTimer();
    if (handSource != 0)
        g_source_remove(handSource); // the view lets go of the rows handed so far
    handSource = 0;
    ++generation;
    ++AsModel(model)->stamp;
    const bool attached = suspendCount == 0;
    ++selectionMute;
    if (attached)
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
    modelRowsLimit = INT32_MAX;
    rows.RemoveAll();
    suspendedSelection.clear();
    if (attached) {
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(model));
        ShowSortIndicator(); // the view drops the columns' arrows with the model
        if (GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view)))
            gtk_adjustment_set_value(v, 0);
        if (GtkAdjustment* h = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(view)))
            gtk_adjustment_set_value(h, 0);
    }
    --selectionMute;
    UpdateScrollBars();
}

void LListView::BeginRefill()
{
    if (suspendCount != 0) {
        RemoveAll(); // the view holds no rows now
        return;
    }
    CancelEditTimer();
    ++generation;
    ++AsModel(model)->stamp;
    // The selection is cleared at the end, where letting go of the view's
    // rows may clear it for nothing. A refill while rows are being handed
    // starts from those the view holds.
    refillFrom = StopHandingRows();
    ++suspendCount; // rows added now signal nothing
    rows.RemoveAll();
    suspendedSelection.clear();
}

void LListView::HandRows(int held, int now)
{
    modelRowsLimit = held;
    if (HandRowsUntil(INT64_MAX, now) || handSource != 0)
        return;
    handSource = g_idle_add(LListViewGlue::OnHandRows, this);
}

bool LListView::HandRowsUntil(int64_t until, int upTo)
{
    const int to = rows.Count();
    const int end = std::min(to, upTo);
    if (modelRowsLimit < end) {
        GtkTreeModel* tree = GTK_TREE_MODEL(model);
        ManyRowsChanging many(view);
        for (int handed = 0; modelRowsLimit < end; ++handed) {
            if (handed % 64 == 63 && g_get_monotonic_time() > until)
                break;
            const int position = modelRowsLimit++;
            GtkTreeIter iter;
            if (!SetIter(AsModel(model), &iter, position))
                break;
            GtkTreePath* path = PathAt(position);
            gtk_tree_model_row_inserted(tree, path, &iter);
            gtk_tree_path_free(path);
        }
    }
    if (modelRowsLimit < to)
        return false;
    modelRowsLimit = INT32_MAX;
    return true;
}

void LListView::FinishHandingRows()
{
    if (handSource == 0)
        return;
    g_source_remove(handSource);
    handSource = 0;
    HandRowsUntil(INT64_MAX, INT32_MAX);
    UpdateScrollBars();
}

void LListView::HandRowsTo(int position)
{
    if (handSource != 0 && position >= modelRowsLimit)
        FinishHandingRows();
}

int LListView::StopHandingRows()
{
    const int held = std::min(rows.Count(), modelRowsLimit);
    if (handSource != 0)
        g_source_remove(handSource);
    handSource = 0;
    modelRowsLimit = INT32_MAX;
    return held;
}

void LListView::DropCursorFrom(int position, int heldRows)
{
    const int at = CursorPosition();
    if (at < 0 || at < position)
        return;
    // A cursor row that goes is moved by GTK to the next row, clearing and
    // setting the selection over every row each time: deleting the rows
    // under it one by one cost the square of their count. Set on a place
    // the view does not hold, the cursor goes without touching the selection.
    GtkTreePath* beyond = PathAt(heldRows);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), beyond, nullptr, FALSE);
    gtk_tree_path_free(beyond);
}

void LListView::EndRefill(const std::function<bool(int index)>& selected)
{
    if (refillFrom < 0)
        return;
    const int from = std::exchange(refillFrom, -1);
    --suspendCount;
    const int to = rows.Count();
    GtkTreeModel* tree = GTK_TREE_MODEL(model);
    ++selectionMute;
    // The view reads a kept row's cells by its place: only rows added or
    // taken at the end cost GTK anything. Building every row anew cost more
    // unless most rows change (a search key at 500,000 rows took twice as
    // long rebuilt).
    const bool rebuild = to < from / 2 || from < to / 2;
    if (rebuild) {
        // Mostly new rows: building the view's rows anew is cheaper than a
        // signal for each.
        // Letting go, the view walks the rows it holds beside the model's:
        // the model shows no more than those meanwhile.
        modelRowsLimit = from;
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
        // The view builds its rows from those the model shows: the first
        // part only, when the rest is handed later.
        const int built = rowsHandedInParts ? std::min(to, kRowsHandedAtOnce) : to;
        modelRowsLimit = built;
        gtk_tree_view_set_model(GTK_TREE_VIEW(view), tree);
        ShowSortIndicator(); // the view drops the columns' arrows with the model
        selectionMaybe = false; // the view's rows went with their selection
        selectedCount = 0;
        HandRows(built, built);
    } else {
        // The view reads a row's cells by its place: rows kept need no
        // signal, only the places added or taken at the end do.
        DropCursorFrom(to, from);
        {
            ManyRowsChanging many(view);
            for (int position = from - 1; position >= to; --position) {
                GtkTreePath* path = PathAt(position);
                gtk_tree_model_row_deleted(tree, path);
                gtk_tree_path_free(path);
            }
        }
        llisttreeview::TableChanged(view);
        const int kept = std::min(from, to);
        HandRows(kept, rowsHandedInParts ? kept + kRowsHandedAtOnce : to);
    }
    // Kept rows keep their selection by place until it is set here: with
    // every row selected before and after, unselecting and selecting each of
    // 500,000 rows again was most of a search key.
    if (selected)
        SelectEach(selected);
    else if (selectionMaybe) // clearing walks the view's every row
        SelectEvery(false);
    if (GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view)))
        gtk_adjustment_set_value(v, 0);
    if (GtkAdjustment* h = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(view)))
        gtk_adjustment_set_value(h, 0);
    --selectionMute;
    if (hint[0] != '\0' && to > 0)
        gtk_widget_set_tooltip_text(view, hint);
    UpdateScrollBars();
    gtk_widget_queue_draw(view);
    if (selected && GetSelCount() > 0)
        NotifySelectionChanged();
}

int LListView::GetItemAtPoint(int x, int y) const
{
    GtkWidget* control = gtk_widget_get_parent(view);
    if (control == nullptr || !GTK_IS_SCROLLED_WINDOW(control))
        control = view;
    if (y < 0 || y >= gtk_widget_get_allocated_height(control))
        return -1;
    const int rowHeight = GetRowHeightPixels();
    if (rowHeight <= 0)
        return -1;
    int tx = 0, ty = 0;
    gtk_tree_view_convert_widget_to_tree_coords(GTK_TREE_VIEW(view), x, y, &tx, &ty);
    if (ty < 0)
        return -1; // the header above the first row
    return IndexAtDisplayPosition(ty / rowHeight);
}

bool LListView::SetColumnString(int index, int column, const char* text)
{
    LListRow* row = rows.RowAt(index);
    if (row == nullptr || text == nullptr || !row->SetText(column, text))
        return false;
    RefreshRow(index);
    return true;
}

void LListView::RefreshRow(int index)
{
    if (suspendCount != 0 || rows.RowAt(index) == nullptr || DisplayPosition(index) >= modelRowsLimit)
        return; // a row not handed to the view yet is drawn as it is handed
    // Every row has one height and the view reads a row's cells by its
    // place as it draws: a changed row needs a redraw, nothing more. Told
    // that a row changed, GTK kept state that made the next refill of a big
    // list cost the main thread 100-300 ms more (500,000 rows).
    if (gtk_tree_view_get_fixed_height_mode(GTK_TREE_VIEW(view))) {
        if (!gtk_widget_get_realized(view))
            return; // drawn whole when first shown
        GtkTreePath* path = PathAt(DisplayPosition(index));
        GdkRectangle area {};
        gtk_tree_view_get_background_area(GTK_TREE_VIEW(view), path, nullptr, &area);
        gtk_tree_path_free(path);
        int x = 0, y = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), area.x, area.y, &x, &y);
        // Only the row's own strip, when it is on screen.
        if (area.height > 0 && y + area.height > 0 && y < gtk_widget_get_allocated_height(view))
            gtk_widget_queue_draw_area(view, 0, y, gtk_widget_get_allocated_width(view), area.height);
        return;
    }
    GtkTreeIter iter;
    const int position = DisplayPosition(index);
    if (!SetIter(AsModel(model), &iter, position))
        return;
    GtkTreePath* path = PathAt(position);
    gtk_tree_model_row_changed(GTK_TREE_MODEL(model), path, &iter);
    gtk_tree_path_free(path);
}

// ---- columns

int LListView::NominalWidthPixels(int characters)
{
    return int(std::lround(float(characters) * kPixelsPerCharacter));
}

bool LListView::AddColumn(const char* title, int width, int flags, int type)
{
    if (columnCount >= kMaxColumns)
        return false; // rows hold twelve texts
    const int n = columnCount;
    Column& c = columns[size_t(n)];
    c.type = type;
    c.editable = editableList || type == kLVColumnEditableText || IsPopup(type);
    c.minWidth = std::min(width, MinWidthCap(type));
    c.width = width;
    c.visible = true;
    if (IsPopup(type)) {
        c.renderer = gtk_cell_renderer_combo_new();
        GtkListStore* menu = gtk_list_store_new(1, G_TYPE_STRING);
        g_object_set(c.renderer, "model", menu, "text-column", 0, "has-entry", FALSE, "editable", TRUE, nullptr);
        g_object_unref(menu);
        g_signal_connect(c.renderer, "changed", G_CALLBACK(LListViewGlue::OnComboChanged), this);
    } else {
        c.renderer = gtk_cell_renderer_text_new();
        g_signal_connect(c.renderer, "edited", G_CALLBACK(LListViewGlue::OnEdited), this);
    }
    g_object_set(c.renderer, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    g_object_set_data(G_OBJECT(c.renderer), kTagColumn, GINT_TO_POINTER(n));
    g_signal_connect(c.renderer, "editing-started", G_CALLBACK(LListViewGlue::OnEditingStarted), this);
    g_signal_connect(c.renderer, "editing-canceled", G_CALLBACK(LListViewGlue::OnEditingCanceled), this);
    c.gtk = gtk_tree_view_column_new();
    gtk_tree_view_column_set_title(c.gtk, title != nullptr ? title : "");
    gtk_tree_view_column_set_sizing(c.gtk, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_resizable(c.gtk, TRUE);
    gtk_tree_view_column_set_min_width(c.gtk, c.minWidth);
    gtk_tree_view_column_set_max_width(c.gtk, std::max(width, kMaxColumnWidthPixels));
    gtk_tree_view_column_set_fixed_width(c.gtk, std::max(width, 1));
    gtk_tree_view_column_set_alignment(c.gtk, flags == 2 ? 0.5f : flags == 4 ? 1.0f : 0.0f);
    gtk_tree_view_column_set_clickable(c.gtk, sortableHeader);
    gtk_tree_view_column_pack_start(c.gtk, c.renderer, TRUE);
    gtk_tree_view_column_set_cell_data_func(c.gtk, c.renderer, LListViewGlue::CellText, GINT_TO_POINTER(n), nullptr);
    g_signal_connect(c.gtk, "clicked", G_CALLBACK(LListViewGlue::OnHeaderClicked), this);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), c.gtk);
    llisttreeview::TableChanged(view);
    ++columnCount;
    return true;
}

int LListView::ColumnOf(GtkTreeViewColumn* column) const
{
    for (int c = 0; c < columnCount; ++c)
        if (columns[size_t(c)].gtk == column)
            return c;
    return -1;
}

int LListView::GetColumnWidth(int column) const
{
    if (column < 0 || column >= columnCount)
        return -1;
    const Column& c = columns[size_t(column)];
    return c.visible ? gtk_tree_view_column_get_fixed_width(c.gtk) : 0;
}

bool LListView::IsColumnEditable(int column) const
{
    return column >= 0 && column < columnCount && columns[size_t(column)].editable;
}

int LListView::GetColumnType(int column) const
{
    return column >= 0 && column < columnCount ? columns[size_t(column)].type : -1;
}

void LListView::LoadColumnsFromSettings(const LVColDynamicGlobal* table, const char* section, const LVExtCol* extColumns)
{
    if (table == nullptr)
        return;
    int n = 0;
    while (table[n].szTitle != nullptr)
        ++n;
    std::vector<std::string> editableNames;
    for (int p = 0; p < n; ++p) {
        const LVColDynamicGlobal& entry = table[p];
        int type = (p == 0 && !rowIndent) ? kLVColumnImageAndText : kLVColumnText;
        if ((p != 0 || rowIndent) && dropDownHandler != nullptr && dropDownHandler->HasMenu(p))
            type = kLVColumnPopup;
        for (const LVExtCol* e = extColumns; e != nullptr && e->iColumn >= 0; ++e) {
            if (e->iColumn != p)
                continue;
            switch (e->iKind) {
            case 0: type = kLVColumnText; break;
            case 4: type = kLVColumnEditableText; break;
            case 2: type = kLVColumnPopup; break;
            case 3: type = kLVColumnPopup2; break;
            default: break;
            }
        }
        if (p < columnCount)
            continue;
        const int nominal = NominalWidthPixels(entry.iWidth);
        int width = nominal;
        if (entry.bDynamic) {
            width = 1;
        } else if (section != nullptr) {
            char name[32];
            std::snprintf(name, sizeof name, "ColumnWidth%d", p + 1);
            char stored[kSettingValueBytes] = "";
            _LUserSettingGetString(section, name, "", stored);
            if (stored[0] != '\0') {
                // A stored width is only text: keep it within what the column allows.
                const long value = std::strtol(stored, nullptr, 10);
                width = int(std::clamp<long>(value, std::min(nominal, MinWidthCap(type)), kMaxColumnWidthPixels));
            }
        }
        if (!AddColumn(entry.szTitle, width, entry.iFlags, type))
            break;
        if (type == kLVColumnEditableText)
            editableNames.emplace_back(entry.szTitle, std::min<size_t>(std::strlen(entry.szTitle), kTextBytes - 1));
    }
    if (!editableNames.empty())
        editableList = true;
    AdjustColumns(table);
    if (extColumns != nullptr)
        CreateDescription(editableNames);
    UpdateScrollBars();
}

void LListView::AdjustColumns(const LVColDynamicGlobal* table)
{
    if (table == nullptr)
        return;
    // The filling columns follow the list's width: a window made larger (or
    // smaller) after the list was built shares its new width again.
    if (g_object_get_data(G_OBJECT(view), kTagFillTable) == nullptr) {
        g_object_set_data(G_OBJECT(view), kTagFillTable, const_cast<LVColDynamicGlobal*>(table));
        g_signal_connect(view, "size-allocate", G_CALLBACK(+[](GtkWidget* widget, GdkRectangle*, gpointer self) {
            if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kTagFillWidth)) == ShownWidth(widget))
                return;
            auto* list = static_cast<LListView*>(self);
            list->AdjustColumns(static_cast<const LVColDynamicGlobal*>(g_object_get_data(G_OBJECT(widget), kTagFillTable)));
        }), this);
    }
    int fixed = checkColumn != nullptr ? kCheckColumnWidthPixels : 0;
    int fills = 0;
    for (int c = 0; c < columnCount && table[c].szTitle != nullptr; ++c) {
        if (table[c].bDynamic)
            ++fills;
        else
            fixed += GetColumnWidth(c);
    }
    if (fills == 0)
        return;
    // The control's rectangle is the scroll view's, in whichever window holds it.
    int width = 0;
    GtkWidget* control = gtk_widget_get_parent(view);
    GdkRectangle rect {};
    if (control != nullptr && GTK_IS_SCROLLED_WINDOW(control) && LFixedViewGetRect(gtk_widget_get_parent(control), control, rect))
        width = rect.width;
    else
        width = gtk_widget_get_allocated_width(view);
    g_object_set_data(G_OBJECT(view), kTagFillWidth, GINT_TO_POINTER(ShownWidth(view)));
    int share = (width - fixed - kFillReservePixels) / fills;
    if (share <= 0)
        share = kFillFallbackPixels;
    for (int c = 0; c < columnCount && table[c].szTitle != nullptr; ++c) {
        if (!table[c].bDynamic)
            continue;
        Column& column = columns[size_t(c)];
        column.width = std::max(share, NominalWidthPixels(table[c].iWidth));
        gtk_tree_view_column_set_fixed_width(column.gtk, column.width);
    }
}

void LListView::SaveColumnsToSettings(const char* section) const
{
    if (section == nullptr)
        return;
    for (int c = 0; c < columnCount; ++c) {
        if (!columns[size_t(c)].visible)
            continue;
        char name[32], value[32];
        std::snprintf(name, sizeof name, "ColumnWidth%d", c + 1);
        std::snprintf(value, sizeof value, "%d", GetColumnWidth(c));
        LUserSettingSetString(section, name, value);
    }
}

bool LListView::SetColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount)
        return visible;
    Column& c = columns[size_t(column)];
    if (c.visible && !visible)
        c.width = gtk_tree_view_column_get_fixed_width(c.gtk);
    c.visible = visible;
    gtk_tree_view_column_set_visible(c.gtk, visible);
    if (visible)
        gtk_tree_view_column_set_fixed_width(c.gtk, std::max(c.width, 1));
    llisttreeview::TableChanged(view); // the accessible's cells are numbered by shown column
    return visible;
}

void LListView::SetStyleCheck(bool on)
{
    if (on == (checkColumn != nullptr))
        return;
    if (!on) {
        gtk_tree_view_remove_column(GTK_TREE_VIEW(view), checkColumn);
        checkColumn = nullptr;
        llisttreeview::TableChanged(view); // its cells named the column
        return;
    }
    GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
    g_signal_connect(toggle, "toggled", G_CALLBACK(LListViewGlue::OnToggled), this);
    checkColumn = gtk_tree_view_column_new();
    gtk_tree_view_column_set_sizing(checkColumn, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_min_width(checkColumn, kCheckColumnWidthPixels);
    gtk_tree_view_column_set_max_width(checkColumn, kCheckColumnWidthPixels);
    gtk_tree_view_column_set_fixed_width(checkColumn, kCheckColumnWidthPixels);
    gtk_tree_view_column_set_alignment(checkColumn, 0.5f);
    gtk_tree_view_column_pack_start(checkColumn, toggle, TRUE);
    gtk_tree_view_column_set_cell_data_func(checkColumn, toggle, LListViewGlue::CellCheck, nullptr, nullptr);
    gtk_tree_view_insert_column(GTK_TREE_VIEW(view), checkColumn, 0);
    llisttreeview::TableChanged(view);
}

void LListView::UpdateScrollBars()
{
    // The scroll view shows its bars exactly where the rows or columns do not fit.
    if (suspendCount == 0)
        gtk_widget_queue_resize(view);
}

void LListView::CreateDescription(const std::vector<std::string>& names)
{
    hint[0] = '\0';
    if (names.size() == 1) {
        std::snprintf(hint, sizeof hint, "Long click on the \"%s\" column to edit it", names[0].c_str());
    } else if (names.size() == 2) {
        std::snprintf(hint, sizeof hint, "Long click on either the \"%s\" or \"%s\" column to edit it",
                      names[0].c_str(), names[1].c_str());
    } else if (names.size() > 2) {
        std::string list;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0)
                list += i + 1 == names.size() ? ", or " : ", ";
            list += "\"" + names[i] + "\"";
        }
        // The names are cut to what the hint has room for around them.
        char cut[kTextBytes - sizeof "Long click on either the  column to edit it" + 1];
        CopyOnCharacterBoundary(cut, sizeof cut, list.c_str());
        std::snprintf(hint, sizeof hint, "Long click on either the %s column to edit it", cut);
    }
    if (hint[0] != '\0' && rows.Count() > 0)
        gtk_widget_set_tooltip_text(view, hint);
}

void LListView::SetEmptyText(const char* text)
{
    CopyOnCharacterBoundary(emptyText, sizeof emptyText, text);
    gtk_widget_queue_draw(view);
}

// ---- sorting

void LListView::ShowSortIndicator()
{
    for (int c = 0; c < columnCount; ++c) {
        GtkTreeViewColumn* column = columns[size_t(c)].gtk;
        const bool shown = sortableHeader && c == sortColumn && sortOrder != 0;
        gtk_tree_view_column_set_sort_indicator(column, shown);
        if (shown)
            gtk_tree_view_column_set_sort_order(column, sortOrder == 1 ? GTK_SORT_ASCENDING : GTK_SORT_DESCENDING);
    }
}

void LListView::Sort(int column, bool ascending)
{
    if (!sortable)
        return;
    FinishHandingRows(); // the view is told where every row went
    const bool wasDescending = ShownReversed();
    const int n = rows.Count();
    // What follows its row, by row index before the sort.
    std::vector<int> selectedBefore;
    int cursorBefore = -1;
    const bool inPlace = suspendCount == 0 && n > 0 && gtk_widget_get_realized(view) &&
                         (!selectionMaybe || GetSelCount() <= kSortInPlaceMaxSelected);
    if (inPlace) {
        if (selectionMaybe)
            selectedBefore = GetSelectedIndexes();
        cursorBefore = IndexAtDisplayPosition(CursorPosition());
    }
    sortColumn = column;
    sortOrder = ascending ? 1 : 2;
    std::vector<int> oldIndexAt;
    if (n > 0)
        SortRows(column, ascending, oldIndexAt);
    ShowSortIndicator();
    if (suspendCount != 0 || n == 0)
        return;
    if (inPlace)
        FollowSortedRows(oldIndexAt, selectedBefore, cursorBefore);
    else
        ReorderViewRows(oldIndexAt, wasDescending);
    // Bring the sort column into view, scrolling sideways only as far as needed.
    if (column >= 0 && column < columnCount && gtk_widget_get_realized(view))
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), nullptr, columns[size_t(column)].gtk, FALSE, 0, 0);
    gtk_widget_queue_draw(view);
}

int LListView::CursorPosition() const
{
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(view), &cursor, nullptr);
    if (cursor == nullptr)
        return -1;
    const int at = gtk_tree_path_get_depth(cursor) > 0 ? gtk_tree_path_get_indices(cursor)[0] : -1;
    gtk_tree_path_free(cursor);
    return at;
}

void LListView::FollowSortedRows(const std::vector<int>& oldIndexAt, const std::vector<int>& selectedBefore,
                                 int cursorBefore)
{
    // The view keeps its own rows where they are and reads each by its
    // place: only the selection and the cursor are set again where their
    // rows went. GTK moving its rows after the data (rows-reordered) cost
    // 100 ms of the main thread at 500,000 rows.
    const int n = rows.Count();
    std::vector<char> wasSelected(size_t(n), 0);
    for (const int index : selectedBefore)
        if (index >= 0 && index < n)
            wasSelected[size_t(index)] = 1;
    ++selectionMute;
    if (cursorBefore >= 0) {
        const auto at = std::find(oldIndexAt.begin(), oldIndexAt.end(), cursorBefore);
        if (at != oldIndexAt.end()) {
            GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
            GtkAdjustment* h = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(view));
            const double top = v != nullptr ? gtk_adjustment_get_value(v) : 0;
            const double left = h != nullptr ? gtk_adjustment_get_value(h) : 0;
            if (GetSelCount() > 0)
                SelectEvery(false); // moving the cursor clears the others row by row
            GtkTreePath* path = PathAt(DisplayPosition(int(at - oldIndexAt.begin())));
            gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE); // selects its row alone
            gtk_tree_path_free(path);
            // The rows shown stay: the cursor's row is not brought into view.
            if (v != nullptr)
                gtk_adjustment_set_value(v, top);
            if (h != nullptr)
                gtk_adjustment_set_value(h, left);
        }
    }
    if (!selectedBefore.empty() || cursorBefore >= 0)
        SelectEach([&](int index) { return wasSelected[size_t(oldIndexAt[size_t(index)])] != 0; });
    --selectionMute;
    llisttreeview::TableChanged(view); // its cells name rows by their place in the view
}

void LListView::ReorderViewRows(const std::vector<int>& oldIndexAt, bool wasDescending)
{
    // Tell the view where each shown row came from, so selection and cursor
    // follow their rows.
    const int n = rows.Count();
    std::vector<gint> newOrder(size_t(n), 0);
    for (int index = 0; index < n; ++index) {
        const int oldIndex = oldIndexAt[size_t(index)];
        const int oldPosition = wasDescending ? n - 1 - oldIndex : oldIndex;
        newOrder[size_t(DisplayPosition(index))] = oldPosition;
    }
    GtkTreePath* top = gtk_tree_path_new();
    gtk_tree_model_rows_reordered(GTK_TREE_MODEL(model), top, nullptr, newOrder.data());
    gtk_tree_path_free(top);
    llisttreeview::RowsReordered(view);
}

void LListView::SortRows(int column, bool ascending, std::vector<int>& oldIndexAt)
{
    if (LListViewSorter* s = sorter) {
        const auto number = [s](const char* text) { return s->LVSortNumber(text); };
        if (rows.SortByKey(column, s->LVSortKeyKind(column), number, ascending, &oldIndexAt))
            return;
    }
    // The sort column's texts are copied side by side first: comparing them
    // where the rows keep them would miss the cache on every comparison.
    struct Key {
        uint32_t textOffset;
        uint32_t itemData;
        int32_t id;
    };
    const int n = rows.Count();
    std::vector<Key> keys;
    keys.reserve(size_t(n));
    std::string texts;
    for (int id = 1; id <= n; ++id) { // slot order: ties keep it
        const LListRow* row = rows.RowOfId(id);
        keys.push_back({ uint32_t(texts.size()), row->ItemData(), row->id });
        texts.append(row->Text(column));
        texts.push_back('\0');
    }
    LListViewSorter* s = sorter;
    const char* base = texts.data();
    std::stable_sort(keys.begin(), keys.end(), [s, base, ascending](const Key& a, const Key& b) {
        if (s == nullptr)
            return false;
        s->itemDataA = a.itemData;
        s->itemDataB = b.itemData;
        const int r = s->LVCompareFunc(s, base + a.textOffset, base + b.textOffset);
        return ascending ? r < 0 : r > 0;
    });
    std::vector<int32_t> ids;
    ids.reserve(keys.size());
    for (const Key& k : keys)
        ids.push_back(k.id);
    rows.Reorder(ids, &oldIndexAt);
}

void LListView::SetSortState(int column, bool ascending)
{
    if (!sortable || column >= kMaxColumns)
        return;
    // Shown rows keep their places: only their reading direction may turn.
    // A negative column: no sort is shown (the rows are in no column's order).
    const bool wasReversed = ShownReversed();
    sortColumn = column < 0 ? -1 : column;
    sortOrder = column < 0 ? 0 : (ascending ? 1 : 2);
    if (wasReversed != ShownReversed() && rows.Count() > 1 && suspendCount == 0) {
        FinishHandingRows();
        const int n = rows.Count();
        std::vector<gint> newOrder(size_t(n), 0);
        for (int position = 0; position < n; ++position)
            newOrder[size_t(position)] = n - 1 - position;
        GtkTreePath* top = gtk_tree_path_new();
        gtk_tree_model_rows_reordered(GTK_TREE_MODEL(model), top, nullptr, newOrder.data());
        gtk_tree_path_free(top);
        llisttreeview::RowsReordered(view);
    }
    ShowSortIndicator();
}

void LListView::SetSortable(bool on)
{
    sortable = on;
    if (on && rowsInShownOrder) {
        // The rows keep the order they were given until the user sorts.
        ShowSortIndicator();
        return;
    }
    if (on) {
        if (sortColumn < 0)
            sortColumn = 0;
        if (sortOrder == 0)
            sortOrder = 1;
        Sort(sortColumn, sortOrder == 1);
        return;
    }
    sortColumn = -1;
    sortOrder = 0;
    ShowSortIndicator();
}

void LListView::HeaderSortChanged(int column, bool ascending)
{
    if (column < 0 || column >= kMaxColumns || !sortable)
        return;
    if (column == sortColumn && sortOrder == (ascending ? 1 : 2))
        return;
    Sort(column, ascending);
    if (sorter != nullptr)
        sorter->SortCompleted();
}

// ---- selection

namespace {

GtkTreeSelection* SelectionOf(GtkWidget* view)
{
    return gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
}

} // namespace

void LListView::SelectEvery(bool select)
{
    ++selectionMute;
    {
        ManyRowsChanging many(view);
        if (select)
            gtk_tree_selection_select_all(SelectionOf(view));
        else
            gtk_tree_selection_unselect_all(SelectionOf(view));
    }
    --selectionMute;
    // Known now, so the counts that follow (the panel's, the menus') need no
    // walk of the view's rows.
    selectedCount = select ? rows.Count() : 0;
}

void LListView::NotifySelectionChanged()
{
    if (owner == nullptr || !TopWindowEnabled(view))
        return;
    if (rows.Count() > 0)
        LWindow::CheckAndHandleControlEvent(kTagSelectionChanged, view);
    owner->EnableControls();
}

int LListView::GetSelCount() const
{
    if (suspendCount != 0)
        return 0; // the view holds no rows of this fill
    if (selectedCount >= 0)
        return selectedCount;
    return gtk_tree_selection_count_selected_rows(SelectionOf(view));
}

bool LListView::GetSel(int index) const
{
    if (rows.RowAt(index) == nullptr || suspendCount != 0)
        return false;
    if (selectedCount == rows.Count())
        return true; // every row (Select All): no look-up in the view's tree
    GtkTreePath* path = PathAt(DisplayPosition(index));
    const bool selected = gtk_tree_selection_path_is_selected(SelectionOf(view), path);
    gtk_tree_path_free(path);
    return selected;
}

std::vector<int> LListView::GetSelectedIndexes() const
{
    std::vector<int> indexes;
    if (suspendCount != 0 || rows.Count() == 0)
        return indexes;
    GtkTreeSelection* selection = SelectionOf(view);
    const int count = GetSelCount();
    if (count == rows.Count()) {
        // Every row (Select All): no path made for each of them.
        indexes.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            indexes[std::size_t(i)] = i;
        return indexes;
    }
    indexes.reserve(std::size_t(count));
    // Display positions, in the order shown.
    gtk_tree_selection_selected_foreach(
        selection,
        [](GtkTreeModel*, GtkTreePath* path, GtkTreeIter*, gpointer data) {
            static_cast<std::vector<int>*>(data)->push_back(gtk_tree_path_get_indices(path)[0]);
        },
        &indexes);
    for (int& position : indexes)
        position = IndexAtDisplayPosition(position);
    if (ShownReversed())
        std::reverse(indexes.begin(), indexes.end());
    indexes.erase(std::remove(indexes.begin(), indexes.end(), -1), indexes.end());
    return indexes;
}

int LListView::GetCurSel() const
{
    if (suspendCount != 0)
        return -1;
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(view), &cursor, nullptr);
    int index = -1;
    if (cursor != nullptr) {
        if (gtk_tree_selection_path_is_selected(SelectionOf(view), cursor))
            index = IndexAtDisplayPosition(gtk_tree_path_get_indices(cursor)[0]);
        gtk_tree_path_free(cursor);
    }
    if (index >= 0)
        return index;
    GList* selected = gtk_tree_selection_get_selected_rows(SelectionOf(view), nullptr);
    if (selected != nullptr)
        index = IndexAtDisplayPosition(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(selected->data))[0]);
    g_list_free_full(selected, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    return index;
}

void LListView::SetCurSel(int index)
{
    if (suspendCount != 0)
        return; // the view holds no rows to select meanwhile
    if (rows.RowAt(index) != nullptr)
        HandRowsTo(DisplayPosition(index));
    const int count = GetSelCount();
    if (count == 1 && GetSel(index))
        return;
    if (index == -1) {
        if (count > 0) {
            SelectEvery(false);
            NotifySelectionChanged();
        }
        return;
    }
    if (rows.RowAt(index) == nullptr)
        return;
    // One change, one notification.
    ++selectionMute;
    // Cleared first: moving the cursor clears the others row by row.
    if (count > 0)
        SelectEvery(false);
    GtkTreePath* path = PathAt(DisplayPosition(index));
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), path, nullptr, FALSE);
    gtk_tree_selection_select_path(SelectionOf(view), path);
    gtk_tree_path_free(path);
    --selectionMute;
    NotifySelectionChanged();
}

void LListView::SetSel(int index, bool select)
{
    if (rows.RowAt(index) == nullptr || suspendCount != 0 || GetSel(index) == select)
        return;
    HandRowsTo(DisplayPosition(index));
    GtkTreePath* path = PathAt(DisplayPosition(index));
    if (select)
        gtk_tree_selection_select_path(SelectionOf(view), path);
    else
        gtk_tree_selection_unselect_path(SelectionOf(view), path);
    gtk_tree_path_free(path);
}

void LListView::SetSelEach(const std::function<bool(int index)>& wanted)
{
    if (SelectEach(wanted))
        NotifySelectionChanged();
}

bool LListView::SelectEach(const std::function<bool(int index)>& wanted)
{
    if (suspendCount != 0)
        return false;
    // The display positions wanted, in order; then the selection is made in
    // runs of neighbouring rows: a look-up of each row in the view's tree
    // cost more than the rest of a 500,000-row refill.
    const int n = rows.Count();
    std::vector<int> want;
    for (int i = 0; i < n; ++i)
        if (wanted(i))
            want.push_back(DisplayPosition(i));
    if (ShownReversed())
        std::reverse(want.begin(), want.end());
    if (!want.empty())
        HandRowsTo(want.back());
    GtkTreeSelection* selection = SelectionOf(view);
    // Counting walks the view's every row: not when nothing can be selected.
    const int count = selectionMaybe ? GetSelCount() : 0;
    if (count == n && want.size() == size_t(n))
        return false; // every row, as before
    if (want.size() == size_t(n) && n > 1 && gtk_tree_selection_get_mode(selection) == GTK_SELECTION_MULTIPLE) {
        // Every row: one pass over the view's rows, not a range walked row
        // by row; rows selected already cost it next to nothing.
        SelectEvery(true);
        return true;
    }
    std::vector<int> now;
    now.reserve(size_t(count));
    if (count > 0) {
        gtk_tree_selection_selected_foreach(
            selection,
            [](GtkTreeModel*, GtkTreePath* path, GtkTreeIter*, gpointer data) {
                static_cast<std::vector<int>*>(data)->push_back(gtk_tree_path_get_indices(path)[0]);
            },
            &now);
    }
    if (now == want)
        return false;
    ++selectionMute;
    {
        ManyRowsChanging many(view);
        gtk_tree_selection_unselect_all(selection);
        for (size_t first = 0; first < want.size();) {
            size_t last = first;
            while (last + 1 < want.size() && want[last + 1] == want[last] + 1)
                ++last;
            GtkTreePath* from = PathAt(want[first]);
            if (last == first || gtk_tree_selection_get_mode(selection) != GTK_SELECTION_MULTIPLE) {
                gtk_tree_selection_select_path(selection, from);
                last = first;
            } else {
                GtkTreePath* to = PathAt(want[last]);
                gtk_tree_selection_select_range(selection, from, to);
                gtk_tree_path_free(to);
            }
            gtk_tree_path_free(from);
            first = last + 1;
        }
    }
    --selectionMute;
    return true;
}

void LListView::SelectAll()
{
    if (rows.Count() == 0 || suspendCount != 0 ||
        gtk_tree_selection_get_mode(SelectionOf(view)) != GTK_SELECTION_MULTIPLE || GetSelCount() == rows.Count())
        return;
    FinishHandingRows();
    SelectEvery(true);
    NotifySelectionChanged();
}

void LListView::EnsureVisible(int index)
{
    if (rows.RowAt(index) == nullptr || suspendCount != 0)
        return;
    HandRowsTo(DisplayPosition(index));
    GtkTreePath* path = PathAt(DisplayPosition(index));
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
}

bool LListView::GetShownDisplayRange(int& first, int& last) const
{
    // Read from the visible area itself: the row whose top is at the top
    // edge is the first, as ScrollDisplayPositionToTop puts it there.
    GtkTreeView* tree = GTK_TREE_VIEW(view);
    if (suspendCount != 0 || rows.Count() == 0 || !gtk_widget_get_realized(view))
        return false;
    GdkRectangle area {};
    gtk_tree_view_get_visible_rect(tree, &area);
    const auto rowAt = [tree](int treeY, int& position) {
        int binX = 0, binY = 0;
        gtk_tree_view_convert_tree_to_bin_window_coords(tree, 0, treeY, &binX, &binY);
        GtkTreePath* path = nullptr;
        if (!gtk_tree_view_get_path_at_pos(tree, binX, binY, &path, nullptr, nullptr, nullptr) || path == nullptr)
            return false;
        position = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
        return true;
    };
    if (!rowAt(area.y, first))
        return false;
    if (!rowAt(area.y + std::max(0, area.height - 1), last))
        last = int(rows.Count()) - 1;
    return true;
}

namespace {

struct PendingScroll {
    GtkWidget* view; // held until the passes end
    double pixels;
    int passesLeft;
};

// Right after a refill the list's height is not yet known, so the offset
// cannot be set at once; it is set again after each layout until it holds
// (a few passes at most).
gboolean ScrollAgain(gpointer data)
{
    auto* pending = static_cast<PendingScroll*>(data);
    GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(pending->view));
    bool again = false;
    if (v != nullptr && gtk_adjustment_get_value(v) != pending->pixels && --pending->passesLeft > 0) {
        gtk_adjustment_set_value(v, pending->pixels);
        again = true;
    }
    if (again)
        return G_SOURCE_CONTINUE;
    g_object_unref(pending->view);
    delete pending;
    return G_SOURCE_REMOVE;
}

} // namespace

void LListView::ScrollDisplayPositionToTop(int position)
{
    if (position < 0 || position >= int(rows.Count()) || suspendCount != 0)
        return;
    HandRowsTo(position);
    GtkTreeView* tree = GTK_TREE_VIEW(view);
    GtkTreePath* path = PathAt(position);
    if (gtk_widget_get_realized(view)) {
        // The row's own offset, set as pixels: GTK puts an aligned scroll to
        // a row off while the view waits for a layout, and then it can land
        // well short of the row.
        GdkRectangle area {};
        gtk_tree_view_get_background_area(tree, path, nullptr, &area);
        int treeX = 0, treeY = 0;
        gtk_tree_view_convert_bin_window_to_tree_coords(tree, area.x, area.y, &treeX, &treeY);
        SetScrollPixels(treeY);
    } else {
        gtk_tree_view_scroll_to_cell(tree, path, nullptr, TRUE, 0, 0);
    }
    gtk_tree_path_free(path);
}

double LListView::GetScrollPixels() const
{
    GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    return v != nullptr ? gtk_adjustment_get_value(v) : 0;
}

void LListView::SetScrollPixels(double pixels)
{
    GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    if (v == nullptr || suspendCount != 0)
        return;
    gtk_adjustment_set_value(v, pixels);
    g_object_ref(view);
    g_idle_add(ScrollAgain, new PendingScroll{ view, pixels, 20 });
}

int LListView::GetRowHeightPixels() const
{
    if (rows.Count() == 0 || suspendCount != 0 || !gtk_widget_get_realized(view))
        return 0;
    GtkTreePath* first = PathAt(0);
    GdkRectangle area {};
    gtk_tree_view_get_background_area(GTK_TREE_VIEW(view), first, nullptr, &area);
    gtk_tree_path_free(first);
    return area.height;
}

void LListView::ScrollUp()
{
    GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    const int rowHeight = GetRowHeightPixels();
    if (v != nullptr && rowHeight > 0 && gtk_adjustment_get_value(v) >= rowHeight)
        gtk_adjustment_set_value(v, gtk_adjustment_get_value(v) - rowHeight);
}

void LListView::ScrollDown()
{
    GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    const int rowHeight = GetRowHeightPixels();
    if (v != nullptr && rowHeight > 0)
        gtk_adjustment_set_value(v, gtk_adjustment_get_value(v) + rowHeight); // the adjustment keeps its range
}

// ---- bulk changes

void LListView::SuspendRedraw()
{
    if (suspendCount != 0) {
        ++suspendCount;
        return;
    }
    // The view lets go of the model: rows added now cost no signals.
    FinishHandingRows();
    suspendedSelection.clear();
    for (const int index : GetSelectedIndexes()) // read while the view holds the rows
        suspendedSelection.push_back(rows.GetIDFromIndex(index));
    ++suspendCount;
    ++selectionMute;
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
    --selectionMute;
}

void LListView::ResumeRedraw()
{
    if (suspendCount == 0 || --suspendCount != 0)
        return;
    ++selectionMute;
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(model));
    ShowSortIndicator(); // the view drops the columns' arrows with the model
    if (!suspendedSelection.empty()) {
        ManyRowsChanging many(view);
        for (int id : suspendedSelection)
            if (const LListRow* row = rows.RowOfId(id)) {
                GtkTreePath* path = PathAt(DisplayPosition(row->index));
                gtk_tree_selection_select_path(SelectionOf(view), path);
                gtk_tree_path_free(path);
            }
    }
    suspendedSelection.clear();
    --selectionMute;
    if (hint[0] != '\0' && rows.Count() > 0)
        gtk_widget_set_tooltip_text(view, hint);
    gtk_widget_queue_draw(view);
}

// ---- editing

bool LListView::BeginEdit(int index, int column)
{
    if (rows.RowAt(index) == nullptr || column < 0 || column >= columnCount || suspendCount != 0)
        return false;
    Column& c = columns[size_t(column)];
    if (IsPopup(c.type) || !c.visible || !c.editable)
        return false;
    HandRowsTo(DisplayPosition(index));
    GtkTreePath* path = PathAt(DisplayPosition(index));
    // Cells are editable only while we start an edit: the toolkit's own
    // click-to-edit would skip the delay and the double-click rule.
    g_object_set(c.renderer, "editable", TRUE, nullptr);
    gtk_widget_grab_focus(view);
    gtk_tree_view_set_cursor_on_cell(GTK_TREE_VIEW(view), path, c.gtk, c.renderer, TRUE);
    g_object_set(c.renderer, "editable", FALSE, nullptr);
    gtk_tree_path_free(path);
    return editField != nullptr;
}

std::string LListView::GetEditFieldText() const
{
    if (editField == nullptr || !GTK_IS_ENTRY(editField))
        return std::string();
    return gtk_entry_get_text(GTK_ENTRY(editField));
}

void LListView::SetEditFieldText(const char* text)
{
    if (editField != nullptr && GTK_IS_ENTRY(editField))
        gtk_entry_set_text(GTK_ENTRY(editField), text != nullptr ? text : "");
}

void LListView::ArmEditTimer(int itemId, int column)
{
    gint doubleClickMs = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &doubleClickMs, nullptr);
    const guint delay = guint(std::max(kMinEditDelayMs, doubleClickMs * kEditDelayPercentOfDoubleClick / 100));
    CancelEditTimer();
    editTimerItem = itemId;
    editTimerGeneration = generation;
    editTimerColumn = column;
    editTimer = g_timeout_add(delay, LListViewGlue::OnEditTimer, this);
}

void LListView::CancelEditTimer()
{
    if (editTimer != 0)
        g_source_remove(editTimer);
    editTimer = 0;
}
