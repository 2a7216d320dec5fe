#pragma once
// What the maker services' window tests share on the real toolkit.

#include "support/ModalTestSupport.h"
#include "support/WindowTestSupport.h"

#include <deque>
#include <string>
#include <vector>

// What the display shows of the window (its painted lists included).
inline cairo_surface_t* CaptureScreenNow(LWindow& window)
{
    GtkWidget* root = window.GetRootView();
    const int w = gtk_widget_get_allocated_width(root), h = gtk_widget_get_allocated_height(root);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gtk_widget_get_window(root), 0, 0, w, h)) {
        cairo_t* cr = cairo_create(surface);
        gdk_cairo_set_source_pixbuf(cr, pixels, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        g_object_unref(pixels);
    }
    cairo_surface_flush(surface);
    return surface;
}


// The same once the window shows something (a window just up may not have
// drawn yet).
inline cairo_surface_t* CaptureScreen(LWindow& window)
{
    cairo_surface_t* surface = nullptr;
    RunLoopUntil([&] {
        if (surface != nullptr)
            cairo_surface_destroy(surface);
        surface = CaptureScreenNow(window);
        return cairo_image_surface_get_width(surface) > 10 && PixelAt(surface, 5, 5) != 0;
    });
    return surface;
}

// Answers the alert on screen once, with the next of answers (1 when none
// are left), and records "headline|message"; true while an alert is up (an
// answered one may still show for a moment).
inline bool AnswerOpenAlert(std::deque<int>& answers, std::vector<std::string>& record)
{
    GtkWidget* alert = OpenMessageDialog();
    if (alert == nullptr)
        return false;
    if (g_object_get_data(G_OBJECT(alert), "answered") != nullptr)
        return true;
    g_object_set_data(G_OBJECT(alert), "answered", alert);
    gchar* headline = nullptr;
    g_object_get(alert, "text", &headline, nullptr);
    record.push_back(std::string(headline ? headline : "") + "|" + AlertMessage(alert));
    g_free(headline);
    const int answer = answers.empty() ? 1 : answers.front();
    if (!answers.empty())
        answers.pop_front();
    gtk_dialog_response(GTK_DIALOG(alert), answer);
    return true;
}
