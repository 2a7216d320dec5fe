// The program as a new user starts it (a track on the command line, the
// first start's question left in the info bar), driven by keys and clicks
// through XTest, with a window manager and without, at scale 1 and 2. What
// is judged is what the X server shows on its root window: deck A's
// scrolling waveform moves as the play speed and its zoom predict, with the
// play head in its middle, and nothing of another picture stays in it after
// the window grew, a menu and a dialog closed over it, a minimise and
// restore, and another track loaded; the Master Effects window shows its
// lists' rows when it first opens; with both decks playing, the window
// answers a window manager's pings and shows a key's effect within a bound.
// Each case has an X server of its own, sized for its scale.
#include <gtest/gtest.h>

#include "DesktopSession.h"
#include "support/ClickTrack.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <set>
#include <sys/resource.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using desktop::Picture;
using desktop::Rect;
using desktop::WaitUntil;

constexpr int kRate = 44100;
// The strip shows this many seconds of the track across its width.
constexpr double kStripSeconds = 5.0;

// A WAV of clicks at uneven gaps (no two stretches of the strip alike), or
// of a tone that swells and fades every second.
void WriteTrack(const std::string& path, double seconds, bool clicks)
{
    const uint32_t frames = uint32_t(seconds * kRate);
    std::vector<int16_t> samples(size_t(frames) * 2);
    uint32_t next = kRate / 4, seed = 12345;
    for (uint32_t f = 0; f < frames; ++f) {
        double value = 0;
        if (clicks) {
            if (f >= next && f - next < uint32_t(kRate * 0.02))
                value = 0.9 * std::sin(2 * M_PI * 800.0 * (f - next) / kRate) * (1.0 - (f - next) / (kRate * 0.02));
            if (f - next == uint32_t(kRate * 0.02)) {
                seed = seed * 1103515245u + 12345u;
                next = f + uint32_t(kRate * (0.15 + double((seed >> 16) % 1000) / 1000.0 * 0.6));
            }
        } else {
            value = 0.7 * std::sin(2 * M_PI * 220.0 * f / kRate) * (0.5 + 0.5 * std::sin(2 * M_PI * f / kRate));
        }
        samples[size_t(f) * 2] = samples[size_t(f) * 2 + 1] = int16_t(value * 32767);
    }
    WriteWav16(path, samples, kRate, 2);
}

bool Near(uint32_t a, uint32_t b, int tolerance = 24)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The share of pixels of columns [from, to) of a that b shows shift columns
// further left.
double Match(const Picture& a, const Picture& b, int shift, int from, int to)
{
    long same = 0, all = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = std::max(from, shift); x < to; ++x) {
            ++all;
            same += Near(a.At(x, y), b.At(x - shift, y));
        }
    return all == 0 ? 0 : double(same) / double(all);
}

// The share of pixels that differ between two pictures of the same place.
double Differing(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.Empty())
        return 1;
    return 1.0 - Match(a, b, 0, 0, a.width);
}

// The number of distinct colours of a picture (a drawn waveform has many;
// a blank or black strip one or two).
size_t Colours(const Picture& p)
{
    std::vector<uint32_t> seen(p.pixels);
    std::sort(seen.begin(), seen.end());
    return size_t(std::unique(seen.begin(), seen.end()) - seen.begin());
}

struct Setup {
    bool manager;
    int scale;
};

std::string Describe(const Setup& s)
{
    return std::string(s.manager ? "with" : "without") + " a window manager, scale " + std::to_string(s.scale);
}

// One run of the program: started as a new user, deck A loaded with the
// first track.
class Session {
public:
    Session(const desktop::Screen& screen, const Setup& setup, const std::vector<std::string>& tracks)
        : screen(screen), setup(setup),
          run(Program(), tracks,
              { "DISPLAY=" + screen.Name(), "GDK_SCALE=" + std::to_string(setup.scale), "VORN_REPORT_DECK_LOADS=1" },
              // The test machine has no sound card: the null output is chosen
              // beforehand, as a user would once told none was found.
              { { "XDG_CONFIG_HOME/vorn/com.orvsoftware.vorn.settings", "Settings/SoundOutDevice=Null output\n" } })
    {
    }

    static const char* Program() { return std::getenv("VORNDJ_PROGRAM"); }

    // Up to the loaded deck and the main window (the first start's question
    // waits in its info bar, unanswered).
    ::testing::AssertionResult Start(const std::string& track)
    {
        if (!run.Started())
            return ::testing::AssertionFailure() << "the program did not start";
        if (!WaitUntil([&] { return run.Out().find("deck A: " + track + "\n") != std::string::npos; }, 60000))
            return ::testing::AssertionFailure() << "deck A not loaded: " << run.Out() << run.Err();
        if (!WaitUntil([&] { return (main = screen.MainWindowOf(run.Pid())) != 0; }, 20000))
            return ::testing::AssertionFailure() << "no main window";
        return ::testing::AssertionSuccess();
    }

