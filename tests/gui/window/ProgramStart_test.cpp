// The program as a user starts it: vorndj run as a child under the test
// display shows its dark main window, quits with 0 on SIGTERM, SIGINT and the
// close box and stores the window's size; the command-line modes; and, in a
// fresh test process each, the shell's start-up order and quit paths.
#include "FreshTestProcess.h"
#include "LDebugThreadData.h"
#include "LDialog.h"
#include "LMainWindow.h"
#include "LProduct.h"
#include "LSettingsDomainFile.h"
#include "LUserSetting.h"
#include "support/WindowTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kStartLimitMs = 60000; // a bound for a loaded machine
// A release build shows its window in well under a second; the sanitized
// test build takes about twice as long on a loaded machine.
constexpr int kShownLimitMs = 5000;
// A sanitized program on a machine running the whole suite starts several
// times slower: there the time to show is a figure, not a verdict.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kJudgeStartTime = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kJudgeStartTime = false;
#else
constexpr bool kJudgeStartTime = true;
#endif
#else
constexpr bool kJudgeStartTime = true;
#endif

LSettingsDomainFile::Values Settings()
{
    return LSettingsDomainFile(kUserSettingsDomain).Read();
}

void ForgetSettings()
{
    std::remove(LSettingsDomainFile(kUserSettingsDomain).Path());
    // A close opens the maker's pages in the browser; with the site off the
    // program started here opens none.
    LUserSettingSetString("MakerServices", "WebSite", "");
    // The question about the maker's site was answered (no) at an earlier
    // start; the test of the question itself takes the answer away.
    LUserSettingSetString("MakerServices", "ContactAllowed", "0");
    // Without a sound card the window tells that no device can be heard,
    // and its alert would take the keys typed here; the chosen null output
    // is one.
    LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
}

