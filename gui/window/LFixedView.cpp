#include "LFixedView.h"

#include <algorithm>
#include <vector>

namespace {

struct Child {
    GtkWidget* widget;
    GdkRectangle rect;
};

struct LFixedViewObject {
    GtkContainer parent;
    std::vector<Child>* children;
};

struct LFixedViewObjectClass {
    GtkContainerClass parent_class;
};

G_DEFINE_TYPE(LFixedViewObject, l_fixed_view, GTK_TYPE_CONTAINER)

LFixedViewObject* AsView(GtkWidget* widget)
{
    return reinterpret_cast<LFixedViewObject*>(widget);
}

Child* Find(LFixedViewObject* view, GtkWidget* child)
{
    for (Child& c : *view->children)
        if (c.widget == child)
            return &c;
    return nullptr;
}

void AllocateChild(GtkWidget* widget, const Child& c)
{
    GtkAllocation own;
    gtk_widget_get_allocation(widget, &own);
    // Children need their size asked before they are allocated.
    int minW = 0, minH = 0;
    gtk_widget_get_preferred_width(c.widget, &minW, nullptr);
    gtk_widget_get_preferred_height(c.widget, &minH, nullptr);
    GtkAllocation a { own.x + c.rect.x, own.y + c.rect.y, std::max(c.rect.width, 1), std::max(c.rect.height, 1) };
    // A scale or a scrolled view squeezed below its smallest size cannot be
    // drawn (the toolkit complains and draws it broken): until its place is
    // large enough it is given that size but not shown.
    if (GTK_IS_RANGE(c.widget) || GTK_IS_SCROLLED_WINDOW(c.widget)) {
        const bool fits = a.width >= minW && a.height >= minH;
        if (gtk_widget_get_child_visible(c.widget) != fits)
            gtk_widget_set_child_visible(c.widget, fits);
        a.width = std::max(a.width, minW);
        a.height = std::max(a.height, minH);
    } else if (GTK_IS_BUTTON(c.widget)) {
        // A button squeezed below its frame and padding is drawn broken;
        // it keeps its smallest size and stays where it was placed.
        a.width = std::max(a.width, minW);
        a.height = std::max(a.height, minH);
    }
    gtk_widget_size_allocate(c.widget, &a);
}

void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation)
{
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_has_window(widget) && gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                               allocation->height);
    for (const Child& c : *AsView(widget)->children)
        AllocateChild(widget, c);
}

// The view asks for no size of its own: the window's size decides.
void PreferredSize(GtkWidget*, gint* minimum, gint* natural)
{
    *minimum = 0;
    *natural = 0;
}

void PreferredSizeForSize(GtkWidget*, gint, gint* minimum, gint* natural)
{
    *minimum = 0;
    *natural = 0;
}

// Always asked height for width: a view whose children are all of constant
// size would otherwise leave an empty window at the toolkit's 200-pixel
// guess instead of the size it was given.
GtkSizeRequestMode RequestMode(GtkWidget*)
{
    return GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void Add(GtkContainer* container, GtkWidget* child)
{
    LFixedViewPut(GTK_WIDGET(container), child, 0, 0, 1, 1);
}

void Remove(GtkContainer* container, GtkWidget* child)
{
    auto* children = reinterpret_cast<LFixedViewObject*>(container)->children;
    auto it = std::find_if(children->begin(), children->end(), [&](const Child& c) { return c.widget == child; });
    if (it == children->end())
        return;
    const bool wasVisible = gtk_widget_get_visible(child);
    children->erase(it);
    gtk_widget_unparent(child);
    if (wasVisible)
        gtk_widget_queue_resize(GTK_WIDGET(container));
}

void Forall(GtkContainer* container, gboolean, GtkCallback callback, gpointer data)
{
    // The callback may remove the child it is given.
    std::vector<GtkWidget*> widgets;
    for (const Child& c : *reinterpret_cast<LFixedViewObject*>(container)->children)
        widgets.push_back(c.widget);
    for (GtkWidget* w : widgets)
        callback(w, data);
}

gboolean Draw(GtkWidget* widget, cairo_t* cr)
{
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    gtk_render_background(style, cr, 0, 0, gtk_widget_get_allocated_width(widget),
                          gtk_widget_get_allocated_height(widget));
    return GTK_WIDGET_CLASS(l_fixed_view_parent_class)->draw(widget, cr);
}

void Finalize(GObject* object)
{
    delete reinterpret_cast<LFixedViewObject*>(object)->children;
    G_OBJECT_CLASS(l_fixed_view_parent_class)->finalize(object);
}

void l_fixed_view_class_init(LFixedViewObjectClass* klass)
{
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    objectClass->finalize = Finalize;
    GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->size_allocate = SizeAllocate;
    widgetClass->get_preferred_width = PreferredSize;
    widgetClass->get_preferred_height = PreferredSize;
    widgetClass->get_preferred_height_for_width = PreferredSizeForSize;
    widgetClass->get_preferred_width_for_height = PreferredSizeForSize;
    widgetClass->get_request_mode = RequestMode;
    widgetClass->draw = Draw;
    GtkContainerClass* containerClass = GTK_CONTAINER_CLASS(klass);
    containerClass->add = Add;
    containerClass->remove = Remove;
    containerClass->forall = Forall;
    gtk_widget_class_set_css_name(widgetClass, "vornview");
}

void l_fixed_view_init(LFixedViewObject* view)
{
    view->children = new std::vector<Child>;
    gtk_widget_set_has_window(GTK_WIDGET(view), FALSE);
}

} // namespace

GtkWidget* LFixedViewNew()
{
    return GTK_WIDGET(g_object_new(l_fixed_view_get_type(), nullptr));
}

bool LFixedViewIsFixedView(GtkWidget* widget)
{
    return widget != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(widget, l_fixed_view_get_type());
}

void LFixedViewPut(GtkWidget* view, GtkWidget* child, int x, int y, int width, int height)
{
    if (!LFixedViewIsFixedView(view) || Find(AsView(view), child) != nullptr)
        return;
    AsView(view)->children->push_back({ child, { x, y, width, height } });
    gtk_widget_set_parent(child, view);
}

void LFixedViewMove(GtkWidget* view, GtkWidget* child, int x, int y, int width, int height)
{
    if (!LFixedViewIsFixedView(view))
        return;
    if (Child* c = Find(AsView(view), child)) {
        c->rect = { x, y, width, height };
        if (gtk_widget_get_visible(child) && gtk_widget_get_visible(view)) {
            gtk_widget_queue_resize(view);
            // A move made while the window lays itself out (a layout run
            // from its size change) would wait for a resize that never
            // comes: the child takes its place at once.
            if (gtk_widget_get_allocated_width(view) > 1)
                AllocateChild(view, *c);
        }
    }
}

bool LFixedViewGetRect(GtkWidget* view, GtkWidget* child, GdkRectangle& rect)
{
    if (!LFixedViewIsFixedView(view))
        return false;
    if (Child* c = Find(AsView(view), child)) {
        rect = c->rect;
        return true;
    }
    return false;
}
