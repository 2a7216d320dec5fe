/*
 * Runs a window without a modal loop. InitWindowModeless records the window's handle and widget
 * and connects the signal handlers, so it comes before _Run, which finds the window by that handle
 * and shows it. Afterwards a close request passes through CmCancel to Close, and focus changes set
 * bFocusHeld. LModelessDialog joins creation, set-up and run in OpenModeless, and its Close undoes
 * them.
 */
#include "LModeless.h"

#include "LResizable.h"
#include "LToolBar.h"

#include <gtk/gtk.h>

namespace {

gboolean OnCloseBox(GtkWidget*, GdkEvent*, gpointer data)
{
    return static_cast<LModeless*>(data)->OnModelessCloseBox();
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data)
{
    static_cast<LModeless*>(data)->OnModelessFocus(true);
    return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data)
{
    static_cast<LModeless*>(data)->OnModelessFocus(false);
    return FALSE;
}

} // namespace

LModeless::~LModeless()
{
    ForgetModelessWindow();
}

void LModeless::ForgetModelessWindow()
{
    LWindow* w = GetModelessWindow();
    // The stored widget pointer may outlive its widget, so it is used only while the handle still
    // resolves to a window holding that same widget.
    if (w != nullptr && w->GetGtkWindow() == modelessWidget && modelessWidget != nullptr)
        g_signal_handlers_disconnect_by_data(modelessWidget, this);
    modelessHandle = 0;
    modelessWidget = nullptr;
    bFocusHeld = false;
}

void LModeless::InitWindowModeless(LWindow& window, bool floating)
{
    // Setting up the same window twice would otherwise leave each handler connected twice.
    ForgetModelessWindow();
    modelessHandle = window.GetHandle();
    GtkWidget* top = window.GetGtkWindow();
    // The handle stays set here, so _Run still works on such a window, but without close-box or
    // focus handling.
    if (top == nullptr || !window.bOwnsWindow)
        return;
    modelessWidget = top;
    if (floating) {
        window.SetFloating(false);
        gtk_window_set_type_hint(GTK_WINDOW(top), GDK_WINDOW_TYPE_HINT_UTILITY);
    } else {
        window.SetModeless();
    }
    // The close box asks CmCancel here instead of the window's own handler.
    g_signal_handlers_disconnect_matched(top, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                         g_signal_lookup("delete-event", GTK_TYPE_WIDGET), 0, nullptr, nullptr,
                                         &window);
    g_signal_connect(top, "delete-event", G_CALLBACK(OnCloseBox), this);
    g_signal_connect(top, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(top, "focus-out-event", G_CALLBACK(OnFocusOut), this);
}

bool LModeless::_Run()
{
    LWindow* w = GetModelessWindow();
    if (w == nullptr)
        return false;
    w->bResultOk = false;
    w->bClosed = false;
    w->InitDialog();
    // Over a window kept on top, a top-level window is kept on top too.
    if (LWindow* parent = w->GetParent(); parent != nullptr && parent->IsWindowAlwaysOnTop() && w->bOwnsWindow)
        w->SetWindowAlwaysOnTop(true);
    w->bOpen = true;
    if (auto* resizable = dynamic_cast<LResizable*>(w))
        resizable->Relayout();
    w->EnableControls();
    if (bShowOnRun)
        w->ShowWindow(true);
    w->EnableWindow(true);
    w->SetFocusOnFirstControl();
    return true;
}

bool LModeless::OnModelessCloseBox()
{
    LWindow* w = GetModelessWindow();
    if (w == nullptr || !w->HasWindow())
        return FALSE; // the window has gone: the event is not ours
    w->clickClearer.Stop();
    // A false CmCancel keeps the window open.
    if (w->CmCancel())
        w->Close();
    // TRUE stops GTK's default answer to delete-event, which would destroy the widget.
    return TRUE;
}

void LModeless::OnModelessFocus(bool in)
{
    LWindow* w = GetModelessWindow();
    if (w == nullptr || !w->HasWindow())
        return;
    bFocusHeld = in;
}

LModelessDialog::~LModelessDialog()
{
    // The LDialog base is destroyed before LModeless, so the window is closed while both are
    // whole.
    if (HasWindow())
        Close(kCmdCancel);
}

bool LModelessDialog::OpenModeless(LWindow* parent, int width, int height)
{
    if (HasWindow()) {
        ShowWindow(true);
        return false;
    }
    if (!CreateResizableModelessWindow(width, height))
        return false;
    SetParentWindow(parent);
    return _Run();
}

bool LModelessDialog::_Run()
{
    InitWindowModeless(*this, floating);
    return LModeless::_Run();
}

void LModelessDialog::Close(int id)
{
    if (!HasWindow())
        return;
    bResultOk = id == kCmdOk;
    LToolBar::UpdateDropdownItems(GetParent(), true);
    if (GetModelessWindow() != nullptr) {
        // Comes before DestroyCommon because disconnecting needs the live widget; the teardown
        // then sends no focus or close signal here.
        ForgetModelessWindow();
        DestroyCommon();
    }
}
