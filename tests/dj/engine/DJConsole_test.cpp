// The mixing console without a user interface: the crossfader law, rate
// requests and the timer, sync codes, commands on missing decks, and the main
// road on the null device: two generated tracks (a WAV and an MP3 made by sox
// and lame) mixed, synced, crossfaded, looped, cued and pitched, judged by
// what the device played.
#include "DJConsole.h"

#include "ChildProgram.h"
#include "DJOpenTrack.h"
#include "EventLoop.h"
#include "LCARingBuffer.h"
#include "LEffectStagesInstall.h"
#include "LSRCCrossFade.h"
#include "LThreadRunOnMainThread.h"
#include "LSPDRCPointLine.h"
#include "LSPGain.h"
#include "LSoundPlayDevice.h"
#include "LUserSetting.h"
#include "LWaveFile.h"
#include "NullAudioDevice.h"
#include "AudioDevice.h"
#include "VSoundProcessChain.h"
#include "support/DeckTestKit.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using platform::NullAudioDevice;

namespace {

constexpr int kRate = 44100;
constexpr int kPeriodFrames = 512;
constexpr int kBeatA = 22050;  // 120 BPM
constexpr int kBeatB = 26460;  // 100 BPM
constexpr double kClickHzA = 2500;
constexpr double kClickHzB = 5000;
constexpr double kToneHzA = 300;
constexpr int kFirstBeatA = 2205;
constexpr int kFirstBeatB = 4410;

// Serves the main loop for up to ms, or until done(): the loop sleeps between
// its events (a timer of its own wakes it at the end), so the test's thread
// takes no time from the audio threads it waits for.
void ServeMainLoop(int ms, const std::function<bool()>& done)
{
    auto& loop = platform::EventLoop::Main();
    bool over = false;
    const unsigned wake = loop.AddTimer(uint32_t(ms), [&over] { over = true; });
    while (!over && !done())
        loop.IterateOnce(true);
    if (!over)
        loop.RemoveSource(wake);
}

class Listener : public DJConsoleNotify {
public:
    void djcntfLevel(const LDBMultiChannel<LdB<signed char>>&, DJDeckPosition position) override
    {
        levelsFrom.push_back(int(position));
    }
    void djcntfRecordingFailed(const char* message) override { recordingFailures.push_back(message); }
    void djcntfRecordingLost(double seconds) override { lostSeconds.push_back(seconds); }
    void djcntfStop() override { ++stops; }
    void djcntfDeckPitchUpdate(DJDeck&) override { ++pitchUpdates; }
    void djcntfFreeSlave(DJDeck&) override { ++freed; }
    void djcntfSoundClipStop(unsigned long id) override { clipsEnded.push_back(id); }
    int stops = 0, pitchUpdates = 0, freed = 0;
    std::vector<unsigned long> clipsEnded;
    std::vector<int> levelsFrom;
    std::vector<std::string> recordingFailures;
    std::vector<double> lostSeconds;
};

// Power of one frequency over frames [from, from + n) of a mono signal.
double Goertzel(const std::vector<double>& x, size_t from, size_t n, double hz)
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

// Frames where clicks of one frequency begin: the power over a 128-frame
// window rises above a quarter of its highest value.
std::vector<int> Onsets(const std::vector<double>& x, double hz)
{
    constexpr size_t kWindow = 128, kHop = 16;
    std::vector<double> power;
    for (size_t at = 0; at + kWindow <= x.size(); at += kHop)
        power.push_back(Goertzel(x, at, kWindow, hz));
    double top = 0;
    for (double p : power)
        top = std::max(top, p);
    std::vector<int> out;
    bool above = false;
    for (size_t i = 0; i < power.size(); ++i) {
        const bool now = power[i] > top / 4;
        if (now && !above)
            out.push_back(int(i * kHop));
        above = now;
    }
    return out;
}

double Peak(const std::vector<double>& x, size_t from, size_t n)
{
    double top = 0;
    for (size_t i = from; i < from + n && i < x.size(); ++i)
        top = std::max(top, std::fabs(x[i]));
    return top;
}

// The frequency between lo and hi (1 Hz steps) with the most power.
double StrongestHz(const std::vector<double>& x, size_t from, size_t n, double lo, double hi)
{
    double best = lo, bestPower = -1;
    for (double hz = lo; hz <= hi; hz += 1) {
        const double p = Goertzel(x, from, n, hz);
        if (p > bestPower)
            bestPower = p, best = hz;
    }
    return best;
}

// 16-bit stereo samples: clicks of `clickHz` every `beat` frames from
// `firstBeat`, optionally over a quiet continuous tone.
std::vector<int16_t> ClickTrack(int frames, int beat, int firstBeat, double clickHz, double toneHz)
{
    constexpr int kClickFrames = 660;  // 15 ms
    std::vector<int16_t> out(size_t(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        double v = toneHz > 0 ? 0.1 * std::sin(2 * M_PI * toneHz * f / kRate) : 0.0;
        const int into = f - firstBeat;
        if (into >= 0 && into % beat < kClickFrames)
            v += 0.5 * std::sin(2 * M_PI * clickHz * (into % beat) / kRate);
        out[size_t(f) * 2] = out[size_t(f) * 2 + 1] = int16_t(std::lround(v * 32767));
    }
    return out;
}

class ConsoleTest : public ::testing::Test {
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
        console->SetNotify(&listener);
        console->AddDeck(kDeckA);
        console->AddDeck(kDeckB);
    }
    void TearDown() override
    {
        console.reset();
        LThreadRunOnMainThread::Destroy();
        NullAudioDevice::Reset();
    }

    DJDeck& A() { return *console->GetDeck(kDeckA); }
    DJDeck& B() { return *console->GetDeck(kDeckB); }

    // A WAV made by sox from raw samples; with mp3, that WAV encoded by lame.
    std::string MakeTrack(const std::string& name, const std::vector<int16_t>& samples, bool mp3)
    {
        const std::string raw = (folder.folder / (name + ".raw")).string();
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()),
                                                   std::streamsize(samples.size() * 2));
        const std::string wav = (folder.folder / (name + ".wav")).string();
        if (RunChildProgram({"sox", "-q", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2", raw,
                             wav}) != 0)
            return "";
        if (!mp3)
            return wav;
        const std::string path = (folder.folder / (name + ".mp3")).string();
        return RunChildProgram({"lame", "--quiet", "-b", "320", wav, path}) == 0 ? path : "";
    }

    // Delivers the players' reports and, whenever ready(), steps the null
    // devices one period and has take() keep what they played (it returns the
    // frames the main device heard), until `frames` frames were heard.
    void RunDevices(int frames, const std::function<bool()>& ready, const std::function<int()>& take)
    {
        // The stepped devices' time stands while the main thread waits: a
        // chain change being primed is handed over, and a clip being built
        // put on the mixer, before they play on.
        console->FinishChainChanges();
        console->FinishClipStarts();
        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int heard = 0;
        while (heard < frames && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            while (loop.TakeNext(event, 0))
                loop.Dispatch(event);
            if (!console->IsOutputRunning())
                return;
            if (ready()) {
                if (NullAudioDevice::Step(1))
                    heard += take();
            } else if (loop.TakeNext(event, 2)) {
                loop.Dispatch(event);
            }
        }
        console->tmntfTimer();
    }
    // Lets the feeder run (the device stands) until the main player has at
    // least `frames` frames queued.
    bool WaitQueued(int frames)
    {
        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (console->GetMainPlayer().GetPlayer().GetRing().QueuedFrames() < uint32_t(frames)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            platform::LoopEvent event;
            if (loop.TakeNext(event, 2))
                loop.Dispatch(event);
        }
        return true;
    }
    // The feeder re-mixes the queue with new gains before its next block.
    bool WaitGainResync()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto& loop = platform::EventLoop::Main();
        while (console->IsGainResyncPending()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // A re-mix that needs new deck chains is handed over by the main loop.
            platform::LoopEvent event;
            if (loop.TakeNext(event, 1))
                loop.Dispatch(event);
        }
        return true;
    }
    static bool PeriodQueued(LSoundPlayerTemplate<LSoundPlayerDevice>& player)
    {
        return player.GetPlayer().GetRing().QueuedFrames() >= uint32_t(kPeriodFrames);
    }

    // Runs the device one period at a time while the main player has a period
    // queued, until `frames` frames were heard.
    void Hear(int frames)
    {
        RunDevices(frames, [&] { return PeriodQueued(console->GetMainPlayer()); }, [&] {
            const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
            const size_t width = size_t(NullAudioDevice::OutputChannels());
            for (size_t i = 0; i + width - 1 < out.size(); i += width)
                left.push_back(double(out[i]) / (1 << 12) / 16 / 32767.0);
            device.insert(device.end(), out.begin(), out.end());
            return int(out.size() / width);
        });
    }
    size_t Now() const { return left.size(); }

    // With the headphones on a second device: runs both devices one period at a
    // time while each player has a period queued, and keeps what each null
    // output heard apart, until the main device heard `frames` frames.
    void HearDevices(int frames)
    {
        auto& phones = console->GetHeadphonePlayer();
        auto ready = [&] {
            return PeriodQueued(console->GetMainPlayer()) && (!phones.IsRunning() || PeriodQueued(phones));
        };
        RunDevices(frames, ready, [&] {
            const std::vector<int32_t> out = NullAudioDevice::TakeRecorded(platform::AudioDevices::kNullOutputId);
            const std::vector<int32_t> second = NullAudioDevice::TakeRecorded(platform::AudioDevices::kNullSecondOutputId);
            mainDevice.insert(mainDevice.end(), out.begin(), out.end());
            phonesDevice.insert(phonesDevice.end(), second.begin(), second.end());
            return int(out.size()) / NullAudioDevice::OutputChannels();
        });
    }
    // Peak of one channel of a device's recording over its last quarter second,
    // full scale 1.0.
    static double LastPeak(const std::vector<int32_t>& heard, int channel)
    {
        const size_t width = size_t(NullAudioDevice::OutputChannels());
        const size_t frames = heard.size() / width;
        double top = 0;
        for (size_t f = frames > size_t(kRate / 4) ? frames - kRate / 4 : 0; f < frames; ++f)
            top = std::max(top, std::fabs(double(heard[f * width + size_t(channel)])) / 2147483648.0);
        return top;
    }
    void UseSecondDevice()
    {
        NullAudioDevice::SetSecondOutputListed(true);
        ASSERT_TRUE(LUserSettingSetString("Settings", "UseSecondDevice", "1"));
        ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDevice", NullAudioDevice::kOutputName));
        ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDeviceHeadphone", NullAudioDevice::kSecondOutputName));
        console->UpdateOutputDevices();
        ASSERT_TRUE(console->IsSecondDevice());
    }
    // Lets the player's feeder fill its ring (up to the queue's limit) until a
    // feeder block no longer fits, the devices standing.
    static bool WaitFull(LSoundPlayerTemplate<LSoundPlayerDevice>& player)
    {
        constexpr uint32_t kBlockRoom = LSoundPlayerTemplate<LSoundPlayerDevice>::kFeederBlockFrames;
        auto& ring = player.GetPlayer().GetRing();
        const int limit = player.GetPlayer().GetQueueLimitFrames();
        const uint32_t full = limit > 0 ? uint32_t(limit) : ring.GetCapacityFrames();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ring.QueuedFrames() + kBlockRoom <= full && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return ring.QueuedFrames() + kBlockRoom > full;
    }
    std::vector<int32_t> mainDevice;    // what the main null output heard
    std::vector<int32_t> phonesDevice;  // what the second null output heard

    DeckFixtureFolder folder;
    Listener listener;
    std::unique_ptr<DJConsole> console;
    std::vector<double> left;  // the left channel heard, full scale 1.0
    std::vector<int32_t> device;  // every channel as the device took it
};

// --- The crossfader law ---

