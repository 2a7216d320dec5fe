// Fonts, GTK and GLib keep process-wide caches for the life of the process.
#include "GtkLeakSuppressions.h"
