// A big playlist imported into the running window, as a user hands one to it:
// vorndj started as a user starts it (an empty library, the null output, a
// fresh settings folder, the background tempo scan on) on an X server of its
// own; then "vorndj big.m3u" gives it an M3U of TRACKS one-second WAVs (hard
// links of one file, so the disk holds one). Meanwhile the bench sends the
// window a _NET_WM_PING every 20 ms, one at a time, and times each answer
// (the window's toolkit answers from its main loop, so a loop that is held
// answers late). It prints how long the import took (until "library.xml"
// holds every track), the longest and the 99th percentile of the answers
// during the import and during the AFTER seconds that follow (while the
// tempos arrive), and how many tracks had their scan's result in the file by then.
// Once the "Adding Files..." box (modal) is up, the bench presses Tab in it
// and times until the box shows its Cancel button focused, read back from
// the screen: a key's round trip through the window's loop to its pixels.
// When the key could not be told during the import (its box closed first),
// the bench hands the window a 400,000-entry list of the same track once the
// figures are taken, measures the key in that box and cancels it; the line
// printed says which box it was and why the first was missed.
// There is no peer for a whole window: the goals are the import under 30 s
// and every answer (and the key's) within 100 ms.
//   LibraryImportWindow_bench [TRACKS] [AFTER]   (defaults 50000 and 20)
// VORNDJ_PROGRAM names another vorndj than the one beside the bench.
// Exits 1 when a goal is missed, 2 when it could not run.
#include "BenchProgram.h"
#include "BenchTempFolder.h"
#include "BenchX11.h"
#include "LUserSetting.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using benchx::Running;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr auto kPingEvery = std::chrono::milliseconds(20);
constexpr double kImportGoalSeconds = 30;
constexpr double kAnswerGoalMs = 100;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The window's answers to pings: the bench listens on the root window, where
// the toolkit sends each answer back.
class Pinger : public benchx::Connection {
public:
    explicit Pinger(const std::string& name) : Connection(name)
    {
        if (display == nullptr)
            return;
        protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        ping = XInternAtom(display, "_NET_WM_PING", False);
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    }
    // One ping and its answer: how long it took, or a negative value when
    // none came within limit.
    double PingOnce(Window w, Clock::duration limit)
    {
        const unsigned long serial = ++sent;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(ping);
        event.xclient.data.l[1] = long(serial);
        event.xclient.data.l[2] = long(w);
        const Clock::time_point start = Clock::now();
        XSendEvent(display, w, False, NoEventMask, &event);
        XFlush(display);
        const Clock::time_point deadline = start + limit;
        while (Clock::now() < deadline) {
            while (XPending(display) > 0) {
                XEvent answer {};
                XNextEvent(display, &answer);
                if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                    Atom(answer.xclient.data.l[0]) == ping && (unsigned long)answer.xclient.data.l[1] == serial)
                    return Ms(Clock::now() - start);
            }
            pollfd p { ConnectionNumber(display), POLLIN, 0 };
            poll(&p, 1, 5);
        }
        return -1;
    }

    // The milliseconds from Tab, pressed in the program's "Adding Files..."
    // box, until the box shows its Cancel button focused, or a negative
    // value when the box was not up or closed before that could be told
    // (why says which).
    // The first key makes the focus show: one is measured per box.
    double TabInTheAddingBox(pid_t pid, std::string& why, const std::atomic<bool>& stop)
    {
        const Window box = AddingBox(pid);
        XWindowAttributes a {};
        if (box == 0 || !XGetWindowAttributes(display, box, &a) || a.width < 100 || a.height < 90) {
            why = "no box up";
            return -1;
        }
        why = "the box closed first";
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, box, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        // The button's row, below the status lines and the progress bar. The
        // pointer rests in the box's corner (keys go where it is, with no
        // window manager), away from the button; the row settles first.
        const int rowY = y + a.height * 2 / 3, rowHeight = a.height / 3;
        XTestFakeMotionEvent(display, DefaultScreen(display), x + 4, y + 4, CurrentTime);
        // The box is kept above its window and takes the keyboard, as a
        // window manager keeps a modal box: with none, the main window that
        // the handed list raises now and then came over the box, so the key
        // went to the main window (whose keys the box's grab swallows) and
        // the box's pixels were not on the screen to read.
        XRaiseWindow(display, box);
        XSetInputFocus(display, box, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        // Bytes that change by themselves (the bar's edge) are left out. The
        // row settles twice, the second time with none left out yet: the box
        // redraws its button once as it takes the focus, and bytes left out
        // for that were where the Tab's focus shows (no change was seen).
        std::string last = Pixels(x, rowY, a.width, rowHeight);
        std::vector<uint8_t> moving(last.size(), 0);
        for (int round = 0; round < 2; ++round) {
            std::fill(moving.begin(), moving.end(), uint8_t(0));
            int same = 0;
            for (const Clock::time_point end = Clock::now() + std::chrono::seconds(5); same < 3;) {
                if (Clock::now() > end) {
                    why = "the box's button row did not settle within 5 s";
                    return -1;
                }
                if (stop.load()) {
                    why = "the import ended first";
                    return -1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const std::string now = Pixels(x, rowY, a.width, rowHeight);
                if (now.size() != last.size() || now.empty())
                    return -1;
                bool changed = false;
                for (std::size_t i = 0; i < now.size(); ++i)
                    if (now[i] != last[i] && moving[i] == 0)
                        moving[i] = 1, changed = true;
                same = changed ? 0 : same + 1;
                last = now;
            }
        }
        const KeyCode tab = XKeysymToKeycode(display, XK_Tab);
        XTestFakeKeyEvent(display, tab, True, CurrentTime);
        XTestFakeKeyEvent(display, tab, False, CurrentTime);
        XSync(display, False);
        const Clock::time_point start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(10) && !stop.load()) {
            const std::string now = Pixels(x, rowY, a.width, rowHeight);
            if (now.size() != last.size())
                return -1;
            long differing = 0;
            for (std::size_t i = 0; i < now.size(); ++i)
                differing += moving[i] == 0 && now[i] != last[i];
            // Bytes of a button's face, not a stray pixel's.
            if (differing >= 48) {
                const double ms = Ms(Clock::now() - start);
                XWindowAttributes still {};
                return XGetWindowAttributes(display, box, &still) && still.map_state == IsViewable ? ms : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        why = stop.load() ? "the import ended first" : "no change within 10 s";
        return -1;
    }

    Window AddingBox(pid_t pid) { return Titled(DefaultRootWindow(display), pid, "Adding Files...", 0); }

    // Escape in the box: its Cancel.
    void Escape(Window box)
    {
        XWindowAttributes a {};
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(display, box, &a) ||
            !XTranslateCoordinates(display, box, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return;
        XTestFakeMotionEvent(display, DefaultScreen(display), x + 4, y + 4, CurrentTime);
        const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
        XTestFakeKeyEvent(display, escape, True, CurrentTime);
        XTestFakeKeyEvent(display, escape, False, CurrentTime);
        XSync(display, False);
    }

private:
    // The bytes of a stretch of the screen, "" when it cannot be read.
    std::string Pixels(int x, int y, int width, int height)
    {
        XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), AllPlanes,
                                  ZPixmap);
        if (image == nullptr)
            return {};
        std::string bytes(image->data, std::size_t(image->bytes_per_line) * std::size_t(height));
        XDestroyImage(image);
        return bytes;
    }
    // The shown window of pid's named title among w and two levels below.
    Window Titled(Window w, pid_t pid, const char* title, int depth)
    {
        if (benchx::IsShownOf(display, w, pid)) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
            const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
            bool same = false;
            if (XGetWindowProperty(display, w, name, 0, 256, False, utf8, &type, &format, &items, &after, &data) ==
                    Success &&
                data != nullptr) {
                same = std::string(reinterpret_cast<const char*>(data), items) == title;
                XFree(data);
            }
            if (same)
                return w;
        }
        if (depth >= 2)
            return 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = Titled(children[i], pid, title, depth + 1);
        if (children != nullptr)
            XFree(children);
        return found;
    }

    Atom protocols = 0, ping = 0;
    unsigned long sent = 0;
};

