/*
 * Builds a dialog's window and controls from a layout record or an interface file, then runs it
 * modally over a parent. The opening methods create first and return false without running when
 * that fails; otherwise they end in RunOver, which sets the parent window, centres if asked and
 * calls the virtual _Run. An interface file serves only as a template: its widgets are read,
 * matching controls are added to this window, and the described window is destroyed.
 */
#include "LDialog.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Interface files are resources of the program under this path.
constexpr const char* kInterfaceResourceFormat = "/org/vorn/dj/ui/%s.ui";

} // namespace

// The interface files compiled in (registered by the generated code; the
// reference keeps that code in the program).
extern "C" GResource* vorn_ui_get_resource(void);

void DlgGendlgBLANK(LDialog&, int, int, bool) { }

bool LDialog::_Run()
{
    SetModal();
    return LWindow::_Run();
}

bool LDialog::CreateFromDUD(const OpenGenData& data)
{
    if (!CreateUtilityWindow(data.width, data.height))
        return false;
    SetCaption(data.title);
    SetWindowCloseButton(data.closeBox);
    // The root group that radio buttons outside smaller groups belong to.
    AddRadioButtonGroup(kNoControlId, nullptr, 0, 0, data.width, data.height);
    // The builder adds its controls at offset 0, 0, the layout's own positions, and is asked for
    // the standard buttons too. A null builder leaves the window without controls of its own.
    if (data.builder != nullptr)
        data.builder(*this, 0, 0, true);
    LayoutOkCancelHelp(0, 0, data.width, data.height);
    return true;
}

bool LDialog::RunOver(LWindow* parent, bool centre)
{
    SetParentWindow(parent);
    if (centre)
        CenterDialog();
    return _Run();
}

bool LDialog::Open(LWindow* parent, const OpenGenData& data)
{
    if (!CreateFromDUD(data))
        return false;
    return RunOver(parent, true);
}

bool LDialog::Open(LWindow& parent, const OpenGenData& data)
{
    if (!CreateFromDUD(data))
        return false;
    // This call is all that sets the overload apart: passing a window object records it as parent,
    // passing its address does not.
    SetParent(&parent);
    return RunOver(&parent, true);
}

bool LDialog::Open(LWindow* parent, const char* uiName, const char* windowName)
{
    if (!CreateFromInterfaceFile(uiName, windowName))
        return false;
    return RunOver(parent, false);
}

bool LDialog::OpenBlankNonResizable(LWindow* parent, int halfWidth, int halfHeight)
{
    // The halves are doubled into the client size, so 200 and 200 give a window of 400 by 400.
    if (!CreateNonResizableModalWindow(2 * halfWidth, 2 * halfHeight))
        return false;
    return RunOver(parent, true);
}

bool LDialog::OpenModal(LWindow* parent, int width, int height)
{
    if (!CreateNonResizableModalWindow(width, height))
        return false;
    return RunOver(parent, false);
}

// ---- interface files --------------------------------------------------------

namespace {

// A control's id is its widget name: a number, or "ok", "cancel", "help".
int ControlIdFromName(GtkWidget* widget)
{
    const char* name = gtk_widget_get_name(widget);
    if (name == nullptr)
        return kNoControlId;
    if (std::strcmp(name, "ok") == 0)
        return kIdOk;
    if (std::strcmp(name, "cancel") == 0)
        return kIdCancel;
    if (std::strcmp(name, "help") == 0)
        return kIdHelp;
    char* end = nullptr;
    const long id = std::strtol(name, &end, 10);
    // The whole name has to be a number: "12" gives 12, while "12a" stops at the letter and gives
    // no id. A widget without a name reports its class name, such as "GtkLabel", and so gets no id
    // either.
    return end != name && *end == 0 ? int(id) : kNoControlId;
}

} // namespace

