/*
 * Turns a file URL into one blocking ShowItems call on the session bus. The bus address is worked
 * out first, a connection is opened for this call alone, and it is dropped again whatever the
 * reply was.
 */
#include "FileManager.h"

#include "BusConnection.h"

#include <gio/gio.h>

#include <string>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr const char* kBusName = "org.freedesktop.FileManager1";
constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";
constexpr const char* kMethod = "ShowItems";
constexpr int kCallTimeoutMs = 3000;
constexpr const char* kStartupId = "";

// The session bus's address, without launching a bus when there is none.
std::string SessionBusAddress()
{
    if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"))
        return address;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return "";
    std::string socket = std::string(runtime) + "/bus";
    struct stat st;
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return "";
    // In a D-Bus address characters such as ',' and ';' separate parts, so the path is escaped:
    // "/run/a b/bus" becomes "/run/a%20b/bus".
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

} // namespace

bool FileManager::ShowItem(const char* uri)
{
    std::string address = SessionBusAddress();
    if (address.empty() || !uri)
        return false;
    GDBusConnection* bus = ConnectToBus(address.c_str());
    if (!bus)
        return false;
    GError* error = nullptr;
    const gchar* uris[] = {uri, nullptr};
    // "^as" reads the null-terminated uris array, and the call takes over the floating parameters,
    // so they are not freed here. An error or a timeout gives a null reply, the one sign of
    // failure used below.
    GVariant* reply = g_dbus_connection_call_sync(bus, kBusName, kObjectPath, kInterface, kMethod,
                                                  g_variant_new("(^ass)", uris, kStartupId), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    bool ok = reply != nullptr;
    if (reply)
        g_variant_unref(reply);
    g_clear_error(&error);
    DisconnectFromBus(bus);
    return ok;
}

} // namespace platform
