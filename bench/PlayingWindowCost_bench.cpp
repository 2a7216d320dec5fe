// What the window costs while the DJ plays: vorndj started as a user starts
// it (two generated tracks on the command line, the null output, a fresh
// settings folder) on an X server of its own (Xvfb at 1920 x 1080), its main
// window sized to the whole screen, both decks playing (autoplay, switched on
// and off, starts deck A and loads deck B; Shift+Space starts deck B; keys
// typed through XTest). The
// processor time of vorndj and of the X server is read from /proc, first
// with deck A loaded and still, then while both decks play; the share of one
// core is printed for each, and vorndj's threads by name while both play.
// The goal is under 6 % of a core for vorndj and under 3 % for the X server.
// Then Mixxx 2.3, where it and jackd are installed, does the same job on a
// display of its own and its figures are printed beside (VORN_BENCH_NO_MIXXX=1
// leaves it out; VORN_BENCH_MIXXX_PICTURE=FILE.ppm keeps what its window
// showed when its waveforms were found still).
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
#include <sys/stat.h>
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

// The program of that name on PATH, or "".
std::string OnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

// A grab as a binary PPM, to look at what the window showed.
void WritePicture(const char* path, const std::vector<unsigned long>& pixels, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (unsigned long p : pixels) {
        const char rgb[3] = { char((p >> 16) & 0xFF), char((p >> 8) & 0xFF), char(p & 0xFF) };
        out.write(rgb, 3);
    }
}

// Where Mixxx's default skin shows the decks' track titles and its two
// waveforms, stacked, at 1920 x 1080.
constexpr int kMixxxTitleY = 268, kMixxxDeck2TitleX = 1172, kMixxxDeck1TitleX = 300;
constexpr int kMixxxWaveTop = 50, kMixxxWaveMiddle = 131, kMixxxWaveBottom = 212, kMixxxWaveRight = 1800;

class MixxxSide : public XSide {
public:
    using XSide::XSide;