TEST(ConsoleCrossFade, LevelsFollowTheSineLawAndOnlyTheFarDeckIsAttenuated)
{
    struct Case {
        int position;
        int levelA, levelB;
    };
    const Case cases[] = {{0, 0, -127},   {1, 0, -30},  {10, 0, -10}, {25, 0, -3},   {40, 0, 0},
                          {50, 0, 0},     {75, -3, 0},  {90, -10, 0}, {99, -30, 0},  {100, -127, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(DJConsole::CrossFadeLevel(DJConsole::CrossFadeAmount(kDeckA, c.position)).Get(), c.levelA);
        EXPECT_EQ(DJConsole::CrossFadeLevel(DJConsole::CrossFadeAmount(kDeckB, c.position)).Get(), c.levelB);
    }
}

// --- Rates, the timer and sync on decks that do not play ---

TEST_F(ConsoleTest, PitchRequestsMapTheSliderAndOnlyTheLastBeforeATimerRunCounts)
{
    EXPECT_FALSE(console->CmDeckSetPitch(kDeckA, 500)) << "500 is the present rate 1.0";
    EXPECT_FALSE(console->CmDeckSetPitch(DJDeckPosition(5), 600)) << "no such deck";
    EXPECT_TRUE(console->CmDeckSetPitch(kDeckA, 600));
    EXPECT_TRUE(console->CmDeckSetPitch(kDeckA, 450));
    console->tmntfTimer();
    EXPECT_DOUBLE_EQ(A().GetRate(), 0.95);
    EXPECT_EQ(listener.pitchUpdates, 1);

    // A nudge bends the rate and its release restores the rate before it.
    EXPECT_TRUE(console->CmDeckNudgePitch(kDeckA, 700));
    console->tmntfTimer();
    EXPECT_DOUBLE_EQ(A().GetRate(), 1.2);
    EXPECT_TRUE(console->CmDeckNudgePitch(kDeckA, 700));
    console->tmntfTimer();
    EXPECT_DOUBLE_EQ(A().GetRate(), 0.95);
}

TEST_F(ConsoleTest, TheTimerRunsOnTheMainLoopWithNoFlagSet)
{
    ServeMainLoop(400, [&] { return console->GetTimerRuns() >= 3; });
    EXPECT_GE(console->GetTimerRuns(), 3u) << "three runs within 400 ms";
}

TEST_F(ConsoleTest, SyncCodesAndTheSlaveRate)
{
    EXPECT_EQ(console->CmDeckSync(kDeckB), DJConsole::kSyncNotLoaded);
    const std::string a = MakeTrack("a", ClickTrack(kRate * 4, kBeatA, 0, kClickHzA, 0), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(B().Load(a.c_str(), kBeatA, 0));
    EXPECT_EQ(console->CmDeckSync(kDeckB), DJConsole::kSyncNoOtherDeck);
    ASSERT_TRUE(A().Load(a.c_str(), kBeatB, 0));  // master at 100 BPM, slave at 120
    A().SetBPM(100, 0);
    B().SetBPM(120, 0);

    EXPECT_EQ(console->CmDeckSync(kDeckB), DJConsole::kSyncDone);
    EXPECT_NEAR(B().GetRate(), 22050.0 / 26460.0, 1e-12);
    EXPECT_EQ(B().syncRole, DJDeck::kSyncSlave);
    EXPECT_EQ(A().syncRole, DJDeck::kSyncMaster);
    EXPECT_EQ(console->CmDeckSync(kDeckA), DJConsole::kSyncAlreadyMaster);

    // The master's pitch 1.0 -> 1.2 brings the slave to 1.0.
    ASSERT_TRUE(console->CmDeckSetPitch(kDeckA, 700));
    console->tmntfTimer();
    EXPECT_NEAR(B().GetRate(), 1.0, 1e-9);
    EXPECT_EQ(listener.freed, 0);
    EXPECT_FALSE(console->CmDeckSetPitch(kDeckB, 600)) << "a slave's rate follows its master";

    // Releasing the only slave clears the master's role too.
    console->CmDeckUnsync(kDeckB);
    EXPECT_EQ(B().syncRole, DJDeck::kSyncNone);
    EXPECT_EQ(A().syncRole, DJDeck::kSyncNone);

    // A master at 50 BPM is too far away.
    A().SetPitch(1.0);
    ASSERT_TRUE(A().Load(a.c_str(), kBeatB * 2, 0));
    EXPECT_EQ(console->CmDeckSync(kDeckB), DJConsole::kSyncRatioOutOfRange);
}

TEST_F(ConsoleTest, CommandsForADeckThatDoesNotExistChangeNothing)
{
    const DJDeckPosition none = DJDeckPosition(7);
    EXPECT_EQ(console->GetDeck(none), nullptr);
    EXPECT_FALSE(console->IsDeckLoaded(7));
    EXPECT_EQ(console->GetDeckEndSample(none), 0);
    console->CmSeek(100, nullptr);
    console->CmDeckCuePause(none, 0);
    console->CmDeckApplyCueBeatLoop(none, 0);
    console->CmDeckLoopTrack(none);
    console->CmScratchStart(none, 0);
    console->CmMidiScratchToPosition(none, 1000);
    console->CmScratchEnd(none);
    console->CmDeckReset(none);
    console->CmDeckClear(none);
    console->CmDeckUpdateEQ(none, 0, 0, 0, 0, 0);
    console->CmDeckSetStrictBeatMode(none, false);
    console->CmDeckSetScratchWhilePlaying(none, false);
    EXPECT_EQ(console->CmDeckSync(none), DJConsole::kSyncNotLoaded);
    console->UpdateDeckVolume(nullptr, 50);
    console->tmntfTimer();
    EXPECT_FALSE(console->IsOutputRunning());
}

// --- The main road on the null device ---

TEST_F(ConsoleTest, TwoDecksMixSyncCrossfadeLoopCueAndPitchAsHeard)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 40, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), false);
    const std::string b = MakeTrack("b", ClickTrack(kRate * 40, kBeatB, kFirstBeatB, kClickHzB, 0), true);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // The MP3's first click as decoded (the encoder may add a delay): B's grid.
    int firstB = 0;
    {
        LSoundSource track;
        ASSERT_TRUE(VSourceOpenWithConvert(track, b.c_str()));
        const std::vector<int> frames = ReadFrames(track, kRate);
        std::vector<double> mono(frames.size() / 2);
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = frames[i * 2];
        const std::vector<int> on = Onsets(mono, kClickHzB);
        ASSERT_FALSE(on.empty());
        firstB = on[0];
    }
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    ASSERT_TRUE(B().Load(b.c_str(), kBeatB, firstB));
    A().SetBPM(120, kFirstBeatA);
    B().SetBPM(100, firstB);

    // Deck A alone.
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate);
    ASSERT_GT(Peak(left, 0, Now()), 0.3) << "deck A is heard";

    // B synced to the playing A, then started: its clicks fall on A's.
    EXPECT_EQ(console->CmDeckSync(kDeckB), DJConsole::kSyncDone);
    EXPECT_NEAR(B().GetRate(), double(kBeatB) / kBeatA, 1e-12);
    B().Play();
    EXPECT_EQ(B().GetState(), DJDeck::kPlaying);
    auto expectBOnA = [&](size_t from) {
        const std::vector<double> heard(left.begin() + long(from) + kRate / 2, left.end());
        const std::vector<int> onA = Onsets(heard, kClickHzA);
        const std::vector<int> onB = Onsets(heard, kClickHzB * kBeatB / kBeatA);
        ASSERT_GE(onB.size(), 4u);
        for (int tb : onB) {
            int nearest = 1 << 30;
            for (int ta : onA)
                nearest = std::min(nearest, std::abs(ta - tb));
            EXPECT_LE(nearest, kRate * 3 / 1000) << "B's beat at " << tb << " is off A's by " << nearest;
        }
    };
    const size_t bStart = Now();
    Hear(kRate * 3);
    expectBOnA(bStart);

    // A seek on the slave, to a place off the beat, lands within a bar of it
    // at A's point of the bar: B's clicks stay on A's.
    {
        SCOPED_TRACE("the slave sought");
        const int target = B().GetCurrentPosition() + kRate * 3 + kRate / 3;
        console->CmSeek(target, &B());
        EXPECT_LE(std::abs(B().GetCurrentPosition() - target), 4 * kBeatA);
        const size_t sought = Now();
        Hear(kRate * 3);
        expectBOnA(sought);
        EXPECT_GT(B().GetCurrentPosition(), target + kRate) << "B plays on from there";
    }

    // The crossfader: at 25 deck B is 3 dB down, at 0 it is gone, at 100 A is gone.
    auto clickPeakB = [&](size_t from) {
        return std::sqrt(Goertzel(left, from, kRate, kClickHzB * kBeatB / kBeatA));
    };
    const double centre = clickPeakB(Now() - kRate);
    console->SetCrossFadePosition(25);
    console->tmntfTimer();
    Hear(kRate + kRate / 2);
    EXPECT_NEAR(clickPeakB(Now() - kRate) / centre, std::pow(10.0, -3 / 20.0), 0.05);
    console->SetCrossFadePosition(0);
    console->tmntfTimer();
    Hear(kRate + kRate / 2);
    EXPECT_LT(clickPeakB(Now() - kRate) / centre, 0.01);
    console->SetCrossFadePosition(100);
    console->tmntfTimer();
    Hear(kRate + kRate / 2);
    EXPECT_LT(Peak(left, Now() - kRate, kRate) > 0 ? std::sqrt(Goertzel(left, Now() - kRate, kRate, kToneHzA)) : 0,
              clickPeakB(Now() - kRate) * 0.01)
        << "deck A's tone is gone at 100";

    // Deck B stops; A alone again at the centre.
    B().Stop();
    EXPECT_TRUE(console->IsOutputRunning());
    EXPECT_EQ(B().syncRole, DJDeck::kSyncSlave) << "stopping keeps a sync";
    console->SetCrossFadePosition(50);
    console->tmntfTimer();
    Hear(kRate / 2);

    // A two-beat loop from a cue point repeats exactly.
    console->CmDeckSetCuePoint(kDeckA, 0);
    console->CmDeckSetCueBeatLoopIndex(kDeckA, 0, 4);  // 2 beats
    console->CmDeckApplyCueBeatLoop(kDeckA, 0);
    ASSERT_TRUE(A().IsLoopActive());
    EXPECT_EQ(A().GetLoopLength(), 2 * kBeatA);
    const size_t loopFrom = Now();
    Hear(kRate * 3);
    {
        const size_t from = loopFrom + kRate / 4;
        const size_t n = 2 * kBeatA;
        double worst = 0;
        for (size_t i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(left[from + i] - left[from + n + i]));
        EXPECT_LT(worst, 1e-4) << "the loop repeats sample for sample";
    }
    console->CmDeckRemoveCueBeatLoop(kDeckA);
    EXPECT_FALSE(A().IsLoopActive());

    // Jumping to the cue point stops the deck there; output ends with it.
    console->CmDeckCuePause(kDeckA, 0);
    EXPECT_EQ(A().GetState(), DJDeck::kStopped);
    const VCuePoint* cue = A().GetCuePoint(0);
    ASSERT_NE(cue, nullptr);
    EXPECT_NEAR(A().GetStartPosition(), cue->position, 2);

    // Pitch without lock: the tone rises with the rate; the beat interval shrinks;
    // the track position heard stays where it was.
    A().Play();
    Hear(kRate);
    console->TmUpdateDeckTime(A());
    const double trackBefore = A().GetCurrentPosition() * A().GetRate();
    ASSERT_TRUE(console->CmDeckSetPitch(kDeckA, 600));  // 1.1
    console->tmntfTimer();
    console->FinishChainChanges();  // as the main loop does once the chain is primed
    const double trackAfter = A().GetStartPosition() * A().GetRate();
    // The new rate takes over at a cut ahead of the place heard: on a starved
    // host up to half a second ahead.
    EXPECT_GE(trackAfter, trackBefore - kRate * 0.01) << "the same point of the track is heard";
    EXPECT_LE(trackAfter, trackBefore + kRate * 0.5 * 1.1) << "the same point of the track is heard";
    Hear(kRate * 2);
    EXPECT_NEAR(StrongestHz(left, Now() - kRate, kRate, 250, 400), kToneHzA * 1.1, 2);
    {
        const std::vector<double> heard(left.end() - kRate * 3 / 2, left.end());
        const std::vector<int> on = Onsets(heard, kClickHzA * 1.1);
        ASSERT_GE(on.size(), 3u);
        EXPECT_NEAR(on[2] - on[1], kBeatA / 1.1, 48);
    }

    // With pitch lock the tone stays while the tempo keeps the new rate.
    console->CmDeckPitchLock(kDeckA, true);
    Hear(kRate * 2);
    EXPECT_NEAR(StrongestHz(left, Now() - kRate, kRate, 250, 400), kToneHzA, 3);
    {
        const std::vector<double> heard(left.end() - kRate * 3 / 2, left.end());
        const std::vector<int> on = Onsets(heard, kClickHzA);
        ASSERT_GE(on.size(), 3u);
        EXPECT_NEAR(on[2] - on[1], kBeatA / 1.1, 300);
    }

    // Stopping the last deck stops output.
    A().Stop();
    EXPECT_FALSE(console->IsOutputRunning());
    EXPECT_GE(listener.stops, 1);
}

// --- Recording, sound clips and the headphone cue through the console ---

// Deterministic noise: no stretch of it repeats, so a recording lines up with
// what the device played at one offset only.
std::vector<int16_t> NoiseTrack(int frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(-9000, 9000);
    std::vector<int16_t> out(size_t(frames) * 2);
    for (int16_t& s : out)
        s = int16_t(level(random));
    return out;
}

TEST_F(ConsoleTest, TheRecordingOfTheMasterMixHoldsWhatTheDeviceHeardAcrossResyncs)
{
    constexpr int kOutShift = LCARingBuffer::kOutputShiftBits;
    constexpr int kOneLsb16 = 16;  // one step of 16-bit audio in the mix's samples
    constexpr int kPlayerFadeFrames = kRate / 30;  // the player's cross-fade at a resync
    constexpr int kResyncs = 5;  // start, explicit, crossfader, a deck joining (two)
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.folder.c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", ".wav"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", "0"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", "mix"));
    const std::string a = MakeTrack("noise", NoiseTrack(kRate * 20, 5), false);
    const std::string b = MakeTrack("noise-b", NoiseTrack(kRate * 20, 6), false);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    ASSERT_TRUE(B().Load(b.c_str(), kBeatA, 0));

    // Lets the feeder run ahead of the device, so that a resync has audio to drop.
    auto fillAhead = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (console->GetMainPlayer().GetPlayer().GetRing().QueuedFrames() < 8192u &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_GE(console->GetMainPlayer().GetPlayer().GetRing().QueuedFrames(), 8192u);
    };
    A().Play();
    Hear(kRate / 2);
    fillAhead();
    const size_t before = device.size() / 2;
    ASSERT_TRUE(console->StartRecording());
    EXPECT_TRUE(console->IsRecording());
    Hear(kRate / 2);
    fillAhead();
    // A resync with the feeder ahead of the device: the queued audio is pulled again.
    console->Lock();
    console->ResyncAll(true);
    console->Unlock();
    Hear(kRate / 2);
    fillAhead();
    console->SetCrossFadePosition(30);  // a live change, heard through a resync
    console->tmntfTimer();
    Hear(kRate / 2);
    fillAhead();
    B().Play();  // a deck joining resyncs before and after it is placed on the mixer
    Hear(kRate / 2);
    fillAhead();
    ASSERT_TRUE(console->StopRecording());
    EXPECT_FALSE(console->IsRecording());
    EXPECT_TRUE(console->IsOutputRunning()) << "recording ends, the music goes on";

    const std::string path = (folder.folder / "mix.wav").string();
    EXPECT_EQ(console->GetRecordingFile().GetPath(), path);
    LSoundSource back = LWaveFile::OpenSource(path.c_str());
    ASSERT_FALSE(back.Error());
    const int fileFrames = back.GetEndSample();
    std::vector<int> recorded(size_t(fileFrames) * 2);
    back.Read(recorded.data(), fileFrames);
    const size_t heardFrames = device.size() / 2;

    // The recording begins where the queued audio was pulled again after the
    // start, and keeps that one offset to the end.
    size_t start = before;
    auto sameFrame = [&](size_t heard, size_t inFile) {
        return std::abs((device[heard * 2] >> kOutShift) - recorded[inFile * 2]) <= kOneLsb16 &&
               std::abs((device[heard * 2 + 1] >> kOutShift) - recorded[inFile * 2 + 1]) <= kOneLsb16;
    };
    auto runMatches = [&](size_t heard, size_t inFile, size_t frames) {
        for (size_t i = 0; i < frames; ++i)
            if (!sameFrame(heard + i, inFile + i))
                return false;
        return true;
    };
    // Past the player's fade at the start, file frame kPlayerFadeFrames is heard once.
    while (start < before + kRate / 4 && !runMatches(start + kPlayerFadeFrames, kPlayerFadeFrames, 1024))
        ++start;
    ASSERT_LT(start, before + kRate / 4) << "the recording's beginning is nowhere in what was heard";
    const size_t common = heardFrames - start;
    ASSERT_GE(size_t(fileFrames), common) << "everything heard while recording is in the file";
    EXPECT_LE(size_t(fileFrames), common + kRate / 4) << "no more than the device still had to play";

    // Frame for frame within one step of 16-bit audio (the file is 16-bit).
    size_t differing = 0, run = 0, longestRun = 0, lastDiffering = 0;
    for (size_t f = 0; f < common; ++f) {
        if (sameFrame(start + f, f))
            continue;
        ++differing;
        run = (differing > 1 && f - lastDiffering < 64) ? run + (f - lastDiffering) : 1;
        longestRun = std::max(longestRun, run);
        lastDiffering = f;
    }
    EXPECT_LE(longestRun, size_t(kPlayerFadeFrames)) << "a stretch of the file differs from what was heard";
    EXPECT_LE(differing, size_t(kResyncs * kPlayerFadeFrames));
    // The player fades only where the audio changed, exactly as the recorder
    // fades its seam, and a block queued as recording starts is taken once: so
    // not one frame of the file differs from what was heard.
    EXPECT_EQ(differing, 0u);
}

// A slave follows every pitch move of its master in the same cut, at the rate
// its beat grid asks, so that five minutes later (of the device's time) its
// clicks still fall where they fell right after the moves.
TEST_F(ConsoleTest, ASyncedDeckFollowsItsMastersPitchMovesWithoutDriftingOverFiveMinutes)
{
    constexpr double kSlaveBpm = 123.7;  // 21,390.46 frames a beat: the grid keeps 21,390
    constexpr int kSlaveBeat = 21390;
    constexpr int kSeconds = 320;
    const std::string a = MakeTrack("lead", ClickTrack(kRate * kSeconds, kBeatA, 0, kClickHzA, 0), false);
    const std::string b = MakeTrack("follow", ClickTrack(kRate * kSeconds, kSlaveBeat, 0, kClickHzB, 0), false);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().SetBPM(120, 0);
    ASSERT_TRUE(B().Load(b.c_str(), kSlaveBeat, 0));
    B().SetBPM(kSlaveBpm, 0);
    ASSERT_EQ(B().GetSamplesPerBeat(), kSlaveBeat);
    A().Play();
    B().Play();
    Hear(kRate / 2);
    ASSERT_EQ(console->CmDeckSync(kDeckB), DJConsole::kSyncDone);
    Hear(kRate / 2);
    // The leader's pitch dragged about, one timer run per step.
    for (int value : {510, 525, 540, 560, 545, 520, 490, 470, 480, 500, 515, 520}) {
        ASSERT_TRUE(console->CmDeckSetPitch(kDeckA, value));
        console->tmntfTimer();
        Hear(kRate / 10);
    }
    console->FinishChainChanges();  // the last step, handed over by the main loop
    ASSERT_DOUBLE_EQ(A().GetRate(), 1.02);
    ASSERT_EQ(B().syncRole, DJDeck::kSyncSlave);

    // The mean distance of the slave's clicks from the master's nearest ones
    // over three seconds heard from now, in frames.
    auto clickOffset = [&] {
        left.clear();
        device.clear();
        Hear(3 * kRate);
        constexpr size_t kWindow = 64, kHop = 2;
        auto onsets = [&](double hz) {
            std::vector<double> power;
            for (size_t at = 0; at + kWindow <= left.size(); at += kHop)
                power.push_back(Goertzel(left, at, kWindow, hz));
            const double top = power.empty() ? 0 : *std::max_element(power.begin(), power.end());
            // One onset a click: the power of a click may dip and rise again.
            std::vector<double> out;
            for (size_t i = 1; i < power.size(); ++i)
                if (power[i] > top / 4 && power[i - 1] <= top / 4 && (out.empty() || i * kHop > out.back() + kRate / 20))
                    out.push_back(double(i * kHop));
            return out;
        };
        const std::vector<double> lead = onsets(kClickHzA * A().GetRate());
        const std::vector<double> follow = onsets(kClickHzB * B().GetRate());
        double sum = 0;
        int n = 0;
        for (double f : follow) {
            double nearest = 1e9;
            for (double l : lead)
                if (std::fabs(f - l) < std::fabs(nearest))
                    nearest = f - l;
            if (std::fabs(nearest) < kBeatA / 4) {
                sum += nearest;
                ++n;
            }
        }
        EXPECT_GE(n, 4) << "the clicks of both decks are heard together";
        return n > 0 ? sum / n : 1e9;
    };
    const double after = clickOffset();
    EXPECT_LT(std::fabs(after), kRate * 2 / 1000.0) << "the slave is on the master's beat after the moves";
    // A timer run every two seconds at least (the timer's own every 30 ms).
    for (int chunk = 0; chunk < 150; ++chunk) {
        left.clear();
        device.clear();
        Hear(2 * kRate);
        ASSERT_TRUE(B().GetState() == DJDeck::kPlaying && A().GetState() == DJDeck::kPlaying);
    }
    const double later = clickOffset();
    EXPECT_LT(std::fabs(later - after), kRate / 1000.0)
        << "drifted " << (later - after) * 1000.0 / kRate << " ms in five minutes";
}

