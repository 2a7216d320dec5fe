// What the editors change is heard: the console plays two tones on the null
// device in virtual time (deck A 1 kHz, deck B 3 kHz, made by sox); a Low
// Pass applied to deck A in the Deck Effects tab and moved to 200 Hz lowers
// deck A after one console tick and leaves deck B alone; an Amplify of the
// Master Effects window at 200 % raises the mix by 6 dB, and switched off
// gives it back.
#include "DJConsole.h"
#include "AudioDevice.h"
#include "EffectWindowSupport.h"
#include "LThreadRunOnMainThread.h"
#include "NullAudioDevice.h"
#include "VMasterFxGui.h"
#include "VMultiEffectGUI.h"
#include "support/DeckTestKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using platform::NullAudioDevice;

namespace {

constexpr int kRate = 44100;
constexpr int kPeriodFrames = 512;
constexpr int kBeat = 22050;

class EffectsHeard : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        platform::AudioDevices::SetHardwareEnabled(false);
        NullAudioDevice::Reset();
        NullAudioDevice::SetClock(NullAudioDevice::Clock::Stepped);
        NullAudioDevice::SetPeriodFrames(kPeriodFrames);
        LThreadRunOnMainThread::Init();
        console = std::make_unique<DJConsole>();
        console->AddDeck(kDeckA);
        console->AddDeck(kDeckB);
        notify = std::make_unique<VConsoleEffectsNotify>(*console);
        console->GetDeck(kDeckA)->effectChain = &chain;
        console->GetDeck(kDeckB)->effectChain = &chain;
        ASSERT_TRUE(owner.Open(1100, 520));
    }
    void TearDown() override
    {
        tab.Destroy();
        master.Destroy();
        console.reset();
        LThreadRunOnMainThread::Destroy();
        NullAudioDevice::Reset();
    }
    bool Play(DJDeckPosition deck, const char* hz)
    {
        const std::string path = folder.Sox(std::string("tone") + hz + ".wav", { "-r", "44100", "-c", "2", "-b", "16" },
                                            { "synth", "30", "sine", hz, "gain", "-14" });
        if (path.empty() || !console->GetDeck(deck)->Load(path.c_str(), kBeat, 0))
            return false;
        console->GetDeck(deck)->Play();
        return console->IsOutputRunning();
    }
    // Steps the null device one period at a time while the player has one
    // queued, keeping the left channel, until frames were heard.
    void Hear(int frames)
    {
        auto& loop = platform::EventLoop::Main();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int heard = 0;
        while (heard < frames && std::chrono::steady_clock::now() < deadline) {
            platform::LoopEvent event;
            while (loop.TakeNext(event, 0))
                loop.Dispatch(event);
            if (console->GetMainPlayer().GetPlayer().GetRing().QueuedFrames() >= uint32_t(kPeriodFrames)) {
                if (NullAudioDevice::Step(1)) {
                    const std::vector<int32_t> out = NullAudioDevice::TakeRecorded();
                    const size_t width = size_t(NullAudioDevice::OutputChannels());
                    for (size_t i = 0; i + width - 1 < out.size(); i += width)
                        left.push_back(double(out[i]) / 2147483648.0);
                    heard += int(out.size() / width);
                }
            } else if (loop.TakeNext(event, 2)) {
                loop.Dispatch(event);
            }
        }
    }
    // Power of hz over the last n frames heard.
    double Power(double hz, size_t n) const
    {
        const size_t from = left.size() - n;
        const double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = from; i < left.size(); ++i) {
            const double s = left[i] + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    }
    double Rms(size_t n) const
    {
        double sum = 0;
        for (size_t i = left.size() - n; i < left.size(); ++i)
            sum += left[i] * left[i];
        return std::sqrt(sum / double(n));
    }
    static double Db(double ratio) { return 20 * std::log10(ratio); }

    DeckFixtureFolder folder;
    std::unique_ptr<DJConsole> console;
    std::unique_ptr<VConsoleEffectsNotify> notify;
    VSoundProcessChain chain;
    EffectOwner owner;
    VMultiEffectGUI tab;
    VMasterFxGui master;
    std::vector<double> left;
};

TEST_F(EffectsHeard, ALowPassOnDeckAMovedTo200HzLowersDeckAWithinOneTick)
{
    tab.Bind(&chain, notify.get());
    ASSERT_TRUE(tab.Init(owner));
    tab.MovePixels(0, 0, 1100, 520);
    ASSERT_TRUE(Play(kDeckA, "1000"));
    ASSERT_TRUE(Play(kDeckB, "3000"));
    tab.GetAvailable().SelectItem(tab.GetAvailable().ItemOfPrototype(7));
    ASSERT_TRUE(tab.AddSelectedEffect());
    tab.GetCurrent().ChooseDecks(0, kDeckChoiceA);
    ASSERT_TRUE(RunLoopUntil([&] { return DeckChainEntry(chain, kDeckA, 0)->applied; }));
    console->tmntfTimer();
    Hear(kRate / 2);
    const size_t window = kRate / 10;
    const double a = Power(1000, window), b = Power(3000, window);

    ASSERT_TRUE(RunLoopUntil([&] { return tab.GetEditor().GetEffect() == DeckChainEntry(chain, kDeckA, 0)->effect; }));
    LEditSlider* cutoff = tab.GetEditor().GetSliderEditor().GetIntegerSlider(5001);
    ASSERT_NE(cutoff, nullptr);
    cutoff->SetValue(200);
    Drain();
    // One console tick applies the edit; what plays after it is lowered.
    console->tmntfTimer();
    Hear(kRate / 4);
    const double dropA = 10 * std::log10(Power(1000, window) / a);
    const double changeB = 10 * std::log10(Power(3000, window) / b);
    EXPECT_LT(dropA, -10.0);
    EXPECT_NEAR(changeB, 0.0, 0.5);
}

TEST_F(EffectsHeard, AnAmplifyAt200PercentInTheMasterChainRaisesTheMixBy6dB)
{
    master.Bind(&console->GetMasterEffects(), notify.get());
    ASSERT_TRUE(master.Init(owner));
    master.MovePixels(0, 0, 1100, 520);
    ASSERT_TRUE(Play(kDeckA, "1000"));
    Hear(kRate / 2);
    const size_t window = kRate / 10;
    const double unity = Rms(window);
    ASSERT_GT(unity, 0.01);

    master.GetAvailable().SelectItem(master.GetAvailable().ItemOfPrototype(0));
    master.Command(VMasterFxGui::kCmdAdd, 0);
    master.GetCurrent().SetSelectedEffect(0);
    ASSERT_TRUE(RunLoopUntil([&] { return master.GetEditor().GetSliderEditor().GetIntegerSlider(5001) != nullptr; }));
    master.GetEditor().GetSliderEditor().GetIntegerSlider(5001)->SetValue(200);
    Drain();
    console->tmntfTimer();
    Hear(kRate / 2);
    EXPECT_NEAR(Db(Rms(window) / unity), 6.02, 0.1);

    master.GetCurrent().LVSetCheck(LMultiEffectPanelCurrent::kListId, 0, false);
    master.Command(LMultiEffectPanelCurrent::kCmdCheck, 0);
    console->tmntfTimer();
    Hear(kRate / 2);
    EXPECT_NEAR(Db(Rms(window) / unity), 0.0, 0.1);
}

} // namespace
