#pragma once
// The label of the menu bar's item with a command id, "" when none.
#include "LMenu.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

inline std::string MenuItemText(int command)
{
    std::vector<GtkWidget*> stack = { LMainMenu::GetMenuBar() };
    while (!stack.empty()) {
        GtkWidget* shell = stack.back();
        stack.pop_back();
        GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
        std::string found;
        for (GList* l = children; l != nullptr; l = l->next) {
            if (!GTK_IS_MENU_ITEM(l->data))
                continue;
            if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(l->data), "vorn-menu-command")) == command)
                found = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
            if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data)))
                stack.push_back(submenu);
        }
        g_list_free(children);
        if (!found.empty())
            return found;
    }
    return {};
}