    // A deck's scrolling waveform (deck A's on the left): of the windows
    // inside the main window, the widest in its half among those not much
    // taller than a fifth of it (the overview is as wide but far lower).
    Rect Strip(bool left = true) const
    {
        const Rect whole = screen.PlaceOf(main);
        Rect best;
        for (const auto& [w, r] : screen.InsideOf(main)) {
            const bool inHalf = left ? r.x + r.width <= whole.x + whole.width / 2 + 8
                                     : r.x >= whole.x + whole.width / 2 - 8;
            if (!inHalf || r.height > whole.height / 4 || r.height < 30)
                continue;
            if (r.width > best.width || (r.width == best.width && r.height > best.height))
                best = r;
        }
        return best;
    }

    Picture Look(bool left = true) const { return screen.Read(Strip(left)); }

    void Key(std::vector<KeySym> modifiers, KeySym key) const { screen.Type(main, std::move(modifiers), key); }

    const desktop::Screen& screen;
    Setup setup;
    desktop::ProgramRun run;
    Window main = 0;
};

// Whether the strip shows the track's tempo: the band along its top holds
// the beat grid's marks once the tempo found in the background arrives,
// and is one plain colour until then.
bool TempoShown(const Picture& p)
{
    Picture band;
    band.width = p.width;
    band.height = std::max(p.height / 15, 1);
    band.pixels.assign(p.pixels.begin(), p.pixels.begin() + std::min(p.pixels.size(), size_t(band.width) * size_t(band.height)));
    return Colours(band) > 3;
}

// A deck's strip (deck A's unless told), once still: unchanged for two
// seconds of looks, with many colours and, when asked for, the track's
// tempo (which changes the whole strip when it arrives, however late).
::testing::AssertionResult Settled(const Session& s, Picture& picture, bool withTempo = false, int timeoutMs = 60000,
                                   bool left = true)
{
    Picture before = s.Look(left);
    auto since = std::chrono::steady_clock::now();
    const bool still = WaitUntil([&] {
        picture = s.Look(left);
        if (picture.Empty() || Differing(before, picture) != 0 || Colours(picture) <= 4 ||
            (withTempo && !TempoShown(picture)))
            since = std::chrono::steady_clock::now();
        before = picture;
        return std::chrono::steady_clock::now() - since > std::chrono::seconds(2);
    }, timeoutMs);
    if (!still)
        return ::testing::AssertionFailure() << "the strip did not settle (" << Colours(picture) << " colours"
                                             << (withTempo && !TempoShown(picture) ? ", no tempo" : "") << ")";
    return ::testing::AssertionSuccess();
}

// With VORN_DESKTOP_PICTURES naming a folder, a picture a case failed on
// is written there (as a PPM named for it) to be looked at.
void KeepForLooking(const Picture& p, const std::string& name)
{
    const char* folder = std::getenv("VORN_DESKTOP_PICTURES");
    if (folder == nullptr || *folder == 0 || p.Empty())
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = std::string(test->name()) + " " + name + ".ppm";
    std::replace(file.begin(), file.end(), '/', '-');
    std::ofstream out(std::string(folder) + "/" + file, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    for (uint32_t px : p.pixels) {
        const char rgb[3] = { char(px >> 16), char(px >> 8), char(px) };
        out.write(rgb, 3);
    }
}

// After what was done over the strip, it shows again what it showed
// before (deck paused, nothing else changed).
::testing::AssertionResult Restored(const Session& s, const Picture& before, const char* what)
{
    Picture now;
    const bool back = WaitUntil([&] {
        now = s.Look();
        return Differing(before, now) < 0.002;
    }, 20000);
    if (!back) {
        KeepForLooking(before, std::string("before ") + what);
        KeepForLooking(now, std::string("after ") + what);
    }
    if (!back)
        return ::testing::AssertionFailure() << "after " << what << ", " << 100 * Differing(before, now)
                                             << " % of the strip's pixels are not what it showed before";
    return ::testing::AssertionSuccess();
}

// Started as a user starts it, the strip drawn and still (kept in still;
// with the tempo when asked for), then deck A played until its strip moves.
::testing::AssertionResult Playing(Session& s, const std::string& track, Picture& still, bool withTempo = false)
{
    if (::testing::AssertionResult started = s.Start(track); !started)
        return started;
    if (::testing::AssertionResult settled = Settled(s, still, withTempo); !settled)
        return settled;
    s.Key({}, XK_space);
    if (!WaitUntil([&] { return Differing(still, s.Look()) > 0.01; }, 20000))
        return ::testing::AssertionFailure() << "the strip never changes";
    return ::testing::AssertionSuccess();
}

// Whether one of the program's windows is a menu (the menu bar's drop-down
// or a pop-up).
bool MenuShown(const desktop::Screen& screen, pid_t pid)
{
    for (Window w : screen.WindowsOf(pid))
        if (screen.TypeOf(w).find("_MENU") != std::string::npos)
            return true;
    return false;
}

// Whether one of the program's windows is a tip (a control's tooltip or
// one of the program's own hints, which come by themselves a while after
// a deck starts and stay ten seconds).
bool TipShown(const desktop::Screen& screen, pid_t pid)
{
    for (Window w : screen.WindowsOf(pid))
        if (screen.TypeOf(w).find("_TOOLTIP") != std::string::npos)
            return true;
    return false;
}

class DeckStripOnScreen : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override
    {
        if (Session::Program() == nullptr || access("/usr/bin/Xvfb", X_OK) != 0)
            GTEST_SKIP() << "needs the program and Xvfb";
        // A display of the case's own, the same size in the toolkit's units
        // at either scale: at scale 2 the window and its dialogs take twice
        // the pixels each way, and must fit as they do on such a desktop.
        const int scale = GetParam().scale;
        display = std::make_unique<desktop::OwnDisplay>(1280 * scale, 1024 * scale);
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
        screen = std::make_unique<desktop::Screen>(display->Name());
        ASSERT_TRUE(*screen) << "no connection to " << display->Name();
        if (GetParam().manager) {
            manager = std::make_unique<desktop::WindowManager>(*screen);
            if (!manager->Started())
                GTEST_SKIP() << "needs openbox";
        }
        const char* base = std::getenv("TMPDIR");
        folder = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/strip-tracks-XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        first = folder + "/uneven clicks.wav";
        second = folder + "/swelling tone.wav";
        WriteTrack(first, 40, true);
        WriteTrack(second, 40, false);
    }
    void TearDown() override
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // Declared in the order they are needed: each goes before what it
    // stands on.
    std::unique_ptr<desktop::OwnDisplay> display;
    std::unique_ptr<desktop::Screen> screen;
    std::unique_ptr<desktop::WindowManager> manager;
    std::string folder, first, second;
};

