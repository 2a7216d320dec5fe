/*
 * Runs a dialog's tab control with a GTK notebook that supplies only the tabs and frame, while
 * derived classes show the real pages. _AddTabControl builds the notebook inside a pane, and
 * InitTabView then connects its page signal and selects the first page to show. A user's click
 * goes through OnTabClicked, which leaves the old page before showing the new one. Selection from
 * code goes through SetTabValue, which silences the signal, and then calls _SwitchToTab directly.
 */
#include "LTabView.h"

#include "LFixedView.h"

#include <gtk/gtk.h>

namespace {

// The toolkit's notebook inside the tab control's pane: its pages are empty,
// only its tabs and frame show; the dialog's page panes lie over it.
GtkWidget* NotebookOf(GtkWidget* tabControl)
{
    if (tabControl == nullptr || !GTK_IS_CONTAINER(tabControl))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(tabControl));
    GtkWidget* notebook = nullptr;
    for (GList* l = children; l != nullptr && notebook == nullptr; l = l->next)
        if (GTK_IS_NOTEBOOK(l->data))
            notebook = GTK_WIDGET(l->data);
    // Only the list is freed; the widgets in it still belong to the container.
    g_list_free(children);
    return notebook;
}

// The provider for the widget and everything inside it.
void ApplyCss(GtkWidget* widget, GtkStyleProvider* provider)
{
    // A provider added to one widget's style context does not reach its children, hence the walk
    // through the container.
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), provider,
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer p) {
            ApplyCss(child, static_cast<GtkStyleProvider*>(p));
        }, provider);
}

void OnSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer data)
{
    // Notebook pages count from 0 and tabs from 1, so page 0 is reported as tab 1.
    static_cast<LTabView*>(data)->OnTabClicked(page + 1);
}

} // namespace

LTabView::~LTabView()
{
    GtkWidget* notebook = NotebookOf(FindControl(kTabControlId));
    if (notebook != nullptr && handlerId != 0)
        g_signal_handler_disconnect(notebook, handlerId);
}

void LTabView::_AddTabControl(int x, int y, int width, int height, unsigned count, const char* const* titles)
{
    GtkWidget* pane = _AddUserPane(kTabControlId, x, y, width, height);
    if (pane == nullptr)
        return;
    GtkWidget* notebook = gtk_notebook_new();
    gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
    // Compact tabs (pages start 25 pixels below the control's top) over the
    // window's own background, which the page panes show.
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
                                    "notebook, notebook > stack { background-color: transparent; }"
                                    "notebook > header { padding: 0; }"
                                    "notebook > header > tabs > tab { min-height: 0; padding: 3px 12px; }",
                                    -1, nullptr);
    ApplyCss(notebook, GTK_STYLE_PROVIDER(provider));
    g_object_unref(provider);
    for (unsigned i = 0; i < count; ++i) {
        // The notebook has one tab per child, so each tab needs a page widget even though it stays
        // empty.
        GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        GtkWidget* label = gtk_label_new(titles != nullptr && titles[i] != nullptr ? titles[i] : "");
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), page, label);
    }
    LFixedViewPut(pane, notebook, 0, 0, width, height);
    gtk_widget_show_all(notebook);
}

void LTabView::_MoveTabControlPixels(int x, int y, int width, int height)
{
    GtkWidget* pane = FindControl(kTabControlId);
    if (pane == nullptr)
        return;
    MoveControlPixels(kTabControlId, x, y, width, height);
    if (GtkWidget* notebook = NotebookOf(pane))
        LFixedViewMove(pane, notebook, 0, 0, width, height);
    _RedrawControl(pane);
}

void LTabView::InitTabView(unsigned long tab)
{
    GtkWidget* notebook = NotebookOf(FindControl(kTabControlId));
    // The id doubles as the mark that the signal is connected, so a second InitTabView does not
    // make each click count twice.
    if (notebook != nullptr && handlerId == 0)
        handlerId = g_signal_connect(notebook, "switch-page", G_CALLBACK(OnSwitchPage), this);
    SetTabValue(tab);
    _SwitchToTab(tab);
}

void LTabView::SwitchToTab(unsigned long tab)
{
    SetTabValue(tab);
    _SwitchToTab(tab);
}

void LTabView::SetTabValue(unsigned long tab)
{
    GtkWidget* notebook = NotebookOf(FindControl(kTabControlId));
    // Tab 0 must stop here: it would become page -1, which GTK takes as the last page.
    if (notebook == nullptr || tab < 1)
        return;
    // Changing the page emits switch-page just as a click does. Unblocked, it would run
    // OnTabClicked, and the caller would then show the page a second time.
    if (handlerId != 0)
        g_signal_handler_block(notebook, handlerId);
    gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), int(tab) - 1);
    if (handlerId != 0)
        g_signal_handler_unblock(notebook, handlerId);
}

void LTabView::OnTabClicked(unsigned long tab)
{
    // This class only reads currentTab; it stays at 1 unless other code, such as a _SwitchToTab
    // override, updates it.
    if (tab == currentTab)
        return;
    // Taking the focus away first lets the focused field handle losing it while its page is still
    // the current one.
    if (GtkWidget* w = GetGtkWindow())
        gtk_window_set_focus(GTK_WINDOW(w), nullptr);
    _SwitchFromTab();
    _SwitchToTab(tab);
}
