// What the editors change is heard: the console plays two tones on the null
// device in virtual time (deck A 1 kHz, deck B 3 kHz, made by sox); a Low
// Pass applied to deck A in the Deck Effects tab and moved to 200 Hz lowers
// deck A after one console tick and leaves deck B alone; an Amplify of the
// Master Effects window at 200 % raises the mix by 6 dB, and switched off
// gives it back.
#include "EffectsHeardSupport.h"
#include "VMasterFxGui.h"
#include "VMultiEffectGUI.h"

namespace {

using namespace heard;

class EffectsHeard : public ConsoleHearing {
protected:
    void TearDown() override
    {
        tab.Destroy();
        master.Destroy();
        ConsoleHearing::TearDown();
    }
    VMultiEffectGUI tab;
    VMasterFxGui master;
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
