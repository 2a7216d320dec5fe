#include "DefaultApplication.h"

#include <gio/gio.h>

namespace platform {

std::string DefaultApplicationCommand(const char* contentType)
{
    if (contentType == nullptr)
        return std::string();
    GAppInfo* app = g_app_info_get_default_for_type(contentType, FALSE);
    if (app == nullptr)
        return std::string();
    const char* commandLine = g_app_info_get_commandline(app);
    std::string command = commandLine != nullptr ? commandLine : "";
    g_object_unref(app);
    return command;
}

} // namespace platform
