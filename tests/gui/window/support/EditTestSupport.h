#pragma once
// The text control tests: a shown window whose keys go through GTK's key
// path, typing and shortcut keys, a clipboard of the test's own, and the
// Cut/Copy/Paste menu driven while it is open.

#include "Clipboard.h"
#include "LClipboard.h"
#include "LTypedClipboard.h"
#include "LStringLongTemplate.h"
#include "support/ControlTestWindow.h"
#include "support/KeyTestSupport.h"

#include <array>
#include <string>
#include <unistd.h>

// GTK's own input method, so that typed keys become text the same way on
// every machine.
#define REQUIRE_EDIT_GUI()                                                                                          \
    do {                                                                                                            \
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);                                                        \
        REQUIRE_GUI();                                                                                              \
    } while (0)

// Other test programs share the display: a clipboard of our own.
inline void UsePrivateClipboard()
{
    platform::Clipboard::SetSelection(("VORN_EDIT_TEST_" + std::to_string(getpid())).c_str());
}

class EditTestWindow : public ControlTestWindow {
public:
    bool OpenShown(int width, int height)
    {
        CreateResizableModelessWindow(width, height);
        bOpen = true;
        return ShowAndMap(*this);
    }
    void Focus(int id) { _SetFocus(FindControl(id)); }
    GtkWidget* Focused() const { return gtk_window_get_focus(GTK_WINDOW(GetGtkWindow())); }

    // One key press and its release, handled before this returns.
    void Key(unsigned keyval, unsigned modifiers = 0)
    {
        SendKey(*this, keyval, modifiers, true, [] { return true; });
        SendKey(*this, keyval, modifiers, false, [] { return true; });
    }
    void Ctrl(char c) { Key(gdk_unicode_to_keyval(static_cast<unsigned char>(c)), GDK_CONTROL_MASK); }
    // Types ASCII text key by key.
    void Type(const char* text)
    {
        for (const char* p = text; *p != 0; ++p)
            Key(*p == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(static_cast<unsigned char>(*p)));
    }
    std::string Text(int id) const
    {
        LStringLongTemplate<char> text;
        _InputOrEditGetText(FindControl(id), text);
        return text.c_str();
    }
    GtkTextBuffer* Buffer(int id) const { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(FindControl(id))); }
    void SelectChars(int id, int start, int end)
    {
        GtkWidget* control = FindControl(id);
        if (GTK_IS_ENTRY(control)) {
            gtk_editable_select_region(GTK_EDITABLE(control), start, end);
            return;
        }
        GtkTextIter s, e;
        gtk_text_buffer_get_iter_at_offset(Buffer(id), &s, start);
        gtk_text_buffer_get_iter_at_offset(Buffer(id), &e, end);
        gtk_text_buffer_select_range(Buffer(id), &s, &e);
    }
    int Count(int command) const { return int(std::count(commands.begin(), commands.end(), command)); }
};

// What the context menu offered: Cut, Copy, Paste enabled.
using MenuOffer = std::array<bool, 3>;

// Opens the Cut/Copy/Paste menu of control id, records what it offers and
// chooses item (0 Cut, 1 Copy, 2 Paste; -1 closes it); the menu's result.
inline bool RunContextMenu(LWindow& window, int id, int item, MenuOffer& offer)
{
    struct Drive {
        GtkWidget* control;
        int item;
        MenuOffer* offer;
        bool seen = false;
    } drive { window.FindControl(id), item, &offer };
    offer = { false, false, false };
    const guint source = g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            auto* d = static_cast<Drive*>(data);
            GList* menus = gtk_menu_get_for_attach_widget(d->control);
            if (menus == nullptr || !gtk_widget_get_visible(GTK_WIDGET(menus->data)))
                return G_SOURCE_CONTINUE;
            GtkWidget* menu = GTK_WIDGET(menus->data);
            GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
            int i = 0;
            GtkWidget* chosen = nullptr;
            for (GList* l = items; l != nullptr && i < 3; l = l->next, ++i) {
                (*d->offer)[size_t(i)] = gtk_widget_get_sensitive(GTK_WIDGET(l->data));
                if (i == d->item)
                    chosen = GTK_WIDGET(l->data);
            }
            g_list_free(items);
            d->seen = true;
            if (chosen != nullptr)
                gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), chosen, TRUE);
            else
                gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
            return G_SOURCE_REMOVE;
        },
        &drive);
    const bool changed = window._DisplayInputOrSimpleTextContextMenu(id);
    if (!drive.seen)
        g_source_remove(source);
    EXPECT_TRUE(drive.seen) << "the menu never showed";
    return changed;
}

inline std::string ClipboardText()
{
    LStringLongTemplate<char> text;
    LClipboardPasteText(text);
    return text.c_str();
}