std::string TempPath(const char* name)
{
    return std::string(getenv("VORN_TEST_HOME") ? getenv("VORN_TEST_HOME") : "/tmp") + "/" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// vorndj started with an argument vector (never a shell); stderr to a file.
class Program {
public:
    Program(std::vector<std::string> args, std::vector<std::string> unset = {})
    {
        std::vector<std::string> argv = { getenv("VORNDJ_PROGRAM") };
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a;
        for (std::string& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            bool drop = false;
            for (const std::string& name : unset)
                drop = drop || std::string(*e).rfind(name + "=", 0) == 0;
            if (!drop)
                env.push_back(*e);
        }
        env.push_back("NO_AT_BRIDGE=1");
        env.push_back("GSETTINGS_BACKEND=memory");
        std::vector<char*> e;
        for (std::string& s : env)
            e.push_back(s.data());
        e.push_back(nullptr);
        errPath = TempPath("vorndj-stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        started = MonotonicMs();
        if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        pidfd = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
    }
    ~Program()
    {
        if (pid > 0 && status == kRunning) {
            kill(pid, SIGKILL);
            Wait(kStartLimitMs);
        }
        if (pidfd >= 0)
            close(pidfd);
    }

    // The exit status once it ended within limitMs; -1 otherwise.
    int Wait(int limitMs)
    {
        if (status != kRunning)
            return status;
        pollfd p { pidfd, POLLIN, 0 };
        if (pidfd < 0 || poll(&p, 1, limitMs) != 1)
            return -1;
        int raw = 0;
        waitpid(pid, &raw, 0);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return status;
    }
    std::string Stderr() const { return ReadFile(errPath); }

    static constexpr int kRunning = -2;
    pid_t pid = 0;
    int pidfd = -1;
    int status = kRunning;
    int64_t started = 0;
    std::string errPath;
};

// The X side: finding the program's main window by its process and title.
class Display {
public:
    Display() : display(XOpenDisplay(nullptr))
    {
        // Other programs' windows may go while the tree is walked: the error
        // that asking about a gone window gives is no failure here.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    }
    ~Display()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    explicit operator bool() const { return display != nullptr; }

    // The viewable top-level window of pid with our caption, or 0.
    Window FindMainWindow(pid_t pid)
    {
        return Search(DefaultRootWindow(display), pid, 0, true);
    }

    // Any viewable top-level window of pid (a question before the main window).
    Window WaitForAnyWindow(pid_t pid, int limitMs)
    {
        const int64_t deadline = MonotonicMs() + limitMs;
        for (;;) {
            if (Window w = Search(DefaultRootWindow(display), pid, 0, false))
                return w;
            if (MonotonicMs() >= deadline)
                return 0;
            pollfd none {};
            poll(&none, 0, 10);
        }
    }

    // Waits (bounded) until the window is there; 0 when it never came.
    Window WaitForMainWindow(pid_t pid, int limitMs)
    {
        const int64_t deadline = MonotonicMs() + limitMs;
        for (;;) {
            if (Window w = FindMainWindow(pid))
                return w;
            if (MonotonicMs() >= deadline)
                return 0;
            // The X server is asked again after a short pause: the program
            // runs in another process, whose events do not reach us.
            pollfd none {};
            poll(&none, 0, 10);
        }
    }

    void PressCloseBox(Window w)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, w, False, NoEventMask, &event);
        XFlush(display);
    }

    bool IsShown(Window w)
    {
        XWindowAttributes a {};
        return XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
    }

    // A key typed on the keyboard (through XTest) into w.
    void TypeKey(Window w, KeySym key)
    {
        XSetInputFocus(display, w, RevertToPointerRoot, CurrentTime);
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }

    // A key typed on the keyboard (through XTest) with Ctrl held, into w.
    void TypeCtrlKey(Window w, KeySym key)
    {
        XWarpPointer(display, None, w, 0, 0, 0, 0, 200, 200);
        XSetInputFocus(display, w, RevertToPointerRoot, CurrentTime);
        const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
        XSync(display, False);
    }

    void Size(Window w, int& width, int& height)
    {
        XWindowAttributes a {};
        XGetWindowAttributes(display, w, &a);
        width = a.width;
        height = a.height;
    }

    unsigned long PixelAt(Window w, int x, int y)
    {
        XImage* image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFF;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel & 0xFFFFFF;
    }

private:
    Window Search(Window w, pid_t pid, int depth, bool mainOnly)
    {
        if (IsOurs(w, pid, mainOnly))
            return w;
        if (depth >= 2)
            return 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = Search(children[i], pid, depth + 1, mainOnly);
        if (children != nullptr)
            XFree(children);
        return found;
    }

    bool IsDialog(Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom kind = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        if (XGetWindowProperty(display, w, kind, 0, 8, False, XA_ATOM, &type, &format, &items, &after, &data) !=
                Success ||
            data == nullptr)
            return false;
        bool found = false;
        for (unsigned long i = 0; i < items; ++i)
            found = found || reinterpret_cast<Atom*>(data)[i] == dialog;
        XFree(data);
        return found;
    }

    bool IsOurs(Window w, pid_t pid, bool mainOnly)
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
        const bool samePid = items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        if (!samePid)
            return false;
        XTextProperty name {};
        bool titled = !mainOnly;
        if (mainOnly && XGetWMName(display, w, &name) && name.value != nullptr) {
            // The main window is captioned with the product's name.
            titled = std::string(reinterpret_cast<char*>(name.value)) == LProductName();
            XFree(name.value);
        }
        // Dialogs name the program in their title bar too; the main window
        // is the one that is not a dialog.
        if (mainOnly && titled)
            titled = !IsDialog(w);
        XWindowAttributes a {};
        return titled && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
    }

    ::Display* display;
};

#define REQUIRE_DISPLAY(d)                                                                                          \
    do {                                                                                                            \
        if (!(d))                                                                                                   \
            GTEST_SKIP() << "no display (run under xvfb-run)";                                                      \
    } while (0)

