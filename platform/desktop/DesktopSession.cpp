#include "DesktopSession.h"

#include "GtkFunctions.h"

namespace platform {

bool DesktopSessionAvailable()
{
    // gtk_init_check may only be tried once per process; the answer stays.
    static const bool available = [] {
        const GtkFunctions* gtk = GtkFunctions::Get();
        return gtk && gtk->gtk_init_check(nullptr, nullptr);
    }();
    return available;
}

} // namespace platform