// A master effect whose chain, when armed, has the device play on while it is
// sought back, as a device does while a busy main thread resyncs (a mouse
// drag): the device then reads on into the queue the resync is dropping.
class DeviceRunsDuringSeek : public LSoundProcess {
public:
    explicit DeviceRunsDuringSeek(std::shared_ptr<std::atomic<int>> periods) : periods(std::move(periods)) {}
    LSoundSource OpenSource(LSoundSource& upstream) override { return LSoundSource(new Node(upstream, periods)); }

private:
    class Node : public LSoundSourceBase {
    public:
        Node(const LSoundSource& source, std::shared_ptr<std::atomic<int>> periods)
            : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), source.GetPeakCeiling()),
              upstream(source), periods(std::move(periods))
        {
        }
        void Read(int* buffer, int frames) override { upstream.Read(buffer, frames); }
        int GetPositionSample() const override { return upstream.GetPositionSample(); }
        int GetEndSample() const override { return upstream.GetEndSample(); }
        void Seek(int frame) override
        {
            if (const int n = periods->exchange(0); n > 0)
                NullAudioDevice::Step(n);
            upstream.Seek(frame);
        }
        bool ControlMessage(int code, long* value) override { return upstream.ControlMessage(code, value); }

    private:
        LSoundSource upstream;
        std::shared_ptr<std::atomic<int>> periods;
    };
    std::shared_ptr<std::atomic<int>> periods;
};

// A scripted session recorded while loud decks and a clip drive the player's
// limiter, the crossfader is dragged across (a resync per step) and the device
// plays on through a slow resync: the file holds what the device played,
// frame for frame, and nothing is lost.
TEST_F(ConsoleTest, TheRecordingEqualsWhatWasHeardThroughLimitingCrossfaderDragsAndSlowResyncs)
{
    constexpr int kOutShift = LCARingBuffer::kOutputShiftBits;
    constexpr int kOneLsb16 = 16;
    // The player limits as the program's does.
    LEffectsInstallGraphStages();
    struct NoLimiterAfter {
        ~NoLimiterAfter() { LSoundPlayerSetLimiter(nullptr); }
    } restore;
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.folder.c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", ".wav"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", "0"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", "session"));
    auto loudNoise = [](int frames, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> level(-30000, 30000);
        std::vector<int16_t> out(size_t(frames) * 2);
        for (int16_t& v : out)
            v = int16_t(level(random));
        return out;
    };
    std::vector<int16_t> tone(size_t(kRate) * 2);
    for (int f = 0; f < kRate; ++f)
        tone[size_t(f) * 2] = tone[size_t(f) * 2 + 1] = int16_t(std::lround(0.9 * 32767 * std::sin(2 * M_PI * 440 * f / kRate)));
    const std::string a = MakeTrack("loud-a", loudNoise(kRate * 20, 11), false);
    const std::string b = MakeTrack("loud-b", loudNoise(kRate * 20, 12), false);
    const std::string clip = MakeTrack("loud-clip", tone, false);
    ASSERT_FALSE(a.empty() || b.empty() || clip.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    ASSERT_TRUE(B().Load(b.c_str(), kBeatA, 0));
    ASSERT_TRUE(console->GetSoundClips().Add(clip.c_str()));
    const auto slowSeek = std::make_shared<std::atomic<int>>(0);
    console->GetMasterEffects().Append(new DeviceRunsDuringSeek(slowSeek));

    auto fillAhead = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (console->GetMainPlayer().GetPlayer().GetRing().QueuedFrames() < 16384u &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };
    A().Play();
    B().Play();
    Hear(kRate / 2);
    fillAhead();
    const size_t before = device.size() / 2;
    ASSERT_TRUE(console->StartRecording());
    Hear(kRate / 2);
    // The crossfader dragged from one side to the other, a timer run a step.
    for (int position = 0; position <= 100; position += 4) {
        console->SetCrossFadePosition(position);
        console->tmntfTimer();
        Hear(kRate / 40);
    }
    ASSERT_TRUE(console->StartPlayingClip(0));
    Hear(kRate / 2);
    // A resync during which the device plays six periods, past what the resync keeps.
    fillAhead();
    const uint64_t overruns = console->GetMainPlayer().GetPlayer().GetResyncOverrunCount();
    slowSeek->store(6);
    console->SetCrossFadePosition(50);
    console->tmntfTimer();
    ASSERT_TRUE(WaitGainResync());
    EXPECT_EQ(slowSeek->load(), 0) << "the device ran during the resync";
    EXPECT_GT(console->GetMainPlayer().GetPlayer().GetResyncOverrunCount(), overruns);
    Hear(kRate / 2);
    fillAhead();
    ASSERT_TRUE(console->StopRecording());
    EXPECT_EQ(console->GetRecordingLostFrames(), 0);
    // What the steps inside the resync played.
    {
        const std::vector<int32_t> rest = NullAudioDevice::TakeRecorded();
        device.insert(device.end(), rest.begin(), rest.end());
    }

    LSoundSource back = LWaveFile::OpenSource((folder.folder / "session.wav").c_str());
    ASSERT_FALSE(back.Error());
    const int fileFrames = back.GetEndSample();
    std::vector<int> recorded(size_t(fileFrames) * 2);
    back.Read(recorded.data(), fileFrames);
    const size_t heardFrames = device.size() / 2;

    // The peaks were limited: the device played full-scale 16-bit audio.
    int32_t loudest = 0;
    for (size_t i = before * 2; i < device.size(); ++i)
        loudest = std::max(loudest, std::abs(device[i] >> kOutShift));
    EXPECT_GE(loudest, 0x70000) << "the limiter was at work";

    auto sameFrame = [&](size_t heard, size_t inFile) {
        return std::abs((device[heard * 2] >> kOutShift) - recorded[inFile * 2]) <= kOneLsb16 &&
               std::abs((device[heard * 2 + 1] >> kOutShift) - recorded[inFile * 2 + 1]) <= kOneLsb16;
    };
    auto runMatches = [&](size_t heard, size_t inFile, size_t frames) {
        for (size_t i = 0; i < frames; ++i)
            if (heard + i >= heardFrames || inFile + i >= size_t(fileFrames) || !sameFrame(heard + i, inFile + i))
                return false;
        return true;
    };
    constexpr size_t kProbe = kRate / 10;
    size_t start = before;
    while (start < before + kRate / 4 && !runMatches(start + kProbe, kProbe, 1024))
        ++start;
    ASSERT_LT(start, before + kRate / 4) << "the recording's beginning is nowhere in what was heard";
    const size_t common = heardFrames - start;
    EXPECT_GE(size_t(fileFrames) + kPeriodFrames, common) << "the file is as long as what was heard";
    EXPECT_LE(size_t(fileFrames), common + kRate / 4) << "no more than the device still had to play";
    // Frame for frame, but for the player's fade at the start, where it fades
    // from the audio queued before the recording into the same audio pulled
    // again (the limiter's state differs), which the tap cannot have seen.
    constexpr size_t kPlayerFadeFrames = kRate / 30;
    size_t differing = 0, firstDiffering = 0;
    for (size_t f = kPlayerFadeFrames; f < std::min(common, size_t(fileFrames)); ++f)
        if (!sameFrame(start + f, f) && differing++ == 0)
            firstDiffering = f;
    EXPECT_EQ(differing, 0u) << "the first differing frame is " << firstDiffering << " of " << common;
}

// A change made while the feeder is behind: little or nothing queued beyond
// what the device must still play, so the player drops fewer frames than its
// shortest fade. The decks hold levels far apart, so a cut from one to the
// other would click; the device must hear the step spread over the shortest
// fade, and the recording must hold that very seam, frame for frame.
TEST_F(ConsoleTest, AChangeWithLittleOrNothingToDropFadesAndIsRecordedAsHeard)
{
    constexpr int kOutShift = LCARingBuffer::kOutputShiftBits;
    constexpr int kOneLsb16 = 16;
    constexpr int kSmallPeriod = 64;  // the queue drains in steps finer than the shortest fade
    constexpr int kShortest = LSRCCrossFade::kShortestFadeFrames;
    NullAudioDevice::SetPeriodFrames(kSmallPeriod);
    LEffectsInstallGraphStages();
    struct NoLimiterAfter {
        ~NoLimiterAfter() { LSoundPlayerSetLimiter(nullptr); }
    } restore;
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.folder.c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", ".wav"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", "0"));
    // A level of 0.3 of full scale (positive on A, negative on B) under a
    // quiet chirp, which places the recording in what was heard and moves
    // little from one frame to the next.
    constexpr double kChirpLevel = 0.02;
    auto levelWithChirp = [](double level, double fromHz) {
        std::vector<int16_t> out(size_t(kRate) * 20 * 2);
        double phase = 0;
        for (size_t f = 0; f < out.size() / 2; ++f) {
            phase += 2 * M_PI * (fromHz + 20.0 * double(f) / kRate) / kRate;
            out[f * 2] = out[f * 2 + 1] = int16_t(std::lround((level + kChirpLevel * std::sin(phase)) * 32767));
        }
        return out;
    };
    const std::string a = MakeTrack("level-a", levelWithChirp(0.3, 100), false);
    const std::string b = MakeTrack("level-b", levelWithChirp(-0.3, 170), false);
    ASSERT_FALSE(a.empty() || b.empty());
    // The largest step between two frames of a chirp (16-bit), on either side.
    const double chirpStep = kChirpLevel * 32767 * 2 * M_PI * 600 / kRate;

    struct Case {
        const char* name;
        int queuedBeyondHalfLatency;  // at most what the player drops
    };
    for (const Case c : {Case {"nothing", 0}, Case {"fewer than the shortest fade", kSmallPeriod}}) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("seam-") + (c.queuedBeyondHalfLatency ? "few" : "none");
        ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", name.c_str()));
        device.clear();
        console->SetCrossFadePosition(0);
        console->tmntfTimer();
        ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
        ASSERT_TRUE(B().Load(b.c_str(), kBeatA, 0));
        A().Play();
        B().Play();
        Hear(kRate / 4);
        ASSERT_TRUE(console->StartRecording());
        Hear(kRate / 4);
        ASSERT_TRUE(WaitQueued(4096));
        // The feeder held off while the device plays the queue down.
        auto& player = console->GetMainPlayer().GetPlayer();
        const int halfLatency = player.GetLatencyFrames() / 2;
        console->Lock();
        while (int(player.GetRing().QueuedFrames()) > halfLatency + c.queuedBeyondHalfLatency) {
            ASSERT_TRUE(NullAudioDevice::Step(1));
            const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
            device.insert(device.end(), out.begin(), out.end());
        }
        const int dropped = player.GetResyncDropFrames();
        EXPECT_LT(dropped, kShortest);
        if (c.queuedBeyondHalfLatency == 0)
            EXPECT_EQ(dropped, 0);
        else
            EXPECT_GT(dropped, 0);
        const size_t changeAt = device.size() / 2 + player.GetRing().QueuedFrames() - dropped;
        // The crossfader thrown from A to B: the gains change at once.
        console->SetCrossFadePosition(100);
        console->tmntfTimer();
        console->Unlock();
        Hear(kRate / 4);
        ASSERT_TRUE(WaitQueued(4096));
        ASSERT_TRUE(console->StopRecording());
        {
            const std::vector<int32_t> rest = NullAudioDevice::TakeRecorded();
            device.insert(device.end(), rest.begin(), rest.end());
        }
        A().Stop();
        B().Stop();
        const size_t heardFrames = device.size() / 2;
        ASSERT_GT(heardFrames, changeAt + kRate / 8);
        auto heard = [&](size_t f, int channel) { return device[f * 2 + size_t(channel)] >> kOutShift; };

        // What the device heard: from A's level to B's, no faster than the
        // shortest fade allows.
        EXPECT_GT(heard(changeAt - 1, 0), 0.2 * 32767 * 16);
        EXPECT_LT(heard(changeAt + kShortest, 0), -0.2 * 32767 * 16);
        const double change = (heard(changeAt - 1, 0) - heard(changeAt + 2 * kShortest, 0)) / 16.0;
        const double allowedStep = 2 * chirpStep + 1.1 * change / kShortest;
        double largest = 0;
        size_t largestAt = 0;
        for (size_t f = changeAt - kRate / 8; f < changeAt + kRate / 8; ++f)
            for (int channel : {0, 1})
                if (const double step = std::abs(heard(f, channel) - heard(f - 1, channel)) / 16.0; step > largest)
                    largest = step, largestAt = f;
        EXPECT_LE(largest, allowedStep) << "at frame " << int(largestAt) - int(changeAt) << " from the change";

        // The recording: the same frames, the seam included.
        LSoundSource back = LWaveFile::OpenSource((folder.folder / (name + ".wav")).c_str());
        ASSERT_FALSE(back.Error());
        const int fileFrames = back.GetEndSample();
        std::vector<int> recorded(size_t(fileFrames) * 2);
        back.Read(recorded.data(), fileFrames);
        auto sameFrame = [&](size_t f, size_t inFile) {
            return std::abs(heard(f, 0) - recorded[inFile * 2]) <= kOneLsb16 &&
                   std::abs(heard(f, 1) - recorded[inFile * 2 + 1]) <= kOneLsb16;
        };
        // Where the file's frame for the change lies: the one offset at which
        // a run before the change matches.
        size_t offset = 0;
        bool placed = false;
        for (size_t start = 0; start < changeAt && !placed; ++start) {
            placed = true;
            const size_t probe = changeAt - kRate / 8;
            for (size_t i = 0; i < 1024 && placed; ++i)
                placed = probe - start + i < size_t(fileFrames) && sameFrame(probe + i, probe - start + i);
            offset = start;
        }
        ASSERT_TRUE(placed) << "the frames before the change are nowhere in the recording";
        size_t differing = 0, firstDiffering = 0;
        for (size_t f = changeAt - kRate / 8; f < changeAt + kRate / 8; ++f)
            if (!sameFrame(f, f - offset) && differing++ == 0)
                firstDiffering = f;
        EXPECT_EQ(differing, 0u) << "the first differing frame is " << int(firstDiffering) - int(changeAt)
                                 << " from the change";
    }
}

// The file's sink behind a gate, held from the start as a stalled disk holds
// the recorder's writer.
class GatedSink : public LSoundSinkBase {
public:
    explicit GatedSink(const LSoundSink& file)
        : LSoundSinkBase(file.GetSampleRate(), file.GetChannels()), file(file)
    {
    }
    int Write(const int* buffer, int frames) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            opened.wait(lock, [&] { return !held; });
        }
        const int taken = file.Write(buffer, frames);
        framesWritten += taken;
        errorFlags = file->GetErrorFlags();
        return taken;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = false;
        opened.notify_all();
    }

private:
    LSoundSink file;
    std::mutex mutex;
    std::condition_variable opened;
    bool held = true;
};

// A file whose disk is full: every write fails.
class FullDiskSink : public LSoundSinkBase {
public:
    explicit FullDiskSink(const LSoundSink& file) : LSoundSinkBase(file.GetSampleRate(), file.GetChannels()) {}
    int Write(const int*, int) override
    {
        errorFlags |= kSinkErrorBit;
        return 0;
    }
};

class GatedRecordingConsole : public DJConsole {
public:
    explicit GatedRecordingConsole(bool diskFull = false) : diskFull(diskFull) {}
    // The feeder calls back into the console after every block: it stops
    // before this object stops being one.
    ~GatedRecordingConsole() override { Shutdown(); }
    GatedSink* gate = nullptr;

protected:
    LSoundSink RecordingSink(const LSoundSink& fileSink) override
    {
        if (diskFull)
            return LSoundSink(new FullDiskSink(fileSink));
        gate = new GatedSink(fileSink);
        return LSoundSink(gate);
    }

private:
    bool diskFull;
};