TEST(ProgramStart, MainWindowIsShownDarkAtItsDefaultSize)
{
    Display display;
    REQUIRE_DISPLAY(display);
    ForgetSettings();
    Program program({});
    ASSERT_GT(program.pid, 0);
    const Window w = display.WaitForMainWindow(program.pid, kStartLimitMs);
    ASSERT_NE(w, 0u) << program.Stderr();
    const int64_t shownMs = MonotonicMs() - program.started;
    RecordProperty("ShownAfterMs", static_cast<int>(shownMs));
    std::printf("main window shown %lld ms after the start\n", static_cast<long long>(shownMs));
    if (kJudgeStartTime) {
        EXPECT_LT(shownMs, kShownLimitMs);
    }
    int width = 0, height = 0;
    display.Size(w, width, height);
    EXPECT_EQ(width, 1056);
    // The layout area, with the status bar below it and the menu bar above.
    EXPECT_GE(height, 595 + 30);
    EXPECT_LT(height, 595 + 30 + 60);
    const unsigned long pixel = display.PixelAt(w, width / 2, height / 2);
    EXPECT_LT((pixel >> 16) & 0xFF, 0x40u);
    EXPECT_LT((pixel >> 8) & 0xFF, 0x40u);
    EXPECT_LT(pixel & 0xFF, 0x40u);
    kill(program.pid, SIGTERM);
    EXPECT_EQ(program.Wait(kStartLimitMs), 0) << program.Stderr();
}

TEST(ProgramStart, QuitsWithZeroAndStoresTheWindowSize)
{
    Display display;
    REQUIRE_DISPLAY(display);
    struct Case {
        const char* name;
        std::function<void(Program&, Window)> quit;
        const char* runsAfter; // null: not counted (a quit the system asked for)
    } cases[] = {
        { "SIGTERM", [](Program& p, Window) { kill(p.pid, SIGTERM); }, nullptr },
        { "SIGINT", [](Program& p, Window) { kill(p.pid, SIGINT); }, nullptr },
        // The close box does nothing while the start-up load's progress is
        // in front, so it is pressed again, as a user would, until it quits.
        { "close box", [&](Program& p, Window w) {
             for (int64_t left = kStartLimitMs; left > 0 && p.Wait(0) < 0; left -= 500) {
                 display.PressCloseBox(w);
                 p.Wait(500);
             }
         }, "1" },
    };
    for (const Case& c : cases) {
        ForgetSettings();
        Program program({});
        const Window w = display.WaitForMainWindow(program.pid, kStartLimitMs);
        ASSERT_NE(w, 0u) << c.name << program.Stderr();
        c.quit(program, w);
        EXPECT_EQ(program.Wait(kStartLimitMs), 0) << c.name << program.Stderr();
        const auto settings = Settings();
        // A first start opens at the nominal size and then grows to fill the
        // screen's work area; a quit may come before or after that.
        const std::string width = settings.count("MainWindow/Width") ? settings.at("MainWindow/Width") : "";
        const std::string height = settings.count("MainWindow/Height") ? settings.at("MainWindow/Height") : "";
        const bool nominal = width == "1056" && height == "595";
        const bool filled = width == "1280" && !height.empty() && std::stoi(height) > 595 && std::stoi(height) <= 1024;
        EXPECT_TRUE(nominal || filled) << c.name << ": stored " << width << "x" << height;
        EXPECT_EQ(settings.count("MainWindow/Maximized") ? settings.at("MainWindow/Maximized") : "", "0") << c.name;
        if (c.runsAfter != nullptr)
            EXPECT_EQ(settings.count("Settings/Runs") ? settings.at("Settings/Runs") : "", c.runsAfter) << c.name;
        else
            EXPECT_EQ(settings.count("Settings/Runs"), 0u) << c.name << ": no exit bookkeeping";
    }
}

// After a run that was killed the next start shows its window at once (the
// question about the last run waits in the window's info bar), and a quit
// signal still ends it cleanly.
TEST(ProgramStart, AfterAKillTheWindowComesAtOnceAndAQuitSignalEndsIt)
{
    Display display;
    REQUIRE_DISPLAY(display);
    ForgetSettings();
    {
        // A run that ends without its clean-up leaves its run marker.
        Program killed({});
        ASSERT_NE(display.WaitForMainWindow(killed.pid, kStartLimitMs), 0u) << killed.Stderr();
        kill(killed.pid, SIGKILL);
        ASSERT_EQ(killed.Wait(kStartLimitMs), 128 + SIGKILL);
    }
    Program program({});
    // The first window of the next start is its main window: no question
    // stands before it.
    const Window first = display.WaitForAnyWindow(program.pid, kStartLimitMs);
    ASSERT_NE(first, 0u) << program.Stderr();
    const Window main = display.WaitForMainWindow(program.pid, kStartLimitMs);
    ASSERT_NE(main, 0u) << program.Stderr();
    EXPECT_EQ(first, main);
    kill(program.pid, SIGTERM);
    EXPECT_EQ(program.Wait(kStartLimitMs), 0) << program.Stderr();
    ForgetSettings();
}

