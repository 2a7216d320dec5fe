// Beat-matched autoplay heard: a library of three generated 120 BPM click
// tracks (made by sox, each with its own click pitch and bass note) mixed
// by autoplay on the real console and the null output in stepped virtual
// time. What the device played must have no silent gap, the clicks of the
// outgoing and incoming tracks must coincide in every overlap, and the mix
// must change at the planned times.
#include "MainAutoplay.h"
#include "MainAutoplayConsole.h"

#include "AudioDevice.h"
#include "ChildProgram.h"
#include "DJConsole.h"
#include "DJDeck.h"
#include "EventLoop.h"
#include "LPlayList.h"
#include "LThreadRunOnMainThread.h"
#include "NullAudioDevice.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using platform::NullAudioDevice;

namespace {

constexpr int kRate = 44100;
// One tick per device period of 8.7 ms: ticks fall between the planned
// times, as a loaded main loop's would.
constexpr int kPeriodFrames = 384;
constexpr int kTrackSeconds = 30;
constexpr double kBpm = 120.0;
constexpr int64_t kTrackMs = kTrackSeconds * 1000;
constexpr int64_t kBeatMs = 500;
// Rule 1 with offsets 0: mixAt = length - 3 beats.
constexpr int64_t kMixAtMs = kTrackMs - 3 * kBeatMs;
constexpr int64_t kMixOutMs = kTrackMs - kBeatMs;

struct TrackSound {
    double clickHz;
    double bassHz;
};
constexpr TrackSound kSounds[] = { { 1000, 55 }, { 2500, 73.42 }, { 4000, 98 } };

// A private HOME and XDG folders for the settings, removed afterwards.
class PrivateHome {
public:
    PrivateHome()
    {
        std::string pattern = testsupport::TempPattern("vorn-autoplay");
        if (mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            const char* old = std::getenv(name);
            saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, (folder / name).c_str(), 1);
        }
    }
    ~PrivateHome()
    {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// A click on every beat over a quiet bass note, by sox.
std::string MakeClickTrack(const std::filesystem::path& folder, int n, const TrackSound& sound)
{
    const std::string stem = (folder / ("track" + std::to_string(n))).string();
    const std::string beat = stem + "-beat.wav", clicks = stem + "-clicks.wav", bass = stem + "-bass.wav";
    const std::string track = stem + ".wav";
    const std::string format[] = { "-r", "44100", "-b", "16", "-c", "2" };
    auto sox = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "sox");
        return RunChildProgram(args) == 0;
    };
    const int beats = int(kTrackSeconds * kBpm / 60);
    if (!sox({ "-n", format[0], format[1], format[2], format[3], format[4], format[5], beat, "synth", "0.01", "sine",
               std::to_string(sound.clickHz), "pad", "0", "0.49" }) ||
        !sox({ beat, clicks, "repeat", std::to_string(beats - 1) }) ||
        !sox({ "-n", format[0], format[1], format[2], format[3], format[4], format[5], bass, "synth",
               std::to_string(kTrackSeconds), "sine", std::to_string(sound.bassHz), "vol", "0.3" }) ||
        !sox({ "-m", "-v", "1", clicks, "-v", "1", bass, track }))
        return "";
    return track;
}