TEST_F(ConsoleTest, AudioLostToAStalledDiskIsReportedAtOnceAndByStopRecording)
{
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.folder.c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", ".wav"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", "0"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", "stalled"));
    auto* gated = new GatedRecordingConsole;
    console.reset(gated);
    console->SetNotify(&listener);
    console->AddDeck(kDeckA);
    const std::string a = MakeTrack("noise", NoiseTrack(kRate * 50, 9), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().Play();
    ASSERT_TRUE(console->StartRecording());
    ASSERT_NE(gated->gate, nullptr);

    long lost = 0;
    size_t heardWhenLost = 0;
    for (int half = 0; half < 90 && lost == 0; ++half) {
        Hear(kRate / 2);
        if (half == 10) {
            // A live change while the writer is stuck on the disk: the resync
            // must not wait for it.
            console->SetCrossFadePosition(40);
        }
        lost = console->GetRecordingLostFrames();
        heardWhenLost = Now();
        console->tmntfTimer();
        if (lost == 0) {
            ASSERT_TRUE(listener.lostSeconds.empty());
        }
    }
    ASSERT_GT(lost, 0) << "the stall outlasted the recorder";
    ASSERT_FALSE(listener.lostSeconds.empty()) << "the listener is told with the next timer run";
    EXPECT_GT(listener.lostSeconds.back(), 0.0);
    EXPECT_GE(heardWhenLost, size_t(18 * kRate)) << "the recorder rides out a long stall first";
    EXPECT_TRUE(listener.recordingFailures.empty());

    Hear(kRate);
    gated->gate->Release();
    EXPECT_FALSE(console->StopRecording()) << "a recording with a hole is not reported as complete";
    EXPECT_TRUE(console->IsOutputRunning());
    ASSERT_FALSE(listener.lostSeconds.empty());
    EXPECT_DOUBLE_EQ(listener.lostSeconds.back(), double(console->GetRecordingLostFrames()) / kRate)
        << "the final report gives the whole loss";
    EXPECT_GT(console->GetRecordingLostFrames(), lost);
    // What was written is kept under the file's own name.
    const std::string path = (folder.folder / "stalled.wav").string();
    LSoundSource back = LWaveFile::OpenSource(path.c_str());
    ASSERT_FALSE(back.Error());
    EXPECT_GE(back.GetEndSample(), 20 * kRate);
}

TEST_F(ConsoleTest, AClipStartedThroughTheConsoleIsHeardInTheMixAndItsEndReported)
{
    constexpr double kClipHz = 1000;
    constexpr int kClipFrames = kRate / 2;
    const std::string a = MakeTrack("a", ClickTrack(kRate * 20, kBeatA, 0, kClickHzA, kToneHzA), false);
    std::vector<int16_t> tone(size_t(kClipFrames) * 2);
    for (int f = 0; f < kClipFrames; ++f)
        tone[size_t(f) * 2] = tone[size_t(f) * 2 + 1] = int16_t(std::lround(0.3 * 32767 * std::sin(2 * M_PI * kClipHz * f / kRate)));
    const std::string clip = MakeTrack("clip", tone, false);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(console->GetSoundClips().Add(clip.c_str()));
    EXPECT_FALSE(console->StartPlayingClip(3)) << "no such clip";

    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().Play();
    Hear(kRate / 2);
    const double toneA = std::sqrt(Goertzel(left, Now() - kRate / 4, kRate / 4, kToneHzA));
    EXPECT_LT(std::sqrt(Goertzel(left, Now() - kRate / 4, kRate / 4, kClipHz)), toneA * 0.05);

    ASSERT_TRUE(console->StartPlayingClip(0));
    EXPECT_TRUE(console->GetSoundClips().IsActive(0));
    EXPECT_FALSE(console->StartPlayingClip(0)) << "a playing clip is not started twice";
    Hear(kRate / 4);
    EXPECT_GT(std::sqrt(Goertzel(left, Now() - kRate / 8, kRate / 8, kClipHz)),
              std::sqrt(Goertzel(left, Now() - kRate / 8, kRate / 8, kToneHzA)))
        << "the clip is heard over deck A";
    Hear(kRate);
    ASSERT_EQ(listener.clipsEnded, std::vector<unsigned long>{0}) << "the clip's end is reported once";
    EXPECT_FALSE(console->GetSoundClips().IsActive(0));
    EXPECT_TRUE(console->IsOutputRunning()) << "deck A still plays";
    Hear(kRate / 2);
    EXPECT_LT(std::sqrt(Goertzel(left, Now() - kRate / 4, kRate / 4, kClipHz)), toneA * 0.05)
        << "the clip is off the mixer";
    EXPECT_GT(std::sqrt(Goertzel(left, Now() - kRate / 4, kRate / 4, kToneHzA)), toneA * 0.5);

    // A clip alone starts output and, stopped, ends it.
    A().Stop();
    EXPECT_FALSE(console->IsOutputRunning());
    ASSERT_TRUE(console->StartPlayingClip(0));
    EXPECT_TRUE(console->IsOutputRunning());
    Hear(kRate / 8);
    console->StopPlayingClip(0);
    EXPECT_FALSE(console->IsOutputRunning());
    EXPECT_EQ(listener.clipsEnded.size(), 1u) << "a clip stopped by hand is not reported as ended";
}

// A gain change has the mixer replay what the decks and clips already
// delivered, and the feeder renders that after the change has let the player
// lock go: meanwhile each chain stands ahead of the mix, and what is heard,
// where a stop leaves a deck and whether a clip has ended count from the mix.
TEST_F(ConsoleTest, WhileTheMixReplaysAfterAGainChangeDecksAndClipsCountFromWhatIsHeard)
{
    // Short enough that the feeder queues all of it and the mixer keeps it all.
    constexpr int kTrackFrames = kRate * 7 / 5;
    constexpr int kClipFrames = kRate;
    const std::string a = MakeTrack("a", ClickTrack(kTrackFrames, kBeatA, 0, kClickHzA, kToneHzA), false);
    const std::string clip = MakeTrack("clip", ClickTrack(kClipFrames, kBeatB, 0, kClickHzB, kToneHzA), false);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(console->GetSoundClips().Add(clip.c_str()));
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().Play();
    ASSERT_TRUE(console->StartPlayingClip(0));
    Hear(kRate / 4);
    auto& player = console->GetMainPlayer();
    const LSoundSource& mix = *player.GetPlayer().GetSoundSource();
    // The feeder moves the chain: it is read under the player lock.
    auto wholeMixQueued = [&] {
        player.LockOwner();
        const bool queued = mix.GetPositionSample() >= mix.GetEndSample();
        player.UnlockOwner();
        return queued;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!wholeMixQueued() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(wholeMixQueued()) << "the feeder queued the whole mix";
    console->TmUpdateDeckTime(A());
    const int before = A().GetCurrentPosition();

    // The test keeps one hold of the (recursive) player lock, so the feeder
    // cannot replay anything before the positions are read.
    struct FeederHeldOff {
        explicit FeederHeldOff(LSoundPlayerTemplate<LSoundPlayerDevice>& p) : player(p) { player.LockOwner(); }
        ~FeederHeldOff() { player.UnlockOwner(); }
        LSoundPlayerTemplate<LSoundPlayerDevice>& player;
    } held(player);
    player.LockOwner(); // the console's own hold, which it lets go after the change
    console->SetCrossFadePosition(30);
    console->tmntfTimer();
    console->TmUpdateDeckTime(A());
    EXPECT_NEAR(A().GetCurrentPosition(), before, kPeriodFrames) << "the deck's time is what is heard";
    console->spntfTime(LSoundTime(0), 0);
    EXPECT_TRUE(listener.clipsEnded.empty()) << "the clip is heard only a quarter of a second in";
    // With the clip still playing, the deck's stop leaves the output running
    // (stopping it would wait for the feeder this test holds off).
    ASSERT_TRUE(console->GetSoundClips().IsActive(0));
    A().Stop();
    EXPECT_NEAR(A().GetStartPosition(), before, kPeriodFrames) << "a stopped deck stays where it was heard";
}

TEST_F(ConsoleTest, AFileThatFailsWhileWrittenIsReportedOnceAtOnceAndKeepsItsTemporaryName)
{
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.folder.c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", ".wav"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", "0"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", "full"));
    console.reset(new GatedRecordingConsole(true));
    console->SetNotify(&listener);
    console->AddDeck(kDeckA);
    const std::string a = MakeTrack("noise", NoiseTrack(kRate * 12, 4), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().Play();
    ASSERT_TRUE(console->StartRecording());
    // The writer keeps about 3 s back, so the first write comes after that.
    for (int half = 0; half < 16 && listener.recordingFailures.empty(); ++half)
        Hear(kRate / 2);
    ASSERT_EQ(1u, listener.recordingFailures.size()) << "told while recording";
    EXPECT_NE(listener.recordingFailures[0].find("full.wav"), std::string::npos) << listener.recordingFailures[0];
    Hear(kRate);
    EXPECT_EQ(1u, listener.recordingFailures.size()) << "told once";
    EXPECT_FALSE(console->StopRecording());
    EXPECT_TRUE(console->IsOutputRunning());
    const std::string path = (folder.folder / "full.wav").string();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(path + VRecordingFile::kPartialSuffix)) << "what was written stays";
}

TEST_F(ConsoleTest, AClipsVolumeAndLoopChangesAreHeardAtOnce)
{
    constexpr double kClipHz = 1000;
    std::vector<int16_t> tone(size_t(kRate) * 2);
    for (int f = 0; f < kRate; ++f)
        tone[size_t(f) * 2] = tone[size_t(f) * 2 + 1] = int16_t(std::lround(0.3 * 32767 * std::sin(2 * M_PI * kClipHz * f / kRate)));
    const std::string clip = MakeTrack("tone", tone, false);
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(console->GetSoundClips().Add(clip.c_str()));
    auto level = [&] { return std::sqrt(Goertzel(left, Now() - kRate / 16, kRate / 16, kClipHz)); };

    // Each level is taken a quarter second after the change, past the player's fade.
    ASSERT_TRUE(console->StartPlayingClip(0));
    Hear(kRate / 4);
    const double full = level();
    ASSERT_GT(full, 0.0);
    console->SetSoundClipVolume(0, -12);
    Hear(kRate / 4);
    EXPECT_NEAR(level() / full, std::pow(10.0, -12 / 20.0), 0.02) << "the clip's own level, without a master change";
    console->SetSoundClipVolume(0, 0);
    Hear(kRate / 4);
    EXPECT_NEAR(level() / full, 1.0, 0.02);

    // Looped while it plays, the one-second clip goes on past its end ...
    console->SetSoundClipLoop(0, true);
    Hear(kRate * 2);
    EXPECT_TRUE(listener.clipsEnded.empty());
    EXPECT_TRUE(console->GetSoundClips().IsActive(0));
    EXPECT_NEAR(level() / full, 1.0, 0.02) << "the loop is heard";
    // ... and, no longer looped, ends within a second, taking output with it.
    console->SetSoundClipLoop(0, false);
    Hear(kRate * 2);
    EXPECT_EQ(listener.clipsEnded, std::vector<unsigned long>{0});
    EXPECT_FALSE(console->IsOutputRunning());
}

TEST_F(ConsoleTest, APointLineCompressorInTheDeckChainIsHeardCompressingByItsCurve)
{
    // A full-scale tone through a curve that halves the level above -20 dB
    // (2:1): 20 dB over the knee come out 10 dB over it, so -10 dB is heard.
    constexpr double kToneHz = 440;
    std::vector<int16_t> tone(size_t(kRate) * 20 * 2);
    for (size_t f = 0; f < tone.size() / 2; ++f)
        tone[f * 2] = tone[f * 2 + 1] = int16_t(std::lround(32767 * std::sin(2 * M_PI * kToneHz * double(f) / kRate)));
    const std::string a = MakeTrack("tone", tone, false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    auto level = [&] { return std::sqrt(Goertzel(left, Now() - kRate / 16, kRate / 16, kToneHz)); };
    A().Play();
    Hear(kRate / 2);
    const double full = level();
    ASSERT_GT(full, 0.0);

    auto* curve = new LSPDRCPointLine;
    curve->Clear();
    curve->Insert({-60.0f, -60.0f});
    curve->Insert({-20.0f, -20.0f});
    curve->Insert({0.0f, -10.0f});
    VSoundProcessChain effects;
    effects.AddProcess(kDeckA, new VSoundProcess(curve, true));
    A().effectChain = &effects;
    console->djntfProcessChainUpdateNow();
    console->tmntfTimer();
    console->FinishChainChanges();  // as the main loop does once the chain is primed
    Hear(kRate);
    EXPECT_NEAR(20 * std::log10(level() / full), -10.0, 1.0) << "the curve's gain at 0 dB";
    A().effectChain = nullptr;
    console->djntfProcessChainUpdateNow();
    console->tmntfTimer();
    console->FinishChainChanges();
    Hear(kRate / 4);
}

TEST_F(ConsoleTest, ShutdownMarksClipsStoppedAndFinishesARunningRecording)
{
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.folder.c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", ".wav"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", "0"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", "last"));
    const std::string clip = MakeTrack("noise", NoiseTrack(kRate * 4, 2), false);
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(console->GetSoundClips().Add(clip.c_str()));
    ASSERT_TRUE(console->StartPlayingClip(0));
    ASSERT_TRUE(console->StartRecording());
    Hear(kRate / 2);
    console->Shutdown();
    EXPECT_FALSE(console->IsOutputRunning());
    EXPECT_FALSE(console->GetSoundClips().IsActive(0));
    EXPECT_FALSE(console->IsRecording());
    LSoundSource back = LWaveFile::OpenSource((folder.folder / "last.wav").string().c_str());
    ASSERT_FALSE(back.Error()) << "the recording has its own name";
    EXPECT_GE(back.GetEndSample(), kRate / 4);
}

TEST_F(ConsoleTest, ASyncedClipPlaysOnTheDecksBeatsAtTheirTempoAndUnsyncedAtItsOwn)
{
    constexpr int kClipFirstBeat = 2205;
    constexpr double kClipClickHz = 5000;
    const double ratio = double(kBeatA) / kBeatB;  // a 120 BPM clip on a 100 BPM deck
    const std::string a = MakeTrack("a", ClickTrack(kRate * 40, kBeatB, kFirstBeatA, kClickHzA, 0), false);
    const std::string clipPath = MakeTrack("clip", ClickTrack(kRate * 12, kBeatA, kClipFirstBeat, kClipClickHz, 0), false);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(clipPath.empty());
    ASSERT_TRUE(console->GetSoundClips().Add(clipPath.c_str()));
    SoundClip& clip = *console->GetSoundClips().Get(0ul);

    // Sync codes on a clip that does not play.
    struct Case {
        const char* what;
        double clipBPM;
        DJDeckPosition deck;
        int deckBeat;
        int result;
    };
    const Case cases[] = {
        {"no such deck", 120, DJDeckPosition(7), kBeatB, SoundClipList::kSyncOutOfRange},
        {"the clip has no BPM", 0, kDeckA, kBeatB, SoundClipList::kSyncNoBPM},
        {"the deck has no BPM", 120, kDeckB, kBeatB, SoundClipList::kSyncNoBPM},
        {"a 50 BPM deck is too slow", 120, kDeckA, kBeatB * 2, SoundClipList::kSyncOutOfRange},
        {"a 100 BPM deck", 120, kDeckA, kBeatB, SoundClipList::kSynced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(A().Load(a.c_str(), c.deckBeat, kFirstBeatA));
        A().SetBPM(60.0 * kRate / c.deckBeat, kFirstBeatA);
        clip.SetBPM(c.clipBPM, kClipFirstBeat);
        clip.syncDeck = c.deck;
        EXPECT_EQ(c.result, console->EvSoundClipSync(0));
        EXPECT_EQ(c.result == SoundClipList::kSynced, clip.synced);
        EXPECT_EQ(c.result == SoundClipList::kSynced,
                  console->IsSoundClipDeckSyncValid(0, c.deck) && c.clipBPM > 1);
    }
    EXPECT_NEAR(clip.rate, ratio, 1e-12);
    EXPECT_EQ(console->EvSoundClipSync(5), SoundClipList::kSyncNoClip);

    // The clip's clicks fall on the deck's, at the deck's tempo, and sound at
    // clipClickHz, not at otherHz. Gives how far the clip's clicks lie after the
    // deck's on average. Stretched with its pitch kept, a click is smeared over the
    // stretcher's frame, so where its rise is found varies by some 100 frames from
    // click to click: one beat's length is held to `spacing` then.
    auto expectOnTheDeckBeats = [&](double clipClickHz, double otherHz, int spacing, const char* stage) {
        const std::vector<double> heard(left.end() - kRate * 2, left.end());
        EXPECT_GT(Goertzel(heard, 0, heard.size(), clipClickHz), 4 * Goertzel(heard, 0, heard.size(), otherHz))
            << stage << ": the clip's pitch";
        const std::vector<int> onDeck = Onsets(heard, kClickHzA);
        const std::vector<int> onClip = Onsets(heard, clipClickHz);
        EXPECT_GE(onClip.size(), 3u) << stage;
        if (onClip.size() < 3)
            return 0.0;
        double after = 0;
        for (int tc : onClip) {
            int nearest = 1 << 30;
            for (int td : onDeck)
                if (std::abs(td - tc) < std::abs(nearest))
                    nearest = tc - td;
            EXPECT_LE(std::abs(nearest), kPeriodFrames) << stage << ": the clip's beat at " << tc << " is off the deck's by " << nearest;
            after += nearest;
        }
        EXPECT_NEAR(onClip[2] - onClip[1], kBeatB, spacing) << stage;
        return after / double(onClip.size());
    };
    A().Play();
    Hear(kRate + kRate / 3);
    ASSERT_TRUE(console->StartPlayingClip(0));
    Hear(kRate * 2);
    expectOnTheDeckBeats(kClipClickHz * ratio, kClipClickHz, 64, "started synced");

    // Pitch lock keeps the clip's pitch and its place on the beats, and does not
    // drift off them (a tempo off by 0.2 % drifts about 50 frames a beat).
    console->EvSoundClipPitchLock(0, true);
    EXPECT_TRUE(clip.pitchLock);
    Hear(kRate * 2 + kRate / 4);
    const double lockedAfter = expectOnTheDeckBeats(kClipClickHz, kClipClickHz * ratio, 192, "pitch locked");
    Hear(kRate * 3);
    EXPECT_NEAR(expectOnTheDeckBeats(kClipClickHz, kClipClickHz * ratio, 192, "pitch locked, 3 s later"), lockedAfter,
                128)
        << "the pitch-locked clip keeps the deck's tempo";
    console->EvSoundClipPitchLock(0, false);
    Hear(kRate);

    // Unsynced, the clip plays on at its own tempo and pitch, from the place heard:
    // its clicks come when the rest of the beat heard at the unsync has played.
    const size_t unsyncAt = Now();
    const std::vector<int> clicksBefore =
        Onsets(std::vector<double>(left.end() - kBeatB, left.end()), kClipClickHz * ratio);
    ASSERT_FALSE(clicksBefore.empty());
    const double restOfBeat = kBeatA - (kBeatB - clicksBefore.back()) * ratio;
    console->EvSoundClipUnSync(0);
    EXPECT_FALSE(clip.synced);
    EXPECT_EQ(clip.rate, 1.0);
    Hear(kRate * 2);
    const std::vector<double> heard(left.begin() + long(unsyncAt) + kRate / 2, left.end());
    const std::vector<int> onClip = Onsets(heard, kClipClickHz);
    ASSERT_GE(onClip.size(), 3u);
    EXPECT_GT(Goertzel(heard, 0, heard.size(), kClipClickHz), 4 * Goertzel(heard, 0, heard.size(), kClipClickHz * ratio))
        << "the clip's own pitch";
    double offGrid = std::fmod(onClip[0] + kRate / 2 - restOfBeat, double(kBeatA));
    if (offGrid > kBeatA / 2)
        offGrid -= kBeatA;
    EXPECT_LE(std::fabs(offGrid), 2 * kPeriodFrames) << "the clip plays on from the place heard";
    EXPECT_NEAR(onClip[2] - onClip[1], kBeatA, 64) << "the clip's own tempo";
}

TEST_F(ConsoleTest, TheMainPlayerOpensTheDeviceNamedInTheSettingsOrTheDefault)
{
    const int nullIndex = LSoundPlayDevice::GetListDeviceIndex(NullAudioDevice::kOutputName);
    ASSERT_GT(nullIndex, 0);
    struct Case {
        const char* name;
        int index;
    };
    // Each case starts from the one before, so a name that is not applied shows.
    const Case cases[] = {{NullAudioDevice::kOutputName, nullIndex}, {"No such card", 0},
                          {NullAudioDevice::kOutputName, nullIndex}, {"", 0},
                          {NullAudioDevice::kOutputName, nullIndex}, {"[Default Sound Out]", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDevice", c.name));
        console->UpdateOutputDevices();
        EXPECT_EQ(c.index, console->GetMainPlayer().GetPlayer().GetDevice()->listIndex);
        EXPECT_EQ(c.index, console->GetMicrophone().GetPlayer().GetPlayer().GetDevice()->listIndex)
            << "the microphone speaks on the main device";
    }

    // A deck played after the switch is heard on the chosen device.
    ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDevice", NullAudioDevice::kOutputName));
    console->UpdateOutputDevices();
    const std::string a = MakeTrack("a", ClickTrack(kRate * 4, kBeatA, 0, kClickHzA, kToneHzA), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().Play();
    Hear(kRate / 4);
    double top = 0;
    for (double v : left)
        top = std::max(top, std::fabs(v));
    EXPECT_GT(top, 0.05);
}

TEST_F(ConsoleTest, ACuedDeckIsOnTheHeadphoneChannelsOnlyWhileItsCueIsOn)
{
    constexpr int kWidth = 4;
    ASSERT_TRUE(LUserSettingSetString("Settings", "HeadphoneOutputLeft", "2"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "HeadphoneOutputRight", "3"));
    NullAudioDevice::SetOutputChannels(kWidth);
    console->UpdateOutputDevices();
    ASSERT_TRUE(console->CheckHeadphones());
    const std::string a = MakeTrack("a", ClickTrack(kRate * 20, kBeatA, 0, kClickHzA, kToneHzA), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));

    // Peak of one device channel over the last quarter second.
    auto peak = [&](int channel) {
        const size_t frames = device.size() / kWidth;
        double top = 0;
        for (size_t f = frames - kRate / 4; f < frames; ++f)
            top = std::max(top, std::fabs(double(device[f * kWidth + size_t(channel)])) / 2147483648.0);
        return top;
    };
    A().Play();
    Hear(kRate / 2);
    EXPECT_GT(peak(0), 0.05);
    EXPECT_GT(peak(1), 0.05);
    EXPECT_EQ(peak(2), 0.0);
    EXPECT_EQ(peak(3), 0.0);

    A().SetHeadphoneMode(true);
    Hear(kRate / 2);
    EXPECT_GT(peak(2), 0.05) << "cue on: deck A in the headphones";
    EXPECT_GT(peak(3), 0.05);
    EXPECT_GT(peak(0), 0.05) << "and still on the master";

    A().SetHeadphoneMode(false);
    Hear(kRate / 2);
    EXPECT_EQ(peak(2), 0.0) << "cue off: the headphones are silent";
    EXPECT_EQ(peak(3), 0.0);
    EXPECT_GT(peak(0), 0.05);
}

// --- Chains are built before the player lock is taken ---

// A pass-through effect that notes, each time a chain is built over it,
// whether the console held the player lock.
class LockSpy : public LSoundProcess {
public:
    LockSpy(DJConsole& owner, std::vector<bool>& log) : console(owner), builds(log) {}
    LSoundSource OpenSource(LSoundSource& upstream) override
    {
        builds.push_back(console.GetMainPlayer().IsHeldByOwner());
        return upstream;
    }

private:
    DJConsole& console;
    std::vector<bool>& builds;
};

// A pass-through effect whose chains count the reads made of them ahead of
// the feeder (by the main thread or the chain preparer), and those the main
// thread makes while it holds the player lock: a new deck chain's first block
// is rendered before the lock is taken, so the hand-over reads none of it.
// The counts outlive the effect, as the chains may.
struct ReadCounts {
    explicit ReadCounts(DJConsole& owner) : console(owner) {}
    DJConsole& console;
    std::atomic<int> main {0};
    std::atomic<int> locked {0};
    // Reads by the main thread itself, and how long each read ahead of the
    // feeder takes (a tempo stage priming on a slow host).
    std::atomic<int> mainThread {0};
    std::atomic<int> aheadReadMs {0};
    // How many more reads ahead take that long: a priming slower than any
    // bound on the main thread's own time, without sleeping through all of it.
    std::atomic<int> slowReadsLeft {0};
    // While set, the feeder's next read of the chain waits (holding the
    // player lock, as a long block would) until it is cleared.
    std::atomic<bool> holdFeeder {false};
    std::atomic<bool> feederHeld {false};
    // Chains (stages of the spy) built by the main thread.
    std::atomic<int> builtOnMain {0};
    // While set, the chain preparer's reads wait until it is cleared, or
    // give up after kHoldAheadLimit and note it: whoever waited for the
    // preparer meanwhile waited that long.
    static constexpr auto kHoldAheadLimit = std::chrono::seconds(8);
    std::atomic<bool> holdAhead {false};
    std::atomic<bool> aheadHeldToTheLimit {false};
};

class ReadSpy : public LSoundProcess {
public:
    explicit ReadSpy(std::shared_ptr<ReadCounts> counts) : counts(std::move(counts)) {}
    LSoundSource OpenSource(LSoundSource& upstream) override
    {
        if (LIsMainThread())
            ++counts->builtOnMain;
        return LSoundSource(new Node(upstream, counts));
    }
    // Copied like any effect with settings, so that a chain can be built off
    // the main thread.
    LSoundProcess* GetNewCopy() const override { return new ReadSpy(counts); }

private:
    class Node : public LSoundSourceBase {
    public:
        Node(const LSoundSource& source, std::shared_ptr<ReadCounts> counts)
            : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), source.GetPeakCeiling()),
              upstream(source), counts(std::move(counts))
        {
        }
        void Read(int* buffer, int frames) override
        {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            if (std::strcmp(name, "Chain preparer") == 0 && counts->holdAhead.load()) {
                const auto limit = std::chrono::steady_clock::now() + ReadCounts::kHoldAheadLimit;
                while (counts->holdAhead.load() && std::chrono::steady_clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (counts->holdAhead.load())
                    counts->aheadHeldToTheLimit = true;
            }
            if (LIsMainThread() || std::strcmp(name, "Chain preparer") == 0) {
                ++counts->main;
                if (const int ms = counts->aheadReadMs.load(); ms > 0 && counts->slowReadsLeft.fetch_sub(1) > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            }
            if (LIsMainThread())
                ++counts->mainThread;
            if (LIsMainThread() && counts->console.GetMainPlayer().IsHeldByOwner())
                ++counts->locked;
            if (!LIsMainThread() && std::strcmp(name, "Chain preparer") != 0 && counts->holdFeeder.load()) {
                counts->feederHeld = true;
                while (counts->holdFeeder.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                counts->feederHeld = false;
            }
            upstream.Read(buffer, frames);
        }
        int GetPositionSample() const override { return upstream.GetPositionSample(); }
        int GetEndSample() const override { return upstream.GetEndSample(); }
        void Seek(int frame) override { upstream.Seek(frame); }
        bool ControlMessage(int code, long* value) override { return upstream.ControlMessage(code, value); }
        int AdjustRelativeOffset(int offset, int at) override { return upstream.AdjustRelativeOffset(offset, at); }

    private:
        LSoundSource upstream;
        std::shared_ptr<ReadCounts> counts;
    };

    std::shared_ptr<ReadCounts> counts;
};

TEST_F(ConsoleTest, EveryCommandBuildsItsChainWithThePlayerUnlockedAndPlaysOnFromThePlaceHeard)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 30, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), true);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    A().SetBPM(120, kFirstBeatA);
    std::vector<bool> builds;
    VSoundProcessChain effects;
    effects.AddProcess(kDeckA, new VSoundProcess(new LockSpy(*console, builds), true));
    const auto reads = std::make_shared<ReadCounts>(*console);
    effects.AddProcess(kDeckA, new VSoundProcess(new ReadSpy(reads), true));
    A().effectChain = &effects;
    console->GetMasterEffects().Append(new LockSpy(*console, builds));

    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 2);
    // Deck chain changes render the new chain's first block ahead. A seek
    // moves the place heard by `moves` frames.
    constexpr int kSeekFrames = 2 * kRate;
    const struct {
        const char* command;
        std::function<void()> run;
        bool renderedAhead;
        int moves;
    } commands[] = {
        {"master effects", [&] { console->djntfProcessMasterFxChainUpdateNow(); }, false, 0},
        {"seek", [&] { console->CmSeek(A().GetCurrentPosition() + kSeekFrames, &A()); }, true, kSeekFrames},
        {"equaliser", [&] { console->CmDeckUpdateEQ(kDeckA, LdB<signed char>(-6), {}, {}, {}, {}); }, true, 0},
        {"pitch lock", [&] { console->CmDeckPitchLock(kDeckA, true); }, true, 0},
        {"pitch", [&] { console->CtlDeckPitch(A(), 1.05); }, true, 0},
        {"loop at the place heard", [&] { console->CmDeckApplyCueBeatLoop(kDeckA, 0); }, true, 0},
        {"loop removed", [&] { console->CmDeckRemoveCueBeatLoop(kDeckA); }, true, 0},
        {"whole-track loop", [&] { console->CmDeckLoopTrack(kDeckA); }, true, 0},
        {"effect chain", [&] { console->djntfProcessChainUpdateNow(); }, true, 0},
        {"scratch start", [&] { console->CmScratchStart(kDeckA, A().GetCurrentPosition()); }, false, 0},
        {"scratch end", [&] { console->CmScratchEnd(kDeckA); }, false, 0},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        builds.clear();
        reads->main = 0;
        reads->locked = 0;
        const int before = A().GetCurrentPosition();
        c.run();
        console->tmntfTimer();  // what the command left for the timer
        console->FinishChainChanges();  // as the main loop does once the chains are primed
        EXPECT_FALSE(console->GetMainPlayer().IsHeldByOwner()) << "the lock is given back";
        ASSERT_FALSE(builds.empty()) << "a chain was built";
        for (bool held : builds)
            EXPECT_FALSE(held) << "a chain was built under the player lock";
        if (c.renderedAhead) {
            EXPECT_GT(reads->main.load(), 0) << "the new chain's first block was rendered ahead";
        }
        EXPECT_EQ(reads->locked.load(), 0) << "a deck chain was read under the player lock";
        Hear(kRate / 4);
        ASSERT_TRUE(console->IsOutputRunning());
        EXPECT_EQ(A().GetState(), DJDeck::kPlaying);
        // The deck goes on from where it was heard, or sought to (a loop may
        // wrap it back).
        EXPECT_LT(std::abs(A().GetCurrentPosition() - (before + c.moves)), kRate) << "before " << before;
    }
}

// A controller's events wait behind whatever the main thread does: a change
// of rate, equaliser, effects or loop on a playing deck only plans its cut
// and posts the work, however long the new chain takes to prime (here its
// first reads take 100 ms each, far beyond the main thread's bound), and
// the main loop hands the chain over once it is ready.
TEST_F(ConsoleTest, ChainChangesOnAPlayingDeckLeaveTheMainThreadFreeWhileTheChainPrimes)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 30, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), true);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    A().SetBPM(120, kFirstBeatA);
    VSoundProcessChain effects;
    const auto reads = std::make_shared<ReadCounts>(*console);
    effects.AddProcess(kDeckA, new VSoundProcess(new ReadSpy(reads), true));
    A().effectChain = &effects;
    console->CmDeckPitchLock(kDeckA, true);
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 2);
    // A seek moves the place heard by `moves` frames.
    constexpr int kSeekFrames = 2 * kRate;
    const struct {
        const char* command;
        std::function<void()> run;
        std::function<bool()> made;
        int moves = 0;
    } commands[] = {
        {"pitch", [&] { console->CtlDeckPitch(A(), 1.04); }, [&] { return std::fabs(A().GetRate() - 1.04) < 1e-9; }},
        {"pitch by the slider and the timer",
         [&] {
             ASSERT_TRUE(console->CmDeckSetPitch(kDeckA, 480));  // 0.98
             console->tmntfTimer();
         },
         [&] { return std::fabs(A().GetRate() - 0.98) < 1e-9; }},
        {"equaliser",
         [&] {
             console->CmDeckUpdateEQ(kDeckA, LdB<signed char>(-6), {}, {}, {}, {});
             console->tmntfTimer();
         },
         [&] { return true; }},
        {"loop at the place heard", [&] { console->CmDeckApplyCueBeatLoop(kDeckA, 0); },
         [&] { return A().IsLoopActive(); }},
        {"loop removed", [&] { console->CmDeckRemoveCueBeatLoop(kDeckA); }, [&] { return !A().IsLoopActive(); }},
        {"effect chain", [&] { console->djntfProcessChainUpdateNow(); }, [&] { return true; }},
        {"pitch lock off", [&] { console->CmDeckPitchLock(kDeckA, false); }, [&] { return !A().pitchLock; }},
        {"pitch lock on", [&] { console->CmDeckPitchLock(kDeckA, true); }, [&] { return A().pitchLock; }},
        {"seek", [&] { console->CmSeek(A().GetCurrentPosition() + kSeekFrames, &A()); }, [&] { return true; },
         kSeekFrames},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        reads->main = 0;
        reads->mainThread = 0;
        reads->builtOnMain = 0;
        reads->aheadReadMs = 100;
        reads->slowReadsLeft = 4;
        const int before = A().GetCurrentPosition();
        const auto began = std::chrono::steady_clock::now();
        c.run();
        const double tookMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        // Building the chain (sanitized) is paid here, priming it is not.
        EXPECT_LT(tookMs, 60.0) << "the main thread waited for the new chain";
        EXPECT_TRUE(console->IsChainChangePending());
        // The main loop hands the chain over once the preparer is done.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto& loop = platform::EventLoop::Main();
        while (console->IsChainChangePending() && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            if (loop.TakeNext(event, 5))
                loop.Dispatch(event);
        }
        reads->aheadReadMs = 0;
        EXPECT_FALSE(console->IsChainChangePending()) << "handed over by the main loop";
        EXPECT_TRUE(c.made()) << "the deck took the change";
        EXPECT_GT(reads->main.load(), 0) << "the new chain's first block was rendered ahead";
        EXPECT_EQ(reads->mainThread.load(), 0) << "the main thread rendered the new chain";
        EXPECT_EQ(reads->builtOnMain.load(), 0) << "the main thread built the new chain";
        Hear(kRate / 4);
        EXPECT_EQ(A().GetState(), DJDeck::kPlaying);
        EXPECT_LT(std::abs(A().GetCurrentPosition() - (before + c.moves)), kRate) << "before " << before;
    }
    A().effectChain = nullptr;
    console->djntfProcessChainUpdateNow();
    console->FinishChainChanges();
}

