// The window tests bring GTK up; its process-wide allocations are left alone.
#include "GtkLeakSuppressions.h"
