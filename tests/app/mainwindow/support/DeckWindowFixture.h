#pragma once
// The whole main window with its real engine on the null output, stepped in
// virtual time: decks loaded through the engine with tones made by sox,
// library items that carry their attributes, a fake clock for the automatic
// crossfade, and the loop-save dialog and job answered by the test.
#include "AudioDevice.h"
#include "DJConsole.h"
#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"
#include "LBubbleTip.h"
#include "LMenu.h"
#include "LProcessEventQueue.h"
#include "LThreadRunOnMainThread.h"
#include "LUserSetting.h"
#include "LCARingBuffer.h"
#include "LDebugThreadData.h"
#include "LWaveFile.h"
#include "MainMixer.h"
#include "NullAudioDevice.h"
#include "support/DeckTestKit.h"
#include "support/MainTestWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

class DeckTestWindow : public MainTestWindow {
public:
    struct FakeClock : DeckClock {
        int64_t now = 1'000'000;
        int64_t NowMs() override { return now; }
    };
    // A job that asks to stop at once: the user's Cancel.
    struct StoppedJob : LProcessInterface {
        bool IsToStop() override { return true; }
        int ProcessWait(unsigned) override { return 0; }
        int ProcessWaitSignal(LSignalObjectRef, unsigned) override { return 0; }
        int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned) override { return 0; }
    };
    struct QuietJob : StoppedJob {
        bool IsToStop() override { return false; }
    };

    bool BrowseLoopSavePath(std::string& path) override
    {
        ++browses;
        path = savePath;
        return !savePath.empty();
    }
    LProcessResult RunLoopSaveJob(LPRSourceToSink& job) override
    {
        if (stopSave) {
            StoppedJob stopped;
            return Process(stopped, job);
        }
        QuietJob quiet;
        return Process(quiet, job);
    }

    // Each command the window is handed: whether the toolkit's delivery
    // brought it, whether it ran under its crash marker, and the refreshes
    // of the enabled states it made.
    struct HandedCommand {
        int id;
        bool delivered;
        bool marked;
        int refreshes;
    };
    void Command(int id, int value) override
    {
        handed.push_back({ id, delivering > 0, gwDebugCurrentCommand.load() == id, 0 });
        const size_t at = handed.size() - 1;
        const int before = refreshes;
        MainTestWindow::Command(id, value);
        handed[at].refreshes = refreshes - before;
    }
    bool DeliverCommand(LCommandRecord& record) override
    {
        ++delivering;
        const bool handled = MainTestWindow::DeliverCommand(record);
        --delivering;
        return handled;
    }
    void EnableControls() override
    {
        ++refreshes;
        MainTestWindow::EnableControls();
    }
    std::vector<HandedCommand> HandedOf(int id) const
    {
        std::vector<HandedCommand> of;
        for (const HandedCommand& h : handed)
            if (h.id == id)
                of.push_back(h);
        return of;
    }

    std::string savePath;
    bool stopSave = false;
    int browses = 0;
    FakeClock clock;
    std::vector<HandedCommand> handed;
    int delivering = 0;
    int refreshes = 0;
};

class DeckWindowTest : public ::testing::Test {
protected:
    static constexpr int kRate = 44100;
    static constexpr int kPeriodFrames = 512;
    static constexpr int kBeat = 22050; // 120 BPM

    void SetUp() override
    {
        REQUIRE_GUI();
        platform::AudioDevices::SetHardwareEnabled(false);
        platform::NullAudioDevice::Reset();
        platform::NullAudioDevice::SetRecording(true);
        platform::NullAudioDevice::SetClock(platform::NullAudioDevice::Clock::Stepped);
        platform::NullAudioDevice::SetPeriodFrames(kPeriodFrames);
        // The engine's and the waveforms' threads report through the main
        // thread's channel, which the shell's run would install.
        LThreadRunOnMainThread::Init();
        LUserSettingSetString("Settings", "SoundOutDevice", "Null output");
        LUserSettingDeleteItem("Settings", "CrossFadeTime");
        LUserSettingDeleteItem("Settings", "ResetDeckWhenLoaded");
        main = std::make_unique<DeckTestWindow>();
        main->SetDeckClock(&main->clock);
        ASSERT_TRUE(main->Open());
        ASSERT_TRUE(RunLoopUntil([&] { return main->AreLibrariesLoaded(); }));
    }
    void TearDown() override
    {
        if (main) {
            main->Quit();
            main.reset();
        }
        LThreadRunOnMainThread::Destroy();
        platform::NullAudioDevice::Reset();
        platform::AudioDevices::SetHardwareEnabled(true);
    }

