// What the window costs while the DJ plays: vorndj started as a user starts
// it (two generated tracks on the command line, the null output, a fresh
// settings folder) on an X server of its own (Xvfb at 1920 x 1080), its main
// window sized to the whole screen, both decks playing (autoplay, switched on
// and off, starts deck A and loads deck B; Shift+Space starts deck B; keys
// typed through XTest). The
// processor time of vorndj and of the X server is read from /proc, first
// with deck A loaded and still, then while both decks play; the share of one
// core is printed for each, and vorndj's threads by name while both play.
// There is no peer for a whole window: the goal is
// under 6 % of a core for vorndj and under 3 % for the X server.
//   PlayingWindowCost_bench [SECONDS]   (default 20)
// VORNDJ_PROGRAM names another vorndj than the one beside the bench.
// Exits 1 when a goal is missed, 2 when it could not run.
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "BenchX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using benchx::Running;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kTrackSeconds = 300;

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// utime + stime of a process (or of one of its threads: "pid/task/tid") in
// clock ticks; -1 when it is gone.
long long CpuTicks(const std::string& which)
{
    std::ifstream in("/proc/" + which + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Fields 3.. after the name: state is 3, utime 14, stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        else if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// Every thread of a process: its name and CPU ticks, by thread id.
std::map<std::string, std::pair<std::string, long long>> ThreadTicks(const std::string& pid)
{
    std::map<std::string, std::pair<std::string, long long>> threads;
    DIR* tasks = opendir(("/proc/" + pid + "/task").c_str());
    if (tasks == nullptr)
        return threads;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string which = pid + "/task/" + entry->d_name;
        std::ifstream comm("/proc/" + which + "/comm");
        std::string name;
        std::getline(comm, name);
        const long long ticks = CpuTicks(which);
        if (ticks >= 0)
            threads[entry->d_name] = { name, ticks };
    }
    closedir(tasks);
    return threads;
}

// The share of one core two processes take over seconds, the program's
// main thread (the window's) alone, and the program's threads by name.
struct Shares {
    double program = 0, server = 0, mainThread = 0;
    std::map<std::string, double> byThreadName;
};

Shares Measure(pid_t program, pid_t server, double seconds)
{
    const double tick = double(sysconf(_SC_CLK_TCK));
    const std::string p = std::to_string(program), s = std::to_string(server), m = p + "/task/" + p;
    const auto start = std::chrono::steady_clock::now();
    const long long p0 = CpuTicks(p), s0 = CpuTicks(s), m0 = CpuTicks(m);
    const auto t0 = ThreadTicks(p);
    Sleep(seconds);
    const long long p1 = CpuTicks(p), s1 = CpuTicks(s), m1 = CpuTicks(m);
    const auto t1 = ThreadTicks(p);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (p0 < 0 || p1 < 0 || s0 < 0 || s1 < 0 || m0 < 0 || m1 < 0)
        return { -1, -1, -1, {} };
    auto share = [&](long long a, long long b) { return 100.0 * double(b - a) / tick / wall; };
    Shares shares { share(p0, p1), share(s0, s1), share(m0, m1), {} };
    // Threads that began meanwhile count from zero.
    for (const auto& [tid, thread] : t1) {
        const auto before = t0.find(tid);
        shares.byThreadName[thread.first] += share(before != t0.end() ? before->second.second : 0, thread.second);
    }
    return shares;
}

void PrintThreads(const Shares& shares)
{
    for (const auto& [name, share] : shares.byThreadName)
        if (share >= 0.05)
            std::printf("    %-16s %5.1f %%\n", name.c_str(), share);
}

// The X side: the program's largest shown top-level window, keys typed into it
// and how many pixels of a part of it change between two looks.
class XSide : public benchx::Connection {
public:
    using Connection::Connection;

    void Cover(Window w)
    {
        XMoveResizeWindow(display, w, 0, 0, kWidth, kHeight);
        XSync(display, False);
    }

    void Size(Window w, int& width, int& height)
    {
        XWindowAttributes a {};
        XGetWindowAttributes(display, w, &a);
        width = a.width;
        height = a.height;
    }

    // A key with modifiers held, typed into w.
    void Type(Window w, const std::vector<KeySym>& modifiers, KeySym key)
    {
        XWarpPointer(display, None, w, 0, 0, 0, 0, kWidth / 2, kHeight / 2);
        XSetInputFocus(display, w, RevertToPointerRoot, CurrentTime);
        for (KeySym m : modifiers)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *m), False, CurrentTime);
        XSync(display, False);
    }

    // The window's pixels (0xRRGGBB), empty when they cannot be read.
    std::vector<unsigned long> Grab(Window w, int width, int height)
    {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(display, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        pixels.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = XGetPixel(image, x, y) & 0xFFFFFF;
        XDestroyImage(image);
        return pixels;
    }

    // A deck's scrolling waveform, in the window's coordinates: of the
    // windows inside w wholly in the left (or right) half, the widest that
    // is at most a quarter of w's height (the overview is as wide, lower).
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Area Strip(Window w, bool left)
    {
        int width = 0, height = 0;
        Size(w, width, height);
        Area best;
        Inside(w, w, 0, [&](const Area& a) {
            const bool inHalf = left ? a.x + a.width <= width / 2 + 8 : a.x >= width / 2 - 8;
            if (inHalf && a.height >= 30 && a.height <= height / 4 && a.width > best.width)
                best = a;
        });
        return best;
    }

private:
    template <typename Seen>
    void Inside(Window top, Window w, int depth, const Seen& seen)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (depth > 12 || !XQueryTree(display, w, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a {};
            if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
                continue;
            Area area;
            Window child = 0;
            XTranslateCoordinates(display, children[i], top, 0, 0, &area.x, &area.y, &child);
            area.width = a.width;
            area.height = a.height;
            seen(area);
            Inside(top, children[i], depth + 1, seen);
        }
        if (children != nullptr)
            XFree(children);
    }
};

