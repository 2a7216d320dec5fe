#include "LControlLookup.h"

namespace {

constexpr const char* kTagControlId = "orvs";
constexpr const char* kTagThisWindow = "Thiw";

GtkWidget* FindIn(GtkWidget* widget, int id)
{
    if (LControlIdOf(widget) == id)
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget* found = nullptr;
    struct Search {
        int id;
        GtkWidget** found;
    } search { id, &found };
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (*s->found == nullptr)
                *s->found = FindIn(child, s->id);
        },
        &search);
    return found;
}

} // namespace

GtkWidget* LFindControlById(GtkWidget* root, int id)
{
    return root == nullptr ? nullptr : FindIn(root, id);
}

int LControlIdOf(GtkWidget* widget)
{
    // As panes store theirs: the id itself, no data meaning none.
    gpointer stored = g_object_get_data(G_OBJECT(widget), kTagControlId);
    return stored == nullptr ? -1 : GPOINTER_TO_INT(stored);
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
