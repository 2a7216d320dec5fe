#include "LGuiInit.h"

#include "EventLoop.h"
#include "LAlert.h"
#include "LAppIcon.h"
#include "LApplication.h"
#include "LAppFolder.h"
#include "LComponentInstall.h"
#include "LDebugHangDetector.h"
#include "LFileDialogs.h"
#include "LInputHold.h"
#include "LMenu.h"
#include "LProgressDialog.h"
#include "LTextCopy.h"
#include "LWindowFrames.h"

#include <gtk/gtk.h>

namespace {

bool gInitialised = false;

// A dim booth: dark grey backgrounds with light text.
constexpr const char* kDarkThemeCss =
    "window.vorn-window, window.vorn-window vornview { background-color: #1c1e23; color: #e4e6eb; }"
    // Lists: light rows on a dark field, a header a shade above it.
    "window.vorn-window treeview.view { background-color: #23262d; color: #e4e6eb; }"
    "window.vorn-window treeview.view:selected { background-color: #2f6fb5; color: #ffffff; }"
    "window.vorn-window treeview.view header button { background-image: none; background-color: #2c3038;"
    " color: #c8ccd4; border-color: #3a3f49; box-shadow: none; text-shadow: none; }"
    "messagedialog.vorn-window, messagedialog.vorn-window box { background-color: #1c1e23; color: #e4e6eb; }"
    // Every menu item can carry a mark, but only a set mark is drawn: a plain
    // command shows no empty box.
    "menu menuitem check:not(:checked), menu menuitem radio:not(:checked) { -gtk-icon-source: none;"
    " background-image: none; background-color: transparent; border-color: transparent; box-shadow: none; }";

// GTK loads its theme when its settings object is made, with the variant
// the settings name then; switching to the dark one afterwards parses the
// whole theme a second time. Made with the dark variant as the default, the
// theme is parsed once; a user's own settings still override the default,
// and the switch below then applies as before.
GtkSettings* SettingsPreferringDark()
{
    constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";
    gpointer settingsClass = g_type_class_ref(GTK_TYPE_SETTINGS);
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_CLASS(settingsClass), kPreferDark);
    if (spec != nullptr && G_IS_PARAM_SPEC_BOOLEAN(spec))
        G_PARAM_SPEC_BOOLEAN(spec)->default_value = TRUE;
    g_type_class_unref(settingsClass);
    GtkSettings* settings = gtk_settings_get_default();
    gboolean dark = FALSE;
    if (settings != nullptr)
        g_object_get(settings, kPreferDark, &dark, nullptr);
    if (settings != nullptr && !dark)
        g_object_set(settings, kPreferDark, TRUE, nullptr);
    return settings;
}

void InstallDarkTheme()
{
    SettingsPreferringDark();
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
    // The windows' class (X11 WM_CLASS, Wayland application id) names the
    // desktop entry, so the desktop groups the windows under its icon.
    g_set_prgname(kLApplicationId);
    LWindowFramesPrepare();
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    gdk_set_program_class(kLApplicationId); // GTK's start-up capitalises it
    gInitialised = true;
    g_set_application_name("Vorn DJ");
    InstallDarkTheme();
    LInputHoldInstall();
    LAppIconInstallAsDefault();
    LFileDialogsInstall();
    LWindowFramesInstall();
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

// The crash and hang report's question, as a real alert.
int AskQuestion(const char* caption, const char* text, const char* button1, const char* button2)
{
    LAlert alert(nullptr, text, caption);
    CopyOnCharacterBoundary(alert.buttonText[0], sizeof alert.buttonText[0], button1 != nullptr ? button1 : "OK");
    CopyOnCharacterBoundary(alert.buttonText[1], sizeof alert.buttonText[1], button2 != nullptr ? button2 : "");
    return alert._Run() == 2 && button2 != nullptr ? 2 : 1;
}

// Installing a component the program needs, under a progress dialog over the
// window (an LWindow, or null).
int RunComponentInstall(const char* title, void* window, LProcessDownloadAndInstallComponent& data)
{
    LProcessDialog<LProcessDownloadAndInstallComponent> dialog(title, data);
    if (!dialog.Open(static_cast<LWindow*>(window)))
        return kProcessFailed;
    return dialog.result;
}

} // namespace

void LGuiCancelQuestion()
{
    LAlert::CancelAll();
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
    LComponentSetInstallRunner(RunComponentInstall);
}