// How many items "library.xml" holds, and how many of them have a tempo.
struct LibraryCount {
    long tracks = 0, withTempo = 0;
};

LibraryCount CountLibrary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LibraryCount count;
    for (std::size_t at = text.find("<playitem>"); at != std::string::npos; at = text.find("<playitem>", at + 10))
        ++count.tracks;
    // A scanned track holds its result ("1.00" where none was found); "--"
    // and "0.0" still wait.
    for (std::size_t at = text.find("<bpm>"); at != std::string::npos; at = text.find("<bpm>", at + 5))
        count.withTempo += std::strtod(text.c_str() + at + 5, nullptr) >= 1;
    return count;
}

// The answers of one stretch of time.
struct Answers {
    std::vector<double> ms;
    int unanswered = 0;
    void Add(double answer)
    {
        if (answer < 0)
            ++unanswered;
        else
            ms.push_back(answer);
    }
    double Longest() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
    double Percentile(double p) const
    {
        if (ms.empty())
            return -1;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, std::size_t(p / 100 * double(sorted.size())))];
    }
    void Print(const char* what) const
    {
        std::printf("  %s: %zu answers, longest %.1f ms, 99th percentile %.1f ms, median %.1f ms, %d unanswered "
                    "within 10 s\n",
                    what, ms.size(), Longest(), Percentile(99), Percentile(50), unanswered);
    }
};