// A loop put on, taken off or set to the whole track while the deck's last
// change is still being primed shows on the deck at once, and its chain
// follows that change in turn: the main thread waits for neither.
TEST_F(ConsoleTest, LoopChangesBehindAChangeBeingPrimedLeaveTheMainThreadFree)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 30, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), true);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    A().SetBPM(120, kFirstBeatA);
    VSoundProcessChain effects;
    const auto reads = std::make_shared<ReadCounts>(*console);
    effects.AddProcess(kDeckA, new VSoundProcess(new ReadSpy(reads), true));
    A().effectChain = &effects;
    console->CmDeckPitchLock(kDeckA, true);
    // A loop of eight beats, which the deck does not come round while the
    // changes are made.
    console->CmDeckSetCueBeatLoopIndex(kDeckA, 0, 8);
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 2);
    const struct {
        const char* command;
        double rate;  // the change being primed meanwhile
        std::function<void()> run;
        bool loop;    // the deck loops afterwards
        bool wholeTrack;
    } commands[] = {
        {"loop at the place heard", 1.03, [&] { console->CmDeckApplyCueBeatLoop(kDeckA, 0); }, true, false},
        {"loop removed", 0.98, [&] { console->CmDeckRemoveCueBeatLoop(kDeckA); }, false, false},
        {"whole-track loop", 1.02, [&] { console->CmDeckLoopTrack(kDeckA); }, true, true},
        {"whole-track loop removed", 1.0, [&] { console->CmDeckRemoveCueBeatLoop(kDeckA); }, false, false},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        reads->aheadHeldToTheLimit = false;
        reads->holdAhead = true;
        console->CtlDeckPitch(A(), c.rate);
        ASSERT_TRUE(console->IsChainChangePending()) << "the new rate is being primed";
        reads->mainThread = 0;
        reads->builtOnMain = 0;
        c.run();
        EXPECT_FALSE(reads->aheadHeldToTheLimit.load()) << "the main thread waited for the change being primed";
        EXPECT_EQ(A().IsLoopActive(), c.loop) << "the deck shows the loop at once";
        reads->holdAhead = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto& loop = platform::EventLoop::Main();
        while (console->IsChainChangePending() && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            if (loop.TakeNext(event, 5))
                loop.Dispatch(event);
        }
        ASSERT_FALSE(console->IsChainChangePending()) << "handed over by the main loop";
        EXPECT_NEAR(A().GetRate(), c.rate, 1e-9);
        EXPECT_EQ(reads->mainThread.load(), 0) << "the main thread rendered a new chain";
        EXPECT_EQ(reads->builtOnMain.load(), 0) << "the main thread built a new chain";
        Hear(kRate);
        EXPECT_EQ(A().GetState(), DJDeck::kPlaying);
        EXPECT_EQ(A().IsLoopActive(), c.loop);
        const int heard = console->GetHeardPosition(kDeckA);
        if (c.loop && !c.wholeTrack) {
            EXPECT_GE(heard, A().GetLoopStart()) << "the deck plays in its loop";
            EXPECT_LE(heard, A().GetLoopStart() + A().GetLoopLength()) << "the deck plays in its loop";
        }
    }
    A().effectChain = nullptr;
    console->djntfProcessChainUpdateNow();
    console->FinishChainChanges();
}

