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
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstdio>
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

// A track written sample by sample: a 10 ms click of its own pitch on every
// beat from the first-beat offset on (at exactly offset + n x 22,050 frames),
// over a quiet bass note from the first frame to the last.
struct AwkwardTrack {
    double seconds;
    int offsetFrames;
    TrackSound sound;
};
constexpr int kBeatFrames = 22050; // 120 BPM
constexpr AwkwardTrack kAwkward[] = {
    { 21.37, 6042, { 1000, 55 } },
    { 17.913, 0, { 2500, 73.42 } },
    { 19.551, 13715, { 4000, 98 } },
};

std::string WriteClickTrack(const std::filesystem::path& folder, int n, const AwkwardTrack& t)
{
    const std::string path = (folder / ("awkward" + std::to_string(n) + ".wav")).string();
    const uint32_t frames = uint32_t(t.seconds * kRate);
    std::vector<int16_t> samples(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = 0.15 * std::sin(2 * M_PI * t.sound.bassHz * i / kRate);
        if (i >= uint32_t(t.offsetFrames)) {
            const uint32_t inBeat = (i - uint32_t(t.offsetFrames)) % kBeatFrames;
            if (inBeat < uint32_t(kRate / 100))
                v += 0.5 * std::sin(2 * M_PI * t.sound.clickHz * inBeat / kRate);
        }
        samples[2 * i] = samples[2 * i + 1] = int16_t(std::lround(v * 32767));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return "";
    auto u32 = [f](uint32_t x) { std::fwrite(&x, 4, 1, f); };
    auto u16 = [f](uint16_t x) { std::fwrite(&x, 2, 1, f); };
    const uint32_t bytes = frames * 4;
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4), u16(4), u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    const bool written = std::fwrite(samples.data(), 4, frames, f) == frames;
    return std::fclose(f) == 0 && written ? path : "";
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

// Frames in [from, to) where clicks of one pitch begin. A click is found
// where the power over a 128-frame window rises above a fiftieth of the
// strongest in the span; it is timed where the power first reaches a
// quarter of that click's own peak, so that a click the crossfader has made
// quiet is timed like a loud one, and one hovering about the threshold
// counts once.
std::vector<int64_t> Onsets(const std::vector<float>& x, int64_t from, int64_t to, double hz)
{
    constexpr int64_t kWindow = 128, kHop = 16;
    // A click and a window's length, in hops: where the click's peak lies.
    constexpr size_t kClickHops = size_t((kRate / 100 + kWindow) / kHop) + 1;
    // Clicks come a beat apart; nothing within a tenth of a second is a new one.
    constexpr size_t kApartHops = size_t(kRate / 10 / kHop);
    std::vector<double> power;
    for (int64_t at = from; at + kWindow <= to; at += kHop)
        power.push_back(Goertzel(x, size_t(at), kWindow, hz));
    const double top = power.empty() ? 0 : *std::max_element(power.begin(), power.end());
    std::vector<int64_t> out;
    size_t next = 0;
    for (size_t i = 0; i < power.size(); ++i) {
        if (i < next || power[i] <= top / 50)
            continue;
        const size_t end = std::min(power.size(), i + kClickHops);
        const double peak = *std::max_element(power.begin() + ptrdiff_t(i), power.begin() + ptrdiff_t(end));
        size_t start = i >= size_t(kWindow / kHop) ? i - size_t(kWindow / kHop) : 0;
        start = std::max(start, next);
        while (start < end && power[start] < peak / 4)
            ++start;
        out.push_back(from + int64_t(start) * kHop);
        next = start + kApartHops;
    }
    return out;
}

// The onsets that lie a whole number of beats from another one of the
// same track. A deck plays its clicks on a rigid grid; an onset off it is
// where the crossfader opened in the middle of a click (the mix-in begins
// on a beat), which says when the fader moved, not where the track is.
std::vector<int64_t> OnItsOwnGrid(const std::vector<int64_t>& onsets)
{
    constexpr int64_t kBeat = kBeatFrames, kSlack = 48;
    std::vector<int64_t> kept;
    for (int64_t a : onsets)
        for (int64_t b : onsets) {
            const int64_t off = std::llabs(a - b) % kBeat;
            if (a != b && std::min(off, kBeat - off) <= kSlack) {
                kept.push_back(a);
                break;
            }
        }
    return kept;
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
        NullAudioDevice::SetRecording(true);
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
    // player has queued that period beyond what it counts as already in the
    // device, as a device playing in real time finds it: stepping a starved
    // queue would read places the engine takes as heard before they are.
    // Keeps the left channel.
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
            const auto& player = console->GetMainPlayer().GetPlayer();
            if (player.GetRing().QueuedFrames() >= uint32_t(player.GetLatencyFrames() + kPeriodFrames)) {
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

    // Which track each deck played over which span of the device's frames.
    struct Span {
        int item;
        int64_t from, to;
    };
    // Plays autoplay for `seconds` of the device's time, a tick per period.
    std::vector<Span> RunAutoplay(MainAutoplay& autoplay, VirtualHost& host, long (&loaded)[2], double seconds)
    {
        std::vector<Span> played;
        long playing[2] = { -1, -1 };
        const int64_t periods = int64_t(seconds * kRate / kPeriodFrames) + 1;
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
            if (!StepDevice()) {
                ADD_FAILURE() << "the output stopped at frame " << left.size();
                break;
            }
            console->tmntfTimer();
            if (host.tickDue >= 0)
                autoplay.TmBeatAutoPlay();
        }
        for (Span& s : played)
            if (s.to < 0)
                s.to = int64_t(left.size());
        return played;
    }

    // The longest run of silence in what the device played, in frames.
    int64_t LongestSilence() const
    {
        int64_t quiet = 0, longest = 0;
        for (float v : left) {
            quiet = std::fabs(v) < 1e-3f ? quiet + 1 : 0;
            longest = std::max(longest, quiet);
        }
        return longest;
    }

    // For each incoming click of an overlap, the distance to the nearest
    // outgoing one, in frames; at least two clicks of each must be heard.
    void ExpectClicksMeet(const std::vector<Span>& played, double (*clickHz)(int item), int64_t toleranceFrames)
    {
        for (size_t k = 0; k + 1 < played.size(); ++k) {
            const Span& out = played[k];
            const Span& in = played[k + 1];
            const int64_t from = in.from, to = std::min(out.to, in.to);
            ASSERT_GT(to - from, kRate) << "overlap " << k << " shorter than a second";
            const std::vector<int64_t> outgoing = Onsets(left, from, to, clickHz(out.item));
            const std::vector<int64_t> incoming = OnItsOwnGrid(Onsets(left, from, to, clickHz(in.item)));
            int matched = 0;
            int64_t largest = 0;
            std::string each;
            for (int64_t onset : incoming) {
                int64_t nearest = INT64_MAX;
                for (int64_t other : outgoing)
                    nearest = std::min<int64_t>(nearest, std::llabs(other - onset));
                if (nearest == INT64_MAX)
                    continue;
                EXPECT_LE(nearest, toleranceFrames) << "overlap " << k << ": a click " << nearest * 1000.0 / kRate
                                                    << " ms apart at frame " << onset;
                largest = std::max(largest, nearest);
                each += " " + std::to_string(onset) + ":" + std::to_string(nearest);
                ++matched;
            }
            std::printf("overlap %zu: %d clicks matched, at most %.2f ms apart (frames %lld-%lld; onset:distance%s)\n",
                        k, matched, largest * 1000.0 / kRate, (long long)from, (long long)to, each.c_str());
            EXPECT_GE(matched, 2) << "overlap " << k;
        }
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

    const std::vector<Span> played = RunAutoplay(autoplay, host, loaded, 100.0);
    ASSERT_GE(left.size(), size_t(100 * kRate));

    // No silent gap over 50 ms: the bass note plays throughout.
    EXPECT_LE(LongestSilence(), kRate / 20) << "a silent gap of " << LongestSilence() * 1000 / kRate << " ms";

    // The changes came at the rule's times (the primary's position when
    // each happened) and the tracks followed each other in library order.
    int starts = 0, mixOuts = 0, transitions = 0;
    for (const MainAutoplay::MixEvent& e : autoplay.Events()) {
        std::printf("event %d at primary %lld ms, device %lld ms\n", int(e.kind), (long long)e.primaryMs, (long long)e.atMs);
        EXPECT_EQ(e.rule, 1);
        switch (e.kind) {
        // Handed to the engine ahead of the start, which it keeps to the
        // frame; a tick that a loaded machine delays comes late, and the
        // secondary then starts that far into its track, which the click
        // check below hears.
        case MainAutoplay::MixEvent::kSecondaryStarted:
            ++starts;
            EXPECT_GE(e.primaryMs, kMixAtMs - MainAutoplay::kStartAheadMs - 10);
            EXPECT_LE(e.primaryMs, kMixAtMs - MainAutoplay::kStartAheadMs + 100);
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
            // The end is seen at the place last heard, which the engine
            // publishes once per device period: up to a period early.
            EXPECT_NEAR(double(e.primaryMs), double(kTrackMs), 10.0 + 1000.0 * kPeriodFrames / kRate);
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
    ExpectClicksMeet(played, [](int item) { return kSounds[item].clickHz; }, kRate * 5 / 1000);
}

// Tracks whose lengths are no whole number of beats and whose first beats
// lie at odd offsets: the incoming clicks must still fall on the outgoing
// ones in every overlap, as heard, and no silence come between the tracks.
TEST_F(BeatAutoplayHeard, TracksOfAwkwardLengthsAndOffsetsMeetOnTheBeatInTheCapture)
{
    LPlayList library;
    for (int n = 0; n < 3; ++n) {
        const std::string path = WriteClickTrack(home.folder, n, kAwkward[n]);
        ASSERT_FALSE(path.empty()) << "track " << n << " not written";
        LPlayItem& item = library.AddSingleTrack(path.c_str());
        item.Attributes().SetString("bpm", "120.00");
        item.Attributes().SetString("beatoffset", std::to_string(kAwkward[n].offsetFrames).c_str());
    }
    long loaded[2] = { -1, -1 };
    MainAutoplayConsoleDecks decks(*console, library, loaded);
    VirtualHost host(library);
    MainAutoplay autoplay(decks, host);
    autoplay.SetAutoPlay(true);
    ASSERT_TRUE(console->IsDeckPlaying(kDeckA));

    const double total = kAwkward[0].seconds + kAwkward[1].seconds + kAwkward[2].seconds + 8;
    const std::vector<Span> played = RunAutoplay(autoplay, host, loaded, total);
    ASSERT_GE(played.size(), 4u);
    for (size_t k = 0; k < played.size(); ++k)
        EXPECT_EQ(played[k].item, int(k % 3)) << k;
    EXPECT_LE(LongestSilence(), kRate / 20) << "a silent gap of " << LongestSilence() * 1000 / kRate << " ms";
    ExpectClicksMeet(played, [](int item) { return kAwkward[item].sound.clickHz; }, kRate * 5 / 1000);
}

} // namespace
