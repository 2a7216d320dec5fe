// GTK, GDK, fontconfig and GLib keep process-wide allocations for the life of
// the process; the leak checker is told to leave those alone.
#include "GtkLeakSuppressions.h"