// The ring queues far more than a short loop lasts: a change to a deck that
// loops is planned for the place its chain has come round to at the cut, so
// that the hand-over takes the chain primed for it instead of seeking (and
// priming a tempo stage) under the lock on the main thread.
TEST_F(ConsoleTest, AChangeToADeckLoopingShorterThanTheQueueIsPrimedForWhereTheLoopWrapsTo)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 30, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), true);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    A().SetBPM(120, kFirstBeatA);
    VSoundProcessChain effects;
    const auto reads = std::make_shared<ReadCounts>(*console);
    effects.AddProcess(kDeckA, new VSoundProcess(new ReadSpy(reads), true));
    A().effectChain = &effects;
    console->CmDeckPitchLock(kDeckA, true);
    console->CtlDeckPitch(A(), 1.04);  // a tempo stage, which a seek primes
    // A beat: longer than a new chain's first block, shorter than the queue.
    console->CmDeckSetCueBeatLoopIndex(kDeckA, 0, 3);
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    // The loop starts further into the track than the queue reaches back.
    Hear(kRate * 3);
    console->CmDeckApplyCueBeatLoop(kDeckA, 0);
    Hear(kRate / 2);
    ASSERT_TRUE(A().IsLoopActive());
    ASSERT_GT(A().GetLoopLength(), 0);
    auto& loop = platform::EventLoop::Main();
    for (int gain : {-6, 0, -3, 0}) {
        SCOPED_TRACE(gain);
        ASSERT_TRUE(WaitFull(console->GetMainPlayer()));
        ASSERT_GT(int(console->GetMainPlayer().GetPlayer().GetRing().QueuedFrames()), 2 * A().GetLoopLength())
            << "the queue holds rounds of the loop";
        reads->mainThread = 0;
        console->CmDeckUpdateEQ(kDeckA, LdB<signed char>(gain), {}, {}, {}, {});
        console->tmntfTimer();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (console->IsChainChangePending() && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            if (loop.TakeNext(event, 5))
                loop.Dispatch(event);
        }
        ASSERT_FALSE(console->IsChainChangePending()) << "handed over by the main loop";
        EXPECT_EQ(reads->mainThread.load(), 0) << "the hand-over sought the new chain on the main thread";
        Hear(kRate / 4);
        const int heard = console->GetHeardPosition(kDeckA);
        EXPECT_GE(heard, A().GetLoopStart()) << "the deck plays in its loop";
        EXPECT_LE(heard, A().GetLoopStart() + A().GetLoopLength()) << "the deck plays in its loop";
    }
    A().effectChain = nullptr;
    console->djntfProcessChainUpdateNow();
    console->FinishChainChanges();
}

// A master's pitch move with a synced slave playing changes both decks'
// chains in one cut: the main thread only posts the change, the preparer
// builds and primes both chains at the new rates, and at the hand-over the
// decks take the rates with the slave on the master's bar phase.
TEST_F(ConsoleTest, AMastersPitchMoveWithASyncedSlaveLeavesTheMainThreadFree)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 30, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), true);
    const std::string b = MakeTrack("b", ClickTrack(kRate * 30, kBeatB, 0, kClickHzB, 0), true);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    A().SetBPM(120, kFirstBeatA);
    ASSERT_TRUE(B().Load(b.c_str(), kBeatB, 0));  // 100 BPM: the slave plays at 1.2 times the master's rate
    B().SetBPM(100, 0);
    VSoundProcessChain effects;
    const auto reads = std::make_shared<ReadCounts>(*console);
    effects.AddProcess(kDeckA, new VSoundProcess(new ReadSpy(reads), true));
    effects.AddProcess(kDeckB, new VSoundProcess(new ReadSpy(reads), true));
    A().effectChain = &effects;
    B().effectChain = &effects;
    console->CmDeckPitchLock(kDeckA, true);
    console->CmDeckPitchLock(kDeckB, true);
    A().Play();
    B().Play();
    Hear(kRate / 2);
    ASSERT_EQ(console->CmDeckSync(kDeckB), DJConsole::kSyncDone);
    console->FinishChainChanges();
    Hear(kRate / 2);
    ASSERT_EQ(A().syncRole, DJDeck::kSyncMaster);
    for (int value : {540, 470}) {  // 1.04, then 0.97
        SCOPED_TRACE(value);
        const double rate = 1.0 + (value - 500) / 1000.0;
        reads->main = 0;
        reads->mainThread = 0;
        reads->builtOnMain = 0;
        reads->aheadReadMs = 50;
        reads->slowReadsLeft = 8;
        ASSERT_TRUE(console->CmDeckSetPitch(kDeckA, value));
        console->tmntfTimer();
        EXPECT_TRUE(console->IsChainChangePending()) << "the change waits for the preparer";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto& loop = platform::EventLoop::Main();
        while (console->IsChainChangePending() && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            if (loop.TakeNext(event, 5))
                loop.Dispatch(event);
        }
        reads->aheadReadMs = 0;
        ASSERT_FALSE(console->IsChainChangePending()) << "handed over by the main loop";
        EXPECT_NEAR(A().GetRate(), rate, 1e-9);
        EXPECT_NEAR(B().GetRate(), DJConsole::FollowRate(A(), rate, B()), 1e-9) << "the slave follows in the same cut";
        EXPECT_GT(B().GetRate(), 1.1);
        EXPECT_EQ(B().syncRole, DJDeck::kSyncSlave);
        EXPECT_GT(reads->main.load(), 0) << "the new chains' first blocks were rendered ahead";
        EXPECT_EQ(reads->mainThread.load(), 0) << "the main thread rendered a new chain";
        EXPECT_EQ(reads->builtOnMain.load(), 0) << "the main thread built a new chain";
        Hear(kRate / 4);
        const int heardA = console->GetHeardPosition(kDeckA);
        const int heardB = console->GetHeardPosition(kDeckB);
        // Within a millisecond: the tempo stages round their places by a few frames.
        EXPECT_LE(std::abs(DJConsole::PhaseLockedPlace(A(), heardA, B(), heardB) - heardB), kRate / 1000)
            << "the slave is on the master's bar phase";
    }
    A().effectChain = nullptr;
    B().effectChain = nullptr;
    console->djntfProcessChainUpdateNow();
    console->FinishChainChanges();
}

// A controller's events wait behind whatever the main thread does: a change
// of gains (crossfader, deck and output volumes) only sets the gains and asks
// the feeder to re-mix the queue before its next block, however long the
// block it is rendering takes; the change is heard once it has.
TEST_F(ConsoleTest, GainChangesLeaveTheMainThreadFreeWhileTheFeederRendersABlock)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 30, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), true);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    VSoundProcessChain effects;
    const auto reads = std::make_shared<ReadCounts>(*console);
    effects.AddProcess(kDeckA, new VSoundProcess(new ReadSpy(reads), true));
    A().effectChain = &effects;
    console->djntfProcessChainUpdateNow();
    console->FinishChainChanges();
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 2);
    const double full = Peak(left, Now() - kRate / 4, kRate / 4);
    ASSERT_GT(full, 0.05);
    const struct {
        const char* change;
        std::function<void()> run;
        bool heard;  // deck A is heard afterwards
    } changes[] = {
        {"crossfader to B", [&] { console->SetCrossFadePosition(100); }, false},
        {"crossfader to A", [&] { console->SetCrossFadePosition(0); }, true},
        {"deck volume down", [&] { A().SetVolume(LdB<signed char>(DJConsole::kLowestLevel)); }, false},
        {"deck volume up", [&] { A().SetVolume(LdB<signed char>(0)); }, true},
        {"master volume down", [&] { console->SetVolume(LdB<signed char>(DJConsole::kLowestLevel), {}); }, false},
        {"master volume up", [&] { console->SetVolume(LdB<signed char>(0), {}); }, true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        // The feeder inside a block, the lock held, for 300 ms.
        reads->holdFeeder = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!reads->feederHeld.load() && std::chrono::steady_clock::now() < deadline) {
            if (PeriodQueued(console->GetMainPlayer())) {
                ASSERT_TRUE(NullAudioDevice::Step(1));
            }
            NullAudioDevice::TakeRecorded();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(reads->feederHeld.load()) << "the feeder began a block";
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            reads->holdFeeder = false;
        });
        reads->mainThread = 0;
        const auto began = std::chrono::steady_clock::now();
        c.run();
        console->tmntfTimer();
        const double tookMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        release.join();
        EXPECT_LT(tookMs, 100.0) << "the main thread waited for the feeder's block";
        EXPECT_EQ(reads->mainThread.load(), 0) << "the main thread rendered the deck's chain";
        ASSERT_TRUE(WaitGainResync());
        Hear(kRate / 2);
        const double peak = Peak(left, Now() - kRate / 4, kRate / 4);
        if (c.heard)
            EXPECT_GT(peak, full / 2);
        else
            EXPECT_LT(peak, full / 100);
    }
    A().effectChain = nullptr;
    console->djntfProcessChainUpdateNow();
    console->FinishChainChanges();
}

// A pass-through effect that counts the seeks the feeder thread makes of the
// chain below it (neither the main thread nor the chain preparer nor the gain
// re-mixer): those to frame 0 (a loop from the track's start wrapping) and
// the others, with the frame the last of them went to; and the re-mixer's.
struct FeederSeeks {
    std::atomic<int> wraps {0};
    std::atomic<int> count {0};
    std::atomic<int> lastTarget {-1};
    std::atomic<int> byRemixer {0};
};

class FeederSeekSpy : public LSoundProcess {
public:
    explicit FeederSeekSpy(std::shared_ptr<FeederSeeks> seeks) : seeks(std::move(seeks)) {}
    LSoundSource OpenSource(LSoundSource& upstream) override { return LSoundSource(new Node(upstream, seeks)); }
    LSoundProcess* GetNewCopy() const override { return new FeederSeekSpy(seeks); }

private:
    class Node : public LSoundSourceBase {
    public:
        Node(const LSoundSource& source, std::shared_ptr<FeederSeeks> seeks)
            : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), source.GetPeakCeiling()),
              upstream(source), seeks(std::move(seeks))
        {
        }
        void Read(int* buffer, int frames) override { upstream.Read(buffer, frames); }
        int GetPositionSample() const override { return upstream.GetPositionSample(); }
        int GetEndSample() const override { return upstream.GetEndSample(); }
        void Seek(int frame) override
        {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            if (std::strcmp(name, "Gain re-mixer") == 0) {
                ++seeks->byRemixer;
            } else if (!LIsMainThread() && std::strcmp(name, "Chain preparer") != 0 && frame == 0) {
                ++seeks->wraps;
            } else if (!LIsMainThread() && std::strcmp(name, "Chain preparer") != 0) {
                seeks->lastTarget = frame;
                ++seeks->count;
            }
            upstream.Seek(frame);
        }
        bool ControlMessage(int code, long* value) override { return upstream.ControlMessage(code, value); }
        int AdjustRelativeOffset(int offset, int at) override { return upstream.AdjustRelativeOffset(offset, at); }

    private:
        LSoundSource upstream;
        std::shared_ptr<FeederSeeks> seeks;
    };

    std::shared_ptr<FeederSeeks> seeks;
};

