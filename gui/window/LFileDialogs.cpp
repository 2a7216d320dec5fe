#include "LFileDialogs.h"

#include "LErrorNotice.h"
#include "LFileNavigationDialog.h"
#include "LBubbleTip.h"
#include "LWindow.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

int gOpenChoosers = 0;

struct ChooserRun {
    LFileNavigationDialog& dialog;
    GtkFileChooser* chooser = nullptr;
    // GTK's own chooser window where no portal runs: the filter the user
    // picks shows there at once, on the native object only at the end.
    GtkFileChooser* shown = nullptr;
    std::vector<GtkFileFilter*> filters; // owned by the chooser
    bool done = false;
    int response = GTK_RESPONSE_CANCEL;
};

GtkFileChooser* LiveChooser(const ChooserRun& run)
{
    return run.shown != nullptr ? run.shown : run.chooser;
}

int FilterIndex(const ChooserRun& run)
{
    GtkFileFilter* current = gtk_file_chooser_get_filter(LiveChooser(run));
    for (size_t i = 0; i < run.filters.size(); ++i)
        if (run.filters[i] == current)
            return int(i);
    return -1;
}

void OnResponse(GtkNativeDialog*, int response, gpointer data)
{
    auto* run = static_cast<ChooserRun*>(data);
    run->response = response;
    run->done = true;
}

// A save name follows the filter the user picks.
void OnFilterChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* run = static_cast<ChooserRun*>(data);
    const int index = FilterIndex(*run);
    if (index < 0)
        return;
    GtkFileChooser* live = LiveChooser(*run);
    char* current = run->dialog.Flags().open ? nullptr : gtk_file_chooser_get_current_name(live);
    std::string name = current != nullptr ? current : "";
    run->dialog.SetPullDownListSelection(index, name);
    if (current != nullptr && name != current)
        gtk_file_chooser_set_current_name(live, name.c_str());
    g_free(current);
}

GtkFileChooserAction ActionFor(const LFileNavigationFlags& flags)
{
    if (!flags.open)
        return GTK_FILE_CHOOSER_ACTION_SAVE;
    return flags.folders && !flags.files ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
}

// The message has no place of its own in the desktop's chooser: it follows
// the title.
std::string ChooserTitle(const LFileNavigationDialog& dialog)
{
    std::string title = dialog.Title();
    if (dialog.Message()[0] != '\0')
        title += title.empty() ? dialog.Message() : std::string(" \u2014 ") + dialog.Message();
    return title;
}

void AddFilters(ChooserRun& run)
{
    const LFileNavigationDialog& dialog = run.dialog;
    for (int i = 0; i < dialog.FilterCount(); ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, dialog.FilterName(i).c_str());
        for (const std::string& pattern : LFileNavigationDialog::SplitPatterns(dialog.FilterPatterns(i)))
            gtk_file_filter_add_pattern(filter, LFileNavigationDialog::CaseInsensitiveGlob(pattern).c_str());
        gtk_file_chooser_add_filter(run.chooser, filter); // takes the floating reference
        run.filters.push_back(filter);
    }
    if (dialog.CurrentFilter() >= 0 && dialog.CurrentFilter() < int(run.filters.size()))
        gtk_file_chooser_set_filter(run.chooser, run.filters[size_t(dialog.CurrentFilter())]);
}

// GTK's chooser windows on screen (the native object makes its window
// before it shows it).
std::vector<GtkFileChooser*> ShownChooserWindows()
{
    std::vector<GtkFileChooser*> shown;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            shown.push_back(GTK_FILE_CHOOSER(w->data));
    g_list_free(windows);
    return shown;
}

// The chooser window that came up since before, if it is GTK's.
GtkFileChooser* NewChooserWindow(const std::vector<GtkFileChooser*>& before)
{
    for (GtkFileChooser* chooser : ShownChooserWindows())
        if (std::find(before.begin(), before.end(), chooser) == before.end())
            return chooser;
    return nullptr;
}

LFileNavigationDialog::ChosenItem ItemOf(GFile* file)
{
    LFileNavigationDialog::ChosenItem item;
    char* path = g_file_get_path(file);
    char* shown = g_file_get_parse_name(file);
    item.isLocal = path != nullptr;
    item.path = path != nullptr ? path : "";
    item.shownName = shown != nullptr ? shown : "";
    g_free(path);
    g_free(shown);
    return item;
}

