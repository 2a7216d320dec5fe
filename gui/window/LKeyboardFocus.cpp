#include "LKeyboardFocus.h"

#include <gtk/gtk.h>

#include <initializer_list>

namespace {

constexpr const char* kTagFocusRing = "vorn-focus-ring";
constexpr const char* kTagPress = "vorn-key-press";
constexpr const char* kTagByKeys = "vorn-focus-by-keys";
constexpr const char* kTagHeldKey = "vorn-key-press-held";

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

// Whether the event now being handled is a key press: the focus came with
// Tab (or another key), not with the window showing or the program moving it.
bool CurrentEventIsKey()
{
    GdkEvent* current = gtk_get_current_event();
    if (current == nullptr)
        return false;
    const bool key = current->type == GDK_KEY_PRESS;
    gdk_event_free(current);
    return key;
}

gboolean OnFocusIn(GtkWidget* control, GdkEvent*, gpointer)
{
    g_object_set_data(G_OBJECT(control), kTagByKeys, GINT_TO_POINTER(CurrentEventIsKey() ? 1 : 0));
    gtk_widget_queue_draw(control);
    return FALSE;
}

gboolean OnFocusOut(GtkWidget* control, GdkEvent*, gpointer)
{
    g_object_set_data(G_OBJECT(control), kTagByKeys, nullptr);
    // A key held while the focus leaves lets the button go.
    if (const guint held = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(control), kTagHeldKey)); held != 0) {
        g_object_set_data(G_OBJECT(control), kTagHeldKey, nullptr);
        if (auto press = reinterpret_cast<LKeyPressHandler>(g_object_get_data(G_OBJECT(control), kTagPress)))
            press(control, false);
    }
    gtk_widget_queue_draw(control);
    return FALSE;
}

bool IsPressKey(const GdkEventKey* event)
{
    switch (event->keyval) {
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        break;
    default:
        return false;
    }
    const guint modifiers = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;
    return (event->state & modifiers) == 0;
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
    g_signal_connect(control, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
    g_signal_connect(control, "focus-out-event", G_CALLBACK(OnFocusOut), nullptr);
}

void LControlPressedByKeys(GtkWidget* control, LKeyPressHandler press)
{
    if (control == nullptr)
        return;
    LControlTakesKeyboardFocus(control);
    g_object_set_data(G_OBJECT(control), kTagPress, reinterpret_cast<gpointer>(press));
    // In a window without a key handler of its own the key comes here.
    for (const char* signal : { "key-press-event", "key-release-event" })
        g_signal_connect(control, signal, G_CALLBACK(+[](GtkWidget* w, GdkEventKey* event, gpointer) -> gboolean {
            return LFocusedControlTakesKey(gtk_widget_get_toplevel(w), event) ? TRUE : FALSE;
        }), nullptr);
}

bool LFocusedControlTakesKey(GtkWidget* toplevel, const GdkEventKey* event)
{
    if (toplevel == nullptr || event == nullptr || !GTK_IS_WINDOW(toplevel))
        return false;
    GtkWidget* control = gtk_window_get_focus(GTK_WINDOW(toplevel));
    if (control == nullptr)
        return false;
    auto press = reinterpret_cast<LKeyPressHandler>(g_object_get_data(G_OBJECT(control), kTagPress));
    if (press == nullptr)
        return false;
    const guint held = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(control), kTagHeldKey));
    if (event->type == GDK_KEY_RELEASE) {
        if (held == 0 || held != event->hardware_keycode + 1u)
            return false;
        g_object_set_data(G_OBJECT(control), kTagHeldKey, nullptr);
        press(control, false);
        return true;
    }
    if (held != 0)
        return held == event->hardware_keycode + 1u; // the repeat of the key holding the button down
    if (!IsPressKey(event) || g_object_get_data(G_OBJECT(control), kTagByKeys) == nullptr ||
        !gtk_widget_is_sensitive(control) || !gtk_widget_get_mapped(control))
        return false;
    g_object_set_data(G_OBJECT(control), kTagHeldKey, GUINT_TO_POINTER(event->hardware_keycode + 1u));
    press(control, true);
    return true;
}