// Power of one frequency over frames [from, from + n).
double Goertzel(const std::vector<float>& x, size_t from, size_t n, double hz)
{
    const double w = 2 * M_PI * hz / kRate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n && i < x.size(); ++i) {
        const double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// Frames in [from, to) where clicks of one pitch begin: the power over a
// 128-frame window rises above a fiftieth of the strongest in the span.
std::vector<int64_t> Onsets(const std::vector<float>& x, int64_t from, int64_t to, double hz)
{
    constexpr int64_t kWindow = 128, kHop = 16;
    std::vector<double> power;
    for (int64_t at = from; at + kWindow <= to; at += kHop)
        power.push_back(Goertzel(x, size_t(at), kWindow, hz));
    const double top = power.empty() ? 0 : *std::max_element(power.begin(), power.end());
    std::vector<int64_t> out;
    bool above = false;
    for (size_t i = 0; i < power.size(); ++i) {
        const bool now = power[i] > top / 50;
        if (now && !above)
            out.push_back(from + int64_t(i) * kHop);
        above = now;
    }
    return out;
}

class VirtualHost : public MainAutoplayHost {
public:
    explicit VirtualHost(const LPlayList& list) : library(list) { }
    int ItemCount() const override { return int(library.GetCount()); }
    const char* FeedToAttribute(int id) const override
    {
        const LPlayItem* item = library.FindByOrder(id);
        return item != nullptr ? item->Attributes().GetParm("feedto", nullptr) : nullptr;
    }
    void SetFeedToAttribute(int, const char*) override { }
    bool FeedToOn() const override { return false; }
    bool ShuffleOn() const override { return false; }
    void ShowNotEnoughMemory() override { }
    void ArmTick(unsigned ms) override { tickDue = int64_t(ms); }
    void CancelTick() override { tickDue = -1; }
    // The device's clock: what it has played.
    int64_t NowMs() const override { return int64_t(NullAudioDevice::RenderedFrames()) * 1000 / kRate; }

    const LPlayList& library;
    int64_t tickDue = -1;
};

class BeatAutoplayHeard : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::AudioDevices::SetHardwareEnabled(false);
        NullAudioDevice::Reset();
        NullAudioDevice::SetClock(NullAudioDevice::Clock::Stepped);
        NullAudioDevice::SetPeriodFrames(kPeriodFrames);
        LThreadRunOnMainThread::Init();
        console = std::make_unique<DJConsole>();
        console->AddDeck(kDeckA);
        console->AddDeck(kDeckB);
    }
    void TearDown() override
    {
        console.reset();
        LThreadRunOnMainThread::Destroy();
        NullAudioDevice::Reset();
    }

    // Runs the loop's events, then steps the device one period once the
    // player has one queued; keeps the left channel.
    bool StepDevice()
    {
        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        platform::LoopEvent event;
        while (std::chrono::steady_clock::now() < deadline) {
            while (loop.TakeNext(event, 0))
                loop.Dispatch(event);
            if (!console->IsOutputRunning())
                return false;
            if (console->GetMainPlayer().GetPlayer().GetRing().QueuedFrames() >= uint32_t(kPeriodFrames)) {
                if (!NullAudioDevice::Step(1))
                    return false;
                const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
                const size_t width = size_t(NullAudioDevice::OutputChannels());
                for (size_t i = 0; i + width - 1 < out.size(); i += width)
                    left.push_back(float(double(out[i]) / 2147483648.0));
                return true;
            }
            if (loop.TakeNext(event, 2))
                loop.Dispatch(event);
        }
        return false;
    }

    PrivateHome home;
    std::unique_ptr<DJConsole> console;
    std::vector<float> left;
};

