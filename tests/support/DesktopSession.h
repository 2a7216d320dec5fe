#pragma once
// Drives a windowed program of ours as a user's desktop does, and looks at
// what the X server shows: the program started with folders of its own
// (home, XDG config, data, cache and runtime) and extra environment; a
// window manager (openbox) that can be started and stopped; the program's
// windows found by their _NET_WM_PID; keys, pointer moves and clicks sent
// through XTest; pixels read back from the root window (what is on the
// screen, whatever drew it); a display of a test's own (Xvfb) where the
// shared one is too small; how long the program takes to answer a window
// manager's ping and to show a key's effect. Waits poll the state they wait
// for. Needs DISPLAY or a display of its own; link X11 and Xtst.

#include "ChildProgram.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace desktop {

// Looks at ready every few milliseconds until it holds (true) or timeoutMs
// pass (false): a wait for a state, with a limit for a program that hangs.
inline bool WaitUntil(const std::function<bool()>& ready, int timeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        poll(nullptr, 0, 20);
    }
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// 0xRRGGBB pixels of a part of the screen.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool Empty() const { return pixels.empty(); }
};

// A connection of the test's own to the display (not the toolkit's).
class Screen {
public:
    // name: a display such as ":5"; empty for DISPLAY.
    explicit Screen(const std::string& name = "") : display(XOpenDisplay(name.empty() ? nullptr : name.c_str()))
    {
        if (display != nullptr)
            XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows come and go
    }
    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    explicit operator bool() const { return display != nullptr; }
    Display* Get() const { return display; }
    std::string Name() const { return DisplayString(display); }
    Window Root() const { return DefaultRootWindow(display); }
    int Width() const { return DisplayWidth(display, DefaultScreen(display)); }
    int Height() const { return DisplayHeight(display, DefaultScreen(display)); }