// Pings the window every 20 ms from a thread of its own, on an X connection
// of its own, so that nothing else the bench does meanwhile (reading the
// library's file, waiting for the box's pixels to settle) leaves a stretch of
// the window's loop unwatched.
class PingLoop {
public:
    PingLoop(const std::string& displayName, Window w) : pinger(displayName), window(w)
    {
        thread = std::thread([this] { Run(); });
    }
    ~PingLoop() { Stop(); }
    // The answers from now on count as those after the import.
    void ImportEnded() { phase.store(1); }
    void Stop()
    {
        phase.store(2);
        if (thread.joinable())
            thread.join();
        // Closed before the bench ends the X server.
        pinger.Close();
    }
    // Only once stopped.
    const Answers& During() const { return answers[0]; }
    const Answers& After() const { return answers[1]; }
    double LongestSoFar() const { return longest.load(); }

private:
    void Run()
    {
        for (int now = phase.load(); now < 2; now = phase.load()) {
            const Clock::time_point slot = Clock::now();
            const double answer = pinger.PingOnce(window, std::chrono::seconds(10));
            answers[now].Add(answer);
            if (answer > longest.load())
                longest.store(answer);
            std::this_thread::sleep_until(slot + kPingEvery);
        }
    }

    Pinger pinger;
    Window window;
    Answers answers[2];
    std::atomic<int> phase { 0 };
    std::atomic<double> longest { 0 };
    std::thread thread;
};

} // namespace