    // A stereo 16-bit tone of seconds at hz, made once per name.
    std::string Tone(const std::string& name, int hz, double seconds, const char* gain = "-14")
    {
        return files.Sox(name + ".wav", { "-r", "44100", "-c", "2", "-b", "16" },
                         { "synth", std::to_string(seconds), "sine", std::to_string(hz), "gain", gain });
    }
    // Loads path onto deck the way loading does (engine deck, panel, library
    // item, loaded id); the item's id, -1 when it could not load.
    int Load(int deck, const std::string& path, double bpm = 120.0)
    {
        LPlayItem& item = main->GetAudioLibrary().AddSingleTrack(path.c_str());
        item.Attributes().SetInt("playtimes", 0);
        const int id = item.GetOrder();
        const int samplesPerBeat = bpm > 1.0 ? int((1.0 / bpm) * 2646000.0) : 0;
        DJDeckGUI& panel = main->GetDeckPanel(deck);
        panel.Load(path.c_str(), samplesPerBeat, 0, LSoundTime(0));
        DJDeck* engineDeck = panel.GetDeck();
        if (engineDeck == nullptr || !engineDeck->IsLoaded())
            return -1;
        if (bpm > 1.0)
            engineDeck->SetBPM(bpm, 0);
        panel.bPlayNotCounted = false;
        main->GetCommandState().loadedItem[deck] = id;
        return id;
    }
    DJConsole& Console() { return main->GetConsole(); }
    Crossfader& Fader() { return main->GetMixer().Feature().Crossfade(); }
    DJDeck& Deck(int deck) { return *Console().GetDeck(DJDeckPosition(deck)); }
    bool Playing(int deck) { return Console().IsDeckPlaying(deck); }
    const char* TipText() { return main->GetBubbleTip().IsShown() ? main->GetBubbleTip().GetText() : ""; }
    void HideTip() { main->GetBubbleTip().Hide(false); }
    void SetSafeLive(bool on)
    {
        if (main->GetCommandState().safeLiveMode != on)
            main->Command(MainCommand::kSafeLiveMode, 0);
    }
    // The attribute of a library item, "" when missing.
    std::string Attribute(int id, const char* name)
    {
        const LPlayItem* item = main->GetAudioLibrary().FindByOrder(id);
        return item != nullptr ? item->Attributes().GetParm(name, "") : "";
    }

    // Serves the main loop until the console's tick has run twice, so that
    // what the tick applies (a crossfader moved before playing) is in place
    // before anything is heard: applied while a deck plays, it re-mixes the
    // queue at a moment the stepped device does not fix.
    void LetTheConsoleTickApply()
    {
        auto& loop = platform::EventLoop::Main();
        const unsigned runs = Console().GetTimerRuns();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Console().GetTimerRuns() < runs + 2 && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            if (loop.TakeNext(event, 5))
                LProcessDispatchTaken(event);
        }
    }
    // Steps the null device one period at a time while the player has one
    // queued, keeping both channels, until frames were heard.
    void Hear(int frames)
    {
        // The stepped device's time stands while the main thread waits: a
        // chain change being primed is handed over before it plays on.
        Console().FinishChainChanges();
        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int heard = 0;
        while (heard < frames && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            while (loop.TakeNext(event, 0))
                LProcessDispatchTaken(event);
            // A gain change is re-mixed into the queue by the feeder before
            // its next block, and a clip started is put on the mixer once
            // built, promptly on a real device: here the device waits for them.
            if (Console().IsGainResyncPending() || Console().IsClipStartPending()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (Console().GetMainPlayer().GetPlayer().GetRing().QueuedFrames() >= uint32_t(kPeriodFrames)) {
                if (platform::NullAudioDevice::Step(1)) {
                    const std::vector<int32_t> out = platform::NullAudioDevice::TakeRecorded();
                    const size_t width = size_t(platform::NullAudioDevice::OutputChannels());
                    for (size_t i = 0; i + width - 1 < out.size(); i += width) {
                        heardLeft.push_back(out[i]);
                        heardRight.push_back(out[i + width - 1]);
                    }
                    heard += int(out.size() / width);
                }
            } else if (loop.TakeNext(event, 2)) {
                LProcessDispatchTaken(event);
            }
        }
    }
    // Power of hz in the last n frames heard (left channel).
    double Power(double hz, size_t n) const
    {
        const size_t from = heardLeft.size() - n;
        const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = from; i < heardLeft.size(); ++i) {
            const double s = double(heardLeft[i]) / 2147483648.0 + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    }
    // The frequency of a pure tone in the last n frames heard, from its
    // rising zero crossings.
    double ToneHz(size_t n) const
    {
        const size_t from = heardLeft.size() - n;
        double first = -1, last = -1;
        int crossings = 0;
        for (size_t i = from + 1; i < heardLeft.size(); ++i) {
            const double a = double(heardLeft[i - 1]), b = double(heardLeft[i]);
            if (a < 0 && b >= 0) {
                const double at = double(i - 1) + (-a) / (b - a);
                if (first < 0)
                    first = at;
                last = at;
                ++crossings;
            }
        }
        return crossings > 1 ? (crossings - 1) * double(kRate) / (last - first) : 0.0;
    }

    DeckFixtureFolder files;
    std::unique_ptr<DeckTestWindow> main;
    std::vector<int32_t> heardLeft, heardRight;
};