LFileNavigationDialog::Answer ReadAnswer(const ChooserRun& run)
{
    LFileNavigationDialog::Answer answer;
    answer.accepted = run.response == GTK_RESPONSE_ACCEPT;
    answer.filterIndex = FilterIndex(run);
    if (!answer.accepted)
        return answer;
    GSList* files = gtk_file_chooser_get_files(run.chooser);
    for (GSList* f = files; f != nullptr; f = f->next)
        answer.items.push_back(ItemOf(G_FILE(f->data)));
    g_slist_free_full(files, g_object_unref);
    return answer;
}

// The tip of the button that opened a chooser would otherwise stay in front
// of it while the chooser holds the loop.
void HideTipsForChooser(LWindow* parent)
{
    if (parent != nullptr)
        parent->GetBubbleTip().Hide(false);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (std::string_view(G_OBJECT_TYPE_NAME(w->data)) == "GtkTooltipWindow")
            gtk_widget_hide(GTK_WIDGET(w->data));
    g_list_free(windows);
}

// A closed chooser is destroyed a little later, not at once: the toolkit's
// chooser finishes folder and icon lookups it has started, and one that
// finishes after the chooser's widgets are gone writes into freed memory.
// Kept in a list so that one still waiting at the program's end is reachable.
constexpr guint kRetiredChooserMs = 2000;
std::vector<GtkFileChooserNative*> gRetiredChoosers;

gboolean DestroyRetiredChooser(gpointer data)
{
    auto* native = static_cast<GtkFileChooserNative*>(data);
    std::erase(gRetiredChoosers, native);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native));
    g_object_unref(native);
    return G_SOURCE_REMOVE;
}

LFileNavigationDialog::Answer RunChooser(LFileNavigationDialog& dialog, LWindow* parent)
{
    HideTipsForChooser(parent);
    LMenusHeld held;
    ++gOpenChoosers;
    const LFileNavigationFlags& flags = dialog.Flags();
    const std::string title = ChooserTitle(dialog);
    GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), LNoticeParent(parent),
                                                               ActionFor(flags), nullptr, nullptr);
    ChooserRun run{ dialog, GTK_FILE_CHOOSER(native), nullptr, {}, false, GTK_RESPONSE_CANCEL };
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_local_only(run.chooser, TRUE);
    gtk_file_chooser_set_select_multiple(run.chooser, dialog.multiple && flags.open);
    gtk_file_chooser_set_create_folders(run.chooser, flags.newFolder);
    gtk_file_chooser_set_do_overwrite_confirmation(run.chooser, !flags.open && dialog.confirmReplacement);
    AddFilters(run);
    if (dialog.StartFolder()[0] != '\0')
        gtk_file_chooser_set_current_folder(run.chooser, dialog.StartFolder());
    if (!flags.open)
        gtk_file_chooser_set_current_name(run.chooser, dialog.FileName());
    g_signal_connect(native, "response", G_CALLBACK(OnResponse), &run);

    const std::vector<GtkFileChooser*> before = ShownChooserWindows();
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
    run.shown = NewChooserWindow(before);
    g_signal_connect(LiveChooser(run), "notify::filter", G_CALLBACK(OnFilterChanged), &run);
    LServeLoopUntil(run.done);
    if (!run.done)
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(native)); // quitting: taken as Cancel

    LFileNavigationDialog::Answer answer = ReadAnswer(run);
    g_signal_handlers_disconnect_by_data(native, &run);
    if (run.shown != nullptr)
        g_signal_handlers_disconnect_by_data(run.shown, &run);
    gRetiredChoosers.push_back(native);
    g_timeout_add(kRetiredChooserMs, DestroyRetiredChooser, native);
    --gOpenChoosers;
    return answer;
}

} // namespace

void LFileDialogsInstall()
{
    LFileNavigationDialog::SetChooser(RunChooser);
    LFileNavigationDialog::SetRefusalNotice(LErrorNoticeShow);
}

int LFileDialogsOpenCount()
{
    return gOpenChoosers;
}