    // What the screen shows in r (clipped to the screen); empty when unreadable.
    Picture Read(Rect r) const
    {
        Picture picture;
        r.width = std::min(r.width, Width() - r.x);
        r.height = std::min(r.height, Height() - r.y);
        if (r.Empty() || r.x < 0 || r.y < 0)
            return picture;
        XSync(display, False);
        XImage* image = XGetImage(display, Root(), r.x, r.y, unsigned(r.width), unsigned(r.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return picture;
        picture.width = r.width;
        picture.height = r.height;
        picture.pixels.resize(size_t(r.width) * size_t(r.height));
        // Rows copied whole where the server's layout is ours (a 24-bit
        // screen keeps 32-bit pixels in the host's order): a look at a whole
        // window stays short enough to time a repaint with.
        const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                            image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
        for (int y = 0; y < r.height; ++y) {
            uint32_t* row = &picture.pixels[size_t(y) * size_t(r.width)];
            if (direct) {
                std::memcpy(row, image->data + size_t(y) * size_t(image->bytes_per_line), size_t(r.width) * 4);
                for (int x = 0; x < r.width; ++x)
                    row[x] &= 0xFFFFFF;
            } else {
                for (int x = 0; x < r.width; ++x)
                    row[x] = uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return picture;
    }

    // The window's place on the screen (empty when it is not viewable).
    Rect PlaceOf(Window w) const
    {
        XWindowAttributes a {};
        Rect r;
        if (w == 0 || !XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable)
            return r;
        Window child = 0;
        XTranslateCoordinates(display, w, Root(), 0, 0, &r.x, &r.y, &child);
        r.width = a.width;
        r.height = a.height;
        return r;
    }

    // The program's viewable client windows (those marked with its pid).
    std::vector<Window> WindowsOf(pid_t pid) const
    {
        std::vector<Window> found;
        Collect(Root(), pid, 0, found);
        return found;
    }

    // Of the program's windows, the largest (its main window), or 0.
    Window MainWindowOf(pid_t pid) const
    {
        Window best = 0;
        long area = 0;
        for (Window w : WindowsOf(pid)) {
            const Rect r = PlaceOf(w);
            if (long(r.width) * r.height > area) {
                area = long(r.width) * r.height;
                best = w;
            }
        }
        return best;
    }

    // The kind of window w says it is (the name of its first
    // _NET_WM_WINDOW_TYPE, such as "_NET_WM_WINDOW_TYPE_DIALOG"), or "".
    std::string TypeOf(Window w) const
    {
        std::string kind;
        const std::vector<unsigned long> types = Numbers(w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (!types.empty())
            if (char* name = XGetAtomName(display, Atom(types[0]))) {
                kind = name;
                XFree(name);
            }
        return kind;
    }

    // Of the program's windows, the first whose title is title, or 0.
    Window Titled(pid_t pid, const std::string& title) const
    {
        for (Window w : WindowsOf(pid))
            if (TitleOf(w) == title)
                return w;
        return 0;
    }

    // The window's title (_NET_WM_NAME, else WM_NAME).
    std::string TitleOf(Window w) const
    {
        std::string title;
        const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
                Success &&
            data != nullptr) {
            title.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
        if (title.empty()) {
            char* old = nullptr;
            if (XFetchName(display, w, &old) && old != nullptr) {
                title = old;
                XFree(old);
            }
        }
        return title;
    }

    // The viewable windows inside w (its own child windows, as the toolkit
    // made them), deepest last, with their places on the screen.
    std::vector<std::pair<Window, Rect>> InsideOf(Window w) const
    {
        std::vector<std::pair<Window, Rect>> inside;
        Inside(w, 0, inside);
        return inside;
    }

    void PointAt(int x, int y) const
    {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XSync(display, False);
    }

    // Points at the middle of w first: with no window manager the keys go
    // to the window under the pointer.
    void Type(Window w, std::vector<KeySym> modifiers, KeySym key) const
    {
        const Rect r = PlaceOf(w);
        if (!r.Empty())
            PointAt(r.x + r.width / 2, r.y + r.height / 2);
        for (KeySym m : modifiers)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *m), False, CurrentTime);
        XSync(display, False);
    }

    void Click(int x, int y, unsigned button = 1) const
    {
        PointAt(x, y);
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }

    // Whether a window manager has announced itself on the root window.
    bool Managed() const { return !Numbers(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }

    // Asks the window manager to iconify w (as a minimise button does) and
    // whether it went; Restore maps it again as a task bar's click does.
    bool Minimise(Window w) const
    {
        XIconifyWindow(display, w, DefaultScreen(display));
        XSync(display, False);
        return WaitUntil([&] { return PlaceOf(w).Empty(); }, 10000);
    }
    bool Restore(Window w) const
    {
        XMapRaised(display, w);
        const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = active;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2; // from a pager
        XSendEvent(display, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(display, False);
        return WaitUntil([&] { return !PlaceOf(w).Empty(); }, 10000);
    }

private:
    // The first item of w's 32-bit property name when it is of type (Xlib
    // hands such items over as longs), or nothing.
    std::vector<unsigned long> Numbers(Window w, const char* name, Atom wanted) const
    {
        std::vector<unsigned long> numbers;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, XInternAtom(display, name, False), 0, 1, False, wanted, &type, &format,
                               &items, &after, &data) == Success &&
            data != nullptr) {
            if (type == wanted && format == 32 && items == 1)
                numbers.push_back(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        return numbers;
    }

    bool HasPid(Window w, pid_t pid) const
    {
        const std::vector<unsigned long> pids = Numbers(w, "_NET_WM_PID", XA_CARDINAL);
        return !pids.empty() && pid_t(pids[0]) == pid;
    }

    void Collect(Window w, pid_t pid, int depth, std::vector<Window>& found) const
    {
        if (depth > 0 && HasPid(w, pid) && !PlaceOf(w).Empty()) {
            found.push_back(w);
            return;
        }
        if (depth >= 2) // the root, a manager's frame, the client
            return;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i)
            Collect(children[i], pid, depth + 1, found);
        if (children != nullptr)
            XFree(children);
    }

    void Inside(Window w, int depth, std::vector<std::pair<Window, Rect>>& inside) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (depth > 12 || !XQueryTree(display, w, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            const Rect r = PlaceOf(children[i]);
            if (r.Empty())
                continue;
            inside.emplace_back(children[i], r);
            Inside(children[i], depth + 1, inside);
        }
        if (children != nullptr)
            XFree(children);
    }

    Display* display;
};

// Times a window's answers on a connection of its own (other events do not
// get in its way): a window manager's ping (_NET_WM_PING, which the
// toolkit answers from its main loop on the root window) and a key's effect
// on the screen.
class AnswerProbe {
public:
    explicit AnswerProbe(const Screen& screen) : display(XOpenDisplay(screen.Name().c_str()))
    {
        if (display == nullptr)
            return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        ping = XInternAtom(display, "_NET_WM_PING", False);
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
    ~AnswerProbe()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    AnswerProbe(const AnswerProbe&) = delete;
    AnswerProbe& operator=(const AnswerProbe&) = delete;
    explicit operator bool() const { return display != nullptr; }

    // Milliseconds until w answered a ping, or -1 when no answer came within
    // timeoutMs.
    double Ping(Window w, int timeoutMs)
    {
        const long stamp = ++sent;
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(ping);
        e.xclient.data.l[1] = stamp;
        e.xclient.data.l[2] = long(w);
        XSendEvent(display, w, False, NoEventMask, &e);
        XFlush(display);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            while (XPending(display) > 0) {
                XEvent answer {};
                XNextEvent(display, &answer);
                if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                    Atom(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == stamp)
                    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            }
            const double left =
                timeoutMs - std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            pollfd p { ConnectionNumber(display), POLLIN, 0 };
            if (left <= 0 || poll(&p, 1, int(left) + 1) < 0)
                return -1;
        }
    }

    // Milliseconds from a key (sent through XTest) until what the screen
    // shows in place changed outside the pixels marked in still (1: changes
    // by itself), or -1 when it did not within timeoutMs. changed: the
    // smallest rectangle (in place) holding what the key changed.
    double KeyToPixels(const Screen& screen, const std::vector<KeySym>& modifiers, KeySym key, const Rect& place,
                       const std::vector<uint8_t>& moving, int timeoutMs, Rect* changed = nullptr)
    {
        const Picture before = screen.Read(place);
        if (before.Empty())
            return -1;
        for (KeySym m : modifiers)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *m), False, CurrentTime);
        XSync(display, False);
        const auto start = std::chrono::steady_clock::now();
        Picture now;
        long differing = 0;
        const bool seen = WaitUntil([&] {
            now = screen.Read(place);
            differing = 0;
            for (size_t i = 0; i < now.pixels.size() && i < before.pixels.size(); ++i)
                differing += moving[i] == 0 && now.pixels[i] != before.pixels[i];
            return differing >= kEnough;
        }, timeoutMs);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!seen)
            return -1;
        if (changed != nullptr) {
            int left = now.width, top = now.height, right = -1, bottom = -1;
            for (int y = 0; y < now.height; ++y)
                for (int x = 0; x < now.width; ++x) {
                    const size_t i = size_t(y) * size_t(now.width) + size_t(x);
                    if (moving[i] == 0 && now.pixels[i] != before.pixels[i]) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
                }
            *changed = { place.x + left, place.y + top, right - left + 1, bottom - top + 1 };
        }
        return ms;
    }

    // The pixels of place that change by themselves (a playing deck's
    // waveforms, clocks ticking each second, meters): looked at until none
    // has been added for quietMs; 1 for each pixel that changed, and the
    // pixels around it.
    static std::vector<uint8_t> Moving(const Screen& screen, const Rect& place, int quietMs = 2500)
    {
        Picture first = screen.Read(place);
        std::vector<uint8_t> changed(first.pixels.size(), 0);
        auto lastNew = std::chrono::steady_clock::now();
        WaitUntil([&] {
            const Picture next = screen.Read(place);
            for (size_t i = 0; i < changed.size() && i < next.pixels.size(); ++i)
                if (changed[i] == 0 && next.pixels[i] != first.pixels[i]) {
                    changed[i] = 1;
                    lastNew = std::chrono::steady_clock::now();
                }
            first = next;
            return std::chrono::steady_clock::now() - lastNew > std::chrono::milliseconds(quietMs);
        }, 30000);
        std::vector<uint8_t> grown(changed.size(), 0);
        constexpr int kAround = 2;
        for (int y = 0; y < first.height; ++y)
            for (int x = 0; x < first.width; ++x)
                if (changed[size_t(y) * size_t(first.width) + size_t(x)] != 0)
                    for (int dy = -kAround; dy <= kAround; ++dy)
                        for (int dx = -kAround; dx <= kAround; ++dx) {
                            const int u = x + dx, v = y + dy;
                            if (u >= 0 && v >= 0 && u < first.width && v < first.height)
                                grown[size_t(v) * size_t(first.width) + size_t(u)] = 1;
                        }
        return grown;
    }

private:
    static constexpr long kEnough = 12; // pixels: a button's face, not a stray one
    Display* display;
    Atom protocols = None, ping = None;
    long sent = 0;
};

// A started child process (by path, never a shell): stopped with SIGTERM
// (then SIGKILL) when it goes out of scope.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    // passFd, when not -1, is handed to the child as its descriptor 3.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& outPath = "/dev/null", const std::string& errPath = "/dev/null", int passFd = -1)
    {
        std::vector<std::string> a = args, e = env;
        std::vector<char*> argv, envp;
        for (std::string& s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        for (std::string& s : e)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (passFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, passFd, 3);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        pidfd = pid > 0 ? int(syscall(SYS_pidfd_open, pid, 0)) : -1;
        return pid > 0 && pidfd >= 0;
    }
    pid_t Pid() const { return pid; }
    bool Running() const
    {
        pollfd p { pidfd, POLLIN, 0 };
        return pidfd >= 0 && poll(&p, 1, 0) == 0;
    }
    // SIGTERM, and SIGKILL when it has not ended within timeoutMs; its exit
    // status (-1 when killed or never started).
    int Stop(int timeoutMs = 30000)
    {
        if (pid <= 0)
            return status;
        kill(pid, SIGTERM);
        pollfd p { pidfd, POLLIN, 0 };
        if (poll(&p, 1, timeoutMs) != 1)
            kill(pid, SIGKILL);
        int raw = 0;
        waitpid(pid, &raw, 0);
        close(pidfd);
        pid = 0;
        pidfd = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status;
    }

private:
    pid_t pid = 0;
    int pidfd = -1;
    int status = -1;
};

// This process's environment with DISPLAY naming screen's display.
inline std::vector<std::string> EnvironmentFor(const Screen& screen)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.push_back(*e);
    env.push_back("DISPLAY=" + screen.Name());
    return env;
}

