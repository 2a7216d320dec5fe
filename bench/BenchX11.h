#pragma once
// What the benches that run vorndj as a user does share: a private session
// (folders, runtime folder, toolkit environment, the first start's answers),
// a child program ended when the bench leaves, an X server of the bench's
// own, and the program's main window found on it.
#include "BenchProgram.h"
#include "LChildProcess.h"
#include "LUserSetting.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace benchx {

// Points this process and every program it starts at a session of their own
// under home: home, settings, data and cache folders, a runtime folder (else
// another vorndj of the same user, a test running meanwhile, would be handed
// the files as the running copy, or leave the run marker that makes a start
// ask about a crash), the toolkit on X without accessibility or desktop
// settings, and settings as a user left them who answered the first start's
// question and has no sound card. False when the runtime folder cannot be made.
inline bool EnterPrivateSession(const std::string& home)
{
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    const std::string runtime = home + "/runtime";
    if (mkdir(runtime.c_str(), 0700) != 0)
        return false;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("GDK_BACKEND", "x11", 1);
    LUserSettingSetString("MakerServices", "ContactAllowed", "0");
    LUserSettingSetString("MakerServices", "WebSite", "");
    LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
    return true;
}

// The vorndj to run: VORNDJ_PROGRAM when set, else the one beside the bench.
inline std::string VorndjProgram()
{
    const char* other = std::getenv("VORNDJ_PROGRAM");
    return other != nullptr && *other != 0 ? std::string(other) : benchprogram::ProgramBeside("vorndj");
}

// A child that is ended (TERM, then KILL) when the bench leaves.
class Running {
public:
    ~Running() { Stop(); }
    LChildProcess child;
    void Stop()
    {
        if (child.Pid() <= 0 || stopped)
            return;
        stopped = true;
        child.Kill(SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && !child.HasEnded(status); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!child.HasEnded(status)) {
            child.Kill(SIGKILL);
            child.Wait(status);
        }
    }

private:
    bool stopped = false;
};

// Starts Xvfb at width x height in server; its display name (":N"), or ""
// when it did not start or name its display.
inline std::string StartXvfb(Running& server, int width, int height)
{
    LChildArguments xvfb;
    xvfb.items = { "Xvfb", "-displayfd", "1", "-screen", "0",
                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp" };
    if (!server.child.Start(xvfb, LChildProcess::kNull, LChildProcess::kPipe, LChildProcess::kNull))
        return std::string();
    std::string number;
    for (;;) {
        pollfd p { server.child.OutputDescriptor(), POLLIN, 0 };
        char c = 0;
        if (poll(&p, 1, 10000) <= 0 || read(server.child.OutputDescriptor(), &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    return number.empty() ? std::string() : ":" + number;
}

// StartXvfb, then the display made this process's and its children's; ""
// (and DISPLAY untouched) when the server did not start.
inline std::string StartDisplay(Running& server, int width, int height)
{
    const std::string name = StartXvfb(server, width, height);
    if (!name.empty())
        setenv("DISPLAY", name.c_str(), 1);
    return name;
}

// A shown window of pid's (by _NET_WM_PID).
inline bool IsShownOf(Display* display, Window w, pid_t pid)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
            Success ||
        data == nullptr)
        return false;
    const bool same = items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
    XFree(data);
    XWindowAttributes a {};
    return same && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
}

// The largest shown window of pid's among w and two levels below it.
inline void FindLargest(Display* display, Window w, pid_t pid, int depth, Window& best, long& area)
{
    if (IsShownOf(display, w, pid)) {
        XWindowAttributes a {};
        XGetWindowAttributes(display, w, &a);
        if (long(a.width) * a.height > area) {
            area = long(a.width) * a.height;
            best = w;
        }
    }
    if (depth >= 2)
        return;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, w, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
        FindLargest(display, children[i], pid, depth + 1, best, area);
    if (children != nullptr)
        XFree(children);
}

// The program's main window (the one larger than a question's), waited for
// up to seconds; 0 when none came.
inline Window WaitForMainWindow(Display* display, pid_t pid, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        Window best = 0;
        long area = 0;
        FindLargest(display, DefaultRootWindow(display), pid, 0, best, area);
        if (best != 0 && area >= 600L * 400)
            return best;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// A bench's own connection to the X server it started. Closed before that
// server ends: a connection that outlives its server ends the bench through
// Xlib's fatal I/O error handler (exit 1).
class Connection {
public:
    explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str()))
    {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Connection() { Close(); }
    void Close()
    {
        if (display != nullptr)
            XCloseDisplay(display);
        display = nullptr;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    explicit operator bool() const { return display != nullptr; }

    Window WaitForMainWindow(pid_t pid, double seconds) { return benchx::WaitForMainWindow(display, pid, seconds); }

protected:
    Display* display;
};

} // namespace benchx
