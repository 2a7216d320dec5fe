// The EQ editors' edits are heard: deck A plays white noise through an EQ
// of the Deck Effects tab, deck B a 5 kHz tone. A Visual EQ's "Band
// Stop/Cut" 8-12 kHz applied from its dialog, and a Graphic EQ's 1116 Hz
// band moved to -20 dB, lower those bands of deck A (by more than 15 and 12
// dB) once the 300 ms notice and one console tick have passed; deck B keeps
// its level and its copy of the effect follows the edit.
#include "EqDisplayTestSupport.h"
#include "EffectsHeardSupport.h"
#include "LSPEqPointLine.h"
#include "LSPGraphicEqBand.h"
#include "LUserSetting.h"
#include "VDeckEffectChainEdit.h"
#include "VMultiEffectGUI.h"

namespace {

using namespace heard;

// Counts the deferred notices on their way to the console.
class CountingNotify final : public VSoundProcessChainNotify {
public:
    explicit CountingNotify(VSoundProcessChainNotify& inner) : inner(inner) { }
    void djntfProcessChainUpdate() override
    {
        ++deferred;
        inner.djntfProcessChainUpdate();
    }
    void djntfProcessChainUpdateNow() override { inner.djntfProcessChainUpdateNow(); }
    int deferred = 0;

private:
    VSoundProcessChainNotify& inner;
};

class EqEditsHeard : public ConsoleHearing {
protected:
    void TearDown() override
    {
        tab.Destroy();
        ConsoleHearing::TearDown();
    }
    // Puts the effect (two copies) on deck A, shows it in the tab and plays;
    // keeps what is heard with the EQ still flat.
    void Start(LSoundProcess* a, LSoundProcess* b)
    {
        DeckChainAdd(chain, a, b);
        counting = std::make_unique<CountingNotify>(*notify);
        tab.Bind(&chain, counting.get());
        ASSERT_TRUE(tab.Init(owner));
        tab.MovePixels(0, 0, 1100, 520);
        tab.GetCurrent().ChooseDecks(0, kDeckChoiceA);
        ASSERT_TRUE(RunLoopUntil([&] { return DeckChainEntry(chain, kDeckA, 0)->applied; }));
        tab.GetCurrent().SetSelectedEffect(0);
        tab.UpdateEffectEditor();
        ASSERT_TRUE(RunLoopUntil([&] { return tab.GetEditor().GetEffect() == DeckChainEntry(chain, kDeckA, 0)->effect; }));
        ASSERT_TRUE(PlayNoise(kDeckA));
        ASSERT_TRUE(Play(kDeckB, "5000"));
        console->tmntfTimer();
        Hear(kRate / 2);
        toneB = Power(5000, kWindow);
        counting->deferred = 0;
    }
    // After the editor's notice reached the chain's owner, one console tick.
    void HearTheEdit()
    {
        ASSERT_TRUE(RunLoopUntil([&] { return counting->deferred > 0; }));
        console->tmntfTimer();
        Hear(kRate / 2);
        EXPECT_NEAR(10 * std::log10(Power(5000, kWindow) / toneB), 0.0, 0.5) << "deck B";
    }
    static constexpr size_t kWindow = kRate / 4;
    VMultiEffectGUI tab;
    std::unique_ptr<CountingNotify> counting;
    double toneB = 0;
};

TEST_F(EqEditsHeard, AVisualEqBandStopFromItsDialogLowersThe10kHzBand)
{
    LUserSettingDeleteSection("LEQBandPassDlg");
    Start(new LSPEqPointLine, new LSPEqPointLine);
    const double before = BandPower(9500, 10500, kWindow);
    const double untouched = BandPower(1000, 2000, kWindow);

    LEqPointLineDisplay& display = tab.GetEditor().GetVisualEqEditor();
    AnswerDialog<LEQBandPassDlg>([](LEQBandPassDlg& dialog) {
        dialog.UDSetInt(LEQBandPassDlg::kStartId, 8000);
        dialog.UDSetInt(LEQBandPassDlg::kEndId, 12000);
    }, kCmdOk);
    display.PDLSetCurSel(LEqDisplay::kPresetListId, kEqPresetBandStop);
    display.Command(LEqDisplay::kCmdPresetChosen, 0);
    HearTheEdit();
    EXPECT_LT(10 * std::log10(BandPower(9500, 10500, kWindow) / before), -15.0);
    EXPECT_NEAR(10 * std::log10(BandPower(1000, 2000, kWindow) / untouched), 0.0, 1.5);
    // Deck B's copy follows the edit.
    auto* copy = dynamic_cast<LSPEqPointLine*>(DeckChainEntry(chain, kDeckB, 0)->effect);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPoints().size(), 6u);
}

TEST_F(EqEditsHeard, AGraphicEqBandAtMinus20dBLowersItsBand)
{
    Start(new LSPGraphicEqBand, new LSPGraphicEqBand);
    const double before = BandPower(1106, 1126, kWindow, 5);
    LEqBandDisplay& display = tab.GetEditor().GetBandEqEditor();
    ASSERT_TRUE(RunLoopUntil([&] { return display.GetSliderCount() == 3; }));
    ASSERT_EQ(display.GetSlider(1)->iFrequency, 1116);
    display.GetSlider(1)->SetPositionDB(-20, true);
    HearTheEdit();
    // The band is a bell 223 Hz wide at half its gain; the FFT equaliser's
    // frames smear it to about -14.5 dB at its centre.
    EXPECT_LT(10 * std::log10(BandPower(1106, 1126, kWindow, 5) / before), -12.0);
    auto* copy = dynamic_cast<LSPEqBand*>(DeckChainEntry(chain, kDeckB, 0)->effect);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBand(1)->gain, -20) << "deck B's copy follows the edit";
}

} // namespace
