#include "LGuiInit.h"

#include "EventLoop.h"
#include "LAppIcon.h"
#include "LApplication.h"
#include "LDebugHangDetector.h"
#include "LFileDialogs.h"
#include "LInputHold.h"
#include "LMenu.h"

#include <gtk/gtk.h>

namespace {

bool gInitialised = false;

// A dim booth: dark grey backgrounds with light text.
constexpr const char* kDarkThemeCss =
    "window.vorn-window, window.vorn-window vornview { background-color: #1c1e23; color: #e4e6eb; }";

void InstallDarkTheme()
{
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kDarkThemeCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

} // namespace

bool LGuiInit()
{
    if (gInitialised)
        return true;
    // The loop's context is GLib's default one, which GTK runs on too.
    platform::EventLoop::Main();
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    gInitialised = true;
    g_set_application_name("Vorn DJ");
    InstallDarkTheme();
    LInputHoldInstall();
    LAppIconInstallAsDefault();
    LFileDialogsInstall();
    return true;
}

bool LGuiIsInitialised()
{
    return gInitialised;
}

bool LGuiToolkitAtLeast(unsigned major, unsigned minor, unsigned micro)
{
    return gtk_check_version(major, minor, micro) == nullptr;
}

namespace {

bool AnyWindowActive()
{
    bool active = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        active = active || gtk_window_is_active(GTK_WINDOW(w->data));
    g_list_free(windows);
    return active;
}

void PresentVisibleWindows()
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (gtk_widget_get_visible(GTK_WIDGET(w->data)))
            gtk_window_present(GTK_WINDOW(w->data));
    g_list_free(windows);
}

// The question on screen, so that a quit the system asks for can end it.
GtkWidget* gOpenQuestion = nullptr;

int AskQuestion(const char* caption, const char* text, const char* button1, const char* button2)
{
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "%s", caption != nullptr ? caption : "");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text != nullptr ? text : "");
    if (button2 != nullptr)
        gtk_dialog_add_button(GTK_DIALOG(dialog), button2, 2);
    gtk_dialog_add_button(GTK_DIALOG(dialog), button1 != nullptr ? button1 : "OK", 1);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 1);
    GtkWidget* outer = gOpenQuestion;
    gOpenQuestion = dialog;
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gOpenQuestion = outer;
    gtk_widget_destroy(dialog);
    if (response == GTK_RESPONSE_CANCEL)
        return button2 != nullptr ? 2 : 1;
    return response == 2 ? 2 : 1;
}

} // namespace

void LGuiCancelQuestion()
{
    if (gOpenQuestion != nullptr)
        gtk_dialog_response(GTK_DIALOG(gOpenQuestion), GTK_RESPONSE_CANCEL);
}

void LGuiInstallApplicationHooks()
{
    LApplication::WindowHooks hooks;
    hooks.showApplication = PresentVisibleWindows;
    hooks.isApplicationForeground = AnyWindowActive;
    hooks.disableMenus = LMainMenu::DisableMenus;
    hooks.enableMenus = LMainMenu::EnableMenus;
    LApplication::SetWindowHooks(hooks);
    LDebugReportHooks report;
    report.alert = AskQuestion;
    LDebugInstallReportHooks(report);
}
