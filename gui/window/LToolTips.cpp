// Tool tips of controls: the toolkit's tooltip with an optional hot area, or,
// for paint controls and lists under the pointer, the window's bubble tip.
#include "LWindow.h"
#include "LControlKinds.h"

#include "LKey.h"

#include <gtk/gtk.h>

#include <string>

namespace {

constexpr const char* kTagTip = "orvT";         // the tip text (owned copy)
constexpr const char* kTagTipRect = "orvR";     // the hot area (owned LToolRect), none: the whole control
constexpr const char* kTagTipQuery = "orvQ";    // the query handler is connected
constexpr const char* kTagPaintControl = "PaiN";

// Chooses the bubble tip for tagged paint controls, GTK tree views and controls of the list kind.
// RemoveTool asks the same question to decide whether a bubble has to be hidden.
bool ShowsBubbleTip(GtkWidget* control)
{
    return g_object_get_data(G_OBJECT(control), kTagPaintControl) != nullptr || GTK_IS_TREE_VIEW(control) ||
           GPOINTER_TO_INT(g_object_get_data(G_OBJECT(control), kTagKind)) == kKindList;
}

// Answers GTK's request for a tip at x, y in the control's own coordinates. Text and area are read
// afresh at each query, so changing them needs no new connection. FALSE means no tip at this
// point.
gboolean OnQueryTooltip(GtkWidget* control, gint x, gint y, gboolean, GtkTooltip* tooltip, gpointer)
{
    const char* text = static_cast<const char*>(g_object_get_data(G_OBJECT(control), kTagTip));
    if (text == nullptr || text[0] == 0)
        return FALSE;
    if (const auto* r = static_cast<const LToolRect*>(g_object_get_data(G_OBJECT(control), kTagTipRect))) {
        // Right and bottom are exclusive: an area from left 10 to right 30 accepts x from 10 to 29
        // and is 20 wide.
        if (x < r->left || x >= r->right || y < r->top || y >= r->bottom)
            return FALSE;
        GdkRectangle area { r->left, r->top, r->right - r->left, r->bottom - r->top };
        gtk_tooltip_set_tip_area(tooltip, &area);
    }
    gtk_tooltip_set_text(tooltip, text);
    return TRUE;
}

void SetAccessibleDescription(GtkWidget* control, const char* text)
{
    if (AtkObject* accessible = gtk_widget_get_accessible(control))
        atk_object_set_description(accessible, text);
}

// Stores copies of the text and the area on the control. Setting either again frees the earlier
// copy through its destroy function, and a null rect removes an old area.
void SetTip(GtkWidget* control, const std::string& text, const LToolRect* rect)
{
    // The toolkit shows UTF-8 only: anything else is shown repaired.
    g_object_set_data_full(G_OBJECT(control), kTagTip, g_utf8_make_valid(text.c_str(), -1), g_free);
    g_object_set_data_full(G_OBJECT(control), kTagTipRect, rect != nullptr ? new LToolRect(*rect) : nullptr,
                           [](gpointer p) { delete static_cast<LToolRect*>(p); });
    // The mark keeps a later call from connecting the handler twice; ClearTip leaves both the mark
    // and the handler in place.
    if (g_object_get_data(G_OBJECT(control), kTagTipQuery) == nullptr) {
        g_signal_connect(control, "query-tooltip", G_CALLBACK(OnQueryTooltip), nullptr);
        g_object_set_data(G_OBJECT(control), kTagTipQuery, GINT_TO_POINTER(1));
    }
    gtk_widget_set_has_tooltip(control, TRUE);
}

void ClearTip(GtkWidget* control)
{
    g_object_set_data(G_OBJECT(control), kTagTip, nullptr);
    g_object_set_data(G_OBJECT(control), kTagTipRect, nullptr);
    gtk_widget_set_has_tooltip(control, FALSE);
}

// The pointer in the control's coordinates, when it is over the control.
bool PointerOver(GtkWidget* control, int& screenX, int& screenY)
{
    if (!gtk_widget_get_mapped(control))
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(control);
    GdkWindow* topWindow = top != nullptr ? gtk_widget_get_window(top) : nullptr;
    GdkDisplay* display = gtk_widget_get_display(control);
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (topWindow == nullptr || pointer == nullptr)
        return false;
    int px = 0, py = 0;
    // The position is relative to the toplevel's window, so it is translated into the control's
    // space for the bounds test. Adding the window's origin turns it into root coordinates: origin
    // 100 and px 40 give 140. The outputs are written only on success.
    gdk_window_get_device_position(topWindow, pointer, &px, &py, nullptr);
    int cx = 0, cy = 0;
    if (!gtk_widget_translate_coordinates(top, control, px, py, &cx, &cy))
        return false;
    if (cx < 0 || cy < 0 || cx >= gtk_widget_get_allocated_width(control) ||
        cy >= gtk_widget_get_allocated_height(control))
        return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(topWindow, &ox, &oy);
    screenX = ox + px;
    screenY = oy + py;
    return true;
}

} // namespace

