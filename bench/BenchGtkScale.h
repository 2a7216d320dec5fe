#pragma once

// A GtkScale of the given size drawn off screen once per iteration, moving a
// step each time: the toolkit's own slider, beside which the painted controls
// are measured. Needs a display (run under xvfb-run); without one the case
// is skipped with a note.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "BenchPaintFrame.h"

inline void BenchPaintGtkScale(benchmark::State& state, int width, int height, GtkOrientation orientation)
{
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("no display for GTK");
        return;
    }
    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* scale = gtk_scale_new_with_range(orientation, 0, 1000, 1);
    gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
    gtk_widget_set_size_request(scale, width, height);
    gtk_container_add(GTK_CONTAINER(window), scale);
    gtk_widget_show_all(window);
    while (gtk_events_pending())
        gtk_main_iteration();
    BenchPaintFrame frame(width, height);
    int value = 0;
    for (auto _ : state) {
        gtk_range_set_value(GTK_RANGE(scale), value);
        value = (value + 7) % 1000;
        gtk_widget_draw(scale, frame.cr);
    }
    cairo_surface_flush(frame.surface);
    gtk_widget_destroy(window);
}
