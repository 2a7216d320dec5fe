// The program as a new user starts it (a track on the command line, the
// first start's question left in the info bar), driven by keys and clicks
// through XTest, with a window manager and without, at scale 1 and 2. What
// is judged is what the X server shows on its root window: deck A's
// scrolling waveform moves as the play speed and its zoom predict, with the
// play head in its middle, and nothing of another picture stays in it after
// the window grew, a menu and a dialog closed over it, a minimise and
// restore, and another track loaded; the Master Effects window shows its
// lists' rows when it first opens.
#include <gtest/gtest.h>

#include "DesktopSession.h"
#include "support/ClickTrack.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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
    Session(const desktop::Screen& screen, const Setup& setup, const std::string& track)
        : screen(screen), setup(setup),
          run(Program(), { track }, { "GDK_SCALE=" + std::to_string(setup.scale), "VORN_REPORT_DECK_LOADS=1" },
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

    // Deck A's scrolling waveform: of the windows inside the main window,
    // the widest in its left half among those not much taller than a
    // fifth of it (the overview is as wide but far lower).
    Rect Strip() const
    {
        const Rect whole = screen.PlaceOf(main);
        Rect best;
        for (const auto& [w, r] : screen.InsideOf(main)) {
            if (r.x + r.width > whole.x + whole.width / 2 + 8 || r.height > whole.height / 4 || r.height < 30)
                continue;
            if (r.width > best.width || (r.width == best.width && r.height > best.height))
                best = r;
        }
        return best;
    }

    Picture Look() const { return screen.Read(Strip()); }

    void Key(std::vector<KeySym> modifiers, KeySym key) const { screen.Type(main, std::move(modifiers), key); }

    const desktop::Screen& screen;
    Setup setup;
    desktop::ProgramRun run;
    Window main = 0;
};

// The strip, once still: unchanged for two seconds of looks (the tempo
// found in the background adds the beat grid a while after the load) and
// many colours.
::testing::AssertionResult Settled(const Session& s, Picture& picture, int timeoutMs = 40000)
{
    Picture before = s.Look();
    auto since = std::chrono::steady_clock::now();
    const bool still = WaitUntil([&] {
        picture = s.Look();
        if (picture.Empty() || Differing(before, picture) != 0 || Colours(picture) <= 4)
            since = std::chrono::steady_clock::now();
        before = picture;
        return std::chrono::steady_clock::now() - since > std::chrono::seconds(2);
    }, timeoutMs);
    if (!still)
        return ::testing::AssertionFailure() << "the strip did not settle (" << Colours(picture) << " colours)";
    return ::testing::AssertionSuccess();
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
    if (!back)
        return ::testing::AssertionFailure() << "after " << what << ", " << 100 * Differing(before, now)
                                             << " % of the strip's pixels are not what it showed before";
    return ::testing::AssertionSuccess();
}