// Two looks at the playing strip kSeconds apart line up at the shift the
// play speed (normal) and the zoom (kStripSeconds across the width) give,
// over the whole width of the strip as the grown window lays it out; the
// play head stays in the middle column.
TEST_P(DeckStripOnScreen, ThePlayingStripMovesAsTheTrackPlaysWithThePlayHeadInTheMiddle)
{
    Session s(*screen, GetParam(), { first });
    Picture still;
    ASSERT_TRUE(Playing(s, first, still));
    // Past the first half strip (the view is pinned at the track's start
    // until then).
    const auto started = std::chrono::steady_clock::now();
    WaitUntil([&] { return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(3000); }, 10000);
    // Each look is timed as it is asked for: the server takes the picture
    // at once, turning it into pixels here takes a while. A look is taken
    // once the strip shows a frame the look before did not: on a loaded
    // machine a paint may come late, and a frame already shown for a while
    // would give a look older than its time.
    const Rect strip = s.Strip();
    Picture last = screen->Read(strip);
    auto freshLook = [&](Picture& look, std::chrono::steady_clock::time_point& at) {
        return WaitUntil([&] {
            at = std::chrono::steady_clock::now();
            look = screen->Read(strip);
            const bool fresh = Differing(last, look) > 0;
            last = look;
            return fresh;
        }, 10000);
    };
    Picture a, b;
    std::chrono::steady_clock::time_point ta, tb;
    ASSERT_TRUE(freshLook(a, ta)) << "the strip stopped";
    WaitUntil([&] { return std::chrono::steady_clock::now() - ta > std::chrono::milliseconds(1500); }, 10000);
    last = screen->Read(strip);
    ASSERT_TRUE(freshLook(b, tb)) << "the strip stopped";
    const double seconds = std::chrono::duration<double>(tb - ta).count();
    ASSERT_FALSE(a.Empty());
    ASSERT_EQ(a.width, b.width);
    const int width = a.width;
    const double expected = seconds / kStripSeconds * width;
    // Best alignment of b to a, the play head's columns left out.
    int best = 0;
    double bestMatch = 0;
    const int middle = width / 2, head = 4 * GetParam().scale;
    for (int shift = 0; shift < width / 2; ++shift) {
        const double m = (Match(a, b, shift, shift, middle - head) * (middle - head - shift) +
                          Match(a, b, shift, middle + head + shift, width) * (width - middle - head - shift)) /
                         double(width - 2 * head - 2 * shift);
        if (m > bestMatch)
            bestMatch = m, best = shift;
    }
    // Each look shows the strip as last painted: on a loaded machine a
    // paint may come a few frames late, so a quarter second of either
    // look's age is allowed beside the rounding.
    const double tolerance = 4 + 0.025 * width + 0.25 * width / kStripSeconds;
    EXPECT_NEAR(best, expected, tolerance) << Describe(GetParam()) << ": moved " << best << " px in " << seconds
                                           << " s on a strip " << width << " px wide";
    EXPECT_GT(bestMatch, 0.9) << Describe(GetParam()) << ": at the best shift only " << 100 * bestMatch
                              << " % of the strip lines up (a part of it does not move)";
    // The play head: in each look, the column nearest the middle that is
    // unlike its neighbours over a third of the height or more (a vertical
    // line), within a few columns of the middle in both. A click passing
    // just beside the head looks like its neighbour at one distance, so
    // neighbours a few distances away are compared.
    const int apart = 3 * GetParam().scale, farthest = 3 * apart;
    for (const Picture* look : { &a, &b }) {
        int headAt = -1;
        for (int x = farthest; x < width - farthest; ++x) {
            int line = 0;
            for (int y = 0; y < look->height; ++y) {
                bool unlike = false;
                for (int d = apart; d <= farthest && !unlike; d += apart)
                    unlike = !Near(look->At(x, y), look->At(x - d, y), 40) &&
                             !Near(look->At(x, y), look->At(x + d, y), 40);
                line += unlike;
            }
            const bool nearer = headAt < 0 || std::abs(x - middle) < std::abs(headAt - middle);
            if (line > look->height / 3 && nearer)
                headAt = x;
        }
        EXPECT_NEAR(headAt, middle, apart) << Describe(GetParam()) << ": the play head";
    }
    EXPECT_EQ(s.run.Stop(), 0) << s.run.Err();
}

