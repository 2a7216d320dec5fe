#include "LKeyboardFocus.h"

#include <gtk/gtk.h>

namespace {

constexpr const char* kTagFocusRing = "vorn-focus-ring";

// After the control's own drawing: the theme's focus ring over its edge.
gboolean DrawFocusRing(GtkWidget* control, cairo_t* cr, gpointer)
{
    if (!gtk_widget_has_visible_focus(control))
        return FALSE;
    GtkStyleContext* style = gtk_widget_get_style_context(control);
    gtk_render_focus(style, cr, 0, 0, gtk_widget_get_allocated_width(control),
                     gtk_widget_get_allocated_height(control));
    return FALSE;
}

void Redraw(GtkWidget* control)
{
    gtk_widget_queue_draw(control);
}

} // namespace

void LControlTakesKeyboardFocus(GtkWidget* control)
{
    if (control == nullptr || g_object_get_data(G_OBJECT(control), kTagFocusRing) != nullptr)
        return;
    g_object_set_data(G_OBJECT(control), kTagFocusRing, GINT_TO_POINTER(1));
    gtk_widget_set_can_focus(control, TRUE);
    // A click keeps the focus where it was: the decks are played by the mouse
    // and the keys while the keyboard focus stays in the list or a field.
    gtk_widget_set_focus_on_click(control, FALSE);
    gtk_widget_add_events(control, GDK_FOCUS_CHANGE_MASK);
    g_signal_connect_after(control, "draw", G_CALLBACK(DrawFocusRing), nullptr);
    g_signal_connect(control, "focus-in-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
        Redraw(w);
        return FALSE;
    }), nullptr);
    g_signal_connect(control, "focus-out-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
        Redraw(w);
        return FALSE;
    }), nullptr);
}