// The first start shows the main window at once: whether the maker's site
// may be contacted is asked in its info bar, and a close with the question
// unanswered leaves it unanswered (asked again next time) and opens no page
// in the browser. A yes given earlier opens the thank-you page at the same
// close.
TEST(ProgramStart, TheFirstStartShowsTheWindowAtOnceAndNoAnswerOpensNoPageAtTheClose)
{
    Display display;
    REQUIRE_DISPLAY(display);
    const std::string opened = TempPath("vorndj-opened.txt");
    const std::string opener = TempPath("vorndj-opener.sh");
    std::ofstream(opener) << "#!/bin/sh\necho \"$@\" >> \"" << opened << "\"\n";
    chmod(opener.c_str(), 0700);
    setenv("VORN_DESKTOP_OPENER", opener.c_str(), 1);
    struct Case {
        const char* name;
        const char* stored; // null: never asked
        const char* after;
        bool pageOpened;
    } cases[] = {
        { "first start, not answered", nullptr, "", false },
        { "yes given earlier", "1", "1", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(opened.c_str());
        ForgetSettings();
        LUserSettingSetString("MakerServices", "WebSite", "http://127.0.0.1:9/");
        LUserSettingDeleteItem("MakerServices", "ContactAllowed");
        if (c.stored)
            LUserSettingSetString("MakerServices", "ContactAllowed", c.stored);
        Program program({});
        ASSERT_GT(program.pid, 0);
        const Window first = display.WaitForAnyWindow(program.pid, kStartLimitMs);
        ASSERT_NE(first, 0u) << program.Stderr();
        const Window w = display.WaitForMainWindow(program.pid, kStartLimitMs);
        ASSERT_NE(w, 0u) << program.Stderr();
        EXPECT_EQ(first, w) << "no question stands before the main window";
        for (int64_t left = kStartLimitMs; left > 0 && program.Wait(0) < 0; left -= 500) {
            display.PressCloseBox(w);
            program.Wait(500);
        }
        EXPECT_EQ(program.Wait(kStartLimitMs), 0) << program.Stderr();
        const auto settings = Settings();
        EXPECT_EQ(settings.count("MakerServices/ContactAllowed") ? settings.at("MakerServices/ContactAllowed") : "",
                  c.after);
        // The opener runs detached: a moment for it to write.
        for (int i = 0; i < 100 && c.pageOpened && access(opened.c_str(), F_OK) != 0; ++i)
            poll(nullptr, 0, 20);
        const std::string pages = ReadFile(opened);
        if (c.pageOpened) {
            EXPECT_NE(pages.find("http://127.0.0.1:9/software/thanks.html?software="), std::string::npos) << pages;
        } else {
            poll(nullptr, 0, 300);
            EXPECT_EQ(ReadFile(opened), "") << "no page opens without a yes";
        }
    }
    unsetenv("VORN_DESKTOP_OPENER");
    ForgetSettings();
}

TEST(ProgramStart, CtrlQQuitsWithZeroAndLeavesThePrivateCountsFile)
{
    Display display;
    REQUIRE_DISPLAY(display);
    ForgetSettings();
    const std::string temp = TempPath("vorndj-counts");
    mkdir(temp.c_str(), 0700);
    const std::string counts = temp + "/vorn-" + std::to_string(getuid()) + "/VornCounts.txt";
    std::remove(counts.c_str());
    const char* oldTemp = getenv("TMPDIR");
    const std::string savedTemp = oldTemp != nullptr ? oldTemp : "";
    setenv("TMPDIR", temp.c_str(), 1);
    Program program({});
    if (savedTemp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", savedTemp.c_str(), 1);
    const Window w = display.WaitForMainWindow(program.pid, kStartLimitMs);
    ASSERT_NE(w, 0u) << program.Stderr();
    // Typed until the window is mapped and takes the key (bounded).
    const int64_t deadline = MonotonicMs() + kStartLimitMs;
    int status = -1;
    while (status == -1 && MonotonicMs() < deadline) {
        display.TypeCtrlKey(w, XK_q);
        status = program.Wait(100);
    }
    EXPECT_EQ(status, 0) << program.Stderr();
    struct stat info {};
    ASSERT_EQ(stat(counts.c_str(), &info), 0) << counts;
    EXPECT_EQ(info.st_size, 516);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::remove(counts.c_str());
    rmdir((temp + "/vorn-" + std::to_string(getuid())).c_str());
    rmdir(temp.c_str());
}

TEST(ProgramStart, MainWindowShownAtStartupZeroRunsUnshown)
{
    Display display;
    REQUIRE_DISPLAY(display);
    ForgetSettings();
    ASSERT_TRUE(LUserSettingSetString("Settings", "MainWindowShownAtStartup", "0"));
    Program program({});
    // Initialised once the start-up has written its mark.
    const int64_t deadline = MonotonicMs() + kStartLimitMs;
    while (Settings().count("Settings/FirstRun") == 0 && MonotonicMs() < deadline && program.Wait(10) == -1) {
    }
    ASSERT_EQ(Settings().count("Settings/FirstRun"), 1u) << program.Stderr();
    EXPECT_EQ(display.FindMainWindow(program.pid), 0u);
    kill(program.pid, SIGTERM);
    EXPECT_EQ(program.Wait(kStartLimitMs), 0) << program.Stderr();
    ForgetSettings();
}

TEST(ProgramStart, CommandLineModesAreChosenAsTheArgumentTableSays)
{
    Display display;
    REQUIRE_DISPLAY(display);
    ForgetSettings(); // a start as the earlier ones left it: no question before the window
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool withoutDisplay;
        bool opensWindow;
        int exitStatus;
        const char* stderrHas;
    } cases[] = {
        { "-exe alone starts normally", { "-exe" }, false, true, 0, nullptr },
        { "-elevated alone starts normally", { "-elevated" }, false, true, 0, nullptr },
        { "a Finder-style -psn argument is dropped", { "-psn_0_1234" }, false, true, 0, nullptr },
        { "any other argument starts normally", { "--something" }, false, true, 0, nullptr },
        { "-installer alone is the installer step", { "-installer" }, false, false, 0, nullptr },
        { "--version", { "--version" }, false, false, 0, nullptr },
        { "no display: a clear message", {}, true, false, 1, "display" },
        { "--play without a display still plays (a missing file fails)", { "--play", "/nonexistent/x.wav" }, true,
          false, 1, "x.wav" },
    };
    for (const Case& c : cases) {
        Program program(c.args, c.withoutDisplay ? std::vector<std::string> { "DISPLAY", "WAYLAND_DISPLAY" }
                                                 : std::vector<std::string> {});
        if (c.opensWindow) {
            EXPECT_NE(display.WaitForMainWindow(program.pid, kStartLimitMs), 0u) << c.name << program.Stderr();
            kill(program.pid, SIGTERM);
        }
        EXPECT_EQ(program.Wait(kStartLimitMs), c.exitStatus) << c.name << program.Stderr();
        if (c.stderrHas != nullptr) {
            EXPECT_NE(program.Stderr().find(c.stderrHas), std::string::npos) << c.name << program.Stderr();
        }
    }
}

TEST(ProgramStart, PlayWithoutADisplayPlaysAFile)
{
    // A short silent WAV made here: 16-bit stereo at 44.1 kHz, 0.1 s.
    const std::string path = TempPath("silence.wav");
    {
        const uint32_t frames = 4410, bytes = frames * 4;
        std::ofstream out(path, std::ios::binary);
        const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + bytes);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(2);
        u32(44100);
        u32(44100 * 4);
        u16(4);
        u16(16);
        out.write("data", 4);
        u32(bytes);
        out << std::string(bytes, '\0');
    }
    Program program({ "--play", path, "--seconds", "5" }, { "DISPLAY", "WAYLAND_DISPLAY" });
    EXPECT_EQ(program.Wait(60000), 0) << program.Stderr();
    std::remove(path.c_str());
}