// The file describes the window (title, default size) and a GtkFixed of
// standard widgets with their sizes requested; each becomes the matching
// control of ours at the same place.
bool LDialog::CreateFromInterfaceFile(const char* uiName, const char* windowName)
{
    // A window that exists already is only shown again; the false result keeps the opener from
    // running it a second time.
    if (HasWindow() || GetRootView() != nullptr) {
        ShowWindow(true);
        return false;
    }
    // The name fills a single component of the resource path, so one containing a slash is
    // refused.
    if (uiName == nullptr || windowName == nullptr || std::strchr(uiName, '/') != nullptr)
        return false;
    if (vorn_ui_get_resource() == nullptr)
        return false;
    char path[300];
    std::snprintf(path, sizeof path, kInterfaceResourceFormat, uiName);
    GtkBuilder* builder = gtk_builder_new();
    GError* error = nullptr;
    if (!gtk_builder_add_from_resource(builder, path, &error)) {
        g_clear_error(&error);
        g_object_unref(builder);
        return false;
    }
    GObject* object = gtk_builder_get_object(builder, windowName);
    if (object == nullptr || !GTK_IS_WINDOW(object)) {
        g_object_unref(builder);
        return false;
    }
    GtkWindow* described = GTK_WINDOW(object);
    int width = 0, height = 0;
    gtk_window_get_default_size(described, &width, &height);
    // GTK reports -1 for a default size the file leaves unset, so such a file is refused here.
    if (width <= 0 || height <= 0 || !CreateNonResizableModalWindow(width, height)) {
        // GTK holds its own reference to a top-level window, so releasing the builder alone would
        // not free it.
        gtk_widget_destroy(GTK_WIDGET(described));
        g_object_unref(builder);
        return false;
    }
    SetCaption(gtk_window_get_title(described));
    SetWindowCloseButton(gtk_window_get_deletable(described));
    GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(described));
    // The list is ours to free but the widgets in it stay the container's. A window whose child is
    // not a GtkFixed gives an empty list and ends up without controls, still returning true.
    GList* children = fixed != nullptr && GTK_IS_FIXED(fixed) ? gtk_container_get_children(GTK_CONTAINER(fixed)) : nullptr;
    for (GList* l = children; l != nullptr; l = l->next) {
        GtkWidget* w = GTK_WIDGET(l->data);
        int x = 0, y = 0, cw = 0, ch = 0;
        gtk_container_child_get(GTK_CONTAINER(fixed), w, "x", &x, "y", &y, nullptr);
        gtk_widget_get_size_request(w, &cw, &ch);
        const int id = ControlIdFromName(w);
        // GtkCheckButton derives from GtkButton, so it has to be tested first or check boxes would
        // become push buttons.
        if (GTK_IS_CHECK_BUTTON(w)) {
            AddCheckBox(id, gtk_button_get_label(GTK_BUTTON(w)), x, y, cw, ch);
        } else if (GTK_IS_BUTTON(w)) {
            // Only OK and Cancel have adders of their own here; a help button takes the general
            // path with kIdHelp.
            if (id == kIdOk)
                AddOkButton(gtk_button_get_label(GTK_BUTTON(w)), x, y, cw);
            else if (id == kIdCancel)
                AddCancelButton(gtk_button_get_label(GTK_BUTTON(w)), x, y, cw);
            else
                AddButton(id, gtk_button_get_label(GTK_BUTTON(w)), false, x, y, cw, ch);
        } else if (GTK_IS_LABEL(w)) {
            AddStatic(id, gtk_label_get_text(GTK_LABEL(w)), x, y, cw, ch);
        } else if (GTK_IS_ENTRY(w)) {
            _AddEditText(id, gtk_entry_get_text(GTK_ENTRY(w)), x, y, cw, ch);
        } else if (GTK_IS_SEPARATOR(w)) {
            AddHLine(id, x, y, cw);
        } else if (GTK_IS_PROGRESS_BAR(w)) {
            _AddProgressBar(id, x, y, cw);
        }
    }
    g_list_free(children);
    // The strings handed to the adders belong to these widgets, so the described window has to
    // live until the loop is over.
    gtk_widget_destroy(GTK_WIDGET(described));
    g_object_unref(builder);
    return true;
}
