#pragma once
// Pop-up menus as a right click opens them: the menu goes up while the
// click is being handled (the toolkit takes it as the menu's trigger), and
// a choice activates its item and closes the menu.

#include "LMenu.h"
#include "WindowTestSupport.h"

#include <gtk/gtk.h>

// Opens a one-item menu with command over owner (for control when given)
// from a right click on owner's window; the item, or null.
inline GtkWidget* PopUpFromRightClick(LWindow& owner, int command, GtkWidget* control = nullptr)
{
    GtkWidget* menu = gtk_menu_new();
    LMenu::AddItem(menu, command, "Choice");
    struct Request {
        LWindow* owner;
        GtkWidget* menu;
        GtkWidget* control;
    } request { &owner, menu, control };
    GtkWidget* top = gtk_widget_get_toplevel(owner.GetRootView());
    const gulong handler = g_signal_connect(top, "button-press-event",
                                            G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer data) -> gboolean {
                                                auto* r = static_cast<Request*>(data);
                                                LMenu::Popup(*r->owner, r->menu, r->control);
                                                return TRUE;
                                            }),
                                            &request);
    GdkWindow* window = gtk_widget_get_window(top);
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.button = 3;
    event->button.x = 5;
    event->button.y = 5;
    event->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
    gtk_main_do_event(event);
    gdk_event_free(event);
    g_signal_handler_disconnect(top, handler);
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    GtkWidget* item = items != nullptr ? GTK_WIDGET(items->data) : nullptr;
    g_list_free(items);
    return item;
}

// Chooses item of the open pop-up menu.
inline void ChoosePopUpItem(GtkWidget* item)
{
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    if (GtkWidget* open = LMenu::GetOpenPopup())
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(open));
}