class DeckStripOnScreen : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override
    {
        if (Session::Program() == nullptr || !screen)
            GTEST_SKIP() << "needs the program and a display";
        if (GetParam().manager) {
            manager = std::make_unique<desktop::WindowManager>(screen);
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

    desktop::Screen screen;
    std::unique_ptr<desktop::WindowManager> manager;
    std::string folder, first, second;
};

// Two looks at the playing strip kSeconds apart line up at the shift the
// play speed (normal) and the zoom (kStripSeconds across the width) give,
// over the whole width of the strip as the grown window lays it out; the
// play head stays in the middle column.
TEST_P(DeckStripOnScreen, ThePlayingStripMovesAsTheTrackPlaysWithThePlayHeadInTheMiddle)
{
    Session s(screen, GetParam(), first);
    ASSERT_TRUE(s.Start(first));
    Picture still;
    ASSERT_TRUE(Settled(s, still));
    s.Key({}, XK_space);
    // Playing, and past the first half strip (the view is pinned at the
    // track's start until then).
    ASSERT_TRUE(WaitUntil([&] { return Differing(still, s.Look()) > 0.01; }, 20000)) << "the strip never changes";
    const auto started = std::chrono::steady_clock::now();
    WaitUntil([&] { return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(3000); }, 10000);
    // Each look is timed as it is asked for: the server takes the picture
    // at once, turning it into pixels here takes a while.
    const Rect strip = s.Strip();
    const auto ta = std::chrono::steady_clock::now();
    const Picture a = screen.Read(strip);
    WaitUntil([&] { return std::chrono::steady_clock::now() - ta > std::chrono::milliseconds(1500); }, 10000);
    const auto tb = std::chrono::steady_clock::now();
    const Picture b = screen.Read(strip);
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
    const double tolerance = 4 + 0.025 * width;
    EXPECT_NEAR(best, expected, tolerance) << Describe(GetParam()) << ": moved " << best << " px in " << seconds
                                           << " s on a strip " << width << " px wide";
    EXPECT_GT(bestMatch, 0.9) << Describe(GetParam()) << ": at the best shift only " << 100 * bestMatch
                              << " % of the strip lines up (a part of it does not move)";
    // The play head: in each look, the column nearest the middle that is
    // unlike its neighbours over a third of the height or more (a vertical
    // line), within a few columns of the middle in both.
    const int apart = 3 * GetParam().scale;
    for (const Picture* look : { &a, &b }) {
        int headAt = -1;
        for (int x = apart; x < width - apart; ++x) {
            int line = 0;
            for (int y = 0; y < look->height; ++y)
                line += !Near(look->At(x, y), look->At(x - apart, y), 40) &&
                        !Near(look->At(x, y), look->At(x + apart, y), 40);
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
    Session s(screen, GetParam(), first);
    ASSERT_TRUE(s.Start(first));
    Picture still;
    ASSERT_TRUE(Settled(s, still));
    // Played a little and paused: the strip has moved once.
    s.Key({}, XK_space);
    ASSERT_TRUE(WaitUntil([&] { return Differing(still, s.Look()) > 0.01; }, 20000)) << "the strip never changes";
    s.Key({}, XK_space);
    Picture paused;
    ASSERT_TRUE(Settled(s, paused));
    EXPECT_GT(Differing(still, paused), 0.01) << "the strip shows the start after playing";

    const Rect strip = s.Strip();
    const Rect whole = screen.PlaceOf(s.main);
    // A menu opened over the strip: the menu bar's first menu (F10), which
    // drops down over deck A, closed with Escape.
    s.Key({}, XK_F10);
    EXPECT_TRUE(WaitUntil([&] { return Differing(paused, s.Look()) > 0.01; }, 10000)) << "no menu over the strip";
    s.Key({}, XK_Escape);
    s.Key({}, XK_Escape);
    EXPECT_TRUE(Restored(s, paused, "a menu"));

    // A dialog over it: the file chooser of "Add Music File(s)...", closed
    // with Escape.
    const size_t windows = screen.WindowsOf(s.run.Pid()).size();
    s.Key({ XK_Control_L }, XK_o);
    Window dialog = 0;
    if (WaitUntil([&] {
            for (Window w : screen.WindowsOf(s.run.Pid()))
                if (w != s.main && screen.WindowsOf(s.run.Pid()).size() > windows)
                    dialog = w;
            return dialog != 0;
        }, 20000)) {
        // Moved over the strip, as a user drags it there.
        XMoveWindow(screen.Get(), dialog, strip.x, strip.y - 10);
        XSync(screen.Get(), False);
        WaitUntil([&] { return Differing(paused, s.Look()) > 0.01; }, 10000);
        screen.Type(dialog, {}, XK_Escape);
        EXPECT_TRUE(WaitUntil([&] { return screen.PlaceOf(dialog).Empty(); }, 20000));
        EXPECT_TRUE(Restored(s, paused, "a dialog"));
    } else {
        ADD_FAILURE() << "no file chooser";
    }

    if (GetParam().manager) {
        ASSERT_TRUE(screen.Minimise(s.main));
        ASSERT_TRUE(screen.Restore(s.main));
        EXPECT_TRUE(Restored(s, paused, "a minimise and restore"));
    }
    (void)whole;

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

// The Master Effects window's two lists (the effects to add, the master
// chain) show their rows the first time it opens.
class MasterEffectsOnScreen : public DeckStripKeptClean { };

TEST_P(MasterEffectsOnScreen, ShowsItsListsWhenItFirstOpens)
{
    Session s(screen, GetParam(), first);
    ASSERT_TRUE(s.Start(first));
    s.Key({ XK_Control_L }, XK_e);
    Window effects = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (Window w : screen.WindowsOf(s.run.Pid()))
            if (screen.TitleOf(w) == "Master Effects")
                effects = w;
        return effects != 0;
    }, 20000)) << "no Master Effects window";
    // Drawn once its margins along the top and the left are its face alone
    // (what was under it on the screen is not).
    const auto drawn = [&](const Rect& r) {
        const Picture top = screen.Read({ r.x, r.y, r.width, 3 });
        const Picture left = screen.Read({ r.x, r.y, 3, r.height / 2 });
        return !top.Empty() && !left.Empty() && Colours(top) == 1 && Colours(left) == 1 && top.At(0, 0) == left.At(0, 0);
    };
    ASSERT_TRUE(WaitUntil([&] { return drawn(screen.PlaceOf(effects)); }, 20000)) << "the window is never drawn";
    // Its two lists fill the left third: their rows give many colours (a
    // blank list is one grey).
    Picture shown;
    const bool rows = WaitUntil([&] {
        const Rect r = screen.PlaceOf(effects);
        shown = screen.Read({ r.x + 8, r.y + 8, r.width * 3 / 10 - 8, r.height * 3 / 4 });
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
INSTANTIATE_TEST_SUITE_P(Desktops, DeckStripKeptClean, ::testing::Values(Setup { false, 1 }, Setup { true, 1 }),
                         SetupName);
INSTANTIATE_TEST_SUITE_P(Desktops, MasterEffectsOnScreen,
                         ::testing::Values(Setup { false, 1 }, Setup { true, 1 }, Setup { false, 2 },
                                           Setup { true, 2 }),
                         SetupName);

} // namespace