// With the deck paused, menus, a dialog and a minimise pass over the strip
// and leave it as it was; a second track then replaces the first's picture.
using DeckStripKeptClean = DeckStripOnScreen;

TEST_P(DeckStripKeptClean, NothingElseStaysInTheStrip)
{
    Session s(*screen, GetParam(), { first });
    Picture still;
    ASSERT_TRUE(Playing(s, first, still, true));
    s.Key({}, XK_space);
    Picture paused;
    ASSERT_TRUE(Settled(s, paused, true));
    EXPECT_GT(Differing(still, paused), 0.01) << "the strip shows the start after playing";

    const Rect strip = s.Strip();
    // A menu opened over the strip: the menu bar's first menu (F10), which
    // drops down over deck A, closed with Escape.
    s.Key({}, XK_F10);
    EXPECT_TRUE(WaitUntil([&] { return MenuShown(*screen, s.run.Pid()); }, 10000)) << "no menu";
    EXPECT_TRUE(WaitUntil([&] { return Differing(paused, s.Look()) > 0.01; }, 10000)) << "no menu over the strip";
    s.Key({}, XK_Escape);
    s.Key({}, XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !MenuShown(*screen, s.run.Pid()); }, 10000)) << "the closed menu stays";
    EXPECT_TRUE(Restored(s, paused, "a menu"));

    // A dialog over it: the file chooser of "Add Music File(s)...", closed
    // with Escape.
    s.Key({ XK_Control_L }, XK_o);
    Window dialog = 0;
    if (WaitUntil([&] { return (dialog = screen->Titled(s.run.Pid(), "Locate Audio File(s)")) != 0; }, 20000)) {
        // Moved over the strip, as a user drags it there.
        XMoveWindow(screen->Get(), dialog, strip.x, strip.y - 10);
        XSync(screen->Get(), False);
        WaitUntil([&] { return Differing(paused, s.Look()) > 0.01; }, 10000);
        screen->Type(dialog, {}, XK_Escape);
        EXPECT_TRUE(WaitUntil([&] { return screen->PlaceOf(dialog).Empty(); }, 20000)) << "the chooser stays";
        EXPECT_TRUE(Restored(s, paused, "a dialog"));
    } else {
        ADD_FAILURE() << "no file chooser";
    }

    if (GetParam().manager) {
        ASSERT_TRUE(screen->Minimise(s.main));
        ASSERT_TRUE(screen->Restore(s.main));
        EXPECT_TRUE(Restored(s, paused, "a minimise and restore"));
    }

    // Another track for deck A, opened as a user opens a file with the
    // program while it runs.
    ASSERT_EQ(s.run.RunAgain({ second }), 0);
    Picture loaded;
    EXPECT_TRUE(WaitUntil([&] {
        loaded = s.Look();
        return Differing(paused, loaded) > 0.2 && Colours(loaded) > 4;
    }, 30000)) << "the strip still shows the first track";
    EXPECT_EQ(s.run.Stop(), 0) << s.run.Err();
}

