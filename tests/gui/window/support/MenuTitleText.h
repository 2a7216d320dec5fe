#pragma once
// A menu item's label as the user reads it: the mnemonic marks the menu bar
// picks for its titles taken out ("Ed_it" reads "Edit", "a__b" "a_b").
#include <gtk/gtk.h>

#include <string>

inline std::string MenuTitleText(GtkWidget* item)
{
    std::string text;
    for (const char* c = gtk_menu_item_get_label(GTK_MENU_ITEM(item)); c != nullptr && *c != 0; ++c) {
        if (*c != '_')
            text += *c;
        else if (c[1] == '_')
            text += *++c;
    }
    return text;
}