int main(int argc, char** argv)
{
    const long tracks = argc > 1 ? std::atol(argv[1]) : 50000;
    const int after = argc > 2 ? std::atoi(argv[2]) : 20;
    if (tracks < 1 || tracks > 1000000 || after < 0 || after > 3600) {
        std::fprintf(stderr, "usage: LibraryImportWindow_bench [TRACKS (1..1000000)] [AFTER (0..3600 s)]\n");
        return 2;
    }
    // The pings run on a thread of their own, beside the key test's connection.
    XInitThreads();
    const benchtemp::TempFolder folder("vorn-import-window-bench");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "no private folder under TMPDIR\n");
        return 2;
    }
    const std::string& home = folder.Path();
    if (!benchx::EnterPrivateSession(home)) {
        std::fprintf(stderr, "no runtime folder under TMPDIR\n");
        return 2;
    }
    const std::string libraryFolder = home + "/library";
    LUserSettingSetString("Settings", "LibraryPath", libraryFolder.c_str());
    LUserSettingSetString("Settings", "BackgroundBPMScan", "1");
    LUserSettingSetString("Settings", "DontShowDuplicateAudioFileWarning", "1");

    // The tracks: one file made by sox, linked under every name.
    const std::string music = home + "/music";
    mkdir(music.c_str(), 0755);
    const std::string first = music + "/0.wav";
    if (!benchprogram::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", first, "synth", "1", "sine",
                                    "amod", "2.0", "vol", "0.5" })) {
        std::fprintf(stderr, "sox could not make the track\n");
        return 2;
    }
    std::string m3u = "#EXTM3U\n" + first + "\n";
    for (long i = 1; i < tracks; ++i) {
        const std::string path = music + "/" + std::to_string(i) + ".wav";
        if (link(first.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "cannot link %s\n", path.c_str());
            return 2;
        }
        m3u += path + "\n";
    }
    const std::string list = home + "/big.m3u";
    std::ofstream(list) << m3u;

    Running server;
    const std::string displayName = benchx::StartDisplay(server, kWidth, kHeight);
    if (displayName.empty()) {
        std::fprintf(stderr, "Xvfb did not start or name its display\n");
        return 2;
    }

    const std::string program = benchx::VorndjProgram();
    Running vorndj;
    LChildArguments start;
    start.items = { program };
    if (!vorndj.child.Start(start, LChildProcess::kNull, LChildProcess::kNull, LChildProcess::kInherit)) {
        std::fprintf(stderr, "vorndj did not start\n");
        return 2;
    }
    Pinger pinger(displayName);
    const Window window = pinger ? pinger.WaitForMainWindow(vorndj.child.Pid(), 120) : 0;
    if (window == 0) {
        std::fprintf(stderr, "vorndj showed no main window within 120 s\n");
        return 2;
    }
    // The window settles before the import is handed over: its first frames
    // (a whole window's backgrounds made and drawn, a few tenths of a second
    // on a loaded machine) come after it is shown, and were counted as the
    // import's when it began that soon. Settled is a second of answers in a
    // row each within half the goal, with a ping every 20 ms.
    const Clock::time_point settling = Clock::now();
    for (int quick = 0; quick < 50 && Clock::now() - settling < std::chrono::seconds(60);) {
        const Clock::time_point slot = Clock::now();
        const double answer = pinger.PingOnce(window, std::chrono::seconds(10));
        quick = answer >= 0 && answer < kAnswerGoalMs / 2 ? quick + 1 : 0;
        std::this_thread::sleep_until(slot + kPingEvery);
    }

    // The second start hands the list to the running window and ends.
    Running handOff;
    LChildArguments give;
    give.items = { program, list };
    const Clock::time_point begun = Clock::now();
    if (!handOff.child.Start(give, LChildProcess::kNull, LChildProcess::kNull, LChildProcess::kInherit)) {
        std::fprintf(stderr, "the second vorndj did not start\n");
        return 2;
    }
    const std::string libraryFile = libraryFolder + "/library.xml";
    PingLoop pings(displayName, window);
    Clock::time_point counted = begun;
    Clock::time_point imported {};
    LibraryCount count;
    double key = -1;
    std::string keyMissed;
    const auto limit = std::chrono::minutes(30);
    // The key is tried on a thread of its own: a try lasts up to 15 s, which
    // counted as the import's when the file was looked at only between tries.
    std::atomic<bool> keyTriesEnd { false };
    std::thread keyTries([&] {
        while (key < 0 && !keyTriesEnd.load()) {
            // What kept the last box that was up from telling.
            std::string why;
            key = pinger.TabInTheAddingBox(vorndj.child.Pid(), why, keyTriesEnd);
            if (key < 0 && (keyMissed.empty() || why != "no box up"))
                keyMissed = why;
            if (key < 0)
                std::this_thread::sleep_for(kPingEvery);
        }
    });
    const auto endKeyTries = [&] {
        keyTriesEnd.store(true);
        if (keyTries.joinable())
            keyTries.join();
    };
    while (Clock::now() - begun < limit) {
        if (Clock::now() - counted >= std::chrono::seconds(1)) {
            counted = Clock::now();
            count = CountLibrary(libraryFile);
            if (count.tracks >= tracks) {
                imported = counted;
                break;
            }
            // A line now and then, so that a run cut short still tells.
            const long seconds = long(std::chrono::duration<double>(counted - begun).count());
            if (seconds % 10 == 0)
                std::fprintf(stderr, "%4ld s: %ld tracks in the file, longest answer so far %.1f ms\n", seconds,
                             count.tracks, pings.LongestSoFar());
        }
        std::this_thread::sleep_for(kPingEvery);
    }
    if (imported == Clock::time_point {}) {
        endKeyTries();
        pings.Stop();
        std::fprintf(stderr, "the library held %ld of %ld tracks after 30 minutes\n", count.tracks, tracks);
        pings.During().Print("during the import");
        pinger.Close();
        return 1;
    }
    pings.ImportEnded();
    endKeyTries();
    const double importSeconds = std::chrono::duration<double>(imported - begun).count();
    std::this_thread::sleep_for(std::chrono::seconds(after));
    pings.Stop();
    const Answers& importing = pings.During();
    const Answers& following = pings.After();
    // Written within the saver's check after the last change.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    count = CountLibrary(libraryFile);
    // The import's box can close before its buttons hold still long enough
    // to tell a key's change from the bar's (a quick import shows it for a
    // second or two): then the key is measured in the box of a longer list,
    // handed over once the figures above are taken, and cancelled.
    const bool keyLater = key < 0;
    std::string keyLaterMissed;
    if (keyLater) {
        std::string longer = "#EXTM3U\n";
        for (long i = 0; i < 400000; ++i)
            longer += first + "\n";
        const std::string longList = home + "/longer.m3u";
        std::ofstream(longList) << longer;
        Running again;
        LChildArguments giveAgain;
        giveAgain.items = { program, longList };
        keyLaterMissed = "the list could not be handed over";
        const std::atomic<bool> untilFound { false };
        if (again.child.Start(giveAgain, LChildProcess::kNull, LChildProcess::kNull, LChildProcess::kInherit)) {
            keyLaterMissed.clear();
            for (const Clock::time_point end = Clock::now() + std::chrono::seconds(60); key < 0 && Clock::now() < end;) {
                std::string why;
                key = pinger.TabInTheAddingBox(vorndj.child.Pid(), why, untilFound);
                if (key < 0 && (keyLaterMissed.empty() || why != "no box up"))
                    keyLaterMissed = why;
                std::this_thread::sleep_for(kPingEvery);
            }
            const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
            for (Window box = 0; (box = pinger.AddingBox(vorndj.child.Pid())) != 0 && Clock::now() < end;) {
                pinger.Escape(box);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
    }
    pinger.Close();
    vorndj.Stop();
    server.Stop();
    std::printf("%ld one-second WAVs imported from an M3U handed to the running window: %.1f s until "
                "\"library.xml\" held them all (goal: under %.0f s)\n",
                tracks, importSeconds, kImportGoalSeconds);
    std::printf("the window's answers to a ping every 20 ms (goal: every one within %.0f ms):\n", kAnswerGoalMs);
    importing.Print("during the import");
    if (key >= 0 && !keyLater)
        std::printf("  Tab pressed in the \"Adding Files...\" box: its Cancel button shown focused after %.1f ms\n", key);
    else if (key >= 0)
        std::printf("  Tab pressed in the \"Adding Files...\" box: not measured during the import (%s); in the box of "
                    "a 400,000-entry list handed after it, its Cancel button shown focused after %.1f ms\n",
                    keyMissed.c_str(), key);
    else if (keyLater)
        std::printf("  Tab pressed in the \"Adding Files...\" box: not measured (during the import: %s; in the box "
                    "of a 400,000-entry list handed after it: %s)\n",
                    keyMissed.c_str(), keyLaterMissed.c_str());
    following.Print(("the " + std::to_string(after) + " s after it").c_str());
    std::printf("tracks scanned (a tempo, or 1.00 for none found) in \"library.xml\" %d s after the import: %ld of %ld\n", after + 3,
                count.withTempo, count.tracks);
    const bool met = importSeconds < kImportGoalSeconds && importing.unanswered == 0 && following.unanswered == 0 &&
                     importing.Longest() < kAnswerGoalMs && following.Longest() < kAnswerGoalMs && key >= 0 &&
                     key < kAnswerGoalMs;
    return met ? 0 : 1;
}