// How long the window may take to answer. A user's goal is a tenth of a
// second in the optimised build, which it keeps on a quiet machine; beside
// a whole suite and builds, its slowest key repaint was seen at 0.12 s, so
// the bound leaves room for that load. The sanitized build (with the X
// server) runs many times slower there, a key's repaint was seen to take
// just over a second: its bound only tells a frozen window. The worst
// figures are printed either way.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kAnswerBoundMs = 2000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kAnswerBoundMs = 2000;
#else
constexpr double kAnswerBoundMs = 250;
#endif
#else
constexpr double kAnswerBoundMs = 250;
#endif
// While thousands of tracks are added, the longest answers on a loaded
// machine reach about 0.3 s in optimised builds (the benchmark measures
// them against their goal); here the bound tells a window that froze, as
// adding a list did for minutes before its files were looked at off the
// main thread.
constexpr double kAddAnswerBoundMs = std::max(kAnswerBoundMs, 1000.0);

// Whether a deck's strip keeps changing from look to look (it plays).
bool Moves(const Session& s, bool left)
{
    // Looks come faster than the strip's frames in a fast build, so two in
    // a row may see one frame: only a look that stays the same for longer
    // than a frame could take tells a strip that stopped.
    Picture before = s.Look(left);
    int changes = 0;
    auto changed = std::chrono::steady_clock::now();
    return WaitUntil([&] {
        const Picture now = s.Look(left);
        const auto at = std::chrono::steady_clock::now();
        if (Differing(before, now) > 0) {
            ++changes;
            changed = at;
        } else if (at - changed > std::chrono::milliseconds(500)) {
            changes = 0;
        }
        before = now;
        return changes >= 5;
    }, 20000);
}

// The scheduling policy of each of a process's threads, by the thread's
// name, as the kernel reports them (the 41st field of its stat file).
// A file of /proc, read with plain calls: a thread that ends meanwhile
// fails the read (the streams throw then); empty for it.
std::string ReadProcFile(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[1024];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(fd);
    return text;
}

struct ThreadPolicies {
    std::map<std::string, std::set<int>> byName;
    std::set<int> main; // the main thread's

    void Look(pid_t pid)
    {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* folder = opendir(tasks.c_str());
        if (folder == nullptr)
            return;
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = tasks + "/" + entry->d_name;
            std::string name = ReadProcFile(task + "/comm");
            const std::string stat = ReadProcFile(task + "/stat");
            const size_t close = stat.rfind(')');
            if (name.empty() || close == std::string::npos || close + 2 > stat.size())
                continue; // ended meanwhile
            name.erase(name.find_last_not_of('\n') + 1);
            std::istringstream fields(stat.substr(close + 2));
            std::string field;
            for (int i = 3; i <= 41 && fields >> field; ++i) { }
            if (!fields)
                continue;
            const int policy = std::atoi(field.c_str());
            byName[name].insert(policy);
            if (std::string(entry->d_name) == std::to_string(pid))
                main.insert(policy);
        }
        closedir(folder);
    }
    std::set<int> Of(const std::string& name) const
    {
        const auto found = byName.find(name);
        return found != byName.end() ? found->second : std::set<int> {};
    }
    bool Any(int policy) const
    {
        for (const auto& [name, policies] : byName)
            if (policies.count(policy) != 0)
                return true;
        return false;
    }
};

// While both decks play, the window answers a window manager's pings and
// shows a key's effect within the bound, throughout several seconds.
using WindowAnswers = DeckStripOnScreen;