TEST_F(BeatAutoplayHeard, ThreeClickTracksPlayWithoutGapsAndMeetOnTheBeat)
{
    LPlayList library;
    for (int n = 0; n < 3; ++n) {
        const std::string path = MakeClickTrack(home.folder, n, kSounds[n]);
        ASSERT_FALSE(path.empty()) << "sox could not make track " << n;
        LPlayItem& item = library.AddSingleTrack(path.c_str());
        item.Attributes().SetString("bpm", "120.00");
        item.Attributes().SetString("beatoffset", "0");
    }
    long loaded[2] = { -1, -1 };
    MainAutoplayConsoleDecks decks(*console, library, loaded);
    VirtualHost host(library);
    MainAutoplay autoplay(decks, host);
    autoplay.SetAutoPlay(true);
    ASSERT_TRUE(autoplay.IsOn());
    ASSERT_EQ(loaded[0], 0);
    ASSERT_EQ(loaded[1], 1);
    ASSERT_TRUE(console->IsDeckPlaying(kDeckA));

    // Which track each deck played over which span of the device's frames.
    struct Span {
        int item;
        int64_t from, to;
    };
    std::vector<Span> played;
    long playing[2] = { -1, -1 };
    const int64_t periods = int64_t(100.0 * kRate / kPeriodFrames) + 1;
    for (int64_t i = 0; i < periods; ++i) {
        const int64_t at = int64_t(left.size());
        for (int d : { 0, 1 }) {
            const long now = console->IsDeckPlaying(d) ? loaded[d] : -1;
            if (now == playing[d])
                continue;
            if (playing[d] >= 0)
                for (Span& s : played)
                    if (s.to < 0 && s.item == playing[d])
                        s.to = at;
            if (now >= 0)
                played.push_back({ int(now), at, -1 });
            playing[d] = now;
        }
        ASSERT_TRUE(StepDevice()) << "the output stopped at frame " << left.size();
        console->tmntfTimer();
        if (host.tickDue >= 0)
            autoplay.TmBeatAutoPlay();
    }
    for (Span& s : played)
        if (s.to < 0)
            s.to = int64_t(left.size());
    ASSERT_GE(left.size(), size_t(100 * kRate));

    // No silent gap over 50 ms: the bass note plays throughout.
    int64_t quiet = 0, longest = 0;
    for (float v : left) {
        quiet = std::fabs(v) < 1e-3f ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    EXPECT_LE(longest, kRate / 20) << "a silent gap of " << longest * 1000 / kRate << " ms";

    // The changes came at the rule's times (the primary's position when
    // each happened) and the tracks followed each other in library order.
    int starts = 0, mixOuts = 0, transitions = 0;
    for (const MainAutoplay::MixEvent& e : autoplay.Events()) {
        EXPECT_EQ(e.rule, 1);
        switch (e.kind) {
        // Never early; a tick that a loaded machine delays comes late, and
        // the secondary then starts that far into its track, which the
        // click check above hears.
        case MainAutoplay::MixEvent::kSecondaryStarted:
            ++starts;
            EXPECT_GE(e.primaryMs, kMixAtMs - 10);
            EXPECT_LE(e.primaryMs, kMixAtMs + 100);
            break;
        case MainAutoplay::MixEvent::kMixInBegan:
            EXPECT_GE(e.primaryMs, kMixAtMs - 10);
            EXPECT_LE(e.primaryMs, kMixAtMs + 100);
            break;
        case MainAutoplay::MixEvent::kMixOutBegan:
            ++mixOuts;
            EXPECT_NEAR(double(e.primaryMs), double(kMixOutMs), 10.0);
            break;
        case MainAutoplay::MixEvent::kTransition:
            ++transitions;
            EXPECT_NEAR(double(e.primaryMs), double(kTrackMs), 10.0);
            break;
        }
    }
    EXPECT_GE(starts, 3);
    EXPECT_GE(mixOuts, 3);
    EXPECT_GE(transitions, 3);
    ASSERT_GE(played.size(), 4u);
    for (size_t k = 0; k < played.size(); ++k)
        EXPECT_EQ(played[k].item, int(k % 3)) << k;

    // In each overlap the clicks of both tracks fall together.
    for (size_t k = 0; k + 1 < played.size(); ++k) {
        const Span& out = played[k];
        const Span& in = played[k + 1];
        const int64_t from = in.from, to = std::min(out.to, in.to);
        ASSERT_GT(to - from, kRate) << "overlap " << k << " shorter than a second";
        const std::vector<int64_t> outgoing = Onsets(left, from, to, kSounds[out.item].clickHz);
        const std::vector<int64_t> incoming = Onsets(left, from, to, kSounds[in.item].clickHz);
        int matched = 0;
        for (int64_t onset : incoming) {
            int64_t nearest = INT64_MAX;
            for (int64_t other : outgoing)
                nearest = std::min<int64_t>(nearest, std::llabs(other - onset));
            if (nearest == INT64_MAX)
                continue;
            EXPECT_LE(nearest, kRate * 5 / 1000) << "overlap " << k << ": a click " << nearest * 1000.0 / kRate
                                                 << " ms apart at frame " << onset;
            ++matched;
        }
        EXPECT_GE(matched, 2) << "overlap " << k;
    }
}

} // namespace