void LWindow::AddTool(GtkWidget* control, const char* text, const LToolRect* rect, const LKeyToCommandMap* keys,
                      int keyCount)
{
    if (control == nullptr)
        return;
    const int id = GetControlId(control);
    std::string tip = text != nullptr ? text : "";
    for (int i = 0; keys != nullptr && i < keyCount; ++i) {
        // The first key bound to the control's id is appended: "Save" with a key described as
        // Ctrl+S becomes "Save (Ctrl+S)".
        if (keys[i].command != id)
            continue;
        char description[LKey::kDescriptionBytes];
        keys[i].key.GetDescription(description);
        tip += " (";
        tip += description;
        tip += ")";
        break;
    }
    int screenX = 0, screenY = 0;
    // The bubble is run at once, and only without a hot area and with the pointer already over the
    // control; otherwise the tip is stored for later queries. Clearing the stored tip first keeps
    // the toolkit's tooltip from appearing as well.
    if (rect == nullptr && ShowsBubbleTip(control) && PointerOver(control, screenX, screenY)) {
        ClearTip(control);
        _BubbleTipRun(control, tip.c_str(), screenX, screenY + kToolTipBelowPointerPixels, nullptr);
    } else {
        SetTip(control, tip, rect);
    }
    SetAccessibleDescription(control, tip.c_str());
}

// The result counts the entries walked, even those whose id has no control: three entries with one
// missing still give 3, and a null list gives 0.
int LWindow::AddTools(const ToolListItem* items, int count, const LKeyToCommandMap* keys, int keyCount)
{
    int walked = 0;
    for (; items != nullptr && walked < count; ++walked)
        if (GtkWidget* control = FindControl(items[walked].id))
            AddTool(control, items[walked].text, nullptr, keys, keyCount);
    return walked;
}

void LWindow::RemoveTool(GtkWidget* control)
{
    if (control == nullptr)
        return;
    ClearTip(control);
    if (ShowsBubbleTip(control)) {
        // The bubble is hidden on the control's own window, which may differ from this one; this
        // window is used when no parent is found.
        LWindow* owner = GetControlParent(control);
        (owner != nullptr ? owner : this)->BubbleTipHide();
    }
    SetAccessibleDescription(control, "");
}

bool LWindow::ShowTool(GtkWidget* control)
{
    // A tip that was run as a bubble leaves no stored text, so the result is false for it.
    if (control == nullptr || GetToolText(control)[0] == 0)
        return false;
    gtk_widget_trigger_tooltip_query(control);
    return true;
}

void LWindow::UpdateToolRect(GtkWidget* control, const LToolRect& rect)
{
    // Only a tip with text gets a new area; the old area is deleted by the destroy function it was
    // stored with.
    if (control == nullptr || GetToolText(control)[0] == 0)
        return;
    g_object_set_data_full(G_OBJECT(control), kTagTipRect, new LToolRect(rect),
                           [](gpointer p) { delete static_cast<LToolRect*>(p); });
}

// Never returns null. The text belongs to the control, so the pointer goes stale once the tip is
// set again or cleared.
const char* LWindow::GetToolText(GtkWidget* control)
{
    const char* text = control != nullptr ? static_cast<const char*>(g_object_get_data(G_OBJECT(control), kTagTip))
                                          : nullptr;
    return text != nullptr ? text : "";
}

void LWindow::PopupControlDataInvalid(int id, const char* message, const char* title)
{
    GtkWidget* control = FindControl(id);
    if (control == nullptr)
        return;
    _SetFocus(control);
    _BubbleTipRun(control, message, -1, -1, title);
}