// The feeder re-mixes the queue for new gains by replaying what the mixer
// kept of each input. Right after a looped deck wrapped (here the whole of a
// compressed track) the mixer holds nothing from before the wrap: a re-mix
// that went back over it seeks the deck's chain, and the decoder to the
// track's end with file reads. The feeder leaves that re-mix to the gain
// re-mixer thread, and the new gains are still heard at once.
TEST_F(ConsoleTest, AGainChangeRightAfterALoopWrappedSeeksNoDeckChainOnTheFeeder)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 3, kBeatA, 0, kClickHzA, kToneHzA), true);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    VSoundProcessChain effects;
    const auto seeks = std::make_shared<FeederSeeks>();
    effects.AddProcess(kDeckA, new VSoundProcess(new FeederSeekSpy(seeks), true));
    A().effectChain = &effects;
    console->CmDeckLoopTrack(kDeckA);
    console->SetCrossFadePosition(0);
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 2);
    // The deck's tone, heard over the last eighth of a second.
    auto tone = [&] { return std::sqrt(Goertzel(left, Now() - kRate / 8, kRate / 8, kToneHzA)); };
    const double full = tone();
    ASSERT_GT(full, 0.0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The device plays on, a period at a time, until the feeder has read
        // the deck round its loop's wrap (a seek to the loop's start).
        seeks->wraps = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (seeks->wraps.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            if (PeriodQueued(console->GetMainPlayer()) && NullAudioDevice::Step(1)) {
                const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
                for (size_t i = 0; i + 1 < out.size(); i += 2)
                    left.push_back(double(out[i]) / (1 << 12) / 16 / 32767.0);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ASSERT_EQ(seeks->wraps.load(), 1) << "the feeder wrapped the loop";
        // Only seeks elsewhere than the loop's start count from here: the
        // feeder wraps the loop again once it played on from the re-mix.
        seeks->count = 0;
        console->SetCrossFadePosition(round == 0 ? 100 : 0);
        console->tmntfTimer();
        ASSERT_TRUE(WaitGainResync());
        EXPECT_EQ(seeks->count.load(), 0) << "the feeder sought the deck's chain to " << seeks->lastTarget.load();
        // (Whether the re-mix went back over the wrap, and so was the
        // re-mixer's, depends on how much the feeder wrote since it.)
        seeks->byRemixer = 0;
        Hear(kRate / 2);
        if (round == 0)
            EXPECT_LT(tone(), full / 100) << "the crossfader's move is heard";
        else
            EXPECT_GT(tone(), full / 2) << "the crossfader's move is heard";
    }
    A().effectChain = nullptr;
    console->djntfProcessChainUpdateNow();
    console->FinishChainChanges();
}

// A pass-through effect whose seeks off the feeder and the main thread (by
// the gain re-mixer or the chain preparer, elsewhere than the loop's start)
// wait while a latch is closed, as a decoder's seek with slow file reads
// would.
struct SeekLatch {
    std::atomic<bool> closed {false};
    std::atomic<int> waiting {0};
    std::atomic<int> hits {0};
};

class LatchedSeekSpy : public LSoundProcess {
public:
    explicit LatchedSeekSpy(std::shared_ptr<SeekLatch> latch) : latch(std::move(latch)) {}
    LSoundSource OpenSource(LSoundSource& upstream) override { return LSoundSource(new Node(upstream, latch)); }
    LSoundProcess* GetNewCopy() const override { return new LatchedSeekSpy(latch); }

private:
    class Node : public LSoundSourceBase {
    public:
        Node(const LSoundSource& source, std::shared_ptr<SeekLatch> latch)
            : LSoundSourceBase(source.GetSampleRate(), source.GetChannels(), source.GetPeakCeiling()),
              upstream(source), latch(std::move(latch))
        {
        }
        void Read(int* buffer, int frames) override { upstream.Read(buffer, frames); }
        int GetPositionSample() const override { return upstream.GetPositionSample(); }
        int GetEndSample() const override { return upstream.GetEndSample(); }
        void Seek(int frame) override
        {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            const bool aside = std::strcmp(name, "Gain re-mixer") == 0 || std::strcmp(name, "Chain preparer") == 0;
            if (aside && frame != 0 && latch->closed.load()) {
                ++latch->hits;
                ++latch->waiting;
                while (latch->closed.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --latch->waiting;
            }
            upstream.Seek(frame);
        }
        bool ControlMessage(int code, long* value) override { return upstream.ControlMessage(code, value); }
        int AdjustRelativeOffset(int offset, int at) override { return upstream.AdjustRelativeOffset(offset, at); }

    private:
        LSoundSource upstream;
        std::shared_ptr<SeekLatch> latch;
    };

    std::shared_ptr<SeekLatch> latch;
};

// A gain re-mix that goes back over a looped deck's wrap has to seek the
// deck's chain (here the decoder, to the track's end): that seek is made
// while the player lock is free, so the feeder writes on (and the main
// thread could take the lock) however long it takes; the move is heard.
TEST_F(ConsoleTest, AGainReMixThatSeeksADeckChainLeavesThePlayerLockFreeMeanwhile)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 3, kBeatA, 0, kClickHzA, kToneHzA), true);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    VSoundProcessChain effects;
    const auto seeks = std::make_shared<FeederSeeks>();
    const auto latch = std::make_shared<SeekLatch>();
    effects.AddProcess(kDeckA, new VSoundProcess(new FeederSeekSpy(seeks), true));
    effects.AddProcess(kDeckA, new VSoundProcess(new LatchedSeekSpy(latch), true));
    A().effectChain = &effects;
    console->CmDeckLoopTrack(kDeckA);
    console->SetCrossFadePosition(0);
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 2);
    auto tone = [&] { return std::sqrt(Goertzel(left, Now() - kRate / 8, kRate / 8, kToneHzA)); };
    const double full = tone();
    ASSERT_GT(full, 0.0);
    auto& ring = console->GetMainPlayer().GetPlayer().GetRing();
    const uint32_t channels = console->GetMainPlayer().GetPlayer().GetChannels();
    // Plays a period when one is queued, else lets the main loop run.
    auto step = [&] {
        if (PeriodQueued(console->GetMainPlayer()) && NullAudioDevice::Step(1)) {
            const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
            for (size_t i = 0; i + 1 < out.size(); i += 2)
                left.push_back(double(out[i]) / (1 << 12) / 16 / 32767.0);
            return;
        }
        platform::LoopEvent event;
        if (platform::EventLoop::Main().TakeNext(event, 1))
            platform::EventLoop::Main().Dispatch(event);
    };
    // Whether the re-mix goes back over the wrap depends on how much the
    // feeder wrote since: a few wraps give it the chance.
    int seeking = 0;
    for (int round = 0; round < 8 && seeking < 2; ++round) {
        SCOPED_TRACE(round);
        seeks->wraps = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (seeks->wraps.load() == 0 && std::chrono::steady_clock::now() < deadline)
            step();
        ASSERT_GT(seeks->wraps.load(), 0) << "the feeder wrapped the loop";
        latch->hits = 0;
        latch->closed = true;
        console->SetCrossFadePosition(round % 2 == 0 ? 100 : 0);
        console->tmntfTimer();
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (latch->waiting.load() == 0 && (console->IsGainResyncPending() || console->IsChainChangePending()) &&
               std::chrono::steady_clock::now() < deadline)
            step();
        if (latch->waiting.load() > 0) {
            ++seeking;
            // The device plays on: the feeder must refill behind it.
            const uint32_t wroteBefore = ring.WriteIndex();
            const uint32_t block = uint32_t(LSoundPlayerTemplate<LSoundPlayerDevice>::kFeederBlockFrames) * channels;
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (ring.WriteIndex() - wroteBefore < block && std::chrono::steady_clock::now() < deadline) {
                if (PeriodQueued(console->GetMainPlayer()) && NullAudioDevice::Step(1))
                    NullAudioDevice::TakeRecorded();
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_GE(ring.WriteIndex() - wroteBefore, block) << "the player lock was held across a deck chain's seek";
        }
        latch->closed = false;
        ASSERT_TRUE(WaitGainResync());
        Hear(kRate / 2);
        if (round % 2 == 0)
            EXPECT_LT(tone(), full / 100) << "the crossfader's move is heard";
        else
            EXPECT_GT(tone(), full / 2) << "the crossfader's move is heard";
    }
    EXPECT_GT(seeking, 0) << "no re-mix went back over the loop's wrap";
    A().effectChain = nullptr;
    console->djntfProcessChainUpdateNow();
    console->FinishChainChanges();
}

// A clip started while the music plays costs the main thread no chain: its
// play source and mixer input (some 800 KB of buffers) are built by the clip
// builder and the main loop puts them on the mixer. A start stopped before
// that is dropped, and one started again is heard once.
TEST_F(ConsoleTest, AClipStartedWhileTheMusicPlaysIsBuiltOffTheMainThread)
{
    constexpr double kClipHz = 1000;
    constexpr int kClipFrames = kRate * 4;
    const std::string a = MakeTrack("a", ClickTrack(kRate * 30, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), true);
    std::vector<int16_t> tone(size_t(kClipFrames) * 2);
    for (int f = 0; f < kClipFrames; ++f)
        tone[size_t(f) * 2] = tone[size_t(f) * 2 + 1] = int16_t(std::lround(0.3 * 32767 * std::sin(2 * M_PI * kClipHz * f / kRate)));
    const std::string clip = MakeTrack("clip", tone, false);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(console->GetSoundClips().Add(clip.c_str()));
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 2);
    auto onMixer = [&] {
        console->Lock();
        const bool on = console->GetMixer().HasInput(SoundClip::kMixerInputBase);
        console->Unlock();
        return on;
    };
    auto clipHeard = [&] {
        return std::sqrt(Goertzel(left, Now() - kRate / 8, kRate / 8, kClipHz)) >
               std::sqrt(Goertzel(left, Now() - kRate / 8, kRate / 8, kToneHzA));
    };
    const struct {
        const char* what;
        std::vector<bool> starts;  // true: start, false: stop, one after the other
        bool heard;
    } cases[] = {
        {"started", {true}, true},
        {"started and stopped at once", {false, true, false}, false},
        {"started, stopped and started again", {true, false, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool start : c.starts) {
            if (!start) {
                console->StopPlayingClip(0);
                continue;
            }
            ASSERT_TRUE(console->StartPlayingClip(0));
            EXPECT_FALSE(onMixer()) << "the clip's input was built on the main thread";
        }
        Hear(kRate / 2);
        EXPECT_EQ(onMixer(), c.heard);
        EXPECT_EQ(clipHeard(), c.heard);
        EXPECT_EQ(console->GetSoundClips().IsActive(0), c.heard);
    }
    console->StopPlayingClip(0);
    Hear(kRate / 4);
    EXPECT_FALSE(onMixer());
}

// The main loop's changes to what plays (a clip started or stopped, a deck's
// new chain handed over) cut the queue and leave the new audio to the feeder,
// woken at once: the main thread renders none of the mix, and the music goes
// on without a silent gap and with the change heard.
TEST_F(ConsoleTest, MixChangesOnTheMainLoopLeaveTheNewAudioToTheFeeder)
{
    constexpr double kClipHz = 1000;
    constexpr int kClipFrames = kRate * 4;
    const std::string a = MakeTrack("a", ClickTrack(kRate * 30, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), true);
    std::vector<int16_t> tone(size_t(kClipFrames) * 2);
    for (int f = 0; f < kClipFrames; ++f)
        tone[size_t(f) * 2] = tone[size_t(f) * 2 + 1] = int16_t(std::lround(0.3 * 32767 * std::sin(2 * M_PI * kClipHz * f / kRate)));
    const std::string clip = MakeTrack("clip", tone, false);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(console->GetSoundClips().Add(clip.c_str()));
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    A().SetBPM(120, kFirstBeatA);
    // The master chain is what every write of the mix reads.
    const auto reads = std::make_shared<ReadCounts>(*console);
    console->GetMasterEffects().Append(new ReadSpy(reads));
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 2);
    auto clipHeard = [&] {
        return std::sqrt(Goertzel(left, Now() - kRate / 8, kRate / 8, kClipHz)) >
               std::sqrt(Goertzel(left, Now() - kRate / 8, kRate / 8, kToneHzA));
    };
    const struct {
        const char* change;
        std::function<void()> run;
        std::function<bool()> heard;
    } changes[] = {
        {"clip start", [&] { ASSERT_TRUE(console->StartPlayingClip(0)); }, clipHeard},
        {"clip stop", [&] { console->StopPlayingClip(0); }, [&] { return !clipHeard(); }},
        {"pitch handed over",
         [&] {
             console->CtlDeckPitch(A(), 1.04);
             auto& loop = platform::EventLoop::Main();
             const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             while (console->IsChainChangePending() && std::chrono::steady_clock::now() < deadline) {
                 platform::LoopEvent event;
                 if (loop.TakeNext(event, 5))
                     loop.Dispatch(event);
             }
             ASSERT_FALSE(console->IsChainChangePending());
         },
         [&] { return std::fabs(A().GetRate() - 1.04) < 1e-9; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        reads->mainThread = 0;
        const size_t from = Now();
        c.run();
        EXPECT_EQ(reads->mainThread.load(), 0) << "the main thread rendered the mix";
        Hear(kRate / 2);
        EXPECT_TRUE(c.heard());
        int run = 0, longest = 0;
        for (size_t f = from; f < Now(); ++f) {
            run = left[f] == 0.0 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LT(longest, 16) << "a silent gap after the change";
    }
}

// The place heard read without the player lock is the one the lock gives:
// after the feeder wrote, while the device plays on with the feeder held
// off, right after a seek, and inside a loop.
TEST_F(ConsoleTest, TheHeardPositionReadWithoutTheLockIsTheOneTheLockGives)
{
    const std::string a = MakeTrack("a", ClickTrack(kRate * 20, kBeatA, kFirstBeatA, kClickHzA, kToneHzA), true);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, kFirstBeatA));
    A().SetBPM(120, kFirstBeatA);
    EXPECT_EQ(console->GetHeardPosition(kDeckA), 0) << "a deck that does not play: its own position";
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    // Both read with the feeder held off: a block it wrote between the two
    // while behind the device would move the place heard in between.
    auto expectSame = [&](const char* what) {
        SCOPED_TRACE(what);
        console->Lock();
        const int unlocked = console->GetHeardPosition(kDeckA);
        const int locked = A().GetRealPosition(console->GetLag(true));
        console->Unlock();
        EXPECT_EQ(unlocked, locked);
        return unlocked;
    };
    // With the feeder held off (the lock taken) the device plays two periods.
    auto heldOff = [&](const char* what) {
        SCOPED_TRACE(what);
        // Two periods beyond the device's latency queued first: the place
        // heard counts the latency as already in the device, so it moves
        // with the device only while more than that is queued. A feeder that
        // writes just in time (as an optimised build's does) may have less
        // queued when the lock is taken.
        ASSERT_TRUE(WaitQueued(console->GetMainPlayer().GetPlayer().GetLatencyFrames() + 2 * kPeriodFrames));
        console->Lock();
        const int before = console->GetHeardPosition(kDeckA);
        EXPECT_EQ(before, A().GetRealPosition(console->GetLag(true)));
        ASSERT_TRUE(NullAudioDevice::Step(2));
        NullAudioDevice::TakeRecorded();
        EXPECT_EQ(console->GetHeardPosition(kDeckA), A().GetRealPosition(console->GetLag(true)));
        EXPECT_EQ(console->GetHeardPosition(kDeckA), before + 2 * kPeriodFrames);
        console->Unlock();
    };
    Hear(kRate / 2);
    expectSame("after the feeder wrote");
    heldOff("playing");

    const int target = 8 * kRate;
    console->CmSeek(target, &A());
    console->FinishChainChanges();  // as the main loop does once the chain is primed
    heldOff("right after a seek");
    EXPECT_LT(std::abs(console->GetHeardPosition(kDeckA) - target), kRate / 4) << "heard from the target";
    Hear(kRate / 4);
    expectSame("played on after a seek");

    // A one-beat loop from here: the place wraps back into it.
    console->CmDeckSetCuePoint(kDeckA, 0);
    console->CmDeckSetCueBeatLoopIndex(kDeckA, 0, 3);
    console->CmDeckApplyCueBeatLoop(kDeckA, 0);
    Hear(kRate * 2);
    ASSERT_TRUE(A().IsLoopActive());
    const int heard = expectSame("inside a loop");
    EXPECT_GE(heard, A().GetLoopStart());
    EXPECT_LT(heard, A().GetLoopStart() + A().GetLoopLength());
}

// A pitch-locked deck plays through the tempo stage: pitch changes (one after
// the other before the feeder wrote anything new), a beat loop's seams and a
// pitch change inside the loop must each fade or join, never cut. The tone
// moves by at most 0.019 of full scale per frame; a cut from one tempo stage's
// phase to another's steps by up to twice its amplitude (0.8).
TEST_F(ConsoleTest, APitchLockedDeckChangedWhilePlayingHasNoStepBeyondItsFades)
{
    const std::string a = folder.Sox("tone.wav", {"-r", "44100", "-c", "2", "-b", "16"},
                                     {"synth", "12", "sine", "330", "gain", "-8"});
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().SetBPM(120, 0);
    console->CmDeckPitchLock(kDeckA, true);
    console->CtlDeckPitch(A(), 1.04);
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 2);
    const size_t from = Now();
    for (double rate : {0.97, 1.05}) {
        console->CtlDeckPitch(A(), rate);
        Hear(3000);
        console->CtlDeckPitch(A(), rate + 0.01);
        console->CtlDeckPitch(A(), rate - 0.01);
        Hear(kRate / 4);
    }
    // One beat from here: whole cycles of the tone, so the loop joins cleanly.
    console->CmDeckSetCuePoint(kDeckA, 0);
    console->CmDeckSetCueBeatLoopIndex(kDeckA, 0, 3);
    console->CmDeckApplyCueBeatLoop(kDeckA, 0);
    Hear(kRate * 3 / 2);
    console->CtlDeckPitch(A(), 0.95);
    Hear(kRate);
    console->CmDeckRemoveCueBeatLoop(kDeckA);
    Hear(kRate / 2);
    ASSERT_GT(Now(), from + size_t(kRate) * 3);
    double largest = 0;
    size_t at = 0;
    for (size_t f = from + 1; f < Now(); ++f) {
        if (std::fabs(left[f] - left[f - 1]) > largest) {
            largest = std::fabs(left[f] - left[f - 1]);
            at = f;
        }
    }
    EXPECT_LT(largest, 0.04) << "at frame " << at - from;
}

// A loop from the track's start wraps within what the player queues: every
// resync (a crossfader move, a chain change handed over) seeks the deck back
// over the wrap, into the loop's end. Nothing may fall silent or step there.
TEST_F(ConsoleTest, ALoopFromTheTracksStartPlaysOnAcrossResyncsAndChainChanges)
{
    const std::string a = folder.Sox("tone.wav", {"-r", "44100", "-c", "2", "-b", "16"},
                                     {"synth", "12", "sine", "330", "gain", "-8"});
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().SetBPM(120, 0);
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    Hear(kRate / 8);
    // One beat from the start (heard before the first beat's end): whole
    // cycles of the tone, so the loop itself joins smoothly.
    console->CmDeckSetCueBeatLoopIndex(kDeckA, 0, 3);
    console->CmDeckApplyCueBeatLoop(kDeckA, 0);
    ASSERT_TRUE(A().IsLoopActive());
    ASSERT_EQ(0, A().GetLoopStart());
    ASSERT_EQ(kBeatA, A().GetLoopLength());
    Hear(kRate);
    const size_t from = Now();
    const LdB<signed char> flat(0), cut(-6);
    for (int turn = 0; turn < 4; ++turn) {
        console->SetCrossFadePosition(turn % 2 ? 40 : 60);
        console->tmntfTimer();
        Hear(kRate / 5);
        console->CmDeckUpdateEQ(kDeckA, turn % 2 ? flat : cut, flat, flat, flat, flat);
        console->tmntfTimer();
        Hear(kRate / 3);
    }
    ASSERT_GT(Now(), from + size_t(kRate) * 2);
    double largest = 0;
    size_t at = 0;
    int silent = 0, longestSilent = 0;
    for (size_t f = from + 1; f < Now(); ++f) {
        silent = left[f] == 0 ? silent + 1 : 0;
        longestSilent = std::max(longestSilent, silent);
        if (std::fabs(left[f] - left[f - 1]) > largest) {
            largest = std::fabs(left[f] - left[f - 1]);
            at = f;
        }
    }
    EXPECT_LT(longestSilent, 16) << "the loop fell silent";
    EXPECT_LT(largest, 0.04) << "at frame " << at - from;
}

// --- The headphones on a second device ---

