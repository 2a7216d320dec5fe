#include "DesktopSession.h"

#include <gtk/gtk.h>

namespace platform {

bool DesktopSessionAvailable()
{
    // gtk_init_check may only be tried once per process; the answer stays.
    static const bool available = gtk_init_check(nullptr, nullptr);
    return available;
}

} // namespace platform
