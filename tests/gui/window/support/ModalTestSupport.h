#pragma once
// Waiting for windows that run their own modal loops: an action scheduled on
// the shared loop runs once its window is on screen (looked at every few
// milliseconds, so it waits on a condition, not a time). Needs only the
// window framework, so tests of any folder can answer dialogs and alerts.

#include "LAlert.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// When ready() holds, runs action() once from the loop. After limitMs without
// it, fails and ends every alert and modal window so the test goes on.
inline void WhenReady(std::function<bool()> ready, std::function<void()> action, int limitMs = 10000)
{
    struct Pending {
        std::function<bool()> ready;
        std::function<void()> action;
        int64_t deadline;
    };
    auto* p = new Pending { std::move(ready), std::move(action), MonotonicMs() + limitMs };
    g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            if (pending->ready()) {
                pending->action();
            } else if (MonotonicMs() < pending->deadline) {
                return G_SOURCE_CONTINUE;
            } else {
                ADD_FAILURE() << "the awaited window never came up";
                LAlert::CancelAll();
                if (LWindow* modal = LWindow::FrontmostModalWindow())
                    modal->Close(kCmdCancel);
            }
            delete pending;
            return G_SOURCE_REMOVE;
        },
        p);
}

inline bool IsOnScreen(GtkWidget* window)
{
    return window != nullptr && gtk_widget_get_mapped(window) && gtk_widget_get_window(window) != nullptr;
}

// When window's toolkit window is on screen.
inline void WhenShown(LWindow& window, std::function<void()> action)
{
    WhenReady([&window] { return IsOnScreen(window.GetGtkWindow()); }, std::move(action));
}

// The message dialog on screen (an LAlert), or null.
inline GtkWidget* OpenMessageDialog()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && IsOnScreen(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

// The on-screen message dialog whose text holds part, or null: alerts can
// stack (a timer's alert over a command's), so the newest is not always it.
inline GtkWidget* OpenMessageDialogSaying(const std::string& part)
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && IsOnScreen(GTK_WIDGET(w->data)) &&
            AlertMessage(GTK_WIDGET(w->data)).find(part) != std::string::npos)
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

// The window object of the on-screen toplevel whose object is a T, or null.
template <class T>
T* OpenWindowOf()
{
    T* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (auto* owner = static_cast<LWindow*>(g_object_get_data(G_OBJECT(w->data), "Thiw")))
            if (auto* t = dynamic_cast<T*>(owner); t != nullptr && IsOnScreen(GTK_WIDGET(w->data)))
                found = t;
    g_list_free(windows);
    return found;
}
