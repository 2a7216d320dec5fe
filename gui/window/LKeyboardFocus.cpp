#include "LKeyboardFocus.h"

#include <gtk/gtk.h>

#include <initializer_list>

namespace {

constexpr const char* kTagFocusRing = "vorn-focus-ring";
constexpr const char* kTagPress = "vorn-key-press";
constexpr const char* kTagByKeys = "vorn-focus-by-keys";
constexpr const char* kTagHeldKey = "vorn-key-press-held";
constexpr const char* kTagStep = "vorn-key-step";
constexpr guint kCommandModifiers = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;

// The focus ring: a bright band between two black lines, so that it stands
// out on any face, light or dark (the theme's own dotted line disappears on
// the grey and black faces of the mixing surface).
constexpr double kRingRed = 1.0, kRingGreen = 0.69, kRingBlue = 0.0;
constexpr double kRingBandPixels = 2, kRingLinePixels = 1;
constexpr double kRingPixels = kRingBandPixels + 2 * kRingLinePixels;

// Strokes the rectangle inset by inset pixels with a line width pixels wide.
void StrokeInset(cairo_t* cr, double width, double height, double inset, double line)
{
    cairo_set_line_width(cr, line);
    const double at = inset + line / 2;
    cairo_rectangle(cr, at, at, width - 2 * at, height - 2 * at);
    cairo_stroke(cr);
}

// After the control's own drawing: the ring along its edge.
gboolean DrawFocusRing(GtkWidget* control, cairo_t* cr, gpointer)
{
    if (!gtk_widget_has_visible_focus(control))
        return FALSE;
    const double width = gtk_widget_get_allocated_width(control);
    const double height = gtk_widget_get_allocated_height(control);
    if (width < 2 * kRingPixels || height < 2 * kRingPixels)
        return FALSE;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    StrokeInset(cr, width, height, 0, kRingLinePixels);
    StrokeInset(cr, width, height, kRingLinePixels + kRingBandPixels, kRingLinePixels);
    cairo_set_source_rgb(cr, kRingRed, kRingGreen, kRingBlue);
    StrokeInset(cr, width, height, kRingLinePixels, kRingBandPixels);
    cairo_restore(cr);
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

// A slider's key without modifiers: which step it is.
bool StepKeyOf(const GdkEventKey* event, LStepKey& step)
{
    return (event->state & (kCommandModifiers | GDK_SHIFT_MASK)) == 0 && LMovingKeyOf(event->keyval, step);
}

// The keys a text field edits with: the clipboard, undo and select all
// with Ctrl; moving and deleting with or without Shift and Ctrl.
bool IsEditingKey(const GdkEventKey* event)
{
    if ((event->state & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0)
        return false;
    switch (gdk_keyval_to_lower(event->keyval)) {
    case GDK_KEY_a:
    case GDK_KEY_c:
    case GDK_KEY_v:
    case GDK_KEY_x:
    case GDK_KEY_z:
    case GDK_KEY_Insert:
        return (event->state & GDK_CONTROL_MASK) != 0;
    case GDK_KEY_BackSpace:
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return true;
    default:
        break;
    }
    // The arrows, Home and End move the caret; the pages are left to the window.
    LStepKey step {};
    return LMovingKeyOf(event->keyval, step) && step != LStepKey::kPageUp && step != LStepKey::kPageDown;
}

bool IsTextField(GtkWidget* widget)
{
    return GTK_IS_EDITABLE(widget) || GTK_IS_TEXT_VIEW(widget);
}

// A standard control that uses the key itself: it gets the key before the
// window's shortcuts, and the key stops there.
bool StandardControlTakesKey(GtkWidget* toplevel, GtkWidget* control, const GdkEventKey* event)
{
    LStepKey step {};
    const bool stepKey = StepKeyOf(event, step);
    const bool owns = (IsTextField(control) && IsEditingKey(event)) ||
                      ((GTK_IS_RANGE(control) || GTK_IS_SPIN_BUTTON(control)) && stepKey);
    if (!owns || !gtk_widget_is_sensitive(control))
        return false;
    gtk_window_propagate_key_event(GTK_WINDOW(toplevel), const_cast<GdkEventKey*>(event));
    return true;
}

// A painted control moved by the step keys.
bool SteppedControlTakesKey(GtkWidget* control, const GdkEventKey* event)
{
    auto step = reinterpret_cast<LKeyStepHandler>(g_object_get_data(G_OBJECT(control), kTagStep));
    LStepKey which {};
    if (step == nullptr || !StepKeyOf(event, which) || !gtk_widget_is_sensitive(control) ||
        !gtk_widget_get_mapped(control))
        return false;
    return step(control, which);
}

} // namespace

bool LMovingKeyOf(unsigned int keyval, LStepKey& step)
{
    // Each key with its keypad twin.
    static constexpr struct {
        guint key, keypad;
        LStepKey step;
    } kMovingKeys[] = {
        { GDK_KEY_Up, GDK_KEY_KP_Up, LStepKey::kUp },
        { GDK_KEY_Right, GDK_KEY_KP_Right, LStepKey::kUp },
        { GDK_KEY_Down, GDK_KEY_KP_Down, LStepKey::kDown },
        { GDK_KEY_Left, GDK_KEY_KP_Left, LStepKey::kDown },
        { GDK_KEY_Page_Up, GDK_KEY_KP_Page_Up, LStepKey::kPageUp },
        { GDK_KEY_Page_Down, GDK_KEY_KP_Page_Down, LStepKey::kPageDown },
        { GDK_KEY_Home, GDK_KEY_KP_Home, LStepKey::kToLowest },
        { GDK_KEY_End, GDK_KEY_KP_End, LStepKey::kToHighest },
    };
    for (const auto& k : kMovingKeys)
        if (keyval == k.key || keyval == k.keypad) {
            step = k.step;
            return true;
        }
    return false;
}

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

void LControlSteppedByKeys(GtkWidget* control, LKeyStepHandler step)
{
    if (control == nullptr)
        return;
    LControlTakesKeyboardFocus(control);
    const bool connected = g_object_get_data(G_OBJECT(control), kTagStep) != nullptr;
    g_object_set_data(G_OBJECT(control), kTagStep, reinterpret_cast<gpointer>(step));
    if (connected)
        return;
    // In a window without a key handler of its own the key comes here.
    g_signal_connect(control, "key-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventKey* event, gpointer) -> gboolean {
        return gtk_widget_has_focus(w) && SteppedControlTakesKey(w, event) ? TRUE : FALSE;
    }), nullptr);
}

bool LFocusedControlTakesKey(GtkWidget* toplevel, const GdkEventKey* event)
{
    if (toplevel == nullptr || event == nullptr || !GTK_IS_WINDOW(toplevel))
        return false;
    GtkWidget* control = gtk_window_get_focus(GTK_WINDOW(toplevel));
    if (control == nullptr)
        return false;
    if (event->type == GDK_KEY_PRESS &&
        (StandardControlTakesKey(toplevel, control, event) || SteppedControlTakesKey(control, event)))
        return true;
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

bool LControlTakesWheel(GtkWidget* control, bool clicked)
{
    return control != nullptr && (clicked || gtk_widget_has_focus(control));
}