// ---- the shell in this process (one main window per process) ----------------

// A stub main window that quits through the command the test names.
class StubMainWindow : public LMainWindow, public LTimerHandler {
public:
    std::function<void(StubMainWindow&)> onTimer;
    int timerFirings = 0;
    int32_t markerAtTimer = -1;
    bool loopRunningAtTimer = false;

    void InitDialog() override { TimerSet(1, 20); }
    void CmSettings() override { }
    void EvTimer(int) override
    {
        ++timerFirings;
        markerAtTimer = gwDebugCurrentCommand.load();
        loopRunningAtTimer = platform::EventLoop::Main().IsRunning();
        if (onTimer)
            onTimer(*this);
    }
};

void SendMenuQuit(LWindow& window)
{
    LCommandRecord record;
    record.id = kCmdQuit;
    record.attributes = kCommandFromMenu;
    window.DeliverCommand(record);
}

TEST(ProgramStart, DISABLED_TimerSetInInitDialogFiresAfterTheMainLoopStarts)
{
    ASSERT_TRUE(BringUpGui());
    ForgetSettings();
    StubMainWindow main;
    bool refusedWhileCounted = false;
    main.onTimer = [&](StubMainWindow& m) {
        LMainWindow::iDontQuitCounter = 1;
        SendMenuQuit(m);
        refusedWhileCounted = m.HasWindow();
        LMainWindow::iDontQuitCounter = 0;
        SendMenuQuit(m);
    };
    main.Run();
    EXPECT_EQ(main.timerFirings, 1);
    EXPECT_EQ(main.markerAtTimer, 0) << "the timer runs in the main loop, not during start-up";
    EXPECT_TRUE(main.loopRunningAtTimer);
    EXPECT_TRUE(refusedWhileCounted);
    EXPECT_FALSE(main.HasWindow());
    EXPECT_EQ(gwDebugCurrentCommand.load(), 4);
    const auto settings = Settings();
    EXPECT_EQ(settings.count("MainWindow/Width"), 1u);
    EXPECT_EQ(settings.count("Settings/Runs") ? settings.at("Settings/Runs") : "", "1");
}