TEST_P(WindowAnswers, PingsAndKeysWhileBothDecksPlay)
{
    // Tracks long enough to play on through the whole measure.
    const std::string longFirst = folder + "/long clicks.wav", longSecond = folder + "/long tone.wav";
    WriteTrack(longFirst, 300, true);
    WriteTrack(longSecond, 300, false);
    Session s(*screen, GetParam(), { longFirst, longSecond });
    Picture still;
    ASSERT_TRUE(Playing(s, longFirst, still));
    // Deck B: autoplay, switched on, loads the library's next track into
    // it; switched off again, Shift+Space plays it.
    const Picture emptyB = s.Look(false);
    s.Key({ XK_Control_L }, XK_p);
    ASSERT_TRUE(WaitUntil([&] { return Differing(emptyB, s.Look(false)) > 0.2; }, 30000)) << "deck B never loaded";
    s.Key({ XK_Control_L }, XK_p);
    // A freshly loaded strip changes for a while by itself (the waveform
    // drawn in as it is read, the tempo when found): that is no sign of
    // playing. Deck B is played once its strip holds still; one that never
    // does already plays.
    Picture stillB;
    if (Settled(s, stillB, false, 30000, false))
        s.Key({ XK_Shift_L }, XK_space);
    ASSERT_TRUE(Moves(s, false)) << "deck B does not play";
    ASSERT_TRUE(Moves(s, true)) << "deck A does not play";

    desktop::AnswerProbe probe(*screen);
    ASSERT_TRUE(probe);
    // The keys are deck A's volume down and up (Shift+V, V), pressed in
    // turn: its volume slider moves one step and back. Where it is, is found
    // in deck A's half below its waveforms (which bring new pixels all the
    // time), leaving out what the playing deck changes by itself: the pixels
    // a press changed that the next press puts back as they were. Later
    // presses look there only.
    // A tip over deck A's half would hide the keys' effect there: the
    // pointer rests on the logo between the strips, which has none, and the
    // looks wait until the hints that come by themselves have gone.
    const Rect window = screen->PlaceOf(s.main), strip = s.Strip();
    const int below = strip.y + strip.height * 3 / 2;
    const Rect area { window.x, below, window.width / 2, window.y + window.height - below };
    screen->PointAt(window.x + window.width / 2, strip.y + strip.height / 2);
    ASSERT_TRUE(WaitUntil([&] { return !TipShown(*screen, s.run.Pid()); }, 30000)) << "a tip stays over the window";
    // Where a tip just went, the window paints once more, late on a loaded
    // machine: a first look takes that in, so that only what changes by
    // itself is left out of the second.
    desktop::AnswerProbe::Moving(*screen, area);
    const std::vector<uint8_t> moving = desktop::AnswerProbe::Moving(*screen, area);
    const Picture before = screen->Read(area);
    // These two presses find the place and are not timed: each look at the
    // whole half takes a while itself.
    if (probe.KeyToPixels(*screen, { XK_Shift_L }, XK_v, area, moving, 20000) < 0) {
        KeepForLooking(screen->Read(window), "the window when the volume key showed nothing");
        Picture left;
        left.width = area.width;
        left.height = area.height;
        for (uint8_t m : moving)
            left.pixels.push_back(m != 0 ? 0xFFFFFFu : 0u);
        KeepForLooking(left, "what was left out as changing by itself");
        FAIL() << "deck A's volume key shows nothing";
    }
    const Picture down = screen->Read(area);
    ASSERT_GE(probe.KeyToPixels(*screen, {}, XK_v, area, moving, 20000), 0) << "deck A's volume key shows nothing";
    Rect mark;
    const bool back = WaitUntil([&] {
        const Picture up = screen->Read(area);
        int left = area.width, top = area.height, right = -1, bottom = -1;
        long returned = 0;
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) {
                const size_t i = size_t(y) * size_t(area.width) + size_t(x);
                if (moving[i] == 0 && down.pixels[i] != before.pixels[i] && up.pixels[i] == before.pixels[i]) {
                    ++returned;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        mark = { area.x + left - 2, area.y + top - 2, right - left + 5, bottom - top + 5 };
        return returned >= 12;
    }, 20000);
    ASSERT_TRUE(back) << "deck A's volume keys move nothing there and back";
    ASSERT_LT(long(mark.width) * mark.height, long(area.width) * area.height / 20)
        << "the keys moved " << mark.width << "x" << mark.height << " px: more than a slider's knob";
    const std::vector<uint8_t> movingThere = desktop::AnswerProbe::Moving(*screen, mark);

    double worstPing = 0, worstKey = 0;
    int pings = 0, keys = 0;
    ThreadPolicies policies;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        policies.Look(s.run.Pid());
        const double ping = probe.Ping(s.main, 10000);
        ASSERT_GE(ping, 0) << "a ping went unanswered for 10 s";
        worstPing = std::max(worstPing, ping);
        if (++pings % 8 == 0) {
            const std::vector<KeySym> shift = keys % 2 == 0 ? std::vector<KeySym> { XK_Shift_L } : std::vector<KeySym> {};
            const double key = probe.KeyToPixels(*screen, shift, XK_v, mark, movingThere, 10000);
            if (key < 0)
                KeepForLooking(screen->Read(window), "the window when the key showed nothing");
            ASSERT_GE(key, 0) << "deck A's volume key showed nothing for 10 s";
            worstKey = std::max(worstKey, key);
            ++keys;
        }
    }
    ASSERT_TRUE(Moves(s, true) && Moves(s, false)) << "a deck stopped while measured";
    std::printf("%s: %d pings, the slowest answered in %.1f ms; %d keys, the slowest shown in %.1f ms "
                "(bound %.0f ms)\n",
                Describe(GetParam()).c_str(), pings, worstPing, keys, worstKey, kAnswerBoundMs);
    EXPECT_LT(worstPing, kAnswerBoundMs) << Describe(GetParam()) << ": a ping's answer";
    EXPECT_LT(worstKey, kAnswerBoundMs) << Describe(GetParam()) << ": a key's effect on the screen";
    // The audio runs in real time and the window in the ordinary class;
    // the waveforms' and the tempos' workers only below it.
    rlimit realtime {};
    if (geteuid() == 0 || (getrlimit(RLIMIT_RTPRIO, &realtime) == 0 && realtime.rlim_cur > 0)) {
        EXPECT_TRUE(policies.Any(SCHED_FIFO)) << "no thread plays in real time";
    }
    EXPECT_EQ(policies.main, std::set<int> { SCHED_OTHER });
    for (const char* worker : { "waveform", "BPM worker" })
        for (int policy : policies.Of(worker))
            EXPECT_EQ(policy, SCHED_BATCH) << worker;
    EXPECT_EQ(s.run.Stop(), 0) << s.run.Err();
}