// Pixels that differ between two grabs of a window width wide within an area.
long ChangedIn(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, int width,
               const XSide::Area& area)
{
    long n = 0;
    if (a.size() != b.size() || a.empty())
        return 0;
    const int rows = int(a.size() / size_t(width));
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, rows); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, width); ++x)
            n += a[size_t(y) * size_t(width) + size_t(x)] != b[size_t(y) * size_t(width) + size_t(x)];
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (seconds < 2 || seconds > 3600) {
        std::fprintf(stderr, "usage: PlayingWindowCost_bench [SECONDS (2..3600)]\n");
        return 2;
    }
    const benchtemp::TempFolder folder("vorn-playing-window-bench");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "no private folder under TMPDIR\n");
        return 2;
    }
    const std::string& home = folder.Path();
    if (!benchx::EnterPrivateSession(home)) {
        std::fprintf(stderr, "no runtime folder under TMPDIR\n");
        return 2;
    }

    std::vector<std::string> tracks;
    for (int n = 0; n < 2; ++n) {
        const std::string track = home + "/track" + std::to_string(n) + ".wav";
        if (!benchprogram::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", track, "synth",
                        std::to_string(kTrackSeconds), "pinknoise", "synth", std::to_string(kTrackSeconds), "sine",
                        "amod", n == 0 ? "2.1333" : "2.0", "vol", "0.5" })) {
            std::fprintf(stderr, "sox could not make the tracks\n");
            return 2;
        }
        tracks.push_back(track);
    }

    // An X server of our own, which says its display number on its output.
    Running server;
    const std::string displayName = benchx::StartDisplay(server, kWidth, kHeight);
    if (displayName.empty()) {
        std::fprintf(stderr, "Xvfb did not start or name its display\n");
        return 2;
    }

    Running program;
    LChildArguments vorndj;
    vorndj.items = { benchx::VorndjProgram(), tracks[0], tracks[1] };
    if (!program.child.Start(vorndj, LChildProcess::kNull, LChildProcess::kNull, LChildProcess::kInherit)) {
        std::fprintf(stderr, "vorndj did not start\n");
        return 2;
    }
    XSide screen(displayName);
    const Window window = screen ? screen.WaitForMainWindow(program.child.Pid(), 60) : 0;
    if (window == 0) {
        std::fprintf(stderr, "vorndj showed no main window within 60 s\n");
        return 2;
    }
    screen.Cover(window);
    Sleep(8); // the libraries load, deck A takes the first track, its waveforms are read
    int width = 0, height = 0;
    screen.Size(window, width, height);
    const Shares still = Measure(program.child.Pid(), server.child.Pid(), std::max(5, seconds / 4));

    // Autoplay plays deck A and loads deck B; once it is off again (deck A
    // plays on), Shift+Space plays deck B.
    screen.Type(window, { XK_Control_L }, XK_p);
    Sleep(1.5);
    screen.Type(window, { XK_Control_L }, XK_p);
    Sleep(0.5);
    screen.Type(window, { XK_Shift_L }, XK_space);
    Sleep(2);
    const std::vector<unsigned long> first = screen.Grab(window, width, height);
    Sleep(0.5);
    const std::vector<unsigned long> second = screen.Grab(window, width, height);
    // Each deck's scrolling waveform moves on the screen: most of its
    // pixels change in half a second.
    for (const bool left : { true, false }) {
        const XSide::Area strip = screen.Strip(window, left);
        const long changed = ChangedIn(first, second, width, strip);
        const long all = long(strip.width) * strip.height;
        if (all == 0 || changed < all / 10) {
            std::fprintf(stderr, "deck %c's waveform does not move: %ld of %ld pixels changed\n", left ? 'A' : 'B',
                         changed, all);
            return 2;
        }
    }
    const Shares playing = Measure(program.child.Pid(), server.child.Pid(), seconds);
    screen.Close();
    program.Stop();
    server.Stop();
    if (still.program < 0 || playing.program < 0) {
        std::fprintf(stderr, "vorndj or Xvfb ended while measured\n");
        return 2;
    }
    std::printf("window %dx%d, deck A loaded and still: vorndj %.1f %% (main thread %.1f %%), X server %.1f %% of "
                "one core\n",
                width, height, still.program, still.mainThread, still.server);
    std::printf("both decks playing, %d s: vorndj %.1f %% (main thread %.1f %%), X server %.1f %% of one core "
                "(goal: under 6 %% and 3 %%)\n",
                seconds, playing.program, playing.mainThread, playing.server);
    std::printf("  vorndj's threads while both decks play (by name, share of one core):\n");
    PrintThreads(playing);
    return playing.program < 6.0 && playing.server < 3.0 ? 0 : 1;
}
