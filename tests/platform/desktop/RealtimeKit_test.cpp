// The desktop's real-time broker asked over a private bus (a dbus-daemon of
// the test's own, given as the system bus), with a stand-in broker that
// records each call: the limits it states are kept to (its highest priority,
// the run-time cap set before the call), an older broker without the call
// naming the process is asked the older way, and a refusal, a bus without a
// broker and no bus at all each answer false at once.
#include "BusConnection.h"
#include "RealtimeKit.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// A message bus of the test's own on a socket in a temporary folder.
class PrivateBus {
public:
    // Starts the daemon and waits until its socket exists. A failure at any step leaves address
    // empty, which is what the test checks before going on.
    PrivateBus()
    {
        // mkdtemp writes the final name over the X's in place, so the pattern has to be a writable
        // string of its own.
        std::string pattern = std::filesystem::temp_directory_path() / "rtkit-bus-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        const std::string socket = folder + "/bus";
        const std::string listen = "--address=unix:path=" + socket;
        // With --nofork the daemon stays the direct child that posix_spawn reports, so pid is the
        // process the destructor ends and waits for.
        const char* argv[] = { "/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(),
                               nullptr };
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid = 0;
            return;
        }
        // The spawn returns before the daemon has bound its socket, so the path is looked at every
        // 5 ms, for 30 s at most.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        struct stat st {};
        while (stat(socket.c_str(), &st) != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // st starts zeroed, so when no stat succeeded before the deadline this test is false and
        // address stays empty.
        if (S_ISSOCK(st.st_mode))
            address = "unix:path=" + socket;
    }
    ~PrivateBus()
    {
        // pid is 0 when nothing was started, and kill with 0 would signal the test's whole process
        // group. The wait reaps the child before its folder is removed.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    std::string address;

private:
    pid_t pid = 0;
    std::string folder;
};

enum class Broker { kGrants, kRefuses, kOlderGrants };

// What the latest call carried. process stays 0 for the call form without a process id, and
// runTimeCap starts as unlimited, so the cap check also fails if no call arrived.
struct Asked {
    std::string method;
    guint64 process = 0, thread = 0;
    guint32 priority = 0;
    rlim_t runTimeCap = RLIM_INFINITY;
};

// The limits the broker states as its properties. The test asks for priority 10, so 5 must be what
// arrives.
constexpr gint32 kBrokerHighest = 5;
constexpr gint64 kBrokerRunTime = 200000;

// The stand-in broker, serving on a thread of its own.
class FakeBroker {
public:
    // Returns only after Serve has stored 1 (serving) or -1 (set-up failed) in ready. That wait is
    // needed because Serve holds references to the local ready and to the caller's address, and it
    // uses neither after that store.
    FakeBroker(const std::string& address, Broker kind) : kind(kind)
    {
        std::atomic<int> ready { 0 };
        thread = std::thread([&] { Serve(address, ready); });
        while (ready.load() == 0)
            std::this_thread::yield();
        serving = ready.load() > 0;
    }
    ~FakeBroker()
    {
        if (loop != nullptr)
            g_main_loop_quit(loop);
        thread.join();
    }
    bool serving = false;
    Asked asked;
    // Guards asked, which Method writes on the broker's thread and the test reads on its own.
    std::mutex lock;

private:
    static constexpr const char* kNewer =
        "<node><interface name='org.freedesktop.RealtimeKit1'>"
        "<method name='MakeThreadRealtime'><arg type='t' direction='in'/><arg type='u' direction='in'/></method>"
        "<method name='MakeThreadRealtimeWithPID'><arg type='t' direction='in'/><arg type='t' direction='in'/>"
        "<arg type='u' direction='in'/></method>"
        "<property name='MaxRealtimePriority' type='i' access='read'/>"
        "<property name='RTTimeUSecMax' type='x' access='read'/>"
        "</interface></node>";
    // Leaves out MakeThreadRealtimeWithPID. GDBus itself answers a call of a method missing from
    // the registered interface with an error, so Method never sees that attempt and asked records
    // only the call made after it.
    static constexpr const char* kOlder =
        "<node><interface name='org.freedesktop.RealtimeKit1'>"
        "<method name='MakeThreadRealtime'><arg type='t' direction='in'/><arg type='u' direction='in'/></method>"
        "<property name='MaxRealtimePriority' type='i' access='read'/>"
        "<property name='RTTimeUSecMax' type='x' access='read'/>"
        "</interface></node>";