TEST_F(ConsoleTest, SettingsChooseTheDevicesAndTheMixerLayoutWithASecondDevice)
{
    NullAudioDevice::SetSecondOutputListed(true);
    const int first = LSoundPlayDevice::GetListDeviceIndex(NullAudioDevice::kOutputName);
    const int second = LSoundPlayDevice::GetListDeviceIndex(NullAudioDevice::kSecondOutputName);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    struct Case {
        const char* useSecond;
        const char* main;
        const char* phones;
        bool secondDevice;
        int mixChannels;
        int mainIndex;
        int phonesIndex;  // the headphone player's device (only read with a second device)
    };
    // Each case starts from the one before, so a setting that is not applied shows.
    const Case cases[] = {
        {"", NullAudioDevice::kOutputName, NullAudioDevice::kSecondOutputName, false, 2, first, 0},
        {"1", NullAudioDevice::kOutputName, NullAudioDevice::kSecondOutputName, true, 4, first, second},
        {"1", NullAudioDevice::kSecondOutputName, "No such card", true, 4, second, 0},
        {"yes", "[Default Sound Out]", NullAudioDevice::kSecondOutputName, true, 4, 0, second},
        {"1", "", "", true, 4, 0, 0},
        {"0", NullAudioDevice::kOutputName, NullAudioDevice::kSecondOutputName, false, 2, first, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.useSecond << "\" " << c.main << " / " << c.phones);
        ASSERT_TRUE(LUserSettingSetString("Settings", "UseSecondDevice", c.useSecond));
        ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDevice", c.main));
        ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDeviceHeadphone", c.phones));
        console->UpdateOutputDevices();
        EXPECT_EQ(c.secondDevice, console->IsSecondDevice());
        EXPECT_EQ(c.mixChannels, console->GetMixer().OpenSource().GetChannels());
        EXPECT_EQ(c.mainIndex, console->GetMainPlayer().GetPlayer().GetDevice()->listIndex);
        EXPECT_EQ(c.mainIndex, console->GetMicrophone().GetPlayer().GetPlayer().GetDevice()->listIndex);
        if (c.secondDevice) {
            EXPECT_EQ(c.phonesIndex, console->GetHeadphonePlayer().GetPlayer().GetDevice()->listIndex);
            EXPECT_EQ(2, console->GetOutputRoutes().MixHeadphoneLeft());
            EXPECT_EQ(3, console->GetOutputRoutes().MixHeadphoneRight());
            EXPECT_TRUE(console->CheckHeadphones());
        } else {
            EXPECT_FALSE(console->CheckHeadphones()) << "no headphone channel on the one device";
        }
    }

    // While output runs nothing changes, not even the second-device flag.
    UseSecondDevice();
    const std::string a = MakeTrack("a", ClickTrack(kRate * 4, kBeatA, 0, kClickHzA, kToneHzA), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    ASSERT_TRUE(LUserSettingSetString("Settings", "UseSecondDevice", ""));
    ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDevice", NullAudioDevice::kSecondOutputName));
    console->UpdateOutputDevices();
    EXPECT_TRUE(console->IsSecondDevice());
    EXPECT_EQ(first, console->GetMainPlayer().GetPlayer().GetDevice()->listIndex);
    A().Stop();
    console->UpdateOutputDevices();
    EXPECT_FALSE(console->IsSecondDevice()) << "applied once output stopped";
    EXPECT_EQ(second, console->GetMainPlayer().GetPlayer().GetDevice()->listIndex);
}

TEST_F(ConsoleTest, ACuedDeckIsHeardOnTheSecondDeviceOnlyWhileItsCueIsOn)
{
    UseSecondDevice();
    const std::string a = MakeTrack("a", ClickTrack(kRate * 20, kBeatA, 0, kClickHzA, kToneHzA), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().Play();
    ASSERT_TRUE(console->IsOutputRunning());
    ASSERT_TRUE(console->GetHeadphonePlayer().IsRunning()) << "output starts both players";
    HearDevices(kRate / 2);
    EXPECT_GT(LastPeak(mainDevice, 0), 0.05) << "the master on the main device";
    EXPECT_GT(LastPeak(mainDevice, 1), 0.05);
    EXPECT_EQ(LastPeak(phonesDevice, 0), 0.0) << "cue off: the headphones are silent";
    EXPECT_EQ(LastPeak(phonesDevice, 1), 0.0);

    A().SetHeadphoneMode(true);
    HearDevices(kRate / 2);
    EXPECT_GT(LastPeak(phonesDevice, 0), 0.05) << "cue on: deck A in the headphones";
    EXPECT_GT(LastPeak(phonesDevice, 1), 0.05);
    EXPECT_GT(LastPeak(mainDevice, 0), 0.05) << "and still on the master";
    {
        // The headphones hear the deck itself: its tone, at its pitch.
        std::vector<double> phones;
        for (size_t i = phonesDevice.size() - size_t(kRate / 2) * 2; i < phonesDevice.size(); i += 2)
            phones.push_back(double(phonesDevice[i]) / 2147483648.0);
        EXPECT_NEAR(StrongestHz(phones, 0, phones.size(), 250, 400), kToneHzA, 2);
    }

    A().SetHeadphoneMode(false);
    HearDevices(kRate / 2);
    EXPECT_EQ(LastPeak(phonesDevice, 0), 0.0) << "cue off again";
    EXPECT_EQ(LastPeak(phonesDevice, 1), 0.0);
    EXPECT_GT(LastPeak(mainDevice, 0), 0.05);

    // Stopping the last deck stops output on both devices.
    A().Stop();
    EXPECT_FALSE(console->IsOutputRunning());
    EXPECT_FALSE(console->GetHeadphonePlayer().IsRunning());
}

// With a second device the recorder takes the main device's side of the split
// mix, where the master sits on "MainOutputLeft" and "MainOutputRight".
TEST_F(ConsoleTest, WithASecondDeviceTheRecordingHoldsTheMasterChannelsOfTheMainDevice)
{
    NullAudioDevice::SetOutputChannels(4);
    ASSERT_TRUE(LUserSettingSetString("Settings", "MainOutputLeft", "2"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "MainOutputRight", "3"));
    UseSecondDevice();
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.folder.c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", ".wav"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", "0"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", "split"));
    const std::string a = MakeTrack("a", ClickTrack(kRate * 20, kBeatA, 0, 0, kToneHzA), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().Play();
    ASSERT_TRUE(console->StartRecording());
    HearDevices(kRate);
    ASSERT_TRUE(console->StopRecording());
    A().Stop();
    EXPECT_EQ(LastPeak(mainDevice, 0), 0.0);
    EXPECT_EQ(LastPeak(mainDevice, 1), 0.0);
    EXPECT_GT(LastPeak(mainDevice, 2), 0.05) << "the master on the main device's channels 2 and 3";

    LSoundSource back = LWaveFile::OpenSource((folder.folder / "split.wav").c_str());
    ASSERT_FALSE(back.Error());
    ASSERT_EQ(back.GetChannels(), 2);
    ASSERT_GT(back.GetEndSample(), kRate / 2);
    std::vector<int> recorded(size_t(back.GetEndSample()) * 2);
    back.Read(recorded.data(), back.GetEndSample());
    std::vector<double> left, right;
    for (size_t i = 0; i < recorded.size(); i += 2) {
        left.push_back(recorded[i] / double(kPeakCeiling16Bit));
        right.push_back(recorded[i + 1] / double(kPeakCeiling16Bit));
    }
    EXPECT_GT(Peak(left, 0, left.size()), 0.05) << "the recording holds the master, not silent channels";
    EXPECT_GT(Peak(right, 0, right.size()), 0.05);
    EXPECT_NEAR(StrongestHz(left, 0, left.size(), 250, 400), kToneHzA, 2);
}

// New master effects rebuild the output chain: both sides of the split mix are
// rebuilt together, so both devices hear the new effects and the deck keeps its
// tempo on both.
TEST_F(ConsoleTest, RebuiltMasterEffectsReachBothDevicesInTime)
{
    UseSecondDevice();
    const std::string a = MakeTrack("a", ClickTrack(kRate * 20, kBeatA, 0, kClickHzA, 0), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().SetHeadphoneMode(true);
    A().Play();
    HearDevices(kRate / 2);
    const double mainBefore = LastPeak(mainDevice, 0), phonesBefore = LastPeak(phonesDevice, 0);
    ASSERT_GT(phonesBefore, 0.05);
    // The headphone side, with no queue limit, has pulled the split mix ahead
    // of the main side's limit: the split holds that much for the main side.
    ASSERT_TRUE(WaitFull(console->GetMainPlayer()));
    ASSERT_TRUE(WaitFull(console->GetHeadphonePlayer()));
    console->GetMasterEffects().Append(new LSPGain(LSPGain::kUnityQ24 / 4));  // -12 dB
    console->djntfProcessMasterFxChainUpdateNow();
    const size_t mainFrom = mainDevice.size(), phonesFrom = phonesDevice.size();
    HearDevices(kRate * 2);
    EXPECT_NEAR(LastPeak(mainDevice, 0) / mainBefore, 0.25, 0.02);
    EXPECT_NEAR(LastPeak(phonesDevice, 0) / phonesBefore, 0.25, 0.02) << "the headphones hear the new effects too";
    // Onsets of the left channel between two sample indexes, as frames from
    // the device's start.
    auto beats = [](const std::vector<int32_t>& heard, size_t from, size_t to) {
        std::vector<double> left;
        for (size_t i = from; i < to && i < heard.size(); i += 2)
            left.push_back(double(heard[i]) / 2147483648.0);
        std::vector<int> on = Onsets(left, kClickHzA);
        for (int& frame : on)
            frame += int(from / 2);
        return on;
    };
    for (const auto& [name, heard, from] : {std::tuple{"main", &mainDevice, mainFrom},
                                            std::tuple{"headphones", &phonesDevice, phonesFrom}}) {
        SCOPED_TRACE(name);
        const std::vector<int> before = beats(*heard, 0, from);
        const std::vector<int> on = beats(*heard, from + size_t(kRate / 4) * 2, heard->size());
        ASSERT_FALSE(before.empty());
        ASSERT_GE(on.size(), 3u);
        for (size_t i = 1; i < on.size(); ++i)
            EXPECT_NEAR(on[i] - on[i - 1], kBeatA, 48);
        // The rebuilt chain goes on from the place heard: the clicks stay on
        // the grid they were on, nothing of the track skipped or repeated.
        const int drift = ((on[0] - before.back()) % kBeatA + kBeatA + kBeatA / 2) % kBeatA - kBeatA / 2;
        EXPECT_NEAR(drift, 0, 48) << "the track moved by " << drift << " frames at the change";
    }
    A().Stop();
}

// The split mix reads the mixer for whichever side asks first; what it took for
// the main device but the main player has not read yet is not heard either, so
// the deck's clock must not run ahead while only the headphone device plays.
TEST_F(ConsoleTest, TheLagCountsWhatTheSplitHoldsForTheMainDevice)
{
    constexpr int kPhonesOnlyPeriods = 40;
    UseSecondDevice();
    const std::string a = MakeTrack("a", ClickTrack(kRate * 20, kBeatA, 0, kClickHzA, kToneHzA), false);
    ASSERT_FALSE(a.empty());
    ASSERT_TRUE(A().Load(a.c_str(), kBeatA, 0));
    A().Play();
    HearDevices(kRate / 2);
    auto* phones = dynamic_cast<platform::NullOutputUnit*>(console->GetHeadphonePlayer().GetPlayer().GetUnit());
    ASSERT_NE(phones, nullptr);

    // Both feeders fill their rings (up to the queue's limit) until a feeder
    // block no longer fits.
    ASSERT_TRUE(WaitFull(console->GetMainPlayer()));
    ASSERT_TRUE(WaitFull(console->GetHeadphonePlayer()));
    console->TmUpdateDeckTime(A());
    const int before = A().GetCurrentPosition();
    const int splitBefore = console->GetLag(true) - console->GetLag(false);
    // Only the headphone device plays: its player pulls the split mix ahead
    // while the main player's ring stays full.
    ASSERT_TRUE(phones->StepPeriods(kPhonesOnlyPeriods));
    ASSERT_TRUE(WaitFull(console->GetHeadphonePlayer()));
    const int split = console->GetLag(true) - console->GetLag(false);
    EXPECT_NEAR(split - splitBefore, kPhonesOnlyPeriods * kPeriodFrames, 1470)
        << "the headphone side ran ahead of the main side by what its device played";
    console->TmUpdateDeckTime(A());
    EXPECT_NEAR(A().GetCurrentPosition(), before, 64) << "the main device played nothing meanwhile";
    A().Stop();
}

// --- The microphone through the console ---

TEST_F(ConsoleTest, TheMicrophoneIsHeardOnTheMainDeviceAndItsLatencyIsKeptByTheTimer)
{
    constexpr double kVoiceHz = 440;
    constexpr int kVoiceFrames = kRate * 3;
    std::vector<int32_t> voice(size_t(kVoiceFrames) * 2);
    for (int f = 0; f < kVoiceFrames; ++f)
        voice[size_t(f) * 2] = voice[size_t(f) * 2 + 1] =
            int32_t(std::lround(0.4 * 2147483647.0 * std::sin(2 * M_PI * kVoiceHz * f / kRate)));
    NullAudioDevice::SetInputScript(voice);
    // The voice comes in and goes out in real time, as the latency control expects.
    NullAudioDevice::SetClock(NullAudioDevice::Clock::Paced);
    ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDevice", NullAudioDevice::kOutputName));
    console->UpdateOutputDevices();
    DJMicrophone& microphone = console->GetMicrophone();
    ASSERT_TRUE(console->StartSpeaking());
    EXPECT_TRUE(microphone.IsSpeaking());

    auto runFor = [](int ms) { ServeMainLoop(ms, [] { return false; }); };
    runFor(500);
    auto* unit = dynamic_cast<platform::NullOutputUnit*>(microphone.GetPlayer().GetPlayer().GetUnit());
    ASSERT_NE(unit, nullptr);
    // The output hangs for half a second while the voice comes in: the queue
    // grows well past what the control keeps, however fast the build runs.
    unit->Stop();
    runFor(500);
    unit->Start();
    runFor(1000);
    EXPECT_EQ(unit->DeviceId(), platform::AudioDevices::kNullOutputId) << "the voice plays on the main device";
    const std::vector<int32_t> heard = unit->TakeRecorded();
    std::vector<double> left;
    for (size_t i = 0; i < heard.size(); i += 2)
        left.push_back(double(heard[i]) / 2147483648.0);
    ASSERT_GT(left.size(), size_t(kRate / 2));
    EXPECT_GT(Peak(left, 0, left.size()), 0.2) << "the voice is heard";
    EXPECT_NEAR(StrongestHz(left, 0, left.size(), 300, 600), kVoiceHz, 2);

    // The level reports of the microphone player ran the latency control, and
    // the console's timer resumed a pause; the levels reached the listener as 9.
    EXPECT_GE(microphone.GetPauseCount() + microphone.GetDropCount(), 1u);
    EXPECT_GE(microphone.GetResumeCount() + 1, microphone.GetPauseCount()) << "a pause is resumed by the timer";
    if (microphone.GetPauseCount() > 0) {
        EXPECT_GE(microphone.GetResumeCount(), 1u);
    }
    EXPECT_NE(std::find(listener.levelsFrom.begin(), listener.levelsFrom.end(), DJConsole::kMicrophonePlayerId),
              listener.levelsFrom.end());
    EXPECT_FALSE(console->IsOutputRunning()) << "the voice does not go through the mixer's output";

    console->StopSpeaking();
    EXPECT_FALSE(microphone.IsSpeaking());
    EXPECT_EQ(LSoundPlayerDevice::kStateStopped, microphone.GetPlayer().GetPlayer().GetState());
}

// --- A recording that cannot start ---

TEST_F(ConsoleTest, ARecordingThatCannotStartIsReportedWithItsReason)
{
    ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", folder.folder.c_str()));
    ASSERT_TRUE(LUserSettingSetString("Settings", "AutoRecordFileName", "0"));
    ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingFileName", "set"));
    struct Case {
        const char* folder;
        const char* extension;
        const char* reason;  // empty: the recording starts
    };
    const std::string missing = (folder.folder / "no-such-folder").string();
    const Case cases[] = {
        {folder.folder.c_str(), ".ogg", "is not one of"},
        {folder.folder.c_str(), ".WAV", "is not one of"},
        {missing.c_str(), ".wav", "cannot be created"},
        {folder.folder.c_str(), ".wav", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.folder << " " << c.extension);
        listener.recordingFailures.clear();
        ASSERT_TRUE(LUserSettingSetString("Settings", "DefaultRecordFolder", c.folder));
        ASSERT_TRUE(LUserSettingSetString("Settings", "RecordingExtension", c.extension));
        const bool started = console->StartRecording();
        EXPECT_EQ(started, c.reason[0] == 0);
        EXPECT_EQ(console->IsRecording(), started) << "no recording shown when nothing is written";
        if (started) {
            EXPECT_TRUE(listener.recordingFailures.empty());
            EXPECT_TRUE(console->StopRecording());
            continue;
        }
        ASSERT_EQ(listener.recordingFailures.size(), 1u);
        const std::string& message = listener.recordingFailures[0];
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find(std::string(c.folder) + "/set" + c.extension), std::string::npos)
            << "the message names the file: " << message;
    }
}

} // namespace
