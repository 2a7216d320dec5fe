#pragma once
// Writes what a test drew as a PNG for people to look at: one file per
// view, <folder>/<name>.png, where the folder is $VORN_SCREENSHOT_DIR or
// screenshots/ in the test build tree. Names are kept to letters, digits,
// '-', '_' and '.'.

#include <string>

typedef struct _cairo_surface cairo_surface_t;

// The path written, or an empty string when the file could not be written.
std::string WriteScreenshot(const std::string& name, cairo_surface_t* surface);

// The folder screenshots go to (created when missing).
std::string ScreenshotFolder();
