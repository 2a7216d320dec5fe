/*
 * Keeps control ids and owning windows as data on the widgets, so a lookup climbs from a widget to
 * its window and then lets that window search downwards.
 */
#include "LControlLookup.h"

#include "LWindow.h"

namespace {

constexpr const char* kTagControlId = "orvs";
constexpr const char* kTagThisWindow = "Thiw";

} // namespace

GtkWidget* LFindControlById(GtkWidget* root, int id)
{
    // The window's own search: level by level, never into another window.
    if (root == nullptr)
        return nullptr;
    // Root is tested before its owner is looked up, so a match on root itself needs no owning
    // window.
    if (LWindow::GetControlId(root) == id)
        return root;
    LWindow* owner = LControlOwner(root);
    return owner != nullptr ? owner->FindControlHandle(root, id) : nullptr;
}

int LControlIdOf(GtkWidget* widget)
{
    return LWindow::GetControlId(widget);
}

void LSetControlId(GtkWidget* widget, int id)
{
    g_object_set_data(G_OBJECT(widget), kTagControlId, GINT_TO_POINTER(id));
}

LWindow* LControlOwner(GtkWidget* widget)
{
    for (GtkWidget* w = widget; w != nullptr; w = gtk_widget_get_parent(w))
        if (void* window = g_object_get_data(G_OBJECT(w), kTagThisWindow))
            return static_cast<LWindow*>(window);
    return nullptr;
}
