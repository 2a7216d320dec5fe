#pragma once
// The tree view a list control shows its rows in: a GtkTreeView whose
// accessible (made when something first asks for it: a click, the focus, a
// screen reader) is told of the rows once per change instead of once per
// row. GTK's own tells its accessible of every cell of each row the view
// takes, drops or (un)selects, a signal by name each: at 500,000 rows that
// was most of a search key, a refill or a Select All. The accessible is
// still GTK's table of the view's rows and cells, read on demand; the list
// tells it when its rows were replaced or reordered, and the view tells it
// of the selection and the focused cell. Main thread only.

struct _GtkWidget;
struct _AtkObject;

namespace llisttreeview {

// A new view (floating, as gtk_tree_view_new gives).
_GtkWidget* New();
// True for a view made by New.
bool IsListTreeView(_GtkWidget* view);
// The view's accessible when one was made, else null (none is made).
_AtkObject* PeekAccessible(_GtkWidget* view);
// After rows were taken from the view other than by a new model, or columns
// added, shown, hidden or taken away: drops the accessible's cells (each
// names a row by a node of the view and a column) and tells it the table
// changed. Nothing without an accessible.
void TableChanged(_GtkWidget* view);
// After the view's rows were reordered in place.
void RowsReordered(_GtkWidget* view);

} // namespace llisttreeview