// An X server of the test's own (Xvfb, with shared memory as every desktop
// has it) of the size asked for, for as long as it lives: for windows
// larger than the shared test display.
class OwnDisplay {
public:
    OwnDisplay(int width, int height)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.push_back(*e);
        // The server picks a free display number itself and says it on fd 3.
        const bool started = server.Start({ "/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                                            std::to_string(width) + "x" + std::to_string(height) + "x24",
                                            "-nolisten", "tcp", "-noreset" },
                                          env, "/dev/null", "/dev/null", fds[1]);
        close(fds[1]);
        std::string number;
        char c = 0;
        pollfd p { fds[0], POLLIN, 0 };
        while (started && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (started && c == '\n' && !number.empty())
            name = ":" + number;
    }
    // ":N", or "" when the server did not start.
    const std::string& Name() const { return name; }

private:
    Child server;
    std::string name;
};

// A window manager on the display for as long as it lives.
class WindowManager {
public:
    explicit WindowManager(const Screen& screen)
    {
        if (access("/usr/bin/openbox", X_OK) != 0)
            return;
        const std::vector<std::string> env = EnvironmentFor(screen);
        started = child.Start({ "/usr/bin/openbox", "--sm-disable" }, env) &&
                  WaitUntil([&] { return screen.Managed(); }, 20000);
    }
    bool Started() const { return started; }

private:
    Child child;
    bool started = false;
};