// The tracks "library.xml" holds.
size_t LibraryTracks(const std::string& path)
{
    const std::string text = desktop::ReadText(path);
    size_t count = 0;
    for (size_t at = text.find("<playitem>"); at != std::string::npos; at = text.find("<playitem>", at + 10))
        ++count;
    return count;
}

// The time from Tab, pressed in the "Adding Files..." box while it adds,
// until the box shows its Cancel button focused; -1 when the box closed
// before that could be told (the add ended first).
double TabInTheAddingBox(const desktop::Screen& screen, desktop::AnswerProbe& probe, pid_t pid)
{
    const Window box = screen.Titled(pid, "Adding Files...");
    const Rect place = screen.PlaceOf(box);
    if (box == 0 || place.width < 100 || place.height < 90)
        return -1;
    // The button's row, below the status lines and the progress bar, which
    // change by themselves. The pointer rests in the box's corner (without
    // a window manager the keys go where it is), away from the button,
    // which it would light; the row settles before the key.
    const Rect row { place.x, place.y + place.height * 2 / 3, place.width, place.height / 3 };
    screen.PointAt(place.x + 4, place.y + 4);
    Picture last = screen.Read(row);
    std::vector<uint8_t> moving(last.pixels.size(), 0);
    int same = 0;
    bool gone = false;
    const bool settled = WaitUntil([&] {
        // A box that closed meanwhile is not waited for: the pings go on.
        const Rect standing = screen.PlaceOf(box);
        if (standing.x != place.x || standing.y != place.y || standing.width != place.width)
            return gone = true;
        const Picture now = screen.Read(row);
        if (now.pixels.size() != last.pixels.size())
            return false;
        // What changes by itself (the bar's edge) is left out.
        bool changed = false;
        for (size_t i = 0; i < now.pixels.size(); ++i)
            if (now.pixels[i] != last.pixels[i] && moving[i] == 0)
                moving[i] = 1, changed = true;
        last = now;
        same = changed ? 0 : same + 1;
        return same >= 3;
    }, 5000);
    if (!settled || gone)
        return -1;
    Rect changed;
    const double ms = probe.KeyToPixels(screen, {}, XK_Tab, row, moving, 10000, &changed);
    // Judged only while the same box stands where it stood.
    const Rect after = screen.PlaceOf(box);
    if (ms < 0 || after.x != place.x || after.y != place.y || after.width != place.width)
        return -1;
    return ms;
}

// A list of thousands of tracks handed to the running program (a second
// start given its name, as a file manager does) is added while the window
// answers its window manager's pings within the bound, all along, and the
// "Adding Files..." box (modal) shows a key's effect within it.
TEST_P(WindowAnswers, PingsWhileAListOfThousandsOfTracksIsAdded)
{
    Session s(*screen, GetParam(), { first });
    ASSERT_TRUE(s.Start(first));
    const std::string library = s.run.Folder() + "/XDG_DATA_HOME/vorn/Library/library.xml";
    ASSERT_TRUE(WaitUntil([&] { return LibraryTracks(library) == 1; }, 30000)) << "the first track is not kept";
    desktop::AnswerProbe probe(*screen);
    ASSERT_TRUE(probe);
    double worst = 0, key = -1;
    int pings = 0, pingsWhileAdding = 0;
    ThreadPolicies policies;
    size_t kept = 1, tracks = 3000;
    // A fast build can add a list before the box has stood long enough for a
    // ping and the key to be judged in it; then a list twice as long follows.
    for (int round = 0; round < 5 && (key < 0 || pingsWhileAdding == 0); ++round, tracks *= 2) {
        // Links of one short file: the disk holds it once.
        const std::string many = folder + "/many" + std::to_string(round);
        std::filesystem::create_directories(many);
        WriteTrack(many + "/0.wav", 1, false);
        std::string list = "#EXTM3U\n" + many + "/0.wav\n";
        for (size_t i = 1; i < tracks; ++i) {
            const std::string path = many + "/" + std::to_string(i) + ".wav";
            ASSERT_EQ(link((many + "/0.wav").c_str(), path.c_str()), 0);
            list += path + "\n";
        }
        const std::string m3u = many + ".m3u";
        std::ofstream(m3u) << list;
        kept += tracks;

        ASSERT_EQ(s.run.RunAgain({ m3u }), 0) << "the second start did not hand the list over";
        const bool added = WaitUntil([&] {
            policies.Look(s.run.Pid());
            const double ping = probe.Ping(s.main, 10000);
            if (ping < 0)
                return true; // told below
            worst = std::max(worst, ping);
            ++pings;
            // One key: the first makes the focus show; later ones show nothing new.
            if (key < 0)
                key = TabInTheAddingBox(*screen, probe, s.run.Pid());
            const bool all = LibraryTracks(library) == kept;
            if (!all)
                ++pingsWhileAdding;
            return all;
        }, 600000);
        ASSERT_GT(worst, 0) << "a ping went unanswered for 10 s";
        ASSERT_TRUE(added) << LibraryTracks(library) << " of " << kept << " tracks kept after 10 minutes";
        std::printf("%s: %zu tracks added, %d pings so far, the slowest answered in %.1f ms; Tab shown in the "
                    "adding box in %.1f ms (bound %.0f ms)\n",
                    Describe(GetParam()).c_str(), tracks, pings, worst, key, kAddAnswerBoundMs);
    }
    // However fast the add, the window was asked while it ran.
    EXPECT_GE(pingsWhileAdding, 1) << "no ping was answered before the whole list was kept";
    EXPECT_LT(worst, kAddAnswerBoundMs) << Describe(GetParam()) << ": a ping's answer while the list was added";
    EXPECT_GE(key, 0) << Describe(GetParam()) << ": Tab showed nothing in the adding box while it stood";
    EXPECT_LT(key, kAddAnswerBoundMs) << Describe(GetParam()) << ": Tab's effect while the list was added";
    // The files are looked at, the library written and its tempos scanned
    // in the batch class, below the window, which stays in the ordinary one.
    EXPECT_EQ(policies.main, std::set<int> { SCHED_OTHER });
    for (const char* worker : { "track probe", "file saver", "BPM worker" })
        for (int policy : policies.Of(worker))
            EXPECT_EQ(policy, SCHED_BATCH) << worker;
    EXPECT_EQ(policies.Of("file saver").size(), 1u) << "the library was written, yet no saver was seen";
    EXPECT_EQ(policies.Of("BPM worker").size(), 1u) << "no tempo scan was seen";
    EXPECT_EQ(s.run.Stop(), 0) << s.run.Err();
}