    static void Method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* broker = static_cast<FakeBroker*>(self);
        {
            std::lock_guard<std::mutex> hold(broker->lock);
            Asked& asked = broker->asked;
            asked.method = method;
            // The signature tells the two calls apart: (ttu) carries process, thread and priority,
            // (tu) only thread and priority.
            if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ttu)")))
                g_variant_get(parameters, "(ttu)", &asked.process, &asked.thread, &asked.priority);
            else
                g_variant_get(parameters, "(tu)", &asked.thread, &asked.priority);
            // The broker is a thread of the test process and resource limits belong to the whole
            // process, so this reads the very limit the calling code has set by the time its call
            // arrives.
            rlimit limit {};
            getrlimit(RLIMIT_RTTIME, &limit);
            asked.runTimeCap = limit.rlim_max;
        }
        // Each call gets one reply. A null value is sent as an empty one, which fits methods
        // declared without out arguments.
        if (broker->kind == Broker::kRefuses)
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                       "refused");
        else
            g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    // The value's type has to match the one declared in the XML: 'i' for the priority, 'x' for the
    // run time.
    static GVariant* Property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                              GError**, gpointer)
    {
        return std::string(name) == "MaxRealtimePriority" ? g_variant_new_int32(kBrokerHighest)
                                                          : g_variant_new_int64(kBrokerRunTime);
    }

    // Body of the broker's thread: connects, offers the object, takes the name, reports through
    // ready and then serves calls until the destructor quits the loop.
    void Serve(const std::string& address, std::atomic<int>& ready)
    {
        // GDBus delivers an object's calls in the context that is the thread's default at
        // registration. The push therefore comes before the registration, and Method and Property
        // run on this thread while the test's thread is blocked in its own call.
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = platform::ConnectToBus(address.c_str());
        GDBusNodeInfo* node =
            g_dbus_node_info_new_for_xml(kind == Broker::kOlderGrants ? kOlder : kNewer, nullptr);
        static const GDBusInterfaceVTable vtable = { &FakeBroker::Method, &FakeBroker::Property, nullptr, {} };
        guint registered = 0;
        GVariant* owned = nullptr;
        if (bus != nullptr) {
            // The object is registered before the name is requested, so whoever finds the name
            // owned also finds the object behind it.
            registered = g_dbus_connection_register_object(bus, "/org/freedesktop/RealtimeKit1",
                                                           node->interfaces[0], &vtable, this, nullptr, nullptr);
            owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.RealtimeKit1", 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        }
        loop = g_main_loop_new(context, FALSE);
        // loop is stored before ready, since the destructor reads loop once the constructor has
        // returned. After a failed set-up the loop runs all the same, and the destructor ends the
        // thread in the same way.
        ready = registered != 0 && owned != nullptr ? 1 : -1;
        g_main_loop_run(loop);
        if (owned != nullptr)
            g_variant_unref(owned);
        if (registered != 0)
            g_dbus_connection_unregister_object(bus, registered);
        // The broker of the next case requests the same name on the same bus, so this connection
        // is given up before the thread ends and the destructor's join returns.
        if (bus != nullptr)
            platform::DisconnectFromBus(bus);
        g_dbus_node_info_unref(node);
        g_main_loop_unref(loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    Broker kind;
    std::thread thread;
    GMainLoop* loop = nullptr;
};

} // namespace

TEST(RealtimeKit, TheBrokerIsAskedWithinItsOwnLimitsAndItsAnswerKept)
{
    if (access("/usr/bin/dbus-daemon", X_OK) != 0)
        GTEST_SKIP() << "needs dbus-daemon";
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address.c_str(), 1);
    struct Case {
        Broker kind;
        bool granted;
        const char* method;
    };
    const Case cases[] = {
        { Broker::kGrants, true, "MakeThreadRealtimeWithPID" },
        { Broker::kRefuses, false, "MakeThreadRealtimeWithPID" }, // asked once, refused
        { Broker::kOlderGrants, true, "MakeThreadRealtime" },
    };
    const pid_t thread = gettid();
    for (const Case& c : cases) {
        // One broker per case, destroyed at the end of the round, so two of them never compete for
        // the name.
        FakeBroker broker(bus.address, c.kind);
        ASSERT_TRUE(broker.serving);
        EXPECT_EQ(platform::RealtimeKitMakeThreadRealtime(thread, 10), c.granted) << c.method;
        // Declared after broker, so it is released before the broker and its mutex are destroyed.
        std::lock_guard<std::mutex> hold(broker.lock);
        EXPECT_EQ(broker.asked.method, c.method);
        EXPECT_EQ(broker.asked.thread, guint64(thread));
        EXPECT_EQ(broker.asked.priority, guint32(kBrokerHighest)) << "never above the broker's highest";
        EXPECT_LE(broker.asked.runTimeCap, rlim_t(kBrokerRunTime)) << "the run time capped before the call";
        // Only the newer call names the process; for the older one the field would still be 0.
        if (broker.asked.method == "MakeThreadRealtimeWithPID") {
            EXPECT_EQ(broker.asked.process, guint64(getpid()));
        }
    }
    // A bus without a broker, and no bus at all.
    const auto begin = std::chrono::steady_clock::now();
    // The last case's broker went with its round, but the daemon still runs: the bus can be
    // reached and nobody owns the name.
    EXPECT_FALSE(platform::RealtimeKitMakeThreadRealtime(thread, 10));
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-system-bus", 1);
    EXPECT_FALSE(platform::RealtimeKitMakeThreadRealtime(thread, 10));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2)) << "no wait for a call's time-out";
    // Later tests in this process should not inherit the address of a missing bus.
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