TEST(ProgramStart, DISABLED_SignalWhileADialogRunsCancelsItThenQuits)
{
    ASSERT_TRUE(BringUpGui());
    ForgetSettings();
    StubMainWindow main;
    bool dialogResult = true;
    bool dialogRan = false;
    main.onTimer = [&](StubMainWindow& m) {
        struct Dialog : LDialog {
            bool* ran = nullptr;
            void InitDialog() override { PostCommand(1); }
            void Command(int, int) override
            {
                *ran = true;
                raise(SIGTERM); // reaches the loop as the system's quit
            }
        } dialog;
        dialog.ran = &dialogRan;
        dialogResult = dialog.OpenModal(&m, 200, 100);
    };
    main.Run();
    EXPECT_TRUE(dialogRan);
    EXPECT_FALSE(dialogResult) << "the dialog closed as cancelled";
    EXPECT_TRUE(main.bSystemQuit);
    EXPECT_FALSE(main.HasWindow());
    const auto settings = Settings();
    EXPECT_EQ(settings.count("MainWindow/Width"), 1u);
    EXPECT_EQ(settings.count("Settings/Runs"), 0u);
}

TEST(ProgramStart, ShellStartUpAndQuitPathsInAFreshProcess)
{
    Display display;
    REQUIRE_DISPLAY(display);
    EXPECT_EQ(RunFreshTestProcess("ProgramStart.DISABLED_TimerSetInInitDialogFiresAfterTheMainLoopStarts"), 0);
    EXPECT_EQ(RunFreshTestProcess("ProgramStart.DISABLED_SignalWhileADialogRunsCancelsItThenQuits"), 0);
}

} // namespace