// The Master Effects window's two lists (the effects to add, the master
// chain) show their rows the first time it opens.
class MasterEffectsOnScreen : public DeckStripKeptClean { };

TEST_P(MasterEffectsOnScreen, ShowsItsListsWhenItFirstOpens)
{
    Session s(*screen, GetParam(), { first });
    ASSERT_TRUE(s.Start(first));
    s.Key({ XK_Control_L }, XK_e);
    Window effects = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (Window w : screen->WindowsOf(s.run.Pid()))
            if (screen->TitleOf(w) == "Master Effects")
                effects = w;
        return effects != 0;
    }, 20000)) << "no Master Effects window";
    // Drawn once its margins along the top and the left are its face alone
    // (what was under it on the screen is not).
    const auto drawn = [&](const Rect& r) {
        const Picture top = screen->Read({ r.x, r.y, r.width, 3 });
        const Picture left = screen->Read({ r.x, r.y, 3, r.height / 2 });
        return !top.Empty() && !left.Empty() && Colours(top) == 1 && Colours(left) == 1 && top.At(0, 0) == left.At(0, 0);
    };
    ASSERT_TRUE(WaitUntil([&] { return drawn(screen->PlaceOf(effects)); }, 20000)) << "the window is never drawn";
    // Its two lists fill the left third: their rows give many colours (a
    // blank list is one grey).
    Picture shown;
    const bool rows = WaitUntil([&] {
        const Rect r = screen->PlaceOf(effects);
        shown = screen->Read({ r.x + 8, r.y + 8, r.width * 3 / 10 - 8, r.height * 3 / 4 });
        return drawn(r) && Colours(shown) > 20;
    }, 10000);
    EXPECT_TRUE(rows) << "the lists are blank: " << Colours(shown) << " colours";
    EXPECT_EQ(s.run.Stop(), 0) << s.run.Err();
}

std::string SetupName(const ::testing::TestParamInfo<Setup>& info)
{
    return std::string(info.param.manager ? "Managed" : "Bare") + "Scale" + std::to_string(info.param.scale);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DeckStripOnScreen,
                         ::testing::Values(Setup { false, 1 }, Setup { true, 1 }, Setup { false, 2 },
                                           Setup { true, 2 }),
                         SetupName);
INSTANTIATE_TEST_SUITE_P(Desktops, DeckStripKeptClean,
                         ::testing::Values(Setup { false, 1 }, Setup { true, 1 }, Setup { false, 2 },
                                           Setup { true, 2 }),
                         SetupName);
INSTANTIATE_TEST_SUITE_P(Desktops, WindowAnswers, ::testing::Values(Setup { false, 1 }, Setup { true, 1 }),
                         SetupName);
INSTANTIATE_TEST_SUITE_P(Desktops, MasterEffectsOnScreen,
                         ::testing::Values(Setup { false, 1 }, Setup { true, 1 }, Setup { false, 2 },
                                           Setup { true, 2 }),
                         SetupName);

} // namespace
