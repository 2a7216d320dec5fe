#pragma once
// A private connection to a message bus at an address (never the process's
// shared one, so closing it touches nobody else's calls). GIO types: only
// platform/ and its tests include this.

#include <gio/gio.h>

namespace platform {

// Authenticated and registered with the bus; null (the error dropped) when
// the bus cannot be reached.
inline GDBusConnection* ConnectToBus(const char* address)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    return bus;
}

// Closes and releases a connection ConnectToBus made.
inline void DisconnectFromBus(GDBusConnection* bus)
{
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

} // namespace platform
