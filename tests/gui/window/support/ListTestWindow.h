#pragma once
// A window with one list control for the list tests: records commands and
// EnableControls calls in one log, in the order they came.

#include "ControlTestWindow.h"
#include "LControlFlags.h"
#include "LListView.h"
#include "LListViewHandlers.h"

#include <string>
#include <vector>

constexpr int kListId = 300;

class ListTestWindow : public ControlTestWindow {
public:
    void Command(int id, int value) override
    {
        ControlTestWindow::Command(id, value);
        log.push_back("C" + std::to_string(id));
        if (onCommand)
            onCommand(id);
    }
    void EnableControls() override
    {
        ControlTestWindow::EnableControls();
        log.push_back("E");
    }
    // A shown window with the list at x, y, width, height.
    LListView* OpenWithList(int width, int height, const LListFlags& flags, const LVColDynamicGlobal* table,
                            const char* section = nullptr, int listWidth = 0, int listHeight = 0)
    {
        if (!Open(width, height))
            return nullptr;
        AddList(kListId, 0, 0, listWidth > 0 ? listWidth : width, listHeight > 0 ? listHeight : height, flags);
        LVInit(kListId, table, section);
        Settle();
        return List();
    }
    LListView* List() const { return LListView::GetListView(*this, kListId); }
    GtkTreeView* Tree() const { return GTK_TREE_VIEW(FindControl(kListId)); }

    // A button event on the list's rows, at bin-window coordinates, handled at once.
    void ClickRows(GdkEventType type, guint button, int x, int y)
    {
        GdkEvent* event = gdk_event_new(type);
        event->any.window = GDK_WINDOW(g_object_ref(gtk_tree_view_get_bin_window(Tree())));
        event->any.send_event = TRUE;
        event->button.button = button;
        event->button.x = x;
        event->button.y = y;
        event->button.time = GDK_CURRENT_TIME;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(GTK_WIDGET(Tree()), event);
        gdk_event_free(event);
    }
    // The bin-window y of the middle of a shown row.
    int RowMiddleY(int position)
    {
        GtkTreePath* path = gtk_tree_path_new_from_indices(position, -1);
        GdkRectangle r {};
        gtk_tree_view_get_background_area(Tree(), path, nullptr, &r);
        gtk_tree_path_free(path);
        return r.y + r.height / 2;
    }
    // The bin-window x of the middle of a list column.
    int ColumnMiddleX(int column)
    {
        int x = 0;
        for (int c = 0; c < int(gtk_tree_view_get_n_columns(Tree())); ++c) {
            GtkTreeViewColumn* col = gtk_tree_view_get_column(Tree(), c);
            const int w = gtk_tree_view_column_get_width(col);
            if (c == column + (List()->HasCheckColumn() ? 1 : 0))
                return x + w / 2;
            x += w;
        }
        return x;
    }

    // What the display shows of the window now (the list's header included,
    // which an off-screen render of the tree view leaves out).
    cairo_surface_t* CaptureScreen()
    {
        Settle();
        GdkWindow* top = gtk_widget_get_window(GetRootView());
        const int w = gtk_widget_get_allocated_width(GetRootView());
        const int h = gtk_widget_get_allocated_height(GetRootView());
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        if (GdkPixbuf* pixels = gdk_pixbuf_get_from_window(top, 0, 0, w, h)) {
            cairo_t* cr = cairo_create(surface);
            gdk_cairo_set_source_pixbuf(cr, pixels, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            g_object_unref(pixels);
        }
        cairo_surface_flush(surface);
        return surface;
    }

    std::vector<std::string> log;
    std::function<void(int)> onCommand;
};

inline void AddRows(LWindow& w, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        w.LVAddString(kListId, t);
}
