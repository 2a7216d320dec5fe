#include "RealtimeKit.h"

#include "BusConnection.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdint>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kBusName = "org.freedesktop.RealtimeKit1";
constexpr const char* kObjectPath = "/org/freedesktop/RealtimeKit1";
constexpr const char* kInterface = "org.freedesktop.RealtimeKit1";
constexpr int kCallTimeoutMs = 2000;

// A call's reply, or null; unknown tells a method the broker does not have.
GVariant* Call(GDBusConnection* bus, const char* interface, const char* method, GVariant* parameters,
               const GVariantType* replyType, bool* unknown = nullptr)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kBusName, kObjectPath, interface, method, parameters,
                                                  replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                                                  nullptr, &error);
    if (unknown != nullptr)
        *unknown = error != nullptr && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_clear_error(&error);
    return reply;
}

// One of the broker's numeric properties, or fallback when it has none.
std::int64_t Property(GDBusConnection* bus, const char* name, std::int64_t fallback)
{
    GVariant* reply = Call(bus, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kInterface, name),
                           G_VARIANT_TYPE("(v)"));
    if (reply == nullptr)
        return fallback;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::int64_t number = fallback;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32))
        number = g_variant_get_int32(value);
    else if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64))
        number = g_variant_get_int64(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return number;
}

// The broker refuses a process that could keep a processor for ever: the
// run time without a blocking call is capped at its limit (a thread that
// passes it gets SIGXCPU, which the default action turns into an end, so
// the cap is the broker's own, never tighter).
bool CapRealtimeRunTime(std::int64_t maxMicroseconds)
{
    if (maxMicroseconds <= 0)
        return false;
    rlimit limit {};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    const rlim_t cap = rlim_t(maxMicroseconds);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= cap)
        return true;
    limit.rlim_cur = std::min(limit.rlim_cur, cap);
    limit.rlim_max = cap;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

} // namespace

bool RealtimeKitMakeThreadRealtime(pid_t threadId, int priority)
{
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    g_clear_error(&error);
    if (address == nullptr)
        return false;
    GDBusConnection* bus = ConnectToBus(address);
    g_free(address);
    if (bus == nullptr)
        return false;
    bool granted = false;
    const std::int64_t highest = Property(bus, "MaxRealtimePriority", 0);
    if (highest > 0 && CapRealtimeRunTime(Property(bus, "RTTimeUSecMax", 0))) {
        const guint32 wanted = guint32(std::clamp<std::int64_t>(priority, 1, highest));
        bool unknown = false;
        GVariant* reply = Call(bus, kInterface, "MakeThreadRealtimeWithPID",
                               g_variant_new("(ttu)", guint64(getpid()), guint64(threadId), wanted), nullptr,
                               &unknown);
        // Brokers older than the call naming the process take the thread alone.
        if (reply == nullptr && unknown)
            reply = Call(bus, kInterface, "MakeThreadRealtime", g_variant_new("(tu)", guint64(threadId), wanted),
                         nullptr);
        granted = reply != nullptr;
        if (reply != nullptr)
            g_variant_unref(reply);
    }
    DisconnectFromBus(bus);
    return granted;
}

} // namespace platform