// The program started as a new user starts it: folders of its own (HOME,
// XDG_CONFIG_HOME, ... under Folder()), the environment of the test plus
// extra ("NAME=value"), its output kept.
class ProgramRun {
public:
    // files: (path under the run's folder, text) written before the start.
    ProgramRun(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extra = {},
               const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/desktop-run-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        this->program = program;
        auto overridden = [&](const std::string& entry) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            for (const std::string& e : extra)
                if (e.compare(0, name.size(), name) == 0)
                    return true;
            for (const char* own : { "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                     "XDG_RUNTIME_DIR=" })
                if (name == own)
                    return true;
            return false;
        };
        for (char** e = environ; *e != nullptr; ++e)
            if (!overridden(*e))
                env.push_back(*e);
        for (const char* own : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
            const std::string path = folder + "/" + own;
            mkdir(path.c_str(), 0700);
            env.push_back(std::string(own) + "=" + path);
        }
        for (const auto& [path, text] : files) {
            const std::filesystem::path where = std::filesystem::path(folder) / path;
            std::error_code error;
            std::filesystem::create_directories(where.parent_path(), error);
            std::ofstream(where) << text;
        }
        env.push_back("NO_AT_BRIDGE=1");
        env.push_back("GSETTINGS_BACKEND=memory");
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<std::string> argv = { program };
        argv.insert(argv.end(), args.begin(), args.end());
        child.Start(argv, env, folder + "/out.txt", folder + "/err.txt");
    }
    ~ProgramRun()
    {
        child.Stop();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Started() const { return child.Pid() > 0; }
    pid_t Pid() const { return child.Pid(); }
    bool Running() const { return child.Running(); }
    int Stop() { return child.Stop(); }
    const std::string& Folder() const { return folder; }
    // The program run again with the same folders and environment (a second
    // start, which hands its arguments to the running copy); its exit status.
    int RunAgain(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = { program };
        argv.insert(argv.end(), args.begin(), args.end());
        Child again;
        if (!again.Start(argv, env, folder + "/again-out.txt", folder + "/again-err.txt"))
            return -1;
        WaitUntil([&] { return !again.Running(); }, 60000);
        return again.Stop();
    }
    std::string Out() const { return ReadText(folder + "/out.txt"); }
    std::string Err() const { return ReadText(folder + "/err.txt"); }

private:
    std::string program;
    std::string folder;
    std::vector<std::string> env;
    Child child;
};

} // namespace desktop
