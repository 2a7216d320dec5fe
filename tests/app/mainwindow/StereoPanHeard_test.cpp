// The stereo pan dialog in the whole window on the null output: opened from
// deck A's pan control (playback stopped first, as the user agreed), its
// preview heard on the main output and panned live, and after "Apply" the
// deck restarted with the curve as its pan envelope.
#include "LEfAdvancedPanDlg.h"
#include "LWindowCommands.h"
#include "MainMenuTable.h"
#include "support/DeckWindowFixture.h"
#include "support/DialogTestSupport.h"

namespace {

class StereoPanHeard : public DeckWindowTest {
protected:
    // Root mean square of frames [from, from + n) of a channel, in dB of full scale.
    static double LevelDb(const std::vector<int32_t>& channel, size_t from, size_t n)
    {
        double sum = 0;
        for (size_t i = from; i < from + n; ++i)
            sum += std::pow(double(channel.at(i)) / 2147483648.0, 2);
        return 10 * std::log10(sum / double(n) + 1e-30);
    }
};

TEST_F(StereoPanHeard, PreviewPansLiveAndApplyGivesTheDeckItsEnvelope)
{
    const std::string tone = Tone("tone1k", 1000, 12);
    ASSERT_FALSE(tone.empty());
    ASSERT_GE(Load(0, tone), 0);
    main->CmPlayDeck(0);
    ASSERT_TRUE(Playing(0));
    main->answer = 1; // "Stop Playback"
    LUserSettingDeleteSection("EffectPresets\\StereoPan");

    bool opened = false, previewPlaying = false, deckStoppedDuring = false;
    size_t swapAt = 0, previewFrom = 0;
    WhenReady([] { return OpenWindowOf<LEfAdvancedPanDlg>() != nullptr; }, [&] {
        LEfAdvancedPanDlg* dialog = OpenWindowOf<LEfAdvancedPanDlg>();
        opened = true;
        deckStoppedDuring = !Playing(0);
        dialog->CmPlayPause();
        previewPlaying = dialog->IsPlaying();
        previewFrom = heardLeft.size();
        Hear(8192);
        swapAt = heardLeft.size();
        dialog->PDLSetCurSel(LEfAdvancedPanDlg::kIdPresets, 5); // "Pan Everything Left"
        dialog->Command(LEfAdvancedPanDlg::kCmdPresetChanged, 0);
        Hear(16384);
        ScreenshotOf(dialog->GetGtkWindow(), "StereoPanHeard-everything-left");
        dialog->PDLSetCurSel(LEfAdvancedPanDlg::kIdPresets, 1); // "Slowly Pan from Left to Right"
        dialog->Command(LEfAdvancedPanDlg::kCmdPresetChanged, 0);
        dialog->PostCommand(kCmdOk);
    });
    main->GetDeckPanel(0).Command(DJDeckGUI::kCmEditPan, 0);
    ASSERT_TRUE(RunLoopUntil([&] { return opened && OpenWindowOf<LEfAdvancedPanDlg>() == nullptr; }, 60000));

    EXPECT_EQ(main->alerts, std::vector<std::string> { MainDialog::kStopPlaybackTitle });
    EXPECT_TRUE(deckStoppedDuring) << "the preview plays alone";
    ASSERT_TRUE(previewPlaying);
    // Centred, both speakers play the tone; panned left, the right one falls
    // silent within one output buffer (the resync keeps only what the device holds).
    const size_t window = 4096;
    EXPECT_NEAR(LevelDb(heardLeft, previewFrom + 2048, window), LevelDb(heardRight, previewFrom + 2048, window), 1.0);
    // What the device already holds plays out, then the cross-fade (at most
    // one feeder refill's worth) moves to the new sound.
    const size_t deviceHeld = size_t(LSoundPlayerDevice::kLatencySlices * kPeriodFrames);
    const size_t settled = swapAt + deviceHeld + 2048;
    ASSERT_LE(settled + window, heardRight.size());
    EXPECT_GT(LevelDb(heardLeft, settled, window), -30.0);
    EXPECT_LT(LevelDb(heardRight, settled, window), LevelDb(heardLeft, settled, window) - 60.0);

    // Apply: the deck has the curve's points, its envelope on, and plays again.
    EXPECT_TRUE(Deck(0).GetPan());
    ASSERT_TRUE(Playing(0)) << "the deck that played plays again";
    const LPanPoint* first = Deck(0).GetPanPoints().GetFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pan, -100);
    EXPECT_EQ(Deck(0).GetPanPoints().GetLast()->pan, 100);

    // Over the rest of the track the left share falls steadily.
    std::vector<double> leftOverRight;
    for (int second = 0; second < 6; ++second) {
        const size_t from = heardLeft.size();
        Hear(kRate);
        leftOverRight.push_back(LevelDb(heardLeft, from, kRate / 2) - LevelDb(heardRight, from, kRate / 2));
    }
    for (size_t i = 1; i < leftOverRight.size(); ++i)
        EXPECT_LT(leftOverRight[i], leftOverRight[i - 1] - 0.5) << "second " << i;
}

} // namespace