    // A shown window of pid's other than its main window, at least the size
    // of a question; 0 when there is none.
    Window Question(pid_t pid, Window main)
    {
        Window root = 0, parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XWindowAttributes a {};
            if (children[i] != main && benchx::IsShownOf(display, children[i], pid) &&
                XGetWindowAttributes(display, children[i], &a) && a.width >= 300 && a.height >= 200)
                found = children[i];
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // The left button pressed at one place and let go at another, moved
    // there in steps as a hand would.
    void Drag(int x0, int y0, int x1, int y1)
    {
        XTestFakeMotionEvent(display, -1, x0, y0, CurrentTime);
        XSync(display, False);
        Sleep(0.2);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        Sleep(0.2);
        for (int step = 1; step <= 20; ++step) {
            XTestFakeMotionEvent(display, -1, x0 + (x1 - x0) * step / 20, y0 + (y1 - y0) * step / 20, CurrentTime);
            XSync(display, False);
            Sleep(0.05);
        }
        Sleep(0.3);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
};

// Mixxx 2.3 doing the same job beside it: the same window size on an X
// server of its own, a settings folder of its own, both tracks on its
// command line. With no sound card it plays nothing (it says audio
// processing is disabled), so a JACK server with its dummy driver stands in
// for the card, at the pace of one; its share is printed apart. Mixxx 2.3
// loads the first file on its command line into deck 2 and the second into
// deck 3, which its two-deck view does not show, so deck 2 is played with its
// keyboard mapping's L and then its track dragged onto deck 1 as a user
// would, which loads it there playing at the same place. The first start's
// music-folder question is answered with Escape. The places dragged from and
// to are those of its default skin at 1920 x 1080. Both decks' waveforms,
// stacked along the window's top, must change in half a second.
// Prints its figures, or why it could not run.
void RunMixxx(int seconds, const std::string& home, const std::vector<std::string>& tracks)
{
    const std::string mixxx = OnPath("mixxx"), jackd = OnPath("jackd");
    if (mixxx.empty() || jackd.empty()) {
        std::printf("Mixxx: mixxx or jackd not on PATH (Debian packages mixxx, jackd2), not measured\n");
        return;
    }
    const std::string settings = home + "/mixxx/";
    mkdir(settings.c_str(), 0700);
    std::ofstream(settings + "soundconfig.xml")
        << "<!DOCTYPE SoundManagerConfig>\n"
           "<SoundManagerConfig force_network_clock=\"0\" deck_count=\"4\" api=\"JACK Audio Connection Kit\" "
           "sync_buffers=\"2\" latency=\"5\" samplerate=\"44100\">\n"
           " <SoundDevice name=\"system\" portAudioIndex=\"0\">\n"
           "  <output channel=\"0\" channel_count=\"2\" index=\"0\" type=\"Master\"/>\n"
           " </SoundDevice>\n"
           "</SoundManagerConfig>\n";
    // A server name of this run's own: another bench's JACK is left alone.
    setenv("JACK_DEFAULT_SERVER", ("vorn-bench-" + std::to_string(getpid())).c_str(), 1);
    Running sound;
    LChildArguments jack;
    jack.items = { jackd, "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "1024" };
    if (!sound.child.Start(jack, LChildProcess::kNull, LChildProcess::kNull, LChildProcess::kNull)) {
        std::printf("Mixxx: jackd did not start, not measured\n");
        return;
    }
    Running server;
    const std::string displayName = benchx::StartDisplay(server, kWidth, kHeight);
    if (displayName.empty()) {
        std::printf("Mixxx: Xvfb did not start, not measured\n");
        return;
    }
    Sleep(1); // the JACK server takes its clients
    Running program;
    LChildArguments argv;
    argv.items = { mixxx, "--settingsPath", settings, tracks[0], tracks[1] };
    if (!program.child.Start(argv, LChildProcess::kNull, LChildProcess::kNull, LChildProcess::kNull)) {
        std::printf("Mixxx: did not start\n");
        return;
    }
    MixxxSide screen(displayName);
    // The main window shows its launch picture while the skin loads; the
    // music-folder question stands over it meanwhile.
    const Window window = screen ? screen.WaitForMainWindow(program.child.Pid(), 90) : 0;
    if (window == 0) {
        std::printf("Mixxx: showed no main window within 90 s, not measured\n");
        return;
    }
    screen.Cover(window);
    // The skin loads, both tracks are read and analysed.
    for (int look = 0; look < 30; ++look) {
        if (const Window question = screen.Question(program.child.Pid(), window))
            screen.Type(question, {}, XK_Escape);
        Sleep(1);
    }
    int width = 0, height = 0;
    screen.Size(window, width, height);
    const Shares still = Measure(program.child.Pid(), server.child.Pid(), std::max(5, seconds / 4));
    screen.Type(window, {}, XK_l);
    Sleep(1);
    screen.Drag(kMixxxDeck2TitleX, kMixxxTitleY, kMixxxDeck1TitleX, kMixxxTitleY);
    Sleep(2);
    const std::vector<unsigned long> first = screen.Grab(window, width, height);
    Sleep(0.5);
    const std::vector<unsigned long> second = screen.Grab(window, width, height);
    for (const auto& [top, bottom] : { std::pair { kMixxxWaveTop, kMixxxWaveMiddle },
                                       std::pair { kMixxxWaveMiddle, kMixxxWaveBottom } }) {
        const XSide::Area strip { 0, top, kMixxxWaveRight, bottom - top };
        const long changed = ChangedIn(first, second, width, strip);
        const long all = long(strip.width) * strip.height;
        if (changed < all / 10) {
            std::printf("Mixxx: deck %d's waveform does not move (%ld of %ld pixels changed), not measured\n",
                        top == kMixxxWaveTop ? 1 : 2, changed, all);
            if (const char* picture = std::getenv("VORN_BENCH_MIXXX_PICTURE"))
                WritePicture(picture, second, width, height);
            return;
        }
    }
    const long long jack0 = CpuTicks(std::to_string(sound.child.Pid()));
    const auto start = std::chrono::steady_clock::now();
    const Shares playing = Measure(program.child.Pid(), server.child.Pid(), seconds);
    const long long jack1 = CpuTicks(std::to_string(sound.child.Pid()));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    screen.Close();
    program.Stop();
    server.Stop();
    sound.Stop();
    if (still.program < 0 || playing.program < 0 || jack0 < 0 || jack1 < 0) {
        std::printf("Mixxx: it, its Xvfb or its JACK server ended while measured\n");
        return;
    }
    std::printf("Mixxx 2.3, window %dx%d, tracks loaded and still: mixxx %.1f %% (main thread %.1f %%), X server "
                "%.1f %% of one core\n",
                width, height, still.program, still.mainThread, still.server);
    std::printf("Mixxx 2.3, both decks playing, %d s: mixxx %.1f %% (main thread %.1f %%), X server %.1f %%, JACK's "
                "dummy card %.1f %% of one core\n",
                seconds, playing.program, playing.mainThread, playing.server,
                100.0 * double(jack1 - jack0) / double(sysconf(_SC_CLK_TCK)) / wall);
    std::printf("  mixxx's threads while both decks play (by name, share of one core):\n");
    PrintThreads(playing);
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
    std::fflush(stdout);
    if (std::getenv("VORN_BENCH_NO_MIXXX") == nullptr)
        RunMixxx(seconds, home, tracks);
    return playing.program < 6.0 && playing.server < 3.0 ? 0 : 1;
}
