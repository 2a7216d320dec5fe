#pragma once
// The menu bar's items by command id: the item itself, and its label.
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

// The item of command in shell's menus and their submenus, or null.
inline GtkWidget* MenuItemOf(GtkWidget* shell, int command)
{
    if (shell == nullptr)
        return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
        if (!GTK_IS_MENU_ITEM(l->data))
            continue;
        if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(l->data), "vorn-menu-command")) == command)
            found = GTK_WIDGET(l->data);
        else
            found = MenuItemOf(gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data)), command);
    }
    g_list_free(children);
    return found;
}
