#include "LListTreeView.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <utility>

struct LListTreeViewObject {
    GtkTreeView parent;
    // Kept here, not where GTK keeps a widget's accessible: GTK's tree view
    // tells an accessible it finds there of every row and cell it changes.
    AtkObject* accessible;
    GtkTreeSelection* watchedSelection;
};

struct LListTreeViewObjectClass {
    GtkTreeViewClass parent_class;
};

namespace {

G_DEFINE_TYPE(LListTreeViewObject, l_list_tree_view, GTK_TYPE_TREE_VIEW)

LListTreeViewObject* Self(gpointer view)
{
    return reinterpret_cast<LListTreeViewObject*>(view);
}

void OnSelectionChanged(GtkTreeSelection*, gpointer data)
{
    if (AtkObject* accessible = Self(data)->accessible)
        g_signal_emit_by_name(accessible, "selection-changed");
}

// The accessible's column number of a view column: it counts visible columns.
int VisibleColumnNumber(GtkTreeView* tree, GtkTreeViewColumn* column)
{
    int number = 0;
    for (int i = 0, n = int(gtk_tree_view_get_n_columns(tree)); i < n; ++i) {
        GtkTreeViewColumn* c = gtk_tree_view_get_column(tree, i);
        if (c == column)
            return gtk_tree_view_column_get_visible(c) ? number : 0;
        if (gtk_tree_view_column_get_visible(c))
            ++number;
    }
    return 0;
}

// The cell a screen reader reads as the user moves through the rows.
void OnCursorChanged(GtkTreeView* tree, gpointer)
{
    AtkObject* accessible = Self(tree)->accessible;
    if (accessible == nullptr)
        return;
    GtkTreePath* path = nullptr;
    GtkTreeViewColumn* column = nullptr;
    gtk_tree_view_get_cursor(tree, &path, &column);
    if (path == nullptr)
        return;
    const int row = gtk_tree_path_get_depth(path) == 1 ? gtk_tree_path_get_indices(path)[0] : -1;
    gtk_tree_path_free(path);
    if (row < 0)
        return;
    AtkObject* cell = atk_table_ref_at(ATK_TABLE(accessible), row, VisibleColumnNumber(tree, column));
    if (cell == nullptr)
        return;
    g_signal_emit_by_name(accessible, "active-descendant-changed", cell);
    g_object_unref(cell);
}

AtkObject* GetAccessible(GtkWidget* widget)
{
    LListTreeViewObject* self = Self(widget);
    if (self->accessible == nullptr) {
        // As GTK makes a tree view's: kept before it is initialised, which may ask for it.
        self->accessible = ATK_OBJECT(g_object_new(GTK_TYPE_TREE_VIEW_ACCESSIBLE, "widget", widget, nullptr));
        atk_object_initialize(self->accessible, widget);
        self->watchedSelection = gtk_tree_view_get_selection(GTK_TREE_VIEW(widget));
        if (self->watchedSelection != nullptr)
            g_signal_connect(self->watchedSelection, "changed", G_CALLBACK(OnSelectionChanged), self);
        g_signal_connect(widget, "cursor-changed", G_CALLBACK(OnCursorChanged), nullptr);
    }
    return self->accessible;
}

void Destroy(GtkWidget* widget)
{
    LListTreeViewObject* self = Self(widget);
    // The view lets go of its selection in its own destroy.
    if (GtkTreeSelection* selection = std::exchange(self->watchedSelection, nullptr))
        g_signal_handlers_disconnect_by_func(selection, reinterpret_cast<gpointer>(OnSelectionChanged), self);
    GTK_WIDGET_CLASS(l_list_tree_view_parent_class)->destroy(widget);
}

void ReleaseAccessible(LListTreeViewObject* self)
{
    AtkObject* accessible = std::exchange(self->accessible, nullptr);
    if (accessible == nullptr)
        return;
    if (GtkTreeSelection* selection = std::exchange(self->watchedSelection, nullptr))
        g_signal_handlers_disconnect_by_func(selection, reinterpret_cast<gpointer>(OnSelectionChanged), self);
    g_signal_handlers_disconnect_by_func(self, reinterpret_cast<gpointer>(OnCursorChanged), nullptr);
    // A screen reader may hold it longer: it no longer names the view.
    gtk_accessible_set_widget(GTK_ACCESSIBLE(accessible), nullptr);
    g_object_unref(accessible);
}

// After the destroy, where the view's parts may still ask for the accessible.
void Dispose(GObject* object)
{
    G_OBJECT_CLASS(l_list_tree_view_parent_class)->dispose(object);
    ReleaseAccessible(Self(object));
}

void Finalize(GObject* object)
{
    ReleaseAccessible(Self(object));
    G_OBJECT_CLASS(l_list_tree_view_parent_class)->finalize(object);
}

void l_list_tree_view_class_init(LListTreeViewObjectClass* klass)
{
    GTK_WIDGET_CLASS(klass)->get_accessible = GetAccessible;
    GTK_WIDGET_CLASS(klass)->destroy = Destroy;
    G_OBJECT_CLASS(klass)->dispose = Dispose;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
}

void l_list_tree_view_init(LListTreeViewObject* self)
{
    self->accessible = nullptr;
    self->watchedSelection = nullptr;
}

} // namespace

namespace llisttreeview {

GtkWidget* New()
{
    return GTK_WIDGET(g_object_new(l_list_tree_view_get_type(), nullptr));
}

bool IsListTreeView(GtkWidget* view)
{
    return view != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(view, l_list_tree_view_get_type());
}

AtkObject* PeekAccessible(GtkWidget* view)
{
    return IsListTreeView(view) ? Self(view)->accessible : nullptr;
}

void TableChanged(GtkWidget* view)
{
    // What the accessible does for a new model: its cells go (each names
    // a row by a node the view may have freed) and it tells of the change.
    if (PeekAccessible(view) != nullptr)
        g_object_notify(G_OBJECT(view), "model");
}

void RowsReordered(GtkWidget* view)
{
    if (AtkObject* accessible = PeekAccessible(view))
        g_signal_emit_by_name(accessible, "row-reordered");
}

} // namespace llisttreeview
