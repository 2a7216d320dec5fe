// Tab controls: a notebook whose pages are empty, so that only its tabs show.
#include "LControlFlags.h"
#include "LTextCopy.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>

// Drives a GtkNotebook as a bare row of tabs and turns its page switches into window commands.
// Inserting, removing and clearing tabs hold a ChangingTabs scope, which raises this shared flag
// so that OnSwitchPage stays silent; TABSetCurSel holds none, so its switches do run commands. The
// public functions count tabs from 0, while _TABInsertTab and _TABRemoveTab count from 1. TABInit
// has to run before switches are reported, as it connects the handlers.
bool LWindow::bIsChangingTabControl = false;

namespace {

constexpr uint32_t kTagBeforeChange = uint32_t(LFourChar("TABc"));
constexpr uint32_t kTagAfterChange = uint32_t(LFourChar("TABs"));

GtkNotebook* NotebookOf(const LWindow& window, int id)
{
    GtkWidget* control = window.FindControl(id);
    return control != nullptr && GTK_IS_NOTEBOOK(control) ? GTK_NOTEBOOK(control) : nullptr;
}

// Program changes to the tabs run no commands, even when the toolkit moves
// the selection because of them.
class ChangingTabs {
public:
    // The earlier value is kept and restored instead of plain false, so an inner scope does not
    // end the silence of an outer one.
    ChangingTabs() : was(LWindow::bIsChangingTabControl) { LWindow::bIsChangingTabControl = true; }
    ~ChangingTabs() { LWindow::bIsChangingTabControl = was; }
    ChangingTabs(const ChangingTabs&) = delete;
    ChangingTabs& operator=(const ChangingTabs&) = delete;

private:
    bool was;
};

// Connected twice by TABInit: with null data it runs before the notebook changes its page, with 1
// after it. The first command therefore still finds the old tab current, the second the new one.
void OnSwitchPage(GtkNotebook* notebook, GtkWidget*, guint, gpointer after)
{
    if (LWindow::bIsChangingTabControl)
        return;
    LWindow::CheckAndHandleControlEvent(after != nullptr ? kTagAfterChange : kTagBeforeChange, GTK_WIDGET(notebook));
}

} // namespace

void LWindow::_TABInsertTab(_GtkWidget* control, const char* caption, int position)
{
    if (control == nullptr || !GTK_IS_NOTEBOOK(control))
        return;
    ChangingTabs changing;
    GtkNotebook* notebook = GTK_NOTEBOOK(control);
    const int count = gtk_notebook_get_n_pages(notebook);
    const int selected = gtk_notebook_get_current_page(notebook);
    // Out-of-range positions are clamped: with three tabs, 0 becomes 1 and 9 becomes 4, the place
    // after the last.
    const int target = position <= 1 ? 1 : std::min(position, count + 1);
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // GtkNotebook refuses to switch to a page whose child is hidden, so the empty box is shown
    // first.
    gtk_widget_show(page);
    gtk_notebook_insert_page(notebook, page, gtk_label_new(caption != nullptr ? caption : ""), target - 1);
    // The selected tab keeps its number, as callers that track it by number expect.
    if (selected >= 0)
        gtk_notebook_set_current_page(notebook, selected);
}

// The position counts from 1 and is clamped, so an out-of-range one removes the nearest tab: with
// three tabs, 9 removes the third.
void LWindow::_TABRemoveTab(_GtkWidget* control, int position)
{
    if (control == nullptr || !GTK_IS_NOTEBOOK(control))
        return;
    ChangingTabs changing;
    GtkNotebook* notebook = GTK_NOTEBOOK(control);
    const int count = gtk_notebook_get_n_pages(notebook);
    if (count == 0)
        return;
    gtk_notebook_remove_page(notebook, std::max(1, std::min(position, count)) - 1);
}

void LWindow::TABInit(int id)
{
    GtkNotebook* notebook = NotebookOf(*this, id);
    if (notebook == nullptr)
        return;
    TABClear(id);
    // The mark keeps a repeated TABInit from connecting again, which would run each command twice
    // per switch.
    if (g_object_get_data(G_OBJECT(notebook), "vorn-tab-handlers") == nullptr) {
        g_signal_connect(notebook, "switch-page", G_CALLBACK(OnSwitchPage), nullptr);
        g_signal_connect_after(notebook, "switch-page", G_CALLBACK(OnSwitchPage), GINT_TO_POINTER(1));
        g_object_set_data(G_OBJECT(notebook), "vorn-tab-handlers", GINT_TO_POINTER(1));
    }
}

// Replaces all tabs with the captions, in order, up to the closing null pointer. No commands run
// for it.
void LWindow::TABInit(int id, const char* const* captions)
{
    TABInit(id);
    GtkWidget* control = FindControl(id);
    for (int i = 0; captions != nullptr && captions[i] != nullptr; ++i)
        _TABInsertTab(control, captions[i], i + 1);
}

int LWindow::TABGetCount(int id) const
{
    GtkNotebook* notebook = NotebookOf(*this, id);
    return notebook != nullptr ? gtk_notebook_get_n_pages(notebook) : 0;
}

void LWindow::TABInsertTab(int id, const char* caption, int position)
{
    _TABInsertTab(FindControl(id), caption, position + 1);
}

void LWindow::TABRemoveTab(int id, int position)
{
    _TABRemoveTab(FindControl(id), position + 1);
}

void LWindow::TABClear(int id)
{
    GtkNotebook* notebook = NotebookOf(*this, id);
    if (notebook == nullptr)
        return;
    ChangingTabs changing;
    // Page -1 means the last one, so the tabs go from the end.
    while (gtk_notebook_get_n_pages(notebook) > 0)
        gtk_notebook_remove_page(notebook, -1);
}

int LWindow::TABGetCurSel(int id) const
{
    GtkNotebook* notebook = NotebookOf(*this, id);
    return notebook != nullptr ? gtk_notebook_get_current_page(notebook) : -1;
}

void LWindow::TABSetCurSel(int id, int position)
{
    GtkNotebook* notebook = NotebookOf(*this, id);
    // The range check matters for negative numbers, which GTK would take as the last page.
    if (notebook != nullptr && position >= 0 && position < gtk_notebook_get_n_pages(notebook))
        gtk_notebook_set_current_page(notebook, position);
}

// The buffer must hold kControlTextBytes; a missing control or tab leaves it empty.
char* LWindow::TABGetText(int id, int position, char* buffer) const
{
    if (buffer == nullptr)
        return nullptr;
    buffer[0] = '\0';
    GtkNotebook* notebook = NotebookOf(*this, id);
    if (notebook == nullptr || position < 0 || position >= gtk_notebook_get_n_pages(notebook))
        return buffer;
    const char* text = gtk_notebook_get_tab_label_text(notebook, gtk_notebook_get_nth_page(notebook, position));
    CopyOnCharacterBoundary(buffer, kControlTextBytes, text != nullptr ? text : "");
    return buffer;
}

// Runs the after-change command directly, without moving the selection.
void LWindow::HandleTABSelChange(int id, int command)
{
    HandleControlEvent(kTagAfterChange, id, command);
}
